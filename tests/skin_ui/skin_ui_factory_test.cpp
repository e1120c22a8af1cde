// The loader's two passes: their messages, their failures, the declaration
// pass alone, and what a load that stopped half-way leaves for the next one.
#include "skin_ui/skin_ui_factory.h"

#include <algorithm>

#include "skin/skin_model_exposure.h"
#include "tests/skin_ui/skin_ui_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Contains;
using Testing::IndexOf;
using Testing::SkinWidgetTest;

// Drives the loader of a real widget and judges it by its log, its return values and its
// pre-parsed mark. A load runs a declaration pass, which sets the mark, and then a full pass,
// which uses it up; PreParseFile runs the first one alone. Between two loads a test resets the
// factory's contexts, unloads the skin if a full pass ran, and clears the log, so that lines of
// the earlier load cannot satisfy a later check.
class SkinUIFactoryTest : public SkinWidgetTest
{
};

// The two kinds of load share words: "Parsing the skin..." is the full pass of a file,
// "Pre-Parsing the skin..." the declaration pass of a text. IndexOf compares whole messages, so
// one is not taken for the other.
TEST_F(SkinUIFactoryTest, FilesAndTextsLogTheirTwoPassesInOrder)
{
    const std::string skin = "<SKIN><PARAM id=\"a\"/></SKIN>";
    const std::string path = Write("skin.xml", skin);
    const struct
    {
        bool file;
        const char* declaration;
        const char* full;
    } cases[] = {
        {true, "Pre-Parsing the model...", "Parsing the skin..."},
        {false, "Pre-Parsing the skin...", "Parsing the string..."},
    };
    for (const auto& c : cases) {
        widget->GetLog().Clear();
        CSkinUIFactory& factory = widget->GetFactory();
        EXPECT_TRUE(c.file ? factory.LoadFile(path.c_str(), nullptr) : factory.LoadString(skin.c_str(), nullptr));
        const auto messages = Messages();
        const int declaration = IndexOf(messages, c.declaration);
        const int full = IndexOf(messages, c.full);
        // This has to stop the test: a missing declaration line gives -1, and the next check would
        // then hold for a full pass found anywhere, even at index 0.
        ASSERT_GE(declaration, 0) << c.declaration;
        EXPECT_GT(full, declaration) << c.full;
        EXPECT_GT(IndexOf(messages, "Linking objects..."), full);
        EXPECT_FALSE(Contains(messages, "Fatal error: skin loading failed"));
        factory.ResetContexts();
        widget->UnloadSkin();
    }
}

TEST_F(SkinUIFactoryTest, AMissingFileOrAnXMLErrorFailsTheDeclarationPassAndSkipsTheFullPass)
{
    // Three ways to fail: no file at all, a PARAM that is not closed before its parent ends, and
    // well-formed XML whose root is not SKIN.
    const std::string cases[] = {
        folder / "missing.xml",
        Write("broken.xml", "<SKIN><PARAM id=\"a\"></SKIN>"),
        Write("wrong_root.xml", "<MODEL/>"),
    };
    for (const std::string& path : cases) {
        widget->GetLog().Clear();
        EXPECT_FALSE(FactoryLoad(path)) << path;
        const auto messages = Messages();
        EXPECT_TRUE(Contains(messages, "Fatal error: skin loading failed")) << path;
        EXPECT_FALSE(Contains(messages, "Parsing the skin...")) << path;
        // A failed declaration pass must not leave the mark set, or the next load would skip its
        // own declaration pass.
        EXPECT_FALSE(widget->GetFactory().IsPreParsed());
        widget->GetFactory().ResetContexts();
    }
}

TEST_F(SkinUIFactoryTest, AfterTheDeclarationPassAloneALoadRunsOnlyItsFullPass)
{
    const std::string path = Write("skin.xml", "<SKIN><PARAM id=\"a\"/></SKIN>");
    EXPECT_TRUE(widget->GetFactory().PreParseFile(path.c_str()));
    EXPECT_TRUE(widget->GetFactory().IsPreParsed());
    // Drops the line that PreParseFile logged; otherwise the check that the load did not declare
    // again would find it and fail.
    widget->GetLog().Clear();
    EXPECT_TRUE(FactoryLoad(path));
    const auto messages = Messages();
    EXPECT_FALSE(Contains(messages, "Pre-Parsing the model..."));
    EXPECT_TRUE(Contains(messages, "Parsing the skin..."));
    EXPECT_FALSE(widget->GetFactory().IsPreParsed());
    // The mark is spent: the next load declares again.
    widget->GetFactory().ResetContexts();
    widget->UnloadSkin();
    widget->GetLog().Clear();
    EXPECT_TRUE(FactoryLoad(path));
    EXPECT_TRUE(Contains(Messages(), "Pre-Parsing the model..."));
}

