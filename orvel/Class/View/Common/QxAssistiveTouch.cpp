/*
 * Turns gestures, two timers and two notifications into changes of one view's frame, icon and red
 * dots. Taps and drags pass through setShowMenu and setButtonState, which keep the open flag, the
 * icon image and the idle countdown in step. Opening the menu widens the view itself, because it
 * clips its children and the buttons must lie inside it. The docking side is not stored: showMenu
 * and hideMenu read it from the frame, a left edge of at most 1 meaning the left side, so the left
 * positions set by centerForLocation and dock stay below that limit. A menu click closes the
 * strip, hides the button and presents the account centre.
 */
#include "orvel/Class/View/Common/QxAssistiveTouch.h"

#include <algorithm>

#include "orvel/Class/API/QqqPlatform.h"
#include "orvel/Class/Model/KGameData.h"
#include "orvel/Class/Model/KUser.h"
#include "orvel/Class/Public/KLog.h"
#include "orvel/Class/Public/PublicKit.h"
#include "orvel/Class/View/AccountCenter/QxAccountMainViewController.h"
#include "orvel/Class/View/Common/QxNavigationViewController.h"
#include "runtime/foundation/NSHTTPURLResponse.h"
#include "runtime/foundation/NSNotificationCenter.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/foundation/NSURL.h"
#include "runtime/foundation/NSURLRequest.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIPanGestureRecognizer.h"
#include "runtime/uikit/UIScreen.h"
#include "runtime/uikit/UITapGestureRecognizer.h"
#include "runtime/uikit/UIWindow.h"

namespace {

constexpr double kItemStride = 41;  // a menu button's width and the gap after it
// Width of the closed strip. Its buttons stay attached to it, but clipping leaves practically
// nothing of them to see or touch.
constexpr double kNarrowStrip = 0.01;

std::shared_ptr<UIView> redDot(const CGRect& frame) {
    auto dot = std::make_shared<UIView>(frame);
    dot->setBackgroundColor(UIColor::redColor());
    dot->layer().setCornerRadius(frame.size.width / 2);
    return dot;
}

// Looks for a running opacity animation, which is how pollGyro knows that an earlier shake is
// still being carried out.
bool isFading(const UIView& view) {
    const auto keys = view.animationKeys();
    return std::find(keys.begin(), keys.end(), "opacity") != keys.end();
}

}  // namespace

QxAssistiveTouch::QxAssistiveTouch(Key) : UIView(CGRectMake(0, 0, kSide, kSide)) {}

// The set-up happens here and not in the constructor, because shared_from_this and weak_from_this
// work only once a shared pointer owns the object.
std::shared_ptr<QxAssistiveTouch> QxAssistiveTouch::init() {
    auto self = std::make_shared<QxAssistiveTouch>(Key());
    self->setBackgroundColor(UIColor::clearColor());
    self->setOpaque(false);
    self->setClipsToBounds(true);
    self->setAutoresizingMask(UIViewAutoresizingFlexibleLeftMargin | UIViewAutoresizingFlexibleRightMargin |
                              UIViewAutoresizingFlexibleTopMargin | UIViewAutoresizingFlexibleBottomMargin);

    // The strip first, so that the icon lies above it where they meet.
    self->menuView_ = std::make_shared<UIImageView>(CGRectMake(kSide, 0, kNarrowStrip, kSide));
    self->menuView_->setName("assistiveTouchMenu");
    self->menuView_->setClipsToBounds(true);
    self->menuView_->setUserInteractionEnabled(true);  // its buttons take touches
    self->addSubview(self->menuView_);

    self->floatImageView_ = std::make_shared<UIImageView>(CGRectMake(0, 0, kSide, kSide));
    self->floatImageView_->setName("assistiveTouchIcon");
    self->floatImageView_->setImage(PublicKit::setLocaImage("k_icon_normal"));
    self->floatImageView_->setUserInteractionEnabled(true);
    auto pan = std::make_shared<UIPanGestureRecognizer>();
    pan->addTarget(self, &QxAssistiveTouch::panGestureRecognized);
    self->floatImageView_->addGestureRecognizer(pan);
    auto tap = std::make_shared<UITapGestureRecognizer>();
    tap->addTarget(self, &QxAssistiveTouch::tapGestureRecognized);
    self->floatImageView_->addGestureRecognizer(tap);
    self->addSubview(self->floatImageView_);

    // The dot is a child of the icon, so it moves along when showMenu shifts the icon to the right
    // end of the view.
    self->markView_ = redDot(CGRectMake(30, 0, 6, 6));
    self->markView_->setName("assistiveTouchMark");
    self->floatImageView_->addSubview(self->markView_);

    self->cmManager_ = std::make_shared<CMMotionManager>();
    if (self->cmManager_->isGyroAvailable())
        self->cmManager_->startGyroUpdates();
    else
        KLog::debug("Gyro is unavailable");
    // The timer's block holds a weak pointer, so the poll does not keep the view alive.
    std::weak_ptr<UIView> weak = self->weak_from_this();
    self->shakeTimer_ = NSTimer::scheduledTimerWithTimeInterval(kShakePollSeconds, true, [weak](NSTimer&) {
        if (auto view = weak.lock()) static_cast<QxAssistiveTouch&>(*view).pollGyro();
    });
    // This first poll runs before the view has a superview, so pollGyro has to cope with a null
    // host.
    self->shakeTimer_->fire();

    auto& center = NSNotificationCenter::defaultCenter();
    center.addObserver(self, &QxAssistiveTouch::showMarkView, kShowMarkNotification);
    center.addObserver(self, &QxAssistiveTouch::hideMarkView, kHideMarkNotification);
    return self;
}

