/*
 * Checks which open command the OpenUrl and OpenDirectory actions issue for given attributes,
 * model strings and root folders. A fixture installs a recorder in place of the real command, lays
 * out two root folders with overlapping contents and registers both action types. Each test parses
 * a body, runs actions by id and compares the recorded argument lists, where an empty list means
 * that no command was issued. The recorder is shared by the process, so the fixture takes it out
 * again when it is destroyed.
 */
#include "actions/gui/open_url_action.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/gui/open_directory_action.h"
#include "datamodel/objects/action.h"
#include "platform/coreservices/open_command.h"
#include "skin/built_in_gui_action_creators.h"
#include "tests/skin/model_elements_test_support.h"

namespace Orrin::AppEngine::GUIActions {
namespace {

using Commands = std::vector<std::vector<std::string>>;

// A model with both action types, the open command recorded instead of run.
class COpenFixture : public Testing::CModelElementsFixture
{
public:
    COpenFixture()
    {
        for (const char* type : {"OpenUrl", "OpenDirectory"})
        {
            BuiltInGUIActionCreator create = GetBuiltInGUIActionCreator(type);
            EXPECT_NE(create, nullptr) << type << " installs its creator";
            // A missing creator is reported as a failure but not called, so the other type is
            // still registered.
            if (create)
                factory.AddCustomActionFactory(type, create(), true);
        }
        StandIn::CoreServices::SetOpenCommandRecorder(&Record, this);
        // both.txt lies under both roots with different contents, while only_b.txt and the folder
        // sub exist only under b. A lookup thus shows whether it honours the order of the roots
        // and whether it goes on to the next one.
        folder.MakeDirectory("a/only_a");
        folder.MakeDirectory("b/sub");
        folder.WriteFile("a/both.txt", "a");
        folder.WriteFile("b/both.txt", "b");
        folder.WriteFile("b/sub/only_b.txt", "b");
    }
    // The recorder holds a pointer to this fixture, which would dangle if it stayed installed.
    ~COpenFixture() { StandIn::CoreServices::SetOpenCommandRecorder(nullptr, nullptr); }

    Commands Run(const char* id)
    {
        // Drops the commands of earlier runs, so the result belongs to this run alone.
        commands.clear();
        auto* action = Find<DataModel::Objects::IConstAction>(id);
        if (!action)
        {
            ADD_FAILURE() << "no action " << id;
            return {};
        }
        action->Execute();
        return commands;
    }

    // Joins the roots with a semicolon; a has index 0 and b has index 1.
    std::string Roots() const { return folder / "a" + ";" + folder / "b"; }

