/*
 * Builds the triangles outward from a seed triangle. Points are visited by distance from the
 * seed's circumcentre and joined to the hull edges they can see, and Legalize then flips edges
 * around each new triangle. The hull is a ring in m_hullNext and m_hullPrevious; m_hullTriangle
 * holds, for a hull point, the half-edge that leaves it, and m_hash finds a hull point near a
 * given angle. These work arrays are members that Triangulate resets, so one object cannot serve
 * two calls at the same time.
 */
#include "math/delaunay_triangulation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Orrin::Math {

namespace {

// Absolute tolerance per axis for taking two points as the same; it does not scale with the extent
// of the input.
constexpr double kEpsilon = 2.220446049250313e-16;

// No square root is taken: the results are compared with each other or with a limit that is
// squared too.
double SquaredDistance(double ax, double ay, double bx, double by)
{
    const double dx = ax - bx;
    const double dy = ay - by;
    return dx * dx + dy * dy;
}

// Turning in the positive sense, with a relative tolerance: nearly collinear
// triples count as not turning, so the sweep never builds a sliver from
// rounding noise.
bool TurnsPositive(double px, double py, double qx, double qy, double rx, double ry)
{
    const double ux = qx - px;
    const double uy = qy - py;
    const double vx = rx - px;
    const double vy = ry - py;
    const double cross = ux * vy - uy * vx;
    // The ratio grows as the turn flattens. Sides (1, 0) and (0, 1) give 2 / 1 = 2 and pass; (1,
    // 0) and (1, 1e-15) give about 2e15 and count as straight. Testing the sign first also keeps a
    // zero out of the division.
    return cross > 0.0 && (ux * ux + uy * uy + vx * vx + vy * vy) / cross <= 1e14;
}

// Squared radius of the circle through the three points; infinite for a
// degenerate triple.
double SquaredCircumradius(double ax, double ay, double bx, double by, double cx, double cy)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double cross = dx * ey - dy * ex;
    if (cross == 0.0)
        return std::numeric_limits<double>::infinity();
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = 0.5 / cross;
    const double x = (ey * bl - dy * cl) * d;
    const double y = (dx * cl - ex * bl) * d;
    const double r = x * x + y * y;
    // Overflow can give infinity minus infinity. As infinity, such a triple fails the seed
    // search's r < best test, just like a collinear one.
    return std::isnan(r) ? std::numeric_limits<double>::infinity() : r;
}

// The same solution as for the radius, moved back to absolute coordinates. The triple must not be
// collinear, since the cross product is divided by unchecked. For (0, 0), (2, 0), (0, 2), d is
// 0.125 and the centre (1, 1).
void Circumcenter(double ax, double ay, double bx, double by, double cx, double cy, double& x, double& y)
{
    const double dx = bx - ax;
    const double dy = by - ay;
    const double ex = cx - ax;
    const double ey = cy - ay;
    const double bl = dx * dx + dy * dy;
    const double cl = ex * ex + ey * ey;
    const double d = 0.5 / (dx * ey - dy * ex);
    x = ax + (ey * bl - dy * cl) * d;
    y = ay + (dx * cl - ex * bl) * d;
}

// The in-circle determinant of (a, b, c) and p: for the clockwise triangles
// of the sweep it is below 0 when p lies strictly inside the circumcircle.
double InCircle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py)
{
    // Taking p as the origin leaves a 3 by 3 determinant. For (0, 0), (0, 1), (1, 0), the point
    // (0.25, 0.25) gives -0.375, inside, and (1, 1) gives 0, on the circle.
    const double dx = ax - px;
    const double dy = ay - py;
    const double ex = bx - px;
    const double ey = by - py;
    const double fx = cx - px;
    const double fy = cy - py;
    const double ap = dx * dx + dy * dy;
    const double bp = ex * ex + ey * ey;
    const double cp = fx * fx + fy * fy;
    return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx);
}

// Triangle k owns half-edges 3k to 3k + 2, so the step wraps inside it: 3 to 4, but 5 back to 3.
int64_t NextHalfEdge(int64_t e)
{
    return e % 3 == 2 ? e - 2 : e + 1;
}

int64_t PreviousHalfEdge(int64_t e)
{
    return e % 3 == 0 ? e + 2 : e - 1;
}

} // namespace

