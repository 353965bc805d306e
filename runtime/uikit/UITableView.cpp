/*
 * Row and header positions are worked out once by loadGeometry and kept in sections_ until
 * reloadData; layoutSubviews then compares them with the bounds to decide which cells and headers
 * are in the view tree. Scrolling only moves the bounds and asks for layout. A cell lives in
 * visible_ while its row is on screen, then moves to reuse_, from where the data source can take
 * it back while it is being asked for a cell. The selection is kept as an index path, apart from
 * the cells, so it survives its row scrolling out and back.
 */
#include "runtime/uikit/UITableView.h"

#include <algorithm>
#include <cstdio>

#include "runtime/uikit/CGContext.h"
#include "runtime/uikit/UITouch.h"

namespace {
// The same colour as the separators drawn by the cells, so the lines of the empty rows look like a
// continuation of the list.
const UIColor kSeparator(0.78, 0.78, 0.8, 1);
// Cells kept per identifier; more than a screenful is never needed.
constexpr std::size_t kReuseQueueLimit = 64;
}  // namespace

UITableView::UITableView(const CGRect& frame, UITableViewStyle style) : UIScrollView(frame), style_(style) {
    setBackgroundColor(UIColor::whiteColor());
    // A list bounces even when its rows fit, so that a pull-to-refresh header can be pulled.
    setAlwaysBounceVertical(true);
}

// Geometry already loaded stays in use until reloadData; before that, a new source only supplies
// the cells of rows that come into view.
void UITableView::setDataSource(std::weak_ptr<UITableViewDataSource> dataSource) {
    dataSource_ = std::move(dataSource);
    setNeedsLayout();
}

// Null also when the scroll view has a delegate that is not a UITableViewDelegate.
std::shared_ptr<UITableViewDelegate> UITableView::delegate() const {
    return std::dynamic_pointer_cast<UITableViewDelegate>(UIScrollView::delegate());
}

void UITableView::setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate) {
    auto live = delegate.lock();
    // The conversion to the base type goes through a shared_ptr, so an expired delegate arrives as
    // an empty one.
    UIScrollView::setDelegate(std::weak_ptr<UIScrollViewDelegate>(std::shared_ptr<UIScrollViewDelegate>(live)));
    setNeedsLayout();
}

void UITableView::setTableFooterView(std::shared_ptr<UIView> view) {
    // The superview check leaves a footer alone that has since been moved into another view.
    if (footerView_ && footerView_->superview().get() == this) footerView_->removeFromSuperview();
    footerView_ = std::move(view);
    if (footerView_) addSubview(footerView_);
    // Before the first load rowsEnd_ is not known yet; loadGeometry adds the footer's height
    // itself later.
    if (loaded_) setContentSize(CGSize{bounds().size.width, rowsEnd_ + (footerView_ ? footerView_->frame().size.height : 0)});
    setNeedsLayout();
}

// --- data ---

void UITableView::loadGeometry() {
    // The data source and delegate calls below may drop the last outside reference to the table.
    // lock() gives null, where shared_from_this() would throw, for a table no shared_ptr owns.
    auto keep = weak_from_this().lock();
    auto source = dataSource();
    auto d = delegate();
    sections_.clear();
    double y = 0;
    // No data source, or a negative count, makes an empty table.
    const long count = source ? std::max(0L, source->numberOfSectionsInTableView(*this)) : 0;
    for (long s = 0; s < count; ++s) {
        Section section;
        // Positions run on through all sections. A header of 20 and two rows of 44 starting at 0
        // give rowY 20 and 64 and end 108, which is the next section's headerY.
        section.headerY = y;
        section.headerHeight = std::max(0.0, d ? d->heightForHeaderInSection(*this, s) : sectionHeaderHeight_);
        y += section.headerHeight;
        const long rows = std::max(0L, source->numberOfRowsInSection(*this, s));
        section.rowY.reserve(static_cast<std::size_t>(rows));
        section.rowHeight.reserve(static_cast<std::size_t>(rows));
        for (long r = 0; r < rows; ++r) {
            // With a delegate set its answer counts and rowHeight_ is not read here; negative
            // heights become 0, so y never runs backwards.
            const double h = std::max(0.0, d ? d->heightForRowAtIndexPath(*this, NSIndexPath{s, r}) : rowHeight_);
            section.rowY.push_back(y);
            section.rowHeight.push_back(h);
            y += h;
        }
        section.end = y;
        sections_.push_back(std::move(section));
    }
    rowsEnd_ = y;
    loaded_ = true;
    setContentSize(CGSize{bounds().size.width, rowsEnd_ + (footerView_ ? footerView_->frame().size.height : 0)});
}

