#pragma once

#include <json/json.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HttpPeer.h"

namespace qz::test {

// One integration API request as the peer decoded it.
struct IntegrationApiCall {
    enum class Kind { Order, RoleStatistics, SdkStatistics, GoldStatistics, Announcement, Unknown };
    Kind kind = Kind::Unknown;
    // Parameters in order, each decoded once; the fields escaped at build time (game_name, role_name, the level,
    // server_name, balance, notify_url) decoded twice.
    HttpHeaders parameters;
    HttpRequest request;

    std::string value(const std::string& name) const;  // first value; empty when absent
};

// The integration API under "/platform_api/" on an HttpPeer. It checks each request's parameter order (the role
// statistics carry game_version twice), its method and its sign (MD5 text of key followed by the signing
// constant), lists every fault, and answers: make_order with an order id (or a refusal), statistics with
// {"state":true}, the announcement with its title and content.
class IntegrationApiPeer {
  public:
    struct Options {
        std::string path = "/platform_api/";
        std::string orderSignKey;  // the two 13-character signing constants of the build
        std::string statsSignKey;
    };

    IntegrationApiPeer(HttpPeer& peer, Options options);

    std::string base() const;  // ends in "/platform_api/"

    void refuseOrders(const std::string& msg);  // {"state":false,"msg":msg}; an empty text restores order ids
    void setAnnouncement(const std::string& title, const std::string& content);
    // Answers a kind as it stands (an HTTP error, a stall, a close, garbage, a bare value).
    void setResponse(IntegrationApiCall::Kind kind, HttpResponse response);

    std::vector<IntegrationApiCall> calls() const;
    std::vector<std::string> faults() const;
    std::vector<std::string> orderIds() const;  // handed out, in order
    bool waitForCalls(std::size_t count, std::chrono::milliseconds bound) const;

    // sign of a request signed at ts with the random text r: MD5 text of (MD5 text of ts followed by r) followed
    // by the constant.
    static std::string sign(const std::string& ts, const std::string& r, const std::string& constant);
    static std::vector<std::string> parameterOrder(IntegrationApiCall::Kind kind, const std::string& ac);

    struct State;

  private:
    HttpPeer& peer_;
    Options options_;
    std::shared_ptr<State> state_;
};

}  // namespace qz::test
