/*
 * Shows columns of titles around a selected row and turns a tap into a choice. load() copies the
 * counts and titles out of the data source and delegate in one go, and the reading methods go
 * through it first, so setters and reloads only mark the copy as stale. Choices live apart from
 * the titles, in selected_, and are fitted to the rows when read, so they outlast a reload.
 * Drawing and tapping share columnRect and kRowsAround, so a tap lands on what is drawn.
 */
#include "runtime/uikit/UIPickerView.h"

#include <algorithm>
#include <cmath>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/UIEvent.h"
#include "runtime/uikit/UITouch.h"

namespace {
constexpr int kRowsAround = 2;
}

UIPickerView::UIPickerView() : UIPickerView(CGRectMake(0, 0, 320, 216)) {}
UIPickerView::UIPickerView(const CGRect& frame) : UIView(frame) { setBackgroundColor(UIColor::whiteColor()); }

void UIPickerView::setDataSource(std::weak_ptr<UIPickerViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    loaded_ = false;
}

void UIPickerView::setDelegate(std::weak_ptr<UIPickerViewDelegate> delegate) {
    delegate_ = std::move(delegate);
    // The titles come from the delegate, so a new one makes the copy stale just as a new data
    // source does.
    loaded_ = false;
}

void UIPickerView::load() const {
    if (loaded_) return;
    // Set before the data source is called: if it asks the picker for a count meanwhile, it gets
    // what has been read so far instead of starting load() again without end.
    loaded_ = true;
    titles_.clear();
    auto source = dataSource_.lock();
    if (!source) return;
    // The callbacks take a picker that is not const, though load() is. The pointer also keeps the
    // picker alive while they run.
    auto self = std::const_pointer_cast<UIPickerView>(
        std::static_pointer_cast<const UIPickerView>(weak_from_this().lock()));
    if (!self) return;
    auto d = delegate_.lock();
    // Negative counts become zero and huge ones are cut, here and for the rows below, which bounds
    // the memory and the number of calls.
    const int columns = std::clamp(source->numberOfComponentsInPickerView(*self), 0, 16);
    for (int c = 0; c < columns; ++c) {
        const int rows = std::clamp(source->numberOfRowsInComponent(*self, c), 0, 100000);
        std::vector<std::string> column;
        column.reserve(static_cast<std::size_t>(rows));
        // Without a delegate the rows still exist, with blank titles, and can be selected.
        for (int r = 0; r < rows; ++r) column.push_back(d ? d->titleForRow(*self, r, c) : "");
        titles_.push_back(std::move(column));
    }
}

int UIPickerView::numberOfComponents() const {
    load();
    return static_cast<int>(titles_.size());
}

int UIPickerView::numberOfRowsInComponent(int component) const {
    load();
    // An unknown column has no rows; the other methods lean on this to reject a bad column before
    // they index with it.
    if (component < 0 || component >= static_cast<int>(titles_.size())) return 0;
    return static_cast<int>(titles_[static_cast<std::size_t>(component)].size());
}

std::string UIPickerView::titleForRow(int row, int component) const {
    if (row < 0 || row >= numberOfRowsInComponent(component)) return "";
    return titles_[static_cast<std::size_t>(component)][static_cast<std::size_t>(row)];
}

int UIPickerView::selectedRowInComponent(int component) const {
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0) return -1;
    const int chosen = component < static_cast<int>(selected_.size()) ? selected_[static_cast<std::size_t>(component)] : 0;
    // Fitted on reading, with the stored choice left alone: row 7 reads as 2 after a reload to
    // three rows, and as 7 again once there are enough rows.
    return std::clamp(chosen, 0, rows - 1);
}

void UIPickerView::selectRow(int row, int component, bool) {
    const int rows = numberOfRowsInComponent(component);
    if (rows == 0) return;
    // Grows only as far as needed, with row 0 for the columns passed over: choosing first in
    // column 2 makes three entries.
    if (static_cast<int>(selected_.size()) <= component) selected_.resize(static_cast<std::size_t>(component) + 1, 0);
    selected_[static_cast<std::size_t>(component)] = std::clamp(row, 0, rows - 1);
}

