/*
 * Plain value types for edge insets and sets of rectangle edges.
 */
#pragma once

#include "runtime/uikit/CGGeometry.h"

struct UIEdgeInsets {
    double top = 0, left = 0, bottom = 0, right = 0;
    bool operator==(const UIEdgeInsets&) const = default;
};

inline UIEdgeInsets UIEdgeInsetsMake(double top, double left, double bottom, double right) {
    return UIEdgeInsets{top, left, bottom, right};
}
inline const UIEdgeInsets UIEdgeInsetsZero{};
/* A 100 by 50 rectangle at (0, 0) with insets of 10 all round becomes 80 by 30 at (10, 10).
   Negative insets enlarge it. */
inline CGRect UIEdgeInsetsInsetRect(const CGRect& r, const UIEdgeInsets& i) {
    return CGRectMake(r.origin.x + i.left, r.origin.y + i.top, r.size.width - i.left - i.right,
                      r.size.height - i.top - i.bottom);
}

/* One bit per edge, so edges combine with "|"; all four make 15. */
enum UIRectEdge : unsigned {
    UIRectEdgeNone = 0,
    UIRectEdgeTop = 1 << 0,
    UIRectEdgeLeft = 1 << 1,
    UIRectEdgeBottom = 1 << 2,
    UIRectEdgeRight = 1 << 3,
    UIRectEdgeAll = UIRectEdgeTop | UIRectEdgeLeft | UIRectEdgeBottom | UIRectEdgeRight,
};
