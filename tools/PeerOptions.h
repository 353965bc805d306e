#pragma once

// The options the demo servers share, and their serving loop.
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace qz::tools {

struct PeerOptions {
    long port = 0;  // 0: any free port
    long seconds = 60;
    long connections = 0;  // 0: no limit

    // Takes "--port", "--seconds" or "--connections" with its value; false for a bad value or another option.
    bool take(const std::string& option, const char* value) {
        if (option == "--port") return readInt(value, 0, 65535, port);
        if (option == "--seconds") return readInt(value, 1, 86400, seconds);
        if (option == "--connections") return readInt(value, 1, 1000000, connections);
        return false;
    }

    // Serves until the time is up or `ended()` reaches the connection limit.
    void serve(const std::function<long()>& ended) const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < deadline) {
            if (connections > 0 && ended() >= connections) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

  private:
    static bool readInt(const char* text, long min, long max, long& out) {
        char* end = nullptr;
        const long v = std::strtol(text, &end, 10);
        if (!text[0] || *end || v < min || v > max) return false;
        out = v;
        return true;
    }
};

}  // namespace qz::tools
