/*
 * Drives an exchange of two requests, one for a verification code and one for the commit, both
 * sent through HttpManager as values joined with "|". The answers come back to didRequestWithData,
 * which tells them apart by request type. phoneBinding_ steers the titles, the number field, the
 * number sent and the commit's type, and has to be set before the screen appears. secret_ links
 * the two requests: the code's answer fills it and a commit is refused while it is empty.
 * sentPhone_ carries the number from the commit to its success handler.
 */
#include "orvel/Class/View/AccountCenter/QxBindingPhoneViewController.h"

#include <algorithm>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxAccountFormKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "orvel/Class/View/Common/QxTimerButton.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIImage.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UITextField.h"

namespace {

constexpr const char kTitle[] = "提示";
constexpr const char kRequesting[] = "正在请求";
// These types go out with the requests and return with the answers, where they select the branch
// in didRequestWithData.
constexpr std::int32_t kBindType = 7;
constexpr std::int32_t kUnbindType = 8;
constexpr std::int32_t kCodeType = 12;

std::string accountText() {
    const std::string name = KUser::shareInstance()->name();
    return name.empty() ? "未登录" : "账号：" + name;
}

}  // namespace

QxBindingPhoneViewController::~QxBindingPhoneViewController() {
    // Uses the handle stored in viewDidLoad, as shared_from_this throws in a destructor: no shared
    // owner is left by then. The handle is empty if the view never loaded.
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpDelegate_);
}

// Works in characters, not bytes. The masked range is characters 4 to 7, so it needs at least 7:
// "1234567" becomes "123****". Shorter text keeps up to three characters and has the rest
// replaced: "12345" also becomes "123****", and "12" becomes "12****" through an empty range at
// its end. Empty stays empty, which checkPhone relies on to notice a missing number.
std::string QxBindingPhoneViewController::maskedPhone(const std::string& phone) {
    if (phone.empty()) return "";
    const std::size_t length = TextCharacters::count(phone);
    if (length < 7) {
        const std::size_t kept = std::min<std::size_t>(3, length);
        return TextCharacters::replace(phone, NSMakeRange(kept, length - kept), "****");
    }
    return TextCharacters::replace(phone, NSMakeRange(3, 4), "****");
}

void QxBindingPhoneViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QxBindingPhoneViewController>(shared_from_this());
    // Held weakly: a shared_ptr to itself would keep the controller alive for good and its
    // destructor would never run.
    httpDelegate_ = std::static_pointer_cast<HttpDelegate>(self);
    std::weak_ptr<UITextFieldDelegate> fieldDelegate = std::static_pointer_cast<UITextFieldDelegate>(self);
    secret_.clear();
    const double width = QxAccountFormKit::preparePage(*this);
    auto root = view();

    auto row1 = QxAccountFormKit::inputRow(0, width);
    userNameTextField_ =
        QxAccountFormKit::field("userNameTextField", CGRectMake(16, 0, width - 16, 43), fieldDelegate);
    // Only the placeholder is set here; viewWillAppear fills in the visible account text.
    userNameTextField_->setPlaceholder(KUser::shareInstance()->name());
    userNameTextField_->setTextColor(UIColor(120 / 255.0, 124 / 255.0, 127 / 255.0, 1));
    userNameTextField_->setBackgroundColor(UIColor::whiteColor());
    userNameTextField_->setReturnKeyType(UIReturnKeyNext);
    userNameTextField_->setEnabled(false);
    row1->addSubview(userNameTextField_);
    root->addSubview(row1);

    auto row2 = QxAccountFormKit::inputRow(1, width);
    // The field ends where the code button begins: 16 + (width - 106) = width - 90. At a width of
    // 320 the field spans 16 to 230 and the button 230 to 310.
    phoneNumberTextField_ =
        QxAccountFormKit::field("phoneNumberTextField", CGRectMake(16, 0, width - 106, 43), fieldDelegate);
    phoneNumberTextField_->setPlaceholder("输入手机号码");
    phoneNumberTextField_->setBackgroundColor(UIColor::whiteColor());
    phoneNumberTextField_->setReturnKeyType(UIReturnKeyNext);
    phoneNumberTextField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    row2->addSubview(phoneNumberTextField_);

    verificationCodeButton_ = QxTimerButton::initWithFrame(CGRectMake(width - 90, 5, 80, 34));
    verificationCodeButton_->setName("verificationCodeButton");
    verificationCodeButton_->setTitle("获取验证码", UIControlStateNormal);
    verificationCodeButton_->setTitle("", UIControlStateDisabled);
    verificationCodeButton_->titleLabel().setFont(UIFont::systemFontOfSize(15));
    verificationCodeButton_->setTitleColor(UIColor(179 / 255.0, 179 / 255.0, 179 / 255.0, 1), UIControlStateNormal);
    verificationCodeButton_->setTitleColor(UIColor::whiteColor(), UIControlStateHighlighted);
    verificationCodeButton_->setTitleColor(UIColor::whiteColor(), UIControlStateDisabled);
    // The image is checked before it is stretched, since the call goes through the pointer;
    // without it the button simply has no background for that state. The caps of 7 keep the
    // corners from being distorted when the picture is widened.
    if (auto off = PublicKit::setLocaImage("qqq_captcha_btn_off"))
        verificationCodeButton_->setBackgroundImage(off->stretchableImageWithLeftCapWidth(7, 7), UIControlStateNormal);
    if (auto on = PublicKit::setLocaImage("qqq_captcha_btn_on")) {
        auto stretched = on->stretchableImageWithLeftCapWidth(7, 7);
        verificationCodeButton_->setBackgroundImage(stretched, UIControlStateHighlighted);
        verificationCodeButton_->setBackgroundImage(stretched, UIControlStateDisabled);
    }
    verificationCodeButton_->setCount(60);
    // The countdown's two lines of 14 points are taller than the 34-point button.
    verificationCodeButton_->countLabel()->setFont(UIFont::systemFontOfSize(13));
    verificationCodeButton_->addTarget(self, &QxBindingPhoneViewController::verificationCodeButtonPressedDown,
                                       UIControlEventTouchUpInside);
    row2->addSubview(verificationCodeButton_);
    root->addSubview(row2);

    auto row3 = QxAccountFormKit::inputRow(2, width, false);
    verificationCodeTextField_ =
        QxAccountFormKit::field("verificationCodeTextField", CGRectMake(16, 0, width - 106, 43), fieldDelegate);
    verificationCodeTextField_->setPlaceholder("输入验证码");
    verificationCodeTextField_->setBackgroundColor(UIColor::whiteColor());
    verificationCodeTextField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    row3->addSubview(verificationCodeTextField_);
    root->addSubview(row3);

    // The title stays empty until viewWillAppear knows the mode.
    commitButton_ = QxAccountFormKit::commitButton(width, "");
    commitButton_->addTarget(self, &QxBindingPhoneViewController::commitButtonPressedDown,
                             UIControlEventTouchUpInside);
    root->addSubview(commitButton_);
}

// Resets the form on each appearance, so a number or code typed earlier is dropped. The mode is
// applied here and not in viewDidLoad, so a change made with setPhoneBinding shows at the next
// appearance.
void QxBindingPhoneViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    userNameTextField_->setText(accountText());
    phoneNumberTextField_->setText("");
    verificationCodeTextField_->setText("");
    const char* title = phoneBinding_ ? "绑定手机" : "解绑手机";
    setTitle(title);
    commitButton_->setTitle(title);
    if (phoneBinding_) {
        phoneNumberTextField_->setEnabled(true);
    } else {
        phoneNumberTextField_->setText(maskedPhone(KUser::shareInstance()->phone()));
        // Disabling the field does more than block typing: validatePhoneNumber reads it as unbind
        // mode. The masked text would fail the digit check otherwise.
        phoneNumberTextField_->setEnabled(false);
    }
}

void QxBindingPhoneViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    // The cast gives null when there is no navigation controller or it is of another class; the
    // back button is then left alone.
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(false);
}

// Unbinding must not read the field, which holds the masked text and not the real number.
std::string QxBindingPhoneViewController::phoneNumber() const {
    return phoneBinding_ ? phoneNumberTextField_->text() : KUser::shareInstance()->phone();
}

