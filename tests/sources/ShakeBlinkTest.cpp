// Shake and blink on a sprite of a running scene, driven by frames, and the blink's exact timeline stepped
// in-process.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "runtime/engine/CCSprite.h"
#include "runtime/engine/CCZone.h"
#include "sources/QzBlink.h"
#include "sources/QzBlink_luabinding.h"
#include "sources/QzShake.h"
#include "sources/QzShake_luabinding.h"
#include "tests/sources/SceneScriptFixture.h"

// Exercises the shake and blink actions in two ways. The script tests create them through their
// Lua bindings, run them on a sprite in a live scene and read the sprite after each 0.1 s frame.
// The plain tests skip the action manager and call startWithTarget, update and step by hand, which
// allows exact progress values between frames. Tests that read an action after it has finished
// retain it first and release it at the end.
USING_NS_CC;

namespace {

class ShakeBlinkScript : public qz::test::SceneScriptFixture {
  protected:
    // The base SetUp has to come first, because it prepares the script state and the frame clock
    // that the bindings and startScene use. startScene leaves the sprite at (100, 50), the home
    // position the shake tests compare with.
    void SetUp() override {
        SceneScriptFixture::SetUp();
        luaopen_QzShake_luabinding(L);
        luaopen_QzBlink_luabinding(L);
        ASSERT_TRUE(startScene());
        sprite = object<CCSprite>("sprite");
        ASSERT_NE(sprite, nullptr);
    }
    CCSprite* sprite = nullptr;
};

}  // namespace

TEST_F(ShakeBlinkScript, ShakeStaysWithinStrengthTimesProgressAndGoesHome) {
    ASSERT_TRUE(
        run("shake = QzShake:create(1, 10)\n"
            "sprite:runAction(tolua.cast(shake, 'CCAction'))\n"));
    auto* shake = object<QzShake>("shake");
    ASSERT_NE(shake, nullptr);
    shake->retain();  // to read it after the action manager lets go
    // Guards against a shake that does nothing, which would satisfy every bound below.
    bool moved = false;
    while (!shake->isDone()) {
        frames(1);
        // Progress runs from 0 to 1 and is capped in case the last frame overshoots the duration.
        const float t = std::min(shake->getElapsed() / shake->getDuration(), 1.0f);
        const CCPoint p = sprite->getPosition();
        // In the frame that finishes the action the sprite is already back home, so the bounds no
        // longer apply.
        if (shake->isDone()) break;
        // The allowed distance grows with progress: at t = 0.3 it is 3 points of the full 10. The
        // small extra absorbs float rounding.
        EXPECT_LE(std::fabs(p.x - 100), 10 * t + 1e-4) << "t=" << t;
        EXPECT_LE(std::fabs(p.y - 50), 10 * t + 1e-4) << "t=" << t;
        if (t > 0 && t <= 0.5f) {
            EXPECT_LE(std::fabs(p.x - 100), 5 + 1e-4) << "within 5 points half way";
        }
        moved = moved || p.x != 100 || p.y != 50;
    }
    EXPECT_TRUE(moved);
    EXPECT_EQ(sprite->getPosition(), CCPoint(100, 50)) << "home at the end";
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    shake->release();

    // Stopped early, from a new place: back where it stood when that shake started.
    ASSERT_TRUE(
        run("sprite:setPosition(7, 8)\n"
            "early = QzShake:createWithStrength(2, 30, 0)\n"
            "sprite:runAction(tolua.cast(early, 'CCAction'))\n"));
    // Six frames are at most 0.6 s of a two-second shake, so the stop below interrupts it midway.
    frames(6);
    EXPECT_NE(sprite->getPosition().x, 7.0f);
    EXPECT_EQ(sprite->getPosition().y, 8.0f) << "no vertical strength";
    // The position is read in the same script run as the stop, with no frame between, so stopping
    // itself must put the sprite back.
    ASSERT_TRUE(
        run("sprite:stopAllActions()\n"
            "x, y = sprite:getPosition()\n"));
    EXPECT_EQ(global("x"), "7");
    EXPECT_EQ(global("y"), "8");

    ASSERT_TRUE(run("sprite:runAction(tolua.cast(QzShake:create(0.5, 0), 'CCAction'))"));
    for (int i = 0; i < 6; ++i) {
        frames(1);
        EXPECT_EQ(sprite->getPosition(), CCPoint(7, 8)) << "strength 0 leaves it in place";
    }
}

