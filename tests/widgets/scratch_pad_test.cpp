/*
 * Checks a pad that edits two parameters by dragging and an optional third by wheel and keys. The
 * fixture describes x and y as continuous from 0 to 1 and z as an integer from 0 to 4, and sends
 * input through a window to the pad. Results are read from the parameters' values and from their
 * capture events, since an edit has to be wrapped in one begin and one end. AddPad must run before
 * any input, because SetUp leaves the window without a pad.
 */
#include "widgets/param_scratch_pad.h"

#include "gui/macos/window.h"

#include <memory>

#include <gtest/gtest.h>

#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using StandIn::Cocoa::Testing::Sel;
using Testing::CCounter;
using Testing::Key;

class ScratchPadTest : public StandIn::Cocoa::Testing::AppKitTest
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
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        Testing::Describe(x, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        Testing::Describe(y, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        // A quarter of z's range is exactly 1, so one wheel notch or key step shows as a whole
        // number. The default is 2 and the start 0.
        Testing::Describe(z, Objects::kParamTypeInteger, 0.0, 4.0, 2.0, 0.0);
    }
    void TearDown() override
    {
        // The adapter is dropped before the window is closed and while x, y and z still exist;
        // they are declared after it and would otherwise be destroyed first.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    // The pad spans (20..120, 20..120).
    CParamScratchPad* AddPad(bool withZ = true)
    {
        pad = new CParamScratchPad(&x, &y, withZ ? &z : nullptr, &adapter->GetTimerProvider());
        pad->SetSize(Core::C2DSize(100, 100));
        pad->SetPosition(Core::C2DPoint(20, 20));
        root->AddChild(pad, 1, nullptr);
        return pad;
    }
    void Press(int px, int py, int button = 0) { StandIn::Cocoa::PressMouse(window, NSMakePoint(px, py), button); }
    void Move(int px, int py) { StandIn::Cocoa::MoveMouse(window, NSMakePoint(px, py)); }
    void Release(int px, int py, int button = 0)
    {
        StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(px, py), button);
    }
    // The point (70, 70) is the middle of the pad.
    void Wheel(double delta) { StandIn::Cocoa::ScrollWheel(window, NSMakePoint(70, 70), 0, delta); }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureParam x;
    Objects::CCaptureParam y;
    Objects::CCaptureParam z;
    CParamScratchPad* pad = nullptr;
};

TEST_F(ScratchPadTest, FortyPixelsCoverTheRangeShiftATenthWithoutAJumpAndUpRaisesY)
{
    AddPad();
    // Set on x alone, which is why x is checked to the last digit below and y only for its
    // direction.
    pad->GetXControl().SetFineStepsFactor(10);
    CCounter begins(x.GetBeginCaptureEvent());
    Press(30, 100);
    Move(50, 100);
    // 20 pixels of the 40 that make up the range.
    EXPECT_DOUBLE_EQ(x.GetValue(), 0.5);
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagShift);
    Move(50, 100); // Shift down, the pointer still
    EXPECT_DOUBLE_EQ(x.GetValue(), 0.5);
    Move(70, 90); // 20 pixels at a tenth; 10 up for y
    // 20 / 40 / 10 = 0.05 on top of 0.5.
    EXPECT_NEAR(x.GetValue(), 0.55, 1e-12);
    StandIn::Cocoa::SetModifiers(0);
    Move(70, 90);
    EXPECT_NEAR(x.GetValue(), 0.55, 1e-12);
    Move(74, 90);
    // Back at the full rate: 4 / 40 = 0.1. The earlier pixels are not counted anew when Shift is
    // let go.
    EXPECT_NEAR(x.GetValue(), 0.65, 1e-12);
    EXPECT_GT(y.GetValue(), 0.0);
    Release(74, 90);
    // Changing the modifier in mid-drag does not split the gesture.
    EXPECT_EQ(begins.count, 1);
    EXPECT_FALSE(x.IsCapturing());
    EXPECT_FALSE(y.IsCapturing());
}

TEST_F(ScratchPadTest, AWheelBurstStepsAQuarterInOneGestureEndingAfterTheLastNotch)
{
    AddPad();
    pad->SetFocus(true);
    CCounter begins(z.GetBeginCaptureEvent());
    CCounter ends(z.GetEndCaptureEvent());
    Wheel(1);
    EXPECT_DOUBLE_EQ(z.GetValue(), 1.0);
    StandIn::Cocoa::AdvanceTime(0.1);
    // The second notch comes 0.1 s after the first, while the gesture is still open, so it joins
    // it.
    Wheel(1);
    EXPECT_DOUBLE_EQ(z.GetValue(), 2.0);
    // The wait runs from the last notch: still capturing 0.199 s after it, finished by 0.401 s.
    StandIn::Cocoa::AdvanceTime(0.199);
    EXPECT_TRUE(z.IsCapturing());
    StandIn::Cocoa::AdvanceTime(0.202);
    EXPECT_FALSE(z.IsCapturing());
    EXPECT_EQ(begins.count, 1);
    EXPECT_EQ(ends.count, 1);
}

