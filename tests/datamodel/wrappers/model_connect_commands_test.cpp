/*
 * Checks the commands that find a model object by its identifier and hand it to the object that
 * needs it: formulas, an animation, swept values and viewers. A command is built with the
 * dictionary, its target and an identifier; Execute does the lookup, passes the result to the
 * target and returns whether that worked, with a message in the dictionary's log if not. Formula
 * commands are collected by Queue, one per open name, and run together by RunAll, while the others
 * are executed directly. The inputs are the fixture's parameter "a", curve "f" and surface "g".
 */
#include "datamodel/wrappers/model_connect_commands.h"

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "datamodel/objects/capture_curve.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_surface.h"
#include "datamodel/wrappers/control_connect_commands.h"
#include "math/binary_functions.h"
#include "math/formula/formula_builder.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"

namespace Orrin::AppEngine {
namespace {

using namespace DataModel;
using Objects::CCaptureCurve;
using Objects::CCaptureParam;
using Objects::CCaptureSurface;

class ModelConnectCommandsTest : public ::testing::Test
{
protected:
    ModelConnectCommandsTest()
    {
        // The maximum is set first, so that 2.0 and the later 4.0 lie within it. The sweep test
        // also reads this 10.0 back to see that "a" was connected.
        a.GetWritableInfo().SetMax(10.0);
        a.SetValue(2.0);
        fixture.AddParam("a", a);
        fixture.objects.AddObject("f", MakeCurveObject(fixture.context, f, false), true);
        fixture.objects.AddObject("g", MakeSurfaceObject(fixture.context, g, false), true);
    }

    // Runs the commands once, in order, as the model's link step does.
    bool RunAll()
    {
        bool all = true;
        // Execute stands to the left of &&, so a command still runs after an earlier one has
        // failed. The other way round the loop would stop working at the first failure, and the
        // test of bad inputs would see one message instead of three.
        for (auto& command : commands)
            all = command->Execute() && all;
        // The commands are destroyed here, so the values checked afterwards show that a connection
        // does not need its command to live on.
        commands.clear();
        return all;
    }

    template <typename Object>
    void Queue(Object& object)
    {
        // The callback is handed a raw pointer for each command and takes ownership of it by
        // putting it in a unique_ptr.
        MakeFormulaConnectCommands(&fixture.objects, &object, [this](Core::TIReturnCommand<bool>* command) {
            commands.emplace_back(command);
        });
    }

