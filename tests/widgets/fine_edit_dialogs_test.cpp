#include "widgets/gui_sys_fine_edit_dialogs.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/param_control.h"
#include "widgets/gui_invisible_param_knob.h"
#include "tests/datamodel/values/model_test_support.h"
#include "tests/widgets/knob_test_support.h"

// The one suppression list of this test binary. Fonts are found through
// fontconfig, which keeps what it reads in a form the leak checker cannot
// follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace Orrin::DataModel::GUIWidgets {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Testing::CCounter;

std::string FieldText(id field)
{
    id string = objc_msgSend<id>(field, Sel("stringValue"));
    return string ? objc_msgSend<const char*>(string, Sel("UTF8String")) : "";
}

class FineEditDialogTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        owner = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 300, 300));
        objc_msgSend<void>(owner, Sel("makeKeyAndOrderFront:"), nil);
        // The parameter runs from 0 to 10 with default 5 and starts at 2. The start differs from
        // the default, so a box showing 2.00 proves that the current value was read.
        Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 10.0, 5.0, 2.0);
        param.GetWritableInfo().SetName("Gain");
        other.GetWritableInfo().SetName("Other");
        control.Connect(param);
        string.GetWritableInfo().SetName("Label");
    }
    void TearDown() override
    {
        objc_msgSend<void>(owner, Sel("close"));
        objc_release(owner);
        AppKitTest::TearDown();
    }
    // What an opener does.
    void Show(GUI::CWindow& dialog)
    {
        // Hidden until it is placed and raised, so the panel does not appear at another position
        // first. A failed ASSERT_TRUE returns from Show alone, not from the calling test, so a
        // caller that needs the native panel checks the handle itself.
        dialog.SetVisible(false);
        ASSERT_TRUE(dialog.CreateForNativeParent(owner));
        dialog.SetPosition(Core::C2DPoint(150, 160));
        dialog.ShowOnTop();
        dialog.SetVisible(true);
    }

    id owner = nil;
    Objects::CCaptureParam param;
    Objects::CCaptureParam other;
    Controls::CParamControl control;
    Objects::CCaptureString string;
};

TEST_F(FineEditDialogTest, TheParameterPanelIsAFocusedUtilityPanelTitledWithTheName)
{
    Orrin::Testing::CTestMetadata metadata;
    metadata.Add<IConstCaptureString>("display_name", [] { return new Objects::CCaptureString("Output Gain"); });
    // In the first round there is no metadata and the title falls back to the parameter's own
    // name, Gain; in the second the display_name entry takes precedence. Leaving a round destroys
    // the dialog with its panel still open, which must end the capture checked after the loop.
    for (const bool named : {false, true})
    {
        param.GetWritableInfo().SetObjectsFactory(named ? &metadata : nullptr);
        CGUISysParamFineEditDialog dialog(control);
        Show(dialog);
        id panel = dialog.GetNativeHandle();
        ASSERT_NE(panel, nil);
        EXPECT_EQ(objc_msgSend<NSUInteger>(panel, Sel("styleMask")), 17u);
        EXPECT_EQ(std::string(dialog.GetTitle()), named ? "Output Gain" : "Gain");
        id box = dialog.GetEditBox().GetNativeHandle();
        ASSERT_NE(box, nil);
        EXPECT_EQ(dialog.GetEditBox().GetSize().GetWidth(), 110);
        EXPECT_EQ(dialog.GetClientSize(), dialog.GetEditBox().GetSize());
        EXPECT_TRUE(dialog.GetEditBox().HasFocus());
        EXPECT_TRUE(dialog.HasFocus());
        EXPECT_EQ(FieldText(box), "2.00");
        EXPECT_TRUE(control.IsCapturing());
    }
    EXPECT_FALSE(control.IsCapturing());
    // The metadata is local to this test while param lives on in the fixture, so the pointer has
    // to go before the test returns.
    param.GetWritableInfo().SetObjectsFactory(nullptr);
}

TEST_F(FineEditDialogTest, ReturnWritesTheTypedValueInsideTheOneGestureAndCloses)
{
    CCounter begins(control.GetBeginCaptureEvent());
    CCounter ends(control.GetEndCaptureEvent());
    CCounter paramBegins(param.GetBeginCaptureEvent());
    CGUISysParamFineEditDialog dialog(control);
    Show(dialog);
    // Opening alone has begun the gesture. The later counts show that writing 7.5 joins it instead
    // of starting a second one, which would split a single edit in two.
    EXPECT_EQ(begins.count, 1);
    StandIn::Cocoa::TypeText("7.5");
    EXPECT_DOUBLE_EQ(param.GetValue(), 2.0); // written when editing ends
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_DOUBLE_EQ(param.GetValue(), 7.5);
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(param.IsCapturing());
}

TEST_F(FineEditDialogTest, EscapeClosesWithoutWriting)
{
    CGUISysParamFineEditDialog dialog(control);
    Show(dialog);
    StandIn::Cocoa::KeyDown(StandIn::Cocoa::EscapeKey());
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_FALSE(control.IsCapturing());
}

TEST_F(FineEditDialogTest, AnotherKeyWindowClosesThePanelOnceThePostedDestructionRan)
{
    CGUISysParamFineEditDialog dialog(control);
    Show(dialog);
    objc_msgSend<void>(owner, Sel("makeKeyAndOrderFront:"), nil);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_FALSE(control.IsCapturing());
}