TEST_F(SkinUIFactoryTest, OnlyTheFullPassReportsUnknownTags)
{
    const std::string path = Write("skin.xml", "<SKIN><FOO/></SKIN>");
    EXPECT_TRUE(widget->GetFactory().PreParseFile(path.c_str()));
    EXPECT_EQ(widget->GetLog().GetCount(), 1u) << "only the pass's own line";
    EXPECT_TRUE(FactoryLoad(path));
    const auto messages = Messages();
    // The log was not cleared, so this counts over both passes: the mark made the load go straight
    // to its full pass, and the one report comes from there.
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Skipping 'FOO': unknown tag"), 1);
}

TEST_F(SkinUIFactoryTest, TheDeclarationPassRequiresWhatTheElementsReferTo)
{
    const std::string path = Write("skin.xml",
                                   "<SKIN>"
                                   "<IMAGE_PARAM_KNOB param_id=\"gain\" other_id=\"ignored\"/>"
                                   "<IMAGE drop_target_ids=\"t1;t2\" dropped_file_path_string_ids=\"p\"/>"
                                   "<XY_ZOOM_SELECT_PAD x_offset_param_id=\"xo\"/>"
                                   "<MENU_ITEM checked_param_id=\"checked\" action=\"act\"/>"
                                   "<FILE_SELECT_MENU file_name_string_id=\"fn\" checked_param_id=\"fc\" "
                                   "root_path_index_param_id=\"fr\" drag_source_ids=\"nodrag\"/>"
                                   "<VIEW_3D id=\"v\" persistent_viewpoint=\"true\"/>"
                                   "</SKIN>");
    ASSERT_TRUE(widget->GetFactory().PreParseFile(path.c_str()));
    const ISkinModelExposure* required = widget->GetSkinData().GetSkinModel().GetRequiredObjects();
    // A list such as "t1;t2" is split at the semicolon into separate names. "alive" stands in no
    // attribute of this skin and is required all the same; "v.transform.rz" comes from the id of
    // the view with a persistent viewpoint.
    for (const char* name : {"gain", "t1", "t2", "alive", "p", "xo", "checked", "act", "fn", "fc", "fr",
                             "v.transform.rz"})
        EXPECT_TRUE(required->Matches(name)) << name;
    // These names do appear in the skin, or are built like one that is required, but must not be
    // asked of the model: "other_id" and "drag_source_ids" add nothing here, nor does the
    // viewpoint add its "sx".
    for (const char* name : {"ignored", "nodrag", "v.transform.sx"})
        EXPECT_FALSE(required->Matches(name)) << name;
}

TEST_F(SkinUIFactoryTest, ALoadStoppedByAnXMLErrorLeavesNothingForTheNextLoad)
{
    // The error comes after SKIN began: its model part, open list and link
    // command are under way when the pass stops.
    const std::string broken = Write("broken.xml", "<SKIN right_click_action=\"x\"><PARAM id=\"a\"/><FOO></SKIN>");
    const std::string good = Write("good.xml", "<SKIN><PARAM id=\"a\"/></SKIN>");
    CSkinUIElementsHandler& handler = widget->GetFactory().GetElementsHandler();
    // The declaration pass of the broken skin fails already; run the full
    // pass alone to reach the elements.
    ASSERT_TRUE(widget->GetFactory().PreParseFile(good.c_str()));
    EXPECT_FALSE(FactoryLoad(broken));
    // The failed pass leaves its open elements on the stack; it is ResetContexts and UnloadSkin
    // that bring the counts below back to zero.
    EXPECT_GT(handler.GetStackDepth(), 0u);
    widget->GetFactory().ResetContexts();
    widget->UnloadSkin();
    EXPECT_EQ(handler.GetStackDepth(), 0u);
    EXPECT_EQ(handler.GetPostOpenCommandCount(), 0u);
    EXPECT_EQ(handler.GetTopLevelCellCount(), 0u);

    widget->GetLog().Clear();
    EXPECT_TRUE(FactoryLoad(good));
    // The broken skin's link command did not survive into this build.
    for (const std::string& message : Messages())
        EXPECT_EQ(message.find("x: Unknown"), std::string::npos) << message;
    EXPECT_EQ(handler.GetStackDepth(), 0u);
}

} // namespace
} // namespace Orrin::AppEngine
