/*
 * Plays both sides of an exchange with a payment app. resultURL and openResultURL build the app's
 * answer and open it into the application, and handleOpenURL turns such a URL back into a response
 * for the delegate. Registered ids serve as fallback schemes for the answer, and the installed and
 * supported flags decide whether a pay request is taken. Each step is recorded, including refused
 * requests and URLs.
 */
#include "runtime/providers/WeChatClient.h"

#include "runtime/foundation/URLEscaping.h"
#include "runtime/providers/ProviderRecords.h"
#include "runtime/providers/ProviderResultURL.h"
#include "runtime/uikit/UIApplication.h"

namespace {

constexpr const char* kProvider = "wechat";

const char* kindName(WeChatResponse::Kind kind) {
    return kind == WeChatResponse::Kind::Pay ? "pay" : "message";
}

}  // namespace

WeChatClient& WeChatClient::shared() {
    static WeChatClient client;
    return client;
}

bool WeChatClient::registerApp(const std::string& appId) {
    ProviderRecords::add(kProvider, "register", {{"appid", appId}});
    registered_.push_back(appId);
    return !appId.empty();
}

bool WeChatClient::sendPayRequest(const PayRequest& r) {
    const bool sent = isAppSupportApi();
    ProviderRecords::add(kProvider, "pay",
                         {{"appid", r.appId},
                          {"partnerid", r.partnerId},
                          {"prepayid", r.prepayId},
                          {"noncestr", r.nonceStr},
                          {"timestamp", std::to_string(r.timeStamp)},
                          {"package", r.package},
                          {"sign", r.sign},
                          {"sent", sent ? "yes" : "no"}});
    // Refused requests are recorded but not counted, so hasSentPayRequest stays false after them.
    if (sent) ++sentPayRequests_;
    return sent;
}

std::optional<std::string> WeChatClient::resultURL(const WeChatResponse& response,
                                                   const std::string& scheme) const {
    std::string s = scheme;
    // Walks from the newest id to the oldest and skips empty ones, which registerApp also keeps:
    // after "a", "b" and "" the scheme is "b". A scheme passed by the caller ends the loop before
    // its first step.
    for (auto it = registered_.rbegin(); s.empty() && it != registered_.rend(); ++it) s = *it;
    if (s.empty()) return std::nullopt;
    return s + "://pay?" +
           qz::url::joinQuery({{"kind", kindName(response.kind)},
                               {"errCode", std::to_string(response.errorCode)},
                               {"errStr", response.errorText}},
                              true);
}

bool WeChatClient::openResultURL(const WeChatResponse& response, const std::string& scheme) {
    auto url = resultURL(response, scheme);
    if (!url) return false;
    // Recorded before the URL is opened, so this entry precedes any that the opening sets off.
    ProviderRecords::add(kProvider, "result",
                         {{"kind", kindName(response.kind)},
                          {"errCode", std::to_string(response.errorCode)},
                          {"errStr", response.errorText},
                          {"url", *url}});
    return UIApplication::sharedApplication()->simulateOpenURL(*url, "qz.provider.wechat");
}

bool WeChatClient::handleOpenURL(const std::string& url,
                                 const std::weak_ptr<WeChatResponseDelegate>& delegate) {
    auto values =
        ProviderResultURL::parse(url, "pay", {"kind", "errCode", "errStr"}, {"kind", "errCode", "errStr"});
    std::optional<std::int32_t> code;
    // The code stays empty if parsing failed, the kind is unknown or the number does not fit, so
    // the single test below covers all three refusals.
    if (values && ((*values)["kind"] == "pay" || (*values)["kind"] == "message"))
        code = ProviderResultURL::parseInt32((*values)["errCode"]);
    if (!code) {
        ProviderRecords::add(kProvider, "handle-url",
                             {{"url", ProviderResultURL::forRecord(url)}, {"handled", "no"}});
        return false;
    }
    WeChatResponse response;
    response.kind = (*values)["kind"] == "pay" ? WeChatResponse::Kind::Pay : WeChatResponse::Kind::Message;
    response.errorCode = *code;
    response.errorText = (*values)["errStr"];
    ProviderRecords::add(kProvider, "handle-url",
                         {{"url", url},
                          {"handled", "yes"},
                          {"kind", kindName(response.kind)},
                          {"errCode", std::to_string(response.errorCode)},
                          {"errStr", response.errorText}});
    // A delegate that has gone does not change the answer: the URL was a valid result, so it still
    // counts as handled.
    if (auto d = delegate.lock()) d->onResp(response);
    return true;
}

void WeChatClient::reset() {
    installed_ = supported_ = true;
    registered_.clear();
    sentPayRequests_ = 0;
}
