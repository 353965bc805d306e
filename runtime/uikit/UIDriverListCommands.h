#pragma once

#include <map>
#include <string>
#include <utility>

#include "runtime/uikit/UIDriver.h"

// The UI driver's commands for lists, scroll views, pull-to-refresh and web views:
//   table-tap SELECTOR ROW [SECTION]     tap a shown row's cell at its centre (through hit-testing)
//   expect-rows SELECTOR COUNT [SECTION] the table has that many rows
//   drag SELECTOR DX DY [cancel]         drag from the view's centre by (DX, DY) screen points
//   pull SELECTOR down|up [POINTS]       pull a scroll view's refresh header (down) or footer (up) and let go
//   web-follow SELECTOR URL              tap a link to URL in the web view (resolved against its page)
//   web-back SELECTOR                    the web view's back
//   web-wait SELECTOR [SECONDS]          wait until the web view has ended its load
//   web-expect-url SELECTOR URL          the web view shows that address
class UIDriverListCommands {
  public:
    using Table = std::map<std::string, std::pair<std::string, UIDriver::Command>>;
    static void addTo(Table& table);
};
