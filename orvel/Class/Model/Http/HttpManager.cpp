/*
 * Turns account API calls into POST requests, tracks each until its outcome and hands the answer
 * to a weakly held delegate. An encrypted request gets its route, then startWithRequest files it
 * under its tag's uuid; the client's callback later claims it, so at most one outcome is delivered
 * and a cancelled request reports nothing. The tables by uuid and by delegate change together
 * under one mutex, while client and delegate calls run outside it. Plain requests and reports
 * bypass the tables and go straight to NSURLConnection, answering through a completion handler or,
 * for the hit-count reports, a return value.
 */
#include "orvel/Class/Model/Http/HttpManager.h"

#include <cstdio>
#include <vector>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "qz/BuildSettings.h"
#include "runtime/foundation/JsonText.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "runtime/foundation/PlatformEndpoints.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"

namespace {

constexpr const char kNoNetwork[] = "无网络连接，请先连接网络";
constexpr const char kNetworkFailed[] = "网络连接失败，请稍后再试";
constexpr const char kApiVersion[] = "3.1";
constexpr const char kReportVersion[] = "2.4";
constexpr const char kLogReportVersion[] = "2.2";
// The last index of kRoutes, and also the border in handleRequestSuccess between answers checked
// for a code and answers passed on whole. Adding a route at the end moves both.
constexpr std::int32_t kLastDataType = 22;

// Indexed by request type; null where the type is no encrypted request.
constexpr HttpManager::Route kRoutes[] = {
    {"user", "init_login", "u"},          // 0
    {"user", "init3", "u"},               // 1
    {"app", "app_detail", "id"},          // 2
    {"app", "app_list", ""},              // 3
    {"onlineservice", "show_service", ""},  // 4
    {"user", "changepwd", "u"},           // 5
    {"user", "sendyzm", "u"},             // 6
    {"user", "reset", "u"},               // 7
    {"user", "reset", "u"},               // 8
    {"onlineservice", "get_page", "u"},   // 9
    {"user", "init_register", "u"},       // 10
    {"user", "reset", "u"},               // 11
    {"user", "sendyzm", "u"},             // 12
    {"user", "resetpwd", "u"},            // 13
    {nullptr, nullptr, nullptr},          // 14: statistics report
    {nullptr, nullptr, nullptr},          // 15: statistics report
    {"alipay_n", "index", "p"},           // 16
    {"tenpay", "", "p"},                  // 17
    {"chinapay", "", "p"},                // 18
    {"pay", "shengfutong", "p"},          // 19
    {"yeepay", "", "p"},                  // 20
    {"szfpay", "", "p"},                  // 21
    {"pay", "wechat", "p"},               // 22
};

// Guards g_settings, which is copied in and out whole, so a reader never sees a half-replaced set.
std::mutex g_settingsMutex;
HttpManager::RequestSettings g_settings;

// True for a weak pointer that refers to no owner at all. expired() would not do: a destroyed
// delegate is expired too, yet its requests may still be filed and must stay cancellable.
bool isNone(const std::weak_ptr<HttpDelegate>& delegate) {
    const std::weak_ptr<HttpDelegate> none;
    return !delegate.owner_before(none) && !none.owner_before(delegate);
}

// The first match wins; a missing name gives an empty text, which the report hashes then take in
// as an empty part.
std::string valueOf(const qz::url::QueryItems& items, const std::string& name) {
    for (const auto& [n, v] : items)
        if (n == name) return v;
    return {};
}

// The device's report fields, read when a report is made.
struct ReportFields {
    std::string uid, fromId, mobile, phoneType, net, sysversion, hasSd, screen, timestamp, idfa;

