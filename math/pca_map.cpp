/*
 * Turns the model's samples into a triangulated plane and converts between variable values and
 * positions on it. Build rotates the samples, adds four corner points and triangulates the last
 * two columns; it needs the model's decomposition, so the model computes first. Project and
 * Synthesize then rely on the same stored bounds, and Synthesize also on the triangles. Samples
 * and values are rotated without being centred, so both directions share one origin.
 */
#include "math/pca_map.h"

#include <cmath>

#include "math/delaunay_triangulation.h"

namespace Orrin::Math {

namespace {
// Barycentric weights are ratios: rounding leaves them within this of 0 and 1.
constexpr double kWeightTolerance = 1e-9;
} // namespace

void CPCAMap::Build()
{
    if (!m_model || !m_model->HasDecomposition())
        return;
    const int d = m_model->GetVariablesCount();
    const CMatrix& samples = m_model->GetSamples();
    if (d < 2 || samples.cols() != d || samples.rows() == 0)
        return;
    const CMatrix projected = samples * m_model->GetEigenvectors();
    const Eigen::Index n = projected.rows();
    const Eigen::Index first = d - 1;
    const Eigen::Index second = d - 2;

    const double min1 = projected.col(first).minCoeff();
    const double max1 = projected.col(first).maxCoeff();
    const double min2 = projected.col(second).minCoeff();
    const double max2 = projected.col(second).maxCoeff();
    m_bounds[0] = min1;
    m_bounds[1] = max1;
    m_bounds[2] = min2;
    m_bounds[3] = max2;

    m_points.resize(n + 4, d);
    m_points.topRows(n) = projected;

    // The extreme samples; on equal values the later one.
    Eigen::Index j = 0, k = 0, i = 0, l = 0;
    for (Eigen::Index s = 0; s < n; ++s)
    {
        if (projected(s, first) <= projected(j, first))
            j = s;
        if (projected(s, first) >= projected(k, first))
            k = s;
        if (projected(s, second) <= projected(i, second))
            i = s;
        if (projected(s, second) >= projected(l, second))
            l = s;
    }

    // Each corner takes the other coordinates from the sample on its
    // vertical edge (a) and the one on its horizontal edge (b), the nearer to
    // the corner weighing more.
    struct SCorner
    {
        double first;
        double second;
        Eigen::Index a;
        Eigen::Index b;
    };
    const SCorner corners[4] = {{min1, min2, j, i}, {max1, min2, k, i}, {min1, max2, j, l}, {max1, max2, k, l}};
    for (int c = 0; c < 4; ++c)
    {
        const SCorner& corner = corners[c];
        const Eigen::Index row = n + c;
        m_points(row, first) = corner.first;
        m_points(row, second) = corner.second;
        // Here a is the distance to the corner along the vertical edge and b the one along the
        // horizontal edge. With a = 1 and b = 2, weightA is 4 / 5 = 0.8 and weightB is 0.2. When
        // both are 0 the equal halves remain, which avoids 0 / 0.
        const double a = projected(corner.a, second) - corner.second;
        const double b = projected(corner.b, first) - corner.first;
        const double a2 = a * a;
        const double b2 = b * b;
        double weightA = 0.5;
        double weightB = 0.5;
        if (a2 + b2 != 0.0)
        {
            weightA = b2 / (a2 + b2);
            weightB = a2 / (a2 + b2);
        }
        // The last two columns were set from the corner itself; with d = 2 there is nothing left
        // to blend.
        for (Eigen::Index v = 0; v < second; ++v)
            m_points(row, v) = weightA * projected(corner.a, v) + weightB * projected(corner.b, v);
    }

    // Pairs are laid out in row order, so a point index in a triangle is also a row of m_points.
    std::vector<double> plane(static_cast<size_t>(2 * (n + 4)));
    for (Eigen::Index r = 0; r < n + 4; ++r)
    {
        plane[static_cast<size_t>(2 * r)] = m_points(r, first);
        plane[static_cast<size_t>(2 * r + 1)] = m_points(r, second);
    }
    CDelaunayTriangulation triangulation;
    triangulation.Triangulate(plane.data(), static_cast<int>(n + 4));
    m_triangles = triangulation.GetTriangles();
}

bool CPCAMap::MatchesModel() const
{
    // Only the number of variables is compared: a model recomputed with the same count still
    // matches a map built earlier.
    return m_model && m_model->HasDecomposition() && m_points.cols() == m_model->GetVariablesCount();
}

void CPCAMap::Project(double* values, double& x, double& y) const
{
    if (!values || m_points.rows() == 0 || m_points.cols() < 2 || !MatchesModel())
        return;
    const Eigen::Index d = m_points.cols();
    Eigen::Map<Eigen::RowVectorXd> row(values, d);
    // The product is evaluated into a temporary first, because the row it overwrites is also its
    // input.
    row = (row * m_model->GetEigenvectors()).eval();

    const double min1 = m_bounds[0], max1 = m_bounds[1], min2 = m_bounds[2], max2 = m_bounds[3];
    x = 0.0;
    y = 0.0;
    // One empty range is enough to leave both positions at 0. With bounds -2 and 6, a coordinate
    // of 0 gives (0 + 2) / 8 = 0.25.
    if (max1 != min1 && max2 != min2)
    {
        x = (values[d - 1] - min1) / (max1 - min1);
        y = (values[d - 2] - min2) / (max2 - min2);
    }
}

int CPCAMap::Synthesize(double* values, double x, double y) const
{
    if (!values || m_points.cols() < 2 || !MatchesModel())
        return -1;
    const Eigen::Index d = m_points.cols();
    const Eigen::Index samples = m_points.rows() - 4;
    const double min1 = m_bounds[0], max1 = m_bounds[1], min2 = m_bounds[2], max2 = m_bounds[3];
    const double p1 = min1 + (max1 - min1) * x;
    const double p2 = min2 + (max2 - min2) * y;
    values[d - 1] = p1;
    values[d - 2] = p2;

    int result = -1;
    for (size_t t = 0; t + 2 < m_triangles.size(); t += 3)
    {
        const Eigen::Index a = m_triangles[t];
        const Eigen::Index b = m_triangles[t + 1];
        const Eigen::Index c = m_triangles[t + 2];
        const double ax = m_points(a, d - 1), ay = m_points(a, d - 2);
        const double bx = m_points(b, d - 1), by = m_points(b, d - 2);
        const double cx = m_points(c, d - 1), cy = m_points(c, d - 2);
        // A triangle without area makes this 0; the weights then become infinite or NaN, fail the
        // range test below and the triangle is skipped.
        const double denominator = (by - cy) * (ax - cx) + (cx - bx) * (ay - cy);
        const double wa = ((by - cy) * (p1 - cx) + (cx - bx) * (p2 - cy)) / denominator;
        const double wb = ((cy - ay) * (p1 - cx) + (ax - cx) * (p2 - cy)) / denominator;
        double wc = 1.0 - wa - wb;
        // The third weight collects the rounding of the other two, so it gets a wider margin:
        // -5e-7 becomes 0 and passes, where the same value in wa or wb is refused.
        if (std::fabs(wc) < 1e-6)
            wc = 0.0;
        // A position on a vertex or an edge (a sample at the map's border
        // projected and read back) gives weights a few ulps outside 0..1.
        const auto inside = [](double w) { return w >= -kWeightTolerance && w <= 1.0 + kWeightTolerance; };
        if (!inside(wa) || !inside(wb) || !inside(wc))
            continue;

        for (Eigen::Index k = 0; k + 2 < d; ++k)
            values[k] = wa * m_points(a, k) + wb * m_points(b, k) + wc * m_points(c, k);

        // The sample with the largest weight; on equal weights the first
        // vertex, then the third, then the second.
        const struct
        {
            Eigen::Index vertex;
            double weight;
        } order[3] = {{a, wa}, {c, wc}, {b, wb}};
        // The first vertex that is a sample is taken whatever its weight, later ones only if
        // heavier. With a corner at 0.7 and samples at 0.2 and 0.1, the sample at 0.2 is returned.
        double best = 0.0;
        for (const auto& candidate : order)
            if (candidate.vertex < samples && (result < 0 || candidate.weight > best))
            {
                result = static_cast<int>(candidate.vertex);
                best = candidate.weight;
            }
        if (result < 0)
            result = samples > 0 ? 0 : -1;
        break;
    }

    // This also runs when no triangle was found, so the leading values are then read as principal
    // coordinates. The eigenvectors are orthonormal, which makes the transpose their inverse.
    Eigen::Map<Eigen::RowVectorXd> row(values, d);
    row = (row * m_model->GetTransposedEigenvectors()).eval();
    return result;
}

} // namespace Orrin::Math
