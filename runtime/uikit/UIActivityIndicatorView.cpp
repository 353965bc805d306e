/*
 * Shows that work is going on: starting and stopping set a flag and the hidden state, while
 * drawRect paints the wheel from the colour alone. The style supplies both the side and the
 * colour.
 */
#include "runtime/uikit/UIActivityIndicatorView.h"

#include <algorithm>
#include <cmath>

#include "runtime/uikit/CGContext.h"

namespace {
double sideOf(UIActivityIndicatorViewStyle s) { return s == UIActivityIndicatorViewStyleWhiteLarge ? 37 : 20; }
UIColor colorOf(UIActivityIndicatorViewStyle s) {
    return s == UIActivityIndicatorViewStyleGray ? UIColor::colorWithWhite(0.5, 1) : UIColor::whiteColor();
}
}  // namespace

UIActivityIndicatorView::UIActivityIndicatorView(UIActivityIndicatorViewStyle style)
    : UIView(CGRectMake(0, 0, sideOf(style), sideOf(style))), style_(style), color_(colorOf(style)) {
    setBackgroundColor(UIColor::clearColor());
    setUserInteractionEnabled(false);
    // Agrees with the initial flags: stopped, and hidden when stopped.
    setHidden(true);
}

void UIActivityIndicatorView::setActivityIndicatorViewStyle(UIActivityIndicatorViewStyle style) {
    style_ = style;
    // Replaces a colour given through setColor, so set the style first.
    color_ = colorOf(style);
    // The centre is put back after the resize, so growing from 20 to 37 spreads evenly on all
    // sides.
    const CGPoint c = center();
    setBounds(CGRectMake(0, 0, sideOf(style), sideOf(style)));
    setCenter(c);
}

void UIActivityIndicatorView::setHidesWhenStopped(bool hides) {
    hidesWhenStopped_ = hides;
    // A running wheel stays visible; stopAnimating applies the flag later.
    if (!animating_) setHidden(hides);
}

void UIActivityIndicatorView::startAnimating() {
    animating_ = true;
    setHidden(false);
}

void UIActivityIndicatorView::stopAnimating() {
    animating_ = false;
    if (hidesWhenStopped_) setHidden(true);
}

void UIActivityIndicatorView::drawRect(CGContext& ctx, const CGRect& rect) {
    const double side = std::min(rect.size.width, rect.size.height);
    // A side of 20 gives spokes 5.6 long and 2 thick, the minimum.
    const double len = side * 0.28, thick = std::max(2.0, side * 0.09);
    for (int i = 0; i < 12; ++i) {
        ctx.saveGState();
        ctx.translateCTM(CGRectGetMidX(rect), CGRectGetMidY(rect));
        ctx.concatCTM(CGAffineTransformMakeRotation(i * M_PI / 6));
        // Opacity falls from full at the first spoke to 0.34 of it at the twelfth.
        const UIColor c = color_.colorWithAlphaComponent(color_.alpha() * (1.0 - i * 0.06));
        ctx.fillRoundedRect(CGRectMake(-thick / 2, -side / 2, thick, len), thick / 2, c);
        ctx.restoreGState();
    }
}

std::string UIActivityIndicatorView::debugState() const { return animating_ ? "animating" : "stopped"; }
