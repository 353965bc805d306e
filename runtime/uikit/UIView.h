#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/CALayer.h"
#include "runtime/uikit/CGAffineTransform.h"
#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIColor.h"
#include "runtime/uikit/UIResponder.h"

class CGContext;
class UIGestureRecognizer;
class UIViewController;
class UIWindow;
struct UIViewPropertyAnimation;

// The animatable values of a view at one moment.
struct UIViewAnimatedValue {
    CGPoint point;
    CGRect rect;
    CGAffineTransform transform;
    double number = 0;
    UIColor color;
};

enum UIViewAutoresizing : unsigned {
    UIViewAutoresizingNone = 0,
    UIViewAutoresizingFlexibleLeftMargin = 1 << 0,
    UIViewAutoresizingFlexibleWidth = 1 << 1,
    UIViewAutoresizingFlexibleRightMargin = 1 << 2,
    UIViewAutoresizingFlexibleTopMargin = 1 << 3,
    UIViewAutoresizingFlexibleHeight = 1 << 4,
    UIViewAutoresizingFlexibleBottomMargin = 1 << 5,
};

enum UIViewAnimationOptions : unsigned {
    UIViewAnimationOptionAllowUserInteraction = 1 << 1,
    UIViewAnimationOptionBeginFromCurrentState = 1 << 2,
    UIViewAnimationOptionCurveEaseInOut = 0 << 16,
    UIViewAnimationOptionCurveEaseIn = 1 << 16,
    UIViewAnimationOptionCurveEaseOut = 2 << 16,
    UIViewAnimationOptionCurveLinear = 3 << 16,
};

// Headless view: a node of the view tree. A parent owns its subviews; the back pointer does not own. A view
// may build its subviews in its constructor.
//
// Geometry is the device's: bounds (with an origin that scrolls the content) and size, the centre in the
// superview's coordinates, and a transform around the centre; the frame is derived from the three. Property
// changes inside an animation block take effect at once in the model and are animated in the presentation
// values (presentationAlpha, ...), which hit-testing leaves alone and snapshots draw.
class UIView : public UIResponder, public std::enable_shared_from_this<UIView> {
  public:
    UIView() = default;
    explicit UIView(const CGRect& frame);
    ~UIView() override;
    UIView(const UIView&) = delete;
    UIView& operator=(const UIView&) = delete;

    // Subclasses override: what dumps and the driver's class search show.
    virtual const char* className() const { return "UIView"; }

    // --- geometry ---
    CGRect frame() const;
    virtual void setFrame(const CGRect& frame);
    CGRect bounds() const { return bounds_; }
    virtual void setBounds(const CGRect& bounds);
    CGPoint center() const { return center_; }
    void setCenter(const CGPoint& center);
    CGAffineTransform transform() const { return transform_; }
    void setTransform(const CGAffineTransform& transform);

    unsigned autoresizingMask() const { return autoresizingMask_; }
    void setAutoresizingMask(unsigned mask) { autoresizingMask_ = mask; }
    bool autoresizesSubviews() const { return autoresizesSubviews_; }
    void setAutoresizesSubviews(bool autoresizes) { autoresizesSubviews_ = autoresizes; }
    virtual CGSize sizeThatFits(const CGSize& size) const { return bounds_.size; }
    void sizeToFit();

    // Between views of one window, or of two windows through the screen. A null view means the window.
    CGPoint convertPointToView(const CGPoint& point, const std::shared_ptr<UIView>& view) const;
    CGPoint convertPointFromView(const CGPoint& point, const std::shared_ptr<UIView>& view) const;
    CGRect convertRectToView(const CGRect& rect, const std::shared_ptr<UIView>& view) const;
    CGRect convertRectFromView(const CGRect& rect, const std::shared_ptr<UIView>& view) const;

    // --- look ---
    double alpha() const { return alpha_; }
    void setAlpha(double alpha);
    const UIColor& backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(const UIColor& color);
    bool clipsToBounds() const { return layer_.masksToBounds(); }
    void setClipsToBounds(bool clips) { layer_.setMasksToBounds(clips); }
    CALayer& layer() { return layer_; }
    const CALayer& layer() const { return layer_; }
    bool isHidden() const { return hidden_; }
    virtual void setHidden(bool hidden) { hidden_ = hidden; }
    bool isOpaque() const { return opaque_; }
    void setOpaque(bool opaque) { opaque_ = opaque; }

