// The frame record, the packing of requests into writes and the cutting of received bytes into frames.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "sources/TcpThread.h"
#include "sources/msg_json.h"
#include "tests/support/FramePeer.h"

using qz::test::FramePeer;

namespace {

// Checks the wire format of frames: how a record turns into bytes and back, how queued records are
// packed into writes, and how received bytes are cut into frames again. Hex text makes a failed
// header comparison readable byte by byte. The cutting tests feed chunks through one buffer, where
// the bytes of an unfinished frame stay in front of the next chunk. The packing tests empty a
// queue into an output buffer and compare the joined writes with the bytes expected from toBytes,
// so loss, repetition and reordering all show.
std::string hex(const std::string& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Runs cutFrames over `chunks` received one after another; returns the frames cut and whether the stream
// stayed intact.
struct CutResult {
    std::vector<msg_json> frames;
    size_t held = 0;
    bool intact = true;
};

CutResult cut(const std::vector<std::string>& chunks) {
    // Static storage keeps the receive buffer off the stack. Bytes left by an earlier call do no
    // harm, because held starts at 0 and only the first held bytes count.
    static unsigned char buffer[TcpThread::kRecvBufferSize];
    CutResult r;
    for (const auto& chunk : chunks) {
        // The chunk goes behind the unfinished frame of the round before, so cutFrames has to
        // leave its rest at the start of the buffer. The copy checks no bound: held plus the chunk
        // must fit in kRecvBufferSize.
        std::memcpy(buffer + r.held, chunk.data(), chunk.size());
        r.held += chunk.size();
        std::deque<msg_json> frames;
        r.intact = TcpThread::cutFrames(buffer, r.held, frames);
        // Frames are taken over before the intact check, since a good frame may precede the
        // corrupt header in the same chunk.
        r.frames.insert(r.frames.end(), frames.begin(), frames.end());
        if (!r.intact) break;
    }
    return r;
}

}  // namespace

// The length counts the 12 header bytes too: 12 + 3 gives 15, or 0F 00. Then come the type in two
// bytes, and nid 22 (16) and pid 11 (0B) in four bytes each.
TEST(TcpFrame, RequestHeaderIsLittleEndianWithNidBeforePid) {
    msg_json m(7, "abc");
    m.pid = 11;
    m.nid = 22;
    EXPECT_EQ(hex(m.toBytes()), "0F 00 07 00 16 00 00 00 0B 00 00 00 61 62 63");
}

// The 16-bit type is signed: 0x8001 is 32769, and 32769 - 65536 gives -32767. The explicit size 3
// keeps the zero byte in the body, which a plain literal would end at.
TEST(TcpFrame, ReceivedFrameKeepsSignedFieldsAndBinaryBody) {
    std::string bytes = FramePeer::frame(0x8001, -5, 0x7FFFFFFF, std::string("x\0y", 3));
    msg_json m = msg_json::fromFrame(reinterpret_cast<const unsigned char*>(bytes.data()));
    EXPECT_EQ(m.len, 15);
    EXPECT_EQ(m.type, -32767);
    EXPECT_EQ(m.nid, -5);
    EXPECT_EQ(m.pid, 0x7FFFFFFF);
    EXPECT_EQ(m.body, std::string("x\0y", 3));
    EXPECT_EQ(m.toBytes(), bytes);
}

// Each frame has 12 + 300 = 312 bytes. 26 of them make 8112 bytes, and a 27th would make 8424,
// past the limit of 8191; the remaining 14 go into the second write.
TEST(TcpFrame, FortyFramesOf312BytesLeaveInWritesOf26Then14) {
    std::deque<msg_json> pending;
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        pending.emplace_back(i, std::string(300, static_cast<char>('a' + i % 26)));
        expected += pending.back().toBytes();
    }
    unsigned char out[TcpThread::kPackLimit + 1];
    std::string wire;
    std::vector<size_t> writes;
    while (!pending.empty()) {
        size_t n = TcpThread::packFrames(pending, out);
        // A pack that returns 0 while frames are pending would keep this loop running for ever, so
        // the test stops there.
        ASSERT_GT(n, 0u);
        writes.push_back(n);
        wire.append(reinterpret_cast<char*>(out), n);
    }
    EXPECT_EQ(writes, (std::vector<size_t>{26 * 312, 14 * 312}));
    EXPECT_EQ(wire, expected);
}

TEST(TcpFrame, PackingFillsUpTo8191BytesAndDropsFramesThatNeverFit) {
    unsigned char out[TcpThread::kPackLimit + 1];
    std::deque<msg_json> pending;
    pending.emplace_back(1, std::string(TcpThread::kMaxBody, 'a'));  // exactly 8191 bytes
    pending.emplace_back(2, "");
    EXPECT_EQ(TcpThread::packFrames(pending, out), 8191u);
    // The header-only frame needs 12 more bytes after a full 8191, so it stays queued for the next
    // write.
    ASSERT_EQ(pending.size(), 1u);

    pending.clear();
    // This body makes a frame of 8192 bytes, one too many for any write. It is dropped, and the
    // same call goes on to pack the next frame: 12 + 2 = 14 bytes.
    pending.emplace_back(3, std::string(TcpThread::kMaxBody + 1, 'b'));
    pending.emplace_back(4, "ok");
    EXPECT_EQ(TcpThread::packFrames(pending, out), 14u);
    EXPECT_TRUE(pending.empty());
}