    // One reading serves a whole report, so that the hash and the query carry the same timestamp
    // and device values.
    static ReportFields now() {
        ReportFields f;
        f.uid = KUser::shareInstance()->oldUid();
        // Without an earlier user id the report carries "-1", never an empty uid.
        if (f.uid.empty()) f.uid = "-1";
        f.fromId = KGameData::shareInstance()->fromId();
        f.idfa = PublicKit::deviceUniqueIdentifier();
        f.mobile = PublicKit::md5(f.idfa);
        f.phoneType = UIDevice::currentDevice()->model();
        f.net = PublicKit::currentReachableStatus();
        f.sysversion = UIDevice::currentDevice()->systemVersion();
        // Follows the SIM card: "1" when one is inserted, "2" when not.
        f.hasSd = PublicKit::SIMHasInserted() ? "1" : "2";
        const CGRect bounds = UIScreen::mainScreen()->bounds();
        char screen[64];
        // Whole numbers without decimals: bounds of 320 by 480 give "320*480".
        std::snprintf(screen, sizeof screen, "%.0f*%.0f", static_cast<double>(bounds.size.width),
                      static_cast<double>(bounds.size.height));
        f.screen = screen;
        f.timestamp = PublicKit::timeString();
        return f;
    }
};

// Callers that put everything into the URL leave the body empty; the hit-count reports pass their
// JSON here.
NSURLRequest postRequest(const std::string& urlText, std::string body = {}) {
    NSURLRequest request(NSURL::URLWithString(urlText));
    request.setHTTPMethod("POST");
    request.setHTTPBody(std::move(body));
    return request;
}

Json::Value toObject(const qz::url::QueryItems& items) {
    Json::Value object(Json::objectValue);
    for (const auto& [name, value] : items) object[name] = value;
    return object;
}

std::optional<std::string> sendSynchronously(const NSURLRequest& request, const Json::Value& parameters,
                                             const char* what) {
    // Blocks the calling thread until there is an answer or an error. Only a missing answer counts
    // as failure here; the HTTP status is not asked for.
    std::shared_ptr<const NSError> error;
    std::optional<std::string> answer = NSURLConnection::sendSynchronousRequest(request, nullptr, &error);
    if (!answer) {
        KLog::debug("orvel--%s failed: %ld", what, error ? error->code() : 0L);
        // Both hit-count reports store under this one key, so a later failure replaces what an
        // earlier one left.
        PublicKit::setUserDefaultsValue(parameters, "eventReportParameters");
    }
    return answer;
}

}  // namespace

// --- settings and the one instance ---

void HttpManager::setRequestSettings(const RequestSettings& settings) {
    std::lock_guard<std::mutex> lk(g_settingsMutex);
    g_settings = settings;
}

HttpManager::RequestSettings HttpManager::requestSettings() {
    std::lock_guard<std::mutex> lk(g_settingsMutex);
    return g_settings;
}

std::shared_ptr<HttpManager> HttpManager::getInstance() {
    // Never destroyed: requests may still answer to it while the process exits.
    static auto* instance = new std::shared_ptr<HttpManager>(std::make_shared<HttpManager>(Key()));
    return *instance;
}

HttpManager::HttpManager(Key) {
    // A stored address takes precedence over the build setting, which is only used, and then
    // stored, when there is none. Changing the setting therefore does not affect an installation
    // that already has a stored value.
    Json::Value url = PublicKit::valueOfUserDefaultsForKey("ServicesUrl");
    if (url.isNull()) {
        url = qz::settings::kPlatformServicesUrl;
        PublicKit::setUserDefaultsValue(url, "ServicesUrl");
    }
    baseUrl_ = qz::json::stringValue(url);
    accessUrl_ = baseUrl_ + "/BusinessAction";
}

const HttpManager::Route* HttpManager::routeForType(std::int32_t type) {
    // The range is checked before the table is indexed. Types 14 and 15 lie within it but have a
    // null ct, so they too give null; type 16 gives the "alipay_n" route.
    if (type < 0 || type > kLastDataType) return nullptr;
    const Route& route = kRoutes[type];
    return route.ct ? &route : nullptr;
}

// --- encrypted requests ---

std::shared_ptr<HttpRequestIdentifier> HttpManager::requestWithParaValue(const std::optional<std::string>& value,
                                                                         std::weak_ptr<HttpDelegate> delegate,
                                                                         std::int32_t type,
                                                                         const std::string& identifier) {
    // A null return means that nothing was sent and the delegate will hear nothing, so the caller
    // has to react to it directly. It happens for a type without a route and when the cipher
    // fails.
    const Route* route = routeForType(type);
    if (!route) {
        KLog::debug("orvel--request type %d is no encrypted request", type);
        return nullptr;
    }
    auto data = KGameData::shareInstance();
    // A missing value is encrypted as an empty text, so the route's parameter is present in every
    // request that goes out.
    const std::optional<std::string> encrypted = data->encrypt(value.value_or(""));
    if (!encrypted) {
        KLog::always("orvel--request type %d not sent: the parameter cipher failed", type);
        return nullptr;
    }
    // The cipher text travels under the route's own parameter name: type 5 sends ct=user,
    // ac=changepwd and the cipher text as u, while type 16 sends it as p.
    const qz::url::QueryItems items{{"ct", route->ct},   {"ac", route->ac}, {route->parameter, *encrypted},
                                    {"k", data->k()},    {"s", data->s()},  {"sdk", "i"},
                                    {"version", kApiVersion}};
    // All parameters travel in the query; no body is set although the method is POST.
    const std::string text =
        qz::url::escapeURL(PlatformEndpoints::accountApiRoot()) + "?" + qz::url::joinQuery(items, true);
    auto request = HttpClientRequest::requestWithURL(NSURL::URLWithString(text));
    request->setRequestMethod("POST");
    request->setTimeOutSeconds(requestSettings().timeOutSeconds);
    return startWithRequest(request, type, std::move(delegate), identifier);
}

