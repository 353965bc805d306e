// The URL loading classes and the HTTP client against a real loopback HTTP(S) peer: redirects, stalls, the size
// cap, TLS trust, cancellation (also with the outcome already queued) and synchronous sends from a worker.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/foundation/HttpClientRequest.h"
#include "runtime/foundation/HttpCore.h"
#include "runtime/foundation/NSError.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLConnection.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/foundation/URLEscaping.h"
#include "tests/support/HttpPeer.h"
#include "tests/support/TestCertificates.h"

namespace {

using qz::test::HttpPeer;
using qz::test::HttpRequest;
using qz::test::HttpResponse;
using qz::test::TestCertificates;

// What a completion block received, kept for the test to inspect. The optional tells an absent
// body from an empty one.
struct Result {
    bool done = false;
    std::shared_ptr<const NSHTTPURLResponse> response;
    std::optional<std::string> data;
    std::shared_ptr<const NSError> error;
};

class URLLoading : public ::testing::Test {
  protected:
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    HttpPeer peer;

    void SetUp() override {
        loop.reset();
        ASSERT_TRUE(peer.running()) << peer.error();
    }
    void TearDown() override {
        // Lets go of answers still held by a stalling handler, so that none stays pending when the
        // peer is destroyed.
        peer.release();
        loop.reset();
    }

    // The default of 5 seconds is shorter than the 10 seconds send() waits, so a stuck request
    // shows up as a time-out error, not as a wait that never completed.
    static NSURLRequest request(const std::string& url, double timeout = 5) {
        NSURLRequest r(NSURL::URLWithString(url));
        r.setTimeoutInterval(timeout);
        return r;
    }

    Result send(const NSURLRequest& r) {
        // Shared with the block by value: if the wait below gives up, a late answer still has a
        // live object to write to.
        auto result = std::make_shared<Result>();
        NSURLConnection::sendAsynchronousRequest(r, [result](auto& response, auto& data, auto& error) {
            result->done = true;
            result->response = response;
            result->data = data;
            result->error = error;
        });
        // The completion block is delivered through the main run loop, so this thread must keep
        // running it instead of blocking.
        EXPECT_TRUE(loop.runUntil([&] { return result->done; }, 10));
        return *result;
    }

    // Runs the loop until what was posted so far has run.
    void drain() {
        // Each pass reports how much it ran. A block may post another one, so passes repeat until
        // one finds nothing, and the zero wait keeps an idle pass from blocking.
        while (loop.runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }
};

TEST_F(URLLoading, PostCarriesMethodHeadersBodyAndTheEscapedTarget) {
    peer.addResponse("/api/", HttpResponse{201, {{"X-Answer", "yes"}}, "created"});
    // Only the query is escaped here. The typed %3A becomes %253A, "#" becomes %23, and the space
    // becomes %20, so the peer decodes exactly the text that was typed.
    NSURLRequest r = request(peer.url("/api/") + qz::url::escapeURL("?v=%3A#x&n=\xC3\xA9 1"));
    r.setHTTPMethod("POST");
    r.setHTTPBody("{\"a\":1}");
    // Header names are compared without regard to case: this one is read back as "Content-Type",
    // and "X-Answer" as "x-answer".
    r.setValueForHTTPHeaderField("application/json", "Content-type");
    const Result res = send(r);
    ASSERT_FALSE(res.error) << res.error->localizedDescription();
    EXPECT_EQ(res.response->statusCode(), 201);
    EXPECT_EQ(res.response->valueForHTTPHeaderField("x-answer"), "yes");
    EXPECT_EQ(res.data, std::optional<std::string>("created"));

    ASSERT_EQ(peer.requestCount(), 1u);
    const HttpRequest got = peer.requests()[0];
    EXPECT_EQ(got.method, "POST");
    EXPECT_EQ(got.body, "{\"a\":1}");
    EXPECT_EQ(got.header("Content-Type"), "application/json");
    // An Expect header would ask the server for an interim answer before the body is sent, which
    // costs a wait when the server gives none.
    EXPECT_FALSE(got.hasHeader("Expect"));
    EXPECT_EQ(got.target, "/api/?v=%253A%23x&n=%C3%A9%201");
    EXPECT_EQ(got.queryValue("v"), "%3A#x");
    EXPECT_EQ(got.queryValue("n"), "\xC3\xA9 1");
}

TEST_F(URLLoading, HttpErrorStatusIsAnAnswerAndAnUnhandledRequestAnError) {
    peer.addErrorPage("/missing", 404);
    const Result res = send(request(peer.url("/missing")));
    // A status such as 404 means that the server did answer, so it arrives as a response with a
    // body. The error is kept for requests that got no usable answer.
    ASSERT_FALSE(res.error);
    EXPECT_EQ(res.response->statusCode(), 404);
    EXPECT_TRUE(res.data && !res.data->empty());

    EXPECT_FALSE(NSURLConnection::canHandleRequest(request("ftp://127.0.0.1/x")));
    EXPECT_FALSE(NSURLConnection::canHandleRequest(NSURLRequest(nullptr)));
    EXPECT_TRUE(NSURLConnection::canHandleRequest(request(peer.url("/"))));
    // Sending what canHandleRequest refuses still calls the completion block, with an error, so a
    // caller is not left waiting.
    const Result refused = send(request("file:///etc/passwd"));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), NSURLErrorUnsupportedURL);
    EXPECT_EQ(peer.requestCount(), 1u);  // the 404 only
}