    // --- identity ---
    int tag() const { return tag_; }
    void setTag(int tag) { tag_ = tag; }
    // A name that tests and callers find a view by ("okButton"); not a device property.
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }
    const std::string& accessibilityLabel() const { return accessibilityLabel_; }
    void setAccessibilityLabel(std::string label) { accessibilityLabel_ = std::move(label); }

    // --- touches ---
    bool isMultipleTouchEnabled() const { return multipleTouchEnabled_; }
    virtual void setMultipleTouchEnabled(bool enabled) { multipleTouchEnabled_ = enabled; }
    bool isUserInteractionEnabled() const { return userInteractionEnabled_; }
    void setUserInteractionEnabled(bool enabled) { userInteractionEnabled_ = enabled; }
    // The deepest view under `point` (in this view's coordinates), front to back, or null. Hidden views,
    // views with alpha below 0.01 and views that take no touches are skipped with their subviews; a subview
    // that answers null lets the views behind it try.
    virtual std::shared_ptr<UIView> hitTest(const CGPoint& point, const UIEvent* event);
    virtual bool pointInside(const CGPoint& point, const UIEvent* event) const;

    // --- gesture recognisers (the view owns them; touches on it and its subviews reach them) ---
    // A recogniser on another view leaves that one first.
    void addGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    void removeGestureRecognizer(const std::shared_ptr<UIGestureRecognizer>& recognizer);
    const std::vector<std::shared_ptr<UIGestureRecognizer>>& gestureRecognizers() const { return gestureRecognizers_; }

    // --- tree ---
    // Adds the view on top of the others; a view that already has a parent leaves it first, so a view is
    // never in the tree twice. Adding a view to itself or to one of its own descendants is refused.
    bool addSubview(const std::shared_ptr<UIView>& view);
    // The index is clamped to the subviews' range.
    bool insertSubviewAtIndex(const std::shared_ptr<UIView>& view, long index);
    // Refused when `sibling` is not a subview of this view.
    bool insertSubviewAboveSubview(const std::shared_ptr<UIView>& view,
                                   const std::shared_ptr<UIView>& sibling);
    bool insertSubviewBelowSubview(const std::shared_ptr<UIView>& view,
                                   const std::shared_ptr<UIView>& sibling);
    void bringSubviewToFront(const std::shared_ptr<UIView>& view);
    void sendSubviewToBack(const std::shared_ptr<UIView>& view);
    void removeFromSuperview();
    const std::vector<std::shared_ptr<UIView>>& subviews() const { return subviews_; }
    std::shared_ptr<UIView> superview() const;
    bool isDescendantOfView(const UIView* view) const;
    // The window the view is in, if any.
    virtual std::shared_ptr<UIWindow> window() const;
    // In a window that is shown.
    bool isInVisibleWindow() const;

    // This view or the first descendant (depth first, in subview order) with the tag or name.
    std::shared_ptr<UIView> viewWithTag(int tag);
    std::shared_ptr<UIView> viewWithName(const std::string& name);

    // The controller whose view this is.
    std::shared_ptr<UIViewController> viewController() const { return controller_.lock(); }

    // --- layout ---
    // Subclasses place their subviews here; the base only counts the calls, which tests read.
    virtual void layoutSubviews();
    int layoutSubviewsCount() const { return layoutCount_; }
    // Asks for a layout pass: it runs on the next pass of the main run loop (and before a snapshot).
    void setNeedsLayout();
    bool needsLayout() const { return needsLayout_; }
    // Lays out this view and its subtree now where asked.
    void layoutIfNeeded();
    // Resigns the first responder inside this view's subtree. True when none is left there.
    bool endEditing(bool force);

    // --- drawing (snapshots) ---
    // Draws the view's own content in its bounds' coordinates, after its background and before its
    // subviews. The base draws nothing.
    virtual void drawRect(CGContext& context, const CGRect& rect) {}
    // One line of state for dumps ("enabled selected", the text, the image); the base has none.
    virtual std::string debugState() const { return ""; }
    // The text the view shows (labels, buttons, fields; "" for the rest); what the driver's text search
    // reads.
    virtual std::string visibleText() const { return ""; }

    // --- animation ---
    static void animateWithDuration(double duration, const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion = {});
    static void animateWithDuration(double duration, double delay, unsigned options,
                                    const std::function<void()>& animations,
                                    std::function<void(bool finished)> completion);
    // The older block-less form.
    static void beginAnimations(const std::string& animationID);
    static void setAnimationDuration(double duration);
    static void setAnimationDelay(double delay);
    static void setAnimationCurve(unsigned curveOption);
    static void commitAnimations();
    static void setAnimationsEnabled(bool enabled);
    static bool areAnimationsEnabled();

    // What is on screen now while animations run (the model values otherwise).
    CGPoint presentationCenter() const;
    CGRect presentationBounds() const;
    CGAffineTransform presentationTransform() const;
    double presentationAlpha() const;
    UIColor presentationBackgroundColor() const;
    CGRect presentationFrame() const;
    // Animations in flight on this view: "position", "bounds", "transform", "opacity", "backgroundColor".
    std::vector<std::string> animationKeys() const;
    bool isAnimating() const { return !animations_.empty(); }
    // Ends the view's animations; their completions get false.
    void removeAllAnimations();

    // The controller whose view this is, else the superview.
    std::shared_ptr<UIResponder> nextResponder() const override;

  protected:
    std::shared_ptr<UIResponder> responderSelf() override { return shared_from_this(); }
    // Hooks for subclasses (windows track their attached state).
    virtual void didAddSubview(const std::shared_ptr<UIView>&) {}
    virtual void willRemoveSubview(const std::shared_ptr<UIView>&) {}
    // The view entered or left a shown window (with its whole subtree).
    virtual void didChangeVisibility(bool visible) {}
    // Used by windows: their subtree became shown or hidden with them.
    void subtreeVisibilityChanged(bool visible);

  private:
    friend class UIViewController;
    friend struct UIViewAnimationState;
    enum class Key { Center, Bounds, Transform, Alpha, Background };

    bool insertSubview(const std::shared_ptr<UIView>& view, std::size_t index);
    void resizeSubviews(const CGSize& oldSize);
    UIViewAnimatedValue presentationValue() const;
    void animateChange(Key key, const UIViewAnimatedValue& before);
    const UIViewPropertyAnimation* animationFor(Key key) const;
    void dropAnimation(Key key);
    void forEachInSubtree(const std::function<void(UIView&)>& visit);
    // From this view's bounds to its root's superspace (the screen for a window), and back.
    CGPoint toRootSpace(CGPoint point, bool includeRoot) const;
    CGPoint fromRootSpace(CGPoint point, bool includeRoot) const;
    const UIView* root() const;

    CGRect bounds_{};
    CGPoint center_{};
    CGAffineTransform transform_{};
    double alpha_ = 1;
    UIColor backgroundColor_;
    CALayer layer_;
    unsigned autoresizingMask_ = UIViewAutoresizingNone;
    bool autoresizesSubviews_ = true;
    bool opaque_ = true;
    int tag_ = 0;
    std::string name_;
    std::string accessibilityLabel_;
    bool hidden_ = false;
    bool multipleTouchEnabled_ = false;
    bool userInteractionEnabled_ = true;
    bool needsLayout_ = false;
    int layoutCount_ = 0;
    // Plain, so that views may add subviews while they are being made (before a shared_ptr owns them);
    // the parent clears it when the child leaves or the parent dies.
    UIView* superview_ = nullptr;
    std::vector<std::shared_ptr<UIView>> subviews_;
    std::weak_ptr<UIViewController> controller_;
    std::vector<std::shared_ptr<UIViewPropertyAnimation>> animations_;
    std::vector<std::shared_ptr<UIGestureRecognizer>> gestureRecognizers_;
};
