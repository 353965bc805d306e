/*
 * Builds and sends the integration API's requests: the order that precedes a payment, the
 * statistics and the game announcement. Values come from the shared configuration, the caller's
 * dictionary, the bundle and QxUtil, and QxRequestQuery puts them all into the URL. The order
 * blocks and returns its id or an error text. Statistics go through sendStatistics, with this
 * object as delegate, and their outcomes are only logged in debug mode. The announcement uses
 * NSURLConnection directly and hands the raw answer to its handler.
 */
#include "orvelLogic/Util/network/QxURLRequestManager.h"

#include <atomic>
#include <cmath>

#include "orvelLogic/Factories/QxPlatformSDKFactory.h"
#include "orvelLogic/Model/QxIntegratedSDKConfiguration.h"
#include "orvelLogic/Model/QxIntegratedSDKInitInfo.h"
#include "orvelLogic/Model/QxIntegratedSDKPaymentInfo.h"
#include "orvelLogic/Util/QxUtil.h"
#include "orvelLogic/Util/network/QxHTTPConnection.h"
#include "orvelLogic/Util/network/QxRequestQuery.h"
#include "qz/BuildSettings.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/uikit/UIDevice.h"

namespace {

constexpr const char* kApiVersion = "3.3";
constexpr const char* kPlatform = "2";  // also the os code

// 0 means that no time-out was set and the build setting applies. Atomic, so it can be set on one
// thread while an order reads it on another.
std::atomic<double> g_orderTimeout{0};

QxIntegratedSDKConfiguration& configuration() {
    return QxIntegratedSDKConfiguration::sharedConfiguration();
}

bool debugMode() {
    return configuration().isDebugMode();
}

const QxIntegratedSDKInitInfo& initInfo() {
    // Stands in while the configuration has no init info, so callers need no null check. Allocated
    // once and not deleted, which keeps the returned reference valid until the program ends.
    static const QxIntegratedSDKInitInfo* none = new QxIntegratedSDKInitInfo();
    return configuration().initInfo ? *configuration().initInfo : *none;
}

const QxIntegratedSDKPaymentInfo& paymentInfo() {
    static const QxIntegratedSDKPaymentInfo* none = new QxIntegratedSDKPaymentInfo();
    return configuration().paymentInfo ? *configuration().paymentInfo : *none;
}

// A nil text goes out as an empty value.
const std::string& text(const std::optional<std::string>& value) {
    // The result refers either to this lasting empty text or into the argument, so the argument
    // must outlive its use.
    static const std::string* empty = new std::string();
    return value ? *value : *empty;
}

// A text of the application's Info.plist; a value of another kind reads as missing.
std::string bundleText(const char* key) {
    const Json::Value value = NSBundle::mainBundle()->objectForInfoDictionaryKey(key);
    return value.isString() ? value.asString() : "";
}

std::string dictionaryText(const Json::Value& dictionary, const char* key) {
    return qz::json::stringValue(qz::json::member(dictionary, key));
}

// The amount in fen, rounded to the nearest as the front end's recharge orders are, so that both orders of
// one recharge agree (0.53 yuan is 53 fen).
long long fen(float yuan) {
    // The rounding matters because a float rarely holds a decimal amount exactly: 0.53f is about
    // 0.52999997, which gives 52.999997 and rounds to 53, where cutting off would give 52.
    const double value = std::round(static_cast<double>(yuan) * 100.0);
    // An infinite or NaN amount becomes 0; neither has a whole-number value.
    if (!std::isfinite(value)) return 0;
    // A long long ends near 9.223e18 and converting a larger double is undefined, so both ends are
    // clamped just inside the range.
    if (value >= 9.2e18) return 9200000000000000000LL;
    if (value <= -9.2e18) return -9200000000000000000LL;
    return static_cast<long long>(value);
}

struct Signature {
    std::string ts, key, sign;
};

// key: MD5 text of ts followed by a uniform 10-character r; sign: MD5 text of key followed by the constant.
Signature sign(const char* constant) {
    // The order matters: sign is computed from the finished key, not from ts. The random part
    // makes keys differ even when two are made within the same second. The requests send key and
    // sign; ts itself stays here.
    Signature s;
    s.ts = QxUtil::timeString();
    s.key = QxUtil::md5(s.ts + QxUtil::randomNumber(10));
    s.sign = QxUtil::md5(s.key + constant);
    return s;
}

std::string base() {
    return PlatformEndpoints::integrationApiBase();
}

std::string locationField() {
    // The text is the position known now, while the fix started here serves a later request. The
    // temporary utility object survives this line only through the hold it keeps on itself during
    // the fix. Since currentLocation belongs to the main thread, so do the requests that carry
    // this field.
    return QxUtil::defaultUtil()->currentLocation();
}

const std::string& systemVersion() {
    return UIDevice::currentDevice()->systemVersion();
}
const std::string& model() {
    return UIDevice::currentDevice()->model();
}

}  // namespace

