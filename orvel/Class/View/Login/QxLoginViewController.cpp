/*
 * Runs the login screen: it fills the fields from the remembered accounts, checks the input, sends
 * the login request and records the user once the answer names one. Taps arrive through
 * buttonClicked; login() sets loggingIn_ and sends, and didRequestWithData or didFailedWithMessage
 * finishes the attempt. sentPassword_ carries the password from request to answer, and
 * isPasswordRemembered_ decides whether it is stored with the account. The controller must already
 * be owned by a shared_ptr when its view loads or a request is sent, since both paths use
 * shared_from_this().
 */
#include "orvel/Class/View/Login/QxLoginViewController.h"

#include <algorithm>

#include "orvel/Class/Model/Http/HttpManager.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/Login/KLoginKit.h"
#include "orvel/Class/View/Login/QxForgetPasswordViewController.h"
#include "orvel/Class/View/Login/QxRegisterViewController.h"
#include "runtime/foundation/DispatchQueue.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UITableViewCell.h"

namespace {

constexpr const char kTitle[] = "提示";
constexpr const char kAccountMessage[] =
    "账号必须以字母或者数字开头，长度在6-20之间，只能包含字符、数字和下划线！";
constexpr const char kNoPasswordMessage[] = "请输入密码！";
constexpr const char kPasswordLengthMessage[] = "密码长度应在6-20之间！";
constexpr const char kRequesting[] = "正在请求...";
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";
constexpr std::int32_t kLoginType = 0;

// An id the answer must carry: text or a number, not empty.
std::string idOf(const Json::Value& data, const char* key) {
    const Json::Value& v = qz::json::member(data, key);
    // Null, booleans, arrays and objects give "", which the answer handler treats the same as a
    // missing id.
    return v.isString() || v.isNumeric() ? qz::json::stringValue(v) : std::string();
}

}  // namespace

QxLoginViewController::~QxLoginViewController() {
    // No shared owner is left here, so shared_from_this() can't be used; the stored weak pointer
    // is passed instead. It is still empty if no login was ever sent.
    HttpManager::getInstance()->cancelRequestsForHttpDelegate(httpSelf_);
}

std::weak_ptr<HttpDelegate> QxLoginViewController::httpDelegate() {
    // The aliasing constructor shares the controller's reference count but points at its
    // HttpDelegate base. The temporary shared_ptr ends with this statement, and the weak pointer
    // stays valid for as long as the controller has an owner.
    if (httpSelf_.expired()) httpSelf_ = std::shared_ptr<HttpDelegate>(shared_from_this(), this);
    return httpSelf_;
}

void QxLoginViewController::loadView() {
    loginView_ = KLoginView::initWithFrame(UIScreen::mainScreen()->bounds());
    auto self = shared_from_this();
    loginView_->setDelegate(std::shared_ptr<KLoginViewDelegate>(self, this));
    loginView_->userListTableView()->setDataSource(std::shared_ptr<UITableViewDataSource>(self, this));
    loginView_->userListTableView()->setDelegate(std::shared_ptr<UITableViewDelegate>(self, this));
    setView(loginView_);
}

std::shared_ptr<KLoginView> QxLoginViewController::loginView() {
    // view() comes first so that loadView has set loginView_ before it is returned.
    view();
    return loginView_;
}

void QxLoginViewController::viewWillAppear(bool animated) {
    UIViewController::viewWillAppear(animated);
    // The stored flag has the opposite sense, "do not remember", hence the negation here and again
    // when it is written after a login.
    isPasswordRemembered_ =
        !qz::json::boolValue(PublicKit::valueOfUserDefaultsForKey(kNotRememberPasswordKey));
    loginView_->setChecksRememberButton(isPasswordRemembered_);

    const Json::Value users = KUser::getNewUserList();
    // Anything but an array is replaced by an empty one, so the size checks and the [0] below
    // always work on an array.
    localUserArray_ = users.isArray() ? users : Json::Value(Json::arrayValue);
    if (localUserArray_.empty()) {
        loginView_->fillTextfieldWithUserName("", "");
    } else {
        const Json::Value& newest = localUserArray_[0];
        loginView_->fillTextfieldWithUserName(
            qz::json::stringValue(qz::json::member(newest, "username")),
            isPasswordRemembered_ ? qz::json::stringValue(qz::json::member(newest, "password")) : "");
    }
    loginView_->userListTableView()->reloadData();
    // Each appearance starts with the drop-down closed, whatever its state was when the screen was
    // left.
    isUserListOpen_ = false;
    loginView_->setOpensUserList(false, 0);
}

