/*
 * Runs the actions that open file, folder and colour dialogs and message boxes, with no user
 * present. A typical test parses a small model from markup, queues the answer for the next panel
 * or alert, runs an action by its id, and then looks at the panel shown and the values written.
 * The answer has to be queued before the run, because the action waits for it while running.
 * Watched parameters and strings and the counting actions write to one shared journal, so a test
 * can check the order of writes and gestures as well as the final values.
 */
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "actions/gui/launch_color_dialog_action.h"
#include "actions/gui/launch_file_dialog_action.h"
#include "actions/gui/show_message_box_action.h"
#include "core/files/file_functions.h"
#include "gui/message_box.h"
#include "platform/cocoa/ns_alert.h"
#include "tests/actions/gui/gui_actions_test_support.h"

namespace Orrin::AppEngine::GUIActions {
namespace {

using Testing::GUIActionsTest;
using Strings = std::vector<std::string>;

// The panels give folders with or without the trailing "/".
std::string Trimmed(std::string path)
{
    // Stops at one character, so "/" stays itself and an empty path is left alone.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// The panel shown last. If there was none, the test is marked as failed but goes on with an empty
// record, since back() on an empty list is undefined.
StandIn::Cocoa::PanelRecord LastPanel()
{
    const auto panels = StandIn::Cocoa::GetShownPanels();
    EXPECT_FALSE(panels.empty());
    return panels.empty() ? StandIn::Cocoa::PanelRecord{} : panels.back();
}

// Walks the library's own list, so a type added there without a creator fails here.
TEST(GUIActionTypes, ThisLibraryInstallsEveryBuiltInType)
{
    for (const char* type : kBuiltInGUIActionTypes)
        EXPECT_NE(GetBuiltInGUIActionCreator(type), nullptr) << type;
}

// The targets shared by the file tests. The result starts at 0.5, which is neither the 0 of a
// cancel nor the 1 of a choice, so either write shows. The root index may go down to -1, the value
// for a file outside all roots.
const char kFileValues[] = "<STRING id='path'/><STRING id='name'/><PARAM id='result' max='1' default='0.5'/>"
                           "<PARAM id='root' min='-1' max='10' default='-1'/>";

// Both dialogs turn "*.wav;*.aif" into the bare extensions wav and aif; an action without
// file_types lets the panel take all types.
TEST_F(GUIActionsTest, FileTypesFilterThePanelAndGiveTheSaveDialogItsExtension)
{
    ASSERT_TRUE(Parse(std::string(kFileValues) +
                      "<ACTION type='DisplayFileOpenDialog' id='open' file_types='*.wav;*.aif'/>"
                      "<ACTION type='DisplayFileSaveDialog' id='save' file_types='*.wav;*.aif'/>"
                      "<ACTION type='DisplayFileSaveDialog' id='any'/>"));
    const std::string chosen = Folder("out") + "/take";
    for (const char* id : {"open", "save", "any"})
    {
        SCOPED_TRACE(id);
        StandIn::Cocoa::QueuePanelPath(chosen);
        Run(id);
        const auto panel = LastPanel();
        EXPECT_EQ(panel.kind, std::string(id) == "open" ? "open panel" : "save panel");
        if (std::string(id) == "any")
            EXPECT_TRUE(panel.allTypes);
        else
            EXPECT_EQ(panel.allowedTypes, (Strings{"wav", "aif"}));
    }
    // The first pattern supplies the default extension; a lone "*" comes back unchanged.
    EXPECT_EQ(GetDefaultExtension("*.wav;*.aif"), "wav");
    EXPECT_EQ(GetDefaultExtension("*"), "*");
}

TEST_F(GUIActionsTest, AChosenFileIsWrittenRelativeToTheFirstRootHoldingIt)
{
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    // Differs in case from root b above. The first case picks a file below "B" and still expects
    // index 1, so roots have to match regardless of case.
    Folder("B/x");
    ASSERT_TRUE(Parse(std::string(kFileValues) + "<ACTION type='DisplayFileOpenDialog' id='open' "
                      "file_path_string_id='path' file_name_string_id='name' result_param_id='result' "
                      "root_path_index_param_id='root' root_path='" + a + ";" + b + "'/>"));
    Watch("root");
    Watch("result");
    WatchString("path");
    WatchString("name");

    // With roots a (0) and b (1): a file below a root loses the root's path and yields its index,
    // a file outside both keeps its full path with -1, and the "/./" in the last case must not
    // spoil the match or remain in the result.
    const struct
    {
        std::string chosen;
        std::string path;
        double root;
    } cases[] = {
        {model->folder.Path() + "/B/x/y.wav", "x/y.wav", 1},
        {model->folder.Path() + "/elsewhere/z.aif", model->folder.Path() + "/elsewhere/z.aif", -1},
        {a + "/./top.wav", "top.wav", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.chosen);
        journal.clear();
        // Emptied so that the path of the previous case cannot pass for the new one. The string is
        // watched, so this write enters the journal, which is why it is cleared once more.
        String("path").SetValue("");
        journal.clear();
        StandIn::Cocoa::QueuePanelPath(c.chosen);
        Run("open");
        EXPECT_EQ(Text("path"), c.path);
        EXPECT_EQ(Value("root"), c.root);
        EXPECT_EQ(Value("result"), 1.0);
        // The index is set inside a gesture, then the path and the name.
        ASSERT_GE(journal.size(), 3u);
        // Only the two ends are pinned down: the root index's gesture opens the journal and the
        // result's gesture closes it.
        EXPECT_EQ(journal[0], "root begin");
        EXPECT_EQ(journal.back(), "result end");
    }
    // From the last case, top.wav: the name is stored without folder and extension.
    EXPECT_EQ(Text("name"), "top");
}

// Path, name and root index must survive a cancel untouched. The result alone moves, from 0.5 to
// 0, in one gesture.
TEST_F(GUIActionsTest, ACancelledFileDialogOnlyWritesZeroToTheResult)
{
    const std::string a = Folder("a");
    ASSERT_TRUE(Parse(std::string(kFileValues) + "<ACTION type='DisplayFileSaveDialog' id='save' "
                      "file_path_string_id='path' file_name_string_id='name' result_param_id='result' "
                      "root_path_index_param_id='root' root_path='" + a + "'/>"));
    // These values differ from the defaults, so a reset would show. They are set before the
    // watching starts and so stay out of the journal.
    String("path").SetValue("keep.wav");
    String("name").SetValue("keep");
    Param("root").SetValue(0);
    Watch("result");
    Watch("root");
    WatchString("path");
    WatchString("name");
    StandIn::Cocoa::QueuePanelCancel();
    Run("save");
    EXPECT_EQ(journal, (Strings{"result begin", "result=0", "result end"}));
    EXPECT_EQ(Text("path"), "keep.wav");
}

// With no file_path_string_id, the action is expected to pass over default_path, root_path and the
// name alike: the panel gets neither a folder nor a file.
TEST_F(GUIActionsTest, WithoutAPathStringTheDefaultsDoNotMoveTheDialog)
{
    const std::string a = Folder("a");
    const std::string missing = model->folder.Path() + "/new/deeper";
    ASSERT_TRUE(Parse(std::string(kFileValues) + "<ACTION type='DisplayFileSaveDialog' id='bare' "
                      "default_path='" + missing + "' root_path='" + a + "' file_name_string_id='name'/>"));
    String("name").SetValue("song");
    StandIn::Cocoa::QueuePanelCancel();
    Run("bare");
    const auto panel = LastPanel();
    EXPECT_EQ(panel.directory, "");
    EXPECT_EQ(panel.file, "");
    EXPECT_FALSE(System::FileExists(missing.c_str()));
}

TEST_F(GUIActionsTest, AMissingDefaultFolderIsCreatedAndOnlyTheSaveDialogProposesTheName)
{
    for (const char* type : {"DisplayFileOpenDialog", "DisplayFileSaveDialog"})
    {
        SCOPED_TRACE(type);
        // Runs the fixture's own steps by hand to give each type a fresh model, so the second does
        // not find the folder that the first one made. The framework's final TearDown then pairs
        // with the last SetUp.
        TearDown();
        SetUp();
        const std::string missing = model->folder.Path() + "/new/deeper";
        ASSERT_TRUE(Parse(std::string(kFileValues) + "<ACTION type='" + type + "' id='d' file_path_string_id='path' "
                          "file_name_string_id='name' default_path='" + missing + "/./'/>"));
        String("name").SetValue("song");
        StandIn::Cocoa::QueuePanelCancel();
        Run("d");
        const auto panel = LastPanel();
        EXPECT_TRUE(System::IsDirectory(missing.c_str()));
        // Trimmed takes off slashes only, so the "/." at the end of default_path must already have
        // been resolved.
        EXPECT_EQ(Trimmed(panel.directory), missing);
        EXPECT_EQ(panel.file, std::string(type) == "DisplayFileSaveDialog" ? "song" : "");
    }
}

// The stored index prefers root a, but only b has a kits folder, so b is used. The path is split
// into the folder b/kits and the file snare.wav; the file itself does not exist, so finding the
// folder is enough.
TEST_F(GUIActionsTest, ARelativePathOpensUnderTheRootThatHasItsFolder)
{
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    Folder("b/kits");
    ASSERT_TRUE(Parse(std::string(kFileValues) + "<ACTION type='DisplayFileOpenDialog' id='open' "
                      "file_path_string_id='path' root_path_index_param_id='root' root_path='" + a + ";" + b + "'/>"));
    String("path").SetValue("kits/snare.wav");
    Param("root").SetValue(0); // the preferred root lacks the folder
    StandIn::Cocoa::QueuePanelCancel();
    Run("open");
    EXPECT_EQ(Trimmed(LastPanel().directory), b + "/kits");
    EXPECT_EQ(LastPanel().file, "snare.wav");
}

// The stored "sub" is completed with b, since a has no such folder. The choice b/sub/inner is then
// written back without its root, as "sub/inner".
TEST_F(GUIActionsTest, TheFolderDialogCompletesAndWritesPathsAgainstTheRoots)
{
    const std::string a = Folder("a");
    const std::string b = Folder("b");
    Folder("b/sub");
    ASSERT_TRUE(Parse("<STRING id='dir' default='sub'/><ACTION type='DisplayFolderSelectDialog' id='pick' "
                      "file_path_string_id='dir' root_path='" + a + ";" + b + "'/>"));
    StandIn::Cocoa::QueuePanelPath(b + "/sub/inner");
    Run("pick");
    EXPECT_EQ(Trimmed(LastPanel().directory), b + "/sub");
    EXPECT_FALSE(LastPanel().canChooseFiles);
    EXPECT_EQ(Text("dir"), "sub/inner");

    // Now the string holds the earlier choice, and a cancel must not touch it.
    StandIn::Cocoa::QueuePanelCancel();
    Run("pick");
    EXPECT_EQ(Text("dir"), "sub/inner");
}

// With maxima of 2 and a blue that starts at -1, the parameters can hold values outside 0 to 1,
// which the conversion to bytes has to clamp. The two Count actions make the capture calls visible
// in the journal.
const char kColorModel[] = "<PARAM id='c.r' max='2' default='0.5'/><PARAM id='c.g' max='2' default='1.5'/><PARAM id='c.b' min='-1' max='1' default='-1'/>"
                           "<ACTION type='Count' id='gui.BeginCapture'/><ACTION type='Count' id='gui.EndCapture'/>"
                           "<ACTION type='DisplayColorDialog' id='color' color_id='c'/>";

TEST_F(GUIActionsTest, TheColourDialogWritesEachPickInOneGestureBetweenTheCaptureActions)
{
    ASSERT_TRUE(Parse(kColorModel));
    for (const char* id : {"c.r", "c.g", "c.b"})
        Watch(id);
    StandIn::Cocoa::QueueColorAnswer({{1.0, 0.0, 0.2}});
    Run("color");
    const auto panel = LastPanel();
    // Guards the indexing below; the fourth component is not checked.
    ASSERT_EQ(panel.color.size(), 4u);
    // 0.5 × 255 + 0.5 = 128, 1.5 clamps to 255, -1 to 0.
    EXPECT_NEAR(panel.color[0] * 255, 128, 1e-3);
    EXPECT_NEAR(panel.color[1] * 255, 255, 1e-3);
    EXPECT_NEAR(panel.color[2] * 255, 0, 1e-3);
    ASSERT_GE(journal.size(), 8u);
    // The capture begins before the first gesture and ends after the last, so the writes fall in
    // between. The order of those writes is left open.
    EXPECT_EQ((Strings(journal.begin(), journal.begin() + 4)),
              (Strings{"gui.BeginCapture", "c.r begin", "c.g begin", "c.b begin"}));
    EXPECT_EQ((Strings(journal.end() - 4, journal.end())), (Strings{"c.r end", "c.g end", "c.b end", "gui.EndCapture"}));
    // The expected values use the rounded factor, not 1 / 255, because this comparison allows
    // almost no difference: 255 × 0.003921569 is 1.000000095, which c.r can hold as its maximum is
    // 2. The picked blue of 0.2 becomes byte 51 and comes back as about 0.200000019.
    EXPECT_DOUBLE_EQ(Value("c.r"), 255 * 0.003921569);
    EXPECT_DOUBLE_EQ(Value("c.g"), 0.0);
    EXPECT_DOUBLE_EQ(Value("c.b"), 51 * 0.003921569);
}

// Adding one half and cutting off turns 127.5 into 128 and 3.4 into 3. The limits and NaN have to
// be dealt with before the conversion to int, because converting 1e300 or NaN is undefined.
TEST(LaunchColorDialogAction, ToByteClampsRoundsAndReadsNaNAsZero)
{
    const struct
    {
        double value;
        int byte;
    } cases[] = {{0.5, 128}, {1.0 / 255 * 3.4, 3}, {2.0, 255}, {-0.3, 0}, {std::nan(""), 0}, {1e300, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(CLaunchColorDialogAction::ToByte(c.value), c.byte) << c.value;
}

// Picks one colour, then cancels.
class CCancelledColorAction : public CLaunchColorDialogAction
{
public:
    using CLaunchColorDialogAction::CLaunchColorDialogAction;

protected:
    // Takes the place of the native dialog: reports one colour through the callback, as a pick in
    // an open dialog would, then returns false for cancelled.
    bool RunDialog(const Core::CColor&, GUI::IWidgetBase*, GUI::Dialogs::IColorDialogCallback& callback) override
    {
        callback.OnColorChange(Core::CColor(10, 20, 30));
        return false;
    }
};

// Lets markup create the action above under a type name of its own. It holds no state, so a new
// factory serves as the clone.
class CCancelledColorFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CCancelledColorFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return new CCancelledColorAction(attributes.GetValue("color_id"));
    }
};

TEST_F(GUIActionsTest, ACancelledColourDialogPutsTheFirstColourBack)
{
    // Has to come before Parse, since the markup already uses the type.
    model->factory.AddCustomActionFactory("CancelledColor", new CCancelledColorFactory, true);
    ASSERT_TRUE(Parse("<PARAM id='c.r' max='1' default='0.2'/><PARAM id='c.g' max='1' default='0.4'/><PARAM id='c.b' max='1' default='0.6'/>"
                      "<ACTION type='CancelledColor' id='color' color_id='c'/>"));
    Watch("c.r");
    Run("color");
    // The pick writes 10 / 255 = 0.0392157, and the cancel writes the first value back inside the
    // same gesture, so the whole attempt forms one edit.
    EXPECT_EQ(journal, (Strings{"c.r begin", "c.r=0.0392157", "c.r=0.2", "c.r end"}));
    // The tolerance is too tight for 51 × 0.003921569, so the first colour must come back without
    // that rounded factor.
    EXPECT_DOUBLE_EQ(Value("c.r"), 51 / 255.0);
    EXPECT_DOUBLE_EQ(Value("c.g"), 102 / 255.0);
    EXPECT_DOUBLE_EQ(Value("c.b"), 153 / 255.0);
}

// A null pointer stands for a missing parameter, here green; red and blue must still be written.
// Blue starts at 1, so its 0 proves a write.
TEST_F(GUIActionsTest, TheColourCallbackWritesOnlyThePresentParameters)
{
    ASSERT_TRUE(Parse("<PARAM id='r' max='2'/><PARAM id='b' max='1' default='1'/>"));
    CColorCallback callback;
    callback.SetParams(&Param("r"), nullptr, &Param("b"));
    callback.OnColorChange(Core::CColor(255, 255, 0));
    EXPECT_DOUBLE_EQ(Value("r"), 255 * CColorCallback::kByteToUnit);
    EXPECT_DOUBLE_EQ(Value("b"), 0.0);
}

TEST_F(GUIActionsTest, AColourActionWithoutIdentifierFailsToConnectSilently)
{
    EXPECT_FALSE(Parse("<ACTION type='DisplayColorDialog' id='color'/>"));
    // The only message is the model's own about the failed parsing; the action adds none.
    EXPECT_EQ(Errors(), (Strings{"Fatal error: model parsing failed"}));
    // Nothing runs without the three parameters.
    Run("color");
    EXPECT_TRUE(StandIn::Cocoa::GetShownPanels().empty());
}

TEST_F(GUIActionsTest, MessageBoxButtonsStylesAndAnswers)
{
    ASSERT_TRUE(Parse("<PARAM id='answer' min='-1' max='3' default='3'/>"
                      "<ACTION type='Count' id='yes'/><ACTION type='Count' id='no'/>"
                      "<ACTION type='DisplayMessageBox' id='gap' button0='A' button2='C' title='T' message='M' "
                      "style='error'/>"
                      "<ACTION type='DisplayMessageBox' id='ask' button0='Yes' button1='No' button0_action_id='yes' "
                      "button1_action_id='no' result_param_id='answer' style='warning' timeout='2' "
                      "close_button='button1'/>"
                      "<ACTION type='DisplayMessageBox' id='plain' style='odd' timeout='1' result_param_id='answer'/>"));
    StandIn::Cocoa::QueueAlertButton(0);
    Run("gap");
    auto alerts = StandIn::Cocoa::GetShownAlerts();
    ASSERT_EQ(alerts.size(), 1u);
    // The buttons end at the first gap: button1 is missing, so button2 with its "C" is not shown.
    EXPECT_EQ(alerts[0].buttons, (Strings{"A"}));
    EXPECT_EQ(alerts[0].messageText, "T");
    EXPECT_EQ(alerts[0].informativeText, "M");
    EXPECT_EQ(alerts[0].style, static_cast<NSUInteger>(NSAlertStyleCritical));

    Watch("answer");
    StandIn::Cocoa::QueueAlertButton(0);
    Run("ask");
    // The result is written, gesture and all, before the button's action runs, so that action
    // already finds the new answer. The parameter starts at 3, which makes the 0 a visible change.
    EXPECT_EQ(journal, (Strings{"answer begin", "answer=0", "answer end", "yes"}));
    EXPECT_EQ(StandIn::Cocoa::GetShownAlerts().back().style, static_cast<NSUInteger>(NSAlertStyleWarning));

    // Timed out: the close button's index, and no action.
    journal.clear();
    // Moves the clock by 3 while the box is open, past its timeout of 2. The entry "no" must stay
    // away even though button1 has that action, because nobody pressed the button.
    StandIn::Cocoa::QueueModalTimeAdvance(3);
    Run("ask");
    EXPECT_EQ(journal, (Strings{"answer begin", "answer=1", "answer end"}));

    journal.clear();
    StandIn::Cocoa::QueueModalTimeAdvance(2);
    Run("plain");
    // This box names neither buttons nor a close button, so running out of time gives -1, which
    // the parameter's minimum admits. The unknown style "odd" falls back to the informational one.
    EXPECT_EQ(Value("answer"), -1);
    EXPECT_EQ(StandIn::Cocoa::GetShownAlerts().back().style, static_cast<NSUInteger>(NSAlertStyleInformational));
}

} // namespace
} // namespace Orrin::AppEngine::GUIActions