double QxURLRequestManager::orderTimeout() {
    // Read for each order, so a new value takes effect with the next one.
    const double seconds = g_orderTimeout.load();
    return seconds > 0 ? seconds : qz::settings::kIntegrationOrderTimeout;
}

void QxURLRequestManager::setOrderTimeout(double seconds) {
    // Zero, a negative number or NaN is stored as 0, which brings the build setting back.
    g_orderTimeout.store(seconds > 0 ? seconds : 0);
}

std::string QxURLRequestManager::userIdForOrderId() const {
    const auto& userId = configuration().currentUserId;
    // An order falls back to the user name when the id is missing or empty, and to an empty value
    // without either. The statistics send currentUserId alone.
    return userId && !userId->empty() ? *userId : text(configuration().currentUserName);
}

// Blocks the calling thread until the answer or orderTimeout(). Returns the order id, or nullopt
// with a text for the user in errorMessage. That pointer may be null, and on success its target is
// left untouched.
std::optional<std::string> QxURLRequestManager::requestOrderIdForxvWithErrorMessage(
    std::string* errorMessage) {
    const QxIntegratedSDKInitInfo& init = initInfo();
    const QxIntegratedSDKPaymentInfo& payment = paymentInfo();
    const Signature s = sign(qz::settings::kOrderSignKey);
    QxRequestQuery query(base());
    // Parameters go out in the order of these calls. The amount is in fen, so 6 yuan is sent as
    // 600. The game name is escaped twice and the notify address has its own form; the other
    // values are escaped once.
    query.add("channel", QxPlatformSDKFactory::channelForSDK())
        .add("ct", "index")
        .add("ac", "make_order")
        .add("amount", std::to_string(fen(payment.amount)))
        .add("user_id", userIdForOrderId())
        .add("game_id", text(init.gameIdForXv))
        .addEscaped("game_name", text(init.gameNameForXv))
        .add("server_id", text(payment.serverId))
        .add("role_id", text(payment.roleId))
        .addAddress("notify_url", text(payment.notifyURL))
        .add("callback_info", text(payment.userInfo))
        .add("key", s.key)
        .add("sign", s.sign)
        .add("version", kApiVersion)
        .add("platform", kPlatform)
        .add("platform_version", QxPlatformSDKFactory::platformVersionForSDK())
        .add("t", QxUtil::timeString())
        .add("game_version", bundleText("CFBundleShortVersionString"))
        .add("screen", QxUtil::resolutionString())
        .add("os", kPlatform)
        .add("os_version", systemVersion())
        .add("model", model())
        .add("net", QxUtil::currentReachableStatus())
        .add("operators", QxUtil::carrierCode())
        .add("location", locationField())
        .add("idfa", QxUtil::deviceUniqueIdentifier())
        .add("utma", QxUtil::utmaFromIdfa());
    const bool debug = debugMode();
    if (debug) NSLog("请求订单号的URL %s", query.text().c_str());

    // The single way out for failures: it stores the text when the caller wants one and yields the
    // empty result.
    auto fail = [errorMessage](const std::string& message) -> std::optional<std::string> {
        if (errorMessage) *errorMessage = message;
        return std::nullopt;
    };
    // The body is empty although the method is POST; the parameters travel in the URL.
    const std::optional<std::string> data =
        QxHTTPConnection::defaultHTTPConnection()->sendSyncRequest(query.URL(), "POST", "", orderTimeout());
    // No data covers a URL that cannot be loaded, a failed connection and the time-out alike; the
    // user sees one general text.
    if (!data) return fail(kOrderErrorText);
    Json::Value answer;
    std::string parseError;
    if (!qz::json::parse(*data, answer, &parseError)) {
        if (debug) NSLog("%s", parseError.c_str());
        return fail(kOrderErrorText);
    }
    if (debug) NSLog("xv生成订单返回的结果: %s", qz::json::writeCompact(answer).c_str());
    // Valid JSON may still be an array or a bare value, which has no members to look up.
    if (!answer.isObject()) return fail(kOrderErrorText);
    if (qz::json::boolValue(qz::json::member(answer, "state"))) {
        const Json::Value& id = qz::json::member(answer, "order_id");
        // The id may come as text or as a number. A boolean, null, array or object must not turn
        // into an order id, so it counts as missing.
        const bool usable = id.isString() || (id.isNumeric() && !id.isBool());
        const std::string orderId = usable ? qz::json::stringValue(id) : "";
        // A positive state without a usable id is still a failure, as the payment could not refer
        // to any order.
        if (orderId.empty()) return fail(kOrderErrorText);
        return orderId;
    }
    const Json::Value& msg = qz::json::member(answer, "msg");
    // The server's own text is preferred; a missing, empty or non-text msg is replaced by the
    // general one.
    const std::string message = msg.isString() && !msg.asString().empty() ? msg.asString() : kOrderErrorText;
    if (debug) NSLog("返回错误：%s", message.c_str());
    return fail(message);
}

