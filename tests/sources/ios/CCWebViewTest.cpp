// The web view overlay's lifecycle through its script module: real scripts, a GL view in a shown window and
// pages of a loopback HTTP peer, on the virtual clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/EAGLView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIWebView.h"
#include "runtime/uikit/UIWindow.h"
#include "sources/CCWebView.h"
#include "sources/CCWebView_luabinding.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/ScriptFixture.h"

namespace {

// Gives each test a GL view in a visible window, which is where the overlays put their web views,
// and a local HTTP peer for the pages. The clock, run loop, application and log capture are shared
// by the process, so they are set here and put back in TearDown.
class CCWebViewTest : public qz::test::NetworkScriptFixture {
  protected:
    void SetUp() override {
        NetworkScriptFixture::SetUp();
        Clock::useVirtual();
        NSRunLoop::mainRunLoop().reset();
        UIApplication::sharedApplication()->reset();
        nslog::beginCapture();
        nslog::setQuiet(true);
        // Deleting any CCWebView ends the current overlay, even one that never showed a page, so a
        // throwaway object is enough to clear it.
        delete new CCWebView();  // no current overlay left by an earlier test
        ASSERT_TRUE(peer.running()) << peer.error();
        // Each path serves its own name as content. /four exists too, although no test should
        // fetch it, so that a wrong request would succeed and show in the count.
        for (const char* path : {"/one", "/two", "/three", "/four"}) peer.addFile(path, path);
        setGlobal("PEER", peer.baseUrl());
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        glView = EAGLView::viewWithFrame(window->bounds(), kEAGLColorFormatRGBA8, GL_DEPTH24_STENCIL8_OES,
                                         false, nullptr, false, 0);
        window->addSubview(glView);
        window->makeKeyAndVisible();
        tolua_CCWebView_luabinding_open(L);
    }

    void TearDown() override {
        window->setHidden(true);
        glView.reset();
        window.reset();
        UIApplication::sharedApplication()->reset();
        nslog::setQuiet(false);
        nslog::endCapture();
        Clock::useReal();
        NetworkScriptFixture::TearDown();
    }

    // Keeps the order of the subviews, so the overlay shown first is at index 0. The shared
    // pointers keep a web view alive after its removal, which lets a test look at it afterwards.
    std::vector<std::shared_ptr<UIWebView>> webViews() const {
        std::vector<std::shared_ptr<UIWebView>> out;
        for (const auto& v : glView->subviews()) {
            if (auto web = std::dynamic_pointer_cast<UIWebView>(v)) out.push_back(web);
        }
        return out;
    }

    // Empty when the view's request has no URL.
    static std::string shown(const std::shared_ptr<UIWebView>& web) {
        return web->request().URL() ? web->request().URL()->absoluteString() : "";
    }

    // Tells that loading has ended, not that the right page came; the tests compare shown() for
    // that.
    bool loaded(const std::shared_ptr<UIWebView>& web) {
        return runUntil([&] { return !web->isLoading(); });
    }

    // Addresses handed to the system instead of being loaded in a web view.
    std::vector<std::string> opened() const { return UIApplication::sharedApplication()->openedURLs(); }