// The coordinates are not copied: the array must hold 2 * count doubles until the call returns. A
// null array, too few points or a missing seed leaves both result lists empty.
void CDelaunayTriangulation::Triangulate(const double* coordinates, int count)
{
    m_triangles.clear();
    m_halfEdges.clear();
    m_coordinates = coordinates;
    if (!coordinates || count < 3)
        return;

    // Holds indices into the input, so the triangles keep the caller's numbering when points are
    // dropped.
    std::vector<int> points;
    points.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
        if (std::isfinite(X(i)) && std::isfinite(Y(i)))
            points.push_back(i);
    if (points.size() < 3)
        return;

    double minX = std::numeric_limits<double>::infinity();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (int i : points)
    {
        minX = std::min(minX, X(i));
        minY = std::min(minY, Y(i));
        maxX = std::max(maxX, X(i));
        maxY = std::max(maxY, Y(i));
    }
    const double boxX = (minX + maxX) / 2.0;
    const double boxY = (minY + maxY) / 2.0;
    // Squared, like the distances it is compared with: a box of 100 by 100 has a squared diagonal
    // of 20000, so the limit is 2e-16, a distance of about 1.4e-8.
    const double tooClose = 1e-20 * SquaredDistance(minX, minY, maxX, maxY);

    // Seed: the point nearest to the box centre, its nearest distinct
    // neighbour, and the third point that gives them the smallest circle.
    int i0 = -1;
    double best = std::numeric_limits<double>::infinity();
    for (int i : points)
        if (const double d = SquaredDistance(X(i), Y(i), boxX, boxY); d < best)
        {
            best = d;
            i0 = i;
        }
    int i1 = -1;
    best = std::numeric_limits<double>::infinity();
    for (int i : points)
        if (const double d = SquaredDistance(X(i), Y(i), X(i0), Y(i0)); d > 0.0 && d < best)
        {
            best = d;
            i1 = i;
        }
    // Without a neighbour at a distance above 0, the points all coincide.
    if (i1 < 0)
        return;
    int i2 = -1;
    best = std::numeric_limits<double>::infinity();
    for (int i : points)
    {
        if (i == i0 || i == i1)
            continue;
        if (const double r = SquaredCircumradius(X(i0), Y(i0), X(i1), Y(i1), X(i), Y(i)); r < best)
        {
            best = r;
            i2 = i;
        }
    }
    if (i2 < 0)
        return;
    // The seed must be clockwise, because InCircle's sign and the visibility test on the hull both
    // depend on that orientation.
    if (TurnsPositive(X(i0), Y(i0), X(i1), Y(i1), X(i2), Y(i2)))
        std::swap(i1, i2);
    Circumcenter(X(i0), Y(i0), X(i1), Y(i1), X(i2), Y(i2), m_centerX, m_centerY);

    // Indexed by input number, hence sized by count and not by the points kept. The stable sort
    // leaves points at equal distance in input order.
    std::vector<double> distances(static_cast<size_t>(count), 0.0);
    for (int i : points)
        distances[static_cast<size_t>(i)] = SquaredDistance(X(i), Y(i), m_centerX, m_centerY);
    std::stable_sort(points.begin(), points.end(), [&distances](int a, int b) {
        return distances[static_cast<size_t>(a)] < distances[static_cast<size_t>(b)];
    });

    const size_t size = static_cast<size_t>(count);
    m_hullPrevious.assign(size, -1);
    m_hullNext.assign(size, -1);
    m_hullTriangle.assign(size, -1);
    m_onHull.assign(size, 0);
    m_hash.assign(static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(count)))), -1);
    // The most triangles that a planar triangulation of this many points can have; 3 points give
    // 1. The early return for fewer than 3 keeps the unsigned subtraction from wrapping.
    const size_t maxTriangles = 2 * size - 5;
    m_triangles.reserve(maxTriangles * 3);
    m_halfEdges.reserve(maxTriangles * 3);

    // The ring runs i0, i1, i2, in the order of the seed's corners, so half-edges 0, 1 and 2 leave
    // those points along the hull.
    m_hullNext[i0] = m_hullPrevious[i2] = i1;
    m_hullNext[i1] = m_hullPrevious[i0] = i2;
    m_hullNext[i2] = m_hullPrevious[i1] = i0;
    m_hullTriangle[i0] = 0;
    m_hullTriangle[i1] = 1;
    m_hullTriangle[i2] = 2;
    m_onHull[i0] = m_onHull[i1] = m_onHull[i2] = 1;
    for (int i : {i0, i1, i2})
        m_hash[HashKey(X(i), Y(i))] = i;
    AddTriangle(i0, i1, i2, -1, -1, -1);

    auto coincides = [](double ax, double ay, double bx, double by) {
        return std::fabs(ax - bx) <= kEpsilon && std::fabs(ay - by) <= kEpsilon;
    };
    bool first = true;
    double previousX = 0.0;
    double previousY = 0.0;
    for (int i : points)
    {
        const double x = X(i);
        const double y = Y(i);
        if (!first && coincides(x, y, previousX, previousY))
            continue;
        first = false;
        previousX = x;
        previousY = y;
        // The seed's corners are in the sorted list too and already have their triangle.
        if (coincides(x, y, X(i0), Y(i0)) || coincides(x, y, X(i1), Y(i1)) || coincides(x, y, X(i2), Y(i2)))
            continue;

        // A point of the hull near the new point's angle, then the first
        // hull edge visible from the new point.
        const int key = HashKey(x, y);
        const int buckets = static_cast<int>(m_hash.size());
        int start = -1;
        for (int j = 0; j < buckets; ++j)
        {
            // A bucket can still name a point that has since left the hull, hence the check of
            // m_onHull. Probing goes on to the next buckets, wrapping at the end.
            start = m_hash[static_cast<size_t>((key + j) % buckets)];
            if (start >= 0 && m_onHull[start])
                break;
            start = -1;
        }
        if (start < 0)
            continue;
        int e = start;
        bool skip = false;
        for (;;)
        {
            if (SquaredDistance(x, y, X(e), Y(e)) < tooClose)
            {
                skip = true;
                break;
            }
            // Seen from outside a clockwise hull, an edge that faces the point turns positive. A
            // full round without one leaves the point out.
            if (TurnsPositive(x, y, X(e), Y(e), X(m_hullNext[e]), Y(m_hullNext[e])))
                break;
            e = m_hullNext[e];
            if (e == start)
            {
                skip = true;
                break;
            }
        }
        if (skip)
            continue;

        int n = m_hullNext[e];
        int t = AddTriangle(e, i, n, -1, -1, m_hullTriangle[e]);
        // Set before Legalize, which may move these hull edges to other half-edges and then
        // corrects the entries. Half-edge t + 2 lies on the old hull edge, the one that may need a
        // flip.
        m_hullTriangle[i] = t + 1;
        m_hullTriangle[e] = t;
        Legalize(t + 2);

        // Forward over the following visible edges.
        for (int q = m_hullNext[n]; TurnsPositive(x, y, X(n), Y(n), X(q), Y(q)); q = m_hullNext[n])
        {
            // The edge n-q is visible as well, so n ends up inside: the triangle closes the gap
            // between the edge i-n and the edge n-q.
            t = AddTriangle(n, i, q, m_hullTriangle[i], -1, m_hullTriangle[n]);
            m_hullTriangle[i] = t + 1;
            Legalize(t + 2);
            m_onHull[n] = 0;
            n = q;
        }
        // Backward over the preceding visible edges.
        for (int f = m_hullPrevious[e]; TurnsPositive(x, y, X(f), Y(f), X(e), Y(e)); f = m_hullPrevious[e])
        {
            // If the search above moved past its start, it found the edge before e not visible,
            // and this loop ends at once.
            t = AddTriangle(f, i, e, -1, m_hullTriangle[e], m_hullTriangle[f]);
            m_hullTriangle[f] = t;
            Legalize(t + 2);
            m_onHull[e] = 0;
            e = f;
        }

        // The points passed over keep their old links, but the ring no longer leads to them.
        m_hullPrevious[i] = e;
        m_hullNext[i] = n;
        m_hullNext[e] = i;
        m_hullPrevious[n] = i;
        m_onHull[i] = 1;
        m_hash[HashKey(x, y)] = i;
        m_hash[HashKey(X(e), Y(e))] = e;
    }
}

