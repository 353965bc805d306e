/*
 * Drives the running user interface from code or from a line-based script: it finds shown views by
 * selector, plays touches and text into them, moves time forward and prints the view tree. A
 * script line passes through runScript, runCommand and splitWords to a handler in the commands()
 * table, which calls back into the driver. Touch methods build a list of steps, and deliver plays
 * it through hit testing and the gesture router, pumping the run loop between steps. Script errors
 * travel back as text, and the first one ends the script.
 */
#include "runtime/uikit/UIDriver.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "runtime/foundation/Clock.h"
#include "runtime/foundation/NSRunLoop.h"
#include "runtime/uikit/TextCharacters.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIDriverListCommands.h"
#include "runtime/uikit/UIDriverModalCommands.h"
#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UIGestureRecognizer.h"
#include "runtime/uikit/UIGestureTouchRouter.h"
#include "runtime/uikit/UILayoutCheck.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UISnapshot.h"
#include "runtime/uikit/UITextField.h"
#include "runtime/uikit/UITextView.h"
#include "runtime/uikit/UIViewController.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// A search term split into its two halves; parseSelector fills it and matches relies on the kind
// having been checked there.
struct Selector {
    std::string kind;
    std::string value;
};

// Splits at the first "=", so the value may hold more of them: "text=a=b" gives kind "text" and
// value "a=b", while "text~=Play" gives kind "text~". On failure `out` may already be partly
// filled, and `error` may be null when the caller wants no reason.
bool parseSelector(const std::string& text, Selector& out, std::string* error) {
    auto eq = text.find('=');
    if (eq == std::string::npos) {
        if (error) *error = "\"" + text + "\" is no selector (tag=, name=, class=, text=, text~= or label=)";
        return false;
    }
    out.kind = text.substr(0, eq);
    out.value = text.substr(eq + 1);
    if (out.kind != "tag" && out.kind != "name" && out.kind != "class" && out.kind != "text" &&
        out.kind != "text~" && out.kind != "label") {
        if (error) *error = "unknown selector kind \"" + out.kind + "\"";
        return false;
    }
    if (out.kind == "tag") {
        char* end = nullptr;
        // The result is dropped; only the place where parsing stopped matters. "12a" stops at "a"
        // and is refused, "-3" is read to its end and passes.
        std::strtol(out.value.c_str(), &end, 10);
        if (out.value.empty() || *end != '\0') {
            if (error) *error = "tag= needs a whole number";
            return false;
        }
    }
    return true;
}

// The two text kinds refuse an empty value: an empty string is found in every text, so "text~="
// would match each view. An empty name= or label= does match views that have none.
bool matches(const UIView& v, const Selector& s) {
    if (s.kind == "tag") return v.tag() == std::atoi(s.value.c_str());
    if (s.kind == "name") return v.name() == s.value;
    if (s.kind == "class") return s.value == v.className();
    if (s.kind == "text") return !s.value.empty() && v.visibleText() == s.value;
    if (s.kind == "text~") return !s.value.empty() && v.visibleText().find(s.value) != std::string::npos;
    // Only "label" is left here, since parseSelector refuses unknown kinds.
    return v.accessibilityLabel() == s.value;
}

// Looks at the view's own flags only. Hidden ancestors are dealt with by collect, which does not
// descend into a view that fails this test.
bool shown(const UIView& v) {
    return !v.isHidden() && v.alpha() >= 0.01;
}

// Adds a parent before its children and siblings in subview order, which decides what find returns
// when several views match.
void collect(const std::shared_ptr<UIView>& v, const Selector& s, std::vector<std::shared_ptr<UIView>>& out) {
    if (!shown(*v)) return;
    if (matches(*v, s)) out.push_back(v);
    for (const auto& child : v->subviews()) collect(child, s, out);
}

// Takes four numbers whatever the format uses; printf ignores surplus arguments, so " alpha=%g"
// reads just the first. Text beyond 127 characters is cut off.
std::string format(const char* fmt, double a, double b, double c, double d) {
    char text[128];
    std::snprintf(text, sizeof text, fmt, a, b, c, d);
    return text;
}

