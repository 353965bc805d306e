#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "runtime/uikit/UIView.h"

enum UIControlEvents : unsigned {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventEditingDidBegin = 1 << 16,
    UIControlEventEditingChanged = 1 << 17,
    UIControlEventEditingDidEnd = 1 << 18,
    UIControlEventEditingDidEndOnExit = 1 << 19,
    UIControlEventAllTouchEvents = 0x00000FFF,
    UIControlEventAllEditingEvents = 0x000F0000,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

enum UIControlState : unsigned {
    UIControlStateNormal = 0,
    UIControlStateHighlighted = 1 << 0,
    UIControlStateDisabled = 1 << 1,
    UIControlStateSelected = 1 << 2,
};

enum UIControlContentVerticalAlignment {
    UIControlContentVerticalAlignmentCenter = 0,
    UIControlContentVerticalAlignmentTop = 1,
    UIControlContentVerticalAlignmentBottom = 2,
    UIControlContentVerticalAlignmentFill = 3,
};
enum UIControlContentHorizontalAlignment {
    UIControlContentHorizontalAlignmentCenter = 0,
    UIControlContentHorizontalAlignmentLeft = 1,
    UIControlContentHorizontalAlignmentRight = 2,
    UIControlContentHorizontalAlignmentFill = 3,
};

// A view that turns touches into control events and sends them to its targets. Targets are held weakly: an
// action runs only while its target lives, in the order the targets were added. A disabled control takes
// no touches (they go to the views behind).
class UIControl : public UIView {
  public:
    using UIView::UIView;
    const char* className() const override { return "UIControl"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled) { enabled_ = enabled; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected) { selected_ = selected; }
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted) { highlighted_ = highlighted; }
    bool isTracking() const { return tracking_; }
    // Highlighted, disabled and selected bits.
    unsigned state() const;

    UIControlContentVerticalAlignment contentVerticalAlignment() const { return verticalAlignment_; }
    void setContentVerticalAlignment(UIControlContentVerticalAlignment a) { verticalAlignment_ = a; }
    UIControlContentHorizontalAlignment contentHorizontalAlignment() const { return horizontalAlignment_; }
    void setContentHorizontalAlignment(UIControlContentHorizontalAlignment a) { horizontalAlignment_ = a; }

    using Action = std::function<void(UIControl& sender)>;
    // A member of a target; the target is held weakly.
    template <class T, class Sender>
    void addTarget(const std::shared_ptr<T>& target, void (T::*action)(Sender&), unsigned events) {
        std::weak_ptr<T> weak = target;
        addTarget(
            std::weak_ptr<void>(target), target.get(),
            [weak, action](UIControl& sender) {
                if (auto t = weak.lock()) ((*t).*action)(static_cast<Sender&>(sender));
            },
            events);
    }
    // A block run while `owner` lives (its address removes it again).
    void addTarget(const std::weak_ptr<void>& owner, const void* ownerAddress, Action action,
                   unsigned events);
    // A block with no owner: runs until removed with removeAllTargets.
    void addAction(Action action, unsigned events);
    // Removes the target's actions for these events.
    void removeTarget(const void* ownerAddress, unsigned events = UIControlEventAllEvents);
    void removeAllTargets() { targets_.clear(); }
    // Live targets of any of these events.
    std::size_t targetCount(unsigned events = UIControlEventAllEvents) const;
    void sendActionsForControlEvents(unsigned events);

    std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event) override;
    void touchesBegan(const UITouchSet& touches, const UIEvent& event) override;
    void touchesMoved(const UITouchSet& touches, const UIEvent& event) override;
    void touchesEnded(const UITouchSet& touches, const UIEvent& event) override;
    void touchesCancelled(const UITouchSet& touches, const UIEvent& event) override;

    std::string debugState() const override;

  protected:
    // A tap that ended inside (after TouchUpInside went out); text inputs start editing here.
    virtual void didTapInside(const UITouch& touch) {}

  private:
    struct Target {
        bool owned = false;
        std::weak_ptr<void> owner;
        const void* address = nullptr;
        Action action;
        unsigned events = 0;
    };
    bool touchInside(const UITouch& touch);
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool wasInside_ = false;
    UIControlContentVerticalAlignment verticalAlignment_ = UIControlContentVerticalAlignmentCenter;
    UIControlContentHorizontalAlignment horizontalAlignment_ = UIControlContentHorizontalAlignmentCenter;
};
