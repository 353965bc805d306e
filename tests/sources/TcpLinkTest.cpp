// The connection worker and its manager against a real loopback peer: statuses, frames both ways, the
// ends of a connection and the order of workers across reconnects.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/engine/CCLog.h"
#include "runtime/foundation/HttpTransfer.h"
#include "runtime/foundation/NSRunLoop.h"
#include "sources/TcpMgr.h"
#include "sources/TcpThread.h"
#include "tests/support/FramePeer.h"

using qz::test::FramePeer;

namespace {

// Tests the connection worker through its manager, without scripts, against a loopback peer. The
// manager queues statuses and received frames; the wait helpers run the main loop, move both
// queues into the fixture's vectors and check a condition on them. Status 2 means connecting, 0
// connected and 3 closed, so a full connection reads 2, 0, 3. Because the manager is shared by the
// process, each test starts and ends by closing the link and emptying its queues.
class TcpLinkTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        qz::http::globalInit();
    }

    void SetUp() override {
        mgr = TcpMgr::shared();
        settle();
    }

    void TearDown() override { settle(); }

    // Ends whatever worker a test left and forgets what it queued.
    void settle() {
        // Disconnecting is allowed with no worker running, so this also serves as the setup of the
        // first test. The pops come after the closed state, when the worker has stopped filling
        // the queues.
        mgr->disconnect();
        EXPECT_TRUE(NSRunLoop::mainRunLoop().runUntil([&] { return mgr->getLinkState() == kTcpClosed; }, 10));
        mgr->popRequestMessage();
        mgr->popRespondMessage();
        mgr->popStatue();
        statuses.clear();
        frames.clear();
    }

    // Popping empties the manager's queues, so each event is appended once and the vectors keep
    // the whole history until a test clears them.
    void collect() {
        for (int s : mgr->popStatue()) statuses.push_back(s);
        for (auto& f : mgr->popRespondMessage()) frames.push_back(f);
    }

    bool waitFor(const std::function<bool()>& done, double bound = 5) {
        return NSRunLoop::mainRunLoop().runUntil(
            [&] {
                // Collecting comes before the check, so conditions can simply look at statuses and
                // frames.
                collect();
                return done();
            },
            bound);
    }

    bool waitStatuses(const std::vector<int>& expected, double bound = 5) {
        // Waits for the number of statuses, then compares them exactly. A wrong status of the
        // right count fails at once instead of using up the bound.
        return waitFor([&] { return statuses.size() >= expected.size(); }, bound) && statuses == expected;
    }

    // Takes pid before nid, whereas FramePeer::frame takes nid before pid, as on the wire.
    // Expected frames in the tests therefore show the two swapped.
    void send(int type, int pid, int nid, const std::string& body) {
        msg_json m(type, body);
        m.pid = pid;
        m.nid = nid;
        mgr->pushRequestMessage(m);
    }

    TcpMgr* mgr = nullptr;
    std::vector<int> statuses;
    std::vector<msg_json> frames;
};

TEST_F(TcpLinkTest, EchoRoundTripCarriesEveryFieldAndEndsOnDisconnect) {
    FramePeer peer;
    cocos2d::CCLogCapture::clear();
    mgr->connectServer("127.0.0.1", peer.port());
    ASSERT_TRUE(waitStatuses({2, 0}));
    EXPECT_EQ(mgr->getLinkState(), kTcpConnected);
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("try connect server [ip 127.0.0.1] [port " +
                                                std::to_string(peer.port()) + "]"));

    send(7, 11, 22, "abc");
    send(-2, -1, 0x7FFFFFFF, std::string(5000, 'q'));
    ASSERT_TRUE(waitFor([&] { return frames.size() == 2; }));
    // Both echoes are back at this point, so the peer must already have received both requests,
    // and its raw bytes can be compared without another wait.
    EXPECT_EQ(peer.received(), FramePeer::frame(7, 22, 11, "abc") +
                                   FramePeer::frame(-2, 0x7FFFFFFF, -1, std::string(5000, 'q')));
    EXPECT_EQ(frames[0].type, 7);
    EXPECT_EQ(frames[0].nid, 22);
    EXPECT_EQ(frames[0].pid, 11);
    EXPECT_EQ(frames[0].body, "abc");
    EXPECT_EQ(frames[1].type, -2);
    EXPECT_EQ(frames[1].body.size(), 5000u);

    mgr->disconnect();
    // The statuses were not cleared after connecting, so the closing 3 is expected behind the
    // earlier 2 and 0.
    ASSERT_TRUE(waitStatuses({2, 0, 3}));
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("主动 dis connect server"));
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("socket error code : -2"));
    EXPECT_TRUE(waitFor([&] { return peer.closedCount() == 1; }));
}