// Writes one line per view, indented two spaces per level, then recurses. A hidden view gets its
// line marked, but its subtree is left out.
void dumpView(const std::shared_ptr<UIView>& v, int depth, std::ostringstream& out) {
    out << std::string(static_cast<std::size_t>(depth) * 2, ' ') << v->className();
    // The controller is named only on the line of its own root view, not on the views inside it.
    if (auto c = v->viewController(); c && c->isViewLoaded() && c->view() == v)
        out << " [" << c->className() << "]";
    if (!v->name().empty()) out << " name=" << v->name();
    if (v->tag() != 0) out << " tag=" << v->tag();
    // The null target asks for window coordinates, so frames at different depths can be compared
    // directly. A view outside any window has none, and its plain frame is used instead.
    CGRect f = v->convertRectToView(v->bounds(), nullptr);
    if (!v->window()) f = v->frame();
    out << format(" frame=(%g,%g,%g,%g)", f.origin.x, f.origin.y, f.size.width, f.size.height);
    if (v->isHidden()) {
        out << " hidden\n";
        return;
    }
    if (v->alpha() < 1) out << format(" alpha=%g", v->alpha(), 0, 0, 0);
    if (!v->accessibilityLabel().empty()) out << " label=\"" << v->accessibilityLabel() << "\"";
    std::string state = v->debugState();
    if (!state.empty()) out << " " << state;
    if (!v->gestureRecognizers().empty()) {
        out << " gestures=";
        for (std::size_t i = 0; i < v->gestureRecognizers().size(); ++i) {
            const auto& r = v->gestureRecognizers()[i];
            out << (i ? "," : "") << r->className() << (r->isEnabled() ? "" : "(disabled)");
        }
    }
    out << "\n";
    for (const auto& child : v->subviews()) dumpView(child, depth + 1, out);
}

// Declared ahead because the driver methods use the table before its definition at the end. Each
// name maps to its usage text and its handler.
std::map<std::string, std::pair<std::string, UIDriver::Command>>& commands();

UIInterfaceOrientation orientationNamed(const std::string& name) {
    if (name == "portrait") return UIInterfaceOrientationPortrait;
    if (name == "upside-down") return UIInterfaceOrientationPortraitUpsideDown;
    if (name == "landscape-right") return UIInterfaceOrientationLandscapeRight;
    if (name == "landscape-left") return UIInterfaceOrientationLandscapeLeft;
    // Serves as the failure value, which the rotate command turns into an error.
    return UIInterfaceOrientationUnknown;
}

// The whole text must be a number: "5" passes, "5s" stops at "s" and fails. Empty text needs its
// own test, because strtod then stops at the terminator just as it does after a full parse. `out`
// is written even on failure.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

}  // namespace

UIDriver::UIDriver() {
    // The default sink for the dump and echo commands; flushing after each text makes it appear at
    // once, even if the process ends abruptly later.
    output = [](const std::string& text) {
        std::fputs(text.c_str(), stdout);
        std::fflush(stdout);
    };
}

// --- finding ---

bool UIDriver::isValidSelector(const std::string& selector, std::string* error) {
    Selector s;
    return parseSelector(selector, s, error);
}

// A malformed selector gives an empty list, just like one that matches nothing. Callers that must
// tell the two apart call isValidSelector first, as theView does.
std::vector<std::shared_ptr<UIView>> UIDriver::findAll(const std::string& selector) const {
    Selector s;
    std::vector<std::shared_ptr<UIView>> out;
    if (!parseSelector(selector, s, nullptr)) return out;
    for (const auto& w : UIWindow::visibleWindowsFrontToBack()) {
        // Pending layout is done first, so the search sees the tree in its laid-out form.
        w->layoutIfNeeded();
        collect(w, s, out);
    }
    return out;
}