int CDelaunayTriangulation::HashKey(double x, double y) const
{
    const double dx = x - m_centerX;
    const double dy = y - m_centerY;
    const double sum = std::fabs(dx) + std::fabs(dy);
    const double q = sum > 0.0 ? dx / sum : 0.0;
    const double angle = dy > 0.0 ? (3.0 - q) / 4.0 : (1.0 + q) / 4.0;
    const int buckets = static_cast<int>(m_hash.size());
    if (!std::isfinite(angle))
        return 0;
    const int key = static_cast<int>(std::floor(buckets * std::clamp(angle, 0.0, 1.0)));
    // An angle rounded to 1 gives key == buckets, which must wrap to 0.
    return key % buckets;
}

int CDelaunayTriangulation::AddTriangle(int a, int b, int c, int64_t ab, int64_t bc, int64_t ca)
{
    const int t = static_cast<int>(m_triangles.size());
    m_triangles.push_back(a);
    m_triangles.push_back(b);
    m_triangles.push_back(c);
    m_halfEdges.push_back(-1);
    m_halfEdges.push_back(-1);
    m_halfEdges.push_back(-1);
    Link(t, ab);
    Link(t + 1, bc);
    Link(t + 2, ca);
    return t;
}

// Keeps the opposites symmetric. With b at -1 the edge lies on the hull and has no other side to
// write.
void CDelaunayTriangulation::Link(int64_t a, int64_t b)
{
    m_halfEdges[static_cast<size_t>(a)] = b;
    if (b >= 0)
        m_halfEdges[static_cast<size_t>(b)] = a;
}

