#pragma once

#include <memory>

#include "runtime/uikit/NSIndexPath.h"

class UITableView;
class UITableViewCell;

// Where a table's rows come from. The table holds its data source weakly and asks it for a cell only for rows
// inside its visible bounds.
class UITableViewDataSource {
  public:
    virtual ~UITableViewDataSource() = default;
    virtual long numberOfSectionsInTableView(UITableView& tableView) { return 1; }
    virtual long numberOfRowsInSection(UITableView& tableView, long section) = 0;
    // A cell from the table's reuse queue (dequeueReusableCellWithIdentifier) or a new one; a null cell leaves
    // the row empty.
    virtual std::shared_ptr<UITableViewCell> cellForRowAtIndexPath(UITableView& tableView,
                                                                   const NSIndexPath& indexPath) = 0;
};
