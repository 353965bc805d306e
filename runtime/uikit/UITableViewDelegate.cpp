/*
 * Gives the fallback answers of a delegate that overrides nothing: heights are read from the table
 * on each call, and sections get no header view.
 */
#include "runtime/uikit/UITableViewDelegate.h"

#include "runtime/uikit/UITableView.h"

double UITableViewDelegate::heightForRowAtIndexPath(UITableView& tableView, const NSIndexPath&) {
    return tableView.rowHeight();
}

double UITableViewDelegate::heightForHeaderInSection(UITableView& tableView, long) {
    return tableView.sectionHeaderHeight();
}

std::shared_ptr<UIView> UITableViewDelegate::viewForHeaderInSection(UITableView&, long) { return nullptr; }