TEST_F(TcpLinkTest, RefusedConnectGoesFromConnectingToClosed) {
    uint16_t port = 0;
    {
        FramePeer gone;
        // The peer is destroyed at the end of this block, which leaves a port number with no
        // listener behind it. The connect is then refused, and status 0 never appears between 2
        // and 3.
        port = gone.port();
    }
    cocos2d::CCLogCapture::clear();
    mgr->connectServer("127.0.0.1", port);
    ASSERT_TRUE(waitStatuses({2, 3}));
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("socket error code : -3"));
}

TEST_F(TcpLinkTest, SplitCoalescedAndHeaderOnlyFramesAreCutInOrder) {
    FramePeer peer(FramePeer::Mode::Silent);
    mgr->connectServer("127.0.0.1", peer.port());
    ASSERT_TRUE(waitStatuses({2, 0}));

    // A header-only frame on its own is delivered without waiting for more bytes.
    peer.send(FramePeer::frame(1, 2, 3, ""));
    ASSERT_TRUE(waitFor([&] { return frames.size() == 1; }));
    EXPECT_EQ(frames[0].type, 1);
    EXPECT_EQ(frames[0].body, "");

    // Two frames and the start of a third in one write; the third waits for its rest.
    const std::string third = FramePeer::frame(4, 0, 0, std::string(3000, 'z'));
    // Five bytes are less than the 12-byte header, so not even the length and type of the third
    // frame are complete with its ids. The next sends bring bytes 5 to 1004 and then the rest of
    // its 3012.
    peer.send(FramePeer::frame(2, 0, 0, "two") + FramePeer::frame(3, 0, 0, "three") + third.substr(0, 5));
    ASSERT_TRUE(waitFor([&] { return frames.size() == 3; }));
    peer.send(third.substr(5, 1000));
    peer.send(third.substr(1005));
    ASSERT_TRUE(waitFor([&] { return frames.size() == 4; }));
    EXPECT_EQ(frames[1].body, "two");
    EXPECT_EQ(frames[2].body, "three");
    EXPECT_EQ(frames[3].body, std::string(3000, 'z'));
    // No status beyond the first two shows that split and joined frames did not end the
    // connection.
    EXPECT_EQ(statuses, (std::vector<int>{2, 0}));
}

TEST_F(TcpLinkTest, CorruptLengthOrServerCloseEndsTheConnection) {
    struct Case {
        const char* name;
        std::function<void(FramePeer&)> act;
    };
    // Lengths below the 12 header bytes are corrupt: 0, 11, and 0xFFF0, which reads as -16 in a
    // signed 16-bit field. An orderly close by the server ends in the same status 3.
    const std::vector<Case> cases = {
        {"len 0", [](FramePeer& p) { p.send(FramePeer::header(0)); }},
        {"negative len", [](FramePeer& p) { p.send(FramePeer::header(0xFFF0, 5)); }},
        {"len 11 after a good frame",
         [](FramePeer& p) { p.send(FramePeer::frame(1, 0, 0, "ok") + FramePeer::header(11)); }},
        {"server closes", [](FramePeer& p) { p.closeConnections(); }},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        FramePeer peer(FramePeer::Mode::Silent);
        mgr->connectServer("127.0.0.1", peer.port());
        ASSERT_TRUE(waitStatuses({2, 0}));
        k.act(peer);
        EXPECT_TRUE(waitStatuses({2, 0, 3}));
        EXPECT_EQ(mgr->getLinkState(), kTcpClosed);
        // Every case expects its statuses from the start again, and settle does not run between
        // the cases of one test.
        statuses.clear();
        frames.clear();
    }
}

