/*
 * Small value types for 2D points, sizes and rectangles in floats, with free functions that build
 * them in the engine's call style. A rectangle is kept as origin plus size, so its maximum edges
 * are computed on request.
 */
#pragma once

#include "runtime/engine/ccMacros.h"

NS_CC_BEGIN

class CCPoint {
  public:
    float x = 0, y = 0;
    CCPoint() = default;
    CCPoint(float px, float py) : x(px), y(py) {}
    void setPoint(float px, float py) { x = px, y = py; }
    /* Exact float comparison with no tolerance: values that differ only by rounding are unequal. */
    bool equals(const CCPoint& o) const { return x == o.x && y == o.y; }
    bool operator==(const CCPoint& o) const { return equals(o); }
};

class CCSize {
  public:
    float width = 0, height = 0;
    CCSize() = default;
    CCSize(float w, float h) : width(w), height(h) {}
    void setSize(float w, float h) { width = w, height = h; }
    bool equals(const CCSize& o) const { return width == o.width && height == o.height; }
    bool operator==(const CCSize& o) const { return equals(o); }
};

class CCRect {
  public:
    CCPoint origin;
    CCSize size;
    CCRect() = default;
    CCRect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    float getMinX() const { return origin.x; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMaxY() const { return origin.y + size.height; }
    /* All four edges are inside: a rectangle at 0,0 of size 10 by 10 contains 10,10, and two
       touching rectangles both contain a point on their shared edge. */
    bool containsPoint(const CCPoint& p) const {
        return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
    }
    bool equals(const CCRect& o) const { return origin == o.origin && size == o.size; }
};

inline CCPoint ccp(float x, float y) {
    return CCPoint(x, y);
}
inline CCPoint CCPointMake(float x, float y) {
    return CCPoint(x, y);
}
inline CCSize CCSizeMake(float w, float h) {
    return CCSize(w, h);
}
inline CCRect CCRectMake(float x, float y, float w, float h) {
    return CCRect(x, y, w, h);
}

/* Inline variables give the whole program one shared constant each, though the header is included
   in many places. */
inline const CCPoint CCPointZero;
inline const CCSize CCSizeZero;
inline const CCRect CCRectZero;

NS_CC_END
