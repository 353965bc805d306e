/*
 * Checks the shared KGameData object: the cipher values it derives from a random text, the click
 * counts it gathers for reports, and the position text it keeps. The tests work on one
 * process-wide instance, so SetUp clears the counts and ids left in it, and TearDown puts back the
 * clock, location service and run loop they replace. Time and positions are fed in by the tests,
 * which makes the expected texts exact. A last test checks that a copied KMenuItem is independent
 * of its source.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KMenuItem.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/JsonValue.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSRunLoop.h"

namespace {

class KGameDataTest : public ::testing::Test {
  protected:
    void SetUp() override {
        data->takeHitReportArray();
        data->setFromId("");
        data->setGameId("");
        data->setMyLocation("");
    }
    void TearDown() override {
        data->takeHitReportArray();
        // Without an argument a new random text is drawn, so a text fixed by one test does not
        // carry over into the next.
        data->resetRand();
        CLLocationManager::reset();
        NSDate::useSystemTime();
        Clock::useReal();
        NSRunLoop::mainRunLoop().reset();
    }
    void drain() {
        // One pass may queue more work, so passes repeat until one handles nothing. The timeout of
        // 0 keeps the last pass from waiting.
        while (NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0) > 0) {
        }
    }
    std::shared_ptr<KGameData> data = KGameData::shareInstance();
};

// Known answers of the openssl command line: MD5 of "abcdefghij" is a925576942e94b2ef57a066101b48876.
TEST_F(KGameDataTest, ParameterCipherFromTheRandomText) {
    data->resetRand("abcdefghij");
    EXPECT_EQ(data->s(), "abcdefghij");
    // The key is the second digit of each MD5 byte: a9 25 57 69 gives 9579, and so on to 16
    // characters. The IV is the key read backwards.
    EXPECT_EQ(data->key(), "957929be5a611486");
    EXPECT_EQ(data->iv(), "684116a5eb929759");
    // Even an empty text enciphers to a whole block of 16 bytes, 32 digits.
    EXPECT_EQ(data->encrypt(""), "4110141197d44351a0a0bad79189e1f5");
    EXPECT_EQ(data->decrypt("20048ea39a3d631a36bb2e60298954a0"), "0|1001");
    EXPECT_FALSE(data->decrypt("20048ea39a3d631a36bb2e60298954a"));   // 15 bytes and a digit
    EXPECT_FALSE(data->decrypt("20048ea39a3d631a36bb2e60298954az"));  // no hexadecimal digit

    // k is made anew on each read; its setter changes nothing.
    data->setFromId("0");
    data->setGameId("1001");
    data->setK("stale");
    EXPECT_EQ(data->k(), "20048ea39a3d631a36bb2e60298954a0");
    data->resetRand("another");
    EXPECT_NE(data->k(), "20048ea39a3d631a36bb2e60298954a0");
    // The same ids under a new text give another cipher text, which still opens because decrypt
    // follows the current text too.
    EXPECT_EQ(data->decrypt(data->k()), "0|1001");
    // The list's items are run together behind one more bar. An empty list still adds that bar,
    // unlike the call without a list.
    EXPECT_EQ(data->decrypt(data->k({"7", "x"})), "0|1001|7x");
    EXPECT_EQ(data->decrypt(data->k(std::vector<std::string>{})), "0|1001|");

    // Without a text: ten characters of [0-9a-z], and the key and IV follow from them.
    data->resetRand();
    std::string s = data->s();
    ASSERT_EQ(s.size(), 10u);
    EXPECT_EQ(s.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos);
    std::string h = Crypto::md5Hex(s), key;
    for (std::size_t i = 1; i < 32; i += 2) key += h[i];
    EXPECT_EQ(data->key(), key);
    EXPECT_EQ(data->iv(), std::string(key.rbegin(), key.rend()));
}

TEST_F(KGameDataTest, ClicksCountPerNameOnTheVirtualClock) {
    Clock::useVirtual();
    NSDate::setNow(1400000000.75);
    data->hitCountWithEventKey(3);
    Json::Value first = data->hitReportArray();
    ASSERT_EQ(first.size(), 1u);
    // The count starts as a number and becomes a text once the same name is hit again, so readers
    // of a batch must accept both.
    EXPECT_TRUE(first[0]["acc"].isIntegral());  // the number 1 at first
    EXPECT_EQ(first[0]["acc"].asInt(), 1);
    NSRunLoop::mainRunLoop().advance(5);
    data->hitCountWithEventKey(3);
    data->hitCountWithEventKey(3);
    data->hitCountWithEventKey(11);
    data->hitCountWithEventKey(10);

    // Entries stand in order of their first click, so the unnamed key 11 comes before 10. The
    // first entry counts 1 + 2 = 3 and keeps the time of its first click, although the later two
    // came five seconds on. Fractions are cut: 1400000005.75 becomes 1400000005.
    Json::Value batch = data->takeHitReportArray();
    ASSERT_EQ(batch.size(), 3u);
    EXPECT_EQ(batch[0]["name"], "礼包(浮标)点击");
    EXPECT_EQ(batch[0]["acc"], "3");
    EXPECT_EQ(batch[0]["time"], "1400000000");
    EXPECT_EQ(batch[1]["name"], "");
    EXPECT_EQ(batch[1]["time"], "1400000005");
    EXPECT_EQ(batch[2]["name"], "攻略(视图)点击");
    // Taking the batch also empties it.
    EXPECT_EQ(data->hitReportArray().size(), 0u);

    EXPECT_EQ(KGameData::eventName(0), "浮标点击");
    EXPECT_EQ(KGameData::eventName(6), "账户(视图)点击");
    EXPECT_EQ(KGameData::eventName(-1), "");
}

TEST_F(KGameDataTest, TakingTheBatchOnAnotherThreadLosesAndDoublesNothing) {
    constexpr int kClicks = 3000;
    std::atomic<bool> done{false};
    std::map<std::string, long long> taken;
    // Only the flusher calls this until it is joined, and the main thread only afterwards, so the
    // map needs no lock.
    auto add = [&taken](const Json::Value& batch) {
        for (const auto& entry : batch)
            taken[entry["name"].asString()] += qz::json::longLongValue(entry["acc"]);
    };
    std::thread flusher([&] {
        while (!done.load()) add(data->takeHitReportArray());
    });
    for (int i = 0; i < kClicks; ++i) {
        data->hitCountWithEventKey(i % 3);
        (void)data->fromId();  // what the reports read meanwhile
    }
    done = true;
    flusher.join();
    // The flusher may see the flag before it has taken the last clicks, so the rest is collected
    // here. Each of the three names must then total 3000 / 3 = 1000.
    add(data->takeHitReportArray());
    for (int key = 0; key < 3; ++key) EXPECT_EQ(taken[KGameData::eventName(key)], kClicks / 3);
}

TEST_F(KGameDataTest, LocationLookups) {
    // Disabled: no updates, 0 and 0.
    data->getCurrentLocation();
    ASSERT_TRUE(data->locationManager());
    EXPECT_FALSE(data->locationManager()->isUpdating());
    EXPECT_EQ(data->myLocation(), "0.000000,0.000000");

    // Enabled: the last known position at once, then the update, which ends the lookup.
    CLLocationManager::setServicesEnabled(true);
    CLLocationManager::setLastKnownLocation(CLLocation{31.25, 121.5});
    // Holding the old manager keeps its address in use, so the comparison below proves that a new
    // one was made.
    auto previous = data->locationManager();
    data->getCurrentLocation();
    auto manager = data->locationManager();
    EXPECT_NE(manager, previous);
    EXPECT_TRUE(manager->isUpdating());
    EXPECT_EQ(manager->distanceFilter, 100);
    EXPECT_EQ(manager->desiredAccuracy, CLLocationManager::kCLLocationAccuracyBest);
    EXPECT_FALSE(manager->authorizationRequested());
    // The text puts longitude first, while CLLocation is built with latitude first: {31.25, 121.5}
    // reads 121.500000,31.250000.
    EXPECT_EQ(data->myLocation(), "121.500000,31.250000");
    CLLocationManager::deliverLocation(CLLocation{30.5, 120.125});
    // The delivered position is expected only after the main run loop has been drained.
    drain();
    EXPECT_EQ(data->myLocation(), "120.125000,30.500000");
    EXPECT_FALSE(manager->isUpdating());

    // An error ends the lookup and keeps the text.
    data->getCurrentLocation();
    CLLocationManager::deliverError("denied");
    drain();
    EXPECT_FALSE(data->locationManager()->isUpdating());
    EXPECT_EQ(data->myLocation(), "120.125000,30.500000");

    // The older single-location callback.
    data->getCurrentLocation();
    // The new position is the first of the two passed. The lookup just started must be stopped by
    // this callback as well.
    data->didUpdateToLocation(*data->locationManager(), CLLocation{-1, -2}, CLLocation{});
    EXPECT_EQ(data->myLocation(), "-2.000000,-1.000000");
    EXPECT_FALSE(data->locationManager()->isUpdating());
}

TEST(KMenuItemTest, DefaultsAndCopiesAreSeparate) {
    KMenuItem item;
    EXPECT_EQ(item.index, 0);
    EXPECT_TRUE(item.show);
    EXPECT_EQ(item.title, "");
    item.title = "账户";
    auto copy = item.copy();
    copy->title = "客服";
    EXPECT_EQ(item.title, "账户");
}

}  // namespace
