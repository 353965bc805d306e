#pragma once

#include <memory>
#include <vector>

class UIEvent;
class UIView;
class UITouch;
using UITouchSet = std::vector<std::shared_ptr<UITouch>>;

// Something that takes part in the responder chain: views and view controllers. A touch not handled by its
// view goes up the chain (view, its controller, the superview, ... the window).
class UIResponder {
  public:
    virtual ~UIResponder() = default;

    virtual std::shared_ptr<UIResponder> nextResponder() const { return nullptr; }

    // One first responder in the process: the control that keyboard input goes to.
    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // False when refused or when the current first responder does not let go.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    static std::shared_ptr<UIResponder> currentFirstResponder();

    // Default: passed to the next responder.
    virtual void touchesBegan(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesMoved(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesEnded(const UITouchSet& touches, const UIEvent& event);
    virtual void touchesCancelled(const UITouchSet& touches, const UIEvent& event);

    // Whether the text input of this responder brings up the keyboard (text fields and text views).
    virtual bool wantsKeyboard() const { return false; }
    // Shown instead of the keyboard, and above it, while this responder is first (text fields).
    virtual std::shared_ptr<UIView> inputView() const { return nullptr; }
    virtual std::shared_ptr<UIView> inputAccessoryView() const { return nullptr; }

  protected:
    // The owning pointer of this responder (views and controllers are always shared).
    virtual std::shared_ptr<UIResponder> responderSelf() = 0;
    // Hooks around the change, for text inputs to begin and end editing.
    virtual void didBecomeFirstResponder() {}
    virtual void didResignFirstResponder() {}
};
