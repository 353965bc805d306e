/*
 * Loads pages into a web view from small local HTTP and HTTPS servers and checks the delegate
 * calls, history, errors and lifetime. The delegate writes every callback into one list, so a test
 * can compare the whole course of a load in order: the question whether to load, the start, then a
 * finish or a failure. Loads complete asynchronously, so each test has to wait for them before it
 * looks at the result. The fixture sets up the server, the delegate and the web view for every
 * test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "ListsFixture.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/UIWebView.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestCertificates.h"

using qz::test::HttpPeer;
using qz::test::HttpResponse;

namespace {

// Writes every callback down; refuses the addresses it is told to.
struct Pages : UIWebViewDelegate {
    std::vector<std::string> calls;
    std::vector<std::string> refuse;  // a URL containing one of these is refused
    // Keeps the last failure's code and is not cleared by a later success, so a load that should
    // succeed must be checked by its page or its calls.
    long errorCode = 0;
    bool shouldStartLoadWithRequest(UIWebView&, const NSURLRequest& r, UIWebViewNavigationType type) override {
        const std::string url = r.URL() ? r.URL()->absoluteString() : "";
        // The question is recorded before the answer is decided, so refused loads show up in the
        // list as well. In the tests the number is 5 for a load started by code, 0 for a followed
        // link and 2 for going back.
        calls.push_back("should " + std::to_string(type) + " " + url);
        for (const auto& r : refuse) {
            if (url.find(r) != std::string::npos) return false;
        }
        return true;
    }
    void webViewDidStartLoad(UIWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(UIWebView& w) override {
        // Uses the view's own request, so the entry also shows which page the view regards as
        // current when it finishes.
        calls.push_back("finish " + (w.request().URL() ? w.request().URL()->absoluteString() : std::string()));
    }
    void didFailLoadWithError(UIWebView&, const NSError& e) override {
        errorCode = e.code();
        calls.push_back("fail " + std::to_string(e.code()));
    }
};

NSURLRequest requestFor(const std::string& url, double timeout = 60) {
    NSURLRequest r(NSURL::URLWithString(url));
    // Local cache data is ignored so that a load really reaches the server, which the tests that
    // count requests depend on.
    r.setCachePolicy(NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    r.setTimeoutInterval(timeout);
    return r;
}

class WebViewTest : public ListsFixture {
  protected:
    void SetUp() override {
        // The base fixture comes first, because the content view used below belongs to it.
        ListsFixture::SetUp();
        ASSERT_TRUE(peer.running()) << peer.error();
        peer.addFile("/a", "<html>A</html>");
        peer.addFile("/b", "<html>B</html>");
        web = std::make_shared<UIWebView>(CGRectMake(20, 20, 400, 260));
        web->setScalesPageToFit(true);
        web->setDelegate(pages);
        content()->addSubview(web);
    }
    bool loaded(double bound = 10) {
        // True means only that loading has ended, be it with a page or an error, and false that
        // the time ran out. Callers have to check the outcome themselves.
        return driver.waitFor([&] { return !web->isLoading(); }, bound);
    }

    HttpPeer peer;
    // The web view does not keep its delegate alive, so the fixture holds it for the length of the
    // test.
    std::shared_ptr<Pages> pages = std::make_shared<Pages>();
    std::shared_ptr<UIWebView> web;
};

TEST_F(WebViewTest, ALoadAsksStartsAndFinishesWithTheURLKeepingTheRequestsPolicy) {
    ASSERT_EQ(web->subviews().size(), 1u);
    EXPECT_TRUE(std::dynamic_pointer_cast<UIScrollView>(web->subviews().front())) << "the inner scroll view";
    web->loadRequest(requestFor(peer.url("/a")));
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(pages->calls, (std::vector<std::string>{"should 5 " + peer.url("/a"), "start", "finish " + peer.url("/a")}));
    EXPECT_EQ(web->pageData(), "<html>A</html>");
    EXPECT_EQ(web->statusCode(), 200);
    EXPECT_EQ(web->request().cachePolicy(), NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
    EXPECT_DOUBLE_EQ(web->request().timeoutInterval(), 60);
    EXPECT_FALSE(web->canGoBack());
    EXPECT_NE(driver.dump().find("UIWebView frame=(20,20,400,260) url=\"" + peer.url("/a") + "\" status=200 history=1/1 fit"),
              std::string::npos);
    snapshotScreen();
}

TEST_F(WebViewTest, ARefusedLoadSendsNothingAndOnlyHttpAndHttpsAreFetched) {
    pages->refuse = {"itms-services:", "/a"};
    web->loadRequest(requestFor(peer.url("/a")));
    web->loadRequest(requestFor("itms-services://?action=download-manifest&url=" + peer.url("/m")));
    EXPECT_FALSE(web->isLoading());
    // The two entries are the two questions; a refused load reports neither a start nor a failure.
    EXPECT_EQ(pages->calls.size(), 2u) << "asked, nothing started";

    // Another scheme that the delegate lets through still fails without a fetch.
    pages->calls.clear();
    web->loadRequest(requestFor("file:///etc/passwd"));
    ASSERT_TRUE(loaded());
    // Once the delegate has agreed, the load counts as started, so it must also end with a
    // callback, here the code for an unsupported URL.
    EXPECT_EQ(pages->calls, (std::vector<std::string>{"should 5 file:///etc/passwd", "start", "fail -1002"}));
    EXPECT_EQ(peer.requestCount(), 0u);
}

TEST_F(WebViewTest, EveryRedirectHopIsPutToTheDelegate) {
    peer.addRedirect("/go", "/b");
    peer.addRedirect("/away", peer.url("/blocked"));
    web->loadRequest(requestFor(peer.url("/go")));
    ASSERT_TRUE(loaded());
    // The hop asks the delegate again but does not start again, so one start is matched by one
    // finish, and that finish names the final address.
    EXPECT_EQ(pages->calls, (std::vector<std::string>{"should 5 " + peer.url("/go"), "start", "should 5 " + peer.url("/b"),
                                                      "finish " + peer.url("/b")}));
    EXPECT_EQ(web->pageData(), "<html>B</html>");

    // A refused hop is never fetched; the load ends in failure (its start is balanced).
    pages->calls.clear();
    pages->refuse = {"/blocked"};
    web->loadRequest(requestFor(peer.url("/away")));
    ASSERT_TRUE(loaded());
    // This is the code for a cancelled load, the result of the delegate turning down the second
    // address.
    EXPECT_EQ(pages->calls.back(), "fail -999");
    for (const auto& r : peer.requests()) EXPECT_NE(r.path, "/blocked");
    EXPECT_EQ(web->request().URL()->absoluteString(), peer.url("/b")) << "the page shown stays";
}

TEST_F(WebViewTest, LinksBuildTheHistoryAndBackReturns) {
    peer.addErrorPage("/missing", 404);
    web->loadRequest(requestFor(peer.url("/a")));
    ASSERT_TRUE(loaded());
    ASSERT_EQ(run("web-follow class=UIWebView /b\nweb-wait class=UIWebView\nweb-expect-url class=UIWebView " + peer.url("/b")),
              "ok");
    // The first load filled entries 0 to 2 with its question, start and finish, so the link's
    // question is entry 3 and that of going back is entry 6.
    EXPECT_EQ(pages->calls[3], "should 0 " + peer.url("/b")) << "a link click";
    EXPECT_TRUE(web->canGoBack());
    ASSERT_EQ(run("web-back class=UIWebView\nweb-wait class=UIWebView 5\nweb-expect-url class=UIWebView " + peer.url("/a")),
              "ok");
    EXPECT_EQ(pages->calls[6], "should 2 " + peer.url("/a"));
    EXPECT_FALSE(web->canGoBack());
    EXPECT_TRUE(web->canGoForward());
    // One request each for the first page, the linked page and the return to the first.
    EXPECT_EQ(peer.requestCount(), 3u) << "back loads the page again";

    // A missing page finishes like any other answer and replaces the forward history.
    web->followLink("missing");
    ASSERT_TRUE(loaded());
    EXPECT_EQ(web->statusCode(), 404);
    EXPECT_EQ(pages->calls.back(), "finish " + peer.url("/missing"));
    // The view stood at the first of two entries, so the new page takes the place of /b, which lay
    // ahead of it.
    EXPECT_EQ(web->historyURLs(), (std::vector<std::string>{peer.url("/a"), peer.url("/missing")}));
    // The first step back reaches /a, the start of the history, so the second one has nowhere to
    // go.
    EXPECT_EQ(run("web-back class=UIWebView\nweb-wait class=UIWebView\nweb-back class=UIWebView"),
              "step 3 (web-back class=UIWebView): the web view has no page to go back to");
}

TEST_F(WebViewTest, AClosedPortFailsAndAStalledPeerTimesOut) {
    int closedPort = 0;
    {
        // This server lives only for the block. It supplies a port number on which nothing listens
        // once it is gone.
        HttpPeer gone;
        closedPort = gone.port();
    }
    web->loadRequest(requestFor("http://127.0.0.1:" + std::to_string(closedPort) + "/a"));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(pages->errorCode, NSURLErrorCannotConnectToHost);

    HttpResponse stall;
    stall.delivery = HttpResponse::Delivery::StallUntilRelease;
    peer.addResponse("/slow", stall);
    // The request gives up after 0.3 seconds, well within the 10 that loaded() allows, so it is
    // the request's own timeout that ends the wait.
    web->loadRequest(requestFor(peer.url("/slow"), 0.3));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(pages->errorCode, NSURLErrorTimedOut);
    EXPECT_EQ(pages->calls.back(), "fail -1001");
    // Lets the held response go, so that the server is not left with a stalled connection when the
    // fixture ends.
    peer.release();
}

TEST_F(WebViewTest, TlsPeersAreVerified) {
    auto secure = HttpPeer::https();
    ASSERT_TRUE(secure->running()) << secure->error();
    secure->addFile("/s", "secure");
    web->loadRequest(requestFor(secure->url("/s")));
    ASSERT_TRUE(loaded());
    EXPECT_EQ(pages->errorCode, NSURLErrorServerCertificateUntrusted) << "an authority the system does not know";

    NSURLRequest trusted = requestFor(secure->url("/s"));
    // The extra authority is set on this one request, and the same address that has just failed
    // now loads.
    trusted.setTrustedAuthoritiesFile(qz::test::TestCertificates::shared().caFile());
    web->loadRequest(trusted);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(web->pageData(), "secure");
}

TEST_F(WebViewTest, RemovedMidLoadOrWithItsDelegateGoneNobodyIsCalled) {
    HttpResponse stall;
    stall.delivery = HttpResponse::Delivery::StallUntilRelease;
    peer.addResponse("/slow", stall);
    web->loadRequest(requestFor(peer.url("/slow")));
    // Waits until the server is holding the request, so that the view is really removed in the
    // middle of a load.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    std::weak_ptr<UIWebView> weak = web;
    web->removeFromSuperview();
    web.reset();
    // The fixture and the parent view have both let go, so this fails if the running load still
    // holds the view.
    EXPECT_TRUE(weak.expired());
    peer.release();
    driver.wait(0.2);
    // The condition is never true, so this keeps the driver waiting for the full time and gives a
    // late callback the chance to show up.
    driver.waitFor([] { return false; }, 0.2);
    EXPECT_EQ(pages->calls, (std::vector<std::string>{"should 5 " + peer.url("/slow"), "start"}));

    // A delegate that dies mid-load is not called either.
    web = std::make_shared<UIWebView>(CGRectMake(0, 0, 100, 100));
    content()->addSubview(web);
    std::weak_ptr<Pages> gone;
    {
        auto shortLived = std::make_shared<Pages>();
        gone = shortLived;
        web->setDelegate(shortLived);
        // The delegate's only strong reference ends with this block, before the load has been
        // waited for.
        web->loadRequest(requestFor(peer.url("/a")));
    }
    EXPECT_TRUE(gone.expired());
    ASSERT_TRUE(loaded());
    // The load runs to its end without a delegate; only the callbacks are left out.
    EXPECT_EQ(web->pageData(), "<html>A</html>");
}

TEST_F(WebViewTest, AStringLoadsAsAPageOfItsOwn) {
    web->loadRequest(requestFor(peer.url("/a")));
    ASSERT_TRUE(loaded());
    web->loadHTMLString("", nullptr);
    // Even a page that needs no network is loaded asynchronously, so it must be waited for like
    // the others.
    EXPECT_TRUE(web->isLoading());
    ASSERT_TRUE(loaded());
    EXPECT_EQ(pages->calls.back(), "finish about:blank");
    EXPECT_TRUE(web->canGoBack());
    // The one request belongs to the first page; the string became a history entry without the
    // server being asked.
    EXPECT_EQ(peer.requestCount(), 1u);
}

}  // namespace