TEST_F(TcpLinkTest, DisconnectWithoutWorkerOnlyLogs) {
    cocos2d::CCLogCapture::clear();
    send(1, 0, 0, "kept");
    mgr->disconnect();
    // The wait is meant to run out: a disconnect without a worker must not queue any status, not
    // even 3.
    EXPECT_FALSE(waitFor([&] { return !statuses.empty(); }, 0.3));
    EXPECT_EQ(mgr->getLinkState(), kTcpClosed);
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("主动 dis connect server"));
    // Requests queued while no worker runs stay until the next connection request empties the queue.
    EXPECT_EQ(mgr->popRequestMessage().size(), 1u);
}

TEST_F(TcpLinkTest, ReconnectWhileConnectedSendsLaterRequestsOnlyToTheNewServer) {
    FramePeer first, second;
    mgr->connectServer("127.0.0.1", first.port());
    ASSERT_TRUE(waitStatuses({2, 0}));
    statuses.clear();

    mgr->connectServer("127.0.0.1", second.port());
    // Sent right after the connection request, without waiting for status 0. It has to come after
    // connectServer, which empties the request queue, and it then waits there for the new worker.
    send(9, 1, 2, "for the second");
    ASSERT_TRUE(waitFor([&] { return frames.size() == 1; }));
    EXPECT_EQ(second.received(), FramePeer::frame(9, 2, 1, "for the second"));
    EXPECT_EQ(first.frameCount(), 0u);
    // The old worker's status 3 may have been queued before the queues were emptied.
    EXPECT_TRUE(statuses == (std::vector<int>{3, 2, 0}) || statuses == (std::vector<int>{2, 0}));
    EXPECT_EQ(mgr->getIpAddress(), "127.0.0.1");
    EXPECT_EQ(mgr->getPort(), second.port());
}

TEST_F(TcpLinkTest, ReconnectWhileConnectingRunsWorkersOneAfterAnother) {
    FramePeer held, skipped, last;
    // While connects are held, the first worker stays at status 2, which gives the test time to
    // make two more requests.
    held.setHoldConnects(true);
    mgr->connectServer("127.0.0.1", held.port());
    ASSERT_TRUE(waitStatuses({2}));
    statuses.clear();

    // The second request is stopped by the third before its worker's turn comes: it never connects.
    mgr->connectServer("127.0.0.1", skipped.port());
    mgr->connectServer("127.0.0.1", last.port());
    held.setHoldConnects(false);
    // The first connect still completes and reports 0, then 3 because it was stopped. The 2 and 0
    // after that belong to the last worker; the skipped one adds no status at all.
    ASSERT_TRUE(waitStatuses({0, 3, 2, 0}, 10));
    // The peers count accepted connections on their own side, so the test waits for the counts
    // instead of reading them once.
    EXPECT_TRUE(waitFor([&] { return held.acceptedCount() == 1 && last.acceptedCount() == 1; }));
    EXPECT_EQ(skipped.acceptedCount(), 0);
}

TEST_F(TcpLinkTest, DisconnectWhileConnectingEndsAfterTheConnect) {
    FramePeer held;
    held.setHoldConnects(true);
    mgr->connectServer("127.0.0.1", held.port());
    ASSERT_TRUE(waitStatuses({2}));
    mgr->disconnect();
    held.setHoldConnects(false);
    // A disconnect does not break off a connect in progress: it completes with 0, and the close
    // follows as 3.
    EXPECT_TRUE(waitStatuses({2, 0, 3}, 10));
}

}  // namespace
