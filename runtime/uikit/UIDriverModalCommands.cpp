/*
 * Hands script steps for alerts, progress displays and pickers to the given adder. Alert steps
 * work on the last entry of the visible alerts, progress steps search the view trees of the
 * visible windows, and the picker step finds its view by selector. Pressing a button and picking a
 * row call the view directly instead of sending touches, so hit-testing plays no part in them.
 * Every step checks its arguments before it looks at the screen.
 */
#include "runtime/uikit/UIDriverModalCommands.h"

#include <cstdlib>

#include "runtime/uikit/QzProgressDisplay.h"
#include "runtime/uikit/UIAlertView.h"
#include "runtime/uikit/UIPickerView.h"
#include "runtime/uikit/UIWindow.h"

namespace {

// Inclusive at both ends. With equal bounds the step takes exactly that many words, and 0, 0 means
// none.
bool argCount(const std::vector<std::string>& a, std::size_t min, std::size_t max, const char* usage, std::string& e) {
    if (a.size() >= min && a.size() <= max) return true;
    e = std::string("usage: ") + usage;
    return false;
}

// Accepts 0 to 1000000. The range test also catches numbers too long for a long, which strtol
// clamps to its limits, and it makes the cast to int lossless. On refusal the output keeps its old
// value.
bool wholeNumber(const std::string& text, int& out) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 1000000) return false;
    out = static_cast<int>(v);
    return true;
}

// The back of the list is taken as the newest alert. On null the reason is already set, so callers
// just answer false.
std::shared_ptr<UIAlertView> newestAlert(std::string& e) {
    auto alerts = UIAlertView::visibleAlerts();
    if (alerts.empty()) {
        e = "no alert is shown";
        return nullptr;
    }
    return alerts.back();
}

// A hidden view ends the search for its whole subtree, so a display inside a hidden parent is not
// found. A parent is added before its children, and the view passed in must not be null.
void collectDisplays(const std::shared_ptr<UIView>& v, std::vector<std::shared_ptr<QzProgressDisplay>>& out) {
    if (v->isHidden()) return;
    if (auto d = std::dynamic_pointer_cast<QzProgressDisplay>(v); d && d->isShowing()) out.push_back(d);
    for (const auto& child : v->subviews()) collectDisplays(child, out);
}

// Showing displays on screen, front window first.
std::vector<std::shared_ptr<QzProgressDisplay>> shownDisplays() {
    std::vector<std::shared_ptr<QzProgressDisplay>> out;
    // The window order carries over into the result, so the first entry belongs to the frontmost
    // window that has a display.
    for (const auto& w : UIWindow::visibleWindowsFrontToBack()) collectDisplays(w, out);
    return out;
}

}  // namespace

void registerModalDriverCommands(const UIDriverCommandAdder& add) {
    add("alert-read", "alert-read", [](UIDriver& d, const auto& a, std::string& e) {
        if (!argCount(a, 0, 0, "alert-read", e)) return false;
        auto alert = newestAlert(e);
        if (!alert) return false;
        d.output("alert " + alert->debugState() + "\n");
        return true;
    });
    add("alert-expect", "alert-expect MESSAGE [TITLE]", [](UIDriver&, const auto& a, std::string& e) {
        if (!argCount(a, 1, 2, "alert-expect MESSAGE [TITLE]", e)) return false;
        auto alert = newestAlert(e);
        if (!alert) return false;
        // The whole message must match, not a part of it. The title is compared only when a second
        // word is given.
        if (alert->message() != a[0]) return e = "the alert says \"" + alert->message() + "\"", false;
        if (a.size() == 2 && alert->title() != a[1]) return e = "the alert is titled \"" + alert->title() + "\"", false;
        return true;
    });
    add("alert-expect-none", "alert-expect-none", [](UIDriver&, const auto& a, std::string& e) {
        if (!argCount(a, 0, 0, "alert-expect-none", e)) return false;
        auto alerts = UIAlertView::visibleAlerts();
        if (!alerts.empty()) return e = "an alert is shown: \"" + alerts.back()->message() + "\"", false;
        return true;
    });
    add("alert-press-index", "alert-press-index INDEX", [](UIDriver&, const auto& a, std::string& e) {
        if (!argCount(a, 1, 1, "alert-press-index INDEX", e)) return false;
        int index = 0;
        if (!wholeNumber(a[0], index)) return e = "INDEX must be a whole number", false;
        auto alert = newestAlert(e);
        if (!alert) return false;
        // The alert itself judges whether the index exists; the parser has only ruled out negative
        // and very large numbers.
        if (!alert->pressButtonAtIndex(index)) return e = "the alert has no button " + a[0], false;
        return true;
    });
    add("progress-expect", "progress-expect [TEXT]", [](UIDriver&, const auto& a, std::string& e) {
        if (!argCount(a, 0, 1, "progress-expect [TEXT]", e)) return false;
        auto shown = shownDisplays();
        if (shown.empty()) return e = "no progress display is shown", false;
        if (a.empty()) return true;
        // A match on any shown display is enough, even one behind another. The front one is named
        // only in the failure text, where the list is known not to be empty.
        for (const auto& d : shown) {
            if (d->labelText() == a[0]) return true;
        }
        return e = "no progress display says \"" + a[0] + "\" (the front one says \"" + shown.front()->labelText() + "\")",
               false;
    });
    add("progress-expect-none", "progress-expect-none", [](UIDriver&, const auto& a, std::string& e) {
        if (!argCount(a, 0, 0, "progress-expect-none", e)) return false;
        auto shown = shownDisplays();
        if (!shown.empty()) return e = "a progress display is shown: \"" + shown.front()->labelText() + "\"", false;
        return true;
    });
    add("picker-select", "picker-select SELECTOR ROW [COLUMN]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!argCount(a, 2, 3, "picker-select SELECTOR ROW [COLUMN]", e)) return false;
        if (!UIDriver::isValidSelector(a[0], &e)) return false;
        // Casting a null result gives null again, so a missing view and a view of another class
        // share one message.
        auto picker = std::dynamic_pointer_cast<UIPickerView>(d.find(a[0]));
        if (!picker) return e = "no shown picker matches " + a[0], false;
        int row = 0, column = 0;
        // The column stays 0 when it is left out. Whether row and column exist is decided by the
        // picker below.
        if (!wholeNumber(a[1], row) || (a.size() == 3 && !wholeNumber(a[2], column)))
            return e = "ROW and COLUMN must be whole numbers", false;
        if (!picker->pickRow(row, column)) return e = "the picker has no row " + a[1] + " in column " + std::to_string(column), false;
        return true;
    });
}
