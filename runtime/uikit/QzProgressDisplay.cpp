/*
 * Shows a dark rounded box with a spinner, a text or both over a view, and logs what happens to it
 * in one list shared by all displays. showOnView adds and shows a display; hiding ends in
 * finishHiding, at once or after a fade, and a delayed hide first waits on a timer. Each show or
 * effective hide raises hideGeneration_, and timers and fade completions carry the value they
 * began with, so outdated ones do nothing.
 */
#include "runtime/uikit/QzProgressDisplay.h"

#include <algorithm>
#include <cmath>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIActivityIndicatorView.h"
#include "runtime/uikit/UILabel.h"

namespace {
std::vector<QzProgressDisplay::Event>& events() {
    // Allocated once and not freed, so recording still works during program exit.
    static auto* e = new std::vector<QzProgressDisplay::Event>();
    return *e;
}
const char* modeName(QzProgressDisplayMode m) { return m == QzProgressDisplayMode::Text ? "text" : "indicator"; }
}  // namespace

QzProgressDisplay::QzProgressDisplay(const CGRect& frame) : UIView(frame) {
    setBackgroundColor(UIColor::clearColor());
    setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    box_ = std::make_shared<UIView>();
    box_->setBackgroundColor(UIColor(0, 0, 0, 0.8));
    box_->layer().setCornerRadius(10);
    box_->setUserInteractionEnabled(false);
    indicator_ = std::make_shared<UIActivityIndicatorView>(UIActivityIndicatorViewStyleWhiteLarge);
    indicator_->startAnimating();
    label_ = std::make_shared<UILabel>();
    label_->setFont(UIFont::boldSystemFontOfSize(16));
    label_->setTextColor(UIColor::whiteColor());
    label_->setTextAlignment(NSTextAlignmentCenter);
    // Zero means no line limit, matching the measurement in layoutSubviews.
    label_->setNumberOfLines(0);
    label_->setBackgroundColor(UIColor::clearColor());
    addSubview(box_);
    box_->addSubview(indicator_);
    box_->addSubview(label_);
}

QzProgressDisplay::~QzProgressDisplay() {
    if (hideTimer_) hideTimer_->invalidate();
}

std::shared_ptr<QzProgressDisplay> QzProgressDisplay::showOnView(const std::shared_ptr<UIView>& view, bool animated) {
    if (!view) return nullptr;
    auto d = std::make_shared<QzProgressDisplay>(view->bounds());
    // The view now holds the display, so the caller may drop the returned pointer.
    view->addSubview(d);
    d->show(animated);
    return d;
}

std::vector<std::shared_ptr<QzProgressDisplay>> QzProgressDisplay::allDisplaysForView(const std::shared_ptr<UIView>& view) {
    std::vector<std::shared_ptr<QzProgressDisplay>> out;
    if (!view) return out;
    for (const auto& v : view->subviews()) {
        if (auto d = std::dynamic_pointer_cast<QzProgressDisplay>(v)) out.push_back(d);
    }
    return out;
}

std::shared_ptr<QzProgressDisplay> QzProgressDisplay::displayForView(const std::shared_ptr<UIView>& view) {
    auto all = allDisplaysForView(view);
    // Goes backwards to find the display added last; one that is fading out no longer counts as
    // showing.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if ((*it)->isShowing()) return *it;
    }
    return nullptr;
}

bool QzProgressDisplay::hideForView(const std::shared_ptr<UIView>& view, bool animated) {
    auto d = displayForView(view);
    if (!d) return false;
    d->hide(animated);
    return true;
}

std::size_t QzProgressDisplay::hideAllForView(const std::shared_ptr<UIView>& view, bool animated) {
    std::size_t n = 0;
    // Walks a separate list, because an immediate hide can remove the display from the view's
    // subviews.
    for (auto& d : allDisplaysForView(view)) {
        if (!d->isShowing()) continue;
        d->hide(animated);
        ++n;
    }
    return n;
}

void QzProgressDisplay::setMode(QzProgressDisplayMode mode) {
    if (mode_ == mode) return;
    mode_ = mode;
    if (mode_ == QzProgressDisplayMode::Indicator) {
        indicator_->startAnimating();
    } else {
        indicator_->stopAnimating();
    }
    setNeedsLayout();
    // Changes made before the display is shown leave no event.
    if (showing_) record("mode");
}

const std::string& QzProgressDisplay::labelText() const { return label_->text(); }

void QzProgressDisplay::setLabelText(const std::string& text) {
    if (text == label_->text()) return;
    label_->setText(text);
    setNeedsLayout();
    if (showing_) record("text");
}

void QzProgressDisplay::setMargin(double margin) {
    margin_ = std::max(0.0, margin);
    setNeedsLayout();
}

void QzProgressDisplay::record(const char* what) {
    events().push_back(Event{Clock::now(), what, label_->text(), mode_});
}

void QzProgressDisplay::cancelDelayedHide() {
    // Invalidating the timer cannot stop a fade's completion; the new number makes that do
    // nothing.
    ++hideGeneration_;
    if (hideTimer_) hideTimer_->invalidate();
    hideTimer_.reset();
}

