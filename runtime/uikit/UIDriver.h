#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "runtime/uikit/CGGeometry.h"
#include "runtime/uikit/UIInterfaceOrientation.h"
#include "runtime/uikit/UITouch.h"

class UIView;
class UIWindow;

// Operates the shown windows as a player would: finds views, taps and drags through hit-testing, types into
// fields through their filters, turns the device, waits on the run loop, and writes what is on screen as text
// or pictures. Tests use it from GoogleTest (tests/support/UIKitTest.h); qzhost runs scripts of its commands
// (--driver-script). Main thread only.
//
// Selectors: "tag=3", "name=loginButton", "class=UIButton", "text=快速登录" (the text a view shows),
// "text~=验证码" (a part of it) or "label=Back" (accessibility label). Only shown views match (not hidden,
// not transparent, in a shown window); the front window is searched first, each depth first in subview order.
// Points are in the screen's coordinates (those of UIScreen's bounds).
class UIDriver {
  public:
    UIDriver();

    // --- finding ---
    std::shared_ptr<UIView> find(const std::string& selector) const;
    std::vector<std::shared_ptr<UIView>> findAll(const std::string& selector) const;
    // False with a reason for a selector that is not one of the six forms.
    static bool isValidSelector(const std::string& selector, std::string* error = nullptr);

    // --- touches; each answers the view that took the touch (null when none did) ---
    // At the view's centre; the view in front of it may take it instead.
    std::shared_ptr<UIView> tap(const std::shared_ptr<UIView>& view);
    std::shared_ptr<UIView> tapAt(const CGPoint& screenPoint);
    struct TouchStep {
        UITouchPhase phase;
        CGPoint point;  // screen points
    };
    // One finger: began, moved..., then ended or cancelled; the first step must begin.
    std::shared_ptr<UIView> touch(const std::vector<TouchStep>& steps);
    // A drag in `moves` steps, ended (or cancelled).
    std::shared_ptr<UIView> pan(const CGPoint& from, const CGPoint& to, int moves = 5,
                                bool cancelled = false);
    // Where a view's centre lies on the screen.
    static CGPoint screenPointOf(const std::shared_ptr<UIView>& view);

    // --- typing into a text field or text view (tapped first when it is not editing) ---
    // One character at a time, each through the change filter; false when it is no text input or cannot
    // edit. Refused characters are dropped, as on the device.
    bool type(const std::shared_ptr<UIView>& input, const std::string& text);
    // All at once through one filter call.
    bool paste(const std::shared_ptr<UIView>& input, const std::string& text);
    bool deleteBackward(const std::shared_ptr<UIView>& input, int count = 1);
    bool pressReturn(const std::shared_ptr<UIView>& input);

    // --- the device ---
    void rotate(UIInterfaceOrientation orientation, bool animated = true);

    // --- time ---
    // Runs the main loop until `done` holds or `boundSeconds` pass. On the virtual clock, when nothing is
    // left to run, time moves to the next timer (within the bound); posts from other threads are waited for
    // in real time, also within the bound. Answers done().
    bool waitFor(const std::function<bool()>& done, double boundSeconds = 5);
    // Lets `seconds` pass (virtual or real).
    void wait(double seconds);
    // Runs what is due now, without letting time pass.
    void settle();

    // --- looking ---
    // One line per shown view, indented by depth: class, name or tag, frame in window points, state, text,
    // image; controllers' views carry the controller's class. Secure text shows as dots.
    std::string dump() const;
    std::string dump(const std::shared_ptr<UIView>& view) const;

    // --- commands (what scripts run) ---
    // A command gets its arguments (quotes removed) and answers false with a reason on failure.
    using Command =
        std::function<bool(UIDriver& driver, const std::vector<std::string>& args, std::string& error)>;
    // Later stand-ins add theirs; a name registered again replaces the command.
    static void registerCommand(const std::string& name, const std::string& usage, Command command);
    static std::vector<std::string> commandUsages();
    bool runCommand(const std::string& line, std::string& error);
    struct ScriptResult {
        bool ok = true;
        int line = 0;                 // of the failed step
        std::string step;             // its text
        std::string error;            // why
        std::string message() const;  // "step 3 (tap name=x): no shown view matches name=x"
    };
    // One command a line; blank lines and lines starting with "#" are skipped. Stops at the first failure.
    ScriptResult runScript(const std::string& script);
    // Splits a line into words; double quotes keep spaces ("a b"), \" is a quote.
    static std::vector<std::string> splitWords(const std::string& line);

    // Where commands write what they show (dump without a file, echo); standard output by default.
    std::function<void(const std::string&)> output;

  private:
    std::shared_ptr<UIView> deliver(const std::vector<TouchStep>& steps);
    void pump();
};
