/*
 * Checks the objects that parameter, string, curve and surface elements build, and the messages
 * logged when an element is refused. Most tests hand model text to Parse, which creates objects as
 * elements are read and resolves the names in formulas afterwards, then look the objects up by id
 * and change inputs to see the results follow. A few call the factory's Start handlers directly
 * and finish with EndModel, which does the linking. Two tests build models whose naive evaluation
 * would take about 2^40 steps and try them in a child process first. The last one reads one model
 * under two locales and compares the numbers.
 */
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"
#include "math/function.h"
#include "tests/core/comma_locale.h"
#include "tests/skin/model_elements_test_support.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::CModelElementsFixture;

TEST(ModelElementMessagesTest, EachRefusedElementLogsItsOwnMessage)
{
    struct Case
    {
        const char* element;
        const char* message;
    };
    // Columns count from 1, and an error at the end of the text points one past the last
    // character: '1+' has two characters, so column 3. When both ends of a link are missing, the
    // 'to' side is reported first, and for a connection id2 comes before id1. Rows that test a
    // later check first define the objects the earlier checks need, such as the curve 'c' in front
    // of its CURVE_VALUE_PARAM.
    const Case cases[] = {
        {"<PARAM/>", "Cannot create parameter, id field is empty."},
        {"<PARAM id=''/>", "Cannot create parameter, id field is empty."},
        {"<FORMULA_PARAM formula='1'/>", "Cannot create param, id field is empty."},
        {"<FORMULA_PARAM id='f' formula='1+'/>", "Cannot create param, invalid formula. Syntax error at the end of the text (column 3)."},
        {"<FORMULA_PARAM id='f' formula='y~'/>", "Cannot create param, invalid formula. Unexpected character '~' (column 2)."},
        {"<FORMULA_PARAM id='f'/>", "Cannot create param, invalid formula."},
        {"<PARAM_ANIMATOR id='a'/>", "Cannot create parameter animator, id or param_id field is empty."},
        {"<PARAM_ANIMATOR param_id='p'/>", "Cannot create parameter animator, id or param_id field is empty."},
        {"<STRING/>", "Cannot create string, id field is empty."},
        {"<CURVE/>", "Cannot create curve, id field is empty."},
        {"<FORMULA_CURVE formula='x'/>", "Cannot create curve, id field is empty."},
        {"<CURVE_FROM_PARAM_OVER_TIME param_id='p'/>", "Cannot create curve, id field is empty."},
        {"<CURVE_VALUE_PARAM curve_id='c'/>", "Cannot create curve, id field is empty."},
        {"<FORMULA_CURVE id='c' formula='x*'/>", "Cannot create curve, invalid formula. Syntax error at the end of the text (column 3)."},
        {"<CURVE id='c'/><CURVE_VALUE_PARAM id='v' curve_id='c'/>", "Cannot create curve, an id field is missing."},
        {"<SURFACE/>", "Cannot create surface, id field is empty."},
        {"<FORMULA_SURFACE formula='x+y'/>", "Cannot create surface, id field is empty."},
        {"<SURFACE_FROM_CURVE_OVER_TIME curve_id='c'/>", "Cannot create surface, id field is empty."},
        {"<SURFACE_VALUE_PARAM surface_id='s'/>", "Cannot create surface, id field is empty."},
        {"<FORMULA_SURFACE id='s' formula='(x'/>",
         "Cannot create surface, invalid formula. Missing ')' before the end of the text (column 3)."},
        {"<PARAM id='p'/><SURFACE id='s'/><SURFACE_VALUE_PARAM id='v' surface_id='s' x_param_id='p'/>",
         "Cannot create surface, an id field is missing."},
        {"<PARAM id='b'/><PARAM_LINK to='b'/>", "PARAM_LINK: invalid link, missing from attribute."},
        {"<PARAM_LINK/>", "PARAM_LINK: invalid link, missing to attribute."},
        {"<PARAM id='a'/><PARAM_LINK from='a'/>", "PARAM_LINK: invalid link, missing to attribute."},
        {"<STRING_LINK from=''/>", "STRING_LINK: invalid link, missing to attribute."},
        {"<PARAM id='b'/><PARAM_CONNECTION id2='b'/>", "PARAM_CONNECTION: invalid connection, missing id1 attribute."},
        {"<PARAM_CONNECTION/>", "PARAM_CONNECTION: invalid connection, missing id2 attribute."},
        {"<PARAM id='a'/><PARAM id='b'/><PARAM_LINK from='a' to='b' formula='x+'/>",
         "Cannot create curve for link, invalid formula. Syntax error at the end of the text (column 3)."},
        {"<PARAM id='a'/><PARAM id='b'/><PARAM_MULTI_LINK from='a' to='b' formula='x+'/>",
         "Cannot create curve for link, invalid formula. Syntax error at the end of the text (column 3)."},
        {"<STRING id='t'/><STRING_MULTI_LINK to='t'/>", "STRING_MULTI_LINK: invalid link, missing from attribute."},
    };
    for (const Case& c : cases)
    {
        // A new fixture for each row, because the rows reuse ids such as 'a', 'c' and 's' and the
        // log must hold the messages of one element only.
        CModelElementsFixture f;
        EXPECT_FALSE(f.Parse(c.element)) << c.element;
        const std::vector<std::string> errors = f.Errors();
        // The element's own message, and nothing else but the parse's verdict.
        ASSERT_EQ(2u, errors.size()) << c.element << ": " << (errors.empty() ? "" : errors[0]);
        EXPECT_EQ(c.message, errors[0]) << c.element;
        EXPECT_EQ("Fatal error: model parsing failed", errors[1]) << c.element;
    }
}

