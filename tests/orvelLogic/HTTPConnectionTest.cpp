// QxHTTPConnection against a real loopback HTTP server: one outcome per request on the main thread, none
// after cancel or the timer, and the delegate kept only while the request runs.
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "orvelLogic/Util/network/QxHTTPConnection.h"
#include "runtime/foundation/NSURL.h"
#include "tests/orvelLogic/IntegrationFixture.h"

namespace qz::test {
namespace {

// Records what a connection tells its delegate and compares it with what a local server did. The
// recorder turns both callbacks into Outcome entries, and the fixture's helpers run the loop until
// enough of them have arrived or a held answer has gone out. Tests also look at reference counts,
// since the connection and its delegate must be released when the request ends. The last test
// covers settings and the blocking form, which returns its answer and needs no delegate.
struct Outcome {
    bool finished;
    int code;
    std::string data, tag;
    bool onMainThread;
};

// Failures are stored without data and successes with code 0, so one comparison covers both kinds.
// The thread is noted inside the callback, the only moment at which it can be known.
class Recorder : public QxHTTPConnectionDelegate {
  public:
    std::vector<Outcome> outcomes;
    void didFailConnection(QxHTTPConnection&, std::int32_t code, const std::string& tag) override {
        outcomes.push_back({false, code, "", tag, NSRunLoop::isMainThread()});
    }
    void didFinishConnection(QxHTTPConnection&, const std::string& data, const std::string& tag) override {
        outcomes.push_back({true, 0, data, tag, NSRunLoop::isMainThread()});
    }
};

class HTTPConnection : public IntegrationFixture {
  protected:
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    // Runs the loop until `count` outcomes arrived, then until nothing else is queued.
    bool waitForOutcomes(std::size_t count) {
        // The wait ends at the wanted number or more. Draining the loop afterwards brings in a
        // surplus outcome if there is one, so tests can then demand an exact count.
        const bool ok = loop.runUntil([&] { return recorder->outcomes.size() >= count; }, 10);
        while (loop.runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
        return ok;
    }
    // Lets a stalled answer go out to a client that no longer listens, and handles whatever that queued.
    void releaseAndSettle() {
        // The server is first seen to hold no more stalled answers. The loop then runs until a
        // pass of 0.05 handles nothing, which gives an answer from another thread time to arrive.
        http.release();
        ASSERT_TRUE(http.waitForStalled(0, std::chrono::seconds(10)));
        while (loop.runOnce(NSDefaultRunLoopMode, 0.05) > 0) {
        }
    }
};

TEST_F(HTTPConnection, AnswersEmptyBodiesFailuresAndUnloadableUrls) {
    http.addResponse("/ok", HttpResponse{200, {}, "body"});
    http.addResponse("/empty", HttpResponse{200, {}, ""});
    http.addResponse("/closed", HttpResponse{200, {}, "", HttpResponse::Delivery::CloseUnanswered});
    struct Case {
        std::string url;
        bool finished;
        int code;
        std::string data;
    };
    // An answer with status 200 but an empty body is a failure with code -2. A closed connection,
    // a scheme that is not supported and an empty URL all give -1, and even the URLs that cannot
    // be loaded report through the delegate with their tag.
    const std::vector<Case> cases = {{http.url("/ok"), true, 0, "body"},
                                     {http.url("/empty"), false, -2, ""},
                                     {http.url("/closed"), false, -1, ""},
                                     {"ftp://127.0.0.1/x", false, -1, ""},
                                     {"", false, -1, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        recorder->outcomes.clear();
        QxHTTPConnection::defaultHTTPConnection()->sendAsyncRequest(c.url, "GET", "", "tag-1", recorder);
        ASSERT_TRUE(waitForOutcomes(1));
        ASSERT_EQ(recorder->outcomes.size(), 1u);
        const Outcome& o = recorder->outcomes[0];
        EXPECT_EQ(o.finished, c.finished);
        EXPECT_EQ(o.code, c.code);
        EXPECT_EQ(o.data, c.data);
        EXPECT_EQ(o.tag, "tag-1");
        EXPECT_TRUE(o.onMainThread);
    }
    // Refused: nobody listens on the port any more.
    std::string gone;
    {
        // The server lives only in this block. Its address is kept after it is gone, so a
        // connection to that port is refused.
        HttpPeer closed;
        gone = closed.url("/x");
    }
    recorder->outcomes.clear();
    QxHTTPConnection::defaultHTTPConnection()->sendAsyncRequest(gone, "POST", "b", "t", recorder);
    ASSERT_TRUE(waitForOutcomes(1));
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].code, -1);
}

TEST_F(HTTPConnection, TheTimerEndsTheRequestAndTheLateAnswerIsDropped) {
    http.addResponse("/slow", HttpResponse{200, {}, "late", HttpResponse::Delivery::StallUntilRelease});
    auto connection = QxHTTPConnection::defaultHTTPConnection();
    connection->setDefaultTimeout(5);
    connection->sendAsyncRequest(http.url("/slow"), "GET", "", "slow", recorder);
    std::weak_ptr<QxHTTPConnection> weak = connection;
    connection.reset();  // the running request keeps it
    // The clock moves only once the server holds the request, so the timer is tested against a
    // request that is really under way.
    ASSERT_TRUE(loop.runUntil([&] { return http.stalledNow() == 1; }, 10));
    // 4.9 seconds are within the limit of 5 and must report nothing; another 0.2 make 5.1 and must
    // report the failure.
    loop.advance(4.9);
    EXPECT_TRUE(recorder->outcomes.empty());
    loop.advance(0.2);
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_FALSE(recorder->outcomes[0].finished);
    EXPECT_EQ(recorder->outcomes[0].code, -1);
    EXPECT_EQ(recorder->outcomes[0].tag, "slow");
    // The test gave up its own pointer earlier, so an expired weak pointer shows that the ended
    // request no longer holds the connection.
    EXPECT_TRUE(weak.expired());
    releaseAndSettle();
    // A minute more, beyond the default limit of 30, would set off a timer left running. The use
    // count of 1 then shows that the delegate was let go as well.
    loop.advance(60);
    EXPECT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder.use_count(), 1);
}

TEST_F(HTTPConnection, CancelInFlightTellsNobodyAndLetsTheDelegateGo) {
    http.addResponse("/slow", HttpResponse{200, {}, "late", HttpResponse::Delivery::StallUntilRelease});
    auto connection = QxHTTPConnection::defaultHTTPConnection();
    connection->sendAsyncRequest(http.url("/slow"), "GET", "", "t", recorder);
    ASSERT_TRUE(loop.runUntil([&] { return http.stalledNow() == 1; }, 10));
    connection->cancel();
    EXPECT_EQ(connection->userInfo(), "");
    // The held answer is sent after the cancel, so an empty list shows that the late answer was
    // dropped and not merely still waiting.
    releaseAndSettle();
    EXPECT_TRUE(recorder->outcomes.empty());
    connection.reset();
    EXPECT_EQ(recorder.use_count(), 1);

    // A second request on a connection cancels the first: only the second is answered.
    http.addResponse("/ok", HttpResponse{200, {}, "second"});
    connection = QxHTTPConnection::defaultHTTPConnection();
    connection->sendAsyncRequest(http.url("/slow"), "GET", "", "first", recorder);
    ASSERT_TRUE(loop.runUntil([&] { return http.stalledNow() == 1; }, 10));
    // No cancel is called here; sending again does it. The first answer is released only after the
    // second has been reported, and the count must stay at one.
    connection->sendAsyncRequest(http.url("/ok"), "GET", "", "second", recorder);
    ASSERT_TRUE(waitForOutcomes(1));
    releaseAndSettle();
    ASSERT_EQ(recorder->outcomes.size(), 1u);
    EXPECT_EQ(recorder->outcomes[0].tag, "second");
    EXPECT_EQ(recorder->outcomes[0].data, "second");
}

TEST_F(HTTPConnection, SettingsAndTheSynchronousForm) {
    auto connection = QxHTTPConnection::defaultHTTPConnection();
    EXPECT_EQ(connection->defaultTimeout(), 30.0);
    // Zero and negative limits are ignored and the earlier value of 30 stays.
    connection->setDefaultTimeout(0);
    connection->setDefaultTimeout(-3);
    EXPECT_EQ(connection->defaultTimeout(), 30.0);
    connection->setDefaultTimeout(2.5);
    EXPECT_EQ(connection->defaultTimeout(), 2.5);
    EXPECT_NE(QxHTTPConnection::defaultHTTPConnection(), QxHTTPConnection::defaultHTTPConnection());

    // The text form escapes the whole URL once more; POST only for "POST".
    http.addResponse("/sync", HttpResponse{200, {}, "answer"});
    // The percent sign is itself escaped, so %41 becomes %2541 and is not read as a letter. The
    // space becomes %20 and the last character its three UTF-8 bytes, while ?, = and & keep their
    // meaning.
    EXPECT_EQ(connection->sendSyncRequest(http.url("/sync") + "?a=%41 b&c=测", "POST", "x"),
              std::optional<std::string>("answer"));
    // The method is compared with its case, so lower-case post is sent as GET.
    EXPECT_EQ(connection->sendSyncRequest(http.url("/sync"), "post", ""),
              std::optional<std::string>("answer"));
    auto requests = http.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "x");
    EXPECT_EQ(requests[0].target, "/sync?a=%2541%20b&c=%E6%B5%8B");
    EXPECT_EQ(requests[1].method, "GET");
    EXPECT_EQ(connection->sendSyncRequest("ftp://127.0.0.1/x", "GET", ""), std::nullopt);
    // The NSURL form sends as it stands, within its time-out.
    http.addResponse("/stall", HttpResponse{200, {}, "late", HttpResponse::Delivery::StallUntilRelease});
    // The limit of 0.3 passed here applies, not the 2.5 set on the connection. The server never
    // answers in that time, so the call comes back with no value.
    EXPECT_EQ(connection->sendSyncRequest(NSURL::URLWithString(http.url("/stall")), "GET", "", 0.3),
              std::nullopt);
}

}  // namespace
}  // namespace qz::test