    qz::test::HttpPeer peer;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<EAGLView> glView;
};

TEST_F(CCWebViewTest, TwoOverlaysStayOnScreenAndOnlyTheSecondIsReached) {
    // Two objects with neighbouring frames, x from 0 to 200 and from 200 to 400. Showing the
    // second makes it the current overlay without taking the first off the screen.
    ASSERT_TRUE(run(R"(
        a = CCWebView:new()
        a:showWebView(PEER .. '/one', 0, 0, 200, 100)
        b = CCWebView:new()
        b:showWebView(PEER .. '/two', 200, 0, 200, 100)
    )"));
    auto views = webViews();
    ASSERT_EQ(views.size(), 2u);
    ASSERT_TRUE(loaded(views[0]) && loaded(views[1]));
    EXPECT_EQ(shown(views[0]), peer.url("/one"));
    EXPECT_EQ(shown(views[1]), peer.url("/two"));
    EXPECT_EQ(views[1]->frame(), CGRectMake(200, 0, 200, 100));
    EXPECT_EQ(views[1]->request().cachePolicy(), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_EQ(views[1]->request().timeoutInterval(), 60);

    // Any CCWebView reaches the current overlay, the second.
    ASSERT_TRUE(run("a:updateURL(PEER .. '/three')"));
    ASSERT_TRUE(loaded(views[1]));
    // The call was made on a but moved b's page: the current overlay is common to all CCWebView
    // objects and not tied to the one that is asked.
    EXPECT_EQ(shown(views[1]), peer.url("/three"));
    EXPECT_EQ(shown(views[0]), peer.url("/one"));
    ASSERT_TRUE(run("a:removeWebView()"));
    // Again called on a, and again it is the second view that goes. views still holds that view,
    // so its missing superview can be checked.
    EXPECT_EQ(webViews(), std::vector<std::shared_ptr<UIWebView>>{views[0]});
    EXPECT_FALSE(views[1]->superview());

    // Its web view gone, the overlay does nothing more; the first is out of reach.
    ASSERT_TRUE(run("b:removeWebView() b:updateURL(PEER .. '/four')"));
    EXPECT_EQ(webViews().size(), 1u);
    // A CCWebView that never showed a page still ends the current overlay.
    ASSERT_TRUE(run("CCWebView:new():delete() b:updateURL(PEER .. '/four') b:removeWebView()"));
    // No load under way and three GET requests in all mean that none of the updateURL calls for
    // /four did anything.
    EXPECT_FALSE(views[0]->isLoading());
    EXPECT_FALSE(views[1]->isLoading());
    EXPECT_EQ(peer.requestCount("GET"), 3u) << "/one, /two, /three";
    EXPECT_EQ(webViews().size(), 1u);

    // The first web view keeps its policy.
    EXPECT_TRUE(views[0]->followLink("open:" + peer.url("/four")));
    EXPECT_EQ(opened(), std::vector<std::string>{peer.url("/four")});
    EXPECT_EQ(shown(views[0]), peer.url("/one"));
    ASSERT_TRUE(run("a:delete() b:delete()"));
}

TEST_F(CCWebViewTest, ACollectedOverlaysPageKeepsItsLinkPolicy) {
    // new_local gives the object to the collector, and the end of the do block drops the last
    // script reference. The first collection runs the finalizer, the second frees the memory. What
    // remains is the page on screen.
    ASSERT_TRUE(run(R"(
        do
            local w = CCWebView:new_local()
            w:showWebView(PEER .. '/one', 10, 10, 300, 200)
        end
        collectgarbage('collect')
        collectgarbage('collect')
        CCWebView():updateURL(PEER .. '/four')
    )"));
    auto views = webViews();
    ASSERT_EQ(views.size(), 1u);
    ASSERT_TRUE(loaded(views[0]));
    EXPECT_EQ(shown(views[0]), peer.url("/one")) << "no current overlay for the second CCWebView";
    // The link policy runs in this delegate, so without it the checks below would mean nothing.
    ASSERT_TRUE(views[0]->delegate()) << "the shown page's overlay lives on";

    // Four kinds of link: an "open:" web address goes to the system, the two with the orvel-1001
    // scheme are neither opened nor loaded, and the relative /three loads in place, resolved
    // against /one.
    EXPECT_TRUE(views[0]->followLink("open:" + peer.url("/two")));
    EXPECT_TRUE(views[0]->followLink("open:orvel-1001://safepay?resultStatus=9000"));
    EXPECT_TRUE(views[0]->followLink("orvel-1001://safepay?resultStatus=9000"));
    EXPECT_FALSE(views[0]->isLoading());
    EXPECT_EQ(opened(), std::vector<std::string>{peer.url("/two")});
    EXPECT_TRUE(views[0]->followLink("/three"));
    ASSERT_TRUE(loaded(views[0]));
    EXPECT_EQ(shown(views[0]), peer.url("/three"));
    // The links that were stopped leave no trace in the history.
    EXPECT_EQ(views[0]->historyURLs(), (std::vector<std::string>{peer.url("/one"), peer.url("/three")}));

    // The policy's log lines.
    const auto lines = nslog::captured();
    // Looks for part of a line, so whatever the log puts around the text does not matter.
    auto has = [&](const std::string& line) {
        for (const auto& l : lines) {
            if (l.find(line) != std::string::npos) return true;
        }
        return false;
    };
    EXPECT_TRUE(has("url =open:" + peer.url("/two"))) << testing::PrintToString(lines);
    EXPECT_TRUE(has("mainUrl => " + peer.url("/three"))) << testing::PrintToString(lines);
}

}  // namespace
