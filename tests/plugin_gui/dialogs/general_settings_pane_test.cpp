/*
 * Drives the general settings pane through simulated clicks, typing and file panels, then checks
 * that the native controls and the bound values agree. The fixture owns the skin path, the
 * global-skin flag and the refresh rate, and a test passes a null pointer for a value whose
 * control is to be left out. Options are set on the pane first, then Build creates its native
 * views, and only then can handles be read or clicked.
 */
#include "plugin_gui/dialogs/general_settings_pane.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/scoped_temp_directory.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CentreOf;
using Testing::FieldText;

// Turns C strings into std::string so that EXPECT_EQ compares characters; two vectors of const
// char* would compare addresses.
std::vector<std::string> Texts(const std::vector<const char*>& labels)
{
    return std::vector<std::string>(labels.begin(), labels.end());
}

class GeneralSettingsPaneTest : public GUI::Testing::NativeWidgetTest
{
protected:
    void SetUp() override
    {
        NativeWidgetTest::SetUp();
        // The window grows before the parent is placed in it, so that the 695-wide pane fits and
        // clicks at its controls land inside the window.
        objc_msgSend<void, NSRect, BOOL>(window, GUI::Testing::Sel("setFrame:display:"),
                                         NSMakeRect(100, 100, 700, 300), NO);
        ASSERT_TRUE(Create(parent, content, 0, 0, 695, 200));
    }
    bool Build(CGeneralSettingsPane& pane)
    {
        pane.SetSize(Core::C2DSize(695, 200));
        return pane.Create(&parent);
    }

    GUI::Testing::CPlainWidget parent;
    // The panes are locals of the test bodies, so these values outlive the pane bound to them.
    DataModel::CCaptureText skinPath{"/nowhere/skin.xml"};
    Core::TValue<bool> useGlobalSkin{false};
    Core::TValue<double> refreshRate{20.0};
};

TEST_F(GeneralSettingsPaneTest, PresetModeTickingUseGlobalSkinDisablesThePathAndBrowse)
{
    CGeneralSettingsPane pane(skinPath, &useGlobalSkin, nullptr);
    ASSERT_TRUE(Build(pane));
    EXPECT_EQ(Texts(pane.GetShownLabels()), (std::vector<std::string>{"Use global skin", "Skin file path:"}));
    EXPECT_EQ(pane.GetRefreshRateBox(), nullptr);
    ASSERT_NE(pane.GetUseGlobalSkinBox(), nullptr);
    EXPECT_EQ(FieldText(pane.GetSkinPathBox().GetNativeHandle()), "/nowhere/skin.xml");
    EXPECT_EQ(pane.GetSkinPathBox().GetSize(), Core::C2DSize(500, 20));
    EXPECT_TRUE(pane.GetSkinPathBox().IsEnabled());
    EXPECT_TRUE(pane.GetBrowseButton().IsEnabled());

    for (const bool tick : {true, false})
    {
        // The flag starts false, so the first click ticks the box and locks path and button, and
        // the second click frees them again.
        SCOPED_TRACE(tick);
        StandIn::Cocoa::Click(window, CentreOf(pane.GetUseGlobalSkinBox()->GetNativeHandle()));
        // The second that passes keeps the two clicks from counting as a double click.
        StandIn::Cocoa::AdvanceTime(1);
        EXPECT_EQ(useGlobalSkin.GetValue(), tick);
        EXPECT_EQ(pane.GetSkinPathBox().IsEnabled(), !tick);
        EXPECT_EQ(pane.GetBrowseButton().IsEnabled(), !tick);
    }
    // The loop left the flag false, so this write is a real change. It has to reach the tick box
    // and the button without a click, through the pane's listening to the value.
    useGlobalSkin.SetValue(true); // from elsewhere
    EXPECT_FALSE(pane.GetBrowseButton().IsEnabled());
    EXPECT_TRUE(pane.GetUseGlobalSkinBox()->IsChecked());
}

