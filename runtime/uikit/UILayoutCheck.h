#pragma once

#include <memory>
#include <string>
#include <vector>

class UIView;
class UIWindow;

// Finds what a player would see as broken in a shown window: a visible control lying (partly) outside its
// window or outside an ancestor that clips it, and a text that does not fit its view (a label, a button's
// title, a field's placeholder cut off or truncated). Layout runs first.
class UILayoutCheck {
  public:
    struct Issue {
        std::shared_ptr<UIView> view;
        std::string message;  // "UIButton \"loginButton\" (150,210 120x35) lies outside its window"
    };
    static std::vector<Issue> checkWindow(const std::shared_ptr<UIWindow>& window);
    // Every shown window.
    static std::vector<Issue> checkScreen();
};
