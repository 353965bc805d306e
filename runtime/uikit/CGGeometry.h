/*
 * Works out edges, midpoints, overlaps and insets of rectangles held as plain doubles. The helpers
 * take their arguments by value or const reference and return new values. The edges, containment,
 * intersection and inset go through CGRectStandardize, so a negative size acts as the area it
 * spans; midpoints come out right without it, and an offset keeps the size's sign.
 */
#pragma once

#include <algorithm>
#include <cmath>

// Points, sizes and rectangles in screen points, as the device's geometry types.
struct CGPoint {
    double x = 0;
    double y = 0;
    bool operator==(const CGPoint&) const = default;
};

struct CGSize {
    double width = 0;
    double height = 0;
    bool operator==(const CGSize&) const = default;
};

// Equality compares the stored fields, so x 10 with width -4 differs from x 6 with width 4
// although both span 6 to 10.
struct CGRect {
    CGPoint origin;
    CGSize size;
    bool operator==(const CGRect&) const = default;
};

inline CGPoint CGPointMake(double x, double y) {
    return CGPoint{x, y};
}
inline CGSize CGSizeMake(double width, double height) {
    return CGSize{width, height};
}
inline CGRect CGRectMake(double x, double y, double width, double height) {
    return CGRect{CGPoint{x, y}, CGSize{width, height}};
}

inline const CGRect CGRectZero{};
inline const CGPoint CGPointZero{};
inline const CGSize CGSizeZero{};

// A rectangle with a negative width or height is read as the one it spans, as the device does.
inline CGRect CGRectStandardize(const CGRect& r) {
    CGRect s = r;
    if (s.size.width < 0) {
        // The origin moves while the width is still negative: x 10, width -4 becomes x 6, width 4.
        s.origin.x += s.size.width;
        s.size.width = -s.size.width;
    }
    if (s.size.height < 0) {
        s.origin.y += s.size.height;
        s.size.height = -s.size.height;
    }
    return s;
}
inline double CGRectGetMinX(const CGRect& r) {
    return CGRectStandardize(r).origin.x;
}
inline double CGRectGetMinY(const CGRect& r) {
    return CGRectStandardize(r).origin.y;
}
inline double CGRectGetMaxX(const CGRect& r) {
    return CGRectGetMinX(r) + std::fabs(r.size.width);
}
inline double CGRectGetMaxY(const CGRect& r) {
    return CGRectGetMinY(r) + std::fabs(r.size.height);
}
inline double CGRectGetMidX(const CGRect& r) {
    // Holds for a negative width too: 10 + (-4 / 2) = 8, the middle of 6 to 10.
    return r.origin.x + r.size.width / 2;
}
inline double CGRectGetMidY(const CGRect& r) {
    return r.origin.y + r.size.height / 2;
}
inline double CGRectGetWidth(const CGRect& r) {
    return std::fabs(r.size.width);
}
inline double CGRectGetHeight(const CGRect& r) {
    return std::fabs(r.size.height);
}
inline bool CGRectIsEmpty(const CGRect& r) {
    // Tests for exactly zero, since a negative size still spans an area.
    return r.size.width == 0 || r.size.height == 0;
}

// Edges included on the left and top only, as on the device.
inline bool CGRectContainsPoint(const CGRect& r, const CGPoint& p) {
    return p.x >= CGRectGetMinX(r) && p.x < CGRectGetMaxX(r) && p.y >= CGRectGetMinY(r) &&
           p.y < CGRectGetMaxY(r);
}
inline bool CGRectContainsRect(const CGRect& outer, const CGRect& inner) {
    // All four edges are inclusive here, so a rectangle contains itself.
    return CGRectGetMinX(inner) >= CGRectGetMinX(outer) && CGRectGetMaxX(inner) <= CGRectGetMaxX(outer) &&
           CGRectGetMinY(inner) >= CGRectGetMinY(outer) && CGRectGetMaxY(inner) <= CGRectGetMaxY(outer);
}
// CGRectZero when they do not overlap.
inline CGRect CGRectIntersection(const CGRect& a, const CGRect& b) {
    double x0 = std::max(CGRectGetMinX(a), CGRectGetMinX(b)),
           y0 = std::max(CGRectGetMinY(a), CGRectGetMinY(b));
    double x1 = std::min(CGRectGetMaxX(a), CGRectGetMaxX(b)),
           y1 = std::min(CGRectGetMaxY(a), CGRectGetMaxY(b));
    // Rectangles that only share an edge have x1 == x0 and count as apart, and so does one with no
    // width.
    if (x1 <= x0 || y1 <= y0) return CGRectZero;
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
inline bool CGRectIntersectsRect(const CGRect& a, const CGRect& b) {
    return !CGRectIsEmpty(CGRectIntersection(a, b));
}
inline CGRect CGRectOffset(const CGRect& r, double dx, double dy) {
    return CGRectMake(r.origin.x + dx, r.origin.y + dy, r.size.width, r.size.height);
}
inline CGRect CGRectInset(const CGRect& r, double dx, double dy) {
    CGRect s = CGRectStandardize(r);
    // An inset beyond half the size turns it negative: x 0, width 10, dx 6 gives x 6, width -2,
    // later read as 4 to 6.
    return CGRectMake(s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy);
}
