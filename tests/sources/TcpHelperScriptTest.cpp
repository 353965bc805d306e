// The two script modules as the game uses them: real Lua scripts on the engine's state, frames from the
// real frame driver, a loopback game-server peer.
#include <gtest/gtest.h>

#include <string>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScheduler.h"
#include "runtime/lua/tolua_fix.h"
#include "sources/MsgEncodeHelper.h"
#include "sources/MsgEncodeHelper_luabinding.h"
#include "sources/TcpHelper.h"
#include "sources/TcpHelper_luabinding.h"
#include "sources/TcpMgr.h"
#include "tests/support/FramePeer.h"
#include "tests/support/ScriptFixture.h"

using qz::test::FramePeer;

namespace {

// Drives the networking and scrambling modules from Lua scripts against a loopback peer. The
// script handler onNet appends each event to the global string log, and the tests run frames until
// that string has the expected text. Events reach the script through the endpoint's scheduled
// update, so the endpoint must be scheduled and the animation running. The manager and the
// endpoint are shared by the whole process, so teardown closes the link and empties the queues
// before the next test.
class TcpHelperScriptTest : public qz::test::NetworkScriptFixture {
  protected:
    void SetUp() override {
        NetworkScriptFixture::SetUp();
        luaopen_TcpHelper_luabinding(L);
        luaopen_MsgEncodeHelper_luabinding(L);
        // The endpoint lives for the process; make sure an earlier test's scheduler reset did not drop it.
        auto* scheduler = cocos2d::CCDirector::sharedDirector()->getScheduler();
        // The check avoids a second registration when the endpoint's update survived from the test
        // before.
        if (!scheduler->isScheduledUpdate(TcpHelper::newTcp())) {
            scheduler->scheduleUpdateForTarget(TcpHelper::newTcp(), 0, false);
        }
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        // Success events are logged as type, nid, pid and body, while sentMsg takes type, pid, nid
        // and body, so the two middle numbers swap places in the expected text. Other events log
        // their name and code, such as 'fail 2;'.
        run("tcp = TcpHelper:newTcp()\n"
            "log = ''\n"
            "function onNet(t)\n"
            "  if t.name == 'success' then\n"
            "    log = log .. string.format('success %d %d %d [%s];', t.type, t.nid, t.pid, t.data)\n"
            "  else\n"
            "    log = log .. t.name .. ' ' .. t.code .. ';'\n"
            "  end\n"
            "end\n");
    }

    void TearDown() override {
        TcpMgr* mgr = TcpMgr::shared();
        mgr->disconnect();
        // The queues are emptied after the link has closed, because a worker still running could
        // add to them again.
        EXPECT_TRUE(runUntil([&] { return mgr->getLinkState() == kTcpClosed; }, 10));
        mgr->popRequestMessage();
        mgr->popRespondMessage();
        mgr->popStatue();
        cocos2d::CCDirector::sharedDirector()->stopAnimation();
        NetworkScriptFixture::TearDown();
    }

    // Compares the whole log, so an unexpected extra event makes the wait run out instead of being
    // overlooked.
    bool waitLog(const std::string& expected, double bound = 5) {
        return runUntil([&] { return global("log") == expected; }, bound);
    }