void UITableView::ensureLoaded() {
    // Lets the row queries answer before the first layout pass.
    if (!loaded_) loadGeometry();
}

void UITableView::enqueue(const std::shared_ptr<UITableViewCell>& cell) {
    if (cell->superview().get() == this) cell->removeFromSuperview();
    // A cell without an identifier could not be asked for again, so it is let go here, as is one
    // that finds its queue full.
    if (cell->reuseIdentifier().empty()) return;
    auto& queue = reuse_[cell->reuseIdentifier()];
    if (queue.size() < kReuseQueueLimit) queue.push_back(cell);
}

void UITableView::reloadData() {
    auto keep = weak_from_this().lock();
    auto shown = std::move(visible_);
    // A moved-from map is valid but not guaranteed to be empty.
    visible_.clear();
    for (auto& [path, cell] : shown) enqueue(cell);
    for (auto& [section, view] : headers_) {
        if (view && view->superview().get() == this) view->removeFromSuperview();
    }
    // Forgetting the views, not only detaching them, makes placeHeaders ask the delegate again.
    headers_.clear();
    // After a reload the same index path may stand for a different row.
    selected_.reset();
    loadGeometry();
    setNeedsLayout();
}

std::shared_ptr<UITableViewCell> UITableView::dequeueReusableCellWithIdentifier(const std::string& identifier) {
    auto it = reuse_.find(identifier);
    if (it == reuse_.end() || it->second.empty()) return nullptr;
    // The cell queued last comes out first and leaves the queue, so a caller that drops it does
    // not get it again. The highlight goes without a fade before prepareForReuse runs, which
    // therefore sees an unselected cell.
    auto cell = it->second.back();
    it->second.pop_back();
    cell->setSelected(false, false);
    cell->prepareForReuse();
    return cell;
}

long UITableView::numberOfSections() {
    ensureLoaded();
    return static_cast<long>(sections_.size());
}

long UITableView::numberOfRowsInSection(long section) {
    ensureLoaded();
    if (section < 0 || section >= static_cast<long>(sections_.size())) return 0;
    return static_cast<long>(sections_[static_cast<std::size_t>(section)].rowY.size());
}

CGRect UITableView::rectForRowAtIndexPath(const NSIndexPath& p) {
    // numberOfRowsInSection loads the geometry and answers 0 for a bad section, so this one test
    // covers both indexes used below.
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section)) return CGRect{};
    const auto& s = sections_[static_cast<std::size_t>(p.section)];
    const auto r = static_cast<std::size_t>(p.row);
    return CGRectMake(0, s.rowY[r], bounds().size.width, s.rowHeight[r]);
}

std::optional<NSIndexPath> UITableView::indexPathForRowAtPoint(const CGPoint& point) {
    ensureLoaded();
    if (point.x < 0 || point.x >= bounds().size.width) return std::nullopt;
    for (std::size_t s = 0; s < sections_.size(); ++s) {
        const auto& sec = sections_[s];
        for (std::size_t r = 0; r < sec.rowY.size(); ++r) {
            // The top edge belongs to the row and the bottom edge does not: with rows at 0 and 44,
            // each 44 high, y = 44 is the second row. Points on headers or the footer match no
            // row, nor can a row of height 0 be hit.
            if (point.y >= sec.rowY[r] && point.y < sec.rowY[r] + sec.rowHeight[r])
                return NSIndexPath{static_cast<long>(s), static_cast<long>(r)};
        }
    }
    return std::nullopt;
}

std::shared_ptr<UITableViewCell> UITableView::cellForRowAtIndexPath(const NSIndexPath& p) const {
    auto it = visible_.find(p);
    return it == visible_.end() ? nullptr : it->second;
}

std::vector<std::shared_ptr<UITableViewCell>> UITableView::visibleCells() const {
    std::vector<std::shared_ptr<UITableViewCell>> out;
    for (const auto& [path, cell] : visible_) out.push_back(cell);
    return out;
}

std::vector<NSIndexPath> UITableView::indexPathsForVisibleRows() const {
    std::vector<NSIndexPath> out;
    for (const auto& [path, cell] : visible_) out.push_back(path);
    return out;
}