TEST(ModelElementMessagesTest, AnUnrequiredIdentifierBuildsNothingAndSucceeds)
{
    using CHandler = bool (CSkinModelFactory::*)(const Containers::IConstNamedAttributes&);
    // Pairs a Start handler with attributes that would be enough to get past its empty-id check,
    // so a false result could not be blamed on a missing id.
    struct Case
    {
        CHandler handler;
        Containers::CNamedAttributes attributes;
    };
    const Case cases[] = {
        {&CSkinModelFactory::StartParam, Attributes({{"id", "x"}})},
        {&CSkinModelFactory::StartFormulaParam, Attributes({{"id", "x"}, {"formula", "a+1"}})},
        {&CSkinModelFactory::StartParamAnimator, Attributes({{"id", "x"}, {"param_id", "p"}})},
        {&CSkinModelFactory::StartString, Attributes({{"id", "x"}})},
        {&CSkinModelFactory::StartCurve, Attributes({{"id", "x"}})},
        {&CSkinModelFactory::StartFormulaCurve, Attributes({{"id", "x"}, {"formula", "x*2"}})},
        {&CSkinModelFactory::StartCurveFromParamOverTime, Attributes({{"id", "x"}, {"param_id", "p"}})},
        {&CSkinModelFactory::StartCurveValueParam, Attributes({{"id", "x"}})},
        {&CSkinModelFactory::StartSurface, Attributes({{"id", "x"}})},
        {&CSkinModelFactory::StartFormulaSurface, Attributes({{"id", "x"}, {"formula", "x*y"}})},
        {&CSkinModelFactory::StartSurfaceFromCurveOverTime, Attributes({{"id", "x"}, {"curve_id", "c"}})},
        {&CSkinModelFactory::StartSurfaceValueParam, Attributes({{"id", "x"}})},
    };
    for (const Case& c : cases)
    {
        CModelElementsFixture f;
        // The id 'x' does not match this pattern, so each handler has to notice that the object is
        // not wanted.
        f.model.GetRequiredObjects()->AddPattern("other");
        // The parentheses around the member pointer are needed, since a call binds tighter than .*
        // does. The handler returns true because skipping an object is not a failure; false would
        // stop the parse.
        EXPECT_TRUE((f.factory.*c.handler)(c.attributes));
        EXPECT_EQ(0u, f.model.GetAllObjects()->GetCount());
        EXPECT_TRUE(f.Errors().empty());
        // Nothing queued either: linking finds nothing to report.
        EXPECT_TRUE(f.factory.EndModel());
        EXPECT_TRUE(f.Errors().empty());
    }
}

