/*
 * Runs the registration screen: it offers a generated account and password, checks what the player
 * leaves in the fields, sends the registration and signs the new user in from the answer.
 * buttonClicked leads to registerAccount(), which sets registering_ and keeps the password in
 * sentPassword_ until didRequestWithData stores it with the user. A failure goes through
 * registrationFailed(), which allows another try. The generators and checks are static and use no
 * screen state. As on the login screen, a shared_ptr must own the controller before its view loads
 * or a request is sent.
 */
#include "orvel/Class/View/Login/QxRegisterViewController.h"

#include <algorithm>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxBulletinViewController.h"
#include "orvel/Class/View/Login/QxLoginViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/uikit/TextCharacters.h"

namespace {

constexpr const char kRequesting[] = "正在请求...";
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";
constexpr double kMessageSeconds = 1;
constexpr std::int32_t kRegistrationReportType = 14;

// An id the answer must carry: text, or a number written in decimal digits; "" otherwise.
std::string idOf(const Json::Value& data, const char* key) {
    const Json::Value& v = qz::json::member(data, key);
    // Other kinds of value, null among them, count as no id and make the answer a failure.
    return v.isString() || v.isNumeric() ? qz::json::stringValue(v) : std::string();
}

std::string textOf(const Json::Value& data, const char* key) {
    const Json::Value& v = qz::json::member(data, key);
    // For fields the answer may leave out: null becomes "" here and doesn't stop the registration.
    return v.isNull() ? std::string() : qz::json::stringValue(v);
}

}  // namespace

QxRegisterViewController::~QxRegisterViewController() {
    // The stored weak pointer identifies this screen's request, because shared_from_this() can't
    // be used once the last owner is gone.
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpSelf_);
}

std::weak_ptr<HttpDelegate> QxRegisterViewController::httpDelegate() {
    // Made on the first request and reused after that; it shares the controller's ownership
    // without prolonging its life.
    if (httpSelf_.expired()) httpSelf_ = std::shared_ptr<HttpDelegate>(shared_from_this(), this);
    return httpSelf_;
}

void QxRegisterViewController::loadView() {
    registerView_ = KRegisterView::create();
    registerView_->setDelegate(std::static_pointer_cast<QxRegisterViewController>(shared_from_this()));
    // A newly loaded view starts with the box ticked; later appearances of the same view keep the
    // player's choice.
    isAgree_ = true;
    setView(registerView_);
}

std::shared_ptr<KRegisterView> QxRegisterViewController::registerView() {
    view();
    return registerView_;
}

void QxRegisterViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // Runs at every appearance, so texts the player edited earlier are replaced by a new pair.
    registerView_->fillTextfieldWithUserName(generatedAccount(), generatedPassword());
    registerView_->setAgreement(isAgree_);
}

void QxRegisterViewController::buttonClicked(KRegisterView&, UIButton& button) {
    switch (button.tag()) {
        case KRegisterView::AgreementTag:
            isAgree_ = !isAgree_;
            registerView_->setAgreement(isAgree_);
            break;
        case KRegisterView::AgreementContentTag: {
            auto bulletin = std::make_shared<QxBulletinViewController>();
            // The type is set before the move, so the bulletin already knows what to show when its
            // view appears.
            bulletin->setType(QxBulletinViewController::Agreement);
            KLoginKit::move(shared_from_this(), bulletin);
            break;
        }
        case KRegisterView::CancelTag:
            KLoginKit::move(shared_from_this(), std::make_shared<QxLoginViewController>());
            break;
        case KRegisterView::ConfirmTag:
            registerAccount();
            break;
        default:
            break;
    }
}

void QxRegisterViewController::registerAccount() {
    if (registering_) return;
    const std::string account = registerView_->currentUserNameText();
    const std::string password = registerView_->currentPasswordText();
    // An empty message means that the checks passed; otherwise nothing has been sent or changed
    // yet, and the player can correct the fields.
    if (auto message = registrationCheck(isAgree_, account, password); !message.empty()) {
        PublicKit::showSimpleAlertWithMessage(message, kTitle);
        return;
    }
    KLog::debug("orvel--请求注册");
    registering_ = true;
    sentPassword_ = password;
    // Three parts joined by "|": account, password and device identifier. The account can't
    // contain a bar, since isValidAccount rejects it.
    HttpManager::getInstance()->requestWithParaValue(
        account + "|" + password + "|" + PublicKit::deviceUniqueIdentifier(), httpDelegate(), kRegisterType);
    PublicKit::showLoadingView(view(), kRequesting);
}

void QxRegisterViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data, std::int32_t type,
                                                  const std::string&) {
    if (type != kRegisterType) return;
    const std::string uid = idOf(data, "uid");
    const std::string oldUid = idOf(data, "old_uid");
    // An answer that names nobody signs nobody in.
    if (uid.empty() || oldUid.empty()) {
        // The loading view must go first, as registrationFailed() only shows an alert and leaves
        // that view alone.
        PublicKit::hideLoadingView(view());
        registrationFailed(kNetworkFailed);
        return;
    }
    auto user = KUser::shareInstance();
    user->setUid(uid);
    user->setOldUid(oldUid);
    user->setName(textOf(data, "name"));
    user->setPhone(textOf(data, "phone"));
    user->setTimestamp(textOf(data, "timestamp"));
    user->setSign(textOf(data, "sign"));
    user->setPassword(sentPassword_);
    // The login screen's remember choice: unticked keeps the account without its password.
    const bool forget =
        NSUserDefaults::standardUserDefaults().boolForKey(QxLoginViewController::kNotRememberPasswordKey);
    KUser::saveUser(oldUid, textOf(data, "name"), forget ? std::string() : sentPassword_);
    KLog::debug("orvel--注册成功");

    KLoginKit::checkPrizePacks(true);
    sendRegistrationReport();
    KLoginKit::sendLoginReports();

    PublicKit::hideLoadingView(view(), kMessageSeconds, textOf(data, "message"));
    auto self = shared_from_this();
    // The captured shared_ptr holds the controller until the callback runs. registering_ stays
    // true meanwhile, so another tap on register sends nothing.
    DispatchQueue::dispatchAfter(kMessageSeconds, [self] { KLoginKit::loginCallBack(self); });
}

void QxRegisterViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                    std::int32_t type, const std::string&) {
    // Hidden before the alert that registrationFailed() shows, so the two don't overlap.
    PublicKit::hideLoadingView(view());
    if (type == kRegisterType) registrationFailed(message);
}

void QxRegisterViewController::registrationFailed(const std::string& message) {
    registering_ = false;
    KLog::debug("orvel--注册失败");
    PublicKit::showSimpleAlertWithMessage(message, kTitle);
}

void QxRegisterViewController::sendRegistrationReport() {
    KLog::debug("orvel--请求注册统计");
    // The report has no delegate and its callback captures nothing, so it may finish after the
    // screen is gone. Its result is only logged and can't undo the registration.
    HttpManager::sendASynchronousSDKReportWithDictionary(
        {{"app_id", "-1"}, {"type", "1"}}, kRegistrationReportType, "",
        [](const std::shared_ptr<const NSHTTPURLResponse>&, const std::optional<std::string>&,
           const std::shared_ptr<const NSError>& error) {
            KLog::debug("%s", error ? "请求统计注册失败" : "请求统计注册成功");
        });
}
std::string QxRegisterViewController::generatedAccount() {
    static constexpr char kLastCharacters[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    const int number = PublicKit::getRandomNumber(kAccountMin, kAccountMax);
    // 0 to 35 covers the 36 characters and leaves out the terminating null at index 36. With
    // number 12345678 and index 10 the account is "k12345678a": ten characters with a letter
    // first, so it passes isValidAccount.
    const int index = PublicKit::getRandomNumber(0, 35);
    return "k" + std::to_string(number) + kLastCharacters[index];
}

std::string QxRegisterViewController::generatedPassword() {
    // Starting at 100000 keeps the text at six digits with no leading zero to lose, which just
    // meets the minimum length in registrationCheck.
    return std::to_string(PublicKit::getRandomNumber(kPasswordMin, kPasswordMax));
}

bool QxRegisterViewController::isValidAccount(const std::string& account) {
    // The whole text against ^[a-zA-Z][a-zA-Z0-9_]{5,19}$; ASCII only, so any other byte fails.
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    // Stricter than the login screen's check, which also takes a leading digit: "1abcde" passes
    // there but fails here. An account accepted here therefore passes at login too.
    if (account.size() < 6 || account.size() > 20 || !letter(account[0])) return false;
    return std::all_of(account.begin() + 1, account.end(),
                       [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '_'; });
}

std::string QxRegisterViewController::registrationCheck(bool isAgree, const std::string& account,
                                                        const std::string& password) {
    // The order decides which message the player sees when several checks fail: agreement,
    // account, then password. With the box ticked, "k12345678a" and "12345" get past the account
    // checks and give kPasswordLengthMessage.
    if (!isAgree) return kAgreementMessage;
    // Tested before isValidAccount, which would also reject an empty text but with the message
    // about the account's format.
    if (account.empty()) return kNoAccountMessage;
    if (!isValidAccount(account)) return kAccountMessage;
    if (password.empty()) return kNoPasswordMessage;
    const std::size_t length = TextCharacters::count(password);
    if (length < 6 || length > 20) return kPasswordLengthMessage;
    return {};
}
