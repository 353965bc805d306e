// The click-event flush against the event-log and log-report peers over loopback HTTP: the background batch,
// a denied or expired background task, every pair of outcomes against the stored batch, and the resend after
// initialisation sharing one queue with the flush.
#include <gtest/gtest.h>

#include "runtime/foundation/JsonText.h"
#include "tests/orvel/FacadeFixture.h"

namespace {

using qz::test::HttpResponse;

Json::Value parsed(const std::string& text) {
    Json::Value v;
    qz::json::parse(text, v);
    return v;
}

Json::Value batchOf(const std::vector<std::string>& names) {
    Json::Value batch(Json::arrayValue);
    for (const auto& n : names) {
        Json::Value entry(Json::objectValue);
        entry["name"] = n;
        entry["acc"] = 1;
        entry["time"] = "1700000000";
        batch.append(entry);
    }
    return batch;
}

// The names of the entries a log report carried (its body is the batch as a JSON array).
std::vector<std::string> namesIn(const qz::test::HttpRequest& report) {
    std::vector<std::string> out;
    for (const auto& e : parsed(report.body)) out.push_back(e["name"].asString());
    return out;
}

class QqqPlatformFlushTest : public qz::test::FacadeTest {
  protected:
    Json::Value stored() { return NSUserDefaults::standardUserDefaults().objectForKey("eventReportLog"); }
    void enterBackground() {
        NSNotificationCenter::defaultCenter().postNotificationName(
            UIApplicationDidEnterBackgroundNotification);
    }
    void finishFlushes() {
        ASSERT_TRUE(platform->waitForReports(10));
        driver.settle();
    }
    std::shared_ptr<UIApplication> app = UIApplication::sharedApplication();
};

TEST_F(QqqPlatformFlushTest, EnteringTheBackgroundSendsTheBatchToBothPeersUnderABackgroundTask) {
    data->hitCountWithEventKey(0);
    data->hitCountWithEventKey(0);
    data->hitCountWithEventKey(3);
    const Json::Value batch = data->hitReportArray();
    // The event-log peer holds its answer: entering the background must not wait for it.
    HttpResponse held{200, {{"Content-Type", "text/plain"}}, "success"};
    held.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setEventLogResponse(held);

    app->simulateEnterBackground();
    EXPECT_EQ(data->hitReportArray().size(), 0u);
    EXPECT_NE(platform->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskCount(), 1u);

    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    peer.release();
    finishFlushes();
    EXPECT_EQ(platform->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskCount(), 0u);
    ASSERT_EQ(api.eventLogReports().size(), 1u);
    ASSERT_EQ(api.logReports().size(), 1u);
    EXPECT_EQ(parsed(api.logReports()[0].body), batch);
    EXPECT_NE(api.eventLogReports()[0].body.find(KGameData::eventName(3)), std::string::npos);
    EXPECT_TRUE(stored().isNull());
    EXPECT_TRUE(api.faults().empty()) << api.faults().front();
}

TEST_F(QqqPlatformFlushTest, ADeniedTaskSendsNothingAndKeepsTheClicks) {
    data->hitCountWithEventKey(1);
    app->setBackgroundTasksDenied(true);
    enterBackground();
    finishFlushes();
    EXPECT_EQ(data->hitReportArray().size(), 1u);
    EXPECT_EQ(platform->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_TRUE(api.eventLogReports().empty());
    EXPECT_TRUE(api.logReports().empty());
}

TEST_F(QqqPlatformFlushTest, AnExpiredTaskIsEndedOnceThoughTheSendStillCompletes) {
    data->hitCountWithEventKey(2);
    HttpResponse held{200, {{"Content-Type", "text/plain"}}, "success"};
    held.delivery = HttpResponse::Delivery::StallUntilRelease;
    api.setEventLogResponse(held);
    enterBackground();
    const UIBackgroundTaskIdentifier first = platform->backgroundTask();
    ASSERT_TRUE(peer.waitForStalled(1, std::chrono::seconds(10)));
    app->expireBackgroundTasks();
    EXPECT_EQ(platform->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskCount(), 0u);

    // A later task is not ended by the first one's completion.
    api.setEventLogResponse({200, {{"Content-Type", "text/plain"}}, "success"});
    data->hitCountWithEventKey(4);
    enterBackground();
    const UIBackgroundTaskIdentifier second = platform->backgroundTask();
    EXPECT_NE(second, first);
    peer.release();
    finishFlushes();
    EXPECT_EQ(platform->backgroundTask(), UIBackgroundTaskInvalid);
    EXPECT_EQ(app->backgroundTaskCount(), 0u);
    EXPECT_EQ(api.eventLogReports().size(), 2u);
}

TEST_F(QqqPlatformFlushTest, BothReportsMustSucceedOrTheBatchReplacesTheStoredOne) {
    struct Case {
        bool eventLogOk, logReportOk;
    };
    for (const Case c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        SCOPED_TRACE(std::string(c.eventLogOk ? "ok" : "fail") + "/" + (c.logReportOk ? "ok" : "fail"));
        NSUserDefaults::standardUserDefaults().setObject(batchOf({"old"}), "eventReportLog");
        api.setEventLogResponse({200, {{"Content-Type", "text/plain"}}, c.eventLogOk ? "success" : "fail"});
        api.setLogReportResponse({200,
                                  {{"Content-Type", "application/json"}},
                                  c.logReportOk ? R"({"state":true})" : R"({"state":false})"});
        const std::size_t eventLogs = api.eventLogReports().size(), logs = api.logReports().size();
        const Json::Value batch = batchOf({"new"});
        platform->sendEventReportWithArray(batch);
        // Each report goes out whatever the other's outcome.
        EXPECT_EQ(api.eventLogReports().size(), eventLogs + 1);
        EXPECT_EQ(api.logReports().size(), logs + 1);
        if (c.eventLogOk && c.logReportOk)
            EXPECT_TRUE(stored().isNull());
        else
            EXPECT_EQ(stored(), batch);
    }
    // An empty batch sends nothing and leaves the stored one.
    const std::size_t eventLogs = api.eventLogReports().size();
    platform->sendEventReportWithArray(Json::Value(Json::arrayValue));
    EXPECT_EQ(api.eventLogReports().size(), eventLogs);
    EXPECT_EQ(stored(), batchOf({"new"}));
    // An answer that is no JSON, or a closed connection, is a failure.
    api.setEventLogResponse({200, {{"Content-Type", "text/plain"}}, "success"});
    api.setLogReportResponse({200, {{"Content-Type", "text/plain"}}, "state: true"});
    platform->sendEventReportWithArray(batchOf({"x"}));
    EXPECT_EQ(stored(), batchOf({"x"}));
}

TEST_F(QqqPlatformFlushTest, TheResendAfterInitialisationAndTheFlushShareOneQueue) {
    // A stored batch, two initialisations that each queue its resend, and a flush of new clicks between them.
    NSUserDefaults::standardUserDefaults().setObject(batchOf({"stored"}), "eventReportLog");
    data->hitCountWithEventKey(5);
    initialise();
    enterBackground();
    initialise();
    finishFlushes();

    std::vector<std::vector<std::string>> sent;
    for (const auto& r : api.logReports()) sent.push_back(namesIn(r));
    EXPECT_EQ(sent, (std::vector<std::vector<std::string>>{{"stored"}, {KGameData::eventName(5)}}));
    EXPECT_EQ(api.eventLogReports().size(), 2u);
    EXPECT_TRUE(stored().isNull());

    // A failing resend keeps the batch for the next initialisation.
    NSUserDefaults::standardUserDefaults().setObject(batchOf({"again"}), "eventReportLog");
    api.setLogReportResponse({503, {{"Content-Type", "application/json"}}, "{}"});
    initialise();
    finishFlushes();
    EXPECT_EQ(stored(), batchOf({"again"}));
}

}  // namespace