void QzProgressDisplay::show(bool animated) {
    cancelDelayedHide();
    removeAllAnimations();
    // Showing again during a fade is logged as new, since hide has already cleared showing_; a
    // repeated show is not.
    const bool was = showing_;
    showing_ = true;
    setAlpha(animated ? 0 : 1);
    if (animated) animateWithDuration(animationDuration, [this] { setAlpha(1); });
    if (!was) record("shown");
}

void QzProgressDisplay::hide(bool animated) {
    if (!showing_) return;
    cancelDelayedHide();
    // Cleared when the fade starts, so a second hide returns early and displayForView passes over
    // this one.
    showing_ = false;
    record("hiding");
    if (!animated || !areAnimationsEnabled()) {
        finishHiding();
        return;
    }
    std::weak_ptr<QzProgressDisplay> weak = std::static_pointer_cast<QzProgressDisplay>(shared_from_this());
    // Read after cancelDelayedHide raised it, so only a later show or hide makes it differ.
    const unsigned generation = hideGeneration_;
    // Stops at 0.02 because hitTest lets touches through at 0; finishHiding sets the final 0.
    animateWithDuration(animationDuration, [this] { setAlpha(0.02); }, [weak, generation](bool) {
        auto self = weak.lock();
        if (self && !self->showing_ && self->hideGeneration_ == generation) self->finishHiding();
    });
}

void QzProgressDisplay::hide(bool animated, double delay) {
    if (!showing_) return;
    // A new delay replaces the earlier one. The display counts as showing until the timer fires,
    // and a negative delay is taken as 0.
    cancelDelayedHide();
    std::weak_ptr<QzProgressDisplay> weak = std::static_pointer_cast<QzProgressDisplay>(shared_from_this());
    const unsigned generation = hideGeneration_;
    hideTimer_ = NSTimer::scheduledTimerWithTimeInterval(std::max(0.0, delay), false, [weak, animated, generation](NSTimer&) {
        auto self = weak.lock();
        if (!self || self->hideGeneration_ != generation) return;
        // Dropped first, so the hide below does not invalidate the timer whose callback is
        // running.
        self->hideTimer_.reset();
        self->hide(animated);
    });
}

void QzProgressDisplay::finishHiding() {
    // Removal may release the view's reference, and the delegate still needs this object
    // afterwards.
    auto keep = shared_from_this();
    setAlpha(0);
    record("hidden");
    if (removeOnHide_) removeFromSuperview();
    if (auto d = delegate_.lock()) d->progressDisplayWasHidden(*this);
}

std::shared_ptr<UIView> QzProgressDisplay::hitTest(const CGPoint& point, const UIEvent* event) {
    // Takes every touch on the view it covers, including while it fades out (alpha stays above the hit-test floor).
    if (isHidden() || alpha() <= 0 || !pointInside(point, event)) return nullptr;
    // Returns the display itself, so its subviews get no touches.
    return shared_from_this();
}

void QzProgressDisplay::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // Leaves two margins inside the box and two outside: a width of 320 with margin 20 allows 240
    // of text in a box of at most 280.
    const double maxText = std::max(0.0, b.size.width - 4 * margin_);
    TextStyle s;
    s.font = label_->font();
    s.numberOfLines = 0;
    CGSize text = label_->text().empty() ? CGSize{0, 0} : TextLayout::measure(label_->text(), s, maxText);
    // Rounded up so that the label is not narrower than the measured text.
    text.width = std::ceil(std::min(text.width, maxText));
    text.height = std::ceil(text.height);
    const bool wheel = mode_ == QzProgressDisplayMode::Indicator;
    const double wheelSide = wheel ? indicator_->bounds().size.width : 0;
    // Space is needed only when there is both a spinner and a text.
    const double gap = wheel && text.height > 0 ? 8 : 0;
    double w = std::max(wheelSide, text.width) + 2 * margin_;
    double h = wheelSide + gap + text.height + 2 * margin_;
    // With margin 20, a spinner of 37 and text of 100 by 20, w is 140 and h is 37 + 8 + 20 + 40 =
    // 105. The second step uses the updated w, so both become 140.
    if (wheel) {
        // The device's box is at least square in indicator mode.
        w = std::max(w, h);
        h = std::max(h, w);
    }
    box_->setFrame(CGRectMake(std::round((b.size.width - w) / 2), std::round((b.size.height - h) / 2), w, h));
    // Splits the height gained by squaring evenly: (140 - 65) / 2 = 37.5 in that example. In text
    // mode it equals the margin.
    const double top = (h - (wheelSide + gap + text.height)) / 2;
    indicator_->setCenter(CGPoint{w / 2, top + wheelSide / 2});
    label_->setFrame(CGRectMake((w - text.width) / 2, top + wheelSide + gap, text.width, text.height));
}

std::string QzProgressDisplay::debugState() const {
    std::string s = std::string("mode=") + modeName(mode_) + " text=\"" + label_->text() + "\"";
    // Also added after hiding has finished, not just during the fade.
    if (!showing_) s += " hiding";
    return s;
}

// Returns a copy, which later events and resetHistory leave unchanged.
std::vector<QzProgressDisplay::Event> QzProgressDisplay::history() { return events(); }
void QzProgressDisplay::resetHistory() { events().clear(); }
