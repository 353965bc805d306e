/*
 * Checks the base pieces of the engine: reference counts with the autorelease pool, string values,
 * the log and its capture, and the audio engine's record of calls. autorelease() hands one
 * reference to the pool and pop() gives the pooled references back, so the tests call pop() where
 * a running program would end a frame. Pool, log capture and audio record are shared by the whole
 * process, so tests that count start by emptying the one they use.
 */
#include <gtest/gtest.h>

#include <thread>

#include "EngineFixtures.h"
#include "runtime/engine/CCAutoreleasePool.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCString.h"
#include "runtime/engine/SimpleAudioEngine.h"

USING_NS_CC;

namespace {

TEST(ObjectTest, ReferenceCountAndPoolOwnership) {
    CCPoolManager* pools = CCPoolManager::sharedPoolManager();
    pools->pop();
    int deaths = 0;
    auto* kept = new Tracked(&deaths);
    auto* dropped = new Tracked(&deaths);
    auto* twice = new Tracked(&deaths);
    EXPECT_NE(kept->m_uID, dropped->m_uID);
    kept->autorelease();
    kept->retain();  // someone keeps it past the frame
    dropped->autorelease();
    twice->retain();
    twice->autorelease();
    twice->autorelease();  // two references handed over, two given back
    pools->pop();
    // kept goes from 2 to 1 and lives; dropped goes from 1 to 0 and twice from 2 to 0.
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(kept->retainCount(), 1u);
    kept->release();
    EXPECT_EQ(deaths, 3);
}

TEST(ObjectTest, ObjectThatDiesWhilePooledIsForgottenByThePool) {
    CCPoolManager* pools = CCPoolManager::sharedPoolManager();
    pools->pop();
    int deaths = 0;
    auto* o = new Tracked(&deaths);
    o->autorelease();
    o->release();  // over-released by its owner: dies now
    EXPECT_EQ(deaths, 1);
    // A pointer left in the pool would be released again by the next pop().
    EXPECT_EQ(pools->getCurReleasePool()->count(), 0u);
    pools->pop();  // must not touch it again (the sanitizer build checks)

    // Objects autoreleased by destructors during a drain wait for the next drain.
    struct Chain : CCObject {
        int* deaths;
        explicit Chain(int* d) : deaths(d) {}
        ~Chain() override { (new Tracked(deaths))->autorelease(); }
    };
    (new Chain(&deaths))->autorelease();
    // Destroys the Chain, which does not count itself. Its destructor pools a Tracked, so deaths
    // stays at 1 until the second pop().
    pools->pop();
    EXPECT_EQ(deaths, 1);
    pools->pop();
    EXPECT_EQ(deaths, 2);
}

TEST(ObjectTest, DeathOfAScriptReferencedObjectReachesTheScriptEngine) {
    FakeScriptEngine script;
    auto* plain = new Tracked();
    auto* bound = new Tracked();
    bound->m_nLuaID = 5;
    plain->release();
    bound->release();
    // The object is already dead here; only its address is compared.
    EXPECT_EQ(script.removedObjects, std::vector<CCObject*>{bound});
}

TEST(ObjectTest, StringValues) {
    // Numbers are read from the front of the text and the integer drops the fraction. For booleans
    // only "", "0" and "false" are false, and case matters, so "False" and "no" are true.
    const struct {
        const char* text;
        int i;
        float f;
        bool b;
    } cases[] = {
        {"42abc", 42, 42.0f, true}, {"-3.5", -3, -3.5f, true}, {"", 0, 0.0f, false},
        {"0", 0, 0.0f, false},      {"false", 0, 0.0f, false}, {"False", 0, 0.0f, true},
        {"no", 0, 0.0f, true},      {"yes", 0, 0.0f, true},
    };
    for (const auto& c : cases) {
        CCString s(c.text);
        EXPECT_EQ(s.intValue(), c.i) << c.text;
        EXPECT_FLOAT_EQ(s.floatValue(), c.f) << c.text;
        EXPECT_EQ(s.boolValue(), c.b) << c.text;
    }
    CCString* f = CCString::createWithFormat("%d-%s", 7, "x");
    EXPECT_STREQ(f->getCString(), "7-x");
    EXPECT_TRUE(f->isEqual(CCString::create("7-x")));
    // Frees the strings from createWithFormat() and create(), which are pooled.
    CCPoolManager::sharedPoolManager()->pop();
}

TEST(LogTest, PrefixLimitAndCaptureFromManyThreads) {
    // Keeps the 400 thread lines out of the test output.
    CCLogCapture::setEchoToStderr(false);
    CCLogCapture::clear();
    CCLog("value %d", 12);
    // Leaves room for one byte, so only the first third of the character would fit; the captured
    // line ends after the x's.
    std::string big(kMaxLogLen - 1, 'x');
    big += "\xe4\xb8\xad";  // a 3-byte character across the limit is cut whole
    CCLog("%s", big.c_str());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 100; ++i) CCLog("thread %d line %d", t, i);
        });
    for (auto& th : threads) th.join();
    CCLogCapture::setEchoToStderr(true);

    auto lines = CCLogCapture::lines();
    // Two lines from above plus 4 * 100 from the threads; a line lost between threads would show
    // here.
    ASSERT_EQ(lines.size(), 402u);
    EXPECT_EQ(lines[0], "Cocos2d: value 12");
    EXPECT_EQ(lines[1], "Cocos2d: " + std::string(kMaxLogLen - 1, 'x'));
    // The threads' lines may interleave in any order, so they are searched for and not indexed.
    EXPECT_TRUE(CCLogCapture::contains("thread 3 line 99"));
    CCLogCapture::clear();
}