TEST_F(URLLoading, RedirectsAtMostFiveAndNeverFromHttpsToHttp) {
    peer.addResponse("/r0", HttpResponse{200, {}, "end"});
    // Each path points to the one numbered below it, so /rN takes N redirects to reach /r0: /r5 is
    // just allowed and /r6 is one too many.
    for (int i = 1; i <= 6; ++i) peer.addRedirect("/r" + std::to_string(i), "/r" + std::to_string(i - 1));
    const Result five = send(request(peer.url("/r5")));
    ASSERT_FALSE(five.error);
    EXPECT_EQ(five.data, std::optional<std::string>("end"));
    // The response carries the address that finally answered, not the one requested.
    EXPECT_EQ(five.response->URL()->path(), "/r0");
    const Result six = send(request(peer.url("/r6")));
    ASSERT_TRUE(six.error);
    EXPECT_EQ(six.error->code(), NSURLErrorHTTPTooManyRedirects);

    auto secure = HttpPeer::https();
    secure->addRedirect("/down", peer.url("/r0"));
    secure->addRedirect("/up", secure->url("/ok"));
    secure->addResponse("/ok", HttpResponse{200, {}, "secure"});
    // The redirect chains above already reached this peer. Clearing them lets the zero count below
    // prove that the plain http target was never contacted.
    peer.clearRequests();
    NSURLRequest down = request(secure->url("/down"));
    // With the authority given, the certificate is accepted, so the failure can only come from the
    // step down to http.
    down.setTrustedAuthoritiesFile(TestCertificates::shared().caFile());
    const Result refused = send(down);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(peer.requestCount(), 0u);
    // Both ends are https here, so the redirect is followed: leaving encryption is what is
    // refused, not redirecting.
    NSURLRequest up = request(secure->url("/up"));
    up.setTrustedAuthoritiesFile(TestCertificates::shared().caFile());
    EXPECT_EQ(send(up).data, std::optional<std::string>("secure"));
}

TEST_F(URLLoading, HttpsTrustedOnlyThroughTheGivenAuthorities) {
    auto secure = HttpPeer::https();
    ASSERT_TRUE(secure->running()) << secure->error();
    secure->addResponse("/s", HttpResponse{200, {}, "tls"});
    NSURLRequest trusted = request(secure->url("/s"));
    // The peer's certificate comes from the test authority, which the system does not know. The
    // same address therefore works with this file and fails without it.
    trusted.setTrustedAuthoritiesFile(TestCertificates::shared().caFile());
    EXPECT_EQ(send(trusted).data, std::optional<std::string>("tls"));

    const Result refused = send(request(secure->url("/s")));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), NSURLErrorServerCertificateUntrusted);
    // A refused certificate leaves the data absent, not empty.
    EXPECT_FALSE(refused.data);
}

TEST_F(URLLoading, TimeOutBoundsAStalledAnswerAsynchronousAndSynchronous) {
    peer.addHandler("/stall", [](const HttpRequest&) {
        HttpResponse r{200, {}, "late"};
        r.delivery = HttpResponse::Delivery::StallUntilRelease;
        return r;
    });
    // The limit of 0.3 seconds ends the request long before the 10 second wait in send() would.
    const Result async = send(request(peer.url("/stall"), 0.3));
    ASSERT_TRUE(async.error);
    EXPECT_EQ(async.error->code(), NSURLErrorTimedOut);

    std::shared_ptr<const NSError> error;
    // The synchronous form returns no data on failure and puts the reason in the last argument.
    // The response argument may be null when it is not wanted.
    EXPECT_FALSE(NSURLConnection::sendSynchronousRequest(request(peer.url("/stall"), 0.3), nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), NSURLErrorTimedOut);
}