// The first match comes from the frontmost window that has one and, within it, from collect's
// parent-first order.
std::shared_ptr<UIView> UIDriver::find(const std::string& selector) const {
    auto all = findAll(selector);
    return all.empty() ? nullptr : all.front();
}

// --- touches ---

CGPoint UIDriver::screenPointOf(const std::shared_ptr<UIView>& view) {
    if (!view) return CGPoint{};
    CGRect b = view->bounds();
    // The centre is taken from the bounds, so a shifted origin is included: bounds (0, 200, 100,
    // 50) give (50, 225) in the view's own coordinates before conversion.
    CGPoint inWindow = view->convertPointToView(CGPoint{CGRectGetMidX(b), CGRectGetMidY(b)}, nullptr);
    auto w = view->window();
    return w ? w->convertPointToScreen(inWindow) : inWindow;
}

// Plays one finger's steps and returns the view that was hit, or null when the list does not start
// with Began or no view takes the point. The view hit at the start stays the target for the whole
// touch, even if later points lie outside it.
std::shared_ptr<UIView> UIDriver::deliver(const std::vector<TouchStep>& steps) {
    if (steps.empty() || steps.front().phase != UITouchPhaseBegan) return nullptr;
    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIView> target;
    const CGPoint start = steps.front().point;
    // Carries no touches: the touch can only be made once hit testing has found its window and
    // view.
    UIEvent probe({}, Clock::now());
    // Front to back; a window whose views all let the touch through hands it to the windows below.
    for (const auto& w : UIWindow::visibleWindowsFrontToBack()) {
        w->layoutIfNeeded();
        if (auto hit = w->hitTest(w->convertPointFromScreen(start), &probe)) {
            window = w;
            target = hit;
            break;
        }
    }
    if (!target) return nullptr;
    // One touch object lives through the whole sequence and is updated in place, so those who saw
    // it begin can recognise it in later events.
    auto touch =
        std::make_shared<UITouch>(window, target, window->convertPointFromScreen(start), Clock::now());
    const UITouchSet set{touch};
    // Through the gesture recognisers of the hit view and its ancestors.
    UIGestureTouchRouter router(target);
    router.began(set, UIEvent(set, Clock::now()));
    for (std::size_t i = 1; i < steps.size(); ++i) {
        // Time passes before the touch is updated, so each event carries a later moment than the
        // one before it when the clock is virtual. Timers due in between run here and may change
        // the views; the shared pointers keep window and target alive.
        pump();
        const auto& step = steps[i];
        touch->update(step.phase, window->convertPointFromScreen(step.point), Clock::now());
        UIEvent event(set, Clock::now());
        switch (step.phase) {
            case UITouchPhaseMoved:
            case UITouchPhaseStationary: router.moved(set, event); break;
            // Ended and cancelled finish the touch, so steps after them are not played.
            case UITouchPhaseEnded: router.ended(set, event); return target;
            case UITouchPhaseCancelled: router.cancelled(set, event); return target;
            default: break;
        }
    }
    return target;
}

std::shared_ptr<UIView> UIDriver::touch(const std::vector<TouchStep>& steps) {
    return deliver(steps);
}

std::shared_ptr<UIView> UIDriver::tapAt(const CGPoint& p) {
    // Both steps share one point, with a single pump between down and up.
    return deliver({{UITouchPhaseBegan, p}, {UITouchPhaseEnded, p}});
}

// Aims at the view's centre and does not force the target: if another view covers that point, it
// takes the touch and is the one returned.
std::shared_ptr<UIView> UIDriver::tap(const std::shared_ptr<UIView>& view) {
    if (!view || !view->isInVisibleWindow()) return nullptr;
    return tapAt(screenPointOf(view));
}