TEST_F(ScratchPadTest, TheResetModifierResetsXYZInOrder)
{
    AddPad();
    // All three are moved off their defaults, so a reset that missed one would show in its value.
    x.SetValue(0.1);
    y.SetValue(0.9);
    z.SetValue(4.0);
    std::vector<std::string> log;
    struct CLog : Core::INotify
    {
        CLog(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
        void Notify() override { log.push_back(name); }
        std::vector<std::string>& log;
        const char* name;
    } bx(log, "x"), by(log, "y"), bz(log, "z");
    // The begin events are logged into one list, which gives the order between the parameters and
    // shows that each began just once.
    x.GetBeginCaptureEvent().AddListener(&bx);
    y.GetBeginCaptureEvent().AddListener(&by);
    z.GetBeginCaptureEvent().AddListener(&bz);
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    Press(50, 50);
    Release(50, 50);
    StandIn::Cocoa::SetModifiers(0);
    // The loggers are locals and the parameters belong to the fixture, so they must be unhooked
    // before the test returns.
    x.GetBeginCaptureEvent().RemoveListener(&bx);
    y.GetBeginCaptureEvent().RemoveListener(&by);
    z.GetBeginCaptureEvent().RemoveListener(&bz);
    EXPECT_EQ(log, (std::vector<std::string>{"x", "y", "z"}));
    EXPECT_DOUBLE_EQ(x.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(y.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(z.GetValue(), 2.0);
    EXPECT_FALSE(z.IsCapturing());
}

TEST_F(ScratchPadTest, KeysStepTheirAxesAndLosingTheFocusEndsTheZGesture)
{
    AddPad();
    pad->SetFocus(true);
    ASSERT_TRUE(pad->HasFocus());
    const struct
    {
        StandIn::Cocoa::KeyStroke key;
        double x, y, z;
    } cases[] = {
        {Testing::ArrowRight(), 0.025, 0.0, 0.0},
        {Testing::ArrowUp(), 0.025, 0.025, 0.0},
        {Testing::PageUp(), 0.025, 0.15, 0.0},
        {Testing::ArrowLeft(), 0.0, 0.15, 0.0},
        {Key("+"), 0.0, 0.15, 1.0},
        {Key("d"), 0.5, 0.5, 2.0},
    };
    for (const auto& c : cases)
    {
        StandIn::Cocoa::PressKey(c.key);
        EXPECT_NEAR(x.GetValue(), c.x, 1e-12) << c.key.characters;
        EXPECT_NEAR(y.GetValue(), c.y, 1e-12) << c.key.characters;
        EXPECT_NEAR(z.GetValue(), c.z, 1e-12) << c.key.characters;
        EXPECT_FALSE(x.IsCapturing());
    }
    // The key goes down and is not released, which keeps the gesture on z open until the focus is
    // lost.
    StandIn::Cocoa::KeyDown(Key("-"));
    EXPECT_TRUE(z.IsCapturing());
    pad->SetFocus(false);
    EXPECT_FALSE(z.IsCapturing());
}

TEST_F(ScratchPadTest, WithoutZDoubleClicksAndEOpenNothing)
{
    AddPad(false);
    StandIn::Cocoa::Click(window, NSMakePoint(50, 50));
    // The second click follows at the same point with no time passing, which makes the pair a
    // double click.
    StandIn::Cocoa::Click(window, NSMakePoint(50, 50));
    pad->SetFocus(true);
    StandIn::Cocoa::PressKey(Key("E"));
    EXPECT_EQ(pad->GetMouseControl().GetFineEditDialog(), nullptr);
    EXPECT_EQ(pad->GetKeyboardControl().GetFineEditDialog(), nullptr);
}

TEST_F(ScratchPadTest, WithZTheKeyEOpensItsPanelAtTheCentre)
{
    AddPad();
    pad->SetFocus(true);
    StandIn::Cocoa::PressKey(Key("e"));
    GUI::CWindow* dialog = pad->GetKeyboardControl().GetFineEditDialog();
    ASSERT_NE(dialog, nullptr);
    // The position is compared in screen coordinates: the pad's corner plus half its size of 100.
    Core::C2DPoint centre = pad->GetScreenPosition();
    centre += Core::C2DPoint(50, 50);
    EXPECT_EQ(dialog->GetPosition(), centre);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