void UIPickerView::reloadAllComponents() { loaded_ = false; }
// The column is not looked at; all columns are read again on the next use.
void UIPickerView::reloadComponent(int) { loaded_ = false; }

bool UIPickerView::pickRow(int row, int component) {
    // Refuses a row outside the column, where selectRow would move it to the nearest one.
    if (row < 0 || row >= numberOfRowsInComponent(component)) return false;
    selectRow(row, component);
    // The delegate may let go of the last reference to the picker, so it is held until the call
    // returns.
    auto keep = shared_from_this();
    if (auto d = delegate_.lock()) d->didSelectRow(*this, row, component);
    return true;
}

CGRect UIPickerView::columnRect(int component) const {
    const CGRect b = bounds();
    // Keeps the division below from being by zero when there are no columns.
    const int n = std::max(1, numberOfComponents());
    const double w = b.size.width / n;
    return CGRectMake(b.origin.x + w * component, b.origin.y, w, b.size.height);
}

void UIPickerView::touchesEnded(const UITouchSet& touches, const UIEvent& event) {
    if (touches.empty()) return;
    const CGPoint p = touches.front()->locationInView(shared_from_this());
    for (int c = 0; c < numberOfComponents(); ++c) {
        const CGRect col = columnRect(c);
        // The left edge counts and the right does not, so a tap on a border belongs to the column
        // on its right.
        if (p.x < col.origin.x || p.x >= col.origin.x + col.size.width) continue;
        const double offset = (p.y - CGRectGetMidY(col)) / rowHeight;
        // Counts rows from the middle, to the nearest: with the middle at 108, a tap at 145 is 37
        // / 32 = 1.16 rows down, so one step.
        const int steps = static_cast<int>(std::lround(offset));
        if (std::abs(steps) > kRowsAround) return;
        // A step past the first or last row is turned down by pickRow and changes nothing.
        pickRow(selectedRowInComponent(c) + steps, c);
        return;
    }
}

void UIPickerView::drawRect(CGContext& ctx, const CGRect& rect) {
    const CGRect b = bounds();
    const double mid = CGRectGetMidY(b);
    // The selection band.
    ctx.fillRect(CGRectMake(b.origin.x, mid - rowHeight / 2, b.size.width, 0.5), UIColor::colorWithWhite(0.75, 1));
    ctx.fillRect(CGRectMake(b.origin.x, mid + rowHeight / 2, b.size.width, 0.5), UIColor::colorWithWhite(0.75, 1));
    for (int c = 0; c < numberOfComponents(); ++c) {
        const CGRect col = columnRect(c);
        const int selected = selectedRowInComponent(c);
        for (int k = -kRowsAround; k <= kRowsAround; ++k) {
            const int row = selected + k;
            // Near either end of a column the places without a row stay blank.
            if (row < 0 || row >= numberOfRowsInComponent(c)) continue;
            TextStyle s;
            // Size and grey fade away from the middle: 21 and black for the selected row, 17 and
            // 0.65 for its neighbours, 16 and 0.75 for the outer ones.
            s.font = UIFont::systemFontOfSize(k == 0 ? 21 : 18 - std::abs(k));
            s.color = UIColor::colorWithWhite(k == 0 ? 0 : 0.55 + 0.1 * std::abs(k), 1);
            s.alignment = NSTextAlignmentCenter;
            s.numberOfLines = 1;
            ctx.drawText(titleForRow(row, c), s,
                         CGRectMake(col.origin.x + 4, mid - rowHeight / 2 + k * rowHeight, col.size.width - 8, rowHeight), true);
        }
    }
}

std::string UIPickerView::debugState() const {
    std::string s;
    for (int c = 0; c < numberOfComponents(); ++c) {
        const int row = selectedRowInComponent(c);
        // The third of five rows, titled Red, in the first column reads: column0=2/5 "Red".
        s += (c ? " " : "") + std::string("column") + std::to_string(c) + "=" + std::to_string(row) + "/" +
             std::to_string(numberOfRowsInComponent(c)) + " \"" + titleForRow(row, c) + "\"";
    }
    return s.empty() ? "empty" : s;
}

// Without rows the selection is -1, for which titleForRow gives an empty string.
std::string UIPickerView::visibleText() const { return titleForRow(selectedRowInComponent(0), 0); }