void CDelaunayTriangulation::Legalize(int64_t edge)
{
    // Each flip makes the triangulation strictly better, so the stack
    // empties; the budget only guards against rounding that would undo a
    // flip on points that lie on one circle.
    size_t budget = 4 * m_halfEdges.size() + 16;
    m_pending.clear();
    m_pending.push_back(edge);
    while (!m_pending.empty() && budget-- > 0)
    {
        const int64_t a = m_pending.back();
        m_pending.pop_back();
        const int64_t b = m_halfEdges[static_cast<size_t>(a)];
        if (b < 0)
            continue;
        const int64_t aNext = NextHalfEdge(a);
        const int64_t aPrevious = PreviousHalfEdge(a);
        const int64_t bPrevious = PreviousHalfEdge(b);
        const auto corner = [this](int64_t e) { return static_cast<int>(m_triangles[static_cast<size_t>(e)]); };
        // The shared edge runs p0 to p1; pl is the corner facing it in a's triangle and pr the one
        // in b's. Here pl is the point just inserted, and stays so through the flips.
        const int p0 = corner(a);
        const int p1 = corner(aNext);
        const int pl = corner(aPrevious);
        const int pr = corner(bPrevious);
        // Written as a negation so that NaN, like 0, means no flip.
        if (!(InCircle(X(p0), Y(p0), X(p1), Y(p1), X(pl), Y(pl), X(pr), Y(pr)) < 0.0))
            continue;

        // Flip: (p0, p1, pl) and (p1, p0, pr) become (pr, p1, pl) and
        // (pl, p0, pr). The outer edges pr-p1 and pl-p0 change half-edges;
        // when one lies on the hull, the hull follows it.
        m_triangles[static_cast<size_t>(a)] = pr;
        m_triangles[static_cast<size_t>(b)] = pl;
        // Both outer neighbours are read before the first Link, which starts to overwrite the
        // opposites.
        const int64_t outerRight = m_halfEdges[static_cast<size_t>(bPrevious)];
        const int64_t outerLeft = m_halfEdges[static_cast<size_t>(aPrevious)];
        Link(a, outerRight);
        if (outerRight < 0)
            m_hullTriangle[static_cast<size_t>(pr)] = a;
        Link(b, outerLeft);
        if (outerLeft < 0)
            m_hullTriangle[static_cast<size_t>(pl)] = b;
        Link(aPrevious, bPrevious);

        // The two edges facing the inserted point after the flip, pr-p1 and p0-pr, now border new
        // triangles and must be tested in turn.
        m_pending.push_back(a);
        m_pending.push_back(NextHalfEdge(b));
    }
}

} // namespace Orrin::Math
