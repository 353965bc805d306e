/*
 * Builds the line and the label once, then places both from the current bounds on every layout
 * pass.
 */
#include "orvel/Class/View/Common/KSeparatorView.h"

#include "runtime/uikit/UIFont.h"

KSeparatorView::KSeparatorView(const CGRect& frame)
    : UIView(frame), lineView_(std::make_shared<UIView>()), textLabel_(std::make_shared<UILabel>()) {
    textLabel_->setBackgroundColor(UIColor(244 / 255.0, 244 / 255.0, 244 / 255.0, 1));
    textLabel_->layer().setBorderColor(UIColor::grayColor());
    textLabel_->layer().setBorderWidth(0.5);
    textLabel_->layer().setCornerRadius(10);
    textLabel_->setTextAlignment(NSTextAlignmentCenter);
    textLabel_->setFont(UIFont::systemFontOfSize(15));
    textLabel_->setTextColor(UIColor(127 / 255.0, 127 / 255.0, 127 / 255.0, 1));
    addSubview(textLabel_);
    lineView_->setBackgroundColor(UIColor::grayColor());
    // The label must already be a subview, because the line is placed relative to it; the label's
    // opaque background then covers the line behind the text.
    insertSubviewBelowSubview(lineView_, textLabel_);
    layoutSubviews();
}

std::shared_ptr<KSeparatorView> KSeparatorView::initWithFrame(const CGRect& frame) {
    return std::make_shared<KSeparatorView>(frame);
}

std::shared_ptr<KSeparatorView> KSeparatorView::initWithText(const std::string& text) {
    auto view = std::make_shared<KSeparatorView>();
    view->setText(text);
    return view;
}

void KSeparatorView::setText(const std::string& text) {
    text_ = text;
    textLabel_->setText(text);
}

void KSeparatorView::layoutSubviews() {
    UIView::layoutSubviews();
    const CGSize size = bounds().size;
    // In bounds of 320 by 40 the label spans x 33 to 113 and y 10 to 30, and the line runs 160
    // points from the left at y 20.
    textLabel_->setFrame(CGRectMake(33, (size.height - 20) / 2, 80, 20));
    lineView_->setFrame(CGRectMake(0, size.height / 2, size.width * 0.5, 1));
}
