/*
 * Checks the two directions between parameters and a two-axis map by parsing a small model and
 * running its actions on real preset files. The fixture's Build writes the presets, parses the
 * model and runs the analysis, so it has to come before anything else. After that, "project" reads
 * a, b and c and moves x and y, while "synth" reads x and y and moves its targets and the nearest
 * item. The model's parameters are the only channel between the two, so the tests set them, run an
 * action and read them back.
 */
#include "actions/model/pc_synthesize_action.h"

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/model/pc_project_action.h"
#include "actions/model/pca_data_property_value.h"
#include "datamodel/objects/action.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::ModelActions {
namespace {

using DataModel::IConstCaptureCustomProperty;
using DataModel::Objects::IConstAction;

// Counts notifications from one event. The event refers to the counter after AddListener, so a
// counter that dies before the model has to be removed first.
struct CCounter : Core::INotify
{
    void Notify() override { ++count; }
    int count = 0;
};

// std::to_string keeps six decimals, which is enough for the whole numbers used here but would
// turn 5e-11 into 0.000000. A test needing finer values has to write its own file.
std::string Preset(double a, double b, double c)
{
    return "<Preset><P a='" + std::to_string(a) + "' b='" + std::to_string(b) + "' c='" + std::to_string(c) +
           "'/></Preset>";
}

// Parameters a, b, c (0..10, defaults 5, 2, 0) analysed from `presets` into
// "cloud"; x and y (0..1), the nearest item, and "synth" and "project" over
// them with the given extra attributes.
class CMapFixture : public Testing::CModelElementsFixture
{
public:
    // Returns whether the parse succeeded and says nothing of the analysis, which runs either way.
    // Each inner vector needs at least three values. Files already in "presets" are analysed along
    // with those written here.
    bool Build(const std::vector<std::vector<double>>& presets, const std::string& synth = "param_ids='a;b;c'",
               const std::string& project = "param_ids='a;b;c'", const std::string& params = "")
    {
        const std::string root = folder.MakeDirectory("presets");
        for (std::size_t i = 0; i < presets.size(); ++i)
            folder.WriteFile("presets/p" + std::to_string(i) + ".preset",
                             Preset(presets[i][0], presets[i][1], presets[i][2]));
        // A non-empty `params` replaces the declarations of a, b and c only, and must still
        // declare all three for the analysis. The nearest item starts at -1, a value no row can
        // have, so a test can tell whether it was written.
        const bool built = Parse(
            (params.empty() ? "<PARAM id='a' max='10' default='5'/><PARAM id='b' max='10' default='2'/>"
                              "<PARAM id='c' max='10'/>"
                            : params) +
            "<PARAM id='d' max='10' default='7'/>"
            "<PARAM id='x' max='1'/><PARAM id='y' max='1'/><PARAM id='nearest' min='-1' max='100' default='-1'/>"
            "<PROPERTY id='cloud'/>"
            "<ACTION type='PCAnalyze' id='analyze' property_id='cloud' param_ids='a;b;c' "
            "param_paths='P/a;P/b;P/c' root_path='" +
            root +
            "'/>"
            "<ACTION type='PCSynthesize' id='synth' property_id='cloud' x_param_id='x' y_param_id='y' "
            "closest_item_param_id='nearest' " +
            synth +
            "/>"
            "<ACTION type='PCProject' id='project' property_id='cloud' x_param_id='x' y_param_id='y' " + project +
            "/>");
        Run("analyze");
        return built;
    }
    void Run(const char* id)
    {
        // A missing action ends only this helper, not the calling test, which goes on with the
        // failure recorded.
        IConstAction* action = Find<IConstAction>(id);
        ASSERT_NE(nullptr, action) << id;
        action->Execute();
    }
    const CPCADataPropertyValue* Cloud()
    {
        auto* property = Find<IConstCaptureCustomProperty>("cloud");
        return property ? CPCADataPropertyValue::From(property->GetValue()) : nullptr;
    }
    // The row of the cloud holding these positions, or -1.
    int RowOf(const std::vector<double>& positions)
    {
        // Positions are fractions of each parameter's range, so 5 on 0..10 is looked up as 0.5,
        // one entry per column. Searching by value avoids assuming that rows follow the order of
        // the files. The cloud must exist, as the pointer isn't checked here.
        const auto& samples = Cloud()->GetModel().GetSamples();
        for (Eigen::Index r = 0; r < samples.rows(); ++r)
        {
            bool same = true;
            for (Eigen::Index c = 0; c < samples.cols(); ++c)
                same = same && std::fabs(samples(r, c) - positions[c]) < 1e-12;
            if (same)
                return static_cast<int>(r);
        }
        return -1;
    }
    void Set(const char* id, double value) { Param(id).SetValue(value); }
};

// As fractions of their ranges these four points don't lie in one plane: the differences from the
// first give a determinant of -0.007. Two linear axes alone could therefore not give all four back
// to within 1e-8, which is what the round trip asks.
const std::vector<std::vector<double>> kPresets = {{0, 5, 1}, {5, 6, 3}, {10, 5, 2}, {3, 9, 8}};

TEST(PCSynthesizeAction, ProjectingAFileGivesItsPlaceAndSynthesizingThereGivesItBack)
{
    CMapFixture f;
    ASSERT_TRUE(f.Build(kPresets));
    ASSERT_NE(nullptr, f.Cloud());
    // Every preset makes the round trip on the same model. Each starts by setting all three
    // parameters, so nothing is left over from the one before.
    for (const std::vector<double>& preset : kPresets)
    {
        SCOPED_TRACE(preset[0]);
        f.Set("a", preset[0]);
        f.Set("b", preset[1]);
        f.Set("c", preset[2]);
        f.Run("project");
        const double x = f.Value("x");
        const double y = f.Value("y");
        // Somewhere else, then back to the file's place.
        f.Set("a", 9);
        f.Set("b", 1);
        f.Set("c", 9);
        // x and y still hold these values unless moving a, b or c changed them. Setting them again
        // makes the starting point of the synthesis explicit.
        f.Set("x", x);
        f.Set("y", y);
        f.Run("synth");
        EXPECT_NEAR(preset[0], f.Value("a"), 1e-8);
        EXPECT_NEAR(preset[1], f.Value("b"), 1e-8);
        EXPECT_NEAR(preset[2], f.Value("c"), 1e-8);
        // The nearest item is a row of the cloud, and the division by 10 turns the preset's values
        // into the fractions stored there.
        EXPECT_EQ(f.RowOf({preset[0] / 10, preset[1] / 10, preset[2] / 10}), f.Value("nearest"));
    }
}

TEST(PCSynthesizeAction, PositionsNearTheEdgesOrTheDefaultAreSnapped)
{
    // b's default 0.3 on a 0..1 range; the first preset carries the values
    // tried, the others spread the map.
    struct SCase
    {
        // `expected` equal to `stored` marks a value that must not be snapped. The cases put the
        // snapping distance between 5e-11, which is pulled to the edge or default, and 3e-10,
        // which is kept.
        double stored;
        double expected;
    } cases[] = {
        {0.99999999995, 1.0}, {5e-11, 0.0}, {0.3 + 5e-11, 0.3}, {0.3 - 5e-11, 0.3}, {0.3 + 3e-10, 0.3 + 3e-10},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.stored);
        CMapFixture f;
        const std::string params = "<PARAM id='a' max='10'/><PARAM id='b' max='1' default='0.3'/>"
                                   "<PARAM id='c' max='10'/>";
        // The probe is written before Build, which uses the same folder, so the analysis finds it
        // beside the three presets given below.
        const std::string root = f.folder.MakeDirectory("presets");
        char text[64];
        // Seventeen significant digits bring any double back unchanged from its text, so 0.3 +
        // 5e-11 reaches the file without rounding to 0.3.
        std::snprintf(text, sizeof text, "%.17g", c.stored);
        f.folder.WriteFile("presets/probe.preset", std::string("<Preset><P a='0' b='") + text + "' c='0'/></Preset>");
        ASSERT_TRUE(f.Build({{10, 0.5, 0}, {5, 0.9, 10}, {10, 0.1, 3}}, "param_ids='a;b;c'", "param_ids='a;b;c'",
                            params));
        // Three presets from Build and the probe. Without the probe as a sample, the place
        // projected below would not be one of the map's own points.
        ASSERT_EQ(4, f.Cloud()->GetModel().GetSamplesCount());
        f.Set("a", 0);
        f.Set("b", c.stored);
        f.Set("c", 0);
        f.Run("project");
        // Moves b well away from each expected value, so a synthesis that wrote nothing would fail
        // the comparison.
        f.Set("b", 0.7);
        f.Run("synth");
        // A snapped value has to be exactly the edge or the default, hence the exact comparison. A
        // value left alone comes out of floating-point arithmetic and only has to be close.
        if (c.expected == c.stored)
            EXPECT_NEAR(c.expected, f.Value("b"), 1e-13);
        else
            EXPECT_EQ(c.expected, f.Value("b"));
    }
}

