/*
 * Drives a control button from Lua and checks the effect on the native object. The fixture opens
 * the control bindings and publishes one button as the global "button", so each script line and
 * each native check after it act on the same object. Script errors come back as text from run,
 * where "" means success.
 */
#include <gtest/gtest.h>

#include "runtime/engine/CCControlButton.h"
#include "runtime/lua/LuaBinding.h"
#include "runtime/lua/LuaControlBindings.h"
#include "tests/engine-additions/TextureFixtures.h"
#include "tests/support/LuaTest.h"

USING_NS_CC;

namespace {

class ControlButtonScriptTest : public qz::test::LuaTest {
  protected:
    void SetUp() override {
        LuaTest::SetUp();
        tolua_ControlAdditions_open(L);
        ASSERT_TRUE(root.write(CCControlButton::kRedPointImage, texfix::solidPng(4, 4, 255, 0, 0, 255)));
        button = CCControlButton::create();
        // create returns an autoreleased object; this reference keeps it valid until TearDown,
        // which gives it up only after the script side is gone.
        button->retain();
        qz::lua::pushCCObject(L, button, "CCControlButton");
        lua_setglobal(L, "button");
    }
    void TearDown() override {
        LuaTest::TearDown();
        button->release();
    }

    texfix::ResourceRoot root;
    CCControlButton* button = nullptr;
};

TEST_F(ControlButtonScriptTest, ScriptsShowTheBadgeAndSetTheState) {
    ASSERT_EQ(run("button:setRedPointEnabled(true, 10, 20)"), "");
    ASSERT_NE(button->getChildByTag(8000), nullptr);
    EXPECT_EQ(button->getChildByTag(8000)->getPosition(), CCPoint(10, 20));
    // Left-out coordinates count as 0, so the badge moves from (10, 20) to the origin.
    ASSERT_EQ(run("button:setRedPointEnabled(true)"), "");
    EXPECT_EQ(button->getChildByTag(8000)->getPosition(), CCPoint(0, 0));
    ASSERT_EQ(run("button:setRedPointEnabled(false)"), "");
    EXPECT_EQ(button->getChildByTag(8000), nullptr);

    ASSERT_EQ(run("button:setButtonState(CCControlStateHighlighted)"), "");
    EXPECT_EQ(button->getState(), CCControlStateHighlighted);
    // Plain numbers work as well as the named constants; 4 is the disabled state.
    ASSERT_EQ(run("button:setButtonState(4)"), "");
    EXPECT_EQ(button->getState(), CCControlStateDisabled);

    // Arguments are checked before anything happens.
    EXPECT_NE(run("button:setButtonState('x')"), "");
    EXPECT_NE(run("button:setRedPointEnabled(true, {}, 1)"), "");
    EXPECT_EQ(button->getState(), CCControlStateDisabled);
    EXPECT_EQ(button->getChildByTag(8000), nullptr);
}

}  // namespace