TEST(ModelElementMessagesTest, AStringWithADuplicateIdentifierStillSucceeds)
{
    CModelElementsFixture f;
    // The first definition wins and the second is logged as the single error. There is no 'model
    // parsing failed' entry after it, unlike for the refused elements above.
    EXPECT_TRUE(f.Parse("<STRING id='s' default='one'/><STRING id='s' default='two'/>"));
    ASSERT_EQ(1u, f.Errors().size());
    EXPECT_STREQ("one", f.Find<DataModel::IConstCaptureString>("s")->GetValue());
}

class ParamElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(ParamElementTest, AParamWithOnlyAnIdIsAContinuousZeroShownWithOneDecimal)
{
    ASSERT_TRUE(Parse("<PARAM id='p'/>"));
    // Looked up through the const interface, which formula parameters offer as well; the writable
    // one is found only for parameters that can be set.
    const auto* param = Find<DataModel::IConstCaptureParam>("p");
    ASSERT_NE(nullptr, param);
    EXPECT_EQ(DataModel::Objects::kParamTypeContinuous, param->GetInfo().GetType());
    EXPECT_EQ(0.0, param->GetInfo().GetMin());
    EXPECT_EQ(0.0, param->GetInfo().GetMax());
    EXPECT_EQ(0.0, param->GetValue());
    EXPECT_EQ("0.0", Text("p"));
}

TEST_F(ParamElementTest, ARefusedSecondParamOfOneIdLeavesNothingBoundToItsInfo)
{
    // The refused parameter's enumeration list and value format must not
    // outlive it bound to its info: the model's teardown would reach them.
    model.GetRequiredObjects()->AddPattern("*");
    // The result is left unchecked, as the test is about what remains in the model after the
    // second element is refused.
    Parse("<PARAM id='p' type='enumeration' enum_values='a;b'/>"
          "<PARAM id='p' type='enumeration' enum_values='c;d;e'/>");
    // Index 1 of 'a;b' is 'b'. Had the refused parameter's list taken over, the text would be 'd'.
    EXPECT_EQ("b", [&] {
        Param("p").SetValue(1.0);
        return Text("p");
    }());
    auto* list = Find<DataModel::ICaptureString>("p.enum_values");
    ASSERT_NE(nullptr, list);
    // The published list must still be tied to the surviving parameter: three entries have the
    // indices 0 to 2, so the maximum moves from 1 to 2.
    list->SetValue("x;y;z");
    EXPECT_EQ(2.0, Find<DataModel::IConstCaptureParam>("p")->GetInfo().GetMax());
}

TEST_F(ParamElementTest, OnlyFalseStopsClippingAndTheValueStartsAtTheDefault)
{
    ASSERT_TRUE(Parse("<PARAM id='plain' max='10' default='3'/>"
                      "<PARAM id='zero' max='10' default='3' clip_value='0'/>"
                      "<PARAM id='no' max='10' default='3' clip_value='no'/>"
                      "<PARAM id='false' max='10' default='3' clip_value='false'/>"));
    for (const char* id : {"plain", "zero", "no", "false"})
    {
        EXPECT_EQ(3.0, Value(id)) << id;
        // 25 lies above the maximum of 10, so it shows who clips. The texts '0' and 'no' do not
        // count as false here, and those two parameters end at 10 like the plain one.
        Param(id).SetValue(25.0);
    }
    EXPECT_EQ(10.0, Value("plain"));
    EXPECT_EQ(10.0, Value("zero"));
    EXPECT_EQ(10.0, Value("no"));
    EXPECT_EQ(25.0, Value("false"));
}

TEST_F(ParamElementTest, TheValueChangedScriptRunsAtEachChange)
{
    ASSERT_TRUE(Parse("<PARAM id='gain' max='10' on_value_changed_script='Update();'/>"));
    // The script is made once while parsing, with the parameter's id and the model file passed
    // along, and it has not run yet.
    ASSERT_EQ(1u, engines.scripts.size());
    EXPECT_EQ("Update();", engines.scripts[0].code);
    EXPECT_EQ("gain", engines.scripts[0].id);
    EXPECT_NE(std::string::npos, engines.scripts[0].file.find("model.xml"));
    EXPECT_EQ(0, engines.runs);

    // 0 to 4 is a change, 4 to 4 is not, and 4 to 5 is, which makes two runs for three calls.
    Param("gain").SetValue(4.0);
    Param("gain").SetValue(4.0);
    Param("gain").SetValue(5.0);
    EXPECT_EQ(2, engines.runs);
}

