/*
 * Does the arithmetic on transforms, points and rectangles, on values alone and without shared
 * state.
 */
#include "platform/coregraphics/cg_geometry.h"

#include <algorithm>

// Order matters: scaling by 2 and then translating by 10 takes x = 3 to 16, while the reverse
// order gives tx = 20 and takes it to 26.
CGAffineTransform CGAffineTransformConcat(CGAffineTransform t1, CGAffineTransform t2)
{
    return CGAffineTransform{t1.a * t2.a + t1.b * t2.c,
                             t1.a * t2.b + t1.b * t2.d,
                             t1.c * t2.a + t1.d * t2.c,
                             t1.c * t2.b + t1.d * t2.d,
                             t1.tx * t2.a + t1.ty * t2.c + t2.tx,
                             t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

CGAffineTransform CGAffineTransformInvert(CGAffineTransform t)
{
    const CGFloat determinant = t.a * t.d - t.b * t.c;
    if (determinant == 0)
        return t;
    const CGFloat a = t.d / determinant;
    const CGFloat b = -t.b / determinant;
    const CGFloat c = -t.c / determinant;
    const CGFloat d = t.a / determinant;
    // The inverse offset is the old one sent through the inverted linear part and negated: scale 2
    // with tx 10 gives scale 0.5 with tx -5, which takes 16 back to 3.
    return CGAffineTransform{a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d)};
}

bool CGAffineTransformEqualToTransform(CGAffineTransform t1, CGAffineTransform t2)
{
    // Compares exactly, without tolerance, so transforms that differ only by rounding are unequal.
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx && t1.ty == t2.ty;
}

CGPoint CGPointApplyAffineTransform(CGPoint point, CGAffineTransform t)
{
    return CGPoint{t.a * point.x + t.c * point.y + t.tx, t.b * point.x + t.d * point.y + t.ty};
}

CGRect CGRectStandardize(CGRect rect)
{
    if (rect.size.width < 0)
    {
        // The origin has to move before the sign changes: x 10 with width -4 becomes x 6 with
        // width 4.
        rect.origin.x += rect.size.width;
        rect.size.width = -rect.size.width;
    }
    if (rect.size.height < 0)
    {
        rect.origin.y += rect.size.height;
        rect.size.height = -rect.size.height;
    }
    return rect;
}

CGRect CGRectApplyAffineTransform(CGRect rect, CGAffineTransform t)
{
    rect = CGRectStandardize(rect);
    const CGFloat x0 = rect.origin.x, y0 = rect.origin.y;
    const CGFloat x1 = x0 + rect.size.width, y1 = y0 + rect.size.height;
    // Any corner can become an extreme once the transform rotates or mirrors. A quarter turn (0,
    // 1, -1, 0) takes a 2 by 1 rectangle at the origin to x from -1 to 0 and y from 0 to 2.
    const CGPoint corners[4] = {
        CGPointApplyAffineTransform({x0, y0}, t), CGPointApplyAffineTransform({x1, y0}, t),
        CGPointApplyAffineTransform({x0, y1}, t), CGPointApplyAffineTransform({x1, y1}, t)};
    CGFloat minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CGPoint& p : corners)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return CGRect{{minX, minY}, {maxX - minX, maxY - minY}};
}