std::shared_ptr<UIView> UITableView::headerViewForSection(long section) const {
    auto it = headers_.find(section);
    // headers_ keeps views that have scrolled out as well, so only the superview tells whether one
    // is shown.
    if (it == headers_.end() || !it->second || it->second->superview().get() != this) return nullptr;
    return it->second;
}

// --- selection ---

void UITableView::selectRowAtIndexPath(const NSIndexPath& p, bool animated) {
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section)) return;
    // One row is selected at a time. An old row that is off screen has no cell to change here; its
    // queued cell is cleared when it is dequeued.
    if (selected_ && *selected_ != p) {
        if (auto old = cellForRowAtIndexPath(*selected_)) old->setSelected(false, animated);
    }
    // Stored even when the row has no cell at the moment; layoutSubviews highlights the cell once
    // the row comes into view.
    selected_ = p;
    if (auto cell = cellForRowAtIndexPath(p)) cell->setSelected(true, animated);
}

void UITableView::deselectRowAtIndexPath(const NSIndexPath& p, bool animated) {
    // Deselecting some other row leaves the stored selection as it is.
    if (selected_ && *selected_ == p) selected_.reset();
    if (auto cell = cellForRowAtIndexPath(p)) cell->setSelected(false, animated);
}

bool UITableView::tapRowAtIndexPath(const NSIndexPath& p) {
    if (p.row < 0 || p.row >= numberOfRowsInSection(p.section)) return false;
    auto keep = weak_from_this().lock();
    // Selecting comes before the delegate call, so the delegate can deselect the row from inside
    // didSelectRowAtIndexPath. A tap on the row already selected is reported again.
    selectRowAtIndexPath(p, false);
    if (auto d = delegate()) d->didSelectRowAtIndexPath(*this, p);
    return true;
}

void UITableView::didTapContent(const UITouch& touch) {
    // Only a touch that landed in a row's cell selects (not one on a header, the footer or the empty rest).
    for (auto v = touch.view(); v && v.get() != this; v = v->superview()) {
        auto cell = std::dynamic_pointer_cast<UITableViewCell>(v);
        // A cell that belongs to a table nested in one of this table's rows is passed over, and
        // the walk goes on up to this table's own cell.
        if (!cell || cell->superview().get() != this) continue;
        for (const auto& [path, shown] : visible_) {
            if (shown == cell) {
                tapRowAtIndexPath(path);
                return;
            }
        }
        return;
    }
}

// --- layout ---

void UITableView::setBounds(const CGRect& b) {
    const double oldWidth = bounds().size.width;
    UIScrollView::setBounds(b);
    // Only the width follows the bounds; the height stays because row heights are not asked for
    // again.
    if (loaded_ && bounds().size.width != oldWidth) setContentSize(CGSize{bounds().size.width, contentSize().height});
    // Scrolling moves which rows are visible.
    setNeedsLayout();
}

void UITableView::didScroll() {
    setNeedsLayout();
    UIScrollView::didScroll();
}

void UITableView::layoutSubviews() {
    UIScrollView::layoutSubviews();
    // Throws std::bad_weak_ptr unless a shared_ptr owns the table, so it must be held by one
    // before it is laid out.
    auto keep = shared_from_this();
    ensureLoaded();
    const CGRect visible = bounds();
    const double top = CGRectGetMinY(visible), bottom = CGRectGetMaxY(visible), width = visible.size.width;
    std::vector<std::pair<NSIndexPath, CGRect>> wanted;
    if (visible.size.height > 0) {
        for (std::size_t s = 0; s < sections_.size(); ++s) {
            const auto& sec = sections_[s];
            for (std::size_t r = 0; r < sec.rowY.size(); ++r) {
                const double y = sec.rowY[r], h = sec.rowHeight[r];
                // A row that merely touches an edge is left out. With rows of 44 from 0 and bounds
                // from 100 to 580, the first wanted row is 2 (88 to 132) and the last is 13 (572
                // to 616). Rows of height 0 never get a cell.
                if (h > 0 && y < bottom && y + h > top)
                    wanted.push_back({NSIndexPath{static_cast<long>(s), static_cast<long>(r)}, CGRectMake(0, y, width, h)});
            }
        }
    }
    // Rows that left the bounds give their cells back first, so that the new rows can reuse them.
    for (auto it = visible_.begin(); it != visible_.end();) {
        const bool stays = std::any_of(wanted.begin(), wanted.end(), [&](const auto& w) { return w.first == it->first; });
        if (stays) {
            ++it;
            continue;
        }
        // Copied before the erase, which drops the map's own reference.
        auto cell = it->second;
        it = visible_.erase(it);
        enqueue(cell);
    }
    auto source = dataSource();
    for (const auto& [path, rect] : wanted) {
        // A row that stayed in view keeps its cell; the data source is asked only for rows that
        // are new.
        auto cell = cellForRowAtIndexPath(path);
        if (!cell) {
            if (!source) continue;
            cell = source->cellForRowAtIndexPath(*this, path);
            ++cellRequests_;
            // The row stays blank and is asked for again on the next pass.
            if (!cell) continue;
            cell->attachParts();
            // Brings the highlight back when the selected row returns, perhaps with a different
            // cell.
            cell->setSelected(selected_ && *selected_ == path, false);
            // Index 0 puts cells behind the headers and the footer, so a header held at the top
            // covers the rows passing under it.
            if (cell->superview().get() != this) insertSubviewAtIndex(cell, 0);
            visible_[path] = cell;
        }
        cell->setFrame(rect);
        // Cells lay themselves out on every pass of the table (their content may have changed).
        cell->setNeedsLayout();
    }
    if (footerView_) {
        CGRect f = footerView_->frame();
        footerView_->setFrame(CGRectMake(0, rowsEnd_, width, f.size.height));
    }
    placeHeaders(visible);
}