TEST(PCSynthesizeAction, LockedTargetsAreLeftAloneOnlyWithTrue)
{
    const std::string locked = "<PARAM id='a' max='10' default='5' locked='true'/><PARAM id='b' max='10' "
                               "default='2'/><PARAM id='c' max='10'/>";
    // Only the exact lower-case word turns the option on. "1" and "TRUE" leave it off, so the
    // locked parameter is then written like any other.
    for (const char* flag : {"true", "1", "TRUE"})
    {
        SCOPED_TRACE(flag);
        CMapFixture f;
        ASSERT_TRUE(f.Build(kPresets, std::string("param_ids='a;b;c' ignore_locked_params='") + flag + "'",
                            "param_ids='a;b;c'", locked));
        f.Set("a", 10);
        f.Set("b", 5);
        f.Set("c", 2);
        f.Run("project"); // the third preset's place
        // 7.5 is neither preset value, so each target shows whether it was written.
        f.Set("a", 7.5);
        f.Set("b", 7.5);
        f.Run("synth");
        // With the option on, a keeps 7.5. Otherwise it gets the preset's 10, which can be
        // compared exactly because it is the top of the range and is snapped there. The check on b
        // shows that the synthesis ran in every case.
        EXPECT_EQ(std::string(flag) == "true" ? 7.5 : 10.0, f.Value("a"));
        EXPECT_NEAR(5.0, f.Value("b"), 1e-8);
    }
}

