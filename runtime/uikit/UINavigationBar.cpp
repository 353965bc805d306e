/*
 * Shows one navigation item at a time: a title label or title view in the middle, a left item or
 * the back button, and a right item. The label and the back button are created once and live as
 * long as the bar, while showItems removes the previous item's views and puts in the new ones. It
 * also follows title changes of the shown item through a handler, then lays out at once. Positions
 * come from layoutSubviews, and the background from an image or a tint.
 */
#include "runtime/uikit/UINavigationBar.h"

#include <algorithm>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/UIStringDrawing.h"

UINavigationBar::UINavigationBar() {
    titleLabel_ = std::make_shared<UILabel>();
    titleLabel_->setName("navigationTitle");
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    titleLabel_->setFont(titleAttributes_.font);
    addSubview(titleLabel_);
    backButton_ = UIButton::buttonWithType(UIButtonTypeSystem);
    backButton_->setName("backButton");
    backButton_->setAccessibilityLabel("Back");
    backButton_->setHidden(true);
    backButton_->addAction(
        [this](UIControl&) {
            if (auto action = backAction_) action();  // a copy: the action may pop and replace it
        },
        UIControlEventTouchUpInside);
    addSubview(backButton_);
}

void UINavigationBar::setBackgroundImage(std::shared_ptr<UIImage> image, UIBarMetrics metrics) {
    // Storing null works as clearing, because the lookup gives null for an absent entry as well.
    backgrounds_[metrics] = std::move(image);
}

bool UINavigationBar::isTranslucent() const {
    // An explicit setting wins. Without one the bar is translucent unless it has a default
    // background image that is opaque.
    if (translucent_) return *translucent_;
    auto image = backgroundImageForBarMetrics(UIBarMetricsDefault);
    return !image || !CGContext::imageIsOpaque(*image);
}

std::shared_ptr<UIImage> UINavigationBar::backgroundImageForBarMetrics(UIBarMetrics metrics) const {
    auto it = backgrounds_.find(metrics);
    return it == backgrounds_.end() ? nullptr : it->second;
}

void UINavigationBar::setTitleTextAttributes(const TitleTextAttributes& attributes) {
    titleAttributes_ = attributes;
    titleLabel_->setFont(attributes.font);
    titleLabel_->setTextColor(attributes.color);
}

std::shared_ptr<UIView> UINavigationBar::itemView(const std::shared_ptr<UIBarButtonItem>& item,
                                                  const char* name) {
    if (!item) return nullptr;
    // A custom view is used as it is: neither the name nor the item's action is attached to it.
    if (item->customView()) return item->customView();
    auto button = UIButton::buttonWithType(UIButtonTypeSystem);
    button->setName(name);
    button->setTitle(item->title());
    // The button does not keep the item alive, and the action is looked up at the tap, so one
    // replaced later still takes effect.
    std::weak_ptr<UIBarButtonItem> weak = item;
    button->addAction(
        [weak](UIControl&) {
            if (auto i = weak.lock(); i && i->action()) i->action()();
        },
        UIControlEventTouchUpInside);
    return button;
}

void UINavigationBar::showItems(const std::shared_ptr<UINavigationItem>& top,
                                const std::shared_ptr<UINavigationItem>& back,
                                std::function<void()> backAction) {
    backAction_ = std::move(backAction);
    // Goes over pointers to the members, since reset has to clear the members themselves and not
    // copies.
    for (auto* v : {&titleView_, &leftView_, &rightView_}) {
        if (*v) (*v)->removeFromSuperview();
        v->reset();
    }
    titleLabel_->setText(top ? top->title() : "");
    // The item shown before stops reporting to this bar. If it is shown again, its handler is
    // simply replaced below.
    if (auto shown = shownItem_.lock(); shown && shown != top) shown->setTitleChangedHandler({});
    shownItem_ = top;
    if (top) {
        // Needs the bar to be owned by a shared_ptr; otherwise this is empty and later title
        // changes are ignored. The handler is stored in the item, so a strong pointer to the item
        // would keep it alive through itself.
        std::weak_ptr<UINavigationBar> weakBar =
            std::static_pointer_cast<UINavigationBar>(weak_from_this().lock());
        std::weak_ptr<UINavigationItem> weakItem = top;
        top->setTitleChangedHandler([weakBar, weakItem] {
            auto bar = weakBar.lock();
            auto item = weakItem.lock();
            if (bar && item && bar->shownItem_.lock() == item) bar->titleLabel_->setText(item->title());
        });
        titleView_ = top->titleView();
        leftView_ = itemView(top->leftBarButtonItem(), "leftBarButton");
        rightView_ = itemView(top->rightBarButtonItem(), "rightBarButton");
    }
    for (auto& v : {titleView_, leftView_, rightView_}) {
        if (v) insertSubviewAboveSubview(v, backButton_);
    }
    titleLabel_->setHidden(titleView_ != nullptr);
    // A left item takes the back button's place, and so does a top item that hides it.
    const bool showBack = back && !leftView_ && !(top && top->hidesBackButton());
    backButton_->setHidden(!showBack);
    if (showBack) backButton_->setTitle(back->title().empty() ? "Back" : back->title());
    setNeedsLayout();
    layoutIfNeeded();
}

void UINavigationBar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    // In a bar taller than height, the items stay within the top height points.
    const double h = std::min(b.size.height, height);
    if (!backButton_->isHidden()) {
        backButton_->sizeToFit();
        CGRect f = backButton_->frame();
        // At most a third of the bar: on a width of 320, a fitted 60 becomes 68, but a fitted 200
        // is held to about 106.7.
        backButton_->setFrame(CGRectMake(8, (h - h) / 2, std::min(f.size.width + 8, b.size.width / 3), h));
    }
    if (leftView_) {
        CGRect f = leftView_->frame();
        // Only a button without a width is fitted; custom views and buttons already sized keep
        // their size.
        if (std::dynamic_pointer_cast<UIButton>(leftView_) && f.size.width == 0)
            leftView_->sizeToFit(), f = leftView_->frame();
        leftView_->setFrame(CGRectMake(8, (h - f.size.height) / 2, f.size.width, f.size.height));
    }
    if (rightView_) {
        CGRect f = rightView_->frame();
        if (std::dynamic_pointer_cast<UIButton>(rightView_) && f.size.width == 0)
            rightView_->sizeToFit(), f = rightView_->frame();
        rightView_->setFrame(CGRectMake(b.size.width - 8 - f.size.width, (h - f.size.height) / 2,
                                        f.size.width, f.size.height));
    }
    // The title centred on the bar, within the room the side items leave.
    const double side = std::max(b.size.width / 4, 60.0);
    // side depends on the bar's width alone: 320 gives margins of 80 and a title 160 wide, 200
    // gives 60 and 80, and below 120 the width stops at 0.
    titleLabel_->setFrame(CGRectMake(side, 0, std::max(0.0, b.size.width - 2 * side), h));
    if (titleView_) {
        CGRect f = titleView_->frame();
        // Only the centre moves, so the title view keeps the size it came with.
        titleView_->setCenter(CGPoint{b.size.width / 2, h / 2});
        (void)f;
    }
}

void UINavigationBar::drawRect(CGContext& context, const CGRect&) {
    // An image replaces both the tint and the thin line along the bottom edge.
    if (auto image = backgroundImageForBarMetrics(UIBarMetricsDefault)) {
        context.drawImage(*image, bounds());
        return;
    }
    context.fillRect(bounds(), barTint_);
    context.fillRect(CGRectMake(0, bounds().size.height - 0.5, bounds().size.width, 0.5),
                     UIColor::colorWithWhite(0.7, 1));
}