// Spreads the moves evenly and ends where the last one stopped. From x = 0 to 100 with 5 moves the
// points are 20, 40, 60, 80 and 100, then the lift at 100: 7 steps with the start.
std::shared_ptr<UIView> UIDriver::pan(const CGPoint& from, const CGPoint& to, int moves, bool cancelled) {
    // At least one move is made, so a pan never shrinks to a plain tap.
    moves = std::max(1, moves);
    std::vector<TouchStep> steps{{UITouchPhaseBegan, from}};
    for (int i = 1; i <= moves; ++i) {
        double k = static_cast<double>(i) / moves;
        steps.push_back(
            {UITouchPhaseMoved, CGPoint{from.x + (to.x - from.x) * k, from.y + (to.y - from.y) * k}});
    }
    steps.push_back({cancelled ? UITouchPhaseCancelled : UITouchPhaseEnded, to});
    return deliver(steps);
}

void UIDriver::pump() {
    // A sixtieth of a second between touch events, as a finger moves between frames; in tracking mode while
    // a scroll view follows the finger (timers of the default mode wait, as on the device).
    const NSRunLoopMode& mode = UIScrollView::isAnyTracking() ? UITrackingRunLoopMode : NSDefaultRunLoopMode;
    // A virtual clock moves only when it is advanced; with a real clock the loop just gets one
    // turn without waiting.
    if (Clock::isVirtual()) {
        NSRunLoop::mainRunLoop().advance(1.0 / 60, mode);
    } else {
        NSRunLoop::mainRunLoop().runOnce(mode, 0);
    }
}

// --- typing ---

namespace {
// The input, made to edit first (by a tap, as the player would).
bool startEditing(UIDriver& driver, const std::shared_ptr<UIView>& input) {
    if (auto f = std::dynamic_pointer_cast<UITextField>(input)) {
        if (!f->isEditing()) driver.tap(f);
        // The tap may not have reached the field, for instance when something covers it, so focus
        // is then asked for directly. Editing is checked once more because that request need not
        // succeed.
        if (!f->isEditing()) f->becomeFirstResponder();
        return f->isEditing();
    }
    if (auto t = std::dynamic_pointer_cast<UITextView>(input)) {
        if (!t->isEditing()) driver.tap(t);
        if (!t->isEditing()) t->becomeFirstResponder();
        return t->isEditing();
    }
    return false;
}
}  // namespace

// Inserts one character at a time, so the input handles each as a separate edit, as with a
// keyboard. True means that the input was editing, not that it accepted every character; empty
// text still starts editing.
bool UIDriver::type(const std::shared_ptr<UIView>& input, const std::string& text) {
    if (!startEditing(*this, input)) return false;
    for (const auto& ch : TextCharacters::split(text)) {
        if (auto f = std::dynamic_pointer_cast<UITextField>(input)) f->insertText(ch);
        if (auto t = std::dynamic_pointer_cast<UITextView>(input)) t->insertText(ch);
    }
    return true;
}

// Unlike type, hands over the whole text in one insertion, so the input judges it as a single
// edit.
bool UIDriver::paste(const std::shared_ptr<UIView>& input, const std::string& text) {
    if (!startEditing(*this, input)) return false;
    if (auto f = std::dynamic_pointer_cast<UITextField>(input)) f->insertText(text);
    if (auto t = std::dynamic_pointer_cast<UITextView>(input)) t->insertText(text);
    return true;
}

// A count of zero or less deletes nothing but still leaves the input editing.
bool UIDriver::deleteBackward(const std::shared_ptr<UIView>& input, int count) {
    if (!startEditing(*this, input)) return false;
    for (int i = 0; i < count; ++i) {
        if (auto f = std::dynamic_pointer_cast<UITextField>(input)) f->deleteBackward();
        if (auto t = std::dynamic_pointer_cast<UITextView>(input)) t->deleteBackward();
    }
    return true;
}

// Does not start editing by itself, unlike the methods above: an input that is not being edited
// gives false. For a text view, return is simply a line break inserted into the text.
bool UIDriver::pressReturn(const std::shared_ptr<UIView>& input) {
    if (auto f = std::dynamic_pointer_cast<UITextField>(input)) return f->isEditing() && f->pressReturn();
    if (auto t = std::dynamic_pointer_cast<UITextView>(input)) return t->isEditing() && t->insertText("\n");
    return false;
}

// --- device and time ---

