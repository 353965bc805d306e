/*
 * Sends a new password for a user id set beforehand, then returns the user to the login screen. A
 * tap on the confirm button runs resetCheck: a refused password ends in an alert, an accepted one
 * goes to HttpManager while a loading view covers the screen. The answer arrives in one of the two
 * HttpDelegate callbacks, and both take that loading view down. Only a success leaves the screen;
 * a failure keeps it up for another try.
 */
#include "orvel/Class/View/Login/QxResetPasswordViewController.h"

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/uikit/TextCharacters.h"

namespace {

constexpr const char kRequesting[] = "正在请求...";
constexpr double kMessageSeconds = 1;

}  // namespace

QxResetPasswordViewController::~QxResetPasswordViewController() {
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpSelf_);
}

std::weak_ptr<HttpDelegate> QxResetPasswordViewController::httpDelegate() {
    // The aliasing constructor shares the controller's own reference count while pointing at its
    // HttpDelegate base, so the weak pointer lasts as long as the controller and keeps nothing
    // alive itself.
    if (httpSelf_.expired()) httpSelf_ = std::shared_ptr<HttpDelegate>(shared_from_this(), this);
    return httpSelf_;
}

void QxResetPasswordViewController::loadView() {
    resetPasswordView_ = KResetPasswordView::create();
    resetPasswordView_->setDelegate(std::static_pointer_cast<QxResetPasswordViewController>(shared_from_this()));
    setView(resetPasswordView_);
}

std::shared_ptr<KResetPasswordView> QxResetPasswordViewController::resetPasswordView() {
    view();
    return resetPasswordView_;
}

void QxResetPasswordViewController::buttonClicked(KResetPasswordView&, UIButton& button) {
    if (button.tag() != KResetPasswordView::ConfirmTag) return;
    const std::string password = resetPasswordView_->currentPasswordText();
    if (auto message = resetCheck(password); !message.empty()) {
        PublicKit::showSimpleAlertWithMessage(message, kTitle);
        return;
    }
    KLog::debug("orvel--请求修改密码");
    HttpManager::getInstance()->requestWithParaValue(userId_ + "|" + password, httpDelegate(), kResetType);
    PublicKit::showLoadingView(view(), kRequesting);
}

void QxResetPasswordViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data, std::int32_t,
                                                       const std::string&) {
    const Json::Value& message = qz::json::member(data, "message");
    PublicKit::hideLoadingView(view(), kMessageSeconds, message.isNull() ? std::string() : qz::json::stringValue(message));
    auto self = shared_from_this();
    // The delay equals the time passed for the message, so the login screen comes as the message
    // ends. The captured self keeps the controller alive until the move has run.
    DispatchQueue::dispatchAfter(kMessageSeconds,
                                 [self] { KLoginKit::move(self, std::make_shared<QxLoginViewController>()); });
}

void QxResetPasswordViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                         std::int32_t, const std::string&) {
    PublicKit::showSimpleAlertWithMessage(message, "");
    PublicKit::hideLoadingView(view());
}
std::string QxResetPasswordViewController::resetCheck(const std::string& password) {
    // Tested before the length, since an empty password would also fail that check and get the
    // less helpful message.
    if (password.empty()) return kNoPasswordMessage;
    // Measured by TextCharacters and not by the string's byte size. Both ends are allowed: counts
    // of 6 and 20 pass, 5 and 21 are refused.
    const std::size_t length = TextCharacters::count(password);
    if (length < 6 || length > 20) return kPasswordLengthMessage;
    return {};
}
