#pragma once

#include <json/json.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tests/support/HttpPeer.h"

namespace qz::test {

// One request to the account API as the peer decoded it.
struct PlatformApiCall {
    // Request type 0-22 (14, 15: statistics; 9 also as the plain question request and as the service page a
    // web view GETs, whose decrypted u is the value); -1 unknown.
    int type = -1;
    std::string ct, ac, parameterName;
    std::string value;                // the encrypted parameter, decrypted
    std::vector<std::string> fields;  // value split at "|"
    std::string s, k;
    HttpRequest request;
};

// The platform's account API, event-log and log-report servers on one HttpPeer (plain or HTTPS). It checks
// what the client must send (POST, both headers, sdk and version, k under s, the order signs, the statistics
// keys and member order), lists every protocol fault, records decoded calls and answers per request type. It
// deciphers with its own OpenSSL code and reads JSON with jsoncpp, never with the code under test.
class PlatformApiPeer {
  public:
    struct Options {
        std::string apiPath = "/api/";
        std::string eventLogPath = "/event/";
        std::string logReportPath = "/stat/";
        std::string gameId = "1001";
        std::string fromId = "ch01";
        std::string clientSecret;  // the recharges' client secret: order signs are recomputed with it
        // What wallet order answers hand out as "rsa_alipay_public": Base64 of the DER SubjectPublicKeyInfo
        // of the key that signs wallet results (tests: TestRsaKeyPair's publicKeyBase64).
        std::string walletPublicKey;
        // Where the five prize-pack addresses are served: this folder followed by the key ("/packs/libao").
        std::string prizePackPath = "/packs/";
    };
    using Answerer = std::function<HttpResponse(const PlatformApiCall&)>;

    explicit PlatformApiPeer(HttpPeer& peer);
    PlatformApiPeer(HttpPeer& peer, Options options);

    std::string apiRoot() const;        // ends in "/"
    std::string eventLogRoot() const;   // the client appends "?ct=event_log&ac=event"
    std::string logReportRoot() const;  // the client appends "?"

    // Answers by type; without one a type answers {"code":0,"data":{}}.
    void setAnswer(int type, const Json::Value& data);                // {"code":0,"data":data}
    void setFailure(int type, int code, const std::string& message);  // {"code":code,"data":{"message":...}}
    void setResponse(int type,
                     HttpResponse response);  // as it stands: an HTTP error, a stall, a close, garbage ...
    void setAnswerer(int type, Answerer answerer);
    void setEventLogResponse(HttpResponse response);   // default: "success"
    void setLogReportResponse(HttpResponse response);  // default: {"state":true}

    // The five prize-pack addresses that an initialisation answer hands out, each with its own query
    // ("?ct=libao&ac=KEY", which the client's parameters follow), under their keys: "libao" (list,
    // uid and p), "mylibao" (claimed list, uid and p), "receivelibao" (claim, uid and pid), "xsk" (beginner
    // card, no parameter) and "receivexsk" (its claim, server_id). Each checks the method (POST) and the
    // parameter names, records its requests (the query decoded by the peer) and answers what was set; by
    // default an empty list ({"isview":0,"libao":[]}, [], {"isview":1,"server":[]}) or, for the claims,
    // {"error":2,"msg":"未设置"}.
    static const std::vector<std::string>& prizePackKeys();
    std::string prizePackUrl(const std::string& key) const;
    // {"libao": url, ...}: the members to put into an initialisation answer's config.
    Json::Value prizePackAddresses() const;
    void setPrizePackAnswer(const std::string& key, const Json::Value& answer);  // 200, the JSON text
    void setPrizePackResponse(const std::string& key, HttpResponse response);    // as it stands
    void setPrizePackAnswerer(const std::string& key,
                              std::function<HttpResponse(const HttpRequest&)> answerer);
    std::vector<HttpRequest> prizePackRequests(const std::string& key) const;
    bool waitForPrizePackRequests(const std::string& key, std::size_t count,
                                  std::chrono::milliseconds bound) const;

    std::vector<PlatformApiCall> calls() const;
    std::vector<PlatformApiCall> calls(int type) const;
    std::vector<HttpRequest> eventLogReports() const;
    std::vector<HttpRequest> logReports() const;
    std::vector<std::string> faults() const;
    bool waitForCalls(std::size_t count, std::chrono::milliseconds bound) const;

    // Known answers, computed independently of the client.
    static std::string md5(const std::string& text);
    static std::string keyOf(const std::string& s);
    static std::string ivOf(const std::string& s);
    static std::string encrypt(const std::string& plain, const std::string& s);
    static std::string statisticsKey14(const std::string& uid, const std::string& fromId,
                                       const std::string& appId, const std::string& mobile,
                                       const std::string& timestamp);
    static std::string statisticsKey15(const std::string& fromId, const std::string& gameId,
                                       const std::string& timestamp);
    static std::string eventLogKey(std::size_t entries, const std::string& firstTime);
    // MD5 text of the signed order fields followed by the client secret.
    static std::string orderSign(const std::vector<std::string>& signedFields,
                                 const std::string& clientSecret);

    // Order answers whose fields are enciphered under a given s, as the client deciphers them.
    static Json::Value walletAnswer(const std::string& content, const std::string& sign,
                                    const std::string& rand, const std::string& alipayPublicKey);
    // The same with this peer's walletPublicKey.
    Json::Value walletOrderAnswer(const std::string& content, const std::string& sign,
                                  const std::string& rand) const;
    static Json::Value wechatAnswer(const std::string& r, const Json::Value& payRequest);

    // A JSON object's member names in the order written (top level only); empty when it is no object.
    static std::vector<std::string> memberOrder(const std::string& json);

    struct State;

  private:
    HttpPeer& peer_;
    Options options_;
    std::shared_ptr<State> state_;
};

}  // namespace qz::test
