#pragma once

// The registration, bulletin and recovery screens' fixture: the facade's (loopback platform API peer, virtual
// clock, shown window, driver) with the screen in front found by class, its controls by name, the alert check
// and the progress display's texts.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UITextField.h"
#include "tests/orvel/FacadeFixture.h"

namespace qz::test {

class SignInScreenTest : public FacadeTest {
  protected:
    template <class T>
    std::shared_ptr<T> screen() const {
        for (const auto& c : root->childViewControllers())
            if (auto s = std::dynamic_pointer_cast<T>(c)) return s;
        return nullptr;
    }
    template <class T>
    std::shared_ptr<T> show(std::shared_ptr<T> controller) {
        root->addChildViewController(controller);
        root->view()->addSubview(controller->view());
        controller->didMoveToParentViewController(root);
        driver.settle();
        return controller;
    }
    std::shared_ptr<UITextField> field(const std::string& name) const {
        return std::dynamic_pointer_cast<UITextField>(driver.find("name=" + name));
    }
    void setText(const std::string& name, const std::string& text) {
        auto f = field(name);
        ASSERT_TRUE(f) << name;
        f->setText("");
        if (!text.empty()) {
            ASSERT_TRUE(driver.type(f, text)) << name;
        }
    }
    void tap(const std::string& name) {
        auto view = driver.find("name=" + name);
        ASSERT_TRUE(view) << name;
        driver.tap(view);
        driver.settle();
    }
    // The newest alert had this title and message; dismissed.
    void expectAlert(std::size_t& alerts, const std::string& message, const std::string& title = "提示") {
        ASSERT_EQ(UIAlertView::shownAlerts().size(), ++alerts) << message;
        auto alert = UIAlertView::lastShownAlert();
        EXPECT_EQ(alert->title(), title);
        EXPECT_EQ(alert->message(), message);
        EXPECT_TRUE(alert->pressButtonWithTitle("确定"));
        driver.settle();
    }
    static std::vector<std::string> shownTexts() {
        std::vector<std::string> out;
        for (const auto& e : QzProgressDisplay::history())
            if (e.what == "text" && e.mode == QzProgressDisplayMode::Text) out.push_back(e.text);
        return out;
    }
    bool displayGone(const std::shared_ptr<UIView>& view) {
        return driver.waitFor([&] { return QzProgressDisplay::allDisplaysForView(view).empty(); }, 10);
    }
};

}  // namespace qz::test
