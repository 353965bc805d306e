#pragma once

// A GoogleTest fixture for screens and views: virtual clock, a fresh application with a shown key window
// (its root a plain controller, filling the landscape screen), and a driver. Header-only so that only the
// test executables that use it link the view layer.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDevice.h"
#include "runtime/uikit/UIDriver.h"
#include "runtime/uikit/UIKeyboard.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UISnapshot.h"
#include "runtime/uikit/UIView.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace qz::test {

class UIKitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Clock::useVirtual();
        resetAll();
        window = std::make_shared<UIWindow>(UIScreen::mainScreen()->bounds());
        root = std::make_shared<UIViewController>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        driver.settle();
    }

    void TearDown() override {
        if (auto responder = UIResponder::currentFirstResponder()) responder->resignFirstResponder();
        auto shown = UIApplication::sharedApplication()->windows();
        for (auto& w : shown) w->setHidden(true);
        driver.settle();
        resetAll();
        window.reset();
        root.reset();
        Clock::useReal();
    }

    // The screen as a picture; also written to <build>/snapshots/<suite>.<test><suffix>.png to look at.
    UISnapshot snapshotScreen(const std::string& suffix = "") {
        UISnapshot shot = UISnapshot::ofScreen();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::filesystem::path dir = std::filesystem::path(QZ_BINARY_DIR) / "snapshots";
        std::error_code ec;
        std::filesystem::create_directories(dir, ec);
        shot.writePNG(
            (dir / (std::string(info->test_suite_name()) + "." + info->name() + suffix + ".png")).string());
        return shot;
    }

    // The root's view, where tests put their views.
    std::shared_ptr<UIView> content() { return root->view(); }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIViewController> root;
    UIDriver driver;

  private:
    static void resetAll() {
        NSRunLoop::mainRunLoop().reset();
        UIApplication::sharedApplication()->reset();
        UIScreen::mainScreen()->reset();
        UIDevice::currentDevice()->reset();
        UIKeyboard::shared().reset();
        UIAlertView::resetRecords();
        QzProgressDisplay::resetHistory();
        UIViewController::setTransitionsFinishForTesting(true);
        UIView::setAnimationsEnabled(true);
    }
};

}  // namespace qz::test