TEST_F(ParamElementTest, NoScriptIsMadeInPreCompileMode)
{
    // The handlers are called in the order of a parse: StartModel, the elements, EndModel. The
    // second argument turns on the pre-compile mode, in which the parameter is still built and can
    // be changed but its script is ignored.
    ASSERT_TRUE(factory.StartModel(Containers::CNamedAttributes(), true));
    model.GetRequiredObjects()->AddPattern("*");
    EXPECT_TRUE(factory.StartParam(Attributes({{"id", "gain"}, {"max", "1"}, {"on_value_changed_script", "x();"}})));
    EXPECT_TRUE(factory.EndModel());
    EXPECT_TRUE(engines.scripts.empty());
    Param("gain").SetValue(1.0);
    EXPECT_EQ(0, engines.runs);
}

TEST_F(ParamElementTest, AFormulaParamFollowsObjectsDefinedLaterInTheFile)
{
    // 'sum' comes before 'a' and 'b', so its names can only be resolved once the whole text has
    // been read. The value is 3*2+1 = 7, and 4*2+1 = 9 after the change.
    ASSERT_TRUE(Parse("<FORMULA_PARAM id='sum' formula='a*2+b' max='100'/>"
                      "<PARAM id='a' max='10' default='3'/><PARAM id='b' max='10' default='1'/>"));
    EXPECT_EQ(7.0, Value("sum"));
    EXPECT_EQ(100.0, Find<DataModel::IConstCaptureParam>("sum")->GetInfo().GetMax());
    Param("a").SetValue(4.0);
    EXPECT_EQ(9.0, Value("sum"));
    // Read-only: found as a parameter it is not.
    EXPECT_EQ(nullptr, Find<DataModel::ICaptureParam>("sum"));
}

TEST_F(ParamElementTest, AChangeReachingAFormulaAlongManyPathsIsNotToldOncePerPath)
{
    // Each level follows both parameters of the level below: 2^40 paths from
    // a0 to the top, written top first so that linking the lower levels
    // changes the upper ones already linked.
    constexpr int kLevels = 40;
    std::string body = "<PARAM id='a0' max='10'/><PARAM id='b0' max='10'/>";
    for (int i = 1; i <= kLevels; ++i)
    {
        const std::string below = std::to_string(i - 1);
        // The maximum leaves room for the top value of 2^39, about 5.5e11, which would otherwise
        // be clipped.
        const std::string sum = "' formula='a" + below + "+b" + below + "' max='1e15'/>";
        // Each level is put in front of the text so far, which gives the top-first order.
        body = "<FORMULA_PARAM id='a" + std::to_string(i) + sum + "<FORMULA_PARAM id='b" + std::to_string(i) + sum +
               body;
    }
    const auto run = [this, &body] {
        // A failed ASSERT leaves only this lambda, which is why the caller looks at HasFailure
        // afterwards.
        ASSERT_TRUE(Parse(body));
        int told = 0;
        Core::TCommandListener<Testing::CCountingCommand> listener(told);
        const std::string top = "a" + std::to_string(kLevels);
        // Attached after parsing, so the changes made while linking are not counted. It is removed
        // again before the listener goes out of scope.
        Find<DataModel::IConstCaptureParam>(top.c_str())->GetValueChangedEvent().AttachListener(&listener);
        Param("a0").SetValue(1.0);
        Find<DataModel::IConstCaptureParam>(top.c_str())->GetValueChangedEvent().RemoveListener(&listener);
        // With a0 = 1 and b0 = 0, level 1 holds 1 and every further level doubles it: 1, 2, 4 and
        // so on, so level 40 holds 2^39.
        EXPECT_EQ(std::ldexp(1.0, kLevels - 1), Value(top.c_str()));
        // Once for each of a0's two followers.
        EXPECT_EQ(2, told);
    };
    // A hang guard in a child process first.
    Orrin::Testing::ExpectToReturn(run, 60);
    // Runs in this process only if the child came back without a failure; otherwise the hang would
    // stop the whole test program.
    if (!HasFailure())
        run();
}

