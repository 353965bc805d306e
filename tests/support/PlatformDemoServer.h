#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/HttpPeer.h"
#include "tests/support/IntegrationApiPeer.h"
#include "tests/support/PlatformApiPeer.h"

namespace qz::test {

// The platform's servers for demos and end-to-end tests, on one loopback port: the account API, the
// click-event servers and the integration API (the peers of tests/support), plus the plain addresses the
// initialisation answer names, all pointing at this server. Accounts exist only by registration, in memory;
// logins are signed with the application key as the channel layer checks them; orders are answered as the
// recharge screens read them. Keys and constants default to the build settings.
class PlatformDemoServer {
  public:
    struct Options {
        int port = 0;
        std::string appKey;        // login signs and the recharges' client secret
        std::string orderSignKey;  // integration API constants
        std::string statsSignKey;
        std::string gameId;  // default: the channel build's platform game id
        std::string fromId = "ch01";
        // Base64 of the DER public key that wallet order answers hand out; "" for a placeholder that verifies
        // nothing.
        std::string walletPublicKey;
    };

    PlatformDemoServer();
    explicit PlatformDemoServer(Options options);
    ~PlatformDemoServer();

    bool running() const { return http_.running(); }
    int port() const { return http_.port(); }
    std::string server() const;  // "http://127.0.0.1:PORT", what QZ_PLATFORM_SERVER takes

    HttpPeer& http() { return http_; }
    PlatformApiPeer& api() { return *api_; }
    IntegrationApiPeer& integration() { return *integration_; }
    std::vector<std::string> faults() const;  // of both APIs

    // The notice the initialisation answer carries from now on (type 0, "公告", "欢迎" at first).
    void setInitNotice(int type, const std::string& title, const std::string& content);

    struct Accounts;

  private:
    void install();

    Options options_;
    std::string walletPublicKey_;
    HttpPeer http_;
    std::unique_ptr<PlatformApiPeer> api_;
    std::unique_ptr<IntegrationApiPeer> integration_;
    std::shared_ptr<Accounts> accounts_;
};

}  // namespace qz::test
