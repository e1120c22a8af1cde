/*
 * Checks the integer geometry types against exact expected values, with tables of cases where one
 * loop serves many inputs. Rectangles act as an origin with extents, half-open on the right and
 * bottom, and a result that covers nothing keeps an origin with a zero extent instead of one fixed
 * empty value. The tests share no state and can run in any order. The printers ahead of them put
 * coordinates into failure messages.
 */
#include "core/geometry.h"

#include <climits>
#include <ostream>

#include <gtest/gtest.h>

namespace Orrin::Core {

// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must sit in the types'
// own namespace; inside the unnamed one below they would not be found.
void PrintTo(const C2DRectangle& r, std::ostream* os)
{
    *os << "(" << r.GetX() << ", " << r.GetY() << ", " << r.GetWidth() << ", " << r.GetHeight() << ")";
}

void PrintTo(const C2DPoint& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }

namespace {

struct RectCase
{
    const char* what;
    C2DRectangle other;
    C2DRectangle expected;
};

// Subtract can answer only one rectangle, so it cuts only when the other spans the base's full
// width or height and overlaps it up to an edge. The left band ends at -5 + 8 = 3, leaving x 3 and
// width 7. A full cover counts as a top band: y moves to -1 + 20 = 19 and the height, 10 - 19,
// clamps to 0.
TEST(C2DRectangle, SubtractCutsOneBandWhenTheRestIsOneRectangle)
{
    const C2DRectangle base(0, 0, 10, 10);
    const RectCase cases[] = {
        {"right band", {5, -1, 10, 12}, {0, 0, 5, 10}},
        {"left band", {-5, -1, 8, 12}, {3, 0, 7, 10}},
        {"top band", {-1, -1, 20, 4}, {0, 3, 10, 7}},
        {"bottom band", {-1, 6, 20, 10}, {0, 0, 10, 6}},
        {"hole in the middle", {2, 2, 2, 2}, base},
        {"partial in both directions", {5, 5, 10, 10}, base},
        {"vertical band inside", {3, -1, 2, 12}, base},
        {"full-width band inside", {-1, 3, 20, 2}, base},
        {"full-width wholly below", {-1, 20, 20, 5}, base},
        {"full-width touching the bottom edge", {-1, 10, 20, 5}, base},
        {"full-width wholly above", {-1, -30, 20, 5}, base},
        {"full-height wholly right", {20, -1, 5, 12}, base},
        {"full-height touching the right edge", {10, -1, 5, 12}, base},
        {"full-height wholly left", {-20, -1, 5, 12}, base},
        {"covered entirely", {-1, -1, 20, 20}, {0, 19, 10, 0}},
        {"itself", base, {0, 10, 10, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        C2DRectangle r = base;
        r.Subtract(c.other);
        EXPECT_EQ(r, c.expected);
    }
}

// On each axis the origin is the larger of the two and the extent runs to the smaller far edge,
// clamped at 0. The axes clamp separately: {2, 30, 3, 3} keeps width 3 while its height, 10 - 30,
// becomes 0.
TEST(C2DRectangle, IntersectGivesOverlapOrEmptyAtLargerOrigin)
{
    const C2DRectangle base(0, 0, 10, 10);
    const RectCase cases[] = {
        {"overlap", {5, 3, 10, 4}, {5, 3, 5, 4}},
        {"inside", {2, 2, 3, 3}, {2, 2, 3, 3}},
        {"containing", {-5, -5, 30, 30}, base},
        {"disjoint", {20, 20, 5, 5}, {20, 20, 0, 0}},
        {"disjoint before", {-20, -20, 5, 5}, {0, 0, 0, 0}},
        {"edge-adjacent", {10, 0, 5, 10}, {10, 0, 0, 10}},
        {"overlapping in x only", {2, 30, 3, 3}, {2, 30, 3, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(base.Intersect(c.other), c.expected);
        // Swapping the operands must not change the answer, not even the origin of an empty
        // result.
        EXPECT_EQ(c.other.Intersect(base), c.expected);
    }
}

// A negative extent runs back from the origin, so x 10 with width -4 becomes x 6 with width 4.
// Each axis is settled on its own.
TEST(C2DRectangle, NormalizeKeepsCoveredPixelsWithPositiveExtents)
{
    const struct
    {
        C2DRectangle given, expected;
    } cases[] = {
        {{10, 10, -4, 5}, {6, 10, 4, 5}},
        {{10, 10, 4, -5}, {10, 5, 4, 5}},
        {{10, 10, -4, -5}, {6, 5, 4, 5}},
        {{10, 10, 4, 5}, {10, 10, 4, 5}},
        {{10, 10, 0, 0}, {10, 10, 0, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.given));
        C2DRectangle r = c.given;
        r.Normalize();
        EXPECT_EQ(r, c.expected);
    }
}

// Corners are inclusive, hence the extra 1: 0 to 9 gives 9 - 0 + 1 = 10, and reversed 5 to 3 gives
// 3 - 5 + 1 = -1.
TEST(C2DRectangle, FromCornersIncludesBothCorners)
{
    const struct
    {
        C2DPoint p1, p2;
        C2DRectangle expected;
    } cases[] = {
        {{2, 3}, {2, 3}, {2, 3, 1, 1}},
        {{0, 0}, {9, 4}, {0, 0, 10, 5}},
        {{-3, -2}, {3, 2}, {-3, -2, 7, 5}},
        {{5, 5}, {3, 5}, {5, 5, -1, 1}}, // reversed corners are kept for Normalize to settle
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(c.expected));
        const C2DRectangle r = C2DRectangle::FromCorners(c.p1, c.p2);
        EXPECT_EQ(r, c.expected);
    }
}

// The first coordinates outside are x 2 + 4 = 6 and y 3 + 5 = 8.
TEST(C2DRectangle, ContainsExcludesRightAndBottomEdges)
{
    const C2DRectangle r(2, 3, 4, 5);
    const struct
    {
        C2DPoint p;
        bool inside;
    } cases[] = {
        {{2, 3}, true},  {{5, 7}, true},  {{6, 3}, false}, {{2, 8}, false},
        {{1, 3}, false}, {{2, 2}, false}, {{6, 8}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.Contains(c.p), c.inside) << ::testing::PrintToString(c.p);

    // A zero extent leaves nothing inside, not even the origin. Contains does not normalize
    // either: width -4 puts the right edge at -2, so x 1 is outside.
    EXPECT_FALSE(C2DRectangle(2, 3, 0, 5).Contains({2, 3}));
    EXPECT_FALSE(C2DRectangle(2, 3, 4, 0).Contains({2, 3}));
    EXPECT_FALSE(C2DRectangle(2, 3, -4, 5).Contains({1, 3}));
}

// "Unbounded" rectangles reach the int limits; their edges must not wrap.
TEST(C2DRectangle, ExtremeExtentsSaturateInsteadOfWrapping)
{
    const C2DRectangle unbounded(0, 0, INT_MAX, INT_MAX);
    EXPECT_TRUE(unbounded.Contains({INT_MAX - 1, INT_MAX - 1}));
    EXPECT_EQ(unbounded.Intersect(C2DRectangle(5, 5, 10, 10)), C2DRectangle(5, 5, 10, 10));

    // Offset moves only the origin; the stored extent stays, and the computed edge 10 + INT_MAX is
    // held at INT_MAX.
    C2DRectangle moved = unbounded;
    moved.Offset(C2DVector(10, 10));
    EXPECT_EQ(moved, C2DRectangle(10, 10, INT_MAX, INT_MAX));
    EXPECT_TRUE(moved.Contains({INT_MAX - 1, INT_MAX - 1}));
    EXPECT_FALSE(moved.Contains({9, 10}));

    // INT_MIN + INT_MAX is -1, so huge ends before moved begins at 10.
    C2DRectangle huge(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
    EXPECT_EQ(huge.Intersect(moved), C2DRectangle(10, 10, 0, 0));
    EXPECT_EQ(C2DRectangle::FromCorners({INT_MIN, 0}, {INT_MAX, 0}).GetWidth(), INT_MAX);

    // -INT_MIN does not fit in an int, so the width stops at INT_MAX.
    C2DRectangle flipped(0, 0, INT_MIN, 1);
    flipped.Normalize();
    EXPECT_EQ(flipped, C2DRectangle(INT_MIN, 0, INT_MAX, 1));

    C2DRectangle cut(0, 0, INT_MAX, 10);
    cut.Subtract(C2DRectangle(INT_MIN, -1, INT_MAX, 12));
    EXPECT_EQ(cut, C2DRectangle(0, 0, INT_MAX, 10)); // ends at -1, left of the rectangle
    cut.Subtract(C2DRectangle(100, -1, INT_MAX, 12));
    EXPECT_EQ(cut, C2DRectangle(0, 0, 100, 10));
}

TEST(C2DPoint, TranslatesAndNegates)
{
    C2DPoint p(3, -4);
    p += C2DPoint(10, 20);
    EXPECT_EQ(p, C2DPoint(13, 16));
    p += C2DVector(-13, 1);
    EXPECT_EQ(p, C2DPoint(0, 17));
    p.Negate();
    EXPECT_EQ(p, C2DPoint(0, -17));

    // INT_MIN has no positive counterpart, so it negates to INT_MAX, and a second Negate would not
    // restore it.
    C2DPoint limit(INT_MIN, INT_MAX);
    limit.Negate();
    EXPECT_EQ(limit, C2DPoint(INT_MAX, -INT_MAX));

    C2DRectangle r(1, 2, 3, 4);
    C2DPoint back(5, 6);
    r.Offset(back);
    back.Negate();
    r.Offset(back);
    EXPECT_EQ(r, C2DRectangle(1, 2, 3, 4));
}

// Each unequal pair differs in a single component, so an operator that required both to differ
// would fail.
TEST(C2DGeometry, InequalityComparesBothComponents)
{
    EXPECT_FALSE(C2DPoint(1, 2) != C2DPoint(1, 2));
    EXPECT_TRUE(C2DPoint(1, 2) != C2DPoint(1, 3));
    EXPECT_TRUE(C2DPoint(1, 2) != C2DPoint(0, 2));
    EXPECT_TRUE(C2DSize(1, 2) != C2DSize(2, 2));
    EXPECT_TRUE(C2DSize(1, 2) != C2DSize(1, 1));
    EXPECT_FALSE(C2DSize(1, 2) != C2DSize(1, 2));
    EXPECT_TRUE(C2DVector(1, 2) != C2DVector(1, 0));
    EXPECT_FALSE(C2DVector(1, 2) != C2DVector(1, 2));
}

} // namespace
} // namespace Orrin::Core
