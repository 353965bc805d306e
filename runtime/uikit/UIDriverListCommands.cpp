/*
 * Fills a command table with script steps that tap table rows, drag and pull views, and drive or
 * check web views. Each handler works in the same order: it checks the number of words, reads any
 * numbers, finds its view through the selector, and only then acts. The first failed check puts
 * its reason in the error string and answers false, so a badly written step touches no view. The
 * handlers keep nothing between calls.
 */
#include "runtime/uikit/UIDriverListCommands.h"

#include <cstdlib>
#include <vector>

#include "runtime/foundation/NSURL.h"
#include "runtime/uikit/UIApplication.h"
#include "runtime/uikit/UIPullRefreshView.h"
#include "runtime/uikit/UITableView.h"
#include "runtime/uikit/UIWebView.h"

namespace {

// Both bounds are inclusive, and the words counted leave out the command's own name. The error
// string is written only on failure.
bool count(const std::vector<std::string>& a, std::size_t min, std::size_t max, const char* usage, std::string& e) {
    if (a.size() >= min && a.size() <= max) return true;
    e = std::string("usage: ") + usage;
    return false;
}

// Parsing stops at the first character that does not fit, so "12px" leaves the end pointer on "p"
// and is refused. Empty text would leave it on the terminator and look complete, hence the
// separate test.
bool number(const std::string& text, double& out) {
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && *end == '\0';
}

// Always base 10, so "010" is ten, and "1.5" is refused at the dot. A minus sign is accepted,
// which leaves range checks to the caller.
bool whole(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

// Tells three failures apart: a malformed selector, no match, and a match of another class. Only
// the first match is tried, so a label found ahead of the wanted table gives "is no table" instead
// of a further search.
template <class V>
std::shared_ptr<V> theOne(UIDriver& d, const std::string& selector, const char* kind, std::string& e) {
    if (!UIDriver::isValidSelector(selector, &e)) return nullptr;
    auto v = d.find(selector);
    if (!v) {
        e = "no shown view matches " + selector;
        return nullptr;
    }
    auto typed = std::dynamic_pointer_cast<V>(v);
    if (!typed) e = selector + " is no " + kind;
    return typed;
}

// A request without a URL gives empty text, so callers can compare and print without a null check.
std::string urlText(const UIWebView& web) {
    const auto& url = web.request().URL();
    return url ? url->absoluteString() : "";
}

}  // namespace

void UIDriverListCommands::addTo(Table& table) {
    // Assignment through the key means that a name already in the table gets the new usage and
    // handler.
    auto add = [&](const char* name, const char* usage, UIDriver::Command c) { table[name] = {usage, std::move(c)}; };

    add("table-tap", "table-tap SELECTOR ROW [SECTION]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 2, 3, "table-tap SELECTOR ROW [SECTION]", e)) return false;
        long row = 0, section = 0;
        // The size test comes before the third word is read, and without that word the section
        // stays 0. The comma expression sets the reason and then yields false.
        if (!whole(a[1], row) || (a.size() == 3 && !whole(a[2], section))) return e = "ROW and SECTION are whole numbers", false;
        auto tableView = theOne<UITableView>(d, a[0], "table", e);
        if (!tableView) return false;
        // Rows count from 0: in a section of 3 rows, 0 to 2 pass and 3 is refused here, before a
        // cell is asked for.
        if (row < 0 || row >= tableView->numberOfRowsInSection(section))
            return e = "the table has no row " + a[1] + " in section " + std::to_string(section), false;
        // Pending layout is done first, so that the lookup below sees the cells for the table's
        // present state. A row that exists but is scrolled away has no cell and fails with its own
        // reason.
        tableView->layoutIfNeeded();
        auto cell = tableView->cellForRowAtIndexPath(NSIndexPath{section, row});
        if (!cell) return e = "row " + a[1] + " is not inside the table's visible bounds", false;
        // Success means that some view took the touch at the cell's centre. That may be a view in
        // front of the cell, and whether the row became selected is not checked.
        if (!d.tap(cell)) return e = "no view took the touch", false;
        return true;
    });
    add("expect-rows", "expect-rows SELECTOR COUNT [SECTION]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 2, 3, "expect-rows SELECTOR COUNT [SECTION]", e)) return false;
        long expected = 0, section = 0;
        if (!whole(a[1], expected) || (a.size() == 3 && !whole(a[2], section))) return e = "COUNT and SECTION are whole numbers", false;
        auto tableView = theOne<UITableView>(d, a[0], "table", e);
        if (!tableView) return false;
        const long rows = tableView->numberOfRowsInSection(section);
        if (rows != expected) return e = "the table has " + std::to_string(rows) + " rows, not " + a[1], false;
        return true;
    });
    add("drag", "drag SELECTOR DX DY [cancel]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 3, 4, "drag SELECTOR DX DY [cancel]", e)) return false;
        double dx = 0, dy = 0;
        if (!number(a[1], dx) || !number(a[2], dy)) return e = "DX and DY are numbers", false;
        if (a.size() == 4 && a[3] != "cancel") return e = "the fourth word of drag can only be \"cancel\"", false;
        auto v = theOne<UIView>(d, a[0], "view", e);
        if (!v) return false;
        const CGPoint from = UIDriver::screenPointOf(v);
        // The word count doubles as the cancel flag, since a fourth word other than "cancel" was
        // refused above. From a centre of (160, 240), DX 0 and DY -80 end the drag at (160, 160).
        if (!d.pan(from, CGPoint{from.x + dx, from.y + dy}, 8, a.size() == 4)) return e = "no view took the touch", false;
        return true;
    });
    add("pull", "pull SELECTOR down|up [POINTS]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 2, 3, "pull SELECTOR down|up [POINTS]", e)) return false;
        if (a[1] != "down" && a[1] != "up") return e = "pull goes \"down\" (the header) or \"up\" (the footer)", false;
        // Far enough by default: the content follows at half speed beyond its edge.
        double points = UIPullRefreshView::kHeight * 2 + 40;
        // The default distance is overwritten only when a third word is given.
        if (a.size() == 3 && (!number(a[2], points) || points < 0)) return e = "POINTS is a number of at least 0", false;
        auto scroll = theOne<UIScrollView>(d, a[0], "scroll view", e);
        if (!scroll) return false;
        const CGPoint centre = UIDriver::screenPointOf(scroll);
        // The stroke is centred on the view, half before its centre and half after. With 100
        // points and a centre at y 240, "down" runs from 190 to 290 and "up" from 290 to 190, as y
        // grows downwards.
        const double half = points / 2, dir = a[1] == "down" ? 1 : -1;
        const CGPoint from{centre.x, centre.y - dir * half}, to{centre.x, centre.y + dir * half};
        if (!d.pan(from, to, 8, false)) return e = "no view took the touch", false;
        return true;
    });
    add("web-follow", "web-follow SELECTOR URL", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 2, 2, "web-follow SELECTOR URL", e)) return false;
        auto web = theOne<UIWebView>(d, a[0], "web view", e);
        if (!web) return false;
        if (!web->followLink(a[1])) return e = "\"" + a[1] + "\" is no link the page can follow", false;
        return true;
    });
    add("web-back", "web-back SELECTOR", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 1, 1, "web-back SELECTOR", e)) return false;
        auto web = theOne<UIWebView>(d, a[0], "web view", e);
        if (!web) return false;
        // Asked first so that a script step with nowhere to go fails with a reason.
        if (!web->canGoBack()) return e = "the web view has no page to go back to", false;
        web->goBack();
        return true;
    });
    add("web-wait", "web-wait SELECTOR [SECONDS]", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 1, 2, "web-wait SELECTOR [SECONDS]", e)) return false;
        double seconds = 10;
        if (a.size() == 2 && (!number(a[1], seconds) || seconds < 0 || seconds > 3600))
            return e = "SECONDS must be a number from 0 to 3600", false;
        auto web = theOne<UIWebView>(d, a[0], "web view", e);
        if (!web) return false;
        // The strong reference is given up before waiting, so this command does not keep the web
        // view alive while the loop runs. A view freed meanwhile counts as finished, and the step
        // succeeds.
        std::weak_ptr<UIWebView> weak = web;
        web.reset();
        if (!d.waitFor([&] { auto w = weak.lock(); return !w || !w->isLoading(); }, seconds))
            return e = "the web view was still loading after " + std::to_string(static_cast<int>(seconds)) + " seconds", false;
        return true;
    });
    add("web-expect-url", "web-expect-url SELECTOR URL", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 2, 2, "web-expect-url SELECTOR URL", e)) return false;
        auto web = theOne<UIWebView>(d, a[0], "web view", e);
        if (!web) return false;
        // The addresses are compared as exact text, so a trailing slash makes a difference.
        if (urlText(*web) != a[1]) return e = "the web view shows \"" + urlText(*web) + "\"", false;
        return true;
    });
    add("opened-urls", "opened-urls", [](UIDriver& d, const auto& a, std::string& e) {
        if (!count(a, 0, 0, "opened-urls", e)) return false;
        // When no URL has been opened this prints nothing and still succeeds.
        for (const auto& url : UIApplication::sharedApplication()->openedURLs()) d.output("opened " + url + "\n");
        return true;
    });
}
