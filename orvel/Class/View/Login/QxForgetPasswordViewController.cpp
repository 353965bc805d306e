/*
 * Runs password recovery as two requests. The first sends account and phone and brings back a
 * secret; the second returns that secret with the code the player typed, and an answer naming a
 * user leads to the reset screen. Input is checked before each request, and both answers arrive in
 * the same two handlers, told apart by the request type. Leaving for the login or service screen
 * replaces this controller, so its state lasts for one visit.
 */
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KInfo.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "orvel/Class/View/Login/QxResetPasswordViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonValue.h"

namespace {

constexpr const char kRequesting[] = "正在请求...";
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";
// Used both for how long an answer's message stays and for the wait before the reset screen. Keep
// the two equal, or the screen changes before the message has been read.
constexpr double kMessageSeconds = 1;

// Accepts strings and numbers, so an id sent as a number works like one sent as text. Anything
// else, such as null or an object, gives an empty string.
std::string textOf(const Json::Value& data, const char* key) {
    const Json::Value& v = qz::json::member(data, key);
    return v.isString() || v.isNumeric() ? qz::json::stringValue(v) : std::string();
}

}  // namespace

// Uses the stored weak pointer because shared_from_this() can't be called any more once
// destruction has begun.
QxForgetPasswordViewController::~QxForgetPasswordViewController() {
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpSelf_);
}

std::weak_ptr<HttpDelegate> QxForgetPasswordViewController::httpDelegate() {
    // The aliasing constructor points to the HttpDelegate part but shares ownership with the
    // controller. The weak pointer therefore outlives this temporary and expires together with the
    // controller. It is made on first use, since a constructor has no owner to share with yet.
    if (httpSelf_.expired()) httpSelf_ = std::shared_ptr<HttpDelegate>(shared_from_this(), this);
    return httpSelf_;
}

void QxForgetPasswordViewController::loadView() {
    forgetPasswordView_ = KForgetPasswordView::create();
    forgetPasswordView_->setDelegate(std::static_pointer_cast<QxForgetPasswordViewController>(shared_from_this()));
    // A new view has no code requested yet, so a secret from an earlier one must not count.
    secret_.clear();
    setView(forgetPasswordView_);
}

std::shared_ptr<KForgetPasswordView> QxForgetPasswordViewController::forgetPasswordView() {
    // Triggers loadView() when needed; without it the pointer could still be null.
    view();
    return forgetPasswordView_;
}

void QxForgetPasswordViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    forgetPasswordView_->setUserName(userName_);
}

void QxForgetPasswordViewController::buttonClicked(KForgetPasswordView&, UIButton& button) {
    switch (button.tag()) {
        case KForgetPasswordView::CodeTag:
            requestCode();
            break;
        case KForgetPasswordView::CancelTag:
            KLoginKit::move(shared_from_this(), std::make_shared<QxLoginViewController>());
            break;
        case KForgetPasswordView::ConfirmTag:
            confirm();
            break;
        case KForgetPasswordView::ServiceTag:
            showService();
            break;
        default:
            break;
    }
}

void QxForgetPasswordViewController::requestCode() {
    const auto& codeButton = forgetPasswordView_->codeButton();
    // A request running or a countdown: the button is disabled for both.
    if (!codeButton->isEnabled() || codeButton->isCounting()) return;
    const std::string account = forgetPasswordView_->currentUserNameText();
    const std::string phone = forgetPasswordView_->currentPhoneNumnerText();
    // Checked before the button is disabled, so a refused input leaves it ready for another try.
    if (auto message = codeRequestCheck(account, phone); !message.empty()) {
        PublicKit::showSimpleAlertWithMessage(message, kTitle);
        return;
    }
    // Blocks a second request while this one runs. A failure enables the button again; a success
    // hands it over to the countdown.
    codeButton->setEnabled(false);
    // The fields are joined by position: account "abc" and phone "123" give "abc|123|0".
    HttpManager::getInstance()->requestWithParaValue(account + "|" + phone + "|0", httpDelegate(), kCodeType);
    KLog::debug("orvel--请求获取验证码");
    PublicKit::showLoadingView(view(), kRequesting);
}