void UIDriver::rotate(UIInterfaceOrientation orientation, bool animated) {
    UIApplication::sharedApplication()->setStatusBarOrientation(orientation, animated);
}

bool UIDriver::waitFor(const std::function<bool()>& done, double boundSeconds) {
    using namespace std::chrono;
    auto& loop = NSRunLoop::mainRunLoop();
    // Two limits are kept: this one in real time ends the wait even if a virtual clock stands
    // still, while clockDeadline bounds how far that clock may be moved.
    const auto realDeadline = steady_clock::now() + duration_cast<steady_clock::duration>(
                                                        duration<double>(std::max(0.0, boundSeconds)));
    const double clockDeadline = Clock::now() + std::max(0.0, boundSeconds);
    while (!done()) {
        // The condition gets a last look at the deadline, as it may have come true since the loop
        // tested it.
        if (steady_clock::now() >= realDeadline) return done();
        // Work that is ready runs first, and the condition is tested again before any time is let
        // pass.
        if (loop.runOnce(NSDefaultRunLoopMode, 0) > 0) continue;
        if (Clock::isVirtual()) {
            // Idle: a moment of real time for work from other threads, then on to the next timer.
            if (loop.runOnce(NSDefaultRunLoopMode, 0.001) > 0) continue;
            // A negative result means that no timer is waiting. With the clock at 10 and a bound
            // of 5, a timer at 12 moves the clock on by 2, while one at 16 lies past the limit of
            // 15 and is not jumped to.
            const double next = loop.nextFireDate(NSDefaultRunLoopMode);
            if (next >= 0 && next <= clockDeadline) {
                // A timer that is already overdue would give a negative step, hence the clamp to
                // zero.
                loop.advance(std::max(0.0, next - Clock::now()));
                continue;
            }
            if (Clock::now() >= clockDeadline) return done();
            // No timer is due within the limit, so only other threads can still make the condition
            // true; they get short slices of real time until the real deadline.
            loop.runOnce(NSDefaultRunLoopMode, 0.01);
        } else {
            // Waits in slices of at most 0.05 seconds, so the condition is tested regularly even
            // when nothing wakes the loop. The remainder can turn negative after the check above,
            // so it is clamped.
            double left = duration<double>(realDeadline - steady_clock::now()).count();
            loop.runOnce(NSDefaultRunLoopMode, std::min(0.05, std::max(0.0, left)));
        }
    }
    return true;
}

// A virtual clock is advanced at once, with no real waiting. With a real clock the bound is a
// second longer than the wait, so waiting 2 seconds has a limit of 3 and the condition, not the
// limit, normally ends it.
void UIDriver::wait(double seconds) {
    if (Clock::isVirtual()) {
        NSRunLoop::mainRunLoop().advance(seconds);
        return;
    }
    const double end = Clock::now() + seconds;
    waitFor([end] { return Clock::now() >= end; }, seconds + 1);
}

// Turns the loop until a turn finds nothing to do. The cap of 1000 turns is needed because work
// that keeps queuing more work would otherwise hold it here forever.
void UIDriver::settle() {
    for (int i = 0; i < 1000 && NSRunLoop::mainRunLoop().runOnce(NSDefaultRunLoopMode, 0) > 0; ++i) {
    }
}

// --- looking ---

std::string UIDriver::dump(const std::shared_ptr<UIView>& view) const {
    std::ostringstream out;
    // A null view gives an empty text.
    if (view) {
        view->layoutIfNeeded();
        dumpView(view, 0, out);
    }
    return out.str();
}

std::string UIDriver::dump() const {
    std::string all;
    for (const auto& w : UIWindow::visibleWindowsFrontToBack()) all += dump(w);
    return all;
}

// --- commands ---

std::string UIDriver::ScriptResult::message() const {
    if (ok) return "ok";
    return "step " + std::to_string(line) + " (" + step + "): " + error;
}

