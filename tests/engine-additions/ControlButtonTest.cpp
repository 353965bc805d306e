/*
 * Sends touches to a control button through its touch-delegate interface and checks the events,
 * the click sound, the red badge and the look of each state. A logging target notes, at the moment
 * each event arrives, how many sounds had been played and whether the button was highlighted,
 * which is how the tests prove order and not just outcome. Sounds go to a recorder shared by the
 * process, so it is cleared before counting. Badge and background pictures are real files written
 * to a temporary resource root.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/engine/CCControlButton.h"
#include "runtime/engine/CCLog.h"
#include "runtime/engine/CCScale9Sprite.h"
#include "runtime/engine/CCSprite.h"
#include "runtime/engine/CCTouch.h"
#include "runtime/engine/SimpleAudioEngine.h"
#include "tests/engine-additions/TextureFixtures.h"

USING_NS_CC;

namespace {

// What a button's target saw, and what had been played and how the button looked at that moment.
class EventLog : public CCObject {
  public:
    // The three lists grow together, so one index describes one event. The sound count and
    // highlight have to be read here, inside the callback; after the touch they would only show
    // the end state.
    void onEvent(CCObject* sender, CCControlEvent event) {
        auto* button = static_cast<CCControlButton*>(sender);
        events.push_back(event);
        effectsAtEvent.push_back(effectCount());
        highlightedAtEvent.push_back(button->isHighlighted());
    }
    // Counts effects since the recorder was last cleared. The comparison adds 1 for each
    // playEffect and 0 for any other call.
    static std::size_t effectCount() {
        std::size_t n = 0;
        for (const auto& call : SimpleAudioEngine::recordedCalls()) n += call.op == "playEffect";
        return n;
    }
    std::vector<CCControlEvent> events;
    std::vector<std::size_t> effectsAtEvent;
    std::vector<bool> highlightedAtEvent;
};

// Events are bit flags, so one registration with this mask reports all eight; an unexpected event
// then breaks the exact list comparison instead of passing unseen.
constexpr CCControlEvent kAll = CCControlEventTouchDown | CCControlEventTouchDragInside |
                                CCControlEventTouchDragOutside | CCControlEventTouchDragEnter |
                                CCControlEventTouchDragExit | CCControlEventTouchUpInside |
                                CCControlEventTouchUpOutside | CCControlEventTouchCancel;

class ControlButtonTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(root.write(CCControlButton::kRedPointImage, texfix::solidPng(6, 6, 255, 0, 0, 255)));
        SimpleAudioEngine::clearRecordedCalls();
        parent = CCNode::create();
        // Keeps the autoreleased parent alive for the test. The button is held by its parent, so
        // the plain button pointer stays good until TearDown releases the parent.
        parent->retain();
        // 100 x 40 centred on (200, 100): x 150..250, y 80..120.
        button = CCControlButton::create();
        button->setPreferredSize(CCSize(100, 40));
        button->setPosition(CCPoint(200, 100));
        parent->addChild(button);
        // The log is a fixture member and is destroyed after TearDown has released the parent, so
        // the target is still there for as long as the fixture holds the button.
        button->addTargetWithActionForControlEvents(&log, cccontrol_selector(EventLog::onEvent), kAll);
    }
    void TearDown() override { parent->release(); }

    // Begin at `from`, optionally move to `to`, end at `to`; all through the touch-delegate base.
    bool touch(CCPoint from, CCPoint to, bool move) {
        // Calling through the base type takes the same path as the touch dispatcher, which knows
        // buttons only as delegates.
        CCTargetedTouchDelegate* delegate = button;
        CCTouch t;
        t.setTouchInfo(1, from.x, from.y);
        // A touch that is not claimed gets no move or end, as with a real dispatcher.
        if (!delegate->ccTouchBegan(&t, nullptr)) return false;
        t.setTouchInfo(1, to.x, to.y);
        if (move) delegate->ccTouchMoved(&t, nullptr);
        delegate->ccTouchEnded(&t, nullptr);
        return true;
    }

    texfix::ResourceRoot root;
    CCNode* parent = nullptr;
    CCControlButton* button = nullptr;
    EventLog log;
};

TEST_F(ControlButtonTest, ReleasePlaysTheSoundBeforeTheUpEvent) {
    // x 400 is well past the button's right edge at 250, while y stays the same.
    const CCPoint inside(200, 100), outside(400, 100);
    // An empty path and a path of just two quote characters both mean silence, but a single quote
    // character is taken as a path and played. The sound does not depend on where the finger
    // lifts. A move adds one drag event, inside or exit; without it an outside release goes
    // straight from touch down to up outside.
    const struct {
        const char* sound;
        CCPoint end;
        bool move;
        std::vector<CCControlEvent> events;
        std::size_t effects;
    } cases[] = {
        {"", inside, false, {CCControlEventTouchDown, CCControlEventTouchUpInside}, 0},
        {"",
         outside,
         true,
         {CCControlEventTouchDown, CCControlEventTouchDragExit, CCControlEventTouchUpOutside},
         0},
        {"\"\"", inside, false, {CCControlEventTouchDown, CCControlEventTouchUpInside}, 0},
        {"\"\"", outside, false, {CCControlEventTouchDown, CCControlEventTouchUpOutside}, 0},
        {"sfx/click.mp3",
         inside,
         true,
         {CCControlEventTouchDown, CCControlEventTouchDragInside, CCControlEventTouchUpInside},
         1},
        {"sfx/click.mp3", outside, false, {CCControlEventTouchDown, CCControlEventTouchUpOutside}, 1},
        {"\"", inside, false, {CCControlEventTouchDown, CCControlEventTouchUpInside}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("sound '") + c.sound + "' end x " + std::to_string(c.end.x));
        // The recorder and the log carry over between cases, so both are emptied to make the
        // counts belong to this touch alone.
        SimpleAudioEngine::clearRecordedCalls();
        log.events.clear();
        log.effectsAtEvent.clear();
        log.highlightedAtEvent.clear();
        button->setSoundPath(c.sound);

        ASSERT_TRUE(touch(inside, c.end, c.move));
        EXPECT_EQ(log.events, c.events);
        EXPECT_EQ(EventLog::effectCount(), c.effects);
        // The up event comes after the sound and after the button is un-highlighted.
        EXPECT_EQ(log.effectsAtEvent.back(), c.effects);
        EXPECT_FALSE(log.highlightedAtEvent.back());
        EXPECT_TRUE(log.highlightedAtEvent.front());  // touch down
        EXPECT_FALSE(button->isPushed());
        EXPECT_EQ(button->getState(), CCControlStateNormal);
        if (c.effects) {
            const auto calls = SimpleAudioEngine::recordedCalls();
            ASSERT_FALSE(calls.empty());
            EXPECT_EQ(calls.back().path, c.sound);
            EXPECT_FALSE(calls.back().loop);
        }
    }
}

TEST_F(ControlButtonTest, TouchesThatDoNotBeginOnAnEnabledButtonAreNotClaimed) {
    button->setSoundPath("sfx/click.mp3");
    // One point left of the edge at 150; the next touch is one point beyond the edge at y 120.
    // Both end on the button, which must not matter.
    EXPECT_FALSE(touch(CCPoint(149, 100), CCPoint(200, 100), false));
    EXPECT_FALSE(touch(CCPoint(200, 121), CCPoint(200, 100), false));
    button->setEnabled(false);
    EXPECT_FALSE(touch(CCPoint(200, 100), CCPoint(200, 100), false));
    button->setEnabled(true);
    // The button itself is still visible and enabled here, so it has to look at its ancestors too.
    parent->setVisible(false);
    EXPECT_FALSE(touch(CCPoint(200, 100), CCPoint(200, 100), false));
    EXPECT_TRUE(log.events.empty());
    EXPECT_EQ(EventLog::effectCount(), 0u);

    // The parent's place and scale count.
    parent->setVisible(true);
    // The button's centre moves from x 200 to 1200, so the old spot misses and the new one hits.
    parent->setPosition(CCPoint(1000, 0));
    EXPECT_FALSE(touch(CCPoint(200, 100), CCPoint(200, 100), false));
    EXPECT_TRUE(touch(CCPoint(1200, 100), CCPoint(1200, 100), false));
}

TEST_F(ControlButtonTest, RedPointIsOneBadgeThatCanBeRemoved) {
    // The button may have children of its own, so the badge is counted against this number and not
    // against zero.
    const unsigned before = button->getChildrenCount();
    button->setRedPointEnabled(true, 10, 20);
    // The same call twice must not stack a second badge.
    button->setRedPointEnabled(true, 10, 20);
    EXPECT_EQ(button->getChildrenCount(), before + 1);
    auto* badge = dynamic_cast<CCSprite*>(button->getChildByTag(CCControlButton::kRedPointTag));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->getPosition(), CCPoint(10, 20));
    EXPECT_EQ(badge->getZOrder(), 2);
    // The size of the 6 x 6 picture written in SetUp, so the badge really shows that file.
    EXPECT_EQ(badge->getContentSize(), CCSize(6, 6));

    button->setRedPointEnabled(true, -3, 4);
    ASSERT_NE(button->getChildByTag(8000), nullptr);
    EXPECT_EQ(button->getChildByTag(8000)->getPosition(), CCPoint(-3, 4));
    EXPECT_EQ(button->getChildrenCount(), before + 1);

    button->setRedPointEnabled(false);
    EXPECT_EQ(button->getChildByTag(8000), nullptr);
    EXPECT_EQ(button->getChildrenCount(), before);
}

TEST_F(ControlButtonTest, MissingBadgePictureRemovesTheOldBadgeAndAddsNothing) {
    const unsigned before = button->getChildrenCount();
    button->setRedPointEnabled(true, 1, 1);
    ASSERT_NE(button->getChildByTag(8000), nullptr);
    // The file and the cached texture both have to go; with the texture still cached, the badge
    // could be made without reading the file.
    ASSERT_EQ(std::remove(root.full(CCControlButton::kRedPointImage).c_str()), 0);
    CCTextureCache::sharedTextureCache()->removeAllTextures();
    // Cleared so that the file name found below can only come from the failed load.
    CCLogCapture::clear();

    button->setRedPointEnabled(true, 5, 5);
    EXPECT_EQ(button->getChildByTag(8000), nullptr);
    EXPECT_EQ(button->getChildrenCount(), before);
    // A failed load must not leave a null entry among the children, which would break later walks
    // over them.
    for (CCNode* child : button->getChildren()) EXPECT_NE(child, nullptr);
    EXPECT_TRUE(CCLogCapture::contains("tongyong_hongdian.png"));
}

TEST_F(ControlButtonTest, SetButtonStateLaysOutThatStatesTitleAndBackground) {
    ASSERT_TRUE(root.write("bg/normal.png", texfix::solidPng(10, 10, 1, 1, 1, 255)));
    ASSERT_TRUE(root.write("bg/high.png", texfix::solidPng(12, 12, 2, 2, 2, 255)));
    // The two pictures differ in size, 10 and 12 points, and both differ from the preferred 100 x
    // 40, so the size check below shows that layout stretched the background.
    CCScale9Sprite* normal = CCScale9Sprite::create("bg/normal.png");
    CCScale9Sprite* high = CCScale9Sprite::create("bg/high.png");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(high, nullptr);
    button->setTitleForState("OK", CCControlStateNormal);
    button->setTitleForState("Pressed", CCControlStateHighlighted);
    button->setBackgroundSpriteForState(normal, CCControlStateNormal);
    button->setBackgroundSpriteForState(high, CCControlStateHighlighted);
    // Added before the state changes so that both layouts run with a badge present.
    button->setRedPointEnabled(true, 0, 0);

    button->setButtonState(CCControlStateHighlighted);
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    EXPECT_EQ(button->getCurrentTitle(), "Pressed");
    EXPECT_EQ(button->getBackgroundSprite(), high);
    EXPECT_TRUE(high->isVisible());
    EXPECT_FALSE(normal->isVisible());
    EXPECT_EQ(high->getContentSize(), CCSize(100, 40));  // the preferred size

    // A state without its own title and background falls back to the normal one's.
    button->setButtonState(CCControlStateDisabled);
    EXPECT_EQ(button->getCurrentTitle(), "OK");
    EXPECT_EQ(button->getBackgroundSprite(), normal);
    EXPECT_TRUE(normal->isVisible());
    EXPECT_FALSE(high->isVisible());
    // Laying out leaves the badge alone.
    EXPECT_NE(button->getChildByTag(8000), nullptr);
}

}  // namespace
