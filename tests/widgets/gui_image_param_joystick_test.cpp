// The joystick: where the thumb stands for x and y (reference image and a
// table of centres), a drag that moves the thumb with the pointer whatever
// the size and margins, the hit test of the thumb, the state images and the
// reset gesture.
#include "widgets/gui_image_param_joystick.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/support/reference_image.h"
#include "tests/widgets/drawn_images.h"
#include "tests/widgets/knob_test_support.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using StandIn::Cocoa::Testing::Sel;

// A 20 x 20 disc, bright enough to be hit, transparent in the corners, with
// a dark dot on its centre pixel (10, 10); `r`, `g`, `b` tint the disc.
Graphics::ISharedImageResource* Disc(double r, double g, double b)
{
    return Testing::DrawnImage(20, 20, [=](cairo_t* cr) {
        cairo_set_source_rgb(cr, r, g, b);
        // Radius 10 around (10, 10) touches all four edges and leaves the corners clear. The dot
        // is a rectangle on whole pixels, so it has no blended edges.
        cairo_arc(cr, 10, 10, 10, 0, 6.2832);
        cairo_fill(cr);
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.1);
        cairo_rectangle(cr, 10, 10, 1, 1);
        cairo_fill(cr);
    });
}

void Dress(CGUIImageParamJoystick& joystick)
{
    // Each image index gets its own tint, so a single pixel can tell which one is drawn; index 4,
    // the red one, is what a pushed thumb shows. Size and margins leave the thumb's centre a
    // travel of 80 by 70 pixels: x from 10 to 90, y from 5 to 75.
    CImageJoystickGraphics& graphics = joystick.GetJoystickGraphics();
    graphics.SetImage(1, Disc(0.9, 0.9, 0.9), nullptr);
    graphics.SetImage(0, Disc(0.5, 0.5, 0.5), nullptr);
    graphics.SetImage(2, Disc(0.9, 0.9, 0.3), nullptr);
    graphics.SetImage(3, Disc(0.3, 0.9, 0.9), nullptr);
    graphics.SetImage(4, Disc(0.9, 0.3, 0.3), nullptr);
    joystick.SetSize(C2DSize(100, 80));
    graphics.SetHMargin(10);
    graphics.SetVMargin(5);
}

class JoystickTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 300, 300));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(C2DSize(300, 300));
        // The root is as large as the window but takes no mouse input itself, which leaves the
        // presses to the joystick. The adapter has to exist before the joystick, which is given
        // its timer provider.
        root->SetMouseSensitive(false);
        adapter = std::make_unique<Testing::CTestAdapter>(root, 1);
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
        Testing::Describe(x, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        Testing::Describe(y, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
        Testing::Describe(z, Objects::kParamTypeInteger, 0.0, 4.0, 2.0, 0.0);
        joystick = new CGUIImageParamJoystick(&x, &y, &z, &adapter->GetTimerProvider());
        Dress(*joystick);
        joystick->SetPosition(C2DPoint(20, 20));
        root->AddChild(joystick, 1, nullptr);
    }
    void TearDown() override
    {
        // The adapter was created in the window's content view, so it goes while that window still
        // exists.
        adapter.reset();
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }
    // The thumb's centre in the window.
    NSPoint Centre()
    {
        const C2DPoint c = joystick->GetJoystickGraphics().GetThumbCentre();
        return NSMakePoint(20 + c.x, 20 + c.y);
    }
    // Beside the dark centre dot, which the thumb's hit test misses.
    NSPoint Grip()
    {
        const NSPoint c = Centre();
        return NSMakePoint(c.x + 3, c.y);
    }

    id window = nil;
    GUI::Testing::CTestLightWidget* root = nullptr;
    std::unique_ptr<Testing::CTestAdapter> adapter;
    Objects::CCaptureParam x;
    Objects::CCaptureParam y;
    Objects::CCaptureParam z;
    CGUIImageParamJoystick* joystick = nullptr;
};

TEST_F(JoystickTest, TheThumbCentreTravelsBetweenTheMarginsWithYUpwards)
{
    // The centre is at 10 + 80 * x and 75 - 70 * y, because pixel rows count downwards while the
    // value grows upwards. For 0.25 and 1.0 that is column 30, row 5.
    const struct
    {
        double x, y;
        C2DPoint centre;
    } cases[] = {
        {0.0, 0.0, C2DPoint(10, 75)},
        {1.0, 1.0, C2DPoint(90, 5)},
        {0.5, 0.5, C2DPoint(50, 40)},
        {0.25, 1.0, C2DPoint(30, 5)},
    };
    for (const auto& c : cases)
    {
        x.SetValue(c.x);
        y.SetValue(c.y);
        EXPECT_EQ(joystick->GetJoystickGraphics().GetThumbCentre(), c.centre) << c.x << ", " << c.y;
    }
}

