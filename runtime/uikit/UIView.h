#pragma once

#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/CGGeometry.h"

class UIWindow;

// Headless view: a node of the view tree. A parent owns its subviews; the back pointer is weak.
class UIView : public std::enable_shared_from_this<UIView> {
  public:
    UIView() = default;
    explicit UIView(const CGRect& frame);
    virtual ~UIView() = default;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    CGRect frame() const { return frame_; }
    void setFrame(const CGRect& frame);
    // Bounds are the frame in the view's own coordinates (origin 0, 0).
    CGRect bounds() const { return CGRect{CGPoint{}, frame_.size}; }

    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // A name that tests and callers find a view by ("okButton"); not a device property.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    virtual void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }

    // Adds the view on top of the others; a view that already has a parent leaves it first, so a view is
    // never in the tree twice. Adding a view to itself or to one of its own descendants is refused.
    bool addSubview(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const { return superview_.lock(); }
    bool isDescendantOfView(const UIView* view) const;
    // The window the view is in, if any.
    virtual std::shared_ptr<UIWindow> window() const;

    // This view or the first descendant (depth first, in subview order) with the tag or name.
    std::shared_ptr<UIView> viewWithTag(int tag);
    std::shared_ptr<UIView> viewWithName(const std::string& name);

    // Subclasses place their subviews here; the base only counts the calls, which tests read.
    virtual void layoutSubviews();
    int layoutSubviewsCount() const { return layoutCount_; }

  protected:
    // Hooks for subclasses (windows track their attached state).
    virtual void didAddSubview(const std::shared_ptr<UIView>&) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>&) {}

  private:
    CGRect frame_{};
    int tag_ = 0;
    std::string name_;
    bool hidden_ = false;
    bool multipleTouchEnabled_ = false;
    bool userInteractionEnabled_ = true;
    int layoutCount_ = 0;
    std::weak_ptr<UIView> superview_;
    std::vector<std::shared_ptr<UIView>> subviews_;
};