TEST(TcpFrame, CuttingHandlesSplitCoalescedHeaderOnlyAndCorruptStreams) {
    const std::string a = FramePeer::frame(1, 0, 0, "first");
    const std::string b = FramePeer::frame(2, 0, 0, "second");
    const std::string c = FramePeer::frame(3, 0, 0, std::string(2000, 'c'));
    const std::string bare = FramePeer::frame(4, 9, 8, "");

    struct Case {
        const char* name;
        std::vector<std::string> chunks;
        size_t frames;
        // Bytes still in the buffer after the last chunk: the start of an unfinished frame, or the
        // corrupt header that stopped the cutting.
        size_t held;
        bool intact;
    };
    // A length below 12 cannot even cover its header and counts as corrupt; 0x8000 reads as
    // -32768. In the first case 17 + 18 + 100 bytes arrive, the two whole frames use 35 and 100
    // stay held. The largest frame has 32767 bytes, the top of the signed 16-bit length.
    const std::vector<Case> cases = {
        {"two and a part in one chunk", {a + b + c.substr(0, 100)}, 2, 100, true},
        {"the rest completes the third", {a + b + c.substr(0, 100), c.substr(100)}, 3, 0, true},
        {"header split across chunks", {c.substr(0, 1), c.substr(1, 10), c.substr(11)}, 1, 0, true},
        {"header-only frame alone", {bare}, 1, 0, true},
        {"header-only frames back to back", {bare + bare + bare}, 3, 0, true},
        {"len 0", {FramePeer::header(0)}, 0, 12, false},
        {"len 11", {FramePeer::header(11)}, 0, 12, false},
        {"negative len", {FramePeer::header(0x8000)}, 0, 12, false},
        {"good frame then corrupt", {a + FramePeer::header(3)}, 1, 12, false},
        {"largest frame", {FramePeer::frame(5, 0, 0, std::string(32767 - 12, 'z'))}, 1, 0, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        CutResult r = cut(k.chunks);
        EXPECT_EQ(r.frames.size(), k.frames);
        EXPECT_EQ(r.held, k.held);
        EXPECT_EQ(r.intact, k.intact);
    }
    // The third frame is split after 7 bytes, inside its 12-byte header, and its type and body
    // must still come out whole.
    CutResult r = cut({a + b + c.substr(0, 7), c.substr(7)});
    ASSERT_EQ(r.frames.size(), 3u);
    EXPECT_EQ(r.frames[0].body, "first");
    EXPECT_EQ(r.frames[1].body, "second");
    EXPECT_EQ(r.frames[2].type, 3);
    EXPECT_EQ(r.frames[2].body, std::string(2000, 'c'));
}

TEST(TcpFrame, ShortWritesAndAgainKeepTheRestSoTheWireHoldsEveryFrameInOrder) {
    std::deque<msg_json> pending;
    std::string expected;
    for (int i = 0; i < 60; ++i) {
        pending.emplace_back(
            i, std::string(static_cast<size_t>(i * 131 % 4000), static_cast<char>('A' + i % 26)));
        expected += pending.back().toBytes();
    }
    std::string wire;
    int calls = 0;
    // Stands in for a socket that takes little at a time. Every fourth call accepts nothing; the
    // others take up to calls * 389 % 3000 + 1 bytes, so 390 on the first call and 779 on the
    // second. The + 1 keeps the offer above zero.
    auto stingySend = [&](const unsigned char* data, size_t size, size_t* sent) {
        ++calls;
        *sent = 0;
        if (calls % 4 == 0) return CURLE_AGAIN;
        const size_t n = std::min(size, static_cast<size_t>(calls * 389 % 3000 + 1));
        wire.append(reinterpret_cast<const char*>(data), n);
        *sent = n;
        return CURLE_OK;
    };
    TcpThread::SendBuffer out;
    // An empty queue is not enough to stop, since refill moves frames into the buffer, where part
    // of them may be unsent. The pass limit ends a stalled run, and the comparison of the wire
    // then fails.
    for (int pass = 0; pass < 10000 && !(pending.empty() && out.drained()); ++pass) {
        out.refill(pending);
        ASSERT_TRUE(out.flush(stingySend));
    }
    EXPECT_EQ(wire, expected);

    pending.emplace_back(1, "x");
    out.refill(pending);
    // CURLE_AGAIN leaves flush true because the rest can go later; any such hard error must make
    // it false.
    EXPECT_FALSE(out.flush([](const unsigned char*, size_t, size_t* sent) {
        *sent = 0;
        return CURLE_SEND_ERROR;
    }));
}
