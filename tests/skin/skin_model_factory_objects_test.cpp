/*
 * Runs small XML models through the skin model factory and checks what group, selector and
 * persistence elements leave in the model. The fixtures take the model, the factory, the parse
 * helper and the lookups by identifier from CModelElementsFixture. A test usually parses first,
 * then reads members or values, and may change the model afterwards to see whether the result
 * follows. Two tests go without XML and drive CGroupModelListener directly.
 */
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/objects_group.h"
#include "skin/group_model_listener.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::CModelElementsFixture;

class GroupElementTest : public ::testing::Test, public CModelElementsFixture
{
public:
    const DataModel::IConstObjectsGroup* Group(const char* id)
    {
        // An unknown identifier gives null. The static_cast is right because the GUID asked for
        // and the cast target name the same interface, so change them together.
        Runtime::IDynamicObject* object = model.GetAllObjects()->FindObject(id);
        if (object == nullptr)
            return nullptr;
        return static_cast<const DataModel::IConstObjectsGroup*>(
            object->GetConstMember(Runtime::GetInterfaceGUID<DataModel::IConstObjectsGroup>()));
    }
    bool HasMember(const char* group, const char* name)
    {
        const DataModel::IConstObjectsGroup* found = Group(group);
        // A group that was never built also counts as not having the member, so an EXPECT_FALSE on
        // this helper needs an EXPECT_TRUE on the same group beside it.
        return found != nullptr && found->GetConstMembers().Find(name) != nullptr;
    }
    void AddParam(const char* id) { model.AddParam(id, new DataModel::Objects::CCaptureParam, nullptr, 1); }
};

TEST_F(GroupElementTest, AliasesGoByPositionAndMissingOnesKeepTheIdentifier)
{
    // Two identifiers share one alias: a pairs with x, while b has no partner and stays b.
    ASSERT_TRUE(Parse("<PARAM id='a'/><PARAM id='b'/><GROUP id='g' object_ids='a;b' object_aliases='x' name='G'/>"));
    EXPECT_TRUE(HasMember("g", "x"));
    EXPECT_TRUE(HasMember("g", "b"));
    EXPECT_FALSE(HasMember("g", "a"));
    EXPECT_STREQ("G", Group("g")->GetInfo().GetName());
}

TEST_F(GroupElementTest, APatternFollowsObjectsAddedAndRemovedLater)
{
    // Matching is case sensitive: knob* takes knob1 and leaves Knob2, and Knob* does the reverse.
    // With alias k* the matched 1 gives k1.
    ASSERT_TRUE(Parse("<PARAM id='knob1'/><PARAM id='Knob2'/>"
                      "<GROUP id='g' object_ids='knob*' object_aliases='k*'/>"
                      "<GROUP id='same' object_ids='knob*'/><GROUP id='upper' object_ids='Knob*'/>"));
    EXPECT_TRUE(HasMember("g", "k1"));
    EXPECT_FALSE(HasMember("g", "k2"));
    EXPECT_TRUE(HasMember("same", "knob1"));
    EXPECT_TRUE(HasMember("upper", "Knob2"));
    EXPECT_FALSE(HasMember("upper", "knob1"));
    AddParam("knob3");
    EXPECT_TRUE(HasMember("g", "k3"));
    EXPECT_TRUE(HasMember("same", "knob3"));
    // Removal names the object, not the alias, so the group has to get from knob3 back to its
    // member k3.
    model.RemoveObject("knob3");
    EXPECT_FALSE(HasMember("g", "k3"));
    EXPECT_FALSE(HasMember("same", "knob3"));
}

TEST_F(GroupElementTest, AGroupNobodyRequiresIsNotBuiltAndLooksNothingUp)
{
    // The required pattern p does not match g, so the group is skipped. Resolving its identifier
    // would have met an object that does not exist.
    model.GetRequiredObjects()->AddPattern("p");
    ASSERT_TRUE(factory.StartGroup(Testing::Attributes({{"id", "g"}, {"object_ids", "missing"}})));
    EXPECT_TRUE(factory.EndModel());
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    EXPECT_EQ(nullptr, Group("g"));
}

TEST(GroupModelListenerTest, EachStarOfTheAliasTakesWhatItsStarMatched)
{
    struct Case
    {
        const char* identifier;
        const char* pattern;
        const char* alias;
        const char* name;
    };
    // Stars pair from left to right, and matches without a star in the alias go to its end: in
    // a1b2 the stars take 1 and 2, so x*y gives x1y2 and x* gives x12. What ? matches is not
    // carried into x*. In a1.value.value the star takes 1.value, because the last .value belongs
    // to the pattern's tail.
    const Case cases[] = {
        {"knob3.value", "knob*.value", "k*", "k3"},
        {"knob3.value", "knob*.value", "knob*.value", "knob3.value"},
        {"a1b2", "a*b*", "x*y", "x1y2"},
        {"a1b2", "a*b*", "x*", "x12"},
        {"a1.value.value", "a*.value", "v*", "v1.value"},
        {"knob7", "kn?b*", "x*", "x7"},
        {"knob7", "kn?b*", "kn?b*", "knob7"},
        {"cell12", "cell*", "c*_", "c12_"},
    };
    for (const Case& test : cases)
        EXPECT_STREQ(test.name, CGroupModelListener::AliasedName(test.identifier, test.pattern, test.alias).GetString())
            << test.identifier << " " << test.pattern << " " << test.alias;
}

