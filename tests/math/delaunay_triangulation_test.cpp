/*
 * Triangulates point sets passed as flat x, y pairs and checks the mesh by its geometry rather
 * than against stored triangles. The shared checker first walks the half-edges to confirm that
 * neighbours agree, then uses the number of unpaired edges to verify the triangle count, and last
 * tests each triangle's circumcircle against the input points. Degenerate input is tested apart
 * from it, since the expected result there is an empty mesh.
 */
#include "math/delaunay_triangulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace Orrin::Math {
namespace {

// Checks what every Delaunay triangulation of points in general position
// must hold: consistent opposite half-edges, one orientation, no point
// strictly inside a circumcircle, and as many triangles as Euler's formula
// gives for the hull it leaves open (2n - 2 - h).
void ExpectDelaunay(const std::vector<double>& xy, int distinctPoints)
{
    CDelaunayTriangulation triangulation;
    triangulation.Triangulate(xy.data(), static_cast<int>(xy.size() / 2));
    const auto& triangles = triangulation.GetTriangles();
    const auto& halfEdges = triangulation.GetHalfEdges();
    ASSERT_EQ(triangles.size(), halfEdges.size());
    ASSERT_EQ(triangles.size() % 3, 0u);
    auto x = [&](int64_t i) { return xy[static_cast<size_t>(2 * i)]; };
    auto y = [&](int64_t i) { return xy[static_cast<size_t>(2 * i + 1)]; };

    int hull = 0;
    for (size_t e = 0; e < halfEdges.size(); ++e)
    {
        const int64_t twin = halfEdges[e];
        // A negative entry means the edge has no neighbour and lies on the hull; these edges are
        // counted for the formula below.
        if (twin < 0)
        {
            ++hull;
            continue;
        }
        ASSERT_EQ(halfEdges[static_cast<size_t>(twin)], static_cast<int64_t>(e));
        // Three consecutive entries form a triangle, so the step to the next edge wraps within its
        // group: 4 leads to 5, and 5 back to 3.
        const size_t next = e % 3 == 2 ? e - 2 : e + 1;
        const size_t twinNext = twin % 3 == 2 ? twin - 2 : twin + 1;
        // Neighbours run along their shared edge in opposite directions: each starts where the
        // other ends.
        EXPECT_EQ(triangles[e], triangles[twinNext]);
        EXPECT_EQ(triangles[next], triangles[static_cast<size_t>(twin)]);
    }
    // The 5 by 4 grid has 20 points and 14 hull edges, giving 40 - 2 - 14 = 24 triangles, two for
    // each of its 12 cells.
    EXPECT_EQ(static_cast<int>(triangles.size() / 3), 2 * distinctPoints - 2 - hull);

    for (size_t t = 0; t < triangles.size(); t += 3)
    {
        const int64_t a = triangles[t], b = triangles[t + 1], c = triangles[t + 2];
        const double cross = (x(b) - x(a)) * (y(c) - y(a)) - (y(b) - y(a)) * (x(c) - x(a));
        // A negative cross product means clockwise with y pointing up. Zero would be a flat
        // triangle and fails as well.
        EXPECT_LT(cross, 0.0) << "triangle " << t / 3;
        const double d = 2.0 * (x(a) * (y(b) - y(c)) + x(b) * (y(c) - y(a)) + x(c) * (y(a) - y(b)));
        const double ux = ((x(a) * x(a) + y(a) * y(a)) * (y(b) - y(c)) + (x(b) * x(b) + y(b) * y(b)) * (y(c) - y(a)) +
                           (x(c) * x(c) + y(c) * y(c)) * (y(a) - y(b))) / d;
        const double uy = ((x(a) * x(a) + y(a) * y(a)) * (x(c) - x(b)) + (x(b) * x(b) + y(b) * y(b)) * (x(a) - x(c)) +
                           (x(c) * x(c) + y(c) * y(c)) * (x(b) - x(a))) / d;
        const double r = std::hypot(x(a) - ux, y(a) - uy);
        // The relative tolerance lets the triangle's own corners, and other points on the same
        // circle, fall slightly inside through rounding.
        for (size_t p = 0; p < xy.size() / 2; ++p)
            EXPECT_GE(std::hypot(xy[2 * p] - ux, xy[2 * p + 1] - uy), r * (1.0 - 1e-9))
                << "point " << p << " inside triangle " << t / 3;
    }
}

TEST(DelaunayTriangulationTest, RandomPointsGiveADelaunayTriangulation)
{
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0);
    for (int count : {3, 4, 10, 100})
    {
        std::vector<double> xy;
        for (int i = 0; i < 2 * count; ++i)
            xy.push_back(coordinate(random));
        SCOPED_TRACE(count);
        ExpectDelaunay(xy, count);
    }
}

TEST(DelaunayTriangulationTest, PointsOnCommonCirclesAndDuplicatesAreHandled)
{
    // A grid: every cell's four corners lie on one circle.
    std::vector<double> grid;
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
        {
            grid.push_back(i);
            grid.push_back(j);
        }
    ExpectDelaunay(grid, 20);

    // A rectangle with its centre, plus copies of two points.
    const std::vector<double> rectangle = {0, 0, 4, 0, 0, 2, 4, 2, 2, 1, 4, 2, 0, 0};
    // Seven points go in but two repeat earlier ones, so five count: 2 * 5 - 2 - 4 = 4 triangles
    // around the centre.
    ExpectDelaunay(rectangle, 5);
}

TEST(DelaunayTriangulationTest, DegenerateInputGivesNoTriangle)
{
    const std::vector<std::vector<double>> cases = {
        {},
        {1, 1, 2, 2},
        {0, 0, 1, 1, 2, 2, 3, 3},          // one line
        {5, 5, 5, 5, 5, 5, 5, 5},          // one point
        {0, 0, NAN, 1, 1, 0, 2, INFINITY}, // two finite points
    };
    for (const auto& xy : cases)
    {
        CDelaunayTriangulation triangulation;
        triangulation.Triangulate(xy.data(), static_cast<int>(xy.size() / 2));
        EXPECT_TRUE(triangulation.GetTriangles().empty()) << xy.size();
    }
    CDelaunayTriangulation triangulation;
    // A null pointer gives an empty mesh even though the count claims five points.
    triangulation.Triangulate(nullptr, 5);
    EXPECT_TRUE(triangulation.GetTriangles().empty());
}

} // namespace
} // namespace Orrin::Math
