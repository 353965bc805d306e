/*
 * Checks the PublicKit helpers that need no view tree: device fields, digests, random and date
 * texts, defaults, folders and App Store links. The fixture points the home directory at a
 * temporary folder, and tests put the simulated device, clock, carrier or random source into a
 * known state before they ask PublicKit for an answer. That state is shared by the whole process,
 * so TearDown puts it back, and a test must not count on what an earlier one set. Many checks run
 * over tables of input and expected text, and the last test calls the helpers from four threads at
 * once.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "orvel/Class/Public/PublicKit.h"
#include "qz/BuildSettings.h"
#include "runtime/device/ASIdentifierManager.h"
#include "runtime/device/CTTelephonyNetworkInfo.h"
#include "runtime/device/SCNetworkReachability.h"
#include "runtime/device/UIPasteboard.h"
#include "runtime/foundation/Crypto.h"
#include "runtime/foundation/NSBundle.h"
#include "runtime/foundation/NSDate.h"
#include "runtime/foundation/NSLog.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIScreen.h"
#include "tests/support/TempDir.h"

// Digests were made with the openssl command line (md5 -r, sha1 -r); the digit texts of base64Encode with a
// few lines of Python over the default mask.
namespace {

class PublicKitTest : public ::testing::Test {
  protected:
    // The old paths are read before they are replaced, since TearDown has no other source for
    // them. When the home layout cannot be made, the ASSERT keeps the test body from running, but
    // gtest still calls TearDown.
    void SetUp() override {
        savedHome = NSHomeDirectory();
        savedBundle = NSMainBundlePath();
        NSSetHomeDirectory(home.path());
        ASSERT_TRUE(NSCreateHomeLayout());
        nslog::setQuiet(true);
    }
    // A test that changes another shared device object needs its reset added here, or the change
    // leaks into the tests that run after it in the same process.
    void TearDown() override {
        nslog::setQuiet(false);
        NSSetHomeDirectory(savedHome);
        NSSetMainBundlePath(savedBundle);
        Crypto::setRandomSource({});
        NSDate::useSystemTime();
        CTTelephonyNetworkInfo::reset();
        ASIdentifierManager::sharedManager().reset();
        UIPasteboard::generalPasteboard().reset();
        UIDevice::currentDevice()->reset();
        UIScreen::mainScreen()->reset();
        SCNetworkReachability::reset();
    }
    // Being a member, the folder exists before SetUp asks for its path and is destroyed after
    // TearDown has pointed the home directory elsewhere.
    qz::test::TempDir home{"publickit"};
    std::string savedHome, savedBundle;
};

// Within country 460 the network code picks the answer: 00, 02 and 07 give "1", 01 and 06 give
// "2", 03 and 05 give "3". Anything else falls to "4". The 310/00 row shows that the country is
// checked too, since the same network code under 460 gives "1".
TEST_F(PublicKitTest, CarrierCodeFromCountryAndNetworkCodes) {
    struct Case {
        std::optional<CTCarrier> carrier;
        const char* code;
    };
    const std::vector<Case> cases = {
        {CTCarrier{"A", "460", "00"}, "1"}, {CTCarrier{"A", "460", "02"}, "1"}, {CTCarrier{"A", "460", "07"}, "1"},
        {CTCarrier{"B", "460", "01"}, "2"}, {CTCarrier{"B", "460", "06"}, "2"}, {CTCarrier{"C", "460", "03"}, "3"},
        {CTCarrier{"C", "460", "05"}, "3"}, {CTCarrier{"D", "460", "11"}, "4"}, {CTCarrier{"E", "310", "00"}, "4"},
        {CTCarrier{"F", std::nullopt, "00"}, "4"},  // provider known, no country code
        {CTCarrier{"G", "460", std::nullopt}, "4"},
        {std::nullopt, "4"},  // no SIM
    };
    for (const auto& k : cases) {
        CTTelephonyNetworkInfo::setCarrier(k.carrier);
        // The failure text tests the optional before reading its codes, because the last row has
        // no carrier to read from.
        EXPECT_EQ(PublicKit::carrierCode(), k.code)
            << (k.carrier ? k.carrier->mobileCountryCode.value_or("-") + "/" + k.carrier->mobileNetworkCode.value_or("-")
                          : "none");
    }
}

// The order of the steps matters, as the system version set for the identifier checks is still in
// force at the first resolution check.
TEST_F(PublicKitTest, DeviceFieldsAdvertisingIdSimResolutionMultitasking) {
    ASIdentifierManager::sharedManager().setAdvertisingIdentifier("1E2D3C4B-0000-4000-8000-00000000000A");
    // The version decides the source of the identifier: 5.1 answers the fixed text "0", while 6.0
    // answers the advertising identifier set above.
    UIDevice::currentDevice()->setSystemVersion("5.1");
    EXPECT_EQ(PublicKit::deviceUniqueIdentifier(), "0");
    UIDevice::currentDevice()->setSystemVersion("6.0");
    EXPECT_EQ(PublicKit::deviceUniqueIdentifier(), "1E2D3C4B-0000-4000-8000-00000000000A");

    EXPECT_TRUE(PublicKit::SIMHasInserted());  // no status: inserted
    CTTelephonyNetworkInfo::setSIMStatus(kCTSIMSupportSIMStatusNotInserted);
    EXPECT_FALSE(PublicKit::SIMHasInserted());
    CTTelephonyNetworkInfo::setSIMStatus(kCTSIMSupportSIMStatusReady);
    EXPECT_TRUE(PublicKit::SIMHasInserted());

    // The version is still 6.0 here, so 320 x 568 points at scale 2 come out as 640x1136.
    EXPECT_EQ(PublicKit::resolutionString(), "640x1136");  // before version 8 the screen's bounds stay upright
    UIDevice::currentDevice()->setSystemVersion("9.3");
    EXPECT_EQ(PublicKit::resolutionString(), "1136x640");  // 568 x 320 at scale 2, turned with the status bar
    // 414.4 points at scale 3 are 1243.2 pixels, written as 1243, and 736 points are exactly 2208.
    UIScreen::mainScreen()->setBounds(CGRectMake(0, 0, 414.4, 736));
    UIScreen::mainScreen()->setScale(3);
    EXPECT_EQ(PublicKit::resolutionString(), "1243x2208");  // truncated

    UIDevice::currentDevice()->setMultitaskingSupported(false);
    EXPECT_FALSE(PublicKit::isMultitaskingSupported());
}

// Digests are lower-case hex, taken over the bytes of the text, so the third row depends on this
// source being saved as UTF-8. The helper named digest is SHA-1.
TEST_F(PublicKitTest, DigestsOfKnownTexts) {
    struct Case {
        std::string text, md5, sha1;
    };
    for (const auto& k : std::vector<Case>{
             {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
             {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
             {"中文", "a7bac2239fcdcb3a067903d8077c4a07", "7be2d2d20c106eee0836c9bc2b939890a78e8fb3"},
         }) {
        EXPECT_EQ(PublicKit::md5(k.text), k.md5) << k.text;
        EXPECT_EQ(PublicKit::digest(k.text), k.sha1) << k.text;
    }
    // MD5 text stops at a zero byte: MD5("ab").
    EXPECT_EQ(PublicKit::md5(std::string("ab\0cd", 5)), "187ef4436122d1cc2f40dc2b92f0eba0");
}

// The seeded source makes a run repeatable, so a failure comes back with the same draws. TearDown
// removes it again.
TEST_F(PublicKitTest, RandomTextsAndRanges) {
    Crypto::setRandomSource(Crypto::seededSource(23));
    // A count of zero or below gives an empty text instead of being used as a length.
    for (int n : {0, -3}) EXPECT_EQ(PublicKit::randomNumber(n), "");
    const std::string text = PublicKit::randomNumber(10);
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz"), std::string::npos) << text;

    struct Case {
        int from, to;
    };
    // The rows cover a plain range, one across zero, a single value, the full int range, whose
    // 2^32 values do not fit a 32-bit count, and a range that touches the upper limit.
    for (const auto& k : std::vector<Case>{{0, 35}, {-5, 5}, {9, 9}, {INT_MIN, INT_MAX}, {INT_MAX - 1, INT_MAX}}) {
        bool sawFrom = false, sawTo = false;
        // With 36 values in 0..35, the chance that 400 even draws miss a given end is about 1 in
        // 75,000, so the check on both ends below is practically stable.
        for (int n = 0; n < 400; ++n) {
            const int r = PublicKit::getRandomNumber(k.from, k.to);
            ASSERT_GE(r, k.from);
            ASSERT_LE(r, k.to);
            sawFrom |= r == k.from;
            sawTo |= r == k.to;
        }
        // The subtraction is widened first because INT_MAX - INT_MIN overflows an int. Ranges too
        // wide for 400 draws to hit both ends skip this check and are tested for their bounds
        // alone.
        if (static_cast<long long>(k.to) - k.from < 40) {
            EXPECT_TRUE(sawFrom && sawTo) << k.from << ".." << k.to;
        }
    }
    // An empty or inverted range answers `from`, with no division by zero.
    EXPECT_EQ(PublicKit::getRandomNumber(7, 3), 7);
    // In 32 bits INT_MIN - INT_MAX wraps to 1, which looks like a valid width, so this pair
    // catches a test for inversion made on a wrapped difference.
    EXPECT_EQ(PublicKit::getRandomNumber(INT_MAX, INT_MIN), INT_MAX);
}

// The text holds whole seconds with the fraction dropped, not rounded: 4102444800.75 stays
// 4102444800. The second and third rows sit on either side of the largest signed 32-bit value,
// 2147483647.
TEST_F(PublicKitTest, TimeStringIs64Bit) {
    struct Case {
        double now;
        const char* text;
    };
    for (const auto& k : std::vector<Case>{{1000000000.5, "1000000000"},
                                           {2147483647.25, "2147483647"},
                                           {2147483648.5, "2147483648"},  // past 2038
                                           {4102444800.75, "4102444800"}}) {
        NSDate::setNow(k.now);
        EXPECT_EQ(PublicKit::timeString(), k.text);
    }
}

// Patterns are read in the local time zone, so the test fixes TZ to UTC for its expected texts to
// hold on any machine.
TEST_F(PublicKitTest, DatesUnderAPattern) {
    const char* savedTz = std::getenv("TZ");
    // The value is copied before setenv, which may invalidate the pointer from getenv. After that
    // the pointer serves just to tell whether TZ was set at all.
    const std::string saved = savedTz ? savedTz : "";
    setenv("TZ", "UTC", 1);
    tzset();
    const char* kFull = "yyyy-MM-dd HH:mm:ss";
    EXPECT_EQ(PublicKit::stringFromDate(0, kFull), "1970-01-01 00:00:00");
    // This moment lies beyond the 32-bit limit: 2040-01-02 begins at 2209075200, and 03:04:05 adds
    // 11045 seconds.
    EXPECT_EQ(PublicKit::stringFromDate(2209086245, kFull), "2040-01-02 03:04:05");
    EXPECT_EQ(PublicKit::stringFromDate(2209086245, "yyyyMMdd"), "20400102");
    EXPECT_EQ(PublicKit::dateFromString("2040-01-02 03:04:05", kFull), 2209086245.0);
    // Month 13 is refused, not carried over into January 2041. The next line shows that a text
    // ending before its pattern does is refused as well.
    EXPECT_EQ(PublicKit::dateFromString("2040-13-02 03:04:05", kFull), std::nullopt);
    EXPECT_EQ(PublicKit::dateFromString("2040-01-02", kFull), std::nullopt);
    EXPECT_EQ(PublicKit::stringFromDate(0, "EEE"), "");  // no such pattern letter
    // An unset TZ must be unset again, since setting it to the empty text is a different setting
    // from having none.
    if (savedTz)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    // The C library keeps the zone it last read, so it has to be told again after TZ is put back.
    tzset();
}

// Pairs are joined in the order given, not sorted by key. Values go in as they are, so "a b&c"
// keeps its space and its ampersand, and a caller who needs them escaped must do that beforehand.
TEST_F(PublicKitTest, ParameterStringKeepsOrderAndDoesNotEscape) {
    EXPECT_EQ(PublicKit::parameterStringFromDictionary({}), "");
    EXPECT_EQ(PublicKit::parameterStringFromDictionary({{"ct", "user"}}), "ct=user");
    EXPECT_EQ(PublicKit::parameterStringFromDictionary({{"z", "1"}, {"a", "2"}, {"m", "a b&c"}}), "z=1&a=2&m=a b&c");
}

TEST_F(PublicKitTest, NumberDigitsAndDisplaySizes) {
    // A build with another mask stops here with one clear message instead of failing row by row
    // below.
    ASSERT_EQ(qz::settings::kBase64EncodeMask, 0x2f6b9c41u) << "the digit table is for the default mask";
    struct Digits {
        std::int64_t number;
        const char* text;
    };
    // The number is XORed with the mask and written in 6-bit digits, highest first, without
    // leading zeros. For 0 the low six bits are 000001, so the last digit is 1. For 1 they cancel
    // to 000000, and "LqVN1" becomes "LqVN0". A negative number gives an empty text.
    for (const auto& k : std::vector<Digits>{{0, "LqVN1"},
                                             {1, "LqVN0"},
                                             {0x2f6b9c41, "0"},  // mixes to zero
                                             {1LL << 40, "g0LqVN1"},
                                             {INT64_MAX, "7_____gB6e-"},
                                             {-1, ""}}) {
        EXPECT_EQ(PublicKit::base64Encode(k.number), k.text) << k.number;
    }

    struct Size {
        std::int64_t bytes;
        const char* text;
    };
    // The unit is chosen from the byte count before rounding. One byte below 1 << 20 therefore
    // still counts as K and shows 1024.0K, and 1023 bytes, 0.999 K, round up to 1.0K.
    for (const auto& k : std::vector<Size>{{0, "0.0K"},
                                           {1023, "1.0K"},
                                           {1536, "1.5K"},
                                           {(1 << 20) - 1, "1024.0K"},
                                           {1 << 20, "1.0M"},
                                           {(1LL << 30) - 1, "1024.0M"},
                                           {1LL << 30, "1.0G"},
                                           {(11LL << 30) / 2, "5.5G"}}) {
        EXPECT_EQ(PublicKit::displaySizeForSize(k.bytes), k.text) << k.bytes;
    }
}

TEST_F(PublicKitTest, DefaultsPasteboardAndBundle) {
    // A key that was never set reads as a null value, the same answer as after a null has been
    // stored over it below.
    EXPECT_TRUE(PublicKit::valueOfUserDefaultsForKey("k").isNull());
    PublicKit::setUserDefaultsValue("v", "k");
    EXPECT_EQ(PublicKit::valueOfUserDefaultsForKey("k").asString(), "v");
    PublicKit::setUserDefaultsValue(Json::Value(), "k");
    EXPECT_TRUE(PublicKit::valueOfUserDefaultsForKey("k").isNull());

    PublicKit::copyText("邀请码 42");
    EXPECT_EQ(UIPasteboard::generalPasteboard().string(), "邀请码 42");

    qz::test::TempDir bundle{"bundle"};
    NSSetMainBundlePath(bundle.path());
    // The lookup runs before and after the folder is made, which shows that a miss is not
    // remembered.
    EXPECT_FALSE(PublicKit::mainResourceBundle());
    ASSERT_TRUE(bundle.makeFolder("Qqq_Image.bundle"));
    auto images = PublicKit::mainResourceBundle();
    ASSERT_TRUE(images);
    EXPECT_EQ(images->bundlePath(), bundle.file("Qqq_Image.bundle"));
}

// Builds up one tree under Documents, measures it, then deletes it. The later steps rely on the
// files and the link made by the earlier ones.
TEST_F(PublicKitTest, FoldersFilesAndSizes) {
    const std::string docs = NSDocumentsDirectory();
    EXPECT_EQ(PublicKit::docPathWithSubPath(""), docs);
    EXPECT_EQ(PublicKit::docPathWithSubPath("a/b"), docs + "/a/b");
    EXPECT_EQ(PublicKit::tmpPathWithSubPath("x"), NSTemporaryDirectory() + "/x");
    auto url = PublicKit::docUrlWithSubPath("a b");
    ASSERT_TRUE(url);
    EXPECT_EQ(url->scheme(), "file");
    // The URL's path stays percent-escaped, so it cannot be used as a file path when the name
    // holds a space.
    EXPECT_EQ(url->path(), docs + "/a%20b");
    ASSERT_TRUE(PublicKit::tmpUrlWithSubPath(""));

    EXPECT_FALSE(PublicKit::createDirIfNeededWithDirPath(""));
    EXPECT_TRUE(PublicKit::createDirIfNeededWithDirSubPath("c/d/e"));
    EXPECT_TRUE(PublicKit::createDirIfNeededWithDirSubPath("c/d/e"));  // already there
    ASSERT_TRUE(qz::test::TempDir::writeFile(docs + "/c/file", "12345"));
    EXPECT_FALSE(PublicKit::createDirIfNeededWithDirPath(docs + "/c/file"));  // a file in the way
    // From Documents this would land directly in the home folder, which is why the next line looks
    // there for a stray folder.
    EXPECT_FALSE(PublicKit::createDirIfNeededWithDirSubPath("../escaped"));
    EXPECT_FALSE(home.exists("escaped"));

    ASSERT_TRUE(qz::test::TempDir::writeFile(docs + "/c/d/e/more", "123"));
    qz::test::TempDir outside{"outside"};
    ASSERT_TRUE(outside.write("big", std::string(1000, 'x')));
    ASSERT_EQ(::symlink(outside.path().c_str(), (docs + "/c/link").c_str()), 0);
    // The file of 5 bytes and the nested one of 3 make 8. Folders add nothing, and following the
    // link would add another 1000.
    EXPECT_EQ(PublicKit::fileSizeForDir(docs + "/c"), 8u);  // the link is not followed
    EXPECT_EQ(PublicKit::fileSizeForDir(docs + "/missing"), 0u);
    EXPECT_EQ(PublicKit::fileSizeForDir(""), 0u);

    EXPECT_FALSE(PublicKit::deleteFilesWithPath(""));
    // Deleting something that is not there counts as success, while an empty path is refused.
    EXPECT_TRUE(PublicKit::deleteFilesWithPath(docs + "/missing"));
    EXPECT_FALSE(PublicKit::deleteFilesWithSubPath(""));  // never the documents folder itself
    // The path starts inside "c" but climbs back out to the Library folder beside Documents, so
    // looking at its first part alone would not be enough.
    EXPECT_FALSE(PublicKit::deleteFilesWithSubPath("c/../../Library"));
    EXPECT_TRUE(home.exists("Library"));
    EXPECT_TRUE(PublicKit::deleteFilesWithSubPath("c"));
    EXPECT_FALSE(home.exists("Documents/c"));
    EXPECT_TRUE(outside.exists("big"));  // only the link went
}

TEST_F(PublicKitTest, AppStorePagesAreRecordedAsOpened) {
    auto app = UIApplication::sharedApplication();
    // The record of opened URLs may already hold entries, as TearDown does not clear it, so the
    // checks count from here.
    const std::size_t before = app->openedURLs().size();
    EXPECT_TRUE(PublicKit::downloadWithAppId("123456"));
    EXPECT_TRUE(PublicKit::commentWithAppId("123456"));
    EXPECT_FALSE(PublicKit::downloadWithAppId("12a"));
    EXPECT_FALSE(PublicKit::commentWithAppId(""));
    const auto& opened = app->openedURLs();
    // Two more entries and not four: an identifier that is empty or holds a letter is refused
    // before anything is recorded.
    ASSERT_EQ(opened.size(), before + 2);
    const std::string root = qz::settings::kAppStoreRoot;
    EXPECT_EQ(opened[before], root + "id123456");
    EXPECT_EQ(opened[before + 1], root + "id123456?action=write-review");
}

// The shared device state is set before the threads start and is just read while they run, so the
// expected answers stay fixed.
TEST_F(PublicKitTest, DeviceFieldsFromSeveralThreadsAtOnce) {
    SCNetworkReachability::setFlags(SCNetworkReachability::mobileFlags());
    CTTelephonyNetworkInfo::setCarrier(CTCarrier{"A", "460", "01"});
    PublicKit::setUserDefaultsValue("shared", "key");
    std::vector<std::thread> threads;
    for (int n = 0; n < 4; ++n)
        threads.emplace_back([n] {
            // EXPECT is used throughout because a failed ASSERT would merely leave the lambda, not
            // stop the test.
            for (int i = 0; i < 50; ++i) {
                EXPECT_EQ(PublicKit::randomNumber(8).size(), 8u);
                EXPECT_FALSE(PublicKit::timeString().empty());
                EXPECT_EQ(PublicKit::resolutionString(), "1136x640");
                EXPECT_EQ(PublicKit::carrierCode(), "2");
                EXPECT_EQ(PublicKit::currentReachableStatus(), "2");
                EXPECT_FALSE(PublicKit::deviceUniqueIdentifier().empty());
                EXPECT_EQ(PublicKit::parameterStringFromDictionary({{"a", "1"}}), "a=1");
                EXPECT_EQ(PublicKit::md5("x").size(), 32u);
                EXPECT_EQ(PublicKit::valueOfUserDefaultsForKey("key").asString(), "shared");
                // Each thread writes a key of its own, so the final values do not depend on
                // timing, yet the writes overlap with the other threads' reads of "key".
                PublicKit::setUserDefaultsValue(n, "thread" + std::to_string(n));
            }
        });
    // The threads must be joined before the vector is destroyed, since destroying a joinable
    // std::thread ends the process. It also guarantees that the last writes are done before they
    // are read.
    for (auto& t : threads) t.join();
    for (int n = 0; n < 4; ++n) EXPECT_EQ(PublicKit::valueOfUserDefaultsForKey("thread" + std::to_string(n)).asInt(), n);
}

}  // namespace
