// Principal-component analysis of a set of samples (presets): each sample is
// a row of d variables (parameter values). Compute finds the directions along
// which the samples differ most, the eigenvectors of the centred scatter
// matrix; the last two (the largest eigenvalues) span the plane of the
// two-dimensional map (pca_map.h).
//
// The model is driven in this order: Reset and SetVariablesCount, AddSample
// once per preset, Compute, then GetExplainedVariance and ProjectSamples, and
// the map's Build. Nothing here reports an error: degenerate data gives the
// documented fallbacks.
#pragma once

#include <cstdint>

#include <Eigen/Dense>

namespace Orrin::Math {

class CPCAModel
{
public:
    // Column-major, as the property value stores the samples.
    using CMatrix = Eigen::MatrixXd;

    // No sample, empty decomposition, dirty. A negative count counts as 0.
    explicit CPCAModel(int variablesCount = 0);

    // A different count resets the model; the same count keeps it.
    void SetVariablesCount(int count);
    // Frees the samples (0 by 0) and the decomposition; dirty.
    void Reset();
    // Appends one sample: `values` points to GetVariablesCount() doubles.
    void AddSample(const double* values);
    // Replaces the samples by `rows` samples stored column by column (all
    // samples' values of variable 0 first); dirty.
    void SetSamples(const double* columnMajor, int rows);
    // Recomputes the decomposition when the samples changed and there is at
    // least one; otherwise does nothing.
    void Compute();

    // The share of the total variance carried by the k largest eigenvalues,
    // from the decomposition as last computed; the raw sum of those
    // eigenvalues when the total is 0 or NaN (samples that are all equal give
    // 0), 0 for k of 0 or less.
    double GetExplainedVariance(int k) const;
    // Every sample's coordinates on all principal axes (samples times the
    // eigenvectors), each column scaled to 0..1 over the samples; a column
    // without range becomes zeros, and when no column has a range the raw
    // coordinates are kept. Empty when the decomposition does not match the
    // samples (not computed since the variables changed).
    void ProjectSamples(CMatrix& out) const;

    int GetVariablesCount() const { return m_variablesCount; }
    int GetSamplesCount() const { return static_cast<int>(m_samples.rows()); }
    bool IsDirty() const { return m_dirty; }
    void SetDirty(bool dirty) { m_dirty = dirty; }
    const CMatrix& GetSamples() const { return m_samples; }
    // d by 1, ascending.
    const CMatrix& GetEigenvalues() const { return m_eigenvalues; }
    // Columns are the unit eigenvectors in the order of the eigenvalues: the
    // last column is the first principal axis, the one before it the second.
    const CMatrix& GetEigenvectors() const { return m_eigenvectors; }
    const CMatrix& GetTransposedEigenvectors() const { return m_transposedEigenvectors; }
    // True when the decomposition is d by d for the current variables count
    // (d of at least 1).
    bool HasDecomposition() const;

private:
    CMatrix m_samples;
    int32_t m_variablesCount;
    bool m_dirty = true;
    CMatrix m_eigenvalues;
    CMatrix m_eigenvectors;
    CMatrix m_transposedEigenvectors;
};

} // namespace Orrin::Math
