/*
 * Takes a new password, checks it locally and sends it with the account's uid, name and current
 * password. The old-password field is display only; the real value comes from KUser at commit
 * time. sentPassword_ holds the new password between the commit and its answer, and success and
 * failure both clear it. On success KUser is updated first, then the remembered account if it
 * keeps a password, and the screen pops after the message.
 */
#include "orvel/Class/View/AccountCenter/QxChangePasswordViewController.h"

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxAccountFormKit.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UIImageView.h"
#include "runtime/uikit/UITextField.h"

namespace {

constexpr const char kTitle[] = "提示";
constexpr std::int32_t kChangePasswordType = 5;
// The stored password is never shown, nor how long it is.
constexpr const char kMaskedPassword[] = "密码：******";

// Whether the remembered account of `name` keeps its password: one saved without it stays without.
bool remembersPassword(const std::string& name) {
    // The first entry with this name decides, and later duplicates aren't looked at. A name that
    // isn't in the list gives false, so no password gets stored for it.
    const Json::Value users = KUser::getNewUserList();
    for (const auto& u : users) {
        if (qz::json::stringValue(qz::json::member(u, "username")) != name) continue;
        return !qz::json::stringValue(qz::json::member(u, "password")).empty();
    }
    return false;
}

}  // namespace

QxChangePasswordViewController::~QxChangePasswordViewController() {
    // Withdraws requests still running for this screen as it goes away. The stored handle is used
    // because shared_from_this can't be called from a destructor.
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpDelegate_);
}

void QxChangePasswordViewController::viewDidLoad() {
    UIViewController::viewDidLoad();
    auto self = std::static_pointer_cast<QxChangePasswordViewController>(shared_from_this());
    httpDelegate_ = std::static_pointer_cast<HttpDelegate>(self);
    std::weak_ptr<UITextFieldDelegate> fieldDelegate = std::static_pointer_cast<UITextFieldDelegate>(self);
    setTitle("修改密码");
    const double width = QxAccountFormKit::preparePage(*this);
    auto root = view();
    const UIColor grey(120 / 255.0, 124 / 255.0, 127 / 255.0, 1);
    const CGRect fieldFrame = CGRectMake(16, 0, width - 16, 43);
    auto user = KUser::shareInstance();

    auto row1 = QxAccountFormKit::inputRow(0, width);
    userNameTextField_ = QxAccountFormKit::field("userNameTextField", fieldFrame, fieldDelegate);
    const std::string name = user->name();
    userNameTextField_->setText(name.empty() ? "未登录" : "账号：" + name);
    userNameTextField_->setPlaceholder(name);
    userNameTextField_->setTextColor(grey);
    userNameTextField_->setBackgroundColor(UIColor::whiteColor());
    userNameTextField_->setReturnKeyType(UIReturnKeyNext);
    userNameTextField_->setEnabled(false);
    row1->addSubview(userNameTextField_);
    root->addSubview(row1);

    auto row2 = QxAccountFormKit::inputRow(1, width);
    oldPasswordTextField_ = QxAccountFormKit::field("oldPasswordTextField", fieldFrame, fieldDelegate);
    // Fixed text for every account. It must not be used as the password in a request.
    oldPasswordTextField_->setText(kMaskedPassword);
    oldPasswordTextField_->setTextColor(grey);
    oldPasswordTextField_->setReturnKeyType(UIReturnKeyNext);
    oldPasswordTextField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    oldPasswordTextField_->setEnabled(false);
    row2->addSubview(oldPasswordTextField_);
    root->addSubview(row2);

    auto row3 = QxAccountFormKit::inputRow(2, width);
    newPasswordTextField_ = QxAccountFormKit::field("newPasswordTextField", fieldFrame, fieldDelegate);
    newPasswordTextField_->setPlaceholder("输入新密码（6-20位）");
    newPasswordTextField_->setSecureTextEntry(true);
    newPasswordTextField_->setReturnKeyType(UIReturnKeyNext);
    newPasswordTextField_->setClearButtonMode(UITextFieldViewModeWhileEditing);
    row3->addSubview(newPasswordTextField_);
    root->addSubview(row3);

    commitButton_ = QxAccountFormKit::commitButton(width, "确 定");
    commitButton_->addTarget(self, &QxChangePasswordViewController::commitButtonPressedDown,
                             UIControlEventTouchUpInside);
    root->addSubview(commitButton_);
}