// Splits at spaces and tabs outside quotes. Quotes may open in the middle of a word, so text="New
// Game" is the single word text=New Game. Inside quotes \" stands for a quote, and any other
// backslash is kept as it is. A quote left open runs to the end of the line.
std::vector<std::string> UIDriver::splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quoted) {
            if (c == '\\' && i + 1 < line.size() && line[i + 1] == '"') {
                word += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                word += c;
            }
        } else if (c == '"') {
            // Marking the word as begun here is what lets "" produce an empty argument instead of
            // vanishing.
            quoted = inWord = true;
        } else if (c == ' ' || c == '\t') {
            // A run of blanks adds no empty words, because a word is stored only if one was begun.
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// A name already in the table is replaced, built-in commands included. The built-ins are in place
// by then, since the first call of commands() adds them.
void UIDriver::registerCommand(const std::string& name, const std::string& usage, Command command) {
    commands()[name] = {usage, std::move(command)};
}

// The order is alphabetical by command name, as the map keeps its keys sorted.
std::vector<std::string> UIDriver::commandUsages() {
    std::vector<std::string> out;
    for (const auto& [name, entry] : commands()) out.push_back(entry.first);
    return out;
}

bool UIDriver::runCommand(const std::string& line, std::string& error) {
    auto words = splitWords(line);
    // A line without words counts as success, not as an unknown command.
    if (words.empty()) return true;
    auto it = commands().find(words.front());
    if (it == commands().end()) {
        error = "unknown command \"" + words.front() + "\"";
        return false;
    }
    std::vector<std::string> args(words.begin() + 1, words.end());
    // In the stored pair the usage comes first and the handler second; the handler fills `error`
    // when it returns false.
    return it->second.second(*this, args, error);
}

// Runs the steps in order and stops at the first failure; what earlier steps did stays done.
UIDriver::ScriptResult UIDriver::runScript(const std::string& script) {
    std::istringstream in(script);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before blank and comment lines are skipped, so the reported number is the line's
        // place in the script.
        ++number;
        // getline leaves the carriage return of Windows line ends, which would otherwise become
        // part of the last argument.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        auto first = line.find_first_not_of(" \t");
        // "#" starts a comment only as the first visible character; further along it belongs to an
        // argument.
        if (first == std::string::npos || line[first] == '#') continue;
        std::string step = line.substr(first);
        std::string error;
        if (!runCommand(step, error)) return ScriptResult{false, number, step, error};
    }
    return ScriptResult{};
}