TEST_F(FineEditDialogTest, OnlyTheEditBoxLosingTheFocusClosesThePanel)
{
    CGUISysParamFineEditDialog dialog(control);
    Show(dialog);
    id panel = dialog.GetNativeHandle();
    id field = dialog.GetEditBox().GetNativeHandle();
    // Showing it passes the key status around; it ends with the panel.
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(dialog.GetNativeHandle(), panel);
    // Made key and focused again, as a modal run does: stays open.
    objc_msgSend<void>(owner, Sel("makeKeyAndOrderFront:"), nil);
    // Key status and focus come back before the loop gets a turn. By the time posted work runs the
    // box is focused again, and the panel and its gesture must survive.
    objc_msgSend<void>(panel, Sel("makeKeyAndOrderFront:"), nil);
    objc_msgSend<BOOL>(panel, Sel("makeFirstResponder:"), field);
    StandIn::Cocoa::RunUntilIdle();
    ASSERT_EQ(dialog.GetNativeHandle(), panel);
    EXPECT_TRUE(control.IsCapturing());

    // With nil the panel itself becomes first responder: the field loses the focus although the
    // panel stays key, and that is enough to close it.
    objc_msgSend<BOOL>(panel, Sel("makeFirstResponder:"), nil);
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_FALSE(control.IsCapturing());
}

TEST_F(FineEditDialogTest, APanelDeletedWhileItsDestructionWaitsRunsNothingLater)
{
    // Held by pointer so that it can be deleted between the posting and the run of the loop. A
    // posted call that still reached the dialog would touch freed memory in RunUntilIdle below.
    auto dialog = std::make_unique<CGUISysParamFineEditDialog>(control);
    Show(*dialog);
    objc_msgSend<void>(owner, Sel("makeKeyAndOrderFront:"), nil);
    dialog.reset();
    EXPECT_FALSE(control.IsCapturing());
    StandIn::Cocoa::RunUntilIdle();
    EXPECT_FALSE(control.IsCapturing());
}

TEST_F(FineEditDialogTest, ANewParameterOnTheControlReconnectsTheBox)
{
    other.SetValue(0.25);
    CGUISysParamFineEditDialog dialog(control);
    Show(dialog);
    // The dialog is already open here: the box has to follow the control rather than keep the
    // parameter it found on opening.
    control.Connect(other);
    EXPECT_EQ(dialog.GetParamEditBox().GetControl().GetWritableParam(), &other);
    control.Disconnect();
    EXPECT_EQ(dialog.GetParamEditBox().GetControl().GetWritableParam(), nullptr);
}

TEST_F(FineEditDialogTest, WithoutAParameterTheBoxIsEmptyAndDisconnected)
{
    Controls::CParamControl empty;
    CGUISysParamFineEditDialog dialog(empty);
    Show(dialog);
    EXPECT_EQ(std::string(dialog.GetTitle()), "");
    EXPECT_EQ(dialog.GetParamEditBox().GetControl().GetWritableParam(), nullptr);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
}

TEST_F(FineEditDialogTest, TheStringPanelWritesOnEveryKeystrokeInOneGesture)
{
    Controls::CStringControl field(&string);
    CCounter begins(string.GetBeginCaptureEvent());
    CCounter ends(string.GetEndCaptureEvent());
    CCounter changes(string.GetValueChangedEvent());
    CGUISysStringFineEditDialog dialog(field);
    dialog.SetEditWidth(120);
    EXPECT_EQ(dialog.GetEditBox().GetSize(), Core::C2DSize(120, 23));
    Show(dialog);
    EXPECT_EQ(std::string(dialog.GetTitle()), "Label");
    EXPECT_EQ(objc_msgSend<NSUInteger>(dialog.GetNativeHandle(), Sel("styleMask")), 17u);
    // Unlike in the parameter panel, the text is in the string before Return. Two keystrokes give
    // at least two changes; the lower bound allows further notifications.
    StandIn::Cocoa::TypeText("ab");
    EXPECT_STREQ(string.GetValue(), "ab");
    EXPECT_GE(changes.count, 2);
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_EQ(dialog.GetNativeHandle(), nil);
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
}

class KnobPanelTest : public Testing::KnobFixture<CGUIInvisibleParamKnob>
{
};

TEST_F(KnobPanelTest, ADoubleClickOnAKnobOpensTheParameterPanelAndASecondLeavesOne)
{
    ASSERT_EQ(GetParamFineEditDialogCreator(), &CreateSysParamFineEditDialog);
    const size_t before = StandIn::Cocoa::GetVisibleWindows().size();
    for (int i = 0; i < 2; ++i)
    {
        // Without the pause the third click could join the earlier pair as a continued multi-click
        // instead of starting a double click of its own.
        if (i > 0)
            StandIn::Cocoa::AdvanceTime(2);
        StandIn::Cocoa::Click(window, NSMakePoint(70, 120));
        StandIn::Cocoa::Click(window, NSMakePoint(70, 120));
    }
    auto* dialog = dynamic_cast<CGUISysParamFineEditDialog*>(knob->GetMouseControl().GetFineEditDialog());
    ASSERT_NE(dialog, nullptr);
    EXPECT_NE(dialog->GetNativeHandle(), nil);
    EXPECT_EQ(StandIn::Cocoa::GetVisibleWindows().size(), before + 1);
    EXPECT_TRUE(Capturing());
    StandIn::Cocoa::TypeText("0.75");
    StandIn::Cocoa::PressKey(StandIn::Cocoa::ReturnKey());
    EXPECT_DOUBLE_EQ(Value(), 0.75);
    EXPECT_FALSE(Capturing());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
