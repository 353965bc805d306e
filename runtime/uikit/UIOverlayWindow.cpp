/*
 * Lays a clear window over the whole screen for other pieces to be put in, and decides which
 * touches stop there. The root controller is made by the first call to content(), so the window
 * can be filled before present() shows it.
 */
#include "runtime/uikit/UIOverlayWindow.h"

#include <algorithm>

#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UIViewController.h"

namespace {
class OverlayController : public UIViewController {
  public:
    const char* className() const override { return "UIOverlayController"; }
    unsigned supportedInterfaceOrientations() override { return UIInterfaceOrientationMaskAll; }
};
}  // namespace

UIOverlayWindow::UIOverlayWindow(UIWindowLevel level, bool swallowsTouches)
    : UIWindow(UIScreen::mainScreen()->bounds()), swallowsTouches_(swallowsTouches) {
    setWindowLevel(level);
    setBackgroundColor(UIColor::clearColor());
}

std::shared_ptr<UIView> UIOverlayWindow::content() {
    if (!rootViewController()) {
        auto c = std::make_shared<OverlayController>();
        c->view()->setBackgroundColor(UIColor::clearColor());
        setRootViewController(c);
    }
    return rootViewController()->view();
}

void UIOverlayWindow::present() {
    auto self = std::static_pointer_cast<UIWindow>(shared_from_this());
    const auto& shown = UIApplication::sharedApplication()->windows();
    // Being unhidden is not enough to count as shown: the application may have dropped the window
    // from its list.
    const bool listed = std::find(shown.begin(), shown.end(), self) != shown.end();
    if (!isHidden() && listed) return;
    // Hidden first, so that the last step goes from hidden to shown for such a window too.
    if (!isHidden()) UIWindow::setHidden(true);
    // The frame is read afresh and the content laid out in it before the window appears.
    setFrame(UIScreen::mainScreen()->bounds());
    content();
    rootViewController()->layoutViewInWindow(self);
    UIWindow::setHidden(false);
}

void UIOverlayWindow::dismiss() { setHidden(true); }

std::shared_ptr<UIView> UIOverlayWindow::hitTest(const CGPoint& point, const UIEvent* event) {
    auto hit = UIWindow::hitTest(point, event);
    // A touch that hits nothing is given to the window itself, so it goes no further down.
    if (swallowsTouches_) return hit ? hit : std::static_pointer_cast<UIView>(shared_from_this());
    // The bare window and its empty root view count as a miss here; only pieces placed inside take
    // touches.
    if (hit.get() == this || (rootViewController() && hit == rootViewController()->view())) return nullptr;
    return hit;
}