// Reports a role event. The dictionary's sType goes out as "ac" and also names the level
// parameter: for "role_level" the level is sent as "new_level", for other types as "role_level".
void QxURLRequestManager::requestCountGameLoginWithDictionary(const Json::Value& dictionary) {
    const QxIntegratedSDKInitInfo& init = initInfo();
    const std::string type = dictionaryText(dictionary, "sType");
    const std::string version = bundleText("CFBundleShortVersionString");
    const Signature s = sign(qz::settings::kStatsSignKey);
    QxRequestQuery query(base());
    // Names, the level and the balance are escaped twice, the other values once.
    query.add("ac", type)
        .add("channel", "xv")
        .add("user_id", text(configuration().currentUserId))
        .add("game_id", text(init.gameIdForXv))
        .addEscaped("game_name", text(init.gameNameForXv))
        .add("role_id", dictionaryText(dictionary, "roleId"))
        .addEscaped("role_name", dictionaryText(dictionary, "roleName"))
        .addEscaped(type == "role_level" ? "new_level" : "role_level",
                    dictionaryText(dictionary, "roleLevel"))
        .add("server_id", dictionaryText(dictionary, "serverId"))
        .addEscaped("server_name", dictionaryText(dictionary, "serverName"))
        .add("utma", QxUtil::utmaFromIdfa())
        .add("screen", QxUtil::resolutionString())
        .add("model", model())
        .add("os_version", systemVersion())
        .add("net", QxUtil::currentReachableStatus())
        .add("operators", QxUtil::carrierCode())
        .add("location", locationField())
        .add("game_version", kApiVersion)
        .add("vip_level", dictionaryText(dictionary, "vip_level"))
        .add("game_version", version)
        .add("platform_version", "2.4")
        .add("version", kApiVersion)
        .add("os", kPlatform)
        .add("key", s.key)
        .add("sign", s.sign)
        .add("idfa", QxUtil::deviceUniqueIdentifier())
        .addEscaped("balance", dictionaryText(dictionary, "balance"));
    NSLog("ROLE_STATICS_URL: %s", query.text().c_str());
    if (debugMode()) NSLog("角色统计的URL: %s", query.text().c_str());
    sendStatistics(query, "gameLoginCount");
}