TEST_F(URLLoading, AnswersOverTheSizeCapFail) {
    const std::string big(4096, 'x');
    peer.addResponse("/len", HttpResponse{200, {}, big});
    // A chunked answer does not announce its total length, so the cap has to be applied to the
    // bytes as they arrive.
    peer.addResponse("/chunked", HttpResponse{200, {{"Transfer-Encoding", "chunked"}}, big});
    for (const char* path : {"/len", "/chunked"}) {
        NSURLRequest r = request(peer.url(path));
        r.setMaximumResponseBytes(1024);
        const Result res = send(r);
        ASSERT_TRUE(res.error) << path;
        EXPECT_EQ(res.error->code(), NSURLErrorDataLengthExceedsMaximum) << path;
        // The cap is inclusive: 4096 bytes pass a limit of 4096, while the limit of 1024 above
        // failed the same body.
        r.setMaximumResponseBytes(4096);
        EXPECT_EQ(send(r).data, std::optional<std::string>(big)) << path;
    }
    // A request that sets nothing accepts up to 16 MiB, which is 16777216 bytes, and waits up to
    // 60 seconds.
    EXPECT_EQ(NSURLRequest().maximumResponseBytes(), 16u * 1024 * 1024);
    EXPECT_EQ(NSURLRequest().timeoutInterval(), 60.0);
}

TEST_F(URLLoading, SynchronousSendFromAWorker) {
    peer.addResponse("/sync", HttpResponse{200, {}, "from worker"});
    std::optional<std::string> data;
    std::shared_ptr<const NSHTTPURLResponse> response;
    // The main thread is stuck in join() during the send and runs no loop, so the synchronous form
    // must finish without help from the main run loop.
    std::thread worker([&] { data = NSURLConnection::sendSynchronousRequest(request(peer.url("/sync")), &response, nullptr); });
    worker.join();
    EXPECT_EQ(data, std::optional<std::string>("from worker"));
    ASSERT_TRUE(response);
    EXPECT_EQ(response->statusCode(), 200);
}

// Writes the callbacks of both delegate interfaces into one list of strings, so a test can compare
// kind, order and content in a single check, and an empty list means that nothing was called.
class Recorder : public NSURLConnectionDelegate, public HttpClientRequestDelegate {
  public:
    std::vector<std::string> calls;
    void didReceiveResponse(NSURLConnection&, const NSHTTPURLResponse& r) override {
        calls.push_back("response " + std::to_string(r.statusCode()));
    }
    void didReceiveData(NSURLConnection&, const std::string& d) override { calls.push_back("data " + d); }
    void connectionDidFinishLoading(NSURLConnection&) override { calls.push_back("finish"); }
    void didFailWithError(NSURLConnection&, const NSError& e) override {
        calls.push_back("fail " + std::to_string(e.code()));
    }
    void requestFinished(HttpClientRequest& r) override {
        calls.push_back("finished " + std::to_string(r.responseStatusCode()) + " " + r.responseString());
    }
    void requestFailed(HttpClientRequest& r) override { calls.push_back("failed " + std::to_string(r.error()->code())); }
};

TEST_F(URLLoading, DelegateConnectionCallbacks) {
    peer.addResponse("/d", HttpResponse{200, {}, "body"});
    peer.addHandler("/close", [](const HttpRequest&) {
        // The peer accepts this request and then closes the connection without answering.
        HttpResponse r;
        r.delivery = HttpResponse::Delivery::CloseUnanswered;
        return r;
    });
    auto delegate = std::make_shared<Recorder>();
    // Only a weak reference is kept, so the connection has to hold itself alive until its last
    // callback.
    std::weak_ptr<NSURLConnection> running = NSURLConnection::connectionWithRequest(request(peer.url("/d")), delegate);
    ASSERT_TRUE(loop.runUntil([&] { return delegate->calls.size() == 3; }, 10));
    EXPECT_TRUE(running.expired());  // kept alive only while running
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"response 200", "data body", "finish"}));
    delegate->calls.clear();
    NSURLConnection::connectionWithRequest(request(peer.url("/close")), delegate);
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->calls.empty(); }, 10));
    // The failure is the only call: no response comes before it and no finish after it.
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"fail " + std::to_string(NSURLErrorNetworkConnectionLost)}));
}