TEST(PCSynthesizeAction, MovingXAndYInOneGestureIsOneGestureOfEveryTarget)
{
    CMapFixture f;
    ASSERT_TRUE(f.Build(kPresets));
    CCounter begins[3];
    CCounter ends[3];
    const char* targets[] = {"a", "b", "c"};
    for (int i = 0; i < 3; ++i)
    {
        f.Param(targets[i]).GetBeginCaptureEvent().AddListener(&begins[i]);
        f.Param(targets[i]).GetEndCaptureEvent().AddListener(&ends[i]);
    }
    DataModel::ICaptureParam& x = f.Param("x");
    DataModel::ICaptureParam& y = f.Param("y");
    // Two sources are held at once, so the targets' gestures have to outlast whichever is released
    // first and must not be opened a second time for the other.
    x.BeginCapture();
    y.BeginCapture();
    for (double position : {0.2, 0.4, 0.6})
    {
        x.SetValue(position);
        y.SetValue(position);
        f.Run("synth");
    }
    // Three syntheses have run by now. An implementation that opened and closed a gesture around
    // each write would already have counted three ends here.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(0, ends[i].count) << "still open while y is held";
    x.EndCapture();
    y.EndCapture();
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(1, begins[i].count) << targets[i];
        EXPECT_EQ(1, ends[i].count) << targets[i];
        // The counters were declared after the fixture and are destroyed before it, so they have
        // to leave the events while both still exist.
        f.Param(targets[i]).GetBeginCaptureEvent().RemoveListener(&begins[i]);
        f.Param(targets[i]).GetEndCaptureEvent().RemoveListener(&ends[i]);
    }
}