TEST_F(ShakeBlinkScript, ShakesMadeByNewBelongToTheScriptButLiveWhileTheyRun) {
    ASSERT_TRUE(
        run("plain = QzShake:new()\n"
            "collected = QzShake:new_local()\n"
            "called = QzShake()\n"));
    // An object made by new starts with a single reference, held for the script, and with zero
    // duration and strength. The pointer is not used after the delete below.
    auto* plain = object<QzShake>("plain");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getDuration(), 0.0f);
    EXPECT_EQ(plain->getStrengthX(), 0.0f);
    EXPECT_EQ(plain->retainCount(), 1u);
    ASSERT_TRUE(run("plain:delete()"));
    // The first delete invalidates the script's handle, so a second one raises an error instead of
    // releasing the object twice.
    EXPECT_NE(runError("plain:delete()").find("invalid 'self' in function 'delete'"), std::string::npos);

    // A collected shake that runs stays the action manager's until it ends.
    ASSERT_TRUE(
        run("local s = QzShake:new_local()\n"
            "sprite:runAction(tolua.cast(s, 'CCAction'))\n"
            "s = nil; collected = nil; called = nil\n"
            "collectgarbage('collect'); collectgarbage('collect')\n"));
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u);
    frames(3);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u) << "duration 0: done at its first steps";
    EXPECT_EQ(sprite->getPosition(), CCPoint(100, 50));
    EXPECT_NE(runError("QzShake:create(1)").find("error in function 'create'"), std::string::npos);
}

TEST_F(ShakeBlinkScript, BlinkAlternatesOpacityEndsRedAndKeepsItsLastOpacity) {
    // Starting from white proves that the red seen later comes from the blink.
    EXPECT_EQ(sprite->getColor(), ccWHITE);
    ASSERT_TRUE(
        run("blink = QzBlink:create(1, 2)\n"
            "sprite:runAction(blink)\n"));
    auto* blink = object<QzBlink>("blink");
    ASSERT_NE(blink, nullptr);
    blink->retain();
    int transparentFrames = 0, opaqueFrames = 0;
    GLubyte last = 255;
    while (true) {
        // Whether a frame is the last is known only after it has run, so the opacity is noted
        // before each one.
        const GLubyte before = sprite->getOpacity();
        frames(1);
        if (blink->isDone()) {
            EXPECT_EQ(sprite->getOpacity(), before) << "the final step changes nothing";
            last = before;
            break;
        }
        const float t = blink->getElapsed() / blink->getDuration();
        // Two blinks over progress 0 to 1 make slices of 0.5, opaque in the first half and
        // transparent in the second. At t = 0.3 the remainder 0.3 exceeds 0.25, so the sprite is
        // transparent; at t = 0.6 the remainder is 0.1, so it is opaque.
        const bool transparent = std::fmod(t, 0.5f) > 0.25f;
        EXPECT_EQ(sprite->getOpacity(), transparent ? 0 : 255) << "t=" << t;
        EXPECT_EQ(sprite->getColor(), ccRED);
        (transparent ? transparentFrames : opaqueFrames)++;
    }
    // Both phases must really have been seen; otherwise a loop that ended early would pass.
    EXPECT_GE(transparentFrames, 2);
    EXPECT_GE(opaqueFrames, 2);
    frames(3);
    EXPECT_EQ(sprite->getColor(), ccRED) << "stays red";
    EXPECT_EQ(sprite->getOpacity(), last);
    blink->release();

    // The count passes from a Lua number to an unsigned value: -1 wraps to 2^32 - 1, 2.9 loses its
    // fraction, and 1e12 stops at the signed maximum 2^31 - 1.
    ASSERT_TRUE(
        run("wrapped = QzBlink:create(1, -1)\n"
            "cut = QzBlink:create(1, 2.9)\n"
            "huge = QzBlink:create(1, 1e12)\n"));
    EXPECT_EQ(object<QzBlink>("wrapped")->getTimes(), 4294967295u);
    EXPECT_EQ(object<QzBlink>("cut")->getTimes(), 2u);
    EXPECT_EQ(object<QzBlink>("huge")->getTimes(), 2147483647u);
}

