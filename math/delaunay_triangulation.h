// Delaunay triangulation of points in the plane by a sweep over the points
// sorted by their distance from a seed triangle, with edge flips that keep
// every circumcircle empty. The principal-component map (pca_map.h)
// triangulates the projected presets and the four corners of their bounding
// rectangle with it, then finds the triangle around a map position.
//
// Triangles are listed as point indices, three per triangle, all in the same
// (clockwise) orientation. Points that coincide with an earlier one, or lie
// within a tiny fraction of the bounding box of a hull point, are left out;
// all points on one line, or fewer than three distinct points, give no
// triangle. Points with a coordinate that is not finite are ignored.
#pragma once

#include <cstdint>
#include <vector>

namespace Orrin::Math {

class CDelaunayTriangulation
{
public:
    CDelaunayTriangulation() = default;

    // Triangulates `count` points given as x0, y0, x1, y1, ... and replaces
    // the previous result.
    void Triangulate(const double* coordinates, int count);

    // Three point indices per triangle.
    const std::vector<int64_t>& GetTriangles() const { return m_triangles; }
    // For each triangle corner (half-edge from that corner to the next one),
    // the opposite half-edge of the neighbouring triangle, or -1 on the hull.
    const std::vector<int64_t>& GetHalfEdges() const { return m_halfEdges; }

private:
    double X(int i) const { return m_coordinates[2 * i]; }
    double Y(int i) const { return m_coordinates[2 * i + 1]; }
    int HashKey(double x, double y) const;
    // The corners a, b, c as a triangle whose half-edges a-b, b-c and c-a have
    // the given opposites; returns its first half-edge.
    int AddTriangle(int a, int b, int c, int64_t ab, int64_t bc, int64_t ca);
    void Link(int64_t a, int64_t b);
    // Flips the edges around the point just inserted until each triangle's
    // circumcircle is empty, with a stack of pending edges.
    void Legalize(int64_t edge);

    const double* m_coordinates = nullptr;
    std::vector<int64_t> m_triangles;
    std::vector<int64_t> m_halfEdges;
    std::vector<int> m_hullPrevious;
    std::vector<int> m_hullNext;
    std::vector<int64_t> m_hullTriangle;
    std::vector<char> m_onHull;
    std::vector<int> m_hash;
    std::vector<int64_t> m_pending;
    double m_centerX = 0.0;
    double m_centerY = 0.0;
};

} // namespace Orrin::Math
