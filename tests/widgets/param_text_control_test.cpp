/*
 * Checks a text control bound to one continuous parameter: its colours, its drag and its sizes.
 * The fixture puts the control under a root widget, the root into an adapter and the adapter into
 * a window, then gives the five states different colours. Mouse events enter through the window
 * and come out as a new parameter value and a new text colour. The colour is read back from the
 * text drawer and so tells which state the control is in.
 */
#include "widgets/gui_param_text_control.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Testing::CCounter;

// Indexed by the state's number. The values differ, so a colour read back stands for exactly one
// state.
constexpr uint32_t kColors[5] = {0x111111, 0x222222, 0x333333, 0x444444, 0x555555};

class CInvalidations : public Core::TIArgNotify<const Core::C2DRectangle&>
{
public:
    void Notify(const Core::C2DRectangle&) override { ++count; }
    int count = 0;
};

class ParamTextControlTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 200));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(Core::C2DSize(200, 200));
        root->SetMouseSensitive(false);
        adapter = std::make_unique<Testing::CTestAdapter>(root, 1);
        // A failure here leaves SetUp before control is set; gtest then skips the test body but
        // still runs TearDown.
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        // The last two numbers are the default, 0.5, and the starting value, 0.
        Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        control = new CGUIParamTextControl(&param, &adapter->GetTimerProvider(), true, false);
        control->GetTextGraphics().SetSize(Core::C2DSize(60, 20));
        control->SetSize(Core::C2DSize(60, 20));
        control->SetPosition(Core::C2DPoint(20, 100));
        root->AddChild(control, 1, nullptr);
        for (int state = 0; state < 5; ++state)
            control->GetTextGraphics().SetStateTextColor(state, kColors[state]);
    }
    void TearDown() override
    {
        // The adapter must go while param is still alive. param is declared after adapter, so the
        // fixture's destructor alone would destroy the parameter first.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    uint32_t TextColor() { return control->GetTextGraphics().GetDrawer().GetTextColor(); }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureParam param;
    CGUIParamTextControl* control = nullptr;
};

TEST_F(ParamTextControlTest, APressTurnsTheTextToThePushedColourAndDragsSixtyPixelsForTheRange)
{
    StandIn::Cocoa::PressMouse(window, NSMakePoint(25, 118)); // near a corner: the whole rectangle is a hit
    EXPECT_EQ(TextColor(), kColors[PushableWidget::kPushed]);
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(25, 88));
    // 30 pixels up, at 60 for the range: 0 + 30 / 60 = 0.5.
    EXPECT_NEAR(param.GetValue(), 0.5, 1e-12);
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagShift);
    // A move to the same point brings Shift in without any distance, so the 30 pixels already
    // dragged keep their full weight. The 6 pixels after it count a tenth: 6 / 60 / 10 = 0.01.
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(25, 88));
    StandIn::Cocoa::MoveMouse(window, NSMakePoint(25, 82));
    EXPECT_NEAR(param.GetValue(), 0.51, 1e-12);
    StandIn::Cocoa::SetModifiers(0);
    StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(25, 82));
    EXPECT_NE(TextColor(), kColors[PushableWidget::kPushed]);
    EXPECT_FALSE(param.IsCapturing());
}

TEST_F(ParamTextControlTest, ColoursFollowTheStateAndRedrawOnlyOnAChange)
{
    control->SetEnabled(false);
    EXPECT_EQ(TextColor(), kColors[PushableWidget::kDisabled]);
    control->SetEnabled(true);
    const int state = control->GetPushableState().GetValue();
    EXPECT_EQ(TextColor(), kColors[state]);

    CInvalidations invalidations;
    control->GetTextGraphics().GetInvalidateEventProvider().AddListener(&invalidations);
    control->GetTextGraphics().SetStateTextColor(state, kColors[state]); // same colour
    EXPECT_EQ(invalidations.count, 0);
    control->GetTextGraphics().SetStateTextColor(state, 0xABCDEF);
    EXPECT_EQ(TextColor(), 0xABCDEFu);
    EXPECT_GT(invalidations.count, 0);
    // One change may send several notifications, so the count is compared with this mark and not
    // with a fixed number.
    const int after = invalidations.count;
    control->GetTextGraphics().SetStateTextColor(state == 0 ? 1 : 0, 0x123456); // another state
    EXPECT_EQ(invalidations.count, after);
    // The listener is a local and the control outlives the test body, so it has to be unhooked
    // here.
    control->GetTextGraphics().GetInvalidateEventProvider().RemoveListener(&invalidations);
}

TEST_F(ParamTextControlTest, TheGraphicsTakeTheDrawersSizeAndTheTextWidgetTakesNoMouse)
{
    CTextControlGraphics& graphics = control->GetTextGraphics();
    graphics.SetSize(Core::C2DSize(-5, 30));
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(0, 30));
    EXPECT_EQ(graphics.GetDrawer().GetSize(), graphics.GetSize());
    // The size set on the drawer shows up in the graphics as well, and the point (43, 11) is the
    // last pixel inside 44 x 12.
    graphics.GetDrawer().SetSize(Core::C2DSize(44, 12));
    EXPECT_EQ(graphics.GetSize(), Core::C2DSize(44, 12));
    EXPECT_TRUE(graphics.HitTest(Core::C2DPoint(43, 11)));

    CGUIParamTextWidget text(&param, false);
    EXPECT_FALSE(text.IsMouseSensitive());
    param.SetValue(0.25);
    EXPECT_STRNE(text.GetViewer().GetValue(), "");
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
