/*
 * Checks objects whose value is computed by a formula from connected inputs. The formula's open
 * names start with placeholders; connecting an input to a name hands its current value over, and
 * later changes of that input update the formula and raise the object's value event. Gestures
 * travel the same way: the object counts its capturing inputs, begins with the first and ends with
 * the last. Inputs are declared before the objects they feed, so that the objects are destroyed
 * first.
 */
#include "datamodel/values/parametrized_capture_object.h"

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "math/binary_functions.h"
#include "math/formula/formula_builder.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CChangeCounter;

CCaptureParam* Param(CCaptureParam& param, double value)
{
    // The range comes before the value, so that values used here, such as -4.0 and 9.0, lie inside
    // it when they are set.
    param.GetWritableInfo().SetMin(-100.0);
    param.GetWritableInfo().SetMax(100.0);
    param.SetValue(value);
    return &param;
}

// Holds two inputs and a curve over them, not yet connected: a test connects what it needs, and a
// name left open counts as 0 in the formula. Members are destroyed in reverse order, so curve has
// to stay below a and b.
class FormulaCurveTest : public ::testing::Test
{
protected:
    FormulaCurveTest()
    {
        Param(a, 2.0);
        Param(b, 1.0);
    }

    CCaptureParam a;
    CCaptureParam b;
    CParametrizedCaptureCurve curve{Math::BuildParametrizedFunctionFromFormula("a*x + a + b", "x")};
};

TEST_F(FormulaCurveTest, AParameterUsedTwiceUpdatesBothPlaceholdersWithOneEvent)
{
    CChangeCounter changes(curve.GetValueChangedEvent());
    curve.ConnectParameter("a", a);
    EXPECT_EQ(changes.count, 1) << "connecting hands the current value over";
    // 2 x 3 + 2 + 0: both uses of a take the 2.0, while b is unconnected. Once a is 3.0 the sum is
    // 3 x 3 + 3 = 12, with a single further event for both places.
    EXPECT_EQ(curve.GetValue().GetValue(3.0), 8.0);
    a.SetValue(3.0);
    EXPECT_EQ(changes.count, 2);
    EXPECT_EQ(curve.GetValue().GetValue(3.0), 12.0);
    EXPECT_EQ(&curve.GetValue(), curve.GetFormula()->GetExpression()) << "the expression itself, changed in place";
}

TEST_F(FormulaCurveTest, OverlappingGesturesOnTwoInputsGiveOneBeginAndOneEnd)
{
    curve.ConnectParameter("a", a);
    curve.ConnectParameter("b", b);
    CChangeCounter begins(curve.GetBeginCaptureEvent());
    CChangeCounter ends(curve.GetEndCaptureEvent());
    a.BeginCapture();
    b.BeginCapture();
    a.EndCapture();
    // The count of capturing inputs goes 1, 2, 1, 0 over the four calls. Begin is raised on
    // leaving 0 and end on returning to it, so a's end is silent while b still captures.
    EXPECT_EQ(ends.count, 0);
    b.EndCapture();
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(curve.IsCapturing()) << "the object's own flag is its base's";
}

TEST_F(FormulaCurveTest, AnInputAlreadyCapturingCountsWhenConnected)
{
    CChangeCounter begins(curve.GetBeginCaptureEvent());
    CChangeCounter ends(curve.GetEndCaptureEvent());
    a.BeginCapture();
    // The begin of a was raised before the curve was connected, so connecting has to look at a's
    // current state. Otherwise its end would arrive with no begin to match.
    curve.ConnectParameter("a", a);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(curve.GetCaptureCount(), 1);
    a.EndCapture();
    EXPECT_EQ(ends.count, 1);
    EXPECT_EQ(curve.GetCaptureCount(), 0);
}

TEST_F(FormulaCurveTest, ReconnectingANameReplacesItsInputAndTakesItsGestureOut)
{
    CCaptureParam other;
    Param(other, 5.0);
    // Made after `other`, so that it goes first.
    CParametrizedCaptureCurve curve(Math::BuildParametrizedFunctionFromFormula("a*x + a + b", "x"));
    // This local curve hides the fixture's member, which would outlive `other`.
    curve.ConnectParameter("a", a);
    CChangeCounter begins(curve.GetBeginCaptureEvent());
    CChangeCounter ends(curve.GetEndCaptureEvent());
    a.BeginCapture();
    // Here a is in mid-gesture. Replacing it takes the count from 1 to 0 and raises the end at
    // once, so the later EndCapture on a must not raise a second one.
    curve.ConnectParameter("a", other);
    EXPECT_EQ(ends.count, 1) << "the replaced input no longer holds the object in its gesture";
    EXPECT_EQ(curve.GetValue().GetValue(0.0), 5.0 + 1.0 * 0 + 0.0) << "b is still its placeholder's 0";
    // Made after the reconnection, so it leaves out the hand-over of 5.0.
    CChangeCounter changes(curve.GetValueChangedEvent());
    a.SetValue(-4.0);
    a.EndCapture();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(ends.count, 1);
    other.SetValue(6.0);
    EXPECT_EQ(changes.count, 1);
    // The replacement is not capturing, so connecting it adds no second begin.
    EXPECT_EQ(begins.count, 1);
}