TEST_F(GeneralSettingsPaneTest, GlobalModeWithoutSkinSelectionShowsOnlyTheRefreshRate)
{
    CGeneralSettingsPane pane(skinPath, nullptr, &refreshRate);
    pane.SetSkinSelectionEnabled(false);
    ASSERT_TRUE(Build(pane));
    EXPECT_EQ(Texts(pane.GetShownLabels()), (std::vector<std::string>{"Output data refresh rate:", "Hz"}));
    EXPECT_EQ(pane.GetUseGlobalSkinBox(), nullptr);
    // The path box and the button are returned by reference, so they exist even when not shown; a
    // nil handle is what tells that they were not built.
    EXPECT_EQ(pane.GetSkinPathBox().GetNativeHandle(), nil);
    EXPECT_EQ(pane.GetBrowseButton().GetNativeHandle(), nil);
    ASSERT_NE(pane.GetRefreshRateBox(), nullptr);
    id box = pane.GetRefreshRateBox()->GetNativeHandle();
    EXPECT_EQ(FieldText(box), "20");
    EXPECT_EQ(pane.GetRefreshRateBox()->GetSize().GetWidth(), 35);

    // Typed text goes through the definition's range.
    struct Case
    {
        const char* typed;
        double stored;
    };
    // 60 is stored as typed, 900 is cut to 500 and 0 is raised to 1. The rate already stands at 1
    // when "abc" is typed, and 1 is what it holds afterwards.
    for (const Case& c : {Case{"60", 60.0}, Case{"900", 500.0}, Case{"0", 1.0}, Case{"abc", 1.0}})
    {
        SCOPED_TRACE(c.typed);
        StandIn::Cocoa::FocusTextField(box);
        // The box holds three characters at most, as in "500", so four backspaces empty it.
        for (int i = 0; i < 4; ++i)
            StandIn::Cocoa::PressKey(StandIn::Cocoa::BackspaceKey());
        StandIn::Cocoa::TypeText(c.typed);
        // Return ends the edit; the value is read right after it.
        StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
        EXPECT_DOUBLE_EQ(refreshRate.GetValue(), c.stored);
    }
}

TEST_F(GeneralSettingsPaneTest, BrowseStartsAtAnExistingSkinOnlyAndTakesTheChosenFile)
{
    Orrin::Testing::CScopedTempDirectory folder;
    const std::string existing = folder / "mine.xml";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a panel looks for it.
    std::ofstream(existing) << "<SKIN/>";
    CGeneralSettingsPane pane(skinPath, nullptr, &refreshRate);
    ASSERT_TRUE(Build(pane));
    EXPECT_EQ(Texts(pane.GetShownLabels()),
              (std::vector<std::string>{"Skin file path:", "Output data refresh rate:", "Hz"}));

    struct Case
    {
        std::string current;
        // True when the panel should open with the current file already chosen.
        bool startsThere;
        bool cancel;
    };
    // An empty path, a missing file and a folder give the panel no file name; only the existing
    // file does. Cancelling must leave the path as it was.
    for (const Case& c : {Case{"", false, false}, Case{"/nowhere/skin.xml", false, true},
                          Case{folder.Path(), false, true}, Case{existing, true, false}})
    {
        SCOPED_TRACE(c.current);
        skinPath.SetValue(c.current.c_str());
        const std::string chosen = folder / "chosen.xml";
        // The answer is queued before the click because the click is what opens the panel.
        if (c.cancel)
            StandIn::Cocoa::QueuePanelCancel();
        else
            StandIn::Cocoa::QueuePanelPath(chosen);
        StandIn::Cocoa::Click(window, CentreOf(pane.GetBrowseButton().GetNativeHandle()));
        StandIn::Cocoa::AdvanceTime(1);
        const std::vector<StandIn::Cocoa::PanelRecord> panels = StandIn::Cocoa::GetShownPanels();
        ASSERT_FALSE(panels.empty());
        // The last record is the panel of this pass, whatever the earlier passes recorded.
        const StandIn::Cocoa::PanelRecord& panel = panels.back();
        EXPECT_FALSE(panel.allTypes);
        EXPECT_EQ(panel.allowedTypes, (std::vector<std::string>{"xml"}));
        EXPECT_EQ(panel.file, c.startsThere ? "mine.xml" : "");
        EXPECT_EQ(FieldText(pane.GetSkinPathBox().GetNativeHandle()), c.cancel ? c.current : chosen);
        EXPECT_EQ(std::string(skinPath.GetValue()), c.cancel ? c.current : chosen);
    }
}

} // namespace
} // namespace Orrin::Audio::Plugin
