/*
 * Checks four engine parts through their shared objects: file name lookup, stored defaults and the
 * language derived from them, effect pitch, and the frame timer. These objects outlive a single
 * test, so what a test changes is put back, by the fixtures' TearDown or by hand at the end of the
 * test. The defaults tests work in a temporary home, the effect tests read back recorded calls,
 * and the frame tests advance a run loop on a virtual clock, so seconds of frames need no real
 * waiting.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "runtime/engine/CCApplication.h"
#include "runtime/engine/CCDirector.h"
#include "runtime/engine/CCDirectorCaller.h"
#include "runtime/engine/CCFileUtils.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSPathUtilities.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/foundation/NSUserDefaults.h"
#include "tests/support/LuaTest.h"
#include "tests/support/TempDir.h"

namespace {

using namespace cocos2d;

// ---- search paths

TEST(SearchPathsTest, RemoveSearchPathsForgetsPathsAndResolvedNamesButKeepsTheOrder) {
    qz::test::TempDir dir{"paths"};
    ASSERT_TRUE(dir.write("hd/pic.png", "x"));
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    auto savedPaths = utils->getSearchPaths();
    auto savedOrder = utils->getSearchResolutionsOrder();
    utils->setSearchResolutionsOrder({"hd"});
    utils->setSearchPaths({dir.path()});
    ASSERT_EQ(utils->fullPathForFilename("pic.png"), dir.file("hd/pic.png"));  // now cached

    // A name still cached would give the hd/ path below even though no search path is left; a name
    // that isn't found comes back unchanged.
    utils->removeSearchPaths();
    EXPECT_TRUE(utils->getSearchPaths().empty());
    EXPECT_EQ(utils->fullPathForFilename("pic.png"), "pic.png");  // the cached answer went too
    // Setting {"hd"} reads back as two entries: a slash is added, and an empty entry follows for
    // files outside a resolution directory.
    EXPECT_EQ(utils->getSearchResolutionsOrder(), (std::vector<std::string>{"hd/", ""}));

    utils->addSearchPath(dir.path().c_str());
    EXPECT_EQ(utils->fullPathForFilename("pic.png"), dir.file("hd/pic.png"));
    utils->setSearchResolutionsOrder(savedOrder);
    utils->setSearchPaths(savedPaths);
}

// ---- user defaults and the language

class DefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        savedHome = NSHomeDirectory();
        NSSetHomeDirectory(home.path());
    }
    // The home goes back before the members are destroyed, because the temporary directory goes
    // with them.
    void TearDown() override {
        defaults.setGlobalDomainValue(Json::Value(), "AppleLanguages");
        CCApplication::setPreferredLanguage("en");
        NSSetHomeDirectory(savedHome);
    }
    NSUserDefaults& defaults = NSUserDefaults::standardUserDefaults();
    qz::test::TempDir home{"home"};
    std::string savedHome;
};

TEST_F(DefaultsTest, ValuesPersistInOneFileUnderTheHomeAndComeBackAfterARestart) {
    Json::Value users(Json::arrayValue);
    users.append("alice");
    defaults.setObject(users, "users");
    defaults.setObject("0", "firstActive");
    defaults.setObject(42, "count");
    defaults.setObject(true, "activated");
    EXPECT_TRUE(std::filesystem::exists(home.path() + "/Library/Preferences/standardUserDefaults.json"));
    EXPECT_EQ(NSUserDefaults::storePath(), home.path() + "/Library/Preferences/standardUserDefaults.json");

    // The detour through another home drops the values held in memory, so what is read after the
    // return must have come from the file.
    qz::test::TempDir other{"home2"};
    NSSetHomeDirectory(other.path());  // another home: its own, empty store
    EXPECT_TRUE(defaults.objectForKey("users").isNull());
    NSSetHomeDirectory(home.path());  // back: read again from the file
    EXPECT_EQ(defaults.arrayForKey("users"), users);
    EXPECT_EQ(defaults.stringForKey("firstActive"), "0");
    EXPECT_EQ(defaults.integerForKey("count"), 42);
    EXPECT_EQ(defaults.stringForKey("count"), "42");
    EXPECT_TRUE(defaults.boolForKey("activated"));
    EXPECT_TRUE(defaults.dictionaryForKey("users").isNull());  // not of that kind
    EXPECT_EQ(defaults.stringForKey("never"), "");

    // The stored 42 has to go first: a stored value wins over a registered one, and the fallback 7
    // would not show.
    defaults.setObject(Json::Value(), "count");  // null removes
    defaults.removeObjectForKey("activated");
    Json::Value registered(Json::objectValue);
    registered["count"] = 7;
    defaults.registerDefaults(registered);
    EXPECT_EQ(defaults.integerForKey("count"), 7);  // only a fallback
    EXPECT_TRUE(defaults.synchronize());
    auto stored = qz::test::TempDir::readFile(NSUserDefaults::storePath());
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->find("count"), std::string::npos);  // registered values are never stored
    EXPECT_NE(stored->find("alice"), std::string::npos);
}

TEST_F(DefaultsTest, AnUnreadableStoreIsKeptAsideNotOverwritten) {
    // The broken text is written past the defaults object, which may already hold values for this
    // home. A read under another home makes it let go of them, so the next read here has to parse
    // the file.
    ASSERT_TRUE(home.write("Library/Preferences/standardUserDefaults.json", "{ not json"));
    qz::test::TempDir other{"home2"};
    NSSetHomeDirectory(other.path());
    defaults.objectForKey("x");
    NSSetHomeDirectory(home.path());
    EXPECT_TRUE(defaults.objectForKey("x").isNull());
    defaults.setObject("v", "x");
    EXPECT_EQ(home.read("Library/Preferences/standardUserDefaults.json.bad"), "{ not json");
    EXPECT_EQ(defaults.stringForKey("x"), "v");
}

TEST_F(DefaultsTest, SafeFromSeveralThreads) {
    // Each thread writes its own key, so both end at 99 whatever the interleaving, unless one
    // thread's store loses the other's change.
    std::thread writer([&] {
        for (int i = 0; i < 100; ++i) defaults.setObject(i, "fromThread");
    });
    for (int i = 0; i < 100; ++i) {
        defaults.setObject(i, "fromMain");
        defaults.integerForKey("fromThread");
    }
    writer.join();
    EXPECT_EQ(defaults.integerForKey("fromThread"), 99);
    EXPECT_EQ(defaults.integerForKey("fromMain"), 99);
}

class App : public CCApplication {
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

TEST_F(DefaultsTest, CurrentLanguageFromTheFirstPreferredLanguage) {
    App app;
    // Chinese gives 13 when the tag has Hant after zh, in either case and with either separator:
    // zh_Hant_HK is 13, but zh-TW is 1. A region doesn't matter for the others, so de-CH is 4.
    // Tags without a match, such as sv, Hant alone or an empty one, give 0, the same as English.
    const std::pair<const char*, int> cases[] = {
        {"zh-Hant", 13}, {"zh-Hant-TW", 13}, {"zh_Hant_HK", 13},
        {"zh-hant", 13}, {"zh-Hans", 1},     {"zh-Hans-CN", 1},
        {"zh-TW", 1},    {"zh", 1},          {"en-US", 0},
        {"fr", 2},       {"it", 3},          {"de-CH", 4},
        {"es", 5},       {"nl", 6},          {"ru", 7},
        {"ko", 8},       {"ja-JP", 9},       {"hu", 10},
        {"pt-BR", 11},   {"ar", 12},         {"sv", 0},
        {"", 0},         {"Hant", 0},
    };
    for (const auto& [tag, expected] : cases) {
        Json::Value languages(Json::arrayValue);
        languages.append(tag);
        languages.append("zh-Hant");  // only the first counts
        defaults.setGlobalDomainValue(languages, "AppleLanguages");
        EXPECT_EQ(app.getCurrentLanguage(), expected) << tag;
    }
    defaults.setGlobalDomainValue(Json::Value(), "AppleLanguages");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageEnglish);  // no list at all
    defaults.setGlobalDomainValue(Json::Value("zh-Hant"), "AppleLanguages");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageEnglish);  // not a list

    // The application's own setting wins over the device's, as on the device.
    CCApplication::setPreferredLanguage("fr");
    Json::Value own(Json::arrayValue);
    own.append("zh-Hant");
    defaults.setObject(own, "AppleLanguages");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageChineseTW);
    // The application's list only shadows the preferred language; with the list gone, the French
    // set above answers again.
    defaults.removeObjectForKey("AppleLanguages");
    EXPECT_EQ(app.getCurrentLanguage(), kLanguageFrench);
}

// ---- effects

class EffectsTest : public qz::test::LuaTest {
  protected:
    // Ending the engine drops a rate scale left by an earlier test, and clearing the record makes
    // its indexes start at this test's first effect.
    void SetUp() override {
        LuaTest::SetUp();
        SimpleAudioEngine::end();
        SimpleAudioEngine::clearRecordedCalls();
    }
    void TearDown() override {
        SimpleAudioEngine::end();
        SimpleAudioEngine::clearRecordedCalls();
        LuaTest::TearDown();
    }
    // Pitches in the order played. Plays with and without a rate of their own are both recorded as
    // "playEffect".
    std::vector<float> pitches() {
        std::vector<float> p;
        for (const auto& c : SimpleAudioEngine::recordedCalls())
            if (c.op == "playEffect") p.push_back(c.pitch);
        return p;
    }
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
};

TEST_F(EffectsTest, EveryEffectPlaysAtTheRateScale) {
    audio->playEffect("a.wav");
    // The overall scale multiplies the effect's own rate. At 0.5 the three plays here give 2.0 x
    // 0.5 = 1.0, 0.5 and 1.5 x 0.5 = 0.75. The script shares the engine and gets 0.5, 3 x 0.5 =
    // 1.5 and 0.5, then 2.0 after its own change of the scale.
    audio->setAllEffectRateScale(0.5f);
    audio->playEffectWithRateScale("a.wav", false, 2.0f);
    audio->playEffect("a.wav");
    audio->playEffect("a.wav", true, 1.5f);
    ASSERT_EQ(run("local e = SimpleAudioEngine:sharedEngine()\n"
                  "ids = { e:playEffect('s.wav'), e:playEffectWithRateScale('s.wav', true, 3),\n"
                  "        e:playEffectWithRateScale('s.wav') }\n"
                  "e:setAllEffectRateScale(2)\n"
                  "e:playEffect('s.wav', false)"),
              "");
    EXPECT_EQ(pitches(), (std::vector<float>{1.0f, 1.0f, 0.5f, 0.75f, 0.5f, 1.5f, 0.5f, 2.0f}));
    EXPECT_EQ(eval("ids[1] ~= ids[2] and ids[1] > 0"), "true");
    auto calls = SimpleAudioEngine::recordedCalls();
    // Index 5 is the script's second play, the one that passes true for looping.
    EXPECT_TRUE(calls[5].loop);

    SimpleAudioEngine::end();  // a new engine starts at 1.0
    audio->playEffect("a.wav");
    EXPECT_EQ(pitches().back(), 1.0f);
    EXPECT_NE(run("SimpleAudioEngine:sharedEngine():setAllEffectRateScale('fast')"), "");
    EXPECT_EQ(eval("kLanguageChineseTW"), "13");
    EXPECT_EQ(eval("kLanguageArabic"), "12");
}

TEST_F(EffectsTest, EffectsAreHandedOverByFullPath) {
    qz::test::TempDir dir{"sounds"};
    ASSERT_TRUE(dir.write("sfx/hit.wav", "RIFF"));
    CCFileUtils* utils = CCFileUtils::sharedFileUtils();
    auto saved = utils->getSearchPaths();
    utils->setSearchPaths({dir.path()});
    // The name is resolved during the call, so the search paths may be restored before the record
    // is examined.
    audio->playEffect("sfx/hit.wav");
    utils->setSearchPaths(saved);
    auto calls = SimpleAudioEngine::recordedCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back().path, "sfx/hit.wav");
    EXPECT_EQ(calls.back().fullPath, dir.file("sfx/hit.wav"));
}

// ---- the frame driver

class FrameDriverTest : public ::testing::Test {
  protected:
    // Timers of earlier tests are cleared first, and the clock turns virtual before the animation
    // starts, so that the frame timer is set up on virtual time.
    void SetUp() override {
        loop.reset();
        Clock::useVirtual();
        director->resume();
        director->setAnimationInterval(1.0 / 60);
        director->startAnimation();
    }
    void TearDown() override {
        director->stopAnimation();
        director->setAnimationInterval(1.0 / 60);
        loop.reset();
        Clock::useReal();
    }
    // The director's total runs on across tests, so the frames of a span are the difference
    // between two readings.
    unsigned int framesDuring(double seconds, const NSRunLoopMode& mode = NSDefaultRunLoopMode) {
        unsigned int before = director->getTotalFrames();
        loop.advance(seconds, mode);
        return director->getTotalFrames() - before;
    }
    NSRunLoop& loop = NSRunLoop::mainRunLoop();
    CCDirector* director = CCDirector::sharedDirector();
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
};

TEST_F(FrameDriverTest, KeepsDrawingWhileANativeViewTracksATouch) {
    int defaultOnly = 0;
    auto plain = NSTimer::scheduledTimerWithTimeInterval(0.1, true, [&](NSTimer&) { ++defaultOnly; });
    // A drag: the loop runs in the tracking mode only, where default-mode timers wait.
    EXPECT_NEAR(framesDuring(2.0, UITrackingRunLoopMode), 120, 1);
    EXPECT_EQ(defaultOnly, 0);
    EXPECT_NEAR(framesDuring(1.0), 60, 1);  // and after it
    EXPECT_GT(defaultOnly, 0);
    // The callback refers to a local counter, so the timer has to end before the test does.
    plain->invalidate();
}

TEST_F(FrameDriverTest, BackgroundAndForegroundNeverDoubleTheFrameRate) {
    // One timer serves both modes and so counts once in each. A timer left over from a stop or a
    // second start would show as a count of 2 and about 120 frames a second.
    for (int round = 0; round < 3; ++round) {
        director->stopAnimation();  // entering the background
        EXPECT_EQ(framesDuring(1.0), 0u);
        EXPECT_EQ(framesDuring(1.0, UITrackingRunLoopMode), 0u);
        director->startAnimation();  // back in the foreground
        caller->startMainLoop();     // a second start re-creates, never adds
        EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 1u);
        EXPECT_EQ(loop.timerCount(UITrackingRunLoopMode), 1u);
        EXPECT_NEAR(framesDuring(1.0), 60, 1);
        EXPECT_NEAR(framesDuring(1.0, UITrackingRunLoopMode), 60, 1);
    }
}

TEST_F(FrameDriverTest, IntervalIsNotRoundedAndNeverBelowOneFrame) {
    // The second number is the interval in frames of 1/60 second. 1/45 x 60 = 1.333 is kept as a
    // fraction, while 0.001 x 60 = 0.06 is raised to 1. Zero, negative, NaN and infinite intervals
    // also end up at 1.
    const std::pair<double, double> cases[] = {
        {1.0 / 45, 60.0 / 45},
        {1.0 / 30, 2.0},
        {0.1, 6.0},
        {0.001, 1.0},
        {0.0, 1.0},
        {-1.0, 1.0},
        {std::numeric_limits<double>::quiet_NaN(), 1.0},
        {std::numeric_limits<double>::infinity(), 1.0},
    };
    for (const auto& [seconds, frames] : cases) {
        // A new interval replaces the timer. The old one is held here to see that it was
        // invalidated, since otherwise both would draw frames.
        auto old = caller->getTimer();
        caller->setAnimationInterval(seconds);
        EXPECT_NEAR(caller->getInterval(), frames, 1e-9) << seconds;
        EXPECT_FALSE(old->isValid()) << seconds;
        EXPECT_EQ(loop.timerCount(NSDefaultRunLoopMode), 1u);
        EXPECT_NEAR(caller->getTimer()->timeInterval(), frames / 60, 1e-9) << seconds;
    }
    // 45 x 3 = 135 frames; an interval rounded to one whole frame would give 180.
    caller->setAnimationInterval(1.0 / 45);
    EXPECT_NEAR(framesDuring(3.0), 135, 1);  // 45 a second, not 60
}

}  // namespace