TEST(JoystickImageTest, TheThumbAtTheCornersAndTheMiddle)
{
    // Three joysticks of 100 x 80 side by side, each drawn 10 pixels inside a
    // 120 x 100 cell so that the thumb's overhang at the ends shows.
    Testing::CSnapshot snapshot(360, 100);
    // The vertical margin of 5 is less than half the 20-pixel thumb, so at y = 0 and y = 1 the
    // thumb stands 5 pixels outside the joystick; the 10-pixel frame keeps that part in the
    // picture.
    const double values[][2] = {{0.0, 0.0}, {1.0, 1.0}, {0.5, 0.5}};
    for (int i = 0; i < 3; ++i)
    {
        Objects::CCaptureParam px;
        Objects::CCaptureParam py;
        Testing::Describe(px, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, values[i][0]);
        Testing::Describe(py, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, values[i][1]);
        CGUIImageParamJoystick j(&px, &py, nullptr, nullptr);
        Dress(j);
        snapshot.Draw(j.GetJoystickGraphics(), C2DPoint(10 + 120 * i, 10));
        // The dark centre dot on the expected pixel.
        const C2DPoint centre = j.GetJoystickGraphics().GetThumbCentre();
        // The dot has to differ from its right neighbour, which is plain disc. For the second
        // joystick the centre (90, 5) is read at (220, 15).
        EXPECT_NE(snapshot.At(10 + 120 * i + centre.x, 10 + centre.y), snapshot.At(10 + 120 * i + centre.x + 1, 10 + centre.y));
    }
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("widgets/joystick_positions.png", snapshot.Data(),
                                                      snapshot.Width(), snapshot.Height(), snapshot.Width() * 4, 2));
}

TEST_F(JoystickTest, AfterAResizeOrAMarginChangeAThirtyPixelDragMovesTheThumbThirtyPixels)
{
    // A 30-pixel drag to the right is worth a different value in each case: 30 / 80 = 0.375 as
    // built, 30 / 140 or about 0.214 after the resize, and 30 / 120 = 0.25 with the new margins. A
    // drag scale kept from an earlier geometry would miss the 30 pixels.
    const struct
    {
        const char* name;
        C2DSize size;
        int hMargin, vMargin;
    } cases[] = {
        {"as built", C2DSize(100, 80), 10, 5},
        {"resized", C2DSize(160, 120), 10, 5},
        {"new margins", C2DSize(160, 120), 20, 15},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        joystick->SetSize(c.size);
        joystick->GetJoystickGraphics().SetHMargin(c.hMargin);
        joystick->GetJoystickGraphics().SetVMargin(c.vMargin);
        // Off the half-pixel ties of the rounding.
        x.SetValue(0.3);
        y.SetValue(0.3);
        // From 0.3 no drag reaches the end of a range: the largest step, 30 / 70 in y as built,
        // ends near 0.73. Clamping would shorten the measured distance.
        const NSPoint start = Centre();
        const NSPoint grip = Grip();
        StandIn::Cocoa::MoveMouse(window, grip);
        StandIn::Cocoa::PressMouse(window, grip);
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(grip.x + 30, grip.y - 30));
        StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(grip.x + 30, grip.y - 30));
        const NSPoint end = Centre();
        EXPECT_EQ(end.x - start.x, 30);
        EXPECT_EQ(end.y - start.y, -30);
        StandIn::Cocoa::AdvanceTime(1.0); // no double click with the next press
    }
}

TEST_F(JoystickTest, WithoutAThumbSizeTheTransparentCornersOfTheThumbMiss)
{
    x.SetValue(0.5);
    y.SetValue(0.5);
    CImageJoystickGraphics& graphics = joystick->GetJoystickGraphics();
    // The centre is at (50, 40), so without a thumb size the box is the image's 20 x 20 at (40,
    // 30). Setting 20 x 20 leaves it in place, and one box serves all the cases.
    const C2DRectangle box = graphics.GetThumbBox();
    // A negative size leaves the decision to the image: (13, 10) is bright disc, (10, 10) the dark
    // dot, (1, 1) and (18, 18) clear corners. An explicit size makes the box itself the target,
    // corners included, and x = 20 is already outside it.
    const struct
    {
        C2DSize thumbSize;
        C2DPoint point; // in the box
        bool hit;
    } cases[] = {
        {C2DSize(-1, -1), C2DPoint(13, 10), true},  {C2DSize(-1, -1), C2DPoint(10, 10), false},  {C2DSize(-1, -1), C2DPoint(1, 1), false},
        {C2DSize(-1, -1), C2DPoint(18, 18), false}, {C2DSize(20, 20), C2DPoint(1, 1), true},
        {C2DSize(20, 20), C2DPoint(20, 10), false},
    };
    for (const auto& c : cases)
    {
        graphics.SetThumbSize(c.thumbSize);
        EXPECT_EQ(graphics.HitTest(C2DPoint(box.origin.x + c.point.x, box.origin.y + c.point.y)), c.hit)
            << c.thumbSize.width << " at " << c.point.x << ", " << c.point.y;
    }
}