TEST_F(ParamElementTest, ACurveCallingTheOneBelowTwiceAtEveryLevelReadsAsNotANumber)
{
    // 2^40 calls for one value, read while linking.
    constexpr int kLevels = 40;
    // f0 adds 1 and each level applies the one below twice, so level n adds 2^n. f3(1) is
    // therefore 1 + 8 = 9 after only eight calls of f0, while f40 would need 2^40 of them.
    std::string body = "<FORMULA_CURVE id='f0' formula='x+1'/>";
    for (int i = 1; i <= kLevels; ++i)
    {
        const std::string below = "f" + std::to_string(i - 1);
        body += "<FORMULA_CURVE id='f" + std::to_string(i) + "' formula='" + below + "(" + below + "(x))'/>";
    }
    body += "<FORMULA_PARAM id='top' formula='f" + std::to_string(kLevels) +
            "(1)' max='1'/><FORMULA_PARAM id='low' formula='f3(1)' max='100'/>"
            // Linking hands top's value over, reading it.
            "<FORMULA_PARAM id='above' formula='top + low' max='100'/>";
    const auto run = [this, &body] {
        // Parsing succeeds: a value that is cut short is a warning, not an error.
        ASSERT_TRUE(Parse(body));
        EXPECT_EQ(9.0, Value("low"));
        // Tested with isnan because NaN does not compare equal even to itself. 'above' adds 9 to
        // the NaN of 'top' and so becomes NaN too.
        EXPECT_TRUE(std::isnan(Value("top")));
        EXPECT_TRUE(std::isnan(Value("above")));
        std::vector<std::string> warnings;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
            if (log.GetMessage(i).type == Core::IMessageLog::kWarning)
                warnings.emplace_back(log.GetMessage(i).text);
        // One warning for the whole model, although two parameters ended up without a number.
        ASSERT_EQ(1u, warnings.size());
        EXPECT_NE(std::string::npos, warnings[0].find("FORMULA_PARAM"));
        EXPECT_NE(std::string::npos, warnings[0].find(CSkinModelFactory::CutValueMessage()));
        EXPECT_EQ(std::vector<std::string>{}, Errors());
    };
    Orrin::Testing::ExpectToReturn(run, 60);
    if (!HasFailure())
        run();
}

TEST_F(ParamElementTest, AFormulaNamingAMissingObjectIsReportedWhenLinking)
{
    // The parameter is created when its element is read and the unknown name is found only when
    // linking, so 'f' stays in the model although the parse fails.
    EXPECT_FALSE(Parse("<FORMULA_PARAM id='f' formula='ghost+1'/>"));
    EXPECT_TRUE(HasError("FORMULA_PARAM (line 1): ghost: Unknown identifier (object does not exist)."));
    EXPECT_NE(nullptr, Find<DataModel::IConstCaptureParam>("f"));
}

TEST_F(ParamElementTest, AnAnimatorDrivesItsTargetOverAQuarterSecondByDefault)
{
    ASSERT_TRUE(Parse("<PARAM id='target' max='10'/><PARAM_ANIMATOR id='anim' param_id='target'/>"
                      "<PARAM id='other' max='10'/>"
                      "<PARAM_ANIMATOR id='quick' param_id='other' duration_ms='0' type='integer'/>"));
    EXPECT_EQ(10.0, Find<DataModel::IConstCaptureParam>("anim")->GetInfo().GetMax());
    // The animator takes the new value at once, and its target moves only as time is ticked.
    Param("anim").SetValue(10.0);
    EXPECT_EQ(10.0, Value("anim"));
    EXPECT_EQ(0.0, Value("target"));
    // Half of the default 250 ms. Only the bounds are checked, so the shape of the movement stays
    // free; the second tick of 125 ms completes it.
    time.Tick(125);
    EXPECT_GT(Value("target"), 0.0);
    EXPECT_LT(Value("target"), 10.0);
    time.Tick(125);
    EXPECT_EQ(10.0, Value("target"));

    EXPECT_EQ(DataModel::Objects::kParamTypeInteger, Find<DataModel::IConstCaptureParam>("quick")->GetInfo().GetType());
    // With a duration of 0 the value is passed on without any tick.
    Param("quick").SetValue(6.0);
    EXPECT_EQ(6.0, Value("other"));
}