QxAssistiveTouch::~QxAssistiveTouch() {
    // Both timers repeat, and would go on firing for a view that is gone if they were not
    // invalidated.
    if (countTimer_) countTimer_->invalidate();
    if (shakeTimer_) shakeTimer_->invalidate();
    cancelImageFetches();
    NSNotificationCenter::defaultCenter().removeObserver(this);
}

// Until the view is added to a host, the screen's bounds stand in for the host's.
CGSize QxAssistiveTouch::hostSize() const {
    if (auto host = superview()) return host->bounds().size;
    return UIScreen::mainScreen()->bounds().size;
}

// --- menu ---

double QxAssistiveTouch::menuWidth() const {
    // Three buttons give 41 * 3 + 5 = 128: a margin of 5 in front, then 39 for each button and 2
    // after it.
    return kItemStride * static_cast<double>(buttonArray_.size()) + 5;
}

void QxAssistiveTouch::addItemsWithArray(const std::vector<std::shared_ptr<KMenuItem>>& items) {
    // The old fetches go first, then the old buttons. The menu's dot is dropped with them, so that
    // setShowMarkView no longer reaches a dot on a removed button.
    cancelImageFetches();
    for (const auto& button : buttonArray_) button->removeFromSuperview();
    buttonArray_.clear();
    buttonMarkView_.reset();

    int index = 0;
    for (const auto& item : items) {
        // Null and hidden records take no index, so the buttons stand without gaps and their tags
        // count shown entries only.
        if (!item || !item->show) continue;
        auto button = UIButton::buttonWithType(UIButtonTypeCustom);
        if (item->title == "礼包") {
            buttonMarkView_ = redDot(CGRectMake(34, 0, 5, 5));
            buttonMarkView_->setName("assistiveTouchMenuMark");
            buttonMarkView_->setHidden(!showsMark_);
            button->addSubview(buttonMarkView_);
        }
        // The button at index 2 starts at 5 + 82 = 87 and ends at 126, 2 short of the 128 wide
        // strip of a three-button menu.
        button->setFrame(CGRectMake(5 + kItemStride * index, 3, 39, 34));
        button->setImageEdgeInsets(UIEdgeInsetsMake(0, 7, 0, 7));
        button->setTag(index);
        button->setAccessibilityLabel(item->title);
        button->addTarget(std::static_pointer_cast<QxAssistiveTouch>(shared_from_this()),
                          &QxAssistiveTouch::menuButtonClicked, UIControlEventTouchUpInside);
        menuView_->addSubview(button);
        buttonArray_.push_back(button);
        // Both images come in the background, so a slow image host never holds the game up.
        fetchImage(item->imageURL, button, UIControlStateNormal);
        fetchImage(item->highlightedImageURL, button, UIControlStateHighlighted);
        ++index;
    }
    // An open menu takes the new width at once.
    if (isShowMenu_) showMenu();
}