TEST_F(JoystickTest, AThumbImageOfAnotherSizeIsCentredOnTheBoxAndItsRedrawsCoverIt)
{
    struct SInvalidations : Core::TIArgNotify<const C2DRectangle&>
    {
        void Notify(const C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
        std::vector<C2DRectangle> rectangles;
    } invalidations;
    CImageJoystickGraphics& graphics = joystick->GetJoystickGraphics();
    graphics.SetThumbSize(C2DSize(8, 6));
    x.SetValue(0.5);
    y.SetValue(0.5);
    // Box (46, 37, 8, 6): centre (50, 40); the 20 x 20 image at (40, 30).
    EXPECT_EQ(graphics.GetThumbBox(), C2DRectangle(46, 37, 8, 6));
    Testing::CSnapshot snapshot(100, 80);
    snapshot.Draw(graphics);
    // The low byte is blue: 0.1 gives about 0x1a for the dot and 0.9 about 0xe6 for the disc.
    // Column 41 lies left of the box, which begins at 46, so the image is drawn beyond the box.
    EXPECT_LT(snapshot.At(50, 40) & 0xffu, 0x40u) << "the dark dot";
    EXPECT_GT(snapshot.At(41, 40) & 0xffu, 0xd0u) << "the disc";
    graphics.GetInvalidateEventProvider().AddListener(&invalidations);
    x.SetValue(1.0);
    graphics.GetInvalidateEventProvider().RemoveListener(&invalidations);
    // The old place comes first, then the new one, both at image size. Redrawing just the 8 x 6
    // box would leave the rim of the thumb behind.
    ASSERT_EQ(invalidations.rectangles.size(), 2u);
    EXPECT_EQ(invalidations.rectangles[0], C2DRectangle(40, 30, 20, 20));
    EXPECT_EQ(invalidations.rectangles[1], C2DRectangle(80, 30, 20, 20));
}

TEST_F(JoystickTest, PushingShowsThePushedThumbAndTheResetModifierResetsAllThreeAtOnce)
{
    x.SetValue(0.5);
    y.SetValue(0.5);
    z.SetValue(4.0);
    const NSPoint centre = Grip();
    StandIn::Cocoa::MoveMouse(window, centre);
    StandIn::Cocoa::PressMouse(window, centre);
    EXPECT_EQ(joystick->GetPushableState().GetValue(), PushableWidget::kPushed);
    Testing::CSnapshot snapshot(100, 80);
    snapshot.Draw(joystick->GetJoystickGraphics());
    // Five pixels left of the centre, clear of the dark dot and inside the disc. Red 0.9 is about
    // 0xe6 and green 0.3 about 0x4c.
    const uint32_t pushed = snapshot.At(45, 40);
    EXPECT_GT((pushed >> 16) & 0xffu, 0xd0u) << "the pushed disc is red";
    EXPECT_LT((pushed >> 8) & 0xffu, 0x60u);
    StandIn::Cocoa::ReleaseMouse(window, centre);
    StandIn::Cocoa::AdvanceTime(1.0);

    // Created after the first press, so it counts the reset gesture alone. x and y already hold
    // their default of 0.5; z going from 4 back to 2 is what shows the reset.
    Testing::CCounter begins(z.GetBeginCaptureEvent());
    StandIn::Cocoa::SetModifiers(NSEventModifierFlagOption);
    StandIn::Cocoa::PressMouse(window, centre);
    StandIn::Cocoa::ReleaseMouse(window, centre);
    StandIn::Cocoa::SetModifiers(0);
    EXPECT_DOUBLE_EQ(x.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(y.GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(z.GetValue(), 2.0);
    EXPECT_EQ(begins.count, 1);
    EXPECT_FALSE(x.IsCapturing());
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