TEST_F(ParamElementTest, AStringHoldsItsDefault)
{
    ASSERT_TRUE(Parse("<STRING id='title' default='Hello' name='Title'/><STRING id='empty'/>"));
    const auto* title = Find<DataModel::IConstCaptureString>("title");
    ASSERT_NE(nullptr, title);
    EXPECT_STREQ("Hello", title->GetValue());
    EXPECT_STREQ("Title", title->GetObjectInfo().GetName());
    // Without a default the value is an empty string and not null, which EXPECT_STREQ would tell
    // apart.
    EXPECT_STREQ("", Find<DataModel::IConstCaptureString>("empty")->GetValue());
}

TEST_F(ParamElementTest, PersistentAndExposedAttributesReachTheModel)
{
    // The two attributes end up in different places: persistent objects are found by id, while
    // exposed ones are matched as patterns. Both 'true' and '1' switch an attribute on.
    ASSERT_TRUE(Parse("<PARAM id='kept' persistent='true'/><STRING id='shown' exposed='1'/><PARAM id='plain'/>"));
    EXPECT_NE(nullptr, model.GetPersistentObjects()->Find("kept"));
    EXPECT_EQ(nullptr, model.GetPersistentObjects()->Find("plain"));
    EXPECT_TRUE(model.GetExposedPatterns()->Matches("shown"));
    EXPECT_FALSE(model.GetExposedPatterns()->Matches("plain"));
}

class CurveElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(CurveElementTest, AFreeCurveHoldsItsYDefaultAndASurfaceItsZDefault)
{
    ASSERT_TRUE(Parse("<CURVE id='c' y_default='0.5' y_max='1' x_unit='Hz'/>"
                      "<SURFACE id='s' z_max='4' z_default='2.5'/>"));
    const auto* curve = Find<DataModel::IConstCaptureCurve>("c");
    ASSERT_NE(nullptr, curve);
    // A curve without a formula is constant, so it gives y_default at any x, on both sides of
    // zero.
    EXPECT_EQ(0.5, curve->GetValue().GetValue(-3.0));
    EXPECT_EQ(0.5, curve->GetValue().GetValue(7.0));
    EXPECT_STREQ("Hz", curve->GetInfo().GetXParamInfo().GetUnit());
    EXPECT_EQ(1.0, curve->GetInfo().GetYParamInfo().GetMax());
    const auto* surface = Find<DataModel::IConstCaptureSurface>("s");
    ASSERT_NE(nullptr, surface);
    EXPECT_EQ(2.5, surface->GetValue().GetValue(1.0, 2.0));
    EXPECT_EQ(4.0, surface->GetInfo().GetZParamInfo().GetMax());
}

TEST_F(CurveElementTest, APublishedAxisListKeepsEditingTheCurvesAxis)
{
    ASSERT_TRUE(Parse("<CURVE id='c' x_type='enumeration' x_enum_values='low;mid;high'/>"));
    const auto* curve = Find<DataModel::IConstCaptureCurve>("c");
    ASSERT_NE(nullptr, curve);
    // An axis of three names runs over the indices 0 to 2. The fourth name set below through the
    // published string raises the maximum to 3 on the same curve.
    EXPECT_EQ(2.0, curve->GetInfo().GetXParamInfo().GetMax());
    auto* list = Find<DataModel::ICaptureString>("c.x_enum_values");
    ASSERT_NE(nullptr, list);
    list->SetValue("low;mid;high;top");
    EXPECT_EQ(3.0, curve->GetInfo().GetXParamInfo().GetMax());
}

