/*
 * Runs a countdown on a button by pairing a repeating timer with a label laid over the button's
 * face. Starting disables the button and fires the timer at once; each tick shows the remaining
 * number, then lowers it, and the tick that finds it at zero goes through stopCount. A timer
 * pointer that is set means a count is running.
 */
#include "orvel/Class/View/Common/QxTimerButton.h"

#include <cstdio>

#include "runtime/foundation/NSTimer.h"
#include "runtime/uikit/UIFont.h"

QxTimerButton::QxTimerButton(const CGRect& frame)
    : UIButton(frame), countLabel_(std::make_shared<UILabel>()) {
    setTitle("", UIControlStateDisabled);
    countLabel_->setFrame(bounds());
    countLabel_->setFont(UIFont::systemFontOfSize(14));
    countLabel_->setNumberOfLines(0);
    countLabel_->setTextAlignment(NSTextAlignmentCenter);
    countLabel_->setLineBreakMode(NSLineBreakByCharWrapping);
    countLabel_->setHidden(true);
    addSubview(countLabel_);
}

QxTimerButton::~QxTimerButton() {
    if (countTimer_) countTimer_->invalidate();
}

std::shared_ptr<QxTimerButton> QxTimerButton::initWithFrame(const CGRect& frame) {
    return std::make_shared<QxTimerButton>(frame);
}

void QxTimerButton::startCount() {
    // A second timer would count at double speed.
    if (countTimer_) countTimer_->invalidate();
    // A strong capture would keep the button alive through its own timer; the weak one lets the
    // tick do nothing once the button is gone.
    std::weak_ptr<UIView> weak = weak_from_this();
    countTimer_ = NSTimer::scheduledTimerWithTimeInterval(1, true, [weak](NSTimer&) {
        if (auto self = weak.lock()) static_cast<QxTimerButton&>(*self).tick();
    });
    setEnabled(false);
    currentCount_ = count_;
    showCount();
    countLabel_->setHidden(false);
    // Firing now uses up the start value: with 60, this tick shows 60 and leaves 59, and the
    // button comes back about 60 seconds later.
    countTimer_->fire();
}

void QxTimerButton::stopCount() {
    if (countTimer_) countTimer_->invalidate();
    countTimer_.reset();
    setEnabled(true);
    countLabel_->setHidden(true);
}

void QxTimerButton::tick() {
    if (currentCount_ <= 0) {
        stopCount();
        return;
    }
    showCount();
    --currentCount_;
}

void QxTimerButton::showCount() {
    char text[64];
    std::snprintf(text, sizeof text, "获取验证码\r\n(%d)", currentCount_);
    countLabel_->setText(text);
}

void QxTimerButton::layoutSubviews() {
    UIButton::layoutSubviews();
    countLabel_->setFrame(bounds());
}
