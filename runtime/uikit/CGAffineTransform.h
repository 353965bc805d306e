#pragma once

#include <cmath>

#include "runtime/uikit/CGGeometry.h"

// A 2-D affine transform as the device's: x' = a x + c y + tx, y' = b x + d y + ty.
struct CGAffineTransform {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const CGAffineTransform&) const = default;
};

inline const CGAffineTransform CGAffineTransformIdentity{};

inline CGAffineTransform CGAffineTransformMake(double a, double b, double c, double d, double tx, double ty) {
    return CGAffineTransform{a, b, c, d, tx, ty};
}
inline CGAffineTransform CGAffineTransformMakeRotation(double angle) {
    double s = std::sin(angle), c = std::cos(angle);
    // Exact quarter turns, so rotated frames come out whole.
    if (std::fabs(s) < 1e-12) s = 0;
    if (std::fabs(c) < 1e-12) c = 0;
    return CGAffineTransform{c, s, -s, c, 0, 0};
}
inline CGAffineTransform CGAffineTransformMakeScale(double sx, double sy) {
    return CGAffineTransform{sx, 0, 0, sy, 0, 0};
}
inline CGAffineTransform CGAffineTransformMakeTranslation(double tx, double ty) {
    return CGAffineTransform{1, 0, 0, 1, tx, ty};
}
inline bool CGAffineTransformIsIdentity(const CGAffineTransform& t) {
    return t == CGAffineTransformIdentity;
}
// t1 then t2.
inline CGAffineTransform CGAffineTransformConcat(const CGAffineTransform& t1, const CGAffineTransform& t2) {
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}
inline CGAffineTransform CGAffineTransformRotate(const CGAffineTransform& t, double angle) {
    return CGAffineTransformConcat(CGAffineTransformMakeRotation(angle), t);
}
inline CGAffineTransform CGAffineTransformScale(const CGAffineTransform& t, double sx, double sy) {
    return CGAffineTransformConcat(CGAffineTransformMakeScale(sx, sy), t);
}
inline CGAffineTransform CGAffineTransformTranslate(const CGAffineTransform& t, double tx, double ty) {
    return CGAffineTransformConcat(CGAffineTransformMakeTranslation(tx, ty), t);
}
// The transform itself when it cannot be inverted, as the device answers.
inline CGAffineTransform CGAffineTransformInvert(const CGAffineTransform& t) {
    double det = t.a * t.d - t.b * t.c;
    if (std::fabs(det) < 1e-12) return t;
    return CGAffineTransform{t.d / det,
                             -t.b / det,
                             -t.c / det,
                             t.a / det,
                             (t.c * t.ty - t.d * t.tx) / det,
                             (t.b * t.tx - t.a * t.ty) / det};
}
inline CGPoint CGPointApplyAffineTransform(const CGPoint& p, const CGAffineTransform& t) {
    return CGPoint{t.a * p.x + t.c * p.y + t.tx, t.b * p.x + t.d * p.y + t.ty};
}
inline CGSize CGSizeApplyAffineTransform(const CGSize& s, const CGAffineTransform& t) {
    return CGSize{t.a * s.width + t.c * s.height, t.b * s.width + t.d * s.height};
}
// The smallest rectangle holding the transformed corners.
inline CGRect CGRectApplyAffineTransform(const CGRect& r, const CGAffineTransform& t) {
    CGRect s = CGRectStandardize(r);
    CGPoint p[4] = {CGPointApplyAffineTransform(s.origin, t),
                    CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y}, t),
                    CGPointApplyAffineTransform({s.origin.x, s.origin.y + s.size.height}, t),
                    CGPointApplyAffineTransform({s.origin.x + s.size.width, s.origin.y + s.size.height}, t)};
    double x0 = p[0].x, x1 = p[0].x, y0 = p[0].y, y1 = p[0].y;
    for (const auto& q : p) {
        x0 = std::min(x0, q.x), x1 = std::max(x1, q.x), y0 = std::min(y0, q.y), y1 = std::max(y1, q.y);
    }
    return CGRectMake(x0, y0, x1 - x0, y1 - y0);
}
