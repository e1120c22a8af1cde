/*
 * Exercises the elements that connect model objects: single links, two-way connections and links
 * with several sources or targets. Most tests parse a short document, which builds and enables the
 * model, then change a source parameter and read the targets. Initial values therefore show what
 * is copied on enabling, and later values show what a change passes on. Failure tests compare the
 * exact error list, and some also show that a failed parse can leave working links behind. One
 * test drives the factory's start and end calls directly to control which objects are required.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/param_value_curve.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CModelElementsFixture;

class LinkElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(LinkElementTest, ALinkIntoAReadOnlyParameterFailsWhenLinking)
{
    // A formula parameter cannot be written, so it is rejected as a link target. The object does
    // exist, which is why the message speaks of a wrong type and not of an unknown object.
    EXPECT_FALSE(Parse("<PARAM id='a' max='1'/><FORMULA_PARAM id='r' formula='1'/>"
                       "<PARAM_LINK from='a' to='r'/>"));
    EXPECT_EQ(std::vector<std::string>(
                  {"PARAM_LINK (line 1): r: Unknown parameter identifier (wrong object type).", "Fatal error: model parsing failed"}),
              Errors());
}

TEST_F(LinkElementTest, EveryKindOfLinkCopiesItsSourceOnceTheModelIsEnabled)
{
    // The targets have no defaults of their own, so the values read below can only have come
    // through the links. The curves and surfaces have no points, which makes them constant and
    // lets the checks sample them anywhere.
    ASSERT_TRUE(Parse("<PARAM id='a' max='10' default='3'/><PARAM id='b' max='10'/>"
                      "<PARAM_LINK from='a' to='b'/>"
                      "<STRING id='s' default='text'/><STRING id='s2'/><STRING_LINK from='s' to='s2'/>"
                      "<STRING id='shown'/><PARAM_TO_STRING_LINK from='a' to='shown' content='{value} dB'/>"
                      "<CURVE id='c' y_default='0.25'/><CURVE id='c2'/><CURVE_LINK from='c' to='c2'/>"
                      "<SURFACE id='f' z_default='0.5'/><SURFACE id='f2'/><SURFACE_LINK from='f' to='f2'/>"
                      "<PARAM id='x' max='10' default='4'/><PARAM id='y' max='10'/>"
                      "<PARAM_CONNECTION id1='x' id2='y'/>"));
    EXPECT_TRUE(Errors().empty());
    EXPECT_EQ(3.0, Value("b"));
    EXPECT_STREQ("text", Find<DataModel::IConstCaptureString>("s2")->GetValue());
    // The placeholder in the content attribute is replaced by the source's formatted text, here
    // 3.0, and not by the bare number.
    EXPECT_STREQ("3.0 dB", Find<DataModel::IConstCaptureString>("shown")->GetValue());
    EXPECT_EQ(0.25, Find<DataModel::IConstCaptureCurve>("c2")->GetValue().GetValue(8.0));
    EXPECT_EQ(0.5, Find<DataModel::IConstCaptureSurface>("f2")->GetValue().GetValue(1.0, 2.0));
    // When the model is enabled the first end of a connection wins: x passes its 4 to y, although
    // y could equally write to x.
    EXPECT_EQ(4.0, Value("y"));
    // The connection works both ways; a link does not.
    Param("y").SetValue(6.0);
    EXPECT_EQ(6.0, Value("x"));
    Param("b").SetValue(9.0);
    EXPECT_EQ(3.0, Value("a"));
}

TEST_F(LinkElementTest, AModifyLinkWaitsForARealChange)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='10' default='3'/><PARAM id='b' max='10'/>"
                      "<PARAM_LINK from='a' to='b' trigger_condition='modify'/>"));
    // The model is already enabled, so the 0 below means that the link skipped the initial copy of
    // 3, not that it has yet to start.
    EXPECT_TRUE(model.IsEnabled());
    EXPECT_EQ(0.0, Value("b"));
    Param("a").SetValue(5.0);
    EXPECT_EQ(5.0, Value("b"));
}

TEST_F(LinkElementTest, GesturesAreForwardedUnlessCaptureIsOff)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='10'/><PARAM id='b' max='10'/><PARAM id='c' max='10'/>"
                      "<PARAM_LINK from='a' to='b'/><PARAM_LINK from='a' to='c' capture_enabled='0'/>"));
    Param("a").BeginCapture();
    Param("a").SetValue(7.0);
    EXPECT_TRUE(Param("b").IsCapturing());
    EXPECT_FALSE(Param("c").IsCapturing());
    // Switching capture off holds back only the gesture; the value still arrives.
    EXPECT_EQ(7.0, Value("c"));
    Param("a").EndCapture();
    EXPECT_FALSE(Param("b").IsCapturing());
}

TEST_F(LinkElementTest, EachResponseCurveNameGivesItsCurveAndAnyOtherTheIdentity)
{
    struct Case
    {
        const char* name;
        int curve;
    };
    namespace Objects = DataModel::Objects;
    // Names are matched exactly, including case, so 'Square' gives the linear curve just as an
    // unknown or empty name does.
    const Case cases[] = {
        {"log3", Objects::kParamValueCurveLog3},
        {"log2", Objects::kParamValueCurveLog2},
        {"log1", Objects::kParamValueCurveLog1},
        {"square_root", Objects::kParamValueCurveSquareRoot},
        {"log", Objects::kParamValueCurveLog},
        {"exp", Objects::kParamValueCurveExp},
        {"square", Objects::kParamValueCurveSquare},
        {"exp1", Objects::kParamValueCurveExp1},
        {"exp2", Objects::kParamValueCurveExp2},
        {"exp3", Objects::kParamValueCurveExp3},
        {"log0", Objects::kParamValueCurveLinear},
        {"Square", Objects::kParamValueCurveLinear},
        {"", Objects::kParamValueCurveLinear},
    };
    for (const Case& c : cases)
    {
        CModelElementsFixture f;
        // The source sits inside the range because the ends tell little: at 0 and 1 the square,
        // the square root and the identity all agree.
        ASSERT_TRUE(f.Parse(std::string("<PARAM id='a' max='1' default='0.3'/><PARAM id='b' max='1'/>"
                                        "<PARAM_LINK from='a' to='b' response_curve='")
                            + c.name + "'/>"));
        const Math::IFunction* function = nullptr;
        const Math::IFunction* inverse = nullptr;
        // The expected value comes from the forward function. The inverse is fetched only because
        // the call returns both.
        Objects::GetCurveFunctions(c.curve, function, inverse);
        EXPECT_DOUBLE_EQ(function->GetValue(0.3), f.Value("b")) << c.name;
    }
    // Leaving the attribute out altogether also gives the linear curve.
    EXPECT_EQ(Objects::kParamValueCurveLinear, CSkinModelFactory::ParseResponseCurve(Attributes({})));
}

TEST_F(LinkElementTest, AFormulaWinsOverAResponseCurve)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='1' default='0.5'/><PARAM id='b' max='1'/>"
                      "<PARAM_LINK from='a' to='b' response_curve='square' variable='v' formula='v/4'/>"));
    // The formula replaces the curve and is not applied after it: 0.5 / 4 is 0.125, whereas
    // squaring first would give 0.0625.
    EXPECT_EQ(0.125, Value("b"));
}

TEST_F(LinkElementTest, AnInvalidFormulaLeavesTheIdentity)
{
    EXPECT_FALSE(Parse("<PARAM id='a' max='1' default='0.5'/><PARAM id='b' max='1'/>"
                       "<PARAM_LINK from='a' to='b' response_curve='square' formula='x/'/>"));
    // The link still works after the failed parse, but the broken formula does not fall back to
    // the square curve, which would give 0.25.
    EXPECT_EQ(0.5, Value("b"));
}

TEST_F(LinkElementTest, TheModeParameterExistsOnlyWhenRequired)
{
    // No document is read here, so no first pass fills the required list. The ids must be added
    // before the elements are started, and other.mode is left out on purpose to compare it with
    // link.mode.
    for (const char* id : {"a", "b", "c", "d", "link.mode", "conn.mode"})
        model.GetRequiredObjects()->AddPattern(id);
    ASSERT_TRUE(factory.StartModel(Containers::CNamedAttributes(), false));
    for (const char* id : {"a", "b", "c", "d"})
        ASSERT_TRUE(factory.StartParam(Attributes({{"id", id}, {"max", "10"}})));
    ASSERT_TRUE(factory.StartParamLink(Attributes({{"id", "link"}, {"from", "a"}, {"to", "b"}})));
    ASSERT_TRUE(factory.StartParamLink(Attributes({{"id", "other"}, {"from", "c"}, {"to", "d"}})));
    ASSERT_TRUE(factory.StartParamConnection(Attributes({{"id", "conn"}, {"id1", "c"}, {"id2", "d"}, {"mode", "diff"}})));
    ASSERT_TRUE(factory.EndModel());

    EXPECT_EQ(nullptr, Find<DataModel::IConstCaptureParam>("other.mode"));
    // Without a mode attribute the parameter starts as normal; it is boolean, so 1 selects diff.
    EXPECT_EQ("normal", Text("link.mode"));
    EXPECT_EQ("diff", Text("conn.mode"));
    EXPECT_EQ(DataModel::Objects::kParamTypeBoolean,
              Find<DataModel::IConstCaptureParam>("link.mode")->GetInfo().GetType());
    // In difference mode the link adds the source's change to the target.
    Param("link.mode").SetValue(1.0);
    EXPECT_EQ("diff", Text("link.mode"));
    // Moving a from 2 to 3 is a change of 1, which is added to the 5 that b was given in between,
    // making 6. A normal link would have overwritten b with 3.
    Param("a").SetValue(2.0);
    Param("b").SetValue(5.0);
    Param("a").SetValue(3.0);
    EXPECT_EQ(6.0, Value("b"));
}

TEST_F(LinkElementTest, AnAnimatedLinkMovesOnTheTimerUnlessItsDurationIsZero)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='10'/><PARAM id='slow' max='10'/><PARAM id='now' max='10'/>"
                      "<PARAM_ANIMATED_LINK from='a' to='slow'/>"
                      "<PARAM_ANIMATED_LINK from='a' to='now' duration_ms='0'/>"));
    Param("a").SetValue(8.0);
    EXPECT_EQ(8.0, Value("now"));
    // An animated target does not move until the timer ticks. It is partway at 100 and has arrived
    // by 250 in total, so changing the default duration can break these checks.
    EXPECT_EQ(0.0, Value("slow"));
    time.Tick(100);
    EXPECT_GT(Value("slow"), 0.0);
    EXPECT_LT(Value("slow"), 8.0);
    time.Tick(150);
    EXPECT_EQ(8.0, Value("slow"));
}

TEST_F(LinkElementTest, ADisabledLinkCopiesNothing)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='10' default='2'/><PARAM id='b' max='10'/>"
                      "<PARAM_LINK id='l' from='a' to='b' enabled='false'/>"));
    EXPECT_EQ(0.0, Value("b"));
    EXPECT_EQ(0.0, Value("l.enabled"));
    // Enabling the link copies the current source value at once, without waiting for a to change.
    Param("l.enabled").SetValue(1.0);
    EXPECT_EQ(2.0, Value("b"));
}

class MultiLinkElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(MultiLinkElementTest, MaxWritesTheLargestWhicheverSourceChanged)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='10'/><PARAM id='b' max='10'/><PARAM id='c' max='10'/>"
                      "<PARAM id='t' max='10'/><PARAM id='u' max='10'/>"
                      "<PARAM_MULTI_LINK from='a;b;c' to='t;u' mux_function='max'/>"));
    Param("b").SetValue(7.0);
    EXPECT_EQ(7.0, Value("t"));
    EXPECT_EQ(7.0, Value("u"));
    // Lowering the result to 2 would mean that only the changed source was used. All sources are
    // read again, so max(0, 7, 2) stays 7.
    Param("c").SetValue(2.0);
    EXPECT_EQ(7.0, Value("t"));
    Param("a").SetValue(9.0);
    EXPECT_EQ(9.0, Value("t"));
    EXPECT_EQ(9.0, Value("u"));
}

TEST_F(MultiLinkElementTest, ComparisonsAndTheDefaultMean)
{
    // The comparison tests neighbouring sources and yields 1 only if every pair holds. For 1, 3, 2
    // the second pair fails and gives 0; feeding the first result into the next comparison would
    // give 1 < 2 and wrongly pass. The default of 5 on mixed shows that the 0 was really written.
    // Without a function the link writes the mean, (1 + 2 + 3) / 3 = 2.
    ASSERT_TRUE(Parse("<PARAM id='one' max='10' default='1'/><PARAM id='two' max='10' default='2'/>"
                      "<PARAM id='three' max='10' default='3'/>"
                      "<PARAM id='rising' max='10'/><PARAM id='mixed' max='10' default='5'/><PARAM id='mean' max='10'/>"
                      "<PARAM_MULTI_LINK from='one;two;three' to='rising' mux_function='&lt;'/>"
                      "<PARAM_MULTI_LINK from='one;three;two' to='mixed' mux_function='&lt;'/>"
                      "<PARAM_MULTI_LINK from='one;two;three' to='mean'/>"));
    EXPECT_EQ(1.0, Value("rising"));
    EXPECT_EQ(0.0, Value("mixed"));
    EXPECT_EQ(2.0, Value("mean"));
}

TEST_F(MultiLinkElementTest, ASourceBelowTriggerMinIsNotPassedOn)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='1' default='0.8'/><PARAM id='t' max='1'/>"
                      "<PARAM_MULTI_LINK from='a' to='t' trigger_min='0.5'/>"));
    EXPECT_EQ(0.8, Value("t"));
    Param("a").SetValue(0.4);
    // A source under the minimum leaves the target at its last value instead of clearing or
    // clamping it.
    EXPECT_EQ(0.8, Value("t"));
    Param("a").SetValue(0.6);
    EXPECT_EQ(0.6, Value("t"));
}

TEST_F(MultiLinkElementTest, StringsAreJoinedByTheSeparator)
{
    // Parts follow the order of the from list, and without a separator nothing is put between
    // them.
    ASSERT_TRUE(Parse("<STRING id='x' default='left'/><STRING id='y' default='right'/>"
                      "<STRING id='joined'/><STRING id='glued'/>"
                      "<STRING_MULTI_LINK from='x;y' to='joined' separator=', '/>"
                      "<STRING_MULTI_LINK from='x;y' to='glued'/>"));
    EXPECT_STREQ("left, right", Find<DataModel::IConstCaptureString>("joined")->GetValue());
    EXPECT_STREQ("leftright", Find<DataModel::IConstCaptureString>("glued")->GetValue());
}

TEST_F(MultiLinkElementTest, CurvesCombineByTheirOperation)
{
    // Curves default to a sum, unlike parameters, whose default is the mean and would give 2.5
    // here.
    ASSERT_TRUE(Parse("<CURVE id='p' y_default='2'/><CURVE id='q' y_default='3'/>"
                      "<CURVE id='sum'/><CURVE id='product'/>"
                      "<CURVE_MULTI_LINK from='p;q' to='sum'/><CURVE_MULTI_LINK from='p;q' to='product' mux_function='*'/>"));
    EXPECT_EQ(5.0, Find<DataModel::IConstCaptureCurve>("sum")->GetValue().GetValue(1.0));
    EXPECT_EQ(6.0, Find<DataModel::IConstCaptureCurve>("product")->GetValue().GetValue(1.0));
}

TEST_F(MultiLinkElementTest, AnEmptyItemIsReportedWhileTheOthersConnect)
{
    EXPECT_FALSE(Parse("<PARAM id='a' max='10' default='2'/><PARAM id='b' max='10' default='6'/>"
                       "<PARAM id='t' max='10'/><PARAM_MULTI_LINK from='a;;b' to='t'/>"));
    // The id in the message is blank because the empty item is looked up like any other, whereas
    // the first pass over a requires list drops empty items.
    EXPECT_EQ(std::vector<std::string>(
                  {"PARAM_MULTI_LINK (line 1): : Unknown identifier (object does not exist).",
                   "Fatal error: model parsing failed"}),
              Errors());
    // The empty item does not count as a source: (2 + 6) / 2 is 4, while dividing by three would
    // not be.
    EXPECT_EQ(4.0, Value("t"));
}

TEST_F(MultiLinkElementTest, AMultiLinkWithoutAnEndStaysUnconnected)
{
    EXPECT_FALSE(Parse("<PARAM id='a' max='10' default='2'/><PARAM_MULTI_LINK id='m' from='a'/>"));
    // The link object and its enabled parameter exist even though it has no target and the parse
    // fails.
    EXPECT_EQ(1.0, Value("m.enabled"));
    EXPECT_EQ(std::vector<std::string>(
                  {"PARAM_MULTI_LINK: invalid link, missing to attribute.", "Fatal error: model parsing failed"}),
              Errors());
}

} // namespace
} // namespace Orrin::AppEngine
