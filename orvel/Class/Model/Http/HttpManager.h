#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "orvel/Class/Model/Http/HttpDelegate.h"
#include "orvel/Class/Model/Http/HttpRequestIdentifier.h"
#include "runtime/foundation/HttpClientRequest.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/URLEscaping.h"

// The front end's only client of the platform's servers, all HTTP POST:
// - encrypted account and order requests (types 0-22 but 14 and 15): every parameter in the query, the one
//   request-specific value under KGameData's parameter cipher; the JSON answer goes to an HttpDelegate;
// - plain requests to the account API's question page (9) and the addresses of the initialisation answer
//   (23-29), answered to a completion handler;
// - the statistics reports 14 and 15;
// - the two synchronous click-event reports.
// Every value travels escaped on its own, so no value can add or cut parameters; nothing of a request or of
// its answer is logged. Encrypted requests are started and answered on the main thread; the two tables live
// under the manager's lock, so the cancel operations are safe from any thread.
class HttpManager : public HttpClientRequestDelegate, public std::enable_shared_from_this<HttpManager> {
  public:
    // The key of a request's HttpRequestIdentifier in its user info.
    static constexpr const char kHttpRequestInfoKey[] = "http_request_info_key";

    // Tests shorten the encrypted requests' time-out.
    struct RequestSettings {
        double timeOutSeconds = 5.0;
    };
    static void setRequestSettings(const RequestSettings& settings);
    static RequestSettings requestSettings();

    // Created on first use, never destroyed.
    static std::shared_ptr<HttpManager> getInstance();

    // ct, ac and parameter name of an encrypted request type; null for 14, 15 and the types without one.
    struct Route {
        const char* ct;
        const char* ac;
        const char* parameter;
    };
    static const Route* routeForType(std::int32_t type);

    // --- encrypted requests ---
    // Sends the value (the encryption of "" without one) under its type; null, with nothing sent, for a type
    // without a route.
    std::shared_ptr<HttpRequestIdentifier> requestWithParaValue(const std::optional<std::string>& value,
                                                                std::weak_ptr<HttpDelegate> delegate,
                                                                std::int32_t type,
                                                                const std::string& identifier = "");
    // Headers, registration, start; null without a request.
    std::shared_ptr<HttpRequestIdentifier> startWithRequest(const std::shared_ptr<HttpClientRequest>& request,
                                                            std::int32_t type, std::weak_ptr<HttpDelegate> delegate,
                                                            const std::string& identifier);
    void requestFinished(HttpClientRequest& request) override;
    void requestFailed(HttpClientRequest& request) override;
    // The two answer paths. Only a request that is still registered reaches its delegate, and only once.
    void handleRequestSuccess(HttpClientRequest& request);
    void handleRequestFailed(HttpClientRequest& request);
    // Forgets the request: out of both tables, the identifier's delegate cleared. False when it was not
    // registered.
    bool removeRequestWithRequestIdentifier(const std::shared_ptr<HttpRequestIdentifier>& identifier);
    void initRequestHeadersForRequest(HttpClientRequest& request);

    // Cancel registered requests without any callback and forget them. Any thread.
    void cancelAllRequests();
    // Takes the delegate by weak identity, so a screen may call it while it is being torn down.
    void cancelRequestsForHttpDelegate(const std::weak_ptr<HttpDelegate>& delegate);
    void cancelRequestForRequestIdentifier(const std::shared_ptr<HttpRequestIdentifier>& identifier);
    void cancelRequestForUuid(const std::string& uuid);

    // Snapshots of the two tables.
    std::map<std::string, std::shared_ptr<HttpClientRequest>> requestsDic() const;
    std::size_t requestsDelegateCount() const;

    // Carried for an older service; no request uses them.
    const std::string& baseUrl() const { return baseUrl_; }
    const std::string& accessUrl() const { return accessUrl_; }

    static std::shared_ptr<HttpRequestIdentifier> httpRequestIdentifierInHttpRequest(HttpClientRequest& request);

    // --- plain requests and reports ---
    using CompletionHandler = NSURLConnection::CompletionHandler;
    // Main thread; the handler runs on the main run loop. A type without an address goes to the empty address
    // and its handler receives the error.
    static void sendRequestWithType(std::int32_t type, const qz::url::QueryItems& params,
                                    CompletionHandler completionHandler);
    // The address of a plain request type (9, 23-29), unescaped; "" for another type or a missing address,
    // which is logged as "地址为空".
    static std::string plainRequestAddress(std::int32_t type);
    // The address escaped as a whole URL, then "&name=value" for each parameter, each escaped on its own.
    static std::string escapedAddress(const std::string& address, const qz::url::QueryItems& params);
    // Types 14 and 15; any other type sends nothing and its handler receives an error. The identifier is not
    // used.
    static void sendASynchronousSDKReportWithDictionary(const qz::url::QueryItems& params, std::int32_t type,
                                                        const std::string& identifier,
                                                        CompletionHandler completionHandler);
    // Any thread; each blocks its caller until the answer, so the facade calls them on a background queue. The
    // answer bytes (of any status), or nothing on a transport error, which also stores the report's parameters
    // under "eventReportParameters".
    static std::optional<std::string> sendSynchronousHitCountReport2WithJsonArray(const Json::Value& batch);
    static std::optional<std::string> sendSynchronousHitCountReportWithJsonArray(const Json::Value& batch);

    // --- helpers ---
    static std::string parameterStringFromDictionary(const qz::url::QueryItems& dictionary);
    // "CM", "CU", "CT" for the carrier codes "1", "2", "3"; "OTHER" otherwise.
    static std::string carrierCodeStr();
    // Compact JSON text of an object and of an array.
    static std::string JSONStringFromDictionary(const Json::Value& dictionary);
    static std::string JSONStringFromArray(const Json::Value& array);

    struct Key {
      private:
        Key() = default;
        friend class HttpManager;
    };
    explicit HttpManager(Key);

  private:
    struct Claim {
        std::shared_ptr<HttpRequestIdentifier> identifier;
        std::shared_ptr<HttpDelegate> delegate;  // null when there is none any more
    };
    std::optional<Claim> claim(HttpClientRequest& request);
    void fail(HttpClientRequest& request, const Claim& claim);
    using DelegateKey = std::weak_ptr<HttpDelegate>;
    // Under mutex_: out of both tables; the request when it was registered.
    std::shared_ptr<HttpClientRequest> unregisterLocked(const std::string& uuid);
    static void cancelRequests(std::vector<std::shared_ptr<HttpClientRequest>> requests);

    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<HttpClientRequest>> requestsDic_;
    std::map<DelegateKey, std::set<std::string>, std::owner_less<DelegateKey>> requestsDelegateDic_;
    std::string baseUrl_, accessUrl_;
};
