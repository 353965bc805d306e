#pragma once

// A row of a table: its section and its row in that section. A value.
struct NSIndexPath {
    long section = 0;
    long row = 0;

    static NSIndexPath indexPathForRowInSection(long row, long section) { return NSIndexPath{section, row}; }
    bool operator==(const NSIndexPath&) const = default;
    auto operator<=>(const NSIndexPath&) const = default;
};