TEST_F(CurveElementTest, FormulaCurvesTakeTheirVariablesAndBindTheCurvesTheyCall)
{
    // 'shifted' and 's' call g, k and h before those are defined, so the calls are bound when
    // linking. The argument names are chosen per formula and are not looked up as objects.
    ASSERT_TRUE(Parse("<FORMULA_CURVE id='double' variable='t' formula='2*t'/>"
                      "<FORMULA_CURVE id='shifted' variable='t' formula='g(t)+k'/>"
                      "<CURVE id='g' y_default='0.5'/><PARAM id='k' max='10' default='1'/>"
                      "<FORMULA_SURFACE id='s' x_variable='u' y_variable='v' formula='u*v+h(u,v)'/>"
                      "<SURFACE id='h' z_default='3'/>"));
    const auto* doubled = Find<DataModel::IConstCaptureCurve>("double");
    ASSERT_NE(nullptr, doubled);
    EXPECT_EQ(3.0, doubled->GetValue().GetValue(1.5));
    EXPECT_EQ(-8.0, doubled->GetValue().GetValue(-4.0));
    const auto* shifted = Find<DataModel::IConstCaptureCurve>("shifted");
    EXPECT_EQ(1.5, shifted->GetValue().GetValue(9.0));
    // The call must reach the function g holds now, not a copy from linking: 0.5 + 1 = 1.5 before,
    // and 2*9 + 1 = 19 once g doubles its argument.
    Find<DataModel::ICaptureCurve>("g")->SetValue(doubled->GetValue());
    EXPECT_EQ(19.0, shifted->GetValue().GetValue(9.0));
    const auto* surface = Find<DataModel::IConstCaptureSurface>("s");
    ASSERT_NE(nullptr, surface);
    // 2*3 plus the constant 3 of h.
    EXPECT_EQ(9.0, surface->GetValue().GetValue(2.0, 3.0));
}

TEST_F(CurveElementTest, ACurveOverTimeSpansFiveSecondsAndPublishesItsPause)
{
    ASSERT_TRUE(Parse("<PARAM id='level' max='1' default='0.25'/>"
                      "<CURVE_FROM_PARAM_OVER_TIME id='trace' param_id='level' name='Trace'/>"
                      "<CURVE_FROM_PARAM_OVER_TIME id='held' param_id='level' paused='1' duration_ms='2000'/>"
                      "<SURFACE_FROM_CURVE_OVER_TIME id='history' curve_id='trace' paused='true'/>"));
    const auto* trace = Find<DataModel::IConstCaptureCurve>("trace");
    ASSERT_NE(nullptr, trace);
    // The x axis is time in seconds ending at 0, so the default of five seconds starts at -5 and
    // duration_ms='2000' starts at -2. The y range comes from the parameter that is followed.
    EXPECT_EQ(-5.0, trace->GetInfo().GetXParamInfo().GetMin());
    EXPECT_EQ(0.0, trace->GetInfo().GetXParamInfo().GetMax());
    EXPECT_STREQ("Trace", trace->GetObjectInfo().GetName());
    EXPECT_EQ(1.0, trace->GetInfo().GetYParamInfo().GetMax());
    EXPECT_EQ(-2.0, Find<DataModel::IConstCaptureCurve>("held")->GetInfo().GetXParamInfo().GetMin());
    EXPECT_EQ(-5.0, Find<DataModel::IConstCaptureSurface>("history")->GetInfo().GetXParamInfo().GetMin());

    // The pause state is a parameter of its own, named after the object with '.paused' added. It
    // can be written later, and 0 means running.
    EXPECT_EQ("running", Text("trace.paused"));
    EXPECT_EQ("paused", Text("held.paused"));
    EXPECT_EQ("paused", Text("history.paused"));
    Param("held.paused").SetValue(0.0);
    EXPECT_EQ("running", Text("held.paused"));
}

TEST_F(CurveElementTest, ValueParamsReadTheirFunctionAtTheirParameters)
{
    // The parse fails because 'half' names no x_param_id, but the elements around it are still
    // built and linked. The values below depend on that.
    EXPECT_FALSE(Parse("<FORMULA_CURVE id='c' formula='x*x' y_max='100'/><PARAM id='x' max='10' default='3'/>"
                       "<CURVE_VALUE_PARAM id='cv' curve_id='c' x_param_id='x'/>"
                       "<CURVE_VALUE_PARAM id='half' curve_id='c'/>"
                       "<FORMULA_SURFACE id='s' formula='x-y'/><PARAM id='y' max='10' default='1'/>"
                       "<SURFACE_VALUE_PARAM id='sv' surface_id='s' x_param_id='x' y_param_id='y'/>"));
    // 3*3 = 9 and 3-1 = 2; with x at 4 they become 16 and 3. The maximum of 'cv' is the y_max of
    // its curve.
    EXPECT_EQ(9.0, Value("cv"));
    EXPECT_EQ(100.0, Find<DataModel::IConstCaptureParam>("cv")->GetInfo().GetMax());
    EXPECT_EQ(2.0, Value("sv"));
    Param("x").SetValue(4.0);
    EXPECT_EQ(16.0, Value("cv"));
    EXPECT_EQ(3.0, Value("sv"));
    // Registered, though its element failed.
    EXPECT_NE(nullptr, Find<DataModel::IConstCaptureParam>("half"));
    EXPECT_EQ(std::vector<std::string>({"Cannot create curve, an id field is missing.",
                                        "Fatal error: model parsing failed"}),
              Errors());
}