std::shared_ptr<HttpRequestIdentifier> HttpManager::startWithRequest(const std::shared_ptr<HttpClientRequest>& request,
                                                                     std::int32_t type,
                                                                     std::weak_ptr<HttpDelegate> delegate,
                                                                     const std::string& identifier) {
    if (!request) return nullptr;
    initRequestHeadersForRequest(*request);
    auto tag = HttpRequestIdentifier::requestIdentifierWithRequestType(type, delegate, identifier);
    // The tag rides along in the request itself. The client's callbacks bring only the request,
    // and claim() reads the type, the delegate and the caller's identifier back from this entry.
    request->userInfo()[kHttpRequestInfoKey] = tag;
    // weak_from_this() yields a usable pointer only while a shared_ptr owns the manager, which
    // getInstance() sees to.
    request->setDelegate(weak_from_this());
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // Filing has to come before startAsynchronous(): claim() drops an outcome whose uuid is
        // not in the table.
        requestsDic_[tag->uuid()] = request;
        // A request without a delegate is filed by uuid only. It can still be cancelled by uuid or
        // with all others, and its outcome is claimed and then reaches nobody.
        if (!isNone(delegate)) requestsDelegateDic_[delegate].insert(tag->uuid());
    }
    KLog::debug("orvel--request type %d started", type);
    request->startAsynchronous();
    return tag;
}

void HttpManager::initRequestHeadersForRequest(HttpClientRequest& request) {
    request.addRequestHeader("Content-type", "application/json");
    request.addRequestHeader("User-Agent", qz::settings::kPlatformUserAgent);
}

void HttpManager::requestFinished(HttpClientRequest& request) {
    // Only exactly 200 is taken as success; a 204 or a 302 goes the failure way.
    if (request.responseStatusCode() == 200)
        handleRequestSuccess(request);
    else
        handleRequestFailed(request);
}

void HttpManager::requestFailed(HttpClientRequest& request) { handleRequestFailed(request); }

void HttpManager::handleRequestSuccess(HttpClientRequest& request) {
    // Claiming comes before any reading of the answer. It takes the request out of both tables, so
    // a second callback for the same request ends here.
    const std::optional<Claim> claimed = claim(request);
    if (!claimed) return;
    const std::int32_t type = claimed->identifier->requestType();
    KLog::debug("orvel--request type %d answered", type);
    Json::Value answer;
    // A 200 with a body that is no JSON is a failure; fail() parses it again to get the reader's
    // error text.
    if (!qz::json::parse(request.responseData(), answer)) {
        fail(request, *claimed);
        return;
    }
    // These types have no code check: the delegate gets the whole answer and must judge it itself.
    // They can only come from a direct startWithRequest call, because requestWithParaValue finds
    // no route for them.
    if (type > kLastDataType) {
        if (claimed->delegate)
            claimed->delegate->didRequestWithResponseData(request, answer, type, claimed->identifier->httpIdentifier());
        return;
    }
    // Only an integer code (a number or a text of digits) of 0 is success: a missing or garbled one is not.
    const std::optional<long long> code = qz::json::strictInteger(qz::json::member(answer, "code"));
    if (!code || *code != 0) {
        fail(request, *claimed);
        return;
    }
    if (claimed->delegate)
        claimed->delegate->didRequestWithData(request, qz::json::member(answer, "data"), type,
                                              claimed->identifier->httpIdentifier());
}

void HttpManager::handleRequestFailed(HttpClientRequest& request) {
    const std::optional<Claim> claimed = claim(request);
    if (!claimed) return;
    fail(request, *claimed);
}