TEST(PCSynthesizeAction, EmptySlotsAreSkippedAndExtraTargetsReset)
{
    CMapFixture f;
    // Connect needs only the property, x and y: the link goes on.
    EXPECT_TRUE(f.Build(kPresets, "param_ids='a;zz;c;d'"));
    // The unknown name is reported even though the parse succeeds. Its slot stays in the list,
    // which keeps c at index 2 and puts d at index 3, past the cloud's three variables.
    EXPECT_TRUE(f.HasError("zz: Unknown identifier (object does not exist)."));
    // The fourth preset. Synthesizing there should give a 3 and c 8, and would give b 9 if it were
    // a target.
    f.Set("a", 3);
    f.Set("b", 9);
    f.Set("c", 8);
    f.Run("project");
    f.Set("a", 1);
    f.Set("b", 1);
    f.Set("c", 1);
    f.Set("d", 1);
    f.Run("synth");
    EXPECT_NEAR(3.0, f.Value("a"), 1e-8);
    EXPECT_EQ(1.0, f.Value("b")) << "not a target";
    EXPECT_NEAR(8.0, f.Value("c"), 1e-8) << "still on its variable";
    EXPECT_EQ(7.0, f.Value("d")) << "beyond the variables: its default";
}

TEST(PCProjectAction, ClampsToTheMapAndNeedsOneParameterPerVariable)
{
    {
        // The first axis is mostly a: a beyond the cloud on either side
        // reaches either edge.
        CMapFixture f;
        // a runs from 2 to 8 while b and c move by 1 at most, so a has by far the largest variance
        // and leads the first axis.
        ASSERT_TRUE(f.Build({{2, 5, 5}, {5, 6, 5}, {8, 5, 5}, {5, 5, 6}}));
        // A principal axis may point either way, so a = 0 may land at x = 0 or x = 1. Comparing
        // the set of both results accepts either direction.
        std::set<double> edges;
        for (double a : {0.0, 10.0})
        {
            f.Set("a", a);
            f.Set("b", 5);
            f.Set("c", 5);
            f.Run("project");
            edges.insert(f.Value("x"));
            const double y = f.Value("y");
            EXPECT_TRUE(y >= 0.0 && y <= 1.0) << y;
        }
        EXPECT_EQ(edges, (std::set<double>{0.0, 1.0}));
    }
    // One parameter too few, one too many, and the right number with one that doesn't resolve.
    // Each has to leave x and y untouched, so Build's own result isn't checked.
    for (const char* list : {"a;b", "a;b;c;d", "a;zz;c"})
    {
        SCOPED_TRACE(list);
        CMapFixture f;
        f.Build(kPresets, "param_ids='a;b;c'", std::string("param_ids='") + list + "'");
        f.Set("x", 0.25);
        f.Set("y", 0.75);
        f.Run("project");
        EXPECT_EQ(0.25, f.Value("x"));
        EXPECT_EQ(0.75, f.Value("y"));
    }
}

TEST(PCSynthesizeAction, AnotherValueOrAnEmptyCloudDoesNothing)
{
    CMapFixture f;
    ASSERT_TRUE(f.Build({}));
    // With no presets written there are no points to map. 4 and 0.5 differ from the defaults, so a
    // reset would show as well as a computed value.
    f.Set("a", 4);
    f.Set("x", 0.5);
    f.Run("synth");
    f.Run("project");
    EXPECT_EQ(4.0, f.Value("a"));
    EXPECT_EQ(-1.0, f.Value("nearest"));
    EXPECT_EQ(0.5, f.Value("x"));
}

} // namespace
} // namespace Orrin::AppEngine::ModelActions
