// libFuzzer target: the server link's receive step over a byte stream split at fuzzer-chosen points (and
// coalesced into one read), checked against a straightforward walk of the same stream; then the message
// unscrambler over each frame body.

#include <algorithm>
#include <cstring>
#include <deque>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "sources/MsgEncodeHelper.h"
#include "sources/TcpThread.h"
#include "sources/msg_json.h"

namespace {

struct Walk {
    std::vector<std::string> frames;  // the bytes of each whole frame
    bool corrupt = false;
};

Walk walk(std::string_view stream) {
    Walk w;
    size_t at = 0;
    while (stream.size() - at >= 12) {
        const auto* p = reinterpret_cast<const unsigned char*>(stream.data() + at);
        const int len = int16_t(uint16_t(p[0] | p[1] << 8));
        if (len < 12) {
            w.corrupt = true;
            break;
        }
        if (stream.size() - at < size_t(len)) break;
        w.frames.emplace_back(stream.substr(at, len));
        at += len;
    }
    return w;
}

// Feeds `stream` as the receive step does, in reads of at most `next()` bytes.
template <class Next>
Walk receive(std::string_view stream, Next&& next) {
    static unsigned char buffer[TcpThread::kRecvBufferSize];
    size_t held = 0;
    size_t at = 0;
    Walk w;
    while (at < stream.size()) {
        qzfuzz::require(held < sizeof buffer);  // a full buffer would read nothing and look like a close
        size_t got = std::min({next(), sizeof buffer - held, stream.size() - at});
        std::memcpy(buffer + held, stream.data() + at, got);
        at += got;
        held += got;
        std::deque<msg_json> frames;
        const bool intact = TcpThread::cutFrames(buffer, held, frames);
        for (const msg_json& f : frames) {
            qzfuzz::require(f.len >= 12 && f.body.size() == size_t(f.len) - 12);
            w.frames.push_back(f.toBytes());
        }
        if (!intact) {
            w.corrupt = true;
            break;
        }
    }
    return w;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    qzfuzz::Cursor in(data, size);
    uint32_t state = in.u32() | 1;
    const std::string_view stream = in.rest();

    const Walk expected = walk(stream);
    const Walk whole = receive(stream, [] { return size_t(-1); });
    const Walk split = receive(stream, [&] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return size_t(1 + state % ((state & 0x100) ? 13 : 4096));
    });
    for (const Walk* w : {&whole, &split}) {
        qzfuzz::require(w->frames == expected.frames && w->corrupt == expected.corrupt);
    }

    for (const std::string& frame : expected.frames) {
        const std::string body = frame.substr(12);
        const std::string once = MsgEncodeHelper::decode(body, int(body.size()));
        qzfuzz::require(once.size() == body.size() && MsgEncodeHelper::decode(once, int(once.size())) == body);
        const int cut = int(int8_t(frame[2]));  // any length, negative and too long included
        const std::string part = MsgEncodeHelper::decode(body, cut);
        qzfuzz::require(part.size() == size_t(std::clamp(cut, 0, int(body.size()))) &&
                        once.compare(0, part.size(), part) == 0);
    }
    return 0;
}
