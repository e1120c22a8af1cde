/*
 * Checks which object ids a first pass over a model document collects, before objects are built.
 * The tests write a small XML file, run the factory over it, then ask the model's required and
 * exposed lists whether an id matches. A table covers the element kinds one row at a time, and
 * further tests cover exposure and the model's name. The last test runs a full parse to show what
 * an object that nothing requires costs a formula that uses it.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CModelElementsFixture;

class DeclarationPassTest : public ::testing::Test, public CModelElementsFixture
{
public:
    // The closing tag is appended here, so root must be an opening tag alone; a test passes its
    // own to add attributes such as an id.
    bool PreParse(const std::string& body, const char* root = "<MODEL>")
    {
        const std::string path = folder.WriteFile("model.xml", root + body + "</MODEL>");
        return factory.PreParseModel(path.c_str());
    }
    bool Required(const char* id) { return model.GetRequiredObjects()->Matches(id); }
    bool Exposed(const char* id) { return model.GetExposedPatterns()->Matches(id); }
};

TEST_F(DeclarationPassTest, EachElementRequiresWhatItNames)
{
    struct Case
    {
        const char* body;
        std::vector<const char*> required;
        std::vector<const char*> notRequired;
    };
    // Naming an id does not always require it. A link without its other end requires nothing, and
    // neither does a formula that fails to parse, such as 'a +'. A quoted function argument is
    // literal text, while a lone quote counts as an id. Empty items in a list are dropped. An
    // element's own id is required only when it is exposed or persistent. A curve's formula
    // contributes just its variable and a surface's omits x and y, so 'x * y + k' yields k.
    const std::vector<Case> cases = {
        {"<PARAM_LINK from='a' to='b'/><CURVE_LINK from='c' to='d'/><PROPERTY_LINK from='e' to='f'/>",
         {"a", "b", "c", "d", "e", "f"},
         {}},
        {"<PARAM_LINK from='a'/>", {}, {"a"}},
        {"<PARAM_MULTI_LINK from='a;b' to='c'/><STRING_MULTI_LINK from='s' to='t;u'/>",
         {"a", "b", "c", "s", "t", "u"},
         {}},
        {"<PARAM_CONNECTION id1='a' id2='b'/>", {"a", "b"}, {}},
        {"<PARAM id='p' exposed='true'/><STRING id='s' persistent='1'/><CURVE id='c'/>", {"p", "s"}, {"c"}},
        {"<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl' arg_url=\"'http://x'\"/>", {}, {"f", "http://x"}},
        {"<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl' arg_url='url'/>", {"url"}, {"f"}},
        {"<FUNCTION_INVOKE_ACTION id='f' function='OpenUrl' arg_url=\"'\"/>", {"'"}, {}},
        {"<ACTION type='Script' id='s' requires='a;;b'/>", {"a", "b"}, {"s", ""}},
        {"<ACTION_TRIGGER action_id='x' event_id='e1' event_ids='e2;e3' condition_formula='g * curve(2)'"
         " requires='r'/>",
         {"x", "e1", "e2", "e3", "g", "curve", "r"},
         {}},
        {"<PARAM_ANIMATOR id='a' param_id='p'/><CURVE_FROM_PARAM_OVER_TIME id='c' param_id='q' persistent='1'/>",
         {"p", "q", "c"},
         {"a"}},
        {"<CURVE_VALUE_PARAM id='v' curve_id='c' x_param_id='x'/>", {"c", "x"}, {"v"}},
        {"<SURFACE_FROM_CURVE_OVER_TIME id='s' curve_id='c'/>", {"c"}, {"s"}},
        {"<SURFACE_VALUE_PARAM id='v' surface_id='s' x_param_id='x' y_param_id='y'/>", {"s", "x", "y"}, {"v"}},
        {"<FORMULA_PARAM id='f' formula='a + b'/>", {"a", "b"}, {"f"}},
        {"<FORMULA_PARAM formula='a +'/>", {}, {"a"}},
        {"<FORMULA_CURVE id='c' variable='t' formula='t + x'/>", {"t"}, {"x", "c"}},
        {"<FORMULA_SURFACE id='s' formula='x * y + k'/>", {"k"}, {"x", "y"}},
        {"<PARAM_SELECTOR id='s' param_ids='a;b'/><CONST_PROPERTY_SELECTOR id='t' object_ids='c'/>",
         {"a", "b", "c"},
         {"s", "t"}},
        {"<STRING_SELECTOR id='s' string_ids='a' param_ids='b'/>", {"a", "b"}, {"s"}},
        {"<PERSISTENT_PARAMS param_ids='a' object_ids='b'/><REQUIRED_OBJECTS object_ids='c' param_ids='d'/>",
         {"a", "b", "c", "d"},
         {}},
        {"<GROUP id='g' object_ids='a;b*'/>", {"a", "b7"}, {"g"}},
        {"<SCRIPT requires='a;b'/>", {"a", "b"}, {}},
        {"<TIMER id='t'/><WORKER_MODEL id='w'/>", {}, {"t", "t.elapsed", "w"}},
    };
    for (const Case& test : cases)
    {
        // The rows reuse ids such as a and b, so each needs its own model; otherwise one row's
        // requirements would satisfy or break the next.
        CModelElementsFixture fixture;
        // The extra id zz appears in no row, so the required list holds an unrelated entry even
        // when the row itself contributes nothing.
        const std::string path = fixture.folder.WriteFile("model.xml", "<MODEL>" + std::string(test.body) +
                                                                           "<REQUIRED_OBJECTS object_ids='zz'/></MODEL>");
        // The pass succeeds even for the malformed formula row; bad formulas only add no ids here.
        EXPECT_TRUE(fixture.factory.PreParseModel(path.c_str())) << test.body;
        for (const char* id : test.required)
            EXPECT_TRUE(fixture.model.GetRequiredObjects()->Matches(id)) << test.body << ": " << id;
        for (const char* id : test.notRequired)
            EXPECT_FALSE(fixture.model.GetRequiredObjects()->Matches(id)) << test.body << ": " << id;
    }
}

TEST_F(DeclarationPassTest, ExposedElementsAreExposedAndPersistentOnesAreNot)
{
    ASSERT_TRUE(PreParse("<PARAM id='p' exposed='true'/><PARAM id='q' persistent='1'/>"
                         "<EXPOSED_OBJECTS object_ids='e'/><SCRIPT requires='s'/>"
                         "<ACTION type='Script' id='a' requires='r'/>"));
    EXPECT_TRUE(Exposed("p"));
    // A persistent element is required, as the table shows, yet that does not make it exposed.
    EXPECT_FALSE(Exposed("q"));
    EXPECT_TRUE(Required("e"));
    EXPECT_TRUE(Exposed("e"));
    EXPECT_TRUE(Exposed("s"));
    EXPECT_TRUE(Exposed("r"));
}

TEST_F(DeclarationPassTest, AModelWithoutIdLosesItsName)
{
    model.SetName("old");
    ASSERT_TRUE(PreParse("", "<MODEL>"));
    EXPECT_STREQ("", model.GetName());
    // The same factory and model are reused, so a second pass replaces the name left by the first.
    ASSERT_TRUE(PreParse("", "<MODEL id='named'>"));
    EXPECT_STREQ("named", model.GetName());
}

TEST_F(DeclarationPassTest, AFormulaCurveOverAnotherVariableBuildsXOnlyWhenSomethingElseRequiresIt)
{
    // Only c is required explicitly, and through its variable it brings in t. The x in the formula
    // is not collected, so the declared parameter x is skipped and the formula then fails to
    // resolve it.
    const std::string path = folder.WriteFile(
        "model.xml", "<MODEL><PARAM id='t' max='9' default='2'/><PARAM id='x' max='9' default='5'/>"
                     "<FORMULA_CURVE id='c' variable='t' formula='t + x'/><REQUIRED_OBJECTS object_ids='c'/></MODEL>");
    ASSERT_FALSE(factory.ParseModel(path.c_str(), true));
    EXPECT_NE(nullptr, model.GetAllObjects()->FindObject("t"));
    EXPECT_EQ(nullptr, model.GetAllObjects()->FindObject("x"));
    EXPECT_TRUE(HasError("FORMULA_CURVE (line 1): x: Unknown identifier (object does not exist)."));
}

} // namespace
} // namespace Orrin::AppEngine