void HttpManager::fail(HttpClientRequest& request, const Claim& claimed) {
    const std::int32_t type = claimed.identifier->requestType();
    const std::string& bytes = request.responseData();
    std::string message;
    // The text is chosen in this order: an empty body gives a connection text, an unreadable one
    // the reader's error, and a readable one the server's message, unless the device is offline by
    // now. Online, {"code":1,"data":{"message":"x"}} gives "x".
    if (bytes.empty()) {
        message = PublicKit::connectedToNetwork() ? kNetworkFailed : kNoNetwork;
    } else {
        Json::Value answer;
        std::string readerError;
        if (!qz::json::parse(bytes, answer, &readerError))
            message = readerError;
        else if (!PublicKit::connectedToNetwork())
            message = kNoNetwork;
        else
            message = qz::json::stringValue(qz::json::path(answer, {"data", "message"}));
    }
    KLog::debug("orvel--request type %d failed (status %d)", type, request.responseStatusCode());
    if (claimed.delegate)
        claimed.delegate->didFailedWithMessage(request, message, type, claimed.identifier->httpIdentifier());
}

// Decides whether an outcome may still be delivered, and to whom. Lookup and removal happen under
// one lock, so of two competing callers, such as a cancel and a callback, only one gets the
// request.
std::optional<HttpManager::Claim> HttpManager::claim(HttpClientRequest& request) {
    std::shared_ptr<HttpRequestIdentifier> tag = httpRequestIdentifierInHttpRequest(request);
    if (!tag) return std::nullopt;
    std::lock_guard<std::mutex> lk(mutex_);
    // A request cancelled (or delivered) meanwhile is no longer here, even when its outcome was already queued.
    const auto it = requestsDic_.find(tag->uuid());
    // The uuid alone is not enough: the filed request must be this very object.
    if (it == requestsDic_.end() || it->second.get() != &request) return std::nullopt;
    // The delegate is locked before unregisterLocked, which clears the tag's delegate; the other
    // way round nobody would be called. The strong reference also keeps the delegate alive through
    // its callback. It is null when the delegate is already gone, and the callers check for that.
    Claim claimed{tag, tag->httpDelegate().lock()};
    unregisterLocked(tag->uuid());
    return claimed;
}

bool HttpManager::removeRequestWithRequestIdentifier(const std::shared_ptr<HttpRequestIdentifier>& identifier) {
    if (!identifier) return false;
    std::lock_guard<std::mutex> lk(mutex_);
    // Forgets the request without cancelling it: the transfer may go on, but its outcome finds no
    // entry and is dropped. False means it was no longer registered.
    return unregisterLocked(identifier->uuid()) != nullptr;
}

// The caller must hold mutex_; it is not taken here, and a std::mutex cannot be locked twice by
// one thread. The request is returned so that the caller can cancel it after releasing the lock.
std::shared_ptr<HttpClientRequest> HttpManager::unregisterLocked(const std::string& uuid) {
    const auto it = requestsDic_.find(uuid);
    if (it == requestsDic_.end()) return nullptr;
    // Copied before the erase, which drops the table's own reference.
    std::shared_ptr<HttpClientRequest> request = it->second;
    requestsDic_.erase(it);
    if (std::shared_ptr<HttpRequestIdentifier> tag = httpRequestIdentifierInHttpRequest(*request)) {
        // The key is copied from the tag before the tag's delegate is cleared below, since it is
        // needed to find the matching set.
        const DelegateKey delegate = tag->httpDelegate();
        if (const auto set = requestsDelegateDic_.find(delegate); set != requestsDelegateDic_.end()) {
            set->second.erase(uuid);
            // Dropping an emptied set keeps the rule that a delegate has an entry only while it
            // has registered requests, which requestsDelegateCount() relies on.
            if (set->second.empty()) requestsDelegateDic_.erase(set);
        }
        tag->setHttpDelegate({});
    }
    return request;
}

// Call this without holding mutex_: a client that answered cancel() with a failure callback would
// reach claim(), which locks it. The requests must already be unregistered, so that such a
// callback delivers nothing.
void HttpManager::cancelRequests(std::vector<std::shared_ptr<HttpClientRequest>> requests) {
    if (requests.empty()) return;
    // The client is main-thread work; off the main thread the requests are already forgotten, so an outcome
    // that arrives before the posted cancel reaches nobody.
    if (!NSRunLoop::isMainThread()) {
        NSRunLoop::mainRunLoop().post([requests = std::move(requests)] {
            for (const auto& request : requests) request->cancel();
        });
        return;
    }
    for (const auto& request : requests) request->cancel();
}

