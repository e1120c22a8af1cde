// The two-dimensional map of a principal-component analysis (pca_model.h):
// every sample projected onto the principal axes, the bounds of the first two
// coordinates over the samples, four corner points spanning that bounding
// rectangle, and a Delaunay triangulation of the samples and corners in the
// plane. A point's plane position is (first principal coordinate, second
// principal coordinate), columns d - 1 and d - 2 of its row; map positions are
// normalized, (p - lo) / (hi - lo) on each axis.
//
// Project puts a set of values on the map; Synthesize goes back, interpolating
// the samples of the triangle around a map position. Both use the map as last
// built and the model's current eigenvectors; when the model's variables no
// longer match the map (changed and not rebuilt), they write nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "math/pca_model.h"

namespace Orrin::Math {

class CPCAMap
{
public:
    using CMatrix = CPCAModel::CMatrix;

    // The map of `model` (not owned, which must outlive the map); no point,
    // no triangle.
    explicit CPCAMap(const CPCAModel* model) : m_model(model) {}

    // Recomputes points, bounds and triangles from the model's current
    // decomposition; the caller runs the model's Compute first. Without
    // samples, with fewer than 2 variables or without a matching
    // decomposition nothing changes.
    void Build();

    // Overwrites the GetVariablesCount() values with their principal
    // coordinates and gives their normalized map position (0, 0 when a bound
    // range is 0; not clamped to 0..1). Writes nothing when the map has no
    // point or does not match the model.
    void Project(double* values, double& x, double& y) const;

    // Writes into the values those of normalized map position (x, y): the
    // plane coordinates from the bounds, the others interpolated over the
    // triangle containing the position, and the whole turned back from the
    // principal axes. Returns the sample of that triangle with the largest
    // weight (corners do not count; 0 when the triangle has no sample), or -1
    // when no triangle contains the position (the other coordinates then keep
    // what the values held). Returns -1 and writes nothing when the map has
    // fewer than 2 columns or does not match the model.
    int Synthesize(double* values, double x, double y) const;

    // Rows 0 to n - 1: the samples on all principal axes; rows n to n + 3: the
    // corners (min1, min2), (max1, min2), (min1, max2), (max1, max2).
    const CMatrix& GetPoints() const { return m_points; }
    // min1, max1, min2, max2: the first and second principal coordinates.
    const double* GetBounds() const { return m_bounds; }
    // Three row indices of the points per triangle.
    const std::vector<int64_t>& GetTriangles() const { return m_triangles; }

private:
    bool MatchesModel() const;

    const CPCAModel* m_model;
    CMatrix m_points;
    double m_bounds[4] = {0.0, 0.0, 0.0, 0.0};
    std::vector<int64_t> m_triangles;
};

} // namespace Orrin::Math
