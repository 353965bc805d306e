// Demo game server: a loopback echo peer speaking the link's frame format.
//   frame_peer [--port PORT] [--seconds N] [--connections N]
// Listens on 127.0.0.1:PORT (0 or absent: any free port, printed on the first line), echoes every frame and
// exits after N seconds or once N connections have ended, whichever comes first (default: 60 seconds).
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/support/FramePeer.h"

namespace {

bool readInt(const char* text, long min, long max, long& out) {
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    if (!text[0] || *end || v < min || v > max) return false;
    out = v;
    return true;
}

int usage() {
    std::fprintf(stderr, "usage: frame_peer [--port PORT] [--seconds N] [--connections N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    long port = 0, seconds = 60, connections = 0;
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
        if (!ok) return usage();
    }

    qz::test::FramePeer peer(qz::test::FramePeer::Mode::Echo, static_cast<uint16_t>(port));
    if (!peer.listening()) {
        std::fprintf(stderr, "frame_peer: cannot listen on 127.0.0.1:%ld: %s\n", port, std::strerror(errno));
        return 1;
    }
    std::printf("frame_peer listening on 127.0.0.1:%u\n", peer.port());
    std::fflush(stdout);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (connections > 0 && peer.closedCount() >= connections) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::printf("frame_peer: %d connection(s), %zu frame(s) echoed\n", peer.acceptedCount(),
                peer.frameCount());
    return 0;
}