void HttpManager::cancelAllRequests() {
    std::vector<std::shared_ptr<HttpClientRequest>> cancelled;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // The uuids are copied first because unregisterLocked erases from the very map being
        // walked.
        std::vector<std::string> uuids;
        for (const auto& entry : requestsDic_) uuids.push_back(entry.first);
        for (const auto& uuid : uuids)
            if (auto request = unregisterLocked(uuid)) cancelled.push_back(std::move(request));
    }
    cancelRequests(std::move(cancelled));
}

void HttpManager::cancelRequestsForHttpDelegate(const std::weak_ptr<HttpDelegate>& delegate) {
    // Requests without a delegate are never filed by delegate, so there is nothing to look for. A
    // destroyed delegate passes this test, and its requests are still cancelled.
    if (isNone(delegate)) return;
    std::vector<std::shared_ptr<HttpClientRequest>> cancelled;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        const auto set = requestsDelegateDic_.find(delegate);
        if (set == requestsDelegateDic_.end()) return;
        // A copy is needed: unregisterLocked removes each uuid from the stored set and, with the
        // last one, the set itself.
        const std::set<std::string> uuids = set->second;
        for (const auto& uuid : uuids)
            if (auto request = unregisterLocked(uuid)) cancelled.push_back(std::move(request));
    }
    cancelRequests(std::move(cancelled));
}

void HttpManager::cancelRequestForRequestIdentifier(const std::shared_ptr<HttpRequestIdentifier>& identifier) {
    if (identifier) cancelRequestForUuid(identifier->uuid());
}

void HttpManager::cancelRequestForUuid(const std::string& uuid) {
    std::shared_ptr<HttpClientRequest> request;
    {
        std::lock_guard<std::mutex> lk(mutex_);
        // An unknown or already delivered uuid gives null, and the call then does nothing.
        request = unregisterLocked(uuid);
    }
    if (request) cancelRequests({request});
}

std::map<std::string, std::shared_ptr<HttpClientRequest>> HttpManager::requestsDic() const {
    // The result is a snapshot; its shared pointers keep the requests alive as long as the caller
    // holds it, even after they leave the table.
    std::lock_guard<std::mutex> lk(mutex_);
    return requestsDic_;
}

std::size_t HttpManager::requestsDelegateCount() const {
    std::lock_guard<std::mutex> lk(mutex_);
    return requestsDelegateDic_.size();
}

std::shared_ptr<HttpRequestIdentifier> HttpManager::httpRequestIdentifierInHttpRequest(HttpClientRequest& request) {
    const auto& info = request.userInfo();
    // find() rather than [], which would add an empty entry to a request that has no tag.
    const auto it = info.find(kHttpRequestInfoKey);
    if (it == info.end()) return nullptr;
    // The pointer form of any_cast gives null for a value of another type, where the reference
    // form would throw.
    const auto* tag = std::any_cast<std::shared_ptr<HttpRequestIdentifier>>(&it->second);
    return tag ? *tag : nullptr;
}

// --- plain requests and reports ---

std::string HttpManager::plainRequestAddress(std::int32_t type) {
    auto data = KGameData::shareInstance();
    std::string address;
    // Plain type 9 is not the encrypted type 9 of kRoutes: this one asks for ac=question, the
    // other for ac=get_page. Types 23 to 29 take their addresses from the shared game data.
    switch (type) {
        case 9: address = PlatformEndpoints::accountApiRoot() + "?ct=onlineservice&ac=question"; break;
        case 23: address = data->bbsUrl; break;
        case 24: address = data->strategyUrl; break;
        case 25: address = data->prizePackUrl; break;
        case 26: address = data->claimedPrizePackUrl; break;
        case 27: address = data->receivePrizePackUrl; break;
        case 28: address = data->beginnerCardUrl; break;
        case 29: address = data->receiveBeginnerCardUrl; break;
        default: break;
    }
    if (address.empty()) KLog::always("地址为空");
    return address;
}