void QxChangePasswordViewController::viewDidAppear(bool animated) {
    UIViewController::viewDidAppear(animated);
    if (auto navigation = std::dynamic_pointer_cast<QxNavigationViewController>(navigationController()))
        navigation->setBackButtonHidden(false);
}

// Only the new password is examined; the other two parameters are ignored. Length is counted in
// characters: 5 fails, 6 and 20 pass, 21 fails. The comparison uses KUser's password, since the
// old-password field holds a mask. The alert is shown here, so the caller only has to stop.
bool QxChangePasswordViewController::validatePasswordWithOldPassword(const std::string&,
                                                                     const std::string& newPassword,
                                                                     const std::string&) {
    const std::size_t length = TextCharacters::count(newPassword);
    if (length < 6 || length > 20) {
        PublicKit::showSimpleAlertWithMessage("密码长度必须在6-20之间！", kTitle);
        return false;
    }
    if (newPassword == KUser::shareInstance()->password()) {
        PublicKit::showSimpleAlertWithMessage("新密码和旧密码不能相同！", kTitle);
        return false;
    }
    return true;
}

void QxChangePasswordViewController::commitButtonPressedDown(UIButton&) {
    const std::string newPassword = newPasswordTextField_->text();
    // On a refusal nothing has changed yet: the keyboard stays and the typed text can be
    // corrected.
    if (!validatePasswordWithOldPassword(oldPasswordTextField_->text(), newPassword, "")) return;
    oldPasswordTextField_->resignFirstResponder();
    newPasswordTextField_->resignFirstResponder();
    KLog::debug("orvel--请求修改密码");
    auto user = KUser::shareInstance();
    // The field stays editable after this, so the success handler takes the password from this
    // copy and not from the field.
    sentPassword_ = newPassword;
    // The order is uid, name, current password, new password. For uid 42 and name "ann" the value
    // reads "42|ann|", then the current password, "|" and the new one.
    HttpManager::getInstance()->requestWithParaValue(
        user->uid() + "|" + user->name() + "|" + user->password() + "|" + newPassword, httpDelegate_,
        kChangePasswordType);
    PublicKit::showLoadingView(view(), "正在请求...");
}

// One filter for all the fields on this screen; the range and the field play no part in it.
bool QxChangePasswordViewController::shouldChangeCharactersInRange(UITextField&, NSRange,
                                                                   const std::string& replacement) {
    return QxAccountFormKit::acceptsEdit(replacement);
}

// Return in the new-password field acts like a tap on the commit button, with the same checks.
// From the old-password field it moves the focus on, and the account name field has no action.
bool QxChangePasswordViewController::textFieldShouldReturn(UITextField& textField) {
    if (&textField == oldPasswordTextField_.get()) {
        newPasswordTextField_->becomeFirstResponder();
    } else if (&textField == newPasswordTextField_.get()) {
        commitButtonPressedDown(*commitButton_);
    }
    return true;
}

void QxChangePasswordViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data,
                                                        std::int32_t type, const std::string&) {
    if (type != kChangePasswordType) return;
    PublicKit::hideLoadingView(view(), QxAccountFormKit::kMessageSeconds,
                               qz::json::stringValue(qz::json::member(data, "message")));
    auto user = KUser::shareInstance();
    // Comes before the pop so that KUser matches the server: another change in this session sends
    // this value as the current password and compares against it.
    user->setPassword(sentPassword_);
    // The entry is written only if it already has a password, so an account remembered without one
    // doesn't gain one through this change.
    if (remembersPassword(user->name())) KUser::updateLoginUser(user->name(), sentPassword_);
    // Has to come last, after both stores have read it.
    sentPassword_.clear();
    QxAccountFormKit::popLater(shared_from_this());
}

void QxChangePasswordViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                          std::int32_t type, const std::string&) {
    if (type != kChangePasswordType) return;
    // KUser still holds the old password, so the next attempt is sent with the right current one.
    // The commit fills sentPassword_ again.
    sentPassword_.clear();
    // The loading view goes first, so it isn't left spinning behind the alert.
    QzProgressDisplay::hideAllForView(view(), true);
    PublicKit::showSimpleAlertWithMessage(message, kTitle);
}