    Testing::CLookupFixture fixture;
    CCaptureParam a;
    // The values expected below follow from these two: f(3) is 9, and g multiplies its arguments,
    // so g(3, 2) is 6.
    CCaptureCurve f{Math::BuildFunctionFromFormula("x*x", "x"), 1};
    CCaptureSurface g{Math::GetProductFunction(), 0};
    std::vector<std::unique_ptr<Core::TIReturnCommand<bool>>> commands;
};

TEST_F(ModelConnectCommandsTest, EveryOpenNameOfEachFormulaKindFindsItsInputByIdentifier)
{
    Objects::CParametrizedCaptureParam constant(Math::BuildParametrizedConstantFromFormula("a + 1"));
    Objects::CParametrizedCaptureCurve curve(Math::BuildParametrizedFunctionFromFormula("a*f(x) + g(x, 1)", "x"));
    Objects::CParametrizedCaptureSurface surface(
        Math::BuildParametrizedBinaryFunctionFromFormula("a + f(x) + g(x, y)", "x", "y"));
    Queue(constant);
    Queue(curve);
    Queue(surface);
    // One command for the constant, which uses a, and three each for the curve and the surface,
    // which use a, f and g. The bound names x and y need none.
    EXPECT_EQ(commands.size(), 7u);
    EXPECT_TRUE(RunAll());
    EXPECT_TRUE(fixture.log.messages.empty());
    EXPECT_EQ(constant.GetValue(), 3.0);
    // At x = 3 this is 2 * 9 for a*f(x) plus 3 for g(3, 1), so 21. The surface at (3, 2) gives 2 +
    // 9 + 6 = 17.
    EXPECT_EQ(curve.GetValue().GetValue(3.0), 2.0 * 9.0 + 3.0);
    EXPECT_EQ(surface.GetValue().GetValue(3.0, 2.0), 2.0 + 9.0 + 6.0);
    // The formula follows its input and did not just copy it when connecting: with a at 4 it gives
    // 5, and nothing is run again.
    a.SetValue(4.0);
    EXPECT_EQ(constant.GetValue(), 5.0);
    constant.Disconnect();
    curve.Disconnect();
    surface.Disconnect();
}

TEST_F(ModelConnectCommandsTest, AMissingOrMistypedInputIsReportedAndKeepsItsPlaceholder)
{
    // Three ways to fail in one formula: a name that does not exist, the curve f used as a
    // parameter, and the parameter a used as a curve.
    Objects::CParametrizedCaptureCurve curve(Math::BuildParametrizedFunctionFromFormula("missing + f + a(x)", "x"));
    Queue(curve);
    EXPECT_FALSE(RunAll());
    // Compared without regard to order, so the test does not depend on the sequence in which the
    // open names are visited.
    EXPECT_THAT(fixture.log.messages,
                ::testing::UnorderedElementsAre("missing: Unknown identifier (object does not exist).",
                                                "f: Unknown read only parameter identifier (wrong object type).",
                                                "a: Unknown read only curve identifier (wrong object type)."));
    // Without an input a parameter counts as 0 and a curve returns its argument, so at x = 5 the
    // sum is 0 + 0 + 5.
    EXPECT_EQ(curve.GetValue().GetValue(5.0), 0.0 + 0.0 + 5.0);
}

TEST_F(ModelConnectCommandsTest, AnAnimationFindsItsTargetParameter)
{
    Testing::CManualTimerProvider timers;
    Objects::CCaptureParamAnimation animation(&timers);
    CCaptureParamAnimationConnectCommand command(&fixture.objects, &animation, &Objects::CCaptureParamAnimation::Connect,
                                                 "a");
    EXPECT_TRUE(command.Execute());
    EXPECT_EQ(animation.GetTarget(), &a);
    // Connecting also brings the target's value across: 2.0 is what the fixture gave "a".
    EXPECT_EQ(animation.GetValue(), 2.0);
}

TEST_F(ModelConnectCommandsTest, SweptValuesFindWhatTheyRecord)
{
    Testing::CManualTimerProvider timers;
    // Both start without a source, so what their info shows below must have come from the command.
    Objects::CCurveFromParamOverTime trace(nullptr, &timers);
    Objects::CCaptureSurfaceFromCurveOverTime history(nullptr, &timers);
    // Marks the curve with a name to look for later: the Y info of the recorded curve becomes the
    // Z info of the surface built from it.
    f.GetWritableInfo().SetYParamInfo(Objects::CParamInfo(2, "level"));

    EXPECT_TRUE(CCurveFromParamOverTimeConnectCommand(&fixture.objects, &trace,
                                                      &Objects::CCurveFromParamOverTime::SetParam, "a")
                    .Execute());
    EXPECT_EQ(trace.GetInfo().GetYParamInfo().GetMax(), 10.0);
    EXPECT_TRUE(CCaptureSurfaceFromCurveOverTimeConnectCommand(&fixture.objects, &history,
                                                               &Objects::CCaptureSurfaceFromCurveOverTime::SetCurve, "f")
                    .Execute());
    EXPECT_STREQ(history.GetInfo().GetZParamInfo().GetName(), "level");

    // The same command types with the inputs swapped: a curve is no source for the trace, and a
    // parameter none for the history.
    EXPECT_FALSE(CCurveFromParamOverTimeConnectCommand(&fixture.objects, &trace,
                                                       &Objects::CCurveFromParamOverTime::SetParam, "f")
                     .Execute());
    EXPECT_EQ(fixture.log.messages.back(), "f: Unknown read only parameter identifier (wrong object type).");
    EXPECT_FALSE(CCaptureSurfaceFromCurveOverTimeConnectCommand(
                     &fixture.objects, &history, &Objects::CCaptureSurfaceFromCurveOverTime::SetCurve, "a")
                     .Execute());
    EXPECT_EQ(fixture.log.messages.back(), "a: Unknown read only curve identifier (wrong object type).");
}

TEST_F(ModelConnectCommandsTest, CurveAndSurfaceViewersConnectByIdentifier)
{
    Controls::CCurveViewer curveViewer;
    Controls::CSurfaceViewer surfaceViewer;
    // The factory is told the viewer and input types but no setter, while the commands built
    // directly below name Connect themselves. Its result is owned by the caller.
    const std::unique_ptr<CCurveViewerConnectCommand> connectCurve(
        NewControlConnectCommand<Controls::CCurveViewer, IConstCaptureCurve>(&fixture.objects, &curveViewer, "f"));
    EXPECT_TRUE(connectCurve->Execute());
    EXPECT_TRUE(CSurfaceViewerConnectCommand(&fixture.objects, &surfaceViewer, &Controls::CSurfaceViewer::Connect, "g")
                    .Execute());
    EXPECT_EQ(curveViewer.GetCurve(), &f);
    EXPECT_EQ(surfaceViewer.GetSurface(), &g);
    // A surface under an existing identifier is refused as a curve, even for a viewer that is
    // already connected.
    EXPECT_FALSE(CCurveViewerConnectCommand(&fixture.objects, &curveViewer, &Controls::CCurveViewer::Connect, "g")
                     .Execute());
    EXPECT_EQ(fixture.log.messages.back(), "g: Unknown read only curve identifier (wrong object type).");
}

} // namespace
} // namespace Orrin::AppEngine