std::string HttpManager::escapedAddress(const std::string& address, const qz::url::QueryItems& params) {
    // The configured address may come from the initialisation answer: escaped as a whole URL, each parameter
    // on its own.
    std::string text = qz::url::escapeURL(address);
    // Each pair is added with "&", so the address must already contain its "?". With type 9 and
    // the pair id, 7 the text ends in "ac=question&id=7".
    for (const auto& [name, value] : params)
        text += "&" + qz::url::escapeComponent(name) + "=" + qz::url::escapeComponent(value);
    return text;
}

void HttpManager::sendRequestWithType(std::int32_t type, const qz::url::QueryItems& params,
                                      CompletionHandler completionHandler) {
    // Such a request gets no tag and enters no table, so the cancel methods do not reach it; its
    // outcome goes to the completion handler alone.
    const std::string text = escapedAddress(plainRequestAddress(type), params);
    KLog::debug("orvel--plain request type %d", type);
    NSURLConnection::sendAsynchronousRequest(postRequest(text), std::move(completionHandler));
}

void HttpManager::sendASynchronousSDKReportWithDictionary(const qz::url::QueryItems& params, std::int32_t type,
                                                          const std::string& /*identifier*/,
                                                          CompletionHandler completionHandler) {
    const std::string root = qz::url::escapeURL(PlatformEndpoints::accountApiRoot()) + "?";
    auto data = KGameData::shareInstance();
    const ReportFields f = ReportFields::now();
    qz::url::QueryItems items;
    if (type == 14) {
        // The hash covers values that the same query also carries, app_id among them through the
        // caller's parameters. With uid -1, from id 7 and app_id 3 its input is "-1#7#3#", then
        // mobile, "#" and the timestamp. The order of the parts matters.
        const std::string k =
            PublicKit::md5(f.uid + "#" + f.fromId + "#" + valueOf(params, "app_id") + "#" + f.mobile + "#" + f.timestamp);
        items = {{"ct", "log"},
                 {"ac", "basic"},
                 {"uid", f.uid},
                 {"from_id", f.fromId},
                 {"mobile", f.mobile},
                 {"phone_type", f.phoneType},
                 {"operators", PublicKit::carrierCode()},
                 {"net", f.net},
                 {"sysversion", f.sysversion},
                 {"has_sd", f.hasSd},
                 {"screen", f.screen},
                 {"k", k},
                 {"version", kReportVersion},
                 {"timestamp", f.timestamp},
                 {"is_ios", "1"}};
        // The caller's parameters follow the fixed ones and replace none: a name present in both
        // is sent twice.
        items.insert(items.end(), params.begin(), params.end());
        items.emplace_back("idfa", f.idfa);
    } else if (type == 15) {
        const std::string gameId = data->gameId();
        // Here the device fields travel as one JSON text in s, written in the order given. The
        // carrier goes as letters, where type 14 sends the code itself: "CM" here is "1" there.
        const std::string s = qz::json::writeOrderedObject({{"ad_id", gameId},
                                                            {"from_id", f.fromId},
                                                            {"mobile", f.mobile},
                                                            {"phone_type", f.phoneType},
                                                            {"operators", carrierCodeStr()},
                                                            {"net", f.net},
                                                            {"sysversion", f.sysversion},
                                                            {"has_sd", f.hasSd},
                                                            {"screen", f.screen},
                                                            {"type", valueOf(params, "type")},
                                                            {"version", kReportVersion},
                                                            {"timestamp", f.timestamp},
                                                            {"sdk", "i"}});
        // A shorter hash than that of type 14: from id, game id and timestamp only, so "7#3#" and
        // the timestamp for from id 7 and game id 3.
        const std::string k = PublicKit::md5(f.fromId + "#" + gameId + "#" + f.timestamp);
        items = {{"ac", "window_log"}, {"ct", "log"}, {"s", s}, {"k", k}, {"idfa", f.idfa}};
    } else {
        KLog::debug("orvel--report type %d does not exist", type);
        // An unknown type sends nothing, but the handler still hears of it, with an error and no
        // answer. It is posted to the main run loop and not run inside the caller's own call.
        if (completionHandler)
            NSRunLoop::mainRunLoop().post([handler = std::move(completionHandler), type] {
                handler(nullptr, std::nullopt,
                        NSError::errorWithDomain(NSURLErrorDomain, NSURLErrorUnsupportedURL,
                                                 "no report of type " + std::to_string(type)));
            });
        return;
    }
    KLog::debug("orvel--report type %d", type);
    NSURLConnection::sendAsynchronousRequest(postRequest(root + qz::url::joinQuery(items, true)),
                                             std::move(completionHandler));
}