void QxAssistiveTouch::fetchImage(const std::string& url, const std::shared_ptr<UIButton>& button,
                                  unsigned state) {
    auto parsed = NSURL::URLWithString(url);
    // An address that does not parse or is not HTTP starts no fetch, and the button simply stays
    // without that image.
    if (!parsed || !parsed->isHTTP()) return;
    NSURLRequest request(parsed);
    request.setTimeoutInterval(kImageFetchTimeout);
    // A weak pointer, so that a slow answer does not keep a replaced button alive.
    std::weak_ptr<UIButton> weak = button;
    imageFetches_.push_back(HttpCore::start(request, [weak, state](const HttpOutcome& outcome) {
        auto target = weak.lock();
        // Any failure, from a lost button to a status outside 200 to 299 or data that is no image,
        // leaves the button as it was.
        if (!target || outcome.error || !outcome.data || !outcome.response) return;
        const int status = outcome.response->statusCode();
        if (status < 200 || status > 299) return;
        if (auto image = UIImage::imageWithData(*outcome.data)) target->setImage(image, state);
    }));
}

void QxAssistiveTouch::cancelImageFetches() {
    // Finished fetches stay in the list until this runs, so cancel also reaches tasks that are
    // already done.
    for (const auto& task : imageFetches_)
        if (task) task->cancel();
    imageFetches_.clear();
}

// Lays the strip on the inner side of the icon, so that the icon keeps its place on the screen. It
// works from the current frame and button count, so addItemsWithArray can call it again while the
// menu is open.
void QxAssistiveTouch::showMenu() {
    const double m = menuWidth();
    CGRect frame = this->frame();
    frame.size.width = kSide + m;
    if (frame.origin.x <= 1) {
        menuView_->setFrame(CGRectMake(kSide, 0, m, kSide));
        auto image = PublicKit::setLocaImage(kMenuImageName);
        menuView_->setImage(image ? image->stretchableImageWithLeftCapWidth(20, 5) : nullptr);
    } else {
        // On the right the view grows leftwards and the icon moves to its far end. With a host 568
        // wide and m = 128 the view starts at 568 - 168 = 400 and the icon at 400 + 128 = 528,
        // just where it rests when closed (568 - 40).
        frame.origin.x = hostSize().width - (m + kSide);
        menuView_->setFrame(CGRectMake(0, 0, m, kSide));
        floatImageView_->setFrame(CGRectMake(m, 0, kSide, kSide));
        auto image = PublicKit::setLocaImage(kMenuImageName);
        // The background is turned by 180 degrees for this side, since the strip now lies on the
        // other side of the icon.
        if (image)
            image = UIImage::imageWithCGImage(image->CGImageRef(), 2, UIImageOrientationDown)
                        ->stretchableImageWithLeftCapWidth(20, 10);
        menuView_->setImage(image);
    }
    setFrame(frame);
}

// Undoes showMenu by the same test of the left edge. On the right, the origin and the icon must
// both go back: the view returns to the host's width less 40 and the icon to 0 inside it.
void QxAssistiveTouch::hideMenu() {
    CGRect frame = this->frame();
    frame.size.width = kSide;
    if (frame.origin.x <= 1) {
        menuView_->setFrame(CGRectMake(kSide, 0, kNarrowStrip, kSide));
    } else {
        frame.origin.x = hostSize().width - kSide;
        floatImageView_->setFrame(CGRectMake(0, 0, kSide, kSide));
        menuView_->setFrame(CGRectMake(0, 0, kNarrowStrip, kSide));
    }
    menuView_->setImage(nullptr);
    setFrame(frame);
}

void QxAssistiveTouch::setShowMenu(bool show) {
    isShowMenu_ = show;
    if (show) {
        showMenu();
        setButtonState(MenuOpen);
    } else {
        hideMenu();
        // Closing goes through Resting, which also starts the idle countdown afresh.
        setButtonState(Resting);
    }
}

// --- location and state ---

