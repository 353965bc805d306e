#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/foundation/NSNotificationCenter.h"

namespace {

constexpr const char* kName = "kNetworkReachabilityChangedNotification";

struct Probe {
    int value = 0;
};
struct Other {};

class NotificationTest : public ::testing::Test {
  protected:
    void TearDown() override {
        center.removeAllObservers();
        EXPECT_EQ(center.observerCount(), 0u);
    }
    NSNotificationCenter& center = NSNotificationCenter::defaultCenter();
};

TEST_F(NotificationTest, RemovedDuringAPostIsNotCalledAndAddedWaitsForTheNext) {
    std::string heard;
    NSNotificationCenter::Token a = 0, c = 0, added = 0;
    a = center.addObserver(kName, {}, [&](const NSNotification&) {
        heard += "a";
        center.removeObserver(a);  // itself
        center.removeObserver(c);  // later in the list
        added = center.addObserver(kName, {}, [&](const NSNotification&) { heard += "n"; });
    });
    bool nested = false;
    center.addObserver(kName, {}, [&](const NSNotification& n) {
        heard += "b";
        if (nested) return;
        nested = true;
        center.postNotificationName(n.name);  // re-entry: a nested post of its own
    });
    c = center.addObserver(kName, {}, [&](const NSNotification&) { heard += "c"; });

    center.postNotificationName(kName);
    // a, b, then b's nested post reaches b and the observer a added, never the removed c.
    EXPECT_EQ(heard, "abbn");
    heard.clear();
    center.postNotificationName(kName);
    EXPECT_EQ(heard, "bn");
    EXPECT_NE(added, 0u);
}

TEST_F(NotificationTest, SenderFilterClassAndUserInfoObjects) {
    auto probe = std::make_shared<Probe>();
    probe->value = 7;
    auto other = std::make_shared<Other>();
    std::vector<NSNotification> all, fromProbe;
    center.addObserver(kName, {}, [&](const NSNotification& n) { all.push_back(n); });
    center.addObserver(kName, probe, [&](const NSNotification& n) { fromProbe.push_back(n); });

    Json::Value info;
    info["result"] = "success";
    center.postNotificationName(kName, probe, info, {{"record", other}});
    center.postNotificationName(kName, other);
    center.postNotificationName("another", probe);
    ASSERT_EQ(all.size(), 2u);
    ASSERT_EQ(fromProbe.size(), 1u);
    const NSNotification& n = fromProbe[0];
    ASSERT_TRUE(n.object.isKindOf<Probe>());
    EXPECT_EQ(n.object.as<Probe>()->value, 7);
    EXPECT_EQ(n.object.as<Other>(), nullptr);  // not the class it was posted as
    EXPECT_EQ(n.userInfo["result"].asString(), "success");
    EXPECT_EQ(n.userInfoObject<Other>("record"), other);
    EXPECT_EQ(n.userInfoObject<Probe>("record"), nullptr);
    EXPECT_TRUE(all[1].object.isKindOf<Other>());

    // A filter holds its sender weakly: once gone it never matches again, even at a reused address.
    probe.reset();
    center.postNotificationName(kName, std::make_shared<Probe>());
    EXPECT_EQ(fromProbe.size(), 1u);
}

struct Listener {
    int heard = 0;
    void changed(const NSNotification&) { ++heard; }
};

TEST_F(NotificationTest, WeakObserversAndObservationsGoAwayWithTheirOwners) {
    auto listener = std::make_shared<Listener>();
    center.addObserver(listener, &Listener::changed, kName);
    center.addObserver(listener, &Listener::changed, "second");
    int blockHeard = 0;
    {
        NSNotificationCenter::Observation scoped =
            center.observe(kName, {}, [&](const NSNotification&) { ++blockHeard; });
        center.postNotificationName(kName);
        NSNotificationCenter::Observation moved = std::move(scoped);
        center.postNotificationName(kName);
    }
    center.postNotificationName(kName);
    EXPECT_EQ(blockHeard, 2);
    EXPECT_EQ(listener->heard, 3);

    center.removeObserver(listener.get(), "second");
    center.postNotificationName("second");
    EXPECT_EQ(listener->heard, 3);

    listener.reset();
    center.postNotificationName(kName);  // the vanished observer is not called, and is dropped
    EXPECT_EQ(center.observerCount(kName), 0u);
}

TEST_F(NotificationTest, PostsAndRemovalsFromSeveralThreads) {
    std::atomic<int> heard{0};
    auto keep = center.observe(kName, {}, [&](const NSNotification&) { heard.fetch_add(1); });
    std::atomic<bool> stop{false};
    std::thread churn([&] {
        while (!stop.load()) {
            auto t = center.addObserver(kName, {}, [](const NSNotification&) {});
            center.removeObserver(t);
        }
    });
    std::thread poster([&] {
        for (int i = 0; i < 500; ++i) center.postNotificationName(kName);
    });
    for (int i = 0; i < 500; ++i) center.postNotificationName(kName);
    poster.join();
    stop = true;
    churn.join();
    EXPECT_EQ(heard.load(), 1000);
}

}  // namespace