TEST_F(FormulaCurveTest, AfterDisconnectNothingReachesTheFormula)
{
    curve.ConnectParameter("a", a);
    curve.ConnectParameter("b", b);
    a.BeginCapture();
    CChangeCounter changes(curve.GetValueChangedEvent());
    CChangeCounter ends(curve.GetEndCaptureEvent());
    curve.Disconnect();
    // The count is reset although a is still in its gesture. A listener that saw the begin
    // therefore has to treat Disconnect itself as the end.
    EXPECT_EQ(curve.GetCaptureCount(), 0);
    EXPECT_EQ(ends.count, 0) << "disconnecting raises nothing";
    a.SetValue(9.0);
    b.SetValue(9.0);
    a.EndCapture();
    EXPECT_EQ(changes.count, 0);
    EXPECT_EQ(ends.count, 0);
    // The sum is 5, from a = 2 and b = 1; the 9.0 set on both afterwards has no effect.
    EXPECT_EQ(curve.GetValue().GetValue(1.0), 2.0 * 1.0 + 2.0 + 1.0) << "the values last handed over stay";
}

TEST_F(FormulaCurveTest, AWrongNameConnectsTheInputWithoutAnEvent)
{
    CChangeCounter changes(curve.GetValueChangedEvent());
    // The formula has no open name `missing`, so neither the hand-over nor the later change finds
    // a placeholder to update, and the call is accepted quietly.
    curve.ConnectParameter("missing", a);
    a.SetValue(7.0);
    EXPECT_EQ(changes.count, 0);
}

TEST(FormulaObjectTest, AFormulaWithoutOpenNamesNeverChanges)
{
    CCaptureParam a; // inputs outlive the objects they feed
    CParametrizedCaptureParam constant(Math::BuildParametrizedConstantFromFormula("1 + 2"));
    EXPECT_EQ(constant.GetValue(), 3.0);
    CChangeCounter changes(constant.GetValueChangedEvent());
    constant.ConnectParameter("a", a);
    a.SetValue(0.0);
    EXPECT_EQ(changes.count, 0);
}

TEST(FormulaObjectTest, AConstantFollowsItsParameters)
{
    CCaptureParam gain;
    CParametrizedCaptureParam constant(Math::BuildParametrizedConstantFromFormula("gain * 2"));
    // Raised first, so that 8.0 and 10.0 lie within the object's range. Later updates change the
    // value and leave this max as it is.
    constant.GetWritableInfo().SetMax(100.0);
    Param(gain, 4.0);
    constant.ConnectParameter("gain", gain);
    EXPECT_EQ(constant.GetValue(), 8.0);
    gain.SetValue(5.0);
    EXPECT_EQ(constant.GetValue(), 10.0);
    EXPECT_EQ(constant.GetInfo().GetMax(), 100.0);
}

TEST(FormulaObjectTest, ASurfaceTakesCurvesAndSurfacesAsFunctions)
{
    CCaptureCurve f(Math::BuildFunctionFromFormula("x*x", "x"), 1);
    CCaptureSurface g(Math::GetProductFunction(), 0);
    CParametrizedCaptureSurface surface(
        Math::BuildParametrizedBinaryFunctionFromFormula("f(x) + g(x, y)", "x", "y"));
    // With x = 2 and y = 4, the placeholder for f returns x, which is 2, and the one for g returns
    // (2 + 4) / 2 = 3.
    EXPECT_EQ(surface.GetValue().GetValue(2.0, 4.0), 2.0 + 3.0) << "the identity and the mean until connected";
    CChangeCounter changes(surface.GetValueChangedEvent());
    surface.ConnectCurve("f", f);
    surface.ConnectSurface("g", g);
    EXPECT_EQ(changes.count, 2);
    // f now gives 2 x 2 = 4 and g gives the product 2 x 4 = 8.
    EXPECT_EQ(surface.GetValue().GetValue(2.0, 4.0), 4.0 + 8.0);
    const std::unique_ptr<Math::IFunction> linear(Math::BuildFunctionFromFormula("x + 1", "x"));
    // The function is passed by reference, so the unique_ptr still owns and deletes it. The f part
    // moves from 4 to 2 + 1 = 3 and the g part stays.
    f.SetValue(*linear);
    EXPECT_EQ(changes.count, 3);
    EXPECT_EQ(surface.GetValue().GetValue(2.0, 4.0), 3.0 + 8.0);
}

TEST(FormulaObjectTest, WithoutAFormulaTheObjectShowsItsBasesDefault)
{
    CCaptureParam a;
    CParametrizedCaptureCurve curve(nullptr);
    // There is no name to bind without a formula, yet the call is allowed and the curve stays the
    // identity.
    curve.ConnectParameter("a", a);
    EXPECT_EQ(curve.GetValue().GetValue(2.0), 2.0);
    EXPECT_EQ(curve.GetFormula(), nullptr);
}

} // namespace
} // namespace Orrin::DataModel::Objects
