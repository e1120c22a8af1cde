/*
 * Checks a principal component model and the two-dimensional map laid over it. Samples go into the
 * model, Compute decomposes them, and Build on the map then places the presets with four extra
 * points and joins them into triangles. Project turns a set of values into a map position, and
 * Synthesize turns a position back into values, returning an index or -1 when it finds no
 * triangle. The map works through a pointer to the model, so the model must outlive it, and a
 * changed model needs both Compute and Build again.
 */
#include "math/pca_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace Orrin::Math {
namespace {

// Needs at least one preset, because front() is undefined on an empty vector, and presets of equal
// length, because AddSample receives a bare pointer and has to rely on the model's variables
// count.
CPCAModel MakeModel(const std::vector<std::vector<double>>& presets)
{
    CPCAModel model(static_cast<int>(presets.front().size()));
    for (const auto& preset : presets)
        model.AddSample(preset.data());
    model.Compute();
    return model;
}

TEST(PCAModelTest, ExplainedVarianceCountsTheLargestEigenvalues)
{
    const CPCAModel plane = MakeModel({{0.0, 0.0}, {1.0, 0.5}, {3.0, 2.0}, {-1.0, 0.2}});
    // Two variables have two axes, which together explain everything. Asking for 5 is cut down to
    // that, and zero or negative counts explain nothing.
    EXPECT_DOUBLE_EQ(plane.GetExplainedVariance(2), 1.0);
    EXPECT_DOUBLE_EQ(plane.GetExplainedVariance(5), 1.0);
    EXPECT_EQ(plane.GetExplainedVariance(0), 0.0);
    EXPECT_EQ(plane.GetExplainedVariance(-1), 0.0);
    const double first = plane.GetExplainedVariance(1);
    // The larger of two unequal eigenvalues holds more than half of the variance, and it stays
    // below all of it because the four points do not lie on one line.
    EXPECT_GT(first, 0.5);
    EXPECT_LT(first, 1.0);
    const auto& eigenvalues = plane.GetEigenvalues();
    ASSERT_EQ(eigenvalues.size(), 2);
    // Eigenvalues come in ascending order, so the strongest axis is the last one and not the
    // first.
    EXPECT_LE(eigenvalues(0), eigenvalues(1));

    // Equal presets have no direction of variance, even where the mean of
    // their values is not exactly representable.
    const CPCAModel equal = MakeModel({{0.1, 0.7, 1e-3}, {0.1, 0.7, 1e-3}, {0.1, 0.7, 1e-3}});
    EXPECT_EQ(equal.GetEigenvalues().cwiseAbs().maxCoeff(), 0.0);
    // With no variance at all the share would be 0 / 0; the result has to be 0 and not NaN.
    EXPECT_EQ(equal.GetExplainedVariance(2), 0.0);
}

TEST(PCAModelTest, TheVariablesCountDiscardsSamplesOnlyWhenItChanges)
{
    CPCAModel model = MakeModel({{1.0, 2.0}, {3.0, 5.0}});
    // Setting the count it already has must keep the samples and the decomposition.
    model.SetVariablesCount(2);
    EXPECT_EQ(model.GetSamplesCount(), 2);
    EXPECT_FALSE(model.IsDirty());
    model.SetVariablesCount(3);
    EXPECT_EQ(model.GetSamplesCount(), 0);
    EXPECT_TRUE(model.IsDirty());
    EXPECT_FALSE(model.HasDecomposition());
    // Computing without samples is allowed and leaves the model without a decomposition.
    model.Compute();
    EXPECT_FALSE(model.HasDecomposition());

    // Two samples of three variables, stored variable by variable: 1 and 2 are the first variable
    // of both samples. Read row by row, the entries checked below would be 4 and 3 instead of 2
    // and 5.
    const double columnMajor[] = {1.0, 2.0, 3.0, 4.0, 5.0, 6.0};
    model.SetSamples(columnMajor, 2);
    EXPECT_EQ(model.GetSamples()(1, 0), 2.0);
    EXPECT_EQ(model.GetSamples()(0, 2), 5.0);
    model.Compute();
    EXPECT_TRUE(model.HasDecomposition());
}

TEST(PCAModelTest, ProjectedSamplesAreNormalizedPerAxisUnlessNoAxisHasARange)
{
    // These four points do not lie in one plane, so all three axes have a range that can be
    // stretched to 0..1.
    const CPCAModel model = MakeModel({{0.0, 1.0, 2.0}, {4.0, 1.0, 0.0}, {1.0, 3.0, 1.0}, {2.0, 2.0, 2.0}});
    CPCAModel::CMatrix projected;
    model.ProjectSamples(projected);
    ASSERT_EQ(projected.rows(), 4);
    ASSERT_EQ(projected.cols(), 3);
    for (Eigen::Index k = 0; k < 3; ++k)
    {
        EXPECT_NEAR(projected.col(k).minCoeff(), 0.0, 1e-12);
        EXPECT_NEAR(projected.col(k).maxCoeff(), 1.0, 1e-12);
    }

    // One sample has equal minimum and maximum on both axes. Dividing by that range is impossible,
    // so the plain product of samples and eigenvectors is expected.
    const CPCAModel single = MakeModel({{2.0, -1.0}});
    single.ProjectSamples(projected);
    const CPCAModel::CMatrix raw = single.GetSamples() * single.GetEigenvectors();
    EXPECT_TRUE(projected.isApprox(raw));
}

// Presets spread mostly along the second variable; none lies on a corner of
// the bounding rectangle of the map.
const std::vector<std::vector<double>> kPresets = {
    {0.0, 2.0}, {0.0, -2.0}, {1.0, 0.0}, {-1.0, 0.1}, {0.3, 0.4}, {-0.5, -1.1}};

TEST(PCAMapTest, SynthesizingAtAPresetsPositionGivesBackThatPreset)
{
    const CPCAModel model = MakeModel(kPresets);
    CPCAMap map(&model);
    map.Build();
    // Six presets plus the four added points make ten rows.
    EXPECT_EQ(map.GetPoints().rows(), static_cast<Eigen::Index>(kPresets.size() + 4));
    EXPECT_FALSE(map.GetTriangles().empty());

    for (size_t p = 0; p < kPresets.size(); ++p)
    {
        std::array<double, 2> values = {kPresets[p][0], kPresets[p][1]};
        // Starting outside the map makes the bounds check on x fail if Project writes nothing.
        double x = -1.0, y = -1.0;
        map.Project(values.data(), x, y);
        EXPECT_GE(x, -1e-12);
        EXPECT_LE(x, 1.0 + 1e-12);
        // No preset contains 99, so values left unwritten cannot pass for a result.
        std::array<double, 2> synthesized = {99.0, 99.0};
        // The returned index follows the order in which the presets were added to the model.
        EXPECT_EQ(map.Synthesize(synthesized.data(), x, y), static_cast<int>(p));
        EXPECT_NEAR(synthesized[0], kPresets[p][0], 1e-9);
        EXPECT_NEAR(synthesized[1], kPresets[p][1], 1e-9);
    }

    // Inside the map some triangle always contains the position; outside none.
    for (double x = 0.0; x <= 1.0; x += 0.125)
        for (double y = 0.0; y <= 1.0; y += 0.125)
        {
            // Steps of 0.125 are exact in binary, so both loops reach 1.0 itself and the 9 * 9
            // positions include the border.
            std::array<double, 2> values = {0.0, 0.0};
            EXPECT_GE(map.Synthesize(values.data(), x, y), 0) << x << ", " << y;
        }
    for (const auto& [x, y] : {std::pair{-0.1, 0.5}, {0.5, 1.2}, {1.5, 1.5}})
    {
        std::array<double, 2> values = {0.0, 0.0};
        EXPECT_EQ(map.Synthesize(values.data(), x, y), -1) << x << ", " << y;
    }
}

TEST(PCAMapTest, PresetsOnTheBorderOfTheMapAreFoundAgain)
{
    // Projected and read back, border presets can land a few ulps outside
    // their triangles, depending on the order the presets came in.
    std::vector<std::vector<double>> presets = {{0.0, 0.5, 0.1}, {0.5, 0.6, 0.3}, {1.0, 0.5, 0.2}, {0.3, 0.9, 0.8}};
    // next_permutation stops after the last order in sorted sequence, so starting from the sorted
    // one is what makes the loop visit all 4! = 24 orders.
    std::sort(presets.begin(), presets.end());
    do
    {
        // Model and map are rebuilt for each order, which keeps p valid both as a position in
        // presets and as the index Synthesize returns.
        const CPCAModel model = MakeModel(presets);
        CPCAMap map(&model);
        map.Build();
        for (size_t p = 0; p < presets.size(); ++p)
        {
            std::array<double, 3> values = {presets[p][0], presets[p][1], presets[p][2]};
            double x = -1.0, y = -1.0;
            map.Project(values.data(), x, y);
            std::array<double, 3> synthesized = {9.0, 9.0, 9.0};
            // Rounding in Project can leave a border position just below 0 or above 1, which would
            // count as outside the map, so it is clamped first.
            EXPECT_EQ(map.Synthesize(synthesized.data(), std::clamp(x, 0.0, 1.0), std::clamp(y, 0.0, 1.0)),
                      static_cast<int>(p));
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(synthesized[k], presets[p][k], 1e-9) << p << " " << k;
        }
    } while (std::next_permutation(presets.begin(), presets.end()));
}

TEST(PCAMapTest, WithMoreVariablesTheOtherCoordinatesAreInterpolated)
{
    // A map position fixes two coordinates while these presets have three, so the rest has to come
    // from the corners of the triangle that was hit.
    const CPCAModel model =
        MakeModel({{0.0, 2.0, 0.5}, {0.0, -2.0, 0.1}, {1.0, 0.0, -0.3}, {-1.0, 0.1, 0.2}, {0.3, 0.4, 0.9}});
    CPCAMap map(&model);
    map.Build();
    EXPECT_EQ(map.GetPoints().rows(), 9);
    std::array<double, 3> preset = {0.3, 0.4, 0.9};
    double x = 0.0, y = 0.0;
    map.Project(preset.data(), x, y);
    std::array<double, 3> synthesized = {0.0, 0.0, 0.0};
    // Index 4 is the fifth preset, whose own position must return all three of its values.
    EXPECT_EQ(map.Synthesize(synthesized.data(), x, y), 4);
    EXPECT_NEAR(synthesized[0], 0.3, 1e-9);
    EXPECT_NEAR(synthesized[1], 0.4, 1e-9);
    EXPECT_NEAR(synthesized[2], 0.9, 1e-9);
}

TEST(PCAMapTest, ASinglePresetGivesNoTriangleAndTheFallbacks)
{
    const CPCAModel model = MakeModel({{0.5, 0.25}});
    CPCAMap map(&model);
    map.Build();
    // The one preset and the four extra points are still stored, but without any extent there is
    // nothing to triangulate.
    EXPECT_EQ(map.GetPoints().rows(), 5);
    EXPECT_TRUE(map.GetTriangles().empty());
    std::array<double, 2> values = {0.5, 0.25};
    // The 7s show that Project does write its fallback position 0, 0 here and does not leave the
    // outputs alone.
    double x = 7.0, y = 7.0;
    map.Project(values.data(), x, y);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(map.Synthesize(values.data(), 0.5, 0.5), -1);

    // Several presets do not help when they coincide, because their spread is still zero.
    const CPCAModel equal = MakeModel({{1.0, 1.0}, {1.0, 1.0}, {1.0, 1.0}});
    CPCAMap equalMap(&equal);
    equalMap.Build();
    EXPECT_TRUE(equalMap.GetTriangles().empty());
}

// The model's variables changed after the map was built: the map no longer
// matches the eigenvectors and must not multiply mismatched matrices.
TEST(PCAMapTest, AMapThatNoLongerMatchesItsModelWritesNothing)
{
    CPCAModel model = MakeModel(kPresets);
    CPCAMap map(&model);
    // Three entries, although the model has two variables so far, because the model grows to three
    // later in the test.
    std::array<double, 3> values = {1.0, 2.0, 3.0};
    double x = 5.0, y = 6.0;
    map.Project(values.data(), x, y);
    // Calling a map before its first Build is allowed and finds no triangle.
    EXPECT_EQ(map.Synthesize(values.data(), 0.5, 0.5), -1);
    map.Build();

    // Captures the map by reference, so each call sees its state at that moment. The outputs start
    // at recognisable values, and finding them unchanged shows that neither method wrote anything.
    auto expectUntouched = [&map](const char* what) {
        std::array<double, 3> values = {1.0, 2.0, 3.0};
        double x = 5.0, y = 6.0;
        map.Project(values.data(), x, y);
        EXPECT_EQ(x, 5.0) << what;
        EXPECT_EQ(y, 6.0) << what;
        EXPECT_EQ(map.Synthesize(values.data(), 0.5, 0.5), -1) << what;
        EXPECT_EQ(values, (std::array<double, 3>{1.0, 2.0, 3.0})) << what;
    };
    model.SetVariablesCount(3);
    expectUntouched("after the variables changed");
    for (const auto& preset : {std::array<double, 3>{1, 2, 3}, {0, 1, 0}, {2, 0, 1}, {1, 1, 1}})
        model.AddSample(preset.data());
    // The model is complete again, but the map still holds data for two variables, so a fresh
    // decomposition alone must not bring it back to life.
    model.Compute();
    expectUntouched("after a new decomposition, before the map is built again");
    // Building again takes over the three-variable decomposition, after which the centre of the
    // map lies in a triangle once more.
    map.Build();
    std::array<double, 3> rebuilt = {1.0, 2.0, 3.0};
    EXPECT_GE(map.Synthesize(rebuilt.data(), 0.5, 0.5), 0);
}

} // namespace
} // namespace Orrin::Math
