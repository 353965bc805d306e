#pragma once

#include <memory>

#include "runtime/uikit/NSIndexPath.h"
#include "runtime/uikit/UIScrollViewDelegate.h"

class UITableView;
class UIView;

// Every operation is optional; the defaults are what a table does without a delegate. Held weakly.
class UITableViewDelegate : public UIScrollViewDelegate {
  public:
    // The table's rowHeight.
    virtual double heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath);
    // The table's sectionHeaderHeight.
    virtual double heightForHeaderInSection(UITableView& tableView, long section);
    // Shown above the section's rows at the header's height; asked once per section after each reload.
    virtual std::shared_ptr<UIView> viewForHeaderInSection(UITableView& tableView, long section);
    // After a tap selected the row.
    virtual void didSelectRowAtIndexPath(UITableView& tableView, const NSIndexPath& indexPath) {}
};
