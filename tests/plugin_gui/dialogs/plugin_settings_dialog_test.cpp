/*
 * Shows the complete settings dialog over an owner window and checks its pages, the ways to close
 * it and the saving of the selected page. Make binds the dialog to the fixture's values for global
 * or preset mode, and Show must follow before tabs or native handles are used. SelectTab takes a
 * page number that allows for a missing General page, while GetSelectedTab gives the position
 * among the pages present.
 */
#include "plugin_gui/dialogs/plugin_settings_dialog.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_message.h"
#include "core/containers/vector_adapters.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/osx_timer_provider.h"
#include "tests/plugin_gui/dialogs/dialog_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using namespace Testing;
using CSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;

class PluginSettingsDialogTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        info.SetName("Gain");
        info.SetMax(1.0);
    }
    // Global mode passes the refresh rate and no use-global flags; preset mode does the reverse.
    // With zero inputs both the parameter list and the settings are empty, which drops the input
    // page.
    std::unique_ptr<CPluginSettingsDialog> Make(bool global, int inputs, bool skinSelection = true)
    {
        // Frees the collection an earlier dialog was built on, so that dialog has to be gone
        // before Make is called again; the tests end its scope first.
        inputSettings = std::make_unique<CSettings>(inputs);
        // Every input row refers to the same parameter.
        CMIDICCSettingsPane::CParams inputParams(inputs, &info);
        auto dialog = std::make_unique<CPluginSettingsDialog>(
            proxy, skinPath, inputParams, *inputSettings, CMIDICCSettingsPane::CParams{&info}, outputSettings,
            global ? &refreshRate : nullptr, global ? nullptr : &useGlobalSkin, global ? nullptr : &useGlobalInputs,
            global ? nullptr : &useGlobalOutputs, &sendMIDI);
        dialog->SetSkinSelectionEnabled(skinSelection);
        return dialog;
    }
    // Begin and end come from two calls, so GetPageLabels has to hand out the same container both
    // times.
    static std::vector<std::string> Labels(const CPluginSettingsDialog& dialog)
    {
        return std::vector<std::string>(dialog.GetPageLabels().begin(), dialog.GetPageLabels().end());
    }

    DataModel::Objects::CParamInfo info;
    DataModel::CCaptureText skinPath{"/nowhere/skin.xml"};
    // Held by pointer because its size is chosen anew in each Make.
    std::unique_ptr<CSettings> inputSettings;
    CSettings outputSettings{1};
    CMIDICCMessage message;
    GUI::COSXTimerProvider timers{CFRunLoopGetMain()};
    CConstMIDICCMessageTimerProxy proxy{message, &timers};
    Core::TValue<double> refreshRate{20.0};
    Core::TValue<bool> useGlobalSkin{false};
    Core::TValue<bool> useGlobalInputs{false};
    Core::TValue<bool> useGlobalOutputs{false};
    Core::TValue<bool> sendMIDI{false};
};

TEST_F(PluginSettingsDialogTest, PagesFollowTheirContentAndSelectTabSkipsAMissingGeneralPage)
{
    {
        // Preset mode without skin selection: no General page.
        auto dialog = Make(false, 2, false);
        ASSERT_TRUE(Show(*dialog));
        EXPECT_EQ(Labels(*dialog), (std::vector<std::string>{"Control Input", "Control Output"}));
        EXPECT_EQ(dialog->GetTabWidget().GetSize(), Core::C2DSize(710, 540));
        // The tab view gives its pages its content area.
        EXPECT_EQ(dialog->GetInputPane().GetSize().GetWidth(), 710);
        EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 0);
        // Without a General page the number shifts down by one: 2 selects position 1, Control
        // Output, and 1 selects position 0, Control Input.
        dialog->SelectTab(2);
        EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 1);
        dialog->SelectTab(1);
        EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 0);
        // A negative number is harmless: the first page stays selected.
        dialog->SelectTab(-1);
        EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 0);
        EXPECT_EQ(dialog->GetGeneralPane().GetNativeHandle(), nil); // never built
    }
    {
        // Global mode without inputs: General and Control Output.
        auto dialog = Make(true, 0);
        ASSERT_TRUE(Show(*dialog));
        EXPECT_EQ(Labels(*dialog), (std::vector<std::string>{"General", "Control Output"}));
        EXPECT_EQ(dialog->GetInputPane().GetNativeHandle(), nil);
        // A missing input page causes no shift. Number 1 is position 1, here Control Output, and
        // 2, which lies past the last page, ends at position 1 too.
        dialog->SelectTab(1);
        EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 1);
        dialog->SelectTab(2);
        // Asks the native tab view itself, so that the visible selection is checked and not only
        // the widget's own answer.
        id tabView = dialog->GetTabWidget().GetNativeHandle();
        id selected = objc_msgSend<id>(tabView, Sel("selectedTabViewItem"));
        EXPECT_EQ(objc_msgSend<NSInteger>(tabView, Sel("indexOfTabViewItem:"), selected), 1);
    }
}