// Reports an event of the SDK itself, so no role or server fields are sent. The user id is empty
// while the configuration has none.
void QxURLRequestManager::requestInSDKCountGameLoginWithType(const std::string& type) {
    const QxIntegratedSDKInitInfo& init = initInfo();
    const Signature s = sign(qz::settings::kStatsSignKey);
    QxRequestQuery query(base());
    query.add("ac", type)
        .add("channel", "xv")
        .add("user_id", text(configuration().currentUserId))
        .add("game_id", text(init.gameIdForXv))
        .addEscaped("game_name", text(init.gameNameForXv))
        .add("utma", QxUtil::utmaFromIdfa())
        .add("screen", QxUtil::resolutionString())
        .add("model", model())
        .add("os", kPlatform)
        .add("net", QxUtil::currentReachableStatus())
        .add("operators", QxUtil::carrierCode())
        .add("location", locationField())
        .add("idfa", QxUtil::deviceUniqueIdentifier())
        .add("platform_version", "2.4")
        .add("version", kApiVersion)
        .add("os_version", systemVersion())
        .add("key", s.key)
        .add("sign", s.sign)
        .add("game_version", bundleText("CFBundleShortVersionString"));
    NSLog("SDK_STATICS_URL: %s", query.text().c_str());
    if (debugMode()) NSLog("SDK统计的URL: %s", query.text().c_str());
    sendStatistics(query, "gameInSDKStaticCount");
}

// Reports gold spent in the game. The amount goes out as the whole number given, with no
// conversion to fen: 50 is sent as "use_gold=50". Without a location field, this request starts no
// position fix.
void QxURLRequestManager::requestCountGamePaymentWithAmount(std::int32_t amount) {
    const Signature s = sign(qz::settings::kStatsSignKey);
    QxRequestQuery query(base());
    query.add("channel", "xv")
        .add("ac", "use_gold")
        .add("user_id", text(configuration().currentUserId))
        .add("use_gold", std::to_string(amount))
        .add("access_flag", "0")
        .add("key", s.key)
        .add("sign", s.sign)
        .add("utma", QxUtil::utmaFromIdfa());
    if (debugMode()) NSLog("游戏金币消耗统计URL: %s", query.text().c_str());
    sendStatistics(query, "gamePaymentCount");
}

// The dictionary is not read, and the request carries no key or sign. The version sent is
// CFBundleVersion, where the other requests use CFBundleShortVersionString.
void QxURLRequestManager::requestGameAnnouncementWithDictionary(const Json::Value&,
                                                                AnnouncementHandler handler) {
    QxRequestQuery query(base());
    query.add("ac", "announcement")
        .add("channel", "xv")
        .add("game_id", text(initInfo().gameIdForXv))
        .add("game_version", bundleText("CFBundleVersion"))
        .add("utma", QxUtil::utmaFromIdfa());
    if (debugMode()) NSLog("获取游戏公告的URL: %s", query.text().c_str());
    NSURLRequest request(query.URL());
    request.setHTTPMethod("POST");
    // The handler is moved into the callback because it must outlive this call. An empty one is
    // allowed: the request still goes out and the answer is dropped.
    NSURLConnection::sendAsynchronousRequest(
        request, [handler = std::move(handler)](const auto& response, const auto& data, const auto& error) {
            if (handler) handler(response, data, error);
        });
}

void QxURLRequestManager::sendStatistics(const QxRequestQuery& query, const std::string& tag) {
    // Each report gets its own connection, so one does not cancel another, and the running request
    // keeps that connection alive. Locking the weak pointer gives null when no shared_ptr owns
    // this manager, where shared_from_this would throw; the report is then sent without a
    // delegate.
    QxHTTPConnection::defaultHTTPConnection()->sendAsyncRequest(query.URL(), "GET", "", tag,
                                                                weak_from_this().lock());
}

void QxURLRequestManager::didFailConnection(QxHTTPConnection&, std::int32_t errorCode, const std::string&) {
    if (!debugMode()) return;
    // Only -2, a finished request without a body, has its own text; -1 is logged as a network
    // time-out whatever its cause. The report is not sent again.
    NSLog("%s", errorCode == -2 ? "数据包为空" : "网络超时");
}

void QxURLRequestManager::didFinishConnection(QxHTTPConnection&, const std::string& data,
                                              const std::string&) {
    if (!debugMode()) return;
    Json::Value answer;
    // A body that is not JSON, such as an HTML error page, is passed over silently.
    if (qz::json::parse(data, answer)) NSLog("统计返回状态: %s", qz::json::writeCompact(answer).c_str());
}