void QxForgetPasswordViewController::confirm() {
    const std::string account = forgetPasswordView_->currentUserNameText();
    const std::string phone = forgetPasswordView_->currentPhoneNumnerText();
    const std::string code = forgetPasswordView_->currentVerificationCodeText();
    if (auto message = confirmCheck(account, phone, code, secret_); !message.empty()) {
        PublicKit::showSimpleAlertWithMessage(message, kTitle);
        return;
    }
    KLog::debug("orvel--请求找回密码");
    // The order differs from the code request by what follows the phone: "abc", "123", code "9876"
    // and secret "s" give "abc|123|9876|0|s".
    HttpManager::getInstance()->requestWithParaValue(account + "|" + phone + "|" + code + "|0|" + secret_,
                                                     httpDelegate(), kConfirmType);
    PublicKit::showLoadingView(view(), kRequesting);
}

// The way back from the bulletin creates a new recovery controller, so typed values and the secret
// are not carried over.
void QxForgetPasswordViewController::showService() {
    auto bulletin = std::make_shared<QxBulletinViewController>();
    bulletin->setType(QxBulletinViewController::CustomerService);
    bulletin->setContent(serviceText(KGameData::shareInstance()->service));
    KLoginKit::move(shared_from_this(), bulletin);
}

void QxForgetPasswordViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data,
                                                        std::int32_t type, const std::string&) {
    if (type == kConfirmType) {
        const std::string uid = textOf(data, "uid");
        // An answer that names no account leads nowhere.
        if (uid.empty()) {
            PublicKit::hideLoadingView(view());
            PublicKit::showSimpleAlertWithMessage(kNetworkFailed, kTitle);
            return;
        }
        // The message remains over this screen while moveToReset() waits for the same time.
        PublicKit::hideLoadingView(view(), kMessageSeconds, textOf(data, "message"));
        moveToReset(uid);
        return;
    }
    PublicKit::hideLoadingView(view(), kMessageSeconds, textOf(data, "message"));
    if (type == kCodeType) {
        // Without a secret the next confirm asks for a code again.
        const Json::Value& secret = qz::json::member(data, "secret");
        // Each code answer replaces the earlier secret, so confirm() sends the one that belongs to
        // the latest answer.
        secret_ = secret.isString() ? secret.asString() : std::string();
        forgetPasswordView_->codeButton()->startCount();
    }
}

void QxForgetPasswordViewController::moveToReset(const std::string& userId) {
    auto self = shared_from_this();
    // Capturing self keeps the controller alive until the delay ends. If another press has already
    // moved the player to a different screen, this one has no parent any more and move() changes
    // nothing.
    DispatchQueue::dispatchAfter(kMessageSeconds, [self, userId] {
        auto reset = std::make_shared<QxResetPasswordViewController>();
        reset->setUserId(userId);
        KLoginKit::move(self, reset);
    });
}

void QxForgetPasswordViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                          std::int32_t type, const std::string&) {
    PublicKit::showSimpleAlertWithMessage(message, kTitle);
    PublicKit::hideLoadingView(view());
    // Undoes the disabling in requestCode(). A failed confirm leaves the button, its countdown and
    // the secret alone, so the player can confirm again with the same code.
    if (type == kCodeType) forgetPasswordView_->codeButton()->setEnabled(true);
}
// An empty result means the input passes. The account is checked first, so with both fields empty
// only its message is shown.
std::string QxForgetPasswordViewController::codeRequestCheck(const std::string& account, const std::string& phone) {
    if (account.empty()) return kNoAccountMessage;
    if (phone.empty()) return kNoPhoneMessage;
    return {};
}

// Repeats the code request's checks because the fields may have been edited since, then tests code
// before secret: with neither present, the player is asked for the code first.
std::string QxForgetPasswordViewController::confirmCheck(const std::string& account, const std::string& phone,
                                                         const std::string& code, const std::string& secret) {
    if (auto message = codeRequestCheck(account, phone); !message.empty()) return message;
    if (code.empty()) return kNoCodeMessage;
    if (secret.empty()) return kNoSecretMessage;
    return {};
}

// Each entry becomes its name, a tab, its number and a blank line; null entries are skipped. An
// empty list gives an empty text, for which the bulletin screen keeps its built-in one.
std::string QxForgetPasswordViewController::serviceText(const std::vector<std::shared_ptr<KInfo>>& service) {
    std::string text;
    for (const auto& info : service)
        if (info) text += info->name + "\t" + info->number + "\n\n";
    return text;
}
