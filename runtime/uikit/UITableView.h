#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/uikit/NSIndexPath.h"
#include "runtime/uikit/UIScrollView.h"
#include "runtime/uikit/UITableViewCell.h"
#include "runtime/uikit/UITableViewDataSource.h"
#include "runtime/uikit/UITableViewDelegate.h"

enum UITableViewStyle { UITableViewStylePlain = 0, UITableViewStyleGrouped = 1 };

// A vertical list of rows in sections, in a scroll view. The row geometry (section headers, row heights, the
// footer view) is read from the data source and the delegate on reloadData (and on the first layout); cells
// are asked for only for rows that lie inside the visible bounds, on each layout pass, and a cell that scrolls
// out goes to the reuse queue of its identifier. Section headers stay at the top while their section scrolls
// under them. A tap on a row (not on a control inside it) selects it and tells the delegate.
class UITableView : public UIScrollView {
  public:
    explicit UITableView(const CGRect& frame, UITableViewStyle style = UITableViewStylePlain);
    const char* className() const override { return "UITableView"; }

    UITableViewStyle style() const { return style_; }
    std::shared_ptr<UITableViewDataSource> dataSource() const { return dataSource_.lock(); }
    void setDataSource(std::weak_ptr<UITableViewDataSource> dataSource);
    // The same object as the scroll view's delegate.
    std::shared_ptr<UITableViewDelegate> delegate() const;
    void setDelegate(const std::weak_ptr<UITableViewDelegate>& delegate);

    double rowHeight() const { return rowHeight_; }
    void setRowHeight(double height) { rowHeight_ = height < 0 ? 0 : height; }
    double sectionHeaderHeight() const { return sectionHeaderHeight_; }
    void setSectionHeaderHeight(double height) { sectionHeaderHeight_ = height < 0 ? 0 : height; }

    // Below the last row, at its own height and the table's width; none by default, when the table draws
    // separators for empty rows down to its bottom.
    std::shared_ptr<UIView> tableFooterView() const { return footerView_; }
    void setTableFooterView(std::shared_ptr<UIView> view);

    // Asks the data source and the delegate again; every shown cell goes to the reuse queues and the visible
    // rows get new cells on the next layout pass. The selection is cleared.
    void reloadData();
    // A queued cell with that identifier (prepared for reuse) or null.
    std::shared_ptr<UITableViewCell> dequeueReusableCellWithIdentifier(const std::string& identifier);

    long numberOfSections();
    long numberOfRowsInSection(long section);
    // In the table's content coordinates; empty for a row that does not exist.
    CGRect rectForRowAtIndexPath(const NSIndexPath& indexPath);
    std::optional<NSIndexPath> indexPathForRowAtPoint(const CGPoint& point);
    // The shown cell of a row (null when the row is not inside the visible bounds).
    std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(const NSIndexPath& indexPath) const;
    std::vector<std::shared_ptr<UITableViewCell>> visibleCells() const;
    std::vector<NSIndexPath> indexPathsForVisibleRows() const;
    // The header view shown for the section, if any.
    std::shared_ptr<UIView> headerViewForSection(long section) const;

    std::optional<NSIndexPath> indexPathForSelectedRow() const { return selected_; }
    void selectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    void deselectRowAtIndexPath(const NSIndexPath& indexPath, bool animated);
    // A player's tap on the row: selects it and tells the delegate. False for a row that does not exist.
    bool tapRowAtIndexPath(const NSIndexPath& indexPath);

    // How many cells the data source has handed out since the table was made (tests of reuse read it).
    int cellRequestCount() const { return cellRequests_; }

    void setBounds(const CGRect& bounds) override;
    void layoutSubviews() override;
    void drawRect(CGContext& context, const CGRect& rect) override;
    std::string debugState() const override;

  protected:
    void didScroll() override;
    void didTapContent(const UITouch& touch) override;

  private:
    struct Section {
        double headerY = 0, headerHeight = 0;
        std::vector<double> rowY, rowHeight;
        double end = 0;  // below the last row
    };
    void loadGeometry();
    void ensureLoaded();
    void enqueue(const std::shared_ptr<UITableViewCell>& cell);
    void placeHeaders(const CGRect& visible);

    UITableViewStyle style_;
    std::weak_ptr<UITableViewDataSource> dataSource_;
    double rowHeight_ = 44;
    double sectionHeaderHeight_ = 0;
    std::shared_ptr<UIView> footerView_;
    bool loaded_ = false;
    std::vector<Section> sections_;
    double rowsEnd_ = 0;
    std::map<NSIndexPath, std::shared_ptr<UITableViewCell>> visible_;
    std::map<long, std::shared_ptr<UIView>> headers_;  // asked for since the last reload (null: none)
    std::map<std::string, std::vector<std::shared_ptr<UITableViewCell>>> reuse_;
    std::optional<NSIndexPath> selected_;
    int cellRequests_ = 0;
};