// Blocks until the event log has answered; none means that no answer came.
std::optional<std::string> HttpManager::sendSynchronousHitCountReport2WithJsonArray(const Json::Value& batch) {
    auto data = KGameData::shareInstance();
    const Json::Value& first = qz::json::element(batch, 0);
    // A batch that is no array counts as 0 entries and is sent as an empty array, so the count in
    // the hash and the data agree.
    const std::size_t entries = batch.isArray() ? batch.size() : 0;
    Json::Value body(Json::objectValue);
    body["gameid"] = data->gameId();
    body["fromid"] = data->fromId();
    body["version"] = kReportVersion;
    body["sdk"] = "i";
    // The parts are joined without a separator: 3 entries, the first with the time "100", give the
    // input "31002.4".
    body["k"] = PublicKit::md5(std::to_string(entries) + qz::json::stringValue(qz::json::member(first, "time")) +
                               kReportVersion);
    body["data"] = batch.isArray() ? batch : Json::Value(Json::arrayValue);
    const std::string url = qz::url::escapeURL(PlatformEndpoints::eventLogRoot()) + "?ct=event_log&ac=event";
    // The body doubles as the stored parameters, so a failure keeps the events as well.
    return sendSynchronously(postRequest(url, qz::json::writePretty(body)), body, "event-log report");
}

std::optional<std::string> HttpManager::sendSynchronousHitCountReportWithJsonArray(const Json::Value& batch) {
    auto data = KGameData::shareInstance();
    const Json::Value isNew = PublicKit::valueOfUserDefaultsForKey("isNew");
    // Everything but a stored "0" counts as a first report, a missing value included.
    const bool first = isNew.isNull() || qz::json::stringValue(isNew) != "0";
    // The mark is set before the send, so the next report already goes out with isnew=0, even if
    // this one fails.
    if (first) PublicKit::setUserDefaultsValue("0", "isNew");
    // A missing date is sent as 0, and a fraction is cut off, not rounded: 12.9 becomes 12.
    const std::optional<double> initDate = data->initDate();
    const std::string idfa = PublicKit::deviceUniqueIdentifier();
    const qz::url::QueryItems items{
        {"utma", PublicKit::md5(idfa)},
        {"game_id", data->gameId()},
        {"from_id", data->fromId()},
        {"resolution", PublicKit::resolutionString()},
        {"device", UIDevice::currentDevice()->model()},
        {"system", UIDevice::currentDevice()->systemVersion()},
        {"net", PublicKit::currentReachableStatus()},
        {"operators", PublicKit::carrierCode()},
        {"location", data->myLocation()},
        {"st", std::to_string(initDate ? static_cast<long long>(*initDate) : 0LL)},
        {"et", PublicKit::timeString()},
        {"isnew", first ? "1" : "0"},
        {"version", kLogReportVersion},
        {"platform", "ios"},
        {"rand", PublicKit::randomNumber(10)},
    };
    const std::string url =
        qz::url::escapeURL(PlatformEndpoints::logReportRoot()) + "?&" + qz::url::joinQuery(items, true);
    // The device fields travel in the query and the events in the body.
    const Json::Value body = batch.isArray() ? batch : Json::Value(Json::arrayValue);
    // Unlike the event-log report, a failure here stores only the query fields; keeping the events
    // is left to the caller.
    return sendSynchronously(postRequest(url, qz::json::writePretty(body)), toObject(items), "log report");
}

// --- helpers ---

std::string HttpManager::parameterStringFromDictionary(const qz::url::QueryItems& dictionary) {
    return PublicKit::parameterStringFromDictionary(dictionary);
}

std::string HttpManager::carrierCodeStr() {
    const std::string code = PublicKit::carrierCode();
    if (code == "1") return "CM";
    if (code == "2") return "CU";
    if (code == "3") return "CT";
    // An empty or unknown code ends up here too, so the result is never empty.
    return "OTHER";
}

std::string HttpManager::JSONStringFromDictionary(const Json::Value& dictionary) {
    // A value of another kind becomes "{}", so the text is an object in every case.
    return qz::json::writeCompact(dictionary.isObject() ? dictionary : Json::Value(Json::objectValue));
}

std::string HttpManager::JSONStringFromArray(const Json::Value& array) {
    // The same for arrays: anything else becomes "[]".
    return qz::json::writeCompact(array.isArray() ? array : Json::Value(Json::arrayValue));
}