void QxLoginViewController::buttonClicked(KLoginView&, UIButton& button) {
    switch (button.tag()) {
        case KLoginView::RememberTag:
            toggleRemember();
            break;
        case KLoginView::ForgetPasswordTag:
            forgetPassword();
            break;
        case KLoginView::RegisterTag:
            registerAccount();
            break;
        case KLoginView::LoginTag:
            login();
            break;
        case KLoginView::PullDownTag:
            toggleUserList();
            break;
        default:
            break;
    }
}

void QxLoginViewController::toggleRemember() {
    isPasswordRemembered_ = !isPasswordRemembered_;
    loginView_->setChecksRememberButton(isPasswordRemembered_);
}

void QxLoginViewController::toggleUserList() {
    isUserListOpen_ = !isUserListOpen_;
    const auto count = static_cast<double>(localUserArray_.size());
    // The list grows with its rows up to three: no accounts give 0, two give 80, and four or more
    // give 120. The 4 and 3 here must stay in step with kVisibleAccounts, which caps the row
    // count.
    const double height = localUserArray_.size() < 4 ? kRowHeight * count : 3 * kRowHeight;
    if (isUserListOpen_) loginView_->userListTableView()->reloadData();
    loginView_->setOpensUserList(isUserListOpen_, height);
}

long QxLoginViewController::numberOfRowsInSection(UITableView&, long) {
    // Rows map straight to the first array entries, so five stored accounts show entries 0, 1 and
    // 2.
    return std::min(static_cast<long>(localUserArray_.size()), kVisibleAccounts);
}

std::shared_ptr<UITableViewCell> QxLoginViewController::cellForRowAtIndexPath(UITableView& tableView,
                                                                              const NSIndexPath& indexPath) {
    auto cell = tableView.dequeueReusableCellWithIdentifier(kSelectionCell);
    if (!cell) {
        cell = std::make_shared<UITableViewCell>(UITableViewCellStyleDefault, kSelectionCell);
        cell->setSelectionStyle(UITableViewCellSelectionStyleGray);
    }
    const Json::Value& entry =
        qz::json::element(localUserArray_, static_cast<Json::ArrayIndex>(indexPath.row));
    cell->textLabel()->setText(qz::json::stringValue(qz::json::member(entry, "username")));
    return cell;
}

void QxLoginViewController::didSelectRowAtIndexPath(UITableView&, const NSIndexPath& indexPath) {
    const Json::Value& entry =
        qz::json::element(localUserArray_, static_cast<Json::ArrayIndex>(indexPath.row));
    // An entry that isn't an object leaves both fields as they are and the list open.
    if (!entry.isObject()) return;
    // A password is filled only while the player wants it remembered.
    loginView_->fillTextfieldWithUserName(
        qz::json::stringValue(qz::json::member(entry, "username")),
        isPasswordRemembered_ ? qz::json::stringValue(qz::json::member(entry, "password")) : "");
    // This flips the state rather than setting it; a row can be tapped only while the list is
    // open, so the flip closes it.
    toggleUserList();
}

void QxLoginViewController::forgetPassword() {
    auto next = std::make_shared<QxForgetPasswordViewController>();
    // The typed account goes along unchecked, so it may be empty or malformed.
    next->setUserName(loginView_->currentUserNameText());
    KLoginKit::move(shared_from_this(), next);
}

void QxLoginViewController::registerAccount() {
    KLoginKit::move(shared_from_this(), std::make_shared<QxRegisterViewController>());
}

bool QxLoginViewController::isValidAccount(const std::string& account) {
    // The whole text against ^[a-zA-Z0-9][a-zA-Z0-9_]{5,19}$; ASCII only, so any other byte fails.
    auto alnum = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    // The size test runs first, so account[0] is never read from an empty string. Bytes can stand
    // for characters because a non-ASCII byte fails anyway. "a_1234" passes with six, "abcde" is
    // too short and "_abcde" fails on its first character.
    if (account.size() < 6 || account.size() > 20 || !alnum(account[0])) return false;
    return std::all_of(account.begin() + 1, account.end(), [&](char c) { return alnum(c) || c == '_'; });
}