TEST(QzBlink, ExactTimelineCopyAndReverse) {
    CCSprite* sprite = CCSprite::create();
    // Objects from create are autoreleased, so the test holds its own reference while it drives
    // them by hand.
    sprite->retain();
    QzBlink* blink = QzBlink::create(1, 2);
    blink->retain();
    blink->startWithTarget(sprite);
    struct Step {
        float t;
        GLubyte opacity;
    };
    // The steps sit on either side of each switch. Exactly 0.25 is still opaque because the
    // comparison is strict, 0.2501 is transparent, and 0.5 opens the second slice as opaque again.
    const std::vector<Step> timeline = {{0, 255},    {0.1f, 255},  {0.25f, 255}, {0.2501f, 0}, {0.49f, 0},
                                        {0.5f, 255}, {0.75f, 255}, {0.7501f, 0}, {0.99f, 0}};
    for (const Step& s : timeline) {
        blink->update(s.t);
        EXPECT_EQ(sprite->getOpacity(), s.opacity) << "t=" << s.t;
        EXPECT_EQ(sprite->getColor(), ccRED);
    }
    // An interval action's first step sets the elapsed time to 0 whatever it is given, so this
    // call uses it up and the next one really advances by 0.8.
    blink->step(0);     // the first step after starting: t = 0, opaque
    blink->step(0.8f);  // t = 0.8: transparent
    EXPECT_EQ(sprite->getOpacity(), 0);
    // Progress 1 would be the start of a new slice and so opaque; the opacity staying at 0 shows
    // that the final step is skipped.
    blink->step(0.2f);  // done: nothing changes
    EXPECT_TRUE(blink->isDone());
    EXPECT_EQ(sprite->getOpacity(), 0);

    // A copy takes over duration and count but starts with no elapsed time, although the original
    // has finished. The caller owns its one reference and must release it.
    auto* copy = dynamic_cast<QzBlink*>(blink->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getDuration(), 1.0f);
    EXPECT_EQ(copy->getTimes(), 2u);
    EXPECT_EQ(copy->getElapsed(), 0.0f);
    EXPECT_EQ(copy->retainCount(), 1u);
    copy->release();
    auto* reversed = dynamic_cast<QzBlink*>(blink->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_EQ(reversed->getDuration(), 1.0f);
    EXPECT_EQ(reversed->getTimes(), 2u);

    // Times 0: an infinite slice, red and opaque throughout.
    QzBlink* never = QzBlink::create(1, 0);
    never->startWithTarget(sprite);
    // The sprite was left transparent by the blink above, so 255 shows that the update sets the
    // opacity.
    for (float t : {0.0f, 0.3f, 0.9f}) {
        never->update(t);
        EXPECT_EQ(sprite->getOpacity(), 255);
    }
    // A target without colour or opacity is left alone.
    CCNode* plain = CCNode::create();
    QzBlink* other = QzBlink::create(1, 2);
    other->startWithTarget(plain);
    // There is no expectation here: the check is that updating a target without those properties
    // does not crash.
    other->update(0.4f);
    blink->release();
    sprite->release();
}

TEST(QzShake, NativeTimelineFromZeroToStop) {
    CCNode* node = CCNode::create();
    node->setPosition(3, 4);
    QzShake* shake = QzShake::create(1, 10);
    shake->startWithTarget(node);
    shake->update(0);
    EXPECT_EQ(node->getPosition(), CCPoint(3, 4)) << "t = 0 sits at the start";
    // Even at t = 1 the node may be off its start by up to 10 points; update does not bring it
    // home, which is the job of stop below.
    for (float t : {0.25f, 0.5f, 1.0f}) {
        shake->update(t);
        EXPECT_LE(std::fabs(node->getPosition().x - 3), 10 * t);
        EXPECT_LE(std::fabs(node->getPosition().y - 4), 10 * t);
    }
    shake->stop();
    EXPECT_EQ(node->getPosition(), CCPoint(3, 4));
    EXPECT_EQ(shake->getTarget(), nullptr);
    // Copies are the interval action's.
    CCObject* copy = shake->copy();
    // Copying a shake loses its behaviour: the result is a plain interval action that keeps only
    // the duration.
    EXPECT_EQ(dynamic_cast<QzShake*>(copy), nullptr);
    ASSERT_NE(dynamic_cast<CCActionInterval*>(copy), nullptr);
    EXPECT_EQ(static_cast<CCActionInterval*>(copy)->getDuration(), 1.0f);
    copy->release();
    // A shake has no reverse, so callers get null and must check for it.
    EXPECT_EQ(shake->reverse(), nullptr);
}