TEST_F(URLLoading, ClientRequestDeliversToItsWeakDelegate) {
    // The 404 is deliberate: an HTTP error status still ends in requestFinished, and requestFailed
    // is left for transport errors.
    peer.addResponse("/c", HttpResponse{404, {}, "{\"code\":0}"});
    auto delegate = std::make_shared<Recorder>();
    auto r = HttpClientRequest::requestWithURL(NSURL::URLWithString(peer.url("/c")));
    r->setRequestMethod("POST");
    r->addRequestHeader("User-Agent", "first");
    // The same name in other capitals replaces the first value, so the peer sees a single "test
    // client".
    r->addRequestHeader("user-agent", "test client");
    r->setTimeOutSeconds(5);
    r->userInfo()["key"] = std::make_shared<int>(7);
    r->setDelegate(delegate);
    r->startAsynchronous();
    r->startAsynchronous();  // once only
    ASSERT_TRUE(loop.runUntil([&] { return !delegate->calls.empty(); }, 10));
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"finished 404 {\"code\":0}"}));
    // The cast must name the exact type that was stored, here a shared pointer to int, or any_cast
    // throws.
    EXPECT_EQ(*std::any_cast<std::shared_ptr<int>>(r->userInfo()["key"]), 7);
    ASSERT_EQ(peer.requestCount(), 1u);
    EXPECT_EQ(peer.requests()[0].method, "POST");
    EXPECT_EQ(peer.requests()[0].header("User-Agent"), "test client");

    // A delegate gone before the answer gets nothing, and nothing breaks.
    auto orphan = HttpClientRequest::requestWithURL(NSURL::URLWithString(peer.url("/c")));
    {
        // This is the only owner, and the request holds its delegate weakly, so the delegate is
        // gone at the closing brace, before the request starts.
        auto shortLived = std::make_shared<Recorder>();
        orphan->setDelegate(shortLived);
    }
    std::weak_ptr<HttpClientRequest> weak = orphan;
    orphan->startAsynchronous();
    orphan.reset();  // alive until delivered
    // No delegate is left to report the end, so the request's own release is the sign that
    // delivery took place.
    ASSERT_TRUE(loop.runUntil([&] { return weak.expired(); }, 10));
}

TEST_F(URLLoading, CancelledRequestNeverCallsBack) {
    peer.addHandler("/stall", [](const HttpRequest&) {
        HttpResponse r{200, {}, "late"};
        r.delivery = HttpResponse::Delivery::StallUntilRelease;
        return r;
    });
    peer.addResponse("/now", HttpResponse{200, {}, "now"});
    auto delegate = std::make_shared<Recorder>();

    // Before the answer.
    auto stalled = HttpClientRequest::requestWithURL(NSURL::URLWithString(peer.url("/stall")));
    stalled->setDelegate(delegate);
    stalled->startAsynchronous();
    // Waiting until the peer holds the request makes sure that the cancel hits one in flight, not
    // one still to be sent.
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(5)));
    // Read before cancelling, because the worker may post its outcome at any moment afterwards and
    // would then already be counted.
    const std::size_t beforeCancel = HttpCore::outcomesPosted();
    stalled->cancel();
    // Cancelling drops the delegate at once, so an outcome that arrives later has nobody to call.
    EXPECT_TRUE(stalled->delegate().expired());
    std::weak_ptr<HttpClientRequest> weakStalled = stalled;
    stalled.reset();
    peer.release();
    ASSERT_TRUE(loop.runUntil([&] { return weakStalled.expired(); }, 10));
    // The worker posts the cancellation on its own time: count it before counting the next request's outcome.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(beforeCancel + 1, 10));
    drain();

    // With its outcome already posted to the main run loop.
    const std::size_t posted = HttpCore::outcomesPosted();
    auto queued = HttpClientRequest::requestWithURL(NSURL::URLWithString(peer.url("/now")));
    queued->setDelegate(delegate);
    queued->startAsynchronous();
    // This wait does not run the loop, so the outcome is queued but not delivered, which is the
    // state the next cancel has to meet.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(posted + 1, 10));
    queued->cancel();
    std::weak_ptr<HttpClientRequest> weakQueued = queued;
    queued.reset();
    // The queued outcome still runs here and gives up the last reference to the request; it just
    // makes no call.
    drain();
    EXPECT_TRUE(weakQueued.expired());

    // A cancelled connection and a cancelled asynchronous send behave alike.
    auto connection = NSURLConnection::connectionWithRequest(request(peer.url("/now")), delegate);
    // The count was taken before the previous request, whose outcome was the first, so this
    // connection's outcome is the second.
    ASSERT_TRUE(HttpCore::waitForOutcomesPosted(posted + 2, 10));
    connection->cancel();
    drain();
    // The two cancelled requests and the connection shared this delegate, so an empty list covers
    // them together.
    EXPECT_TRUE(delegate->calls.empty());
}

}  // namespace
