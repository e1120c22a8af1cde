// Stand-in for the application kit's geometry: its points, sizes and
// rectangles are the CoreGraphics ones (64-bit), with the helper functions
// views and windows use.
#pragma once

#include <algorithm>

#include "platform/coregraphics/cg_geometry.h"

typedef CGPoint NSPoint;
typedef CGSize NSSize;
typedef CGRect NSRect;

inline constexpr NSRect NSZeroRect = {{0, 0}, {0, 0}};
inline constexpr NSPoint NSZeroPoint = {0, 0};

inline NSPoint NSMakePoint(CGFloat x, CGFloat y)
{
    return NSPoint{x, y};
}

inline NSSize NSMakeSize(CGFloat width, CGFloat height)
{
    return NSSize{width, height};
}

inline NSRect NSMakeRect(CGFloat x, CGFloat y, CGFloat width, CGFloat height)
{
    return NSRect{{x, y}, {width, height}};
}

inline CGFloat NSMinX(NSRect r)
{
    return r.origin.x;
}
inline CGFloat NSMinY(NSRect r)
{
    return r.origin.y;
}
// Sizes are not normalised: with a negative width this edge lies left of NSMinX.
inline CGFloat NSMaxX(NSRect r)
{
    return r.origin.x + r.size.width;
}
inline CGFloat NSMaxY(NSRect r)
{
    return r.origin.y + r.size.height;
}
inline CGFloat NSWidth(NSRect r)
{
    return r.size.width;
}
inline CGFloat NSHeight(NSRect r)
{
    return r.size.height;
}

// The negated comparisons make a NaN width or height count as empty, along with zero and negative
// ones.
inline bool NSIsEmptyRect(NSRect r)
{
    return !(r.size.width > 0) || !(r.size.height > 0);
}

// Half-open: the right and top edges are outside.
inline bool NSPointInRect(NSPoint p, NSRect r)
{
    // With x running from 0 to 10, 0 is inside and 10 is not, so two rectangles sharing an edge do
    // not both claim a point on it.
    return p.x >= NSMinX(r) && p.x < NSMaxX(r) && p.y >= NSMinY(r) && p.y < NSMaxY(r);
}

inline NSRect NSIntersectionRect(NSRect a, NSRect b)
{
    // The overlap runs from the larger minimum to the smaller maximum: spans 0 to 10 and 6 to 20
    // give 6 to 10, width 4. Rectangles that merely touch give NSZeroRect.
    const CGFloat x0 = std::max(NSMinX(a), NSMinX(b));
    const CGFloat y0 = std::max(NSMinY(a), NSMinY(b));
    const CGFloat x1 = std::min(NSMaxX(a), NSMaxX(b));
    const CGFloat y1 = std::min(NSMaxY(a), NSMaxY(b));
    if (x1 <= x0 || y1 <= y0)
        return NSZeroRect;
    return NSMakeRect(x0, y0, x1 - x0, y1 - y0);
}

// An empty rectangle adds nothing.
inline NSRect NSUnionRect(NSRect a, NSRect b)
{
    // Without these tests the origin of an empty rectangle would stretch the result. When both are
    // empty, b is returned.
    if (NSIsEmptyRect(a))
        return b;
    if (NSIsEmptyRect(b))
        return a;
    const CGFloat x0 = std::min(NSMinX(a), NSMinX(b));
    const CGFloat y0 = std::min(NSMinY(a), NSMinY(b));
    return NSMakeRect(x0, y0, std::max(NSMaxX(a), NSMaxX(b)) - x0, std::max(NSMaxY(a), NSMaxY(b)) - y0);
}

// Compares exactly, with no tolerance, so empty rectangles with different origins are unequal.
inline bool NSEqualRects(NSRect a, NSRect b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}