TEST(AudioTest, RecordsEveryCallAndTracksWhatWouldBeAudible) {
    auto* audio = SimpleAudioEngine::sharedEngine();
    SimpleAudioEngine::clearRecordedCalls();
    audio->playBackgroundMusic("bgm.mp3", true);
    unsigned int loopId = audio->playEffect("rain.wav", true);
    unsigned int shotId = audio->playEffect("click.wav", false, 1.5f);
    EXPECT_NE(loopId, shotId);
    audio->pauseBackgroundMusic();
    audio->pauseAllEffects();
    EXPECT_TRUE(audio->isBackgroundMusicPaused());
    EXPECT_EQ(audio->playingEffectCount(), 0u);
    audio->resumeBackgroundMusic();
    audio->resumeAllEffects();
    EXPECT_TRUE(audio->isBackgroundMusicPlaying());
    // Only the looping rain.wav counts as playing after the resume; the one-shot click.wav does
    // not.
    EXPECT_EQ(audio->playingEffectCount(), 1u);
    SimpleAudioEngine::end();
    EXPECT_FALSE(audio->isBackgroundMusicPlaying());

    // The queries made in between, such as playingEffectCount(), leave no entry.
    EXPECT_EQ(
        SimpleAudioEngine::recordedOps(),
        (std::vector<std::string>{"playBackgroundMusic", "playEffect", "playEffect", "pauseBackgroundMusic",
                                  "pauseAllEffects", "resumeBackgroundMusic", "resumeAllEffects", "end"}));
    auto calls = SimpleAudioEngine::recordedCalls();
    EXPECT_EQ(calls[2].path, "click.wav");
    EXPECT_EQ(calls[2].soundId, shotId);
    EXPECT_FLOAT_EQ(calls[2].pitch, 1.5f);
    EXPECT_TRUE(calls[0].loop);
    SimpleAudioEngine::clearRecordedCalls();
}

// A host that plays effects for hours keeps only the latest calls.
TEST(AudioTest, TheRecordKeepsTheLatestCallsOnly) {
    SimpleAudioEngine::clearRecordedCalls();
    auto* audio = SimpleAudioEngine::sharedEngine();
    // Several times the limit plus a remainder, so old entries are dropped many times over and the
    // end falls on no multiple of it.
    const std::size_t total = SimpleAudioEngine::kRecordLimit * 3 + 7;
    for (std::size_t i = 0; i < total; ++i) audio->preloadEffect(("fx/" + std::to_string(i) + ".wav").c_str());
    audio->pauseAllEffects();
    auto calls = SimpleAudioEngine::recordedCalls();
    ASSERT_EQ(calls.size(), SimpleAudioEngine::kRecordLimit);
    // With the pause, total + 1 calls were made, so the oldest one kept is number total + 1 -
    // limit. A limit of 10 would give total 37 and first path fx/28.wav.
    EXPECT_EQ(calls.front().path, "fx/" + std::to_string(total - SimpleAudioEngine::kRecordLimit + 1) + ".wav");
    EXPECT_EQ(calls[calls.size() - 2].path, "fx/" + std::to_string(total - 1) + ".wav");
    EXPECT_EQ(calls.back().op, "pauseAllEffects");
    SimpleAudioEngine::clearRecordedCalls();
    EXPECT_TRUE(SimpleAudioEngine::recordedCalls().empty());
}

}  // namespace