    Commands commands;

private:
    static int Record(const std::vector<std::string>& arguments, void* context)
    {
        // The context is the fixture pointer given at installation, which lets a static function
        // reach the member list.
        static_cast<COpenFixture*>(context)->commands.push_back(arguments);
        return 0;
    }
};

TEST(OpenUrlAction, ARelativePathIsCompletedWithTheFirstRootHoldingItThePreferredOneFirst)
{
    COpenFixture fixture;
    ASSERT_TRUE(fixture.Parse("<PARAM id='root' max='4' default='0'/>"
                              "<ACTION type='OpenUrl' id='both' url='both.txt' root_path='" +
                              fixture.Roots() +
                              "'/>"
                              "<ACTION type='OpenUrl' id='preferred' url='./both.txt' root_path_index_param_id='root' "
                              "root_path='" +
                              fixture.Roots() +
                              "'/>"
                              "<ACTION type='OpenUrl' id='second' url='sub/only_b.txt' root_path='" +
                              fixture.Roots() +
                              "'/>"
                              "<ACTION type='OpenUrl' id='nowhere' url='none.txt' root_path='" +
                              fixture.Roots() + "'/>"))
        << ::testing::PrintToString(fixture.Errors());
    EXPECT_EQ(fixture.Run("both"), (Commands{{"open", fixture.folder / "a/both.txt"}}));
    // The file is absent from a, so the search moves on to b.
    EXPECT_EQ(fixture.Run("second"), (Commands{{"open", fixture.folder / "b/sub/only_b.txt"}}));
    EXPECT_EQ(fixture.Run("nowhere"), (Commands{{"open", "none.txt"}})) << "found under no root: unchanged";
    // The leading "./" does not count as a folder of its own: the completed path is a/both.txt
    // without it.
    EXPECT_EQ(fixture.Run("preferred"), (Commands{{"open", fixture.folder / "a/both.txt"}}));
    // Both roots hold the file, so only the index can turn the result from a to b. The action is
    // not parsed again, which shows that the index is read at each run.
    fixture.Param("root").SetValue(1.0);
    EXPECT_EQ(fixture.Run("preferred"), (Commands{{"open", fixture.folder / "b/both.txt"}})) << "root 1 first";
}

TEST(OpenUrlAction, OpensWithTheNamedApplicationAndTakesTheModelStringsAtEachRun)
{
    COpenFixture fixture;
    ASSERT_TRUE(fixture.Parse("<STRING id='u' default='https://example.com/x'/><STRING id='app' default=''/>"
                              "<ACTION type='OpenUrl' id='app_only' application='Calculator'/>"
                              "<ACTION type='OpenUrl' id='reveal' url='/tmp/x' application='Finder'/>"
                              "<ACTION type='OpenUrl' id='nothing'/>"
                              "<ACTION type='OpenUrl' id='strings' url='ignored' url_string_id='u' "
                              "application_string_id='app'/>"));
    EXPECT_EQ(fixture.Run("app_only"), (Commands{{"open", "-a", "Calculator"}}));
    // Finder together with a path becomes a reveal with -R instead of an ordinary start with -a.
    EXPECT_EQ(fixture.Run("reveal"), (Commands{{"open", "-R", "/tmp/x"}}));
    // With neither a url nor an application there is nothing to open, and no command is issued.
    EXPECT_EQ(fixture.Run("nothing"), Commands{});
    // The bound string wins over the url attribute, and an empty application string counts as no
    // application, so -a is left out.
    EXPECT_EQ(fixture.Run("strings"), (Commands{{"open", "https://example.com/x"}}));
    auto* app = fixture.Find<DataModel::ICaptureString>("app");
    ASSERT_NE(app, nullptr);
    app->SetValue("Safari");
    // The same action picks up the changed string without a new parse.
    EXPECT_EQ(fixture.Run("strings"), (Commands{{"open", "-a", "Safari", "https://example.com/x"}}));
}

TEST(OpenUrlAction, IdentifiersThatNameNothingOrTheWrongKindAreReportedAndTheActionStillRuns)
{
    COpenFixture fixture;
    // The result of Parse is not checked, because this body is meant to produce errors.
    fixture.Parse("<PARAM id='p'/><ACTION type='OpenUrl' id='o' url='x' url_string_id='missing' "
                  "application_string_id='p' root_path_index_param_id=''/>");
    EXPECT_TRUE(fixture.HasError("missing: Unknown identifier (object does not exist)."))
        << ::testing::PrintToString(fixture.Errors());
    EXPECT_TRUE(fixture.HasError("p: Unknown string identifier (wrong object type)."));
    // A url string that cannot be found leaves the url attribute in force, so the action opens x.
    EXPECT_EQ(fixture.Run("o"), (Commands{{"open", "x"}}));
}

TEST(OpenDirectoryAction, OpensAFolderItselfAndTheParentOfAFileOrOfNothing)
{
    COpenFixture fixture;
    const std::string a = fixture.folder / "a";
    ASSERT_TRUE(fixture.Parse("<STRING id='path' default='" + a + "/both.txt'/>"
                              "<ACTION type='OpenDirectory' id='folder' url='" + a + "/only_a/'/>"
                              "<ACTION type='OpenDirectory' id='file' url_string_id='path'/>"
                              "<ACTION type='OpenDirectory' id='missing' url='" + a + "/none/deeper'/>"
                              "<ACTION type='OpenDirectory' id='relative' url='sub' root_path='" +
                              fixture.Roots() +
                              "'/>"
                              "<ACTION type='OpenDirectory' id='empty' url=''/>"));
    // An existing folder is opened itself, with the trailing slash removed.
    EXPECT_EQ(fixture.Run("folder"), (Commands{{"open", a + "/only_a"}}));
    EXPECT_EQ(fixture.Run("file"), (Commands{{"open", a}}));
    // Nothing exists at none/deeper, so its parent is opened. That parent does not exist either,
    // which shows that the action goes up one level and no further.
    EXPECT_EQ(fixture.Run("missing"), (Commands{{"open", a + "/none"}}));
    // sub is completed from root b, the only one that has it, and is opened itself because the
    // completed path is a folder.
    EXPECT_EQ(fixture.Run("relative"), (Commands{{"open", fixture.folder / "b/sub"}}));
    // An empty url has no parent to fall back on, so no command is issued.
    EXPECT_EQ(fixture.Run("empty"), Commands{});
}

} // namespace
} // namespace Orrin::AppEngine::GUIActions
