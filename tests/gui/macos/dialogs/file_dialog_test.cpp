/*
 * Runs the open and save dialogs against queued panel answers and checks both directions: how
 * filters, folder and name reach the panel, and what path comes back. An answer, either a path or
 * a cancel, is queued before each dialog is shown. Tests about the set-up cancel the panel and
 * look at its record, while the others compare the returned path. Select() and LastPanel() do this
 * shared work.
 */
#include "gui/macos/dialogs/file_dialog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::GUI::Dialogs {
namespace {

using namespace StandIn::Cocoa::Testing;
using Strings = std::vector<std::string>;

class FileDialogTest : public AppKitTest
{
protected:
    // The path chosen through the dialog; empty for none.
    static std::string Select(CFileDialog& dialog, bool* ok = nullptr)
    {
        // A bad non-null start value, so that a cancelled dialog has to write the null itself.
        char* path = reinterpret_cast<char*>(1);
        const bool chosen = dialog.SelectFile(nullptr, &path);
        if (ok)
            *ok = chosen;
        // The return value and the pointer must agree, so this is checked for every selection made
        // through the helper.
        EXPECT_EQ(chosen, path != nullptr);
        // The caller owns the path and frees it with delete[]; the returned string is a copy.
        const std::unique_ptr<char[]> owned(path);
        return path ? path : "";
    }

    static StandIn::Cocoa::PanelRecord LastPanel()
    {
        const auto panels = StandIn::Cocoa::GetShownPanels();
        // With no panel shown this gives an empty record, so a test fails in its comparisons
        // instead of calling back() on an empty vector.
        return panels.empty() ? StandIn::Cocoa::PanelRecord{} : panels.back();
    }
};

TEST_F(FileDialogTest, FiltersAllowTheExtensionsOfTheirPatterns)
{
    // Each entry in calls is one SetFileFilter() call. Filters add up, so "*.fxp" then "*.fxb"
    // allows both, but "*" followed by "*.vst" allows just vst. Within a single call a "*" opens
    // the panel to all types, and so does the trailing semicolon in "*.xml;".
    struct SCase
    {
        Strings calls;
        bool allTypes;
        Strings types;
    };
    const SCase cases[] = {
        {{"*.xml"}, false, {"xml"}},
        {{"*.preset;*.bank"}, false, {"preset", "bank"}},
        {{"*.fxp", "*.fxb"}, false, {"fxp", "fxb"}},
        {{"*.*"}, true, {}},
        {{"*"}, true, {}},
        {{"*.xml;*"}, true, {}},
        {{"*.xml;"}, true, {}},
        {{""}, true, {}},
        {{"*", "*.vst"}, false, {"vst"}},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.calls.front());
        // Both kinds of dialog must treat the filters alike, so each case runs twice.
        for (const bool save : {false, true})
        {
            std::unique_ptr<CFileDialog> dialog;
            if (save)
                dialog = std::make_unique<CFileSaveDialog>();
            else
                dialog = std::make_unique<CFileOpenDialog>();
            for (const std::string& patterns : c.calls)
                dialog->SetFileFilter("Files", patterns.c_str());
            // The choice does not matter here; the cancel merely ends the dialog so that its panel
            // can be examined.
            StandIn::Cocoa::QueuePanelCancel();
            Select(*dialog);
            const auto panel = LastPanel();
            EXPECT_EQ(panel.kind, save ? "save panel" : "open panel");
            EXPECT_EQ(panel.allTypes, c.allTypes);
            EXPECT_EQ(panel.allowedTypes, c.types);
        }
    }
}

