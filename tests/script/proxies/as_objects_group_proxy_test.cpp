/*
 * Checks an object group as script sees it: lookup by key, listing, adding, removing, saving and
 * copying. The fixture registers three parameters as application objects, puts two of them into a
 * group under other keys and leaves a second group empty. Keys within a group and identifiers in
 * the application are therefore different names for one object. Objects must be added before
 * Connect, and results are checked on the groups and parameters themselves.
 */
#include "script/proxies/as_objects_group_proxy.h"

#include <gtest/gtest.h>

#include <memory>

#include "datamodel/objects/objects_group.h"
#include "tests/script/app_script_engine_test_support.h"

namespace Orrin::AppEngineAngelScript {
namespace {

using AngelScriptEngine::Testing::PrintCallingConvention;

class ASObjectsGroupProxy : public Testing::AppScriptEngineTest
{
protected:
    void SetUp() override
    {
        AppScriptEngineTest::SetUp();
        AddParam("a", 1);
        AddParam("b", 2);
        AddParam("gain", 3);
        // The key "first" differs from the identifier "a", so a lookup that mixed up the two would
        // fail.
        ASSERT_TRUE(group.AddMember("first", objects.Find("a")));
        ASSERT_TRUE(group.AddMember("second", objects.Find("b")));
        Add("grp", DataModel::MakeObjectsGroupObject(context, group, false));
        Add("other", DataModel::MakeObjectsGroupObject(context, other, false));
        Connect();
    }
    void TearDown() override
    {
        AppScriptEngineTest::TearDown();
        // The groups are fields of the fixture and outlive the base teardown, so they are
        // disconnected after it.
        group.Disconnect();
        other.Disconnect();
    }

    DataModel::CObjectsGroup group;
    DataModel::CObjectsGroup other;
};

TEST_P(ASObjectsGroupProxy, MembersAreFoundByKeyAndListedInTheMembersOrder)
{
    // The expected text comes from the group's own iterator, so the test relies on equal order
    // without fixing what that order is.
    std::string expected;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(group.GetConstMembers().NewNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
        expected += std::string(names->GetValue()) + ";";

    ASSERT_TRUE(Run("array<string>@ keys = grp.getKeys(); text = \"\";"
                    "for (uint i = 0; i < keys.length(); ++i) text += keys[i] + \";\";"));
    EXPECT_EQ(text, expected);

    // Indexing gives a general object handle, which needs a cast before it can be read as a
    // number. "second" leads to b with the value 2.
    ASSERT_TRUE(Run("Orn::Param@ p = cast<Orn::Param>(grp[\"second\"]); result = p;"));
    EXPECT_EQ(result, 2);
    ASSERT_TRUE(Run("result = ((grp[\"\"] is null) ? 1 : 0) + ((grp[\"missing\"] is null) ? 10 : 0);"));
    // Both lookups give null and raise nothing: 1 + 10 = 11.
    EXPECT_EQ(result, 11);
}

TEST_P(ASObjectsGroupProxy, AddTakesApplicationObjectsByIdentifier)
{
    // The first argument names the application object and the second the key; with an empty key
    // the identifier is used. The weights show which calls succeed: 1 + 10 = 11 means that the
    // empty and the unknown identifier were refused.
    ASSERT_TRUE(Run("result = (grp.add(\"gain\", \"\") ? 1 : 0) + (grp.add(\"gain\", \"g\") ? 10 : 0)"
                    "+ (grp.add(\"\", \"x\") ? 100 : 0) + (grp.add(\"nothing\", \"\") ? 1000 : 0);"));
    EXPECT_EQ(result, 11);
    EXPECT_EQ(group.GetConstMembers().Find("gain"), objects.Find("gain"));
    EXPECT_EQ(group.GetConstMembers().Find("g"), objects.Find("gain"));

    // Removal goes by key, so dropping "g" keeps the same object under "gain". Empty and unknown
    // keys are ignored without an exception.
    ASSERT_TRUE(Run("grp.remove(\"g\"); grp.remove(\"\"); grp.remove(\"unknown\");"));
    EXPECT_EQ(group.GetConstMembers().Find("g"), nullptr);
    EXPECT_NE(group.GetConstMembers().Find("gain"), nullptr);
}

TEST_P(ASObjectsGroupProxy, ContentGoesThroughDictionariesAndCopies)
{
    // Changing a and b between saving and loading makes the restored 1 and 2 visible in the
    // parameters.
    ASSERT_TRUE(Run("dictionary d; result = grp.SaveTo(d) ? 1 : 0; a = 5; b = 6;"
                    "result += grp.LoadFrom(d) ? 10 : 0;"));
    EXPECT_EQ(result, 11);
    EXPECT_EQ(params[0].GetValue(), 1);
    EXPECT_EQ(params[1].GetValue(), 2);

    ASSERT_TRUE(other.AddMember("first", objects.Find("gain")));
    // Without an @ on the left, g = grp copies content and does not redirect the handle. Members
    // are matched by key: "first" is a in grp and gain in other, so gain goes from 3 to 1.
    ASSERT_TRUE(Run("Orn::Group@ g = other; g = grp;"));
    EXPECT_EQ(params[2].GetValue(), 1);

}

INSTANTIATE_TEST_SUITE_P(CallingConventions, ASObjectsGroupProxy, ::testing::Bool(), PrintCallingConvention);

} // namespace
} // namespace Orrin::AppEngineAngelScript