TEST(GroupModelListenerTest, ADisconnectedListenerNoLongerChangesTheGroup)
{
    CAppObjectsDictionary objects;
    DataModel::CObjectsGroup group;
    // Declared last, so it is destroyed before the dictionary and the group it points to.
    CGroupModelListener listener(&objects, &group, "p*", nullptr);
    objects.AddObject("p1", new Runtime::CDynamicObject(1), true);
    // p1 was added before the connection, so Connect has to pick up existing objects too.
    EXPECT_TRUE(listener.Connect());
    EXPECT_NE(nullptr, group.GetConstMembers().Find("p1"));
    listener.Disconnect();
    objects.AddObject("p2", new Runtime::CDynamicObject(1), true);
    EXPECT_EQ(nullptr, group.GetConstMembers().Find("p2"));
    // Disconnect is final: the same listener cannot be connected again.
    EXPECT_FALSE(listener.Connect());
}

class SelectorElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(SelectorElementTest, AParamSelectorPublishesItsIndexOverItsParameters)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='9' default='1'/><PARAM id='b' max='9' default='2'/>"
                      "<PARAM id='c' max='9' default='3'/><PARAM_SELECTOR id='s' param_ids='a;b;c'/>"));
    // The range comes from the length of the list: three parameters give a maximum index of 2.
    const DataModel::Objects::IConstParamInfo& info = Param("s.selected_index").GetInfo();
    EXPECT_EQ(-1.0, info.GetMin());
    EXPECT_EQ(2.0, info.GetMax());
    EXPECT_EQ(0.0, info.GetDefault());
    Param("s.selected_index").SetValue(1.0);
    EXPECT_EQ(2.0, Value("s"));
    // Index 1 selects b, so the selector shows 2, and writing 7 to it goes through to b.
    Param("s").SetValue(7.0);
    EXPECT_EQ(7.0, Value("b"));
    Param("s.selected_index").SetValue(2.0);
    EXPECT_EQ(3.0, Value("s"));
}

TEST_F(SelectorElementTest, AWeakConstParamSelectorSkipsMissingParametersSilently)
{
    ASSERT_TRUE(Parse("<PARAM id='a' max='9' default='4'/>"
                      "<CONST_PARAM_SELECTOR id='s' param_ids='a;gone' weak_link='1'/>"));
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    // The target is not valid until index 0 is written, which selects a and its default of 4.
    EXPECT_EQ(0.0, Value("s.is_target_valid"));
    Param("s.selected_index").SetValue(0.0);
    EXPECT_EQ(1.0, Value("s.is_target_valid"));
    EXPECT_EQ(4.0, Value("s"));

    // Without weak_link the same list has to fail. A second fixture keeps that error out of the
    // first log.
    CModelElementsFixture strong;
    EXPECT_FALSE(strong.Parse("<PARAM id='a'/><CONST_PARAM_SELECTOR id='s' param_ids='a;gone'/>"));
    EXPECT_TRUE(strong.HasError("CONST_PARAM_SELECTOR (line 1): gone: Unknown identifier (object does not exist)."));
}

TEST_F(SelectorElementTest, StringSelectorsAndADuplicatePropertyStillSucceed)
{
    ASSERT_TRUE(Parse("<STRING id='x' default='one'/><STRING id='y' default='two'/>"
                      "<CONST_STRING_SELECTOR id='s' string_ids='x;y'/>"
                      "<PROPERTY id='prop'/><PROPERTY id='prop'/>"));
    Param("s.selected_index").SetValue(1.0);
    EXPECT_STREQ("two", Find<DataModel::IConstCaptureString>("s")->GetValue());
    EXPECT_NE(nullptr, Find<DataModel::ICaptureCustomProperty>("prop"));
}

class PersistenceElementTest : public ::testing::Test, public CModelElementsFixture
{
};

TEST_F(PersistenceElementTest, PersistentParamsPrefersParamIds)
{
    // With both attributes present param_ids wins, so q is not persistent. A pattern without a
    // match, none*, is no error.
    ASSERT_TRUE(Parse("<PARAM id='p'/><PARAM id='q'/><PARAM id='r'/>"
                      "<PERSISTENT_PARAMS param_ids='p' object_ids='q'/><PERSISTENT_OBJECTS object_ids='r;none*'/>"));
    EXPECT_NE(nullptr, model.GetPersistentObjects()->Find("p"));
    EXPECT_EQ(nullptr, model.GetPersistentObjects()->Find("q"));
    EXPECT_NE(nullptr, model.GetPersistentObjects()->Find("r"));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PersistenceElementTest, ExposedObjectsAfterADeclarationPassAddNothingMore)
{
    const std::string path = folder.WriteFile("model.xml", "<MODEL><PARAM id='p'/><EXPOSED_OBJECTS object_ids='p'/>"
                                                           "</MODEL>");
    ASSERT_TRUE(factory.PreParseModel(path.c_str()));
    EXPECT_TRUE(model.GetExposedPatterns()->Matches("p"));
    EXPECT_TRUE(factory.IsDeclarationDone());
    // The declaration pass has already collected the exposed patterns, so the element still
    // succeeds but adds nothing.
    EXPECT_TRUE(factory.StartExposedObjects(Testing::Attributes({{"object_ids", "late"}})));
    EXPECT_FALSE(model.GetExposedPatterns()->Matches("late"));

    // A factory that ran no declaration pass takes the patterns from the element itself.
    CModelElementsFixture undeclared;
    EXPECT_TRUE(undeclared.factory.StartExposedObjects(Testing::Attributes({{"object_ids", "late"}})));
    EXPECT_TRUE(undeclared.model.GetExposedPatterns()->Matches("late"));
}

} // namespace
} // namespace Orrin::AppEngine
