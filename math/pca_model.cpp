/*
 * Keeps a matrix of samples and derives from it the axes of greatest variance. Changing the
 * samples only marks the model dirty; the decomposition stays as it was until Compute replaces it,
 * and Reset alone empties it. The queries read that stored decomposition and do not compute it
 * themselves, so Compute has to run between a change and a query.
 */
#include "math/pca_model.h"

#include <algorithm>
#include <cmath>

namespace Orrin::Math {

CPCAModel::CPCAModel(int variablesCount) : m_variablesCount(std::max(variablesCount, 0)) {}

void CPCAModel::SetVariablesCount(int count)
{
    count = std::max(count, 0);
    if (count == m_variablesCount)
        return;
    m_variablesCount = count;
    Reset();
}

void CPCAModel::Reset()
{
    // The variables count is kept, so samples added afterwards still have the same width.
    m_samples.resize(0, 0);
    m_eigenvalues.resize(0, 0);
    m_eigenvectors.resize(0, 0);
    m_transposedEigenvectors.resize(0, 0);
    m_dirty = true;
}

void CPCAModel::AddSample(const double* values)
{
    if (!values)
        return;
    const Eigen::Index rows = m_samples.rows();
    // The conservative form keeps the earlier rows; the new one is uninitialized until the loop
    // fills it.
    m_samples.conservativeResize(rows + 1, m_variablesCount);
    for (int k = 0; k < m_variablesCount; ++k)
        m_samples(rows, k) = values[k];
    m_dirty = true;
}

void CPCAModel::SetSamples(const double* columnMajor, int rows)
{
    // A null pointer counts as 0 rows, so the map below never reads through it.
    rows = columnMajor ? std::max(rows, 0) : 0;
    m_samples = Eigen::Map<const CMatrix>(columnMajor, rows, m_variablesCount);
    m_dirty = true;
}

void CPCAModel::Compute()
{
    // Without samples the flag stays set and an earlier decomposition remains in place.
    if (!m_dirty || m_samples.size() == 0)
        return;
    // The scatter matrix is not divided by n or n - 1: the eigenvalues are
    // n - 1 times the variances along the axes, the axes are the same.
    CMatrix centred = m_samples.rowwise() - m_samples.colwise().mean();
    // The rounded mean of equal values can differ from them by an ulp, which
    // would give identical presets a spurious direction of variance: a
    // constant column is centred to exact zeros.
    for (Eigen::Index k = 0; k < m_samples.cols(); ++k)
        if (m_samples.col(k).minCoeff() == m_samples.col(k).maxCoeff())
            centred.col(k).setZero();
    const CMatrix scatter = centred.transpose() * centred;
    const Eigen::SelfAdjointEigenSolver<CMatrix> solver(scatter, Eigen::ComputeEigenvectors);
    m_eigenvalues = solver.eigenvalues();
    m_eigenvectors = solver.eigenvectors();
    m_transposedEigenvectors = m_eigenvectors.transpose();
    m_dirty = false;
}

double CPCAModel::GetExplainedVariance(int k) const
{
    const Eigen::Index count = m_eigenvalues.size();
    const double total = m_eigenvalues.sum();
    double top = 0.0;
    if (k > 0)
    {
        // Eigenvalues ascend, so the largest are at the bottom. For 1, 3, 6 and k = 1 the share is
        // 6 / 10 = 0.6; a k above the count takes all of them.
        const Eigen::Index taken = std::min<Eigen::Index>(k, count);
        top = m_eigenvalues.bottomRows(taken).sum();
    }
    if (total != 0.0 && !std::isnan(total))
        return top / total;
    return top;
}

void CPCAModel::ProjectSamples(CMatrix& out) const
{
    if (!HasDecomposition() || m_samples.cols() != m_variablesCount)
    {
        out.resize(0, 0);
        return;
    }
    out = m_samples * m_eigenvectors;
    // The minimum and maximum of a matrix without rows are undefined, so it must leave here.
    if (out.rows() == 0)
        return;
    const Eigen::RowVectorXd minima = out.colwise().minCoeff();
    const Eigen::RowVectorXd maxima = out.colwise().maxCoeff();
    bool anyRange = false;
    for (Eigen::Index k = 0; k < out.cols(); ++k)
        anyRange = anyRange || maxima(k) != minima(k);
    if (!anyRange)
        return;
    for (Eigen::Index k = 0; k < out.cols(); ++k)
    {
        // A column of 2, 4, 6 becomes 0, 0.5, 1.
        const double range = maxima(k) - minima(k);
        if (range != 0.0)
            out.col(k) = (out.col(k).array() - minima(k)) / range;
        else
            out.col(k).setZero();
    }
}

bool CPCAModel::HasDecomposition() const
{
    // Only sizes are tested, so this stays true when samples of the same width have changed since
    // Compute.
    return m_variablesCount > 0 && m_eigenvectors.rows() == m_variablesCount &&
           m_eigenvectors.cols() == m_variablesCount && m_transposedEigenvectors.rows() == m_variablesCount &&
           m_eigenvalues.size() == m_variablesCount;
}

} // namespace Orrin::Math
