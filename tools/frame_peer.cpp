// Demo game server: a loopback echo peer speaking the link's frame format.
//   frame_peer [--port PORT] [--seconds N] [--connections N]
// Listens on 127.0.0.1:PORT (0 or absent: any free port, printed on the first line), echoes every frame and
// exits after N seconds or once N connections have ended, whichever comes first (default: 60 seconds).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "tests/support/FramePeer.h"
#include "tools/PeerOptions.h"

namespace {

int usage() {
    std::fprintf(stderr, "usage: frame_peer [--port PORT] [--seconds N] [--connections N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    qz::tools::PeerOptions args;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc) return usage();
        const char* value = argv[++i];
        bool ok = args.take(arg, value);
        if (!ok) return usage();
    }

    qz::test::FramePeer peer(qz::test::FramePeer::Mode::Echo, static_cast<uint16_t>(args.port));
    if (!peer.listening()) {
        std::fprintf(stderr, "frame_peer: cannot listen on 127.0.0.1:%ld: %s\n", args.port,
                     std::strerror(errno));
        return 1;
    }
    std::printf("frame_peer listening on 127.0.0.1:%u\n", peer.port());
    std::fflush(stdout);

    args.serve([&] { return static_cast<long>(peer.closedCount()); });
    std::printf("frame_peer: %d connection(s), %zu frame(s) echoed\n", peer.acceptedCount(),
                peer.frameCount());
    return 0;
}