TEST(ModelFileLocaleTest, AModelReadUnderACommaLocaleGivesTheNumbersOfTheCLocale)
{
    // Puts decimal numbers in many places where text is turned into a number or back: plain
    // attributes, a defined element type, formulas, a value format, a link, and a variable whose
    // result 1/4 is inserted into an attribute. Under a comma locale the C library's own
    // conversions stop at the point and would read 0.75 as 0.
    const std::string body =
        "<DEFINE><HALF_CURVE base_type='CURVE' y_default='0.5'/></DEFINE><VARIABLE id='Q' formula='1/4'/>"
        "<PARAM id='p' min='-1.5' max='2.25' default='0.75' value_format='.3'/>"
        "<FORMULA_PARAM id='f' formula='p*1.5+0.125' max='10'/>"
        "<HALF_CURVE id='c'/><FORMULA_CURVE id='g' formula='x*0.5'/>"
        "<PARAM id='q' max='1' default='$Q$'/><PARAM id='t' max='1'/>"
        "<PARAM_MULTI_LINK from='q' to='t' trigger_min='0.125' formula='x*1.5'/>";
    struct SNumbers
    {
        double p, pMin, pMax, f, c, g, q, t;
        std::string text;
    };
    const auto read = [&body]() {
        // Built inside the lambda, so that all of the reading happens under the locale in force at
        // the call.
        CModelElementsFixture f;
        EXPECT_TRUE(f.Parse(body));
        EXPECT_TRUE(f.Errors().empty()) << (f.Errors().empty() ? "" : f.Errors()[0]);
        const auto* p = f.Find<DataModel::IConstCaptureParam>("p");
        const auto* c = f.Find<DataModel::IConstCaptureCurve>("c");
        const auto* g = f.Find<DataModel::IConstCaptureCurve>("g");
        // The lambda returns a value, so ASSERT cannot be used here. The zeros returned instead
        // fail the comparisons below rather than crash on a null pointer.
        if (p == nullptr || c == nullptr || g == nullptr)
            return SNumbers{};
        return SNumbers{p->GetValue(),  p->GetInfo().GetMin(),    p->GetInfo().GetMax(),
                        f.Value("f"),   c->GetValue().GetValue(1), g->GetValue().GetValue(3),
                        f.Value("q"),   f.Value("t"),             f.Text("p")};
    };
    const SNumbers inC = read();
    // Exact comparison works because the decimals in the model are binary fractions: 0.75*1.5 +
    // 0.125 is exactly 1.25, and 0.25*1.5 exactly 0.375.
    EXPECT_EQ(0.75, inC.p);
    EXPECT_EQ(-1.5, inC.pMin);
    EXPECT_EQ(2.25, inC.pMax);
    EXPECT_EQ(1.25, inC.f);
    EXPECT_EQ(0.5, inC.c);
    EXPECT_EQ(1.5, inC.g);
    EXPECT_EQ(0.25, inC.q);
    EXPECT_EQ(0.375, inC.t);
    EXPECT_EQ("0.750", inC.text);

    // Switched on only after the first reading, which serves as the reference.
    Orrin::Testing::CCommaLocaleScope comma;
    // Skipping leaves the test here, but the checks of the first reading have already been made.
    if (!comma.IsActive())
        GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const SNumbers inComma = read();
    EXPECT_EQ(inC.p, inComma.p);
    EXPECT_EQ(inC.pMin, inComma.pMin);
    EXPECT_EQ(inC.pMax, inComma.pMax);
    EXPECT_EQ(inC.f, inComma.f);
    EXPECT_EQ(inC.c, inComma.c);
    EXPECT_EQ(inC.g, inComma.g);
    EXPECT_EQ(inC.q, inComma.q);
    EXPECT_EQ(inC.t, inComma.t);
    EXPECT_EQ(inC.text, inComma.text);
}

} // namespace
} // namespace Orrin::AppEngine
