/*
 * Draws the bar of a presented stack and sees to it that closing runs once per presentation. The
 * close button and the platform's notification both end in closeView, which dismisses through the
 * presenter and, when that is done, brings back the floating button and then tells the delegate.
 * The observer token is the shared state: viewDidLoad and viewWillAppear register, closeView and
 * the destructor remove, and zero means not observing.
 */
#include "orvel/Class/View/Common/QxNavigationViewController.h"

#include <algorithm>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Public/PublicKit.h"
#include "runtime/uikit/UIImage.h"

QxNavigationViewController::~QxNavigationViewController() {
    removeObserver();
}

void QxNavigationViewController::viewDidLoad() {
    UINavigationController::viewDidLoad();
    auto container = view();
    container->setBackgroundColor(UIColor::whiteColor());
    const CGSize size = container->bounds().size;

    auto bar = navigationBar();
    // Without the image the bar keeps its default background.
    if (auto background = PublicKit::setLocaImage("qqq_top_bg"))
        bar->setBackgroundImage(PublicKit::resizeOriginImage(background, CGSizeMake(size.width, 45)),
                                UIBarMetricsDefault);
    UINavigationBar::TitleTextAttributes title;
    title.color = UIColor::whiteColor();
    title.font = UIFont::systemFontOfSize(17);
    bar->setTitleTextAttributes(title);

    auto self = std::static_pointer_cast<QxNavigationViewController>(shared_from_this());

    backButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    backButton_->setName("backButton");
    backButton_->setAccessibilityLabel("返回");
    backButton_->setFrame(CGRectMake(0, 2, 60, 40));
    // The inset of 20 keeps the image in the left 40 points, while the whole 60 x 40 button takes
    // touches.
    backButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 0, 0, 20));
    backButton_->setImage(PublicKit::setLocaImage("qqq_back_off"), UIControlStateNormal);
    backButton_->setImage(PublicKit::setLocaImage("qqq_back_on"), UIControlStateHighlighted);
    backButton_->addTarget(self, &QxNavigationViewController::backButtonClicked, UIControlEventTouchUpInside);
    // Starts hidden, since the first screen of a stack has nothing to go back to.
    backButton_->setHidden(true);
    bar->addSubview(backButton_);

    // From the narrower side: the stack is portrait whatever the orientation at view load.
    closeButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
    closeButton_->setName("closeButton");
    closeButton_->setAccessibilityLabel("关闭");
    // A view that loads at 568 x 320 still gets its close button at 320 - 60 = 260, inside the
    // portrait bar.
    closeButton_->setFrame(CGRectMake(std::min(size.width, size.height) - 60, 2, 60, 40));
    closeButton_->setImageEdgeInsets(UIEdgeInsetsMake(0, 20, 0, 0));
    closeButton_->setImage(PublicKit::setLocaImage("qqq_close_off"), UIControlStateNormal);
    closeButton_->setImage(PublicKit::setLocaImage("qqq_close_on"), UIControlStateHighlighted);
    closeButton_->addTarget(self, &QxNavigationViewController::closeButtonClicked,
                            UIControlEventTouchUpInside);
    bar->addSubview(closeButton_);

    registerObserver();
}

// This also runs on the first showing, when viewDidLoad has already registered; the token check in
// registerObserver makes the second call harmless.
void QxNavigationViewController::viewWillAppear(bool animated) {
    UINavigationController::viewWillAppear(animated);
    // Presented again after a close: listen again.
    if (presentingViewController()) registerObserver();
}

void QxNavigationViewController::setBackButtonHidden(bool hidden) {
    // Before the view has loaded there is no button, and the call is dropped, not remembered for
    // later.
    if (backButton_) backButton_->setHidden(hidden);
}

void QxNavigationViewController::setCloseButtonHidden(bool hidden) {
    if (closeButton_) closeButton_->setHidden(hidden);
}

void QxNavigationViewController::registerObserver() {
    // A second registration would overwrite the token, and the first observation could then no
    // longer be removed by it.
    if (observer_) return;
    auto self = std::static_pointer_cast<QxNavigationViewController>(shared_from_this());
    observer_ = NSNotificationCenter::defaultCenter().addObserver(
        self, &QxNavigationViewController::viewWillClosedListener, QqqPlatform::kViewWillClosedNotification);
}

void QxNavigationViewController::removeObserver() {
    if (!observer_) return;
    NSNotificationCenter::defaultCenter().removeObserver(observer_);
    // Back to zero, or registerObserver would take the controller as still listening when it is
    // presented again.
    observer_ = 0;
}

void QxNavigationViewController::viewWillClosedListener(const NSNotification&) {
    closeView();
}

void QxNavigationViewController::backButtonClicked(UIButton&) {
    popViewControllerAnimated(true);
}

void QxNavigationViewController::closeButtonClicked(UIButton&) {
    closeView();
}

void QxNavigationViewController::closeView() {
    // The presenter forgets this controller as the dismissal starts, so a second close (the button and a
    // notification, or two notifications) finds nothing to do.
    auto presenter = presentingViewController();
    // With no presenter there is no dismissal, so neither the floating button nor the delegate is
    // told a second time.
    if (!presenter) return;
    // Off the notification before the dismissal starts, so that later posts do not reach a
    // controller on its way out.
    removeObserver();
    // From the presenter, so that anything presented over this stack goes with it.
    presenter->dismissViewControllerAnimated(true, [] {
        auto platform = QqqPlatform::sharedInstance();
        platform->showAssistiveTouch();
        auto delegate = platform->delegate();
        // Both the delegate and its callback are optional. The floating button has been asked for
        // by now, so the callback runs after that request.
        if (delegate && delegate->sdkViewClosedCallback) delegate->sdkViewClosedCallback();
    });
}