TEST_F(PluginSettingsDialogTest, OnlyOkAccepts)
{
    enum Way
    {
        kOk,
        kCancel,
        kEscape,
        kCloseBox
    };
    for (const Way way : {kOk, kCancel, kEscape, kCloseBox})
    {
        SCOPED_TRACE(way);
        auto dialog = Make(false, 1);
        ASSERT_TRUE(Show(*dialog));
        id window = dialog->GetNativeHandle();
        // Either way of closing is queued before DoModal, which does not return until the dialog
        // is closed.
        if (way == kCloseBox)
            StandIn::Cocoa::QueueModalUserClose();
        else
            StandIn::Cocoa::QueueModalResponder([&](id) {
                // The key first reaches the field being edited and must still cancel the whole
                // dialog.
                if (way == kEscape)
                {
                    // With the focus in an edit box of a page.
                    StandIn::Cocoa::FocusTextField(
                        dialog->GetInputPane().GetControl(0, "number")->GetNativeHandle());
                    StandIn::Cocoa::PressKey(StandIn::Cocoa::EscapeKey());
                    return;
                }
                GUI::Widgets::CButton& button = way == kOk ? dialog->GetOkButton() : dialog->GetCancelButton();
                // The lambda captures by reference; that works because it runs inside DoModal,
                // while dialog, window and way are still in scope.
                StandIn::Cocoa::Click(window, CentreOf(button.GetNativeHandle()));
            });
        EXPECT_EQ(dialog->DoModal(), way == kOk);
        // The native window is gone once DoModal returns, so the handle kept in window must not be
        // used from here on.
        EXPECT_EQ(dialog->GetNativeHandle(), nil);
        // Lets pending work run while the dialog object still exists; it is destroyed at the end
        // of this pass.
        StandIn::Cocoa::RunUntilIdle();
    }
}

TEST_F(PluginSettingsDialogTest, TheSavedPageComesBackAndMissingStateChangesNothing)
{
    Serialization::CMemDataObject state;
    {
        auto dialog = Make(true, 1);
        ASSERT_TRUE(Show(*dialog));
        EXPECT_EQ(Labels(*dialog), (std::vector<std::string>{"General", "Control Input", "Control Output"}));
        // All three pages are present, so number and position are both 2.
        dialog->SelectTab(2);
        EXPECT_TRUE(dialog->SaveDialogState(state));
    }
    // Starts at -1 so that a read which leaves it untouched cannot pass for the expected 0.
    int32_t value = -1;
    ASSERT_TRUE(state.ReadInt32("v", value));
    EXPECT_EQ(value, 0);
    ASSERT_TRUE(state.ReadInt32("tab", value));
    EXPECT_EQ(value, 2);

    auto dialog = Make(true, 1);
    ASSERT_TRUE(Show(*dialog));
    Serialization::CMemDataObject empty;
    // The empty state is tried first, while the dialog is still on page 0; the load after it then
    // has to move the selection to 2.
    EXPECT_FALSE(dialog->LoadDialogState(empty));
    EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 0);
    EXPECT_TRUE(dialog->LoadDialogState(state));
    EXPECT_EQ(dialog->GetTabWidget().GetSelectedTab(), 2);
}

} // namespace
} // namespace Orrin::Audio::Plugin
