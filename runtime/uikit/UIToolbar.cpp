/*
 * Turns bar button items into views and spreads them along the bar. setItems builds one entry in
 * itemViews_ for each entry in items_, null where nothing is shown, and the other methods rely on
 * both lists sharing an index. Layout takes two passes: the first adds up the fixed widths and
 * gaps, the second places the views and gives flexible spaces the remainder.
 */
#include "runtime/uikit/UIToolbar.h"

#include <cmath>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/TextLayout.h"
#include "runtime/uikit/UIButton.h"

namespace {
constexpr double kEdge = 12;
constexpr double kGap = 10;
}  // namespace

UIToolbar::UIToolbar() { setUp(); }
UIToolbar::UIToolbar(const CGRect& frame) : UIView(frame) { setUp(); }

void UIToolbar::setUp() { setBackgroundColor(UIColor(0.97, 0.97, 0.97, 1)); }

void UIToolbar::setItems(std::vector<std::shared_ptr<UIBarButtonItem>> items, bool) {
    // The old views, custom ones included, must leave the bar before the list is cleared, or they
    // would stay on screen with nothing tracking them.
    for (auto& v : itemViews_) {
        if (v) v->removeFromSuperview();
    }
    itemViews_.clear();
    items_ = std::move(items);
    for (const auto& item : items_) {
        std::shared_ptr<UIView> view;
        if (!item) {
        } else if (item->customView()) {
            view = item->customView();
        } else if (!item->isFlexibleSpace() && !item->isFixedSpace()) {
            auto b = UIButton::buttonWithType(UIButtonTypeSystem);
            b->setTitle(item->title());
            b->setTitleColor(tint_);
            b->setTitleColor(UIColor::colorWithWhite(0.6, 1), UIControlStateDisabled);
            b->titleLabel().setFont(item->style() == UIBarButtonItemStyleDone ? UIFont::boldSystemFontOfSize(17)
                                                                              : UIFont::systemFontOfSize(17));
            b->setEnabled(item->isEnabled());
            // The action holds the item weakly, so the button does not keep it alive and a press
            // after its release does nothing.
            std::weak_ptr<UIBarButtonItem> weak = item;
            b->addAction(
                [weak](UIControl&) {
                    if (auto i = weak.lock()) i->press();
                },
                UIControlEventTouchUpInside);
            view = b;
        }
        if (view) addSubview(view);
        // Pushed even when null, for spaces and null items, to keep the two lists aligned.
        itemViews_.push_back(view);
    }
    setNeedsLayout();
}

void UIToolbar::setTintColor(const UIColor& color) {
    tint_ = color;
    for (auto& v : itemViews_) {
        // The cast gives null for spaces and for custom views that are not buttons, so those keep
        // their look.
        if (auto b = std::dynamic_pointer_cast<UIButton>(v)) b->setTitleColor(color);
    }
}

std::shared_ptr<UIView> UIToolbar::viewForItem(const std::shared_ptr<UIBarButtonItem>& item) const {
    for (std::size_t i = 0; i < items_.size(); ++i) {
        // Compares pointers, so an item listed twice yields its first view; a space yields null.
        if (items_[i] == item) return itemViews_[i];
    }
    return nullptr;
}

void UIToolbar::layoutSubviews() {
    UIView::layoutSubviews();
    const CGRect b = bounds();
    std::vector<double> widths(items_.size(), 0);
    // Starts with both edge margins. In a 320-point bar holding a 50-point button, a flexible
    // space and a 60-point button, used becomes 24 + 50 + 10 + 60 = 144.
    double used = 2 * kEdge;
    int flexible = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (!item) continue;
        if (item->isFlexibleSpace()) {
            ++flexible;
            continue;
        }
        if (item->isFixedSpace()) {
            widths[i] = item->width();
        } else if (item->customView()) {
            widths[i] = item->customView()->bounds().size.width;
        } else if (auto button = std::dynamic_pointer_cast<UIButton>(itemViews_[i])) {
            TextStyle s;
            s.font = button->titleLabel().font();
            s.numberOfLines = 1;
            // A positive item width wins; otherwise the title is rounded up and padded, so 41.3
            // points become 42 + 8 = 50.
            widths[i] = item->width() > 0 ? item->width() : std::ceil(TextLayout::measure(item->title(), s, 0).width) + 8;
        }
        used += widths[i];
        if (i + 1 < items_.size()) used += kGap;
    }
    // In that example the space gets 320 - 144 = 176, and several spaces would split it equally.
    // On an overfull bar the share is zero and items run past the right edge.
    const double share = flexible > 0 ? std::max(0.0, b.size.width - used) / flexible : 0;
    double x = kEdge;
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        if (!item) continue;
        const double w = item->isFlexibleSpace() ? share : widths[i];
        if (const auto& v = itemViews_[i]) {
            // Custom views keep their own height and are centred, so 30 points in a 44-point bar
            // start at 7; buttons fill the height.
            const double h = item->customView() ? v->bounds().size.height : b.size.height;
            v->setFrame(CGRectMake(x, std::round((b.size.height - h) / 2), w, h));
        }
        // No gap follows a flexible space, matching the first pass. The example's last button
        // starts at 12 + 50 + 10 + 176 = 248 and ends at 308, one margin from the edge.
        x += w + (item->isFlexibleSpace() ? 0 : kGap);
    }
}

void UIToolbar::drawRect(CGContext& ctx, const CGRect& rect) {
    // The hairline along the top edge.
    ctx.fillRect(CGRectMake(rect.origin.x, rect.origin.y, rect.size.width, 0.5), UIColor::colorWithWhite(0.7, 1));
}

std::string UIToolbar::debugState() const {
    std::string s = "items=[";
    for (std::size_t i = 0; i < items_.size(); ++i) {
        const auto& item = items_[i];
        s += i ? "," : "";
        // A null item leaves an empty place between the commas, so positions still match the item
        // list.
        if (!item) continue;
        if (item->isFlexibleSpace()) {
            s += "flexible";
        } else if (item->isFixedSpace()) {
            s += "fixed";
        } else if (item->customView()) {
            s += "view";
        } else {
            s += "\"" + item->title() + "\"" + (item->style() == UIBarButtonItemStyleDone ? "(done)" : "");
        }
    }
    return s + "]";
}