CGPoint QxAssistiveTouch::centerForLocation(std::int32_t code, const CGSize& host) {
    // A centre at 20.2 puts the left edge of the 40 wide button at 0.2, inside the limit of 1 that
    // marks the left side. For a 320 x 568 host, code 5 gives (300, 284), and code 3 falls to the
    // default, (20.2, 548).
    const double w = host.width, h = host.height;
    switch (code) {
        case 1: return CGPointMake(20.2, 20.2);
        case 2: return CGPointMake(20.2, h / 2);
        case 4: return CGPointMake(w - 20, 20.2);
        case 5: return CGPointMake(w - 20, h / 2);
        case 6: return CGPointMake(w - 20, h - 20);
        default: return CGPointMake(20.2, h - 20);
    }
}

void QxAssistiveTouch::setLocation(std::int32_t code) { setCenter(centerForLocation(code, hostSize())); }

// Sets the icon for the state; only Resting touches the countdown. An unknown state is stored but
// leaves the icon as it is.
void QxAssistiveTouch::setButtonState(std::int32_t state) {
    buttonState_ = state;
    switch (state) {
        case Dragging: floatImageView_->setImage(PublicKit::setLocaImage("k_icon_normal")); break;
        case MenuOpen: floatImageView_->setImage(PublicKit::setLocaImage("k_icon_open")); break;
        case Idle: floatImageView_->setImage(PublicKit::setLocaImage("k_icon_clear")); break;
        case Resting: {
            floatImageView_->setImage(PublicKit::setLocaImage("k_icon_normal"));
            secondsOfClearButton_ = kIdleSeconds;
            // A countdown already running is only refilled, so there is one timer at a time. Its
            // next tick may come at once or up to a second later, so idling then takes between 5
            // and 6 seconds.
            if (isCounting_) break;
            isCounting_ = true;
            std::weak_ptr<UIView> weak = weak_from_this();
            countTimer_ = NSTimer::scheduledTimerWithTimeInterval(1, true, [weak](NSTimer&) {
                if (auto view = weak.lock()) static_cast<QxAssistiveTouch&>(*view).countDown();
            });
            // Fired by hand, the first tick takes the count from 5 to 4 straight away. The timer's
            // own ticks bring it to 0 after 4 seconds, and the one at 5 seconds finds 0 and ends
            // the countdown.
            countTimer_->fire();
            break;
        }
        default: break;
    }
}

void QxAssistiveTouch::countDown() {
    if (secondsOfClearButton_ > 0) {
        --secondsOfClearButton_;
        return;
    }
    // The flag must be cleared, or the next Resting would only refill the count and start no
    // timer.
    isCounting_ = false;
    if (countTimer_) countTimer_->invalidate();
    countTimer_.reset();
    // Opening the menu does not stop the countdown, so it can run out while the strip is open; the
    // open icon is then kept.
    setButtonState(buttonState_ == MenuOpen ? MenuOpen : Idle);
}

// --- marks and statistics ---

void QxAssistiveTouch::setShowMarkView(bool show) {
    showsMark_ = show;
    markView_->setHidden(!show);
    if (buttonMarkView_) buttonMarkView_->setHidden(!show);
}

void QxAssistiveTouch::showMarkView(const NSNotification&) { setShowMarkView(true); }
void QxAssistiveTouch::hideMarkView(const NSNotification&) { setShowMarkView(false); }

void QxAssistiveTouch::sendHitEventNotificationWithKey(std::int32_t key) {
    KGameData::shareInstance()->hitCountWithEventKey(key);
}

std::int32_t QxAssistiveTouch::hitKeyForTitle(const std::string& title) {
    static const char* const kTitles[] = {"账户", "客服", "礼包", "论坛", "攻略"};
    // The key is the title's place in the table plus one ("论坛" at index 3 gives 4), so reordering
    // the table changes the statistics. The 0 for an unknown title is also the key that a tap on
    // the icon counts under.
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(kTitles)); ++i)
        if (title == kTitles[i]) return i + 1;
    return 0;
}

// --- gestures ---

void QxAssistiveTouch::tapGestureRecognized(UITapGestureRecognizer&) {
    setShowMenu(!isShowMenu_);
    sendHitEventNotificationWithKey(0);
}