    void connect(const FramePeer& peer) {
        run("assert(tcp:connectServer(onNet, '127.0.0.1', " + std::to_string(peer.port()) + ") == 1)");
        // Status 2 reports connecting and 0 connected; the script gets both under the name 'fail'.
        // Clearing the log afterwards lets each test expect only its own events.
        ASSERT_TRUE(waitLog("fail 2;fail 0;")) << global("log");
        run("log = ''");
    }
};

TEST_F(TcpHelperScriptTest, MessagesMakeTheRoundTripThroughTheEchoPeer) {
    FramePeer peer;
    connect(peer);
    // The second call shows the conversions: type 0x8001 becomes -32767, nid 4.9 becomes 4, and
    // the body ends at its zero byte. In the third, 70000 does not fit 16 bits and becomes 70000 -
    // 65536 = 4464.
    run("assert(tcp:sentMsg(7, 11, 22, 'abc') == 1)\n"
        "assert(tcp:sentMsg(0x8001, -3, 4.9, 'cut\\0here') == 1)\n"
        "assert(tcp:sentMsg(70000, 1, 2, '') == 1)");
    ASSERT_TRUE(waitLog("success 7 22 11 [abc];success -32767 4 -3 [cut];success 4464 2 1 [];"))
        << global("log");
    // The literal is split before abc because a hex escape takes all hex digits that follow it,
    // which would swallow the body. The size 15 keeps the zero bytes: 12 of header and 3 of body.
    EXPECT_EQ(peer.received(), std::string("\x0F\x00\x07\x00\x16\x00\x00\x00\x0B\x00\x00\x00"
                                           "abc",
                                           15) +
                                   FramePeer::frame(0x8001, 4, -3, "cut") +
                                   FramePeer::frame(70000, 2, 1, ""));

    run("tcp:disconnect()");
    EXPECT_TRUE(waitLog("success 7 22 11 [abc];success -32767 4 -3 [cut];success 4464 2 1 [];fail 3;"));
}

TEST_F(TcpHelperScriptTest, BodiesReachTheScriptCutAtTheirFirstZeroByte) {
    FramePeer peer(FramePeer::Mode::Silent);
    connect(peer);
    // All five body bytes go over the wire and count in the frame's length; the script still sees
    // just the two before the zero byte.
    peer.send(FramePeer::frame(5, 6, 7, std::string("ab\0cd", 5)));
    EXPECT_TRUE(waitLog("success 5 6 7 [ab];")) << global("log");
}

TEST_F(TcpHelperScriptTest, AResponseAndAStatusOfOneIntervalArriveResponseFirst) {
    FramePeer peer(FramePeer::Mode::Silent);
    connect(peer);
    cocos2d::CCDirector::sharedDirector()->stopAnimation();  // no frames until both are queued
    peer.send(FramePeer::frame(1, 2, 3, "last words"));
    peer.closeConnections();
    // The link state changes without any engine frame, so waiting for closed here leaves both the
    // response and the status queued. The empty log checked next proves that nothing was delivered
    // early.
    ASSERT_TRUE(runUntil([] { return TcpMgr::shared()->getLinkState() == kTcpClosed; }, 5));
    EXPECT_EQ(global("log"), "");
    cocos2d::CCDirector::sharedDirector()->startAnimation();
    EXPECT_TRUE(waitLog("success 1 2 3 [last words];fail 3;")) << global("log");
}

TEST_F(TcpHelperScriptTest, SentMsgRefusesABodyThatCanNeverBeWrittenAndTheLinkGoesOn) {
    FramePeer peer;
    connect(peer);
    cocos2d::CCLogCapture::clear();
    // With 12 header bytes, a body of 8180 makes 8192 bytes, one over the largest write, and
    // sentMsg answers 0. A body of 8179 makes exactly 8191 and passes. The peer must count two
    // frames, so the refused one was not sent.
    run("assert(tcp:sentMsg(1, 0, 0, string.rep('x', 8180)) == 0)\n"
        "assert(tcp:sentMsg(2, 0, 0, string.rep('y', 8179)) == 1)\n"
        "assert(tcp:sentMsg(3, 0, 0, 'after') == 1)");
    EXPECT_TRUE(cocos2d::CCLogCapture::contains("sentMsg refused"));
    const std::string big(8179, 'y');
    EXPECT_TRUE(waitLog("success 2 0 0 [" + big + "];success 3 0 0 [after];"));
    EXPECT_EQ(peer.frameCount(), 2u);
}

TEST_F(TcpHelperScriptTest, ANewHandlerReplacesTheOldOne) {
    FramePeer peer;
    connect(peer);
    // The id has to be read before the second connectServer replaces it; the end of the test looks
    // it up again.
    const int oldHandler = TcpHelper::newTcp()->getHandler();
    run("other = ''\n"
        "assert(tcp:connectServer(function(t) other = other .. t.name .. ';' end, '127.0.0.1', " +
        std::to_string(peer.port()) + ") == 1)");
    // Matches the end of the text, not all of it, since the old worker's closing status may come
    // before the two statuses of the new connection.
    ASSERT_TRUE(runUntil([&] { return global("other").ends_with("fail;fail;"); }, 5));
    run("tcp:sentMsg(1, 0, 0, 'x')");
    // The old worker's closing status may still arrive around the echo: look for the echo, not the last event.
    ASSERT_TRUE(runUntil([&] { return global("other").find("success;") != std::string::npos; }, 5));
    EXPECT_EQ(global("log"), "");
    // The replaced handler id is released from the registry.
    toluafix_get_function_by_refid(L, oldHandler);
    // An id that is no longer registered yields nil. The pop then restores the stack.
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(TcpHelperScriptTest, DecodeScramblesAndUnscramblesInScripts) {
    // A length of 0 or less gives an empty string, one past the end stops at the end, and 3.9
    // counts as 3. Decoding a prefix equals the prefix of the full result, so a byte's result does
    // not depend on the length asked for.
    run("s = 'a message body of some length'\n"
        "once = MsgEncodeHelper:decode(s, #s)\n"
        "assert(#once == #s and once ~= s)\n"
        "assert(MsgEncodeHelper:decode(once, #s) == s, 'not self-inverse')\n"
        "assert(MsgEncodeHelper:decode(s, 0) == '')\n"
        "assert(MsgEncodeHelper:decode(s, -1) == '')\n"
        "assert(MsgEncodeHelper:decode(s, 5) == once:sub(1, 5))\n"
        "assert(MsgEncodeHelper:decode(s, 1000) == once)\n"
        "assert(MsgEncodeHelper:decode(s, 3.9) == once:sub(1, 3))\n"
        // Zero bytes inside data are unscrambled too, so binary bodies make the round trip.
        "b = 'x\\0y\\0z'\n"
        "twice = MsgEncodeHelper:decode(MsgEncodeHelper:decode(b, #b), #b)\n"
        "assert(twice == b, 'zero bytes cut: ' .. #twice)");
    // A byte equal to its key byte scrambles to zero; the result keeps it.
    const std::string zeroMaker = MsgEncodeHelper::decode(std::string(1, '\0'), 1);
    // Since decode undoes itself, the result for a zero byte is the very byte that decodes to
    // zero.
    setGlobal("z", zeroMaker.substr(0, 1));
    run("r = MsgEncodeHelper:decode(z, 1)\n"
        "assert(#r == 1 and r:byte(1) == 0)");
}

TEST_F(TcpHelperScriptTest, BadArgumentsRaiseTheModuleErrors) {
    // tolua turns the "#f" form into "error in function 'NAME'." and the wrong argument.
    struct Case {
        const char* call;
        const char* error;
    };
    // Calls with a dot pass their first argument as self, which is how nil and a number get there.
    // The other rows have a missing, surplus or wrongly typed argument after a good self.
    const Case cases[] = {
        {"tcp:sentMsg(1, 2, 3)", "error in function 'sentMsg'."},
        {"tcp:sentMsg(1, 2, 3, 'x', 5)", "error in function 'sentMsg'."},
        {"tcp:sentMsg('a', 2, 3, 'x')", "error in function 'sentMsg'."},
        {"tcp:connectServer('nofunc', '127.0.0.1', 1)", "error in function 'connectServer'."},
        {"tcp:connectServer(onNet, '127.0.0.1')", "error in function 'connectServer'."},
        {"TcpHelper.disconnect(nil)", "invalid 'self' in function 'disconnect'"},
        {"TcpHelper.sentMsg(nil, 1, 2, 3, 'x')", "invalid 'self' in function 'sentMsg'"},
        {"TcpHelper.newTcp(1)", "error in function 'newTcp'."},
        {"MsgEncodeHelper:decode('abc')", "error in function 'decode'."},
        {"MsgEncodeHelper:decode({}, 1)", "error in function 'decode'."},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.call);
        // The pcall keeps the expected error inside the script. The assert catches the opposite
        // case, a bad call that went through.
        run(std::string("ok, err = pcall(function() ") + k.call + " end) assert(not ok)");
        EXPECT_NE(global("err").find(k.error), std::string::npos) << global("err");
    }
    // Without a worker, queued requests would stay in place, so an empty queue shows that no
    // rejected sentMsg left one behind.
    EXPECT_EQ(TcpMgr::shared()->popRequestMessage().size(), 0u);
}

}  // namespace
