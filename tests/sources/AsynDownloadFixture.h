#pragma once

// Runs package downloads the way the game does: the module opened on the engine's Lua state, scripts that
// create the objects and record their events, frames driven by the real frame driver on the main run loop,
// and a loopback HTTP peer.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/lua/tolua_fix.h"
#include "sources/AsynDownload.h"
#include "sources/AsynDownload_luabinding.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ScriptFixture.h"
#include "tests/support/TempDir.h"

namespace qz::test {

inline std::string patternBytes(std::size_t n, unsigned seed = 7) {
    std::string s(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<char>((i * seed + i / 251 + seed) & 0xFF);
    }
    return s;
}

class AsynDownloadScriptTest : public NetworkScriptFixture {
  protected:
    void SetUp() override {
        NetworkScriptFixture::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        cocos2d::extension::AsynDownload::TransferSettings settings;
        settings.probeTimeoutSeconds = 10;
        settings.connectTimeoutSeconds = 5;
        settings.lowSpeedTimeSeconds = 30;
        cocos2d::extension::AsynDownload::setTransferSettings(settings);

        luaopen_AsynDownload_luabinding(L);
        savedSearchPaths = cocos2d::CCFileUtils::sharedFileUtils()->getSearchPaths();
        cocos2d::CCDirector::sharedDirector()->startAnimation();
        setGlobal("DIR", dir.path() + "/");
        run("events = {}\n"
            "function record(e) events[#events + 1] = e end\n");
    }

    void TearDown() override {
        // Objects of this test go with the state; their workers, if any, end on their own.
        NetworkScriptFixture::TearDown();
        cocos2d::CCDirector::sharedDirector()->stopAnimation();
        cocos2d::CCFileUtils::sharedFileUtils()->setSearchPaths(savedSearchPaths);
        peer.release();
        cocos2d::extension::AsynDownload::setTransferSettings({});
    }

    std::vector<std::string> events() { return list("events"); }

    // The events without the progress ones.
    std::vector<std::string> outcome() {
        std::vector<std::string> out;
        for (const std::string& e : events()) {
            if (e.rfind("onDownLoad_", 0) != 0) {
                out.push_back(e);
            }
        }
        return out;
    }

    static bool isClosing(const std::string& e) {
        return e == "success" || e == "errorNetwork" || e == "ZIP_NOT_FOUND" || e == "errorUncompress" ||
               e == "errorFileNotFound";
    }

    // Runs frames until `count` closing events have arrived, then a few more frames so that anything posted
    // after them would show.
    bool waitForClosing(std::size_t count = 1, double bound = 20) {
        auto closings = [&] {
            std::size_t n = 0;
            for (const std::string& e : events()) {
                n += isClosing(e) ? 1 : 0;
            }
            return n;
        };
        const bool done = runUntil([&] { return closings() >= count; }, bound);
        runFrames(5);
        return done && closings() == count;
    }

    // Creates `dl` for URL and starts it; `started` holds startDownLoad's answer.
    void start(const std::string& url, const char* name = "dl") {
        setGlobal("URL", url);
        run(std::string(name) + " = AsynDownload:new_local(URL, DIR)\n" + name +
            ":registerScriptHandler(record)\n"
            "started = " +
            name + ":startDownLoad()\n");
    }

    TempDir dir{"asyn"};
    HttpPeer peer;
    std::vector<std::string> savedSearchPaths;
};

}  // namespace qz::test