void QxAssistiveTouch::panGestureRecognized(UIPanGestureRecognizer& recognizer) {
    // The menu closes first, so that the view is 40 wide again and its centre is the icon's centre
    // when it is put under the finger. Closing sets Resting, which is why Dragging is set after
    // it.
    if (isShowMenu_) setShowMenu(false);
    setButtonState(Dragging);
    // Taken in the superview's coordinates, the ones that setCenter and dock work in.
    const CGPoint finger = recognizer.locationInView(superview());
    switch (recognizer.state()) {
        case UIGestureRecognizerStateChanged:
            setCenter(finger);
            break;
        // A cancelled or failed drag docks too, so the button never stays where the finger left it.
        case UIGestureRecognizerStateEnded:
        case UIGestureRecognizerStateCancelled:
        case UIGestureRecognizerStateFailed:
            dock(finger);
            setButtonState(Resting);
            break;
        default:
            break;
    }
}

void QxAssistiveTouch::dock(const CGPoint& finger) {
    const CGSize host = hostSize();
    // Keeps the whole button within the host's height. The inner max keeps the upper bound from
    // falling below 20 in a host lower than 40, which std::clamp does not allow.
    const double y = std::clamp(finger.y, 20.0, std::max(20.0, host.height - 20));
    // In a 320 x 568 host, a drag let go at (150, 560) docks at (20.1, 548), as 150 is not past
    // the middle at 160.
    const CGPoint target = CGPointMake(finger.x <= host.width / 2 ? 20.1 : host.width - 20, y);
    UIView::animateWithDuration(kDockSeconds, [this, target] { setCenter(target); });
}

// --- shake ---

void QxAssistiveTouch::pollGyro() {
    auto data = cmManager_->gyroData();
    // Only a positive rate above 6 counts; turning the other way gives a negative one and is
    // ignored.
    if (!data || !(data->rotationRate.x > kShakeRate)) return;
    auto host = superview();
    // A finished fade-out leaves the host hidden, so it has to be shown before the button can fade
    // in again.
    if (host) host->setHidden(false);
    // One shake can last over several polls of 0.2 seconds; without this check a later poll could
    // reverse the fade that the first one began.
    if (isFading(*this)) return;
    if (alpha() == 0) {
        UIView::animateWithDuration(kFadeSeconds, [this] { setAlpha(1); });
    } else if (alpha() == 1) {
        std::weak_ptr<UIView> weakHost = host;
        UIView::animateWithDuration(
            kFadeSeconds, [this] { setAlpha(0); },
            [weakHost](bool finished) {
                // The host is hidden only after a fade-out that ran to its end, so an interrupted
                // one leaves it on screen.
                if (auto h = weakHost.lock(); h && finished) h->setHidden(true);
            });
    }
}

// --- menu entries ---

void QxAssistiveTouch::menuButtonClicked(UIButton& sender) {
    // Without a logged-in user the click only shows a toast, and the menu stays open.
    if (KUser::shareInstance()->uid().empty()) {
        PublicKit::showToast("请先登录");
        return;
    }
    setShowMenu(false);
    // The button stays away while the account centre is up; QxNavigationViewController::closeView
    // asks the platform to show it again.
    QqqPlatform::sharedInstance()->hideAssistiveTouch();
    presentAccountCentre(sender.tag());
    const auto& menu = KGameData::shareInstance()->menu;
    const int tag = sender.tag();
    if (tag >= 0 && static_cast<std::size_t>(tag) < menu.size() && menu[tag])
        sendHitEventNotificationWithKey(hitKeyForTitle(menu[tag]->title));
}

void QxAssistiveTouch::presentAccountCentre(int menuIndex) {
    auto window = UIApplication::sharedApplication()->keyWindow();
    auto root = window ? window->rootViewController() : nullptr;
    if (!root) return;
    auto centre = std::make_shared<QxAccountMainViewController>();
    centre->setMenuIndex(menuIndex >= 0 ? static_cast<std::size_t>(menuIndex) : 0);
    // The wrapping controller matters beyond its bar: its closeView is what brings the floating
    // button back.
    auto navigation = std::make_shared<QxNavigationViewController>();
    navigation->initWithRootViewController(centre);
    root->presentViewController(navigation, true);
}
