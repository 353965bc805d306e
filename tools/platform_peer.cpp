// Demo platform server: the account API, click-event servers and integration API on one loopback port.
//   platform_peer [--port PORT] [--seconds N] [--connections N] [--wallet-public-key FILE]
// Listens on 127.0.0.1:PORT (0 or absent: any free port, printed on the first line), keeps registered
// accounts in memory and exits after N seconds or once N connections have ended, whichever comes first
// (default: 60 seconds). Protocol faults it sees are listed on standard error at the end. --wallet-public-key
// names the PEM file of the RSA public key whose private half signs wallet results: wallet order answers hand
// it out.
#include <cstdio>
#include <string>

#include "tests/support/PeerCrypto.h"
#include "tests/support/PlatformDemoServer.h"
#include "tests/support/TempDir.h"
#include "tools/PeerOptions.h"

namespace {

int usage() {
    std::fprintf(
        stderr,
        "usage: platform_peer [--port PORT] [--seconds N] [--connections N] [--wallet-public-key FILE]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qz::tools::PeerOptions args;
    std::string walletKeyFile;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = args.take(arg, value);
        if (!ok && arg == "--wallet-public-key") ok = (walletKeyFile = value, !walletKeyFile.empty());
        if (!ok) return usage();
    }

    qz::test::PlatformDemoServer::Options options;
    options.port = static_cast<int>(args.port);
    if (!walletKeyFile.empty()) {
        const auto pem = qz::test::TempDir::readFile(walletKeyFile);
        const auto key = pem ? qz::test::peercrypto::rsaPublicKeyBase64FromPem(*pem) : std::nullopt;
        if (!key) {
            std::fprintf(stderr, "platform_peer: %s holds no RSA public key in PEM form\n",
                         walletKeyFile.c_str());
            return 2;
        }
        options.walletPublicKey = *key;
    }
    qz::test::PlatformDemoServer server(options);
    if (!server.running()) {
        std::fprintf(stderr, "platform_peer: cannot listen on 127.0.0.1:%ld: %s\n", args.port,
                     server.http().error().c_str());
        return 1;
    }
    std::printf("platform_peer listening on 127.0.0.1:%d\n", server.port());
    std::fflush(stdout);

    args.serve([&] { return static_cast<long>(server.http().connectionsEnded()); });
    const auto faults = server.faults();
    for (const auto& f : faults) std::fprintf(stderr, "platform_peer: fault: %s\n", f.c_str());
    std::printf("platform_peer: %zu request(s), %zu fault(s)\n", server.http().requestCount(), faults.size());
    return 0;
}