TEST_F(FileDialogTest, ThePanelOpensInTheInitialFolderProposingTheName)
{
    // The first two fields are set on the dialog and the last two are expected on the panel. A
    // path with a folder wins over the initial folder, so "/b/c/name.xml" opens "/b/c/" and not
    // "/a/other". Backslashes become slashes and dot parts are resolved: old and the ".." after it
    // cancel out, leaving "C:/skins/new".
    struct SCase
    {
        const char* folder;
        const char* path;
        const char* directory;
        const char* file;
    };
    const SCase cases[] = {
        {nullptr, "/Users/j.smith/Presets/lead.preset", "/Users/j.smith/Presets/", "lead.preset"},
        {"/Users/j.smith/Presets/", "lead.preset", "/Users/j.smith/Presets", "lead.preset"},
        {"/a/other", "/b/c/name.xml", "/b/c/", "name.xml"},
        {"C:\\skins\\.\\old\\..\\new\\", nullptr, "C:/skins/new", ""},
        {nullptr, "bare.preset", "", "bare.preset"},
        {nullptr, nullptr, "", ""},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.path ? c.path : "(no path)");
        CFileSaveDialog dialog;
        dialog.SetTitle("Save Preset");
        dialog.SetInitialFolder(c.folder);
        dialog.SetInitialPath(c.path);
        StandIn::Cocoa::QueuePanelCancel();
        Select(dialog);
        const auto panel = LastPanel();
        EXPECT_EQ(panel.directory, c.directory);
        EXPECT_EQ(panel.file, c.file);
        EXPECT_EQ(panel.title, "Save Preset");
        EXPECT_TRUE(panel.treatsPackagesAsDirectories);
    }
}

TEST_F(FileDialogTest, TheDefaultExtensionIsAddedToANameWithoutADot)
{
    // The dot is looked for after the last slash: "my.name" has one and stays, while
    // "My.Presets/name" has one in the folder alone and gets ".preset" added.
    const std::pair<const char*, const char*> cases[] = {
        {"/Users/j/Presets/name", "/Users/j/Presets/name.preset"},
        {"/Users/j/Presets/my.name", "/Users/j/Presets/my.name"},
        // A dot in a folder name is no extension of the file.
        {"/Users/j.smith/Documents/Presets/name", "/Users/j.smith/Documents/Presets/name.preset"},
        {"/Users/j/My.Presets/name", "/Users/j/My.Presets/name.preset"},
        {"/Users/j/My.Presets/name.preset", "/Users/j/My.Presets/name.preset"},
        // Exactly as chosen, whatever a shell would make of it.
        {"/tmp/a b/$(touch x); `y` *.preset", "/tmp/a b/$(touch x); `y` *.preset"},
    };
    for (const auto& [chosen, expected] : cases)
    {
        SCOPED_TRACE(chosen);
        CFileSaveDialog dialog;
        dialog.SetFileFilter("Presets Files (*.preset)", "*.preset");
        dialog.SetDefaultExtension("preset");
        StandIn::Cocoa::QueuePanelPath(chosen);
        bool ok = false;
        EXPECT_EQ(Select(dialog, &ok), expected);
        EXPECT_TRUE(ok);
    }

    // Without a default extension the name comes back unchanged, although it has no dot.
    CFileOpenDialog withoutDefault;
    withoutDefault.SetTreatPackagesAsDirectories(false);
    // Applied after packages were set to be closed, and the check below shows that it does not
    // open them again.
    withoutDefault.ApplyPlatformFlag(true);
    StandIn::Cocoa::QueuePanelPath("/x/name");
    EXPECT_EQ(Select(withoutDefault), "/x/name");
    EXPECT_FALSE(LastPanel().treatsPackagesAsDirectories);
}

TEST_F(FileDialogTest, CancelGivesFalseAndANullPath)
{
    CFileOpenDialog dialog;
    // Set so that the test also covers that no extension is added to a path that was not chosen.
    dialog.SetDefaultExtension("preset");
    StandIn::Cocoa::QueuePanelCancel();
    // Starts as true, so the false below must come from the call.
    bool ok = true;
    EXPECT_EQ(Select(dialog, &ok), "");
    EXPECT_FALSE(ok);
}

} // namespace
} // namespace Orrin::GUI::Dialogs