void UITableView::placeHeaders(const CGRect& visible) {
    auto d = delegate();
    // Held headers stop below the top content inset, not at the very edge of the bounds.
    const double top = CGRectGetMinY(visible) + contentInset().top;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const auto& sec = sections_[i];
        const long s = static_cast<long>(i);
        const bool inside = sec.headerHeight > 0 && visible.size.height > 0 && sec.headerY < CGRectGetMaxY(visible) &&
                            std::max(sec.end, sec.headerY + sec.headerHeight) > CGRectGetMinY(visible);
        auto it = headers_.find(s);
        if (!inside) {
            // Detached but kept in headers_, so scrolling back shows the same view without asking
            // the delegate.
            if (it != headers_.end() && it->second && it->second->superview().get() == this) it->second->removeFromSuperview();
            continue;
        }
        // Asked once per section until the next reload; a null answer is stored too and is not
        // asked for again.
        if (it == headers_.end()) it = headers_.emplace(s, d ? d->viewForHeaderInSection(*this, s) : nullptr).first;
        auto view = it->second;
        if (!view) continue;
        // For a header of 20 at 100 in a section ending at 300, a top of 250 puts it at 250. A top
        // of 290 gives min(290, 280) = 280, so the section's end pushes it out upwards. Grouped
        // tables leave it at 100.
        double y = sec.headerY;
        // Plain lists keep the header at the top while its section scrolls under it.
        if (style_ == UITableViewStylePlain) y = std::max(sec.headerY, std::min(top, sec.end - sec.headerHeight));
        view->setFrame(CGRectMake(0, y, visible.size.width, sec.headerHeight));
        if (view->superview().get() != this) addSubview(view);
    }
}

void UITableView::drawRect(CGContext& context, const CGRect& rect) {
    UIScrollView::drawRect(context, rect);
    // rowHeight_ is the step of the loop below, so the lower limit of 1 also keeps that loop from
    // running endlessly.
    if (footerView_ || style_ != UITableViewStylePlain || rowHeight_ < 1) return;
    // Without a footer a plain list shows separators of empty rows down to its bottom.
    const CGRect b = bounds();
    // Starts one row below the last, whose own cell draws the line at rowsEnd_: rows ending at 88
    // with a height of 44 give lines at 132, 176 and so on.
    for (double y = rowsEnd_ + rowHeight_; y <= CGRectGetMaxY(b) + rowHeight_; y += rowHeight_) {
        if (y < CGRectGetMinY(b)) continue;
        context.fillRect(CGRectMake(15, y - 0.5, std::max(0.0, b.size.width - 15), 0.5), kSeparator);
    }
}

std::string UITableView::debugState() const {
    std::string s = UIScrollView::debugState();
    std::size_t rows = 0;
    // Counts what is loaded without loading it, so a table not yet laid out or queried reports 0.
    for (const auto& sec : sections_) rows += sec.rowY.size();
    s += " sections=" + std::to_string(sections_.size()) + " rows=" + std::to_string(rows);
    if (selected_) s += " selected=" + std::to_string(selected_->section) + ":" + std::to_string(selected_->row);
    return s;
}
