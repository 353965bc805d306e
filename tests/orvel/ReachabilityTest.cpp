/*
 * Checks how network reachability flags become a status, a one-digit network code, a debug log
 * line and change notifications. The tests script flags into SCNetworkReachability, either
 * generally or for one named target, and then ask a Reachability probe or PublicKit for the
 * result. The scripted flags, the debug switch, the log capture, the main run loop and the
 * notification center are shared by the whole process, so the fixture sets them up and clears them
 * around each test. Notifications are looked for after the run loop has been drained.
 */
#include <gtest/gtest.h>
#include <netinet/in.h>

#include <optional>
#include <string>
#include <vector>

#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/libs/Reachability.h"
#include "qz/BuildSettings.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSRunLoop.h"

namespace {

// The names are the letters the log line prints for the same flags, in the same order, so case
// matters: c is connection required and C is on traffic, while d is direct and D is on demand.
constexpr std::uint32_t W = kSCNetworkReachabilityFlagsIsWWAN, R = kSCNetworkReachabilityFlagsReachable,
                        t = kSCNetworkReachabilityFlagsTransientConnection,
                        c = kSCNetworkReachabilityFlagsConnectionRequired,
                        C = kSCNetworkReachabilityFlagsConnectionOnTraffic,
                        i = kSCNetworkReachabilityFlagsInterventionRequired,
                        D = kSCNetworkReachabilityFlagsConnectionOnDemand,
                        l = kSCNetworkReachabilityFlagsIsLocalAddress, d = kSCNetworkReachabilityFlagsIsDirect;

class ReachabilityTest : public ::testing::Test {
  protected:
    void SetUp() override {
        loop.reset();
        nslog::setQuiet(true);
        nslog::beginCapture();
        // The flag lines are written in debug mode only, so the log checks would find nothing
        // without this.
        KGameData::shareInstance()->setDebug(true);
    }
    // Undoes the shared state, including scripted flags, refused hosts and leftover observers,
    // which would otherwise reach the next test.
    void TearDown() override {
        KGameData::shareInstance()->setDebug(false);
        nslog::endCapture();
        nslog::setQuiet(false);
        loop.reset();
        SCNetworkReachability::reset();
        NSNotificationCenter::defaultCenter().removeAllObservers();
    }
    // The condition is never true, so the loop runs until its 0.01 limit and delivers what is
    // waiting. Checking that nothing arrived needs this full wait.
    void drain() { loop.runUntil([] { return false; }, 0.01); }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
};

TEST_F(ReachabilityTest, FlagsGiveStatusAndNetworkCode) {
    struct Case {
        // An empty optional stands for flags that cannot be read, which is a different input from
        // readable flags of 0, though both end as not reachable.
        std::optional<std::uint32_t> flags;
        NetworkStatus status;
        const char* net;
    };
    // Reachable is needed for any connection. The transient status needs both c and t besides W:
    // either one alone stays plain mobile. Without W, a required connection counts as Wi-Fi if
    // traffic or demand can open it, and adding i to the demand case turns it back to not
    // reachable.
    const std::vector<Case> cases = {
        {R | d, ReachableViaWiFi, "3"},              // Wi-Fi
        {R | W | c | t, ReachableViaWWANTransient, "1"},
        {R | W, ReachableViaWWAN, "2"},
        {R | W | c, ReachableViaWWAN, "2"},          // mobile, not transient
        {R | W | t, ReachableViaWWAN, "2"},
        {0, NotReachable, "4"},
        {W | c | t, NotReachable, "4"},              // mobile bits without reachable
        {R | c, NotReachable, "4"},                  // a connection must be made by hand
        {R | c | C, ReachableViaWiFi, "3"},          // made on traffic
        {R | c | D, ReachableViaWiFi, "3"},          // made on demand
        {R | c | D | i, NotReachable, "4"},          // on demand, but the user must step in
        {std::nullopt, NotReachable, "4"},           // unreadable
    };
    for (const auto& k : cases) {
        // Set generally rather than for probe.test, because PublicKit asks through a probe of its
        // own and must see the same flags.
        SCNetworkReachability::setFlags(k.flags);
        auto probe = Reachability::reachabilityWithHostName("probe.test");
        ASSERT_TRUE(probe);
        EXPECT_EQ(probe->currentReachabilityStatus(), k.status) << k.flags.value_or(0xffffffff);
        EXPECT_EQ(PublicKit::currentReachableStatus(), k.net) << k.flags.value_or(0xffffffff);
    }
}

// The local rule looks at R and d together and ignores the mobile bits: R, d, W and c still give
// Wi-Fi, while plain R, which the general rule would accept, does not.
TEST_F(ReachabilityTest, LocalWiFiRuleNeedsReachableAndDirect) {
    auto local = Reachability::reachabilityForLocalWiFi();
    ASSERT_TRUE(local);
    EXPECT_TRUE(local->alwaysReturnLocalWiFiStatus());
    struct Case {
        std::uint32_t flags;
        NetworkStatus status;
    };
    for (const auto& k : std::vector<Case>{{R | d, ReachableViaWiFi},
                                           {R | d | W | c, ReachableViaWiFi},
                                           {R, NotReachable},
                                           {d, NotReachable},
                                           {R | W, NotReachable}}) {
        SCNetworkReachability::setFlagsForTarget("addr:169.254.0.0", k.flags);
        EXPECT_EQ(local->currentReachabilityStatus(), k.status) << k.flags;
    }
    // The last case was R with W. The name at the end of the line shows that the local rule, not
    // networkStatusForFlags, judged it.
    EXPECT_EQ(nslog::captured().back(), "Reachability Flag Status: WR ------- localWiFiStatusForFlags");
    SCNetworkReachability::setFlagsForTarget("addr:169.254.0.0", std::nullopt);
    EXPECT_EQ(local->currentReachabilityStatus(), NotReachable);
}

TEST_F(ReachabilityTest, FactoriesTargetsAndRefusals) {
    auto internet = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(internet);
    EXPECT_FALSE(internet->alwaysReturnLocalWiFiStatus());
    SCNetworkReachability::setFlags(0);
    SCNetworkReachability::setFlagsForTarget("addr:0.0.0.0", R | W);
    EXPECT_EQ(internet->currentReachabilityStatus(), ReachableViaWWAN);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(0x0a000001);  // 10.0.0.1
    SCNetworkReachability::setFlagsForTarget("addr:10.0.0.1", R | d);
    auto byAddress = Reachability::reachabilityWithAddress(address);
    ASSERT_TRUE(byAddress);
    EXPECT_EQ(byAddress->currentReachabilityStatus(), ReachableViaWiFi);
    // The same structure with another family gives no probe, so callers must test the returned
    // pointer.
    address.sin_family = AF_INET6;
    EXPECT_FALSE(Reachability::reachabilityWithAddress(address));

    EXPECT_FALSE(Reachability::reachabilityWithHostName(""));
    // The general flags are good here, so the "4" below can come only from the refused host.
    SCNetworkReachability::setFlags(R | d);
    SCNetworkReachability::refuse(qz::settings::kNetworkProbeHost);
    EXPECT_FALSE(Reachability::reachabilityWithHostName(qz::settings::kNetworkProbeHost));
    EXPECT_EQ(PublicKit::currentReachableStatus(), "4");  // no probe reads as not reachable
}

TEST_F(ReachabilityTest, LogLettersAndConnectionChecks) {
    auto probe = Reachability::reachabilityWithHostName("probe.test");
    ASSERT_TRUE(probe);
    // The flags are passed in directly and the returned status is ignored, as only the logged text
    // matters here.
    probe->networkStatusForFlags(W | R | t | c | C | i | D | l | d);
    probe->networkStatusForFlags(0);
    probe->networkStatusForFlags(R | c | l);
    const auto lines = nslog::captured();
    // Stops the test before the indexing below if a line is missing. It also shows that creating
    // the probe logged nothing.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Reachability Flag Status: WR tcCiDld networkStatusForFlags");
    EXPECT_EQ(lines[1], "Reachability Flag Status: -- ------- networkStatusForFlags");
    EXPECT_EQ(lines[2], "Reachability Flag Status: -R -c---l- networkStatusForFlags");
    KGameData::shareInstance()->setDebug(false);  // a debug line: silent otherwise
    probe->networkStatusForFlags(R);
    EXPECT_EQ(nslog::captured().size(), 3u);
    KGameData::shareInstance()->setDebug(true);

    // The two answers are not opposites: flags of 0 and unreadable flags give false for both. R
    // with c is reachable but still needs a connection, so it does not count as connected.
    struct Case {
        std::optional<std::uint32_t> flags;
        bool required, connected;
    };
    for (const auto& k : std::vector<Case>{
             {R | d, false, true}, {R | c, true, false}, {c, true, false}, {0, false, false}, {std::nullopt, false, false}}) {
        // The probe was made before these flags were set, so each query has to read them anew.
        SCNetworkReachability::setFlags(k.flags);
        EXPECT_EQ(probe->connectionRequired(), k.required);
        EXPECT_EQ(PublicKit::connectedToNetwork(), k.connected);
    }
}

TEST_F(ReachabilityTest, StartedProbePostsEachChangeAndAStoppedOrDestroyedOneNever) {
    SCNetworkReachability::setFlags(R | d);
    auto probe = Reachability::reachabilityWithHostName("probe.test");
    auto other = Reachability::reachabilityWithHostName("other.test");
    ASSERT_TRUE(probe && other);
    // The addresses serve as identities to compare and are not followed. The list is declared
    // before the observation that writes to it, so it is destroyed after it.
    std::vector<const void*> senders;
    auto observation = NSNotificationCenter::defaultCenter().observe(
        kReachabilityChangedNotification, {}, [&](const NSNotification& n) { senders.push_back(n.object.get()); });
    EXPECT_STREQ(kReachabilityChangedNotification, "kNetworkReachabilityChangedNotification");

    ASSERT_TRUE(probe->startNotifier());
    ASSERT_TRUE(other->startNotifier());
    drain();
    // Starting a notifier does not itself post, even though the flags already say reachable.
    EXPECT_TRUE(senders.empty());  // nothing changed yet

    SCNetworkReachability::setFlagsForTarget("host:probe.test", R | W);
    drain();
    ASSERT_EQ(senders.size(), 1u);
    // Both probes are started, but the change was for one host, so the single notification must
    // carry that probe.
    EXPECT_EQ(senders[0], probe.get());
    SCNetworkReachability::setFlagsForTarget("host:probe.test", R | W);  // the same flags again: no change
    drain();
    EXPECT_EQ(senders.size(), 1u);

    // The flags change again after the stop, from R with W to 0, so silence here is due to the
    // stop and not to equal flags.
    probe->stopNotifier();
    SCNetworkReachability::setFlagsForTarget("host:probe.test", 0);
    drain();
    EXPECT_EQ(senders.size(), 1u);

    // A change announced before the probe goes away is never posted for it.
    SCNetworkReachability::setFlagsForTarget("host:other.test", 0);
    // This probe is still started when it is released, and its change is waiting in the loop. The
    // drain comes afterwards on purpose: a late post would add a second sender, one that no longer
    // exists.
    other.reset();
    drain();
    EXPECT_EQ(senders.size(), 1u);
}

}  // namespace
