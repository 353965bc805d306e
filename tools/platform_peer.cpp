// Demo platform server: the account API, click-event servers and integration API on one loopback port.
//   platform_peer [--port PORT] [--seconds N] [--connections N] [--wallet-public-key FILE]
// Listens on 127.0.0.1:PORT (0 or absent: any free port, printed on the first line), keeps registered accounts in
// memory and exits after N seconds or once N connections have ended, whichever comes first (default: 60
// seconds). Protocol faults it sees are listed on standard error at the end. --wallet-public-key names the PEM file
// of the RSA public key whose private half signs wallet results: wallet order answers hand it out.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/support/PeerCrypto.h"
#include "tests/support/PlatformDemoServer.h"
#include "tests/support/TempDir.h"

namespace {

bool readInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < min || v > max) return false;
    out = v;
    return true;
}

int usage() {
    std::fprintf(stderr,
                 "usage: platform_peer [--port PORT] [--seconds N] [--connections N] [--wallet-public-key FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long port = 0, seconds = 60, connections = 0;
    std::string walletKeyFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = false;
        if (arg == "--port")
            ok = readInt(value, 0, 65535, port);
        else if (arg == "--seconds")
            ok = readInt(value, 1, 86400, seconds);
        else if (arg == "--connections")
            ok = readInt(value, 1, 1000000, connections);
        else if (arg == "--wallet-public-key")
            ok = (walletKeyFile = value, !walletKeyFile.empty());
        if (!ok) return usage();
    }

    qz::test::PlatformDemoServer::Options options;
    options.port = static_cast<int>(port);
    if (!walletKeyFile.empty()) {
        const auto pem = qz::test::TempDir::readFile(walletKeyFile);
        const auto key = pem ? qz::test::peercrypto::rsaPublicKeyBase64FromPem(*pem) : std::nullopt;
        if (!key) {
            std::fprintf(stderr, "platform_peer: %s holds no RSA public key in PEM form\n", walletKeyFile.c_str());
            return 2;
        }
        options.walletPublicKey = *key;
    }
    qz::test::PlatformDemoServer server(options);
    if (!server.running()) {
        std::fprintf(stderr, "platform_peer: cannot listen on 127.0.0.1:%ld: %s\n", port,
                     server.http().error().c_str());
        return 1;
    }
    std::printf("platform_peer listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (connections > 0 && server.http().connectionsEnded() >= static_cast<std::size_t>(connections)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto faults = server.faults();
    for (const auto& f : faults) std::fprintf(stderr, "platform_peer: fault: %s\n", f.c_str());
    std::printf("platform_peer: %zu request(s), %zu fault(s)\n", server.http().requestCount(), faults.size());
    return 0;
}