void QxLoginViewController::login() {
    // A second tap while a login runs, or after one has succeeded, ends here.
    if (loggingIn_) return;
    const std::string account = loginView_->currentUserNameText();
    const std::string password = loginView_->currentPasswordText();
    if (!isValidAccount(account)) {
        PublicKit::showSimpleAlertWithMessage(kAccountMessage, kTitle);
        return;
    }
    if (password.empty()) {
        PublicKit::showSimpleAlertWithMessage(kNoPasswordMessage, kTitle);
        return;
    }
    // The limits apply to the count from TextCharacters, not to the string's size in bytes, which
    // is larger for non-ASCII text.
    const std::size_t length = TextCharacters::count(password);
    if (length < 6 || length > 20) {
        PublicKit::showSimpleAlertWithMessage(kPasswordLengthMessage, kTitle);
        return;
    }
    KLog::debug("orvel--请求登录");
    loggingIn_ = true;
    // The password is kept as sent, because the field may hold something else by the time the
    // answer arrives.
    sentPassword_ = password;
    // The account check has ruled out "|", so the first bar in the value always ends the account,
    // even if the password contains one.
    HttpManager::getInstance()->requestWithParaValue(account + "|" + password, httpDelegate(), kLoginType);
    PublicKit::showLoadingView(loginView_, kRequesting);
}

void QxLoginViewController::didRequestWithData(HttpClientRequest&, const Json::Value& data, std::int32_t type,
                                               const std::string&) {
    if (type != kLoginType) return;
    KLog::debug("orvel--请求登录成功");
    const std::string uid = idOf(data, "uid");
    const std::string oldUid = idOf(data, "old_uid");
    // An answer that names nobody signs nobody in.
    if (uid.empty() || oldUid.empty()) {
        loginFailed(kNetworkFailed);
        return;
    }
    auto user = KUser::shareInstance();
    // The shared user is filled before saveUser below, which takes the id and name back from it.
    user->setUid(uid);
    user->setOldUid(oldUid);
    user->setName(qz::json::stringValue(qz::json::member(data, "name")));
    user->setPhone(qz::json::stringValue(qz::json::member(data, "phone")));
    user->setTimestamp(qz::json::stringValue(qz::json::member(data, "timestamp")));
    user->setSign(qz::json::stringValue(qz::json::member(data, "sign")));
    user->setPassword(sentPassword_);
    // With the box clear the account is remembered without its password,
    // replacing one stored before.
    KUser::saveUser(user->oldUid(), user->name(), isPasswordRemembered_ ? sentPassword_ : "");
    // The choice is stored only after a successful login; ticking the box and leaving the screen
    // doesn't change it.
    PublicKit::setUserDefaultsValue(Json::Value(!isPasswordRemembered_), kNotRememberPasswordKey);
    // Cleared only now, since both the shared user and saveUser above needed it.
    sentPassword_.clear();

    KLoginKit::checkPrizePacks();
    KLoginKit::sendLoginReports();
    PublicKit::hideLoadingView(loginView_, kMessageSeconds,
                               qz::json::stringValue(qz::json::member(data, "message")));
    // Nothing more is taken until the screen goes.
    loginView_->setUserInteractionEnabled(false);
    auto self = shared_from_this();
    // The lambda's shared_ptr keeps the controller alive until the callback has run, even if its
    // other owners let go within that second.
    DispatchQueue::dispatchAfter(kMessageSeconds, [self] { KLoginKit::loginCallBack(self); });
}

void QxLoginViewController::didFailedWithMessage(HttpClientRequest&, const std::string& message,
                                                 std::int32_t type, const std::string&) {
    if (type != kLoginType) return;
    loginFailed(message);
}

// Shared end of a failed request and of an answer without ids. The message appears as the loading
// view goes, and clearing loggingIn_ lets the player try again with the texts still in the fields.
void QxLoginViewController::loginFailed(const std::string& message) {
    sentPassword_.clear();
    PublicKit::hideLoadingView(loginView_, kMessageSeconds, message);
    KLog::always("登录失败");
    loggingIn_ = false;
}