bool QxBindingPhoneViewController::validatePhoneNumber(const std::string& phone) const {
    if (!phoneNumberTextField_->isEnabled()) return true;
    // The length is tested first, so phone[0] is read only on 11 bytes. "13812345678" passes,
    // "23812345678" fails on its first digit and "+8613812345678" on its length.
    return phone.size() == 11 && phone[0] == '1' &&
           std::all_of(phone.begin(), phone.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Tests the text in the field in both modes and shows the alert itself, so callers just return on
// false. In unbind mode the mask passes, while an account with no stored phone has an empty field
// and is stopped here.
bool QxBindingPhoneViewController::checkPhone() {
    const std::string& shown = phoneNumberTextField_->text();
    if (shown.empty()) {
        PublicKit::showSimpleAlertWithMessage("手机号码不能为空", kTitle);
        return false;
    }
    if (!validatePhoneNumber(shown)) {
        PublicKit::showSimpleAlertWithMessage("手机号码格式不正确", kTitle);
        return false;
    }
    return true;
}

void QxBindingPhoneViewController::verificationCodeButtonPressedDown(UIButton&) {
    if (!checkPhone()) return;
    view()->endEditing(true);
    // The loading view stays up until didRequestWithData or didFailedWithMessage takes it down.
    PublicKit::showLoadingView(view(), kRequesting);
    KLog::debug(phoneBinding_ ? "orvel--请求获取绑定手机验证码" : "orvel--请求获取解绑手机验证码");
    // For the name "ann" and 13812345678 in bind mode the value is "ann|13812345678|1"; unbinding
    // ends in "2".
    HttpManager::getInstance()->requestWithParaValue(
        KUser::shareInstance()->name() + "|" + phoneNumber() + "|" + (phoneBinding_ ? "1" : "2"), httpDelegate_,
        kCodeType);
}

void QxBindingPhoneViewController::commitButtonPressedDown(UIButton&) {
    view()->endEditing(true);
    const std::string code = verificationCodeTextField_->text();
    if (!validateVerificationCode(code)) {
        PublicKit::showSimpleAlertWithMessage("验证码不能为空", kTitle);
        return;
    }
    // No secret means that no code answer has supplied one since the view loaded, so there is
    // nothing to pair the typed code with.
    if (secret_.empty()) {
        PublicKit::showSimpleAlertWithMessage("验证码无效或已过期,请重新获取！", kTitle);
        return;
    }
    // The number may have been changed since the code was asked for.
    if (!checkPhone()) return;
    PublicKit::showLoadingView(view(), kRequesting);
    KLog::debug(phoneBinding_ ? "orvel--请求绑定手机" : "orvel--请求解绑手机");
    // Kept at the time of sending: the field could be edited before the answer comes, and KUser
    // must get the number the request carried.
    sentPhone_ = phoneNumber();
    // The order is name, phone, code, mode flag, secret. With code 4321 and secret "s1", binding
    // sends "ann|13812345678|4321|1|s1".
    HttpManager::getInstance()->requestWithParaValue(KUser::shareInstance()->name() + "|" + sentPhone_ + "|" +
                                                         code + "|" + (phoneBinding_ ? "1" : "2") + "|" + secret_,
                                                     httpDelegate_, phoneBinding_ ? kBindType : kUnbindType);
}

bool QxBindingPhoneViewController::shouldChangeCharactersInRange(UITextField& textField, NSRange,
                                                                 const std::string& replacement) {
    // Typed text must not add a field to the "|"-joined values; the phone's own format check covers it.
    if (&textField == verificationCodeTextField_.get()) return replacement.find('|') == std::string::npos;
    return true;
}

void QxBindingPhoneViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data,
                                                      std::int32_t type, const std::string&) {
    const std::string message = qz::json::stringValue(qz::json::member(data, "message"));
    auto root = view();
    if (type == kCodeType) {
        // Each code answer replaces the secret, so a commit goes out with the one received last.
        secret_ = qz::json::stringValue(qz::json::member(data, "secret"));
        PublicKit::hideLoadingView(root);
        PublicKit::showSimpleAlertWithMessage(message, kTitle);
        // The countdown starts with the answer and not with the tap; a failed request doesn't
        // start it, leaving the button ready for another try.
        verificationCodeButton_->startCount();
    } else if (type == kBindType) {
        PublicKit::hideLoadingView(root, QxAccountFormKit::kMessageSeconds, message);
        // Stored before the pop, so the account tab finds the new phone when it reloads its rows.
        KUser::shareInstance()->setPhone(sentPhone_);
        QxAccountFormKit::popLater(shared_from_this());
    } else if (type == kUnbindType) {
        // With no display on the view the message is skipped, but the phone is still cleared and
        // the screen still pops.
        if (auto display = QzProgressDisplay::displayForView(root)) {
            display->setLabelText(message);
            display->hide(true, QxAccountFormKit::kMessageSeconds);
        }
        KUser::shareInstance()->setPhone("");
        QxAccountFormKit::popLater(shared_from_this());
    }
}

// Handles a failed code request and a failed commit alike. secret_ and the typed text are left as
// they are, so the commit can be tried again without asking for a new code.
void QxBindingPhoneViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                        std::int32_t, const std::string&) {
    QzProgressDisplay::hideAllForView(view(), true);
    PublicKit::showSimpleAlertWithMessage(message, kTitle);
}
