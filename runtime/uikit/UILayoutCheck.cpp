/*
 * Walks a window's view tree depth first and collects an issue for each control that sticks out of
 * the window or of a clipping ancestor, and for each text that does not fit. The clipping
 * ancestors sit in one vector shared by the whole recursion, pushed before the children are
 * visited and popped after them. Frames are read as they stand, so the window is laid out before
 * the walk starts.
 */
#include "runtime/uikit/UILayoutCheck.h"

#include <cstdio>

#include "runtime/uikit/UIButton.h"
#include "runtime/uikit/UILabel.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UIWindow.h"

namespace {

constexpr double kSlack = 0.5;

std::string describe(const UIView& v, const CGRect& inWindow) {
    std::string s = v.className();
    if (!v.name().empty()) {
        s += " \"" + v.name() + "\"";
    } else if (v.tag() != 0) {
        s += " tag=" + std::to_string(v.tag());
    } else if (!v.visibleText().empty()) {
        s += " text=\"" + v.visibleText() + "\"";
    }
    char frame[96];
    std::snprintf(frame, sizeof frame, " (%g,%g %gx%g)", inWindow.origin.x, inWindow.origin.y,
                  inWindow.size.width, inWindow.size.height);
    return s + frame;
}

// The outer rectangle grows by kSlack on each side, so rounding is not reported: in a window 320
// wide, a control ending at 320.4 passes and one ending at 320.6 does not.
bool inside(const CGRect& outer, const CGRect& inner) {
    return CGRectContainsRect(CGRectInset(outer, -kSlack, -kSlack), inner);
}

void check(const std::shared_ptr<UIWindow>& window, const std::shared_ptr<UIView>& view,
           std::vector<std::shared_ptr<UIView>>& clippers, std::vector<UILayoutCheck::Issue>& out) {
    // Returning here skips the subviews too, as they do not show either.
    if (view->isHidden() || view->alpha() < 0.01) return;
    const CGRect inWindow = view->convertRectToView(view->bounds(), window);
    if (dynamic_cast<UIControl*>(view.get())) {
        if (!inside(window->bounds(), inWindow)) {
            out.push_back({view, describe(*view, inWindow) + " lies outside its window"});
        } else {
            // Outermost clipper first, and the first one that cuts the control ends the search, so
            // a control gets at most one position issue.
            for (const auto& clipper : clippers) {
                CGRect r = view->convertRectToView(view->bounds(), clipper);
                if (!inside(clipper->bounds(), r)) {
                    out.push_back({view, describe(*view, inWindow) + " is cut off by " +
                                             describe(*clipper, clipper->convertRectToView(clipper->bounds(),
                                                                                           window))});
                    break;
                }
            }
        }
    }
    bool fits = true;
    if (auto* label = dynamic_cast<UILabel*>(view.get())) fits = label->textFits();
    if (auto* button = dynamic_cast<UIButton*>(view.get())) fits = button->textFits();
    if (auto* field = dynamic_cast<UITextField*>(view.get())) fits = field->placeholderFits();
    if (!fits) out.push_back({view, describe(*view, inWindow) + " does not show its whole text"});
    // Pushed only after the view's own check, because its clipping affects its descendants and not
    // itself.
    if (view->clipsToBounds()) clippers.push_back(view);
    for (const auto& child : view->subviews()) check(window, child, clippers, out);
    if (view->clipsToBounds()) clippers.pop_back();
}

}  // namespace

std::vector<UILayoutCheck::Issue> UILayoutCheck::checkWindow(const std::shared_ptr<UIWindow>& window) {
    std::vector<Issue> out;
    if (!window || window->isHidden()) return out;
    window->layoutIfNeeded();
    std::vector<std::shared_ptr<UIView>> clippers;
    for (const auto& child : window->subviews()) check(window, child, clippers, out);
    return out;
}

std::vector<UILayoutCheck::Issue> UILayoutCheck::checkScreen() {
    std::vector<Issue> out;
    for (const auto& window : UIWindow::visibleWindowsFrontToBack()) {
        auto issues = checkWindow(window);
        out.insert(out.end(), issues.begin(), issues.end());
    }
    return out;
}