namespace {

// The one view a selector argument names, or a reason.
std::shared_ptr<UIView> theView(UIDriver& d, const std::string& selector, std::string& error) {
    // Checked first so that a malformed selector is reported as such, not as a view that is
    // missing.
    if (!UIDriver::isValidSelector(selector, &error)) return nullptr;
    auto v = d.find(selector);
    if (!v) error = "no shown view matches " + selector;
    return v;
}

// Counts only the words after the command name; `max` equal to `min` demands an exact number.
bool needArgs(const std::vector<std::string>& args, std::size_t min, std::size_t max, const char* usage,
              std::string& error) {
    if (args.size() >= min && args.size() <= max) return true;
    error = std::string("usage: ") + usage;
    return false;
}

bool writeText(const std::string& path, const std::string& text, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A file that could not be opened also leaves the stream failed, so this one test after the
    // write covers that case.
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}

// Handlers share one contract: the arguments come without the command name, true means success,
// and false goes with a reason in `e`. The form `return e = "...", false` uses the comma operator
// to set the reason and return false in one statement.
void registerBuiltins(std::map<std::string, std::pair<std::string, UIDriver::Command>>& table) {
    auto add = [&](const char* name, const char* usage, UIDriver::Command c) {
        table[name] = {usage, std::move(c)};
    };
    add("tap", "tap SELECTOR | tap X Y", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 2, "tap SELECTOR | tap X Y", e)) return false;
        std::shared_ptr<UIView> took;
        if (a.size() == 2) {
            double x, y;
            if (!number(a[0], x) || !number(a[1], y)) return e = "tap X Y needs two numbers", false;
            took = d.tapAt(CGPoint{x, y});
        } else {
            auto v = theView(d, a[0], e);
            if (!v) return false;
            took = d.tap(v);
        }
        // Any view that took the touch is enough, even if it is not the one the selector named.
        if (!took) return e = "no view took the touch", false;
        return true;
    });
    add("pan", "pan X1 Y1 X2 Y2 [cancel]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 4, 5, "pan X1 Y1 X2 Y2 [cancel]", e)) return false;
        double v[4];
        for (int i = 0; i < 4; ++i) {
            if (!number(a[static_cast<std::size_t>(i)], v[i])) return e = "pan needs four numbers", false;
        }
        if (a.size() == 5 && a[4] != "cancel")
            return e = "the fifth word of pan can only be \"cancel\"", false;
        // The fourth argument is the number of moves; the fifth word's mere presence cancels the
        // touch, since its text was checked above.
        if (!d.pan(CGPoint{v[0], v[1]}, CGPoint{v[2], v[3]}, 5, a.size() == 5))
            return e = "no view took the touch", false;
        return true;
    });
    // Builds the handlers of type and paste, which differ only in their usage text and in the
    // driver method called through `op`.
    auto typing = [](const char* usage,
                     bool (UIDriver::*op)(const std::shared_ptr<UIView>&, const std::string&)) {
        return [usage, op](UIDriver& d, const std::vector<std::string>& a, std::string& e) {
            if (!needArgs(a, 2, 2, usage, e)) return false;
            auto v = theView(d, a[0], e);
            if (!v) return false;
            if (!(d.*op)(v, a[1])) return e = a[0] + " is no text input that can edit", false;
            return true;
        };
    };
    add("type", "type SELECTOR TEXT", typing("type SELECTOR TEXT", &UIDriver::type));
    add("paste", "paste SELECTOR TEXT", typing("paste SELECTOR TEXT", &UIDriver::paste));
    add("delete", "delete SELECTOR [COUNT]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 2, "delete SELECTOR [COUNT]", e)) return false;
        // Without COUNT one character is deleted. A fraction is cut by the cast below, so 2.7
        // deletes two.
        double n = 1;
        if (a.size() == 2 && (!number(a[1], n) || n < 0)) return e = "COUNT must be a number", false;
        auto v = theView(d, a[0], e);
        if (!v) return false;
        if (!d.deleteBackward(v, static_cast<int>(n)))
            return e = a[0] + " is no text input that can edit", false;
        return true;
    });
    add("return", "return SELECTOR", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 1, "return SELECTOR", e)) return false;
        auto v = theView(d, a[0], e);
        if (!v) return false;
        if (!d.pressReturn(v)) return e = a[0] + " is not editing", false;
        return true;
    });
    add("rotate", "rotate portrait|upside-down|landscape-left|landscape-right",
        [](UIDriver& d, const auto& a, std::string& e) {
            if (!needArgs(a, 1, 1, "rotate portrait|upside-down|landscape-left|landscape-right", e))
                return false;
            auto o = orientationNamed(a[0]);
            if (o == UIInterfaceOrientationUnknown) return e = "unknown orientation \"" + a[0] + "\"", false;
            d.rotate(o, true);
            return true;
        });
    add("wait", "wait SECONDS", [](UIDriver& d, const auto& a, std::string& e) {
        double s;
        if (!needArgs(a, 1, 1, "wait SECONDS", e)) return false;
        if (!number(a[0], s) || s < 0 || s > 3600)
            return e = "SECONDS must be a number from 0 to 3600", false;
        d.wait(s);
        return true;
    });
    add("wait-for", "wait-for SELECTOR [SECONDS]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 2, "wait-for SELECTOR [SECONDS]", e)) return false;
        // Needed before waiting: find treats a malformed selector as no match, so the mistake
        // would only show as a timeout after the full wait.
        if (!UIDriver::isValidSelector(a[0], &e)) return false;
        double s = 5;
        if (a.size() == 2 && (!number(a[1], s) || s < 0 || s > 3600))
            return e = "SECONDS must be a number from 0 to 3600", false;
        const std::string selector = a[0];
        // The search is repeated at each test, so views that are created or shown during the wait
        // are found.
        if (!d.waitFor([&] { return d.find(selector) != nullptr; }, s))
            return e = "no shown view matched " + selector + " in time", false;
        return true;
    });
    add("expect", "expect SELECTOR", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 1, "expect SELECTOR", e)) return false;
        return theView(d, a[0], e) != nullptr;
    });
    add("expect-none", "expect-none SELECTOR", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 1, "expect-none SELECTOR", e)) return false;
        // Without this check a malformed selector would match nothing and so pass as a success.
        if (!UIDriver::isValidSelector(a[0], &e)) return false;
        if (d.find(a[0])) return e = "a shown view matches " + a[0], false;
        return true;
    });
    add("dump", "dump [FILE]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 0, 1, "dump [FILE]", e)) return false;
        if (a.empty()) {
            d.output(d.dump());
            return true;
        }
        return writeText(a[0], d.dump(), e);
    });
    add("snapshot", "snapshot FILE [SELECTOR]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 2, "snapshot FILE [SELECTOR]", e)) return false;
        UISnapshot shot;
        if (a.size() == 2) {
            // The view is looked up before anything is written, so a failed lookup creates no
            // file.
            auto v = theView(d, a[1], e);
            if (!v) return false;
            shot = UISnapshot::ofView(v);
        } else {
            shot = UISnapshot::ofScreen();
        }
        return shot.writePNG(a[0], &e);
    });
    add("check-layout", "check-layout", [](UIDriver&, const auto& a, std::string& e) {
        if (!needArgs(a, 0, 0, "check-layout", e)) return false;
        auto issues = UILayoutCheck::checkScreen();
        if (issues.empty()) return true;
        e = "layout: ";
        // All issues go into one error line, separated by semicolons.
        for (std::size_t i = 0; i < issues.size(); ++i) e += (i ? "; " : "") + issues[i].message;
        return false;
    });
    add("open-url", "open-url URL", [](UIDriver&, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 1, "open-url URL", e)) return false;
        UIApplication::sharedApplication()->simulateOpenURL(a[0]);
        return true;
    });
    add("alert-press", "alert-press BUTTON-TITLE", [](UIDriver&, const auto& a, std::string& e) {
        if (!needArgs(a, 1, 1, "alert-press BUTTON-TITLE", e)) return false;
        auto alerts = UIAlertView::visibleAlerts();
        if (alerts.empty()) return e = "no alert is shown", false;
        // Only the last alert in the list is asked; a button with that title on another alert is
        // not tried.
        if (!alerts.back()->pressButtonWithTitle(a[0]))
            return e = "the alert has no button \"" + a[0] + "\"", false;
        return true;
    });
    add("echo", "echo TEXT...", [](UIDriver& d, const auto& a, std::string&) {
        std::string line;
        // Words are joined with single spaces, so wider gaps survive only inside quotes.
        for (std::size_t i = 0; i < a.size(); ++i) line += (i ? " " : "") + a[i];
        d.output(line + "\n");
        return true;
    });
}

std::map<std::string, std::pair<std::string, UIDriver::Command>>& commands() {
    // Built on first use and never deleted, so references to it stay valid until the process ends,
    // even while static objects are being destroyed. Code called from this initialiser must not
    // come back through commands() or registerCommand, as re-entering a static's initialisation is
    // undefined; that is why the helpers receive the table or a callback.
    static auto* table = [] {
        auto* t = new std::map<std::string, std::pair<std::string, UIDriver::Command>>();
        // The built-ins go in first, so a later entry with the same name takes their place.
        registerBuiltins(*t);
        UIDriverListCommands::addTo(*t);
        registerModalDriverCommands([t](const char* name, const char* usage, UIDriver::Command c) {
            (*t)[name] = {usage, std::move(c)};
        });
        return t;
    }();
    return *table;
}

}  // namespace
