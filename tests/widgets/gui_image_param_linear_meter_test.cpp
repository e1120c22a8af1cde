// The linear meter: which rows of the track are plain and which filled, where
// the thumb's anchor goes (reference image and pixel checks), the margins at
// both ends, the disabled images, a reversal, the redraws of a value change,
// and clicks passing through to the widget beneath.
#include "widgets/gui_image_param_linear_meter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/support/reference_image.h"
#include "tests/widgets/drawn_images.h"
#include "tests/widgets/knob_test_support.h"
#include "widgets/gui_invisible_param_linear_slider.h"

namespace Orrin::DataModel::GUIWidgets {
namespace {

using Core::C2DPoint;
using Core::C2DRectangle;
using Core::C2DSize;
using StandIn::Cocoa::Testing::Sel;

// The colours carry no alpha byte, so snapshot pixels go through Rgb() before they are compared
// with them. All six values differ, so one pixel tells both which image was drawn and whether it
// was the enabled or the disabled one.
constexpr uint32_t kPlain = 0x3366cc;          // blue
constexpr uint32_t kSelected = 0xff9900;       // orange
constexpr uint32_t kPlainDisabled = 0x666666;  // grey
constexpr uint32_t kSelectedDisabled = 0x996633; // brown
constexpr uint32_t kThumb = 0xeeeeee;          // light, red anchor line
constexpr uint32_t kThumbDisabled = 0x999999;

// Splits 0xRRGGBB into the three 0..1 channels that FilledImage takes. For example 0xff9900
// becomes 1.0, 0.6 and 0.0.
Graphics::ISharedImageResource* Filled(C2DSize size, uint32_t rgb)
{
    return Testing::FilledImage(size.width, size.height, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0,
                                (rgb & 0xff) / 255.0);
}

// A thumb with a red line across its anchor row (or column).
Graphics::ISharedImageResource* Thumb(C2DSize size, uint32_t rgb, bool horizontal)
{
    return Testing::DrawnImage(size.width, size.height, [=](cairo_t* cr) {
        cairo_set_source_rgb(cr, ((rgb >> 16) & 0xff) / 255.0, ((rgb >> 8) & 0xff) / 255.0, (rgb & 0xff) / 255.0);
        cairo_paint(cr);
        cairo_set_source_rgb(cr, 1, 0, 0);
        // The anchor is the middle line by integer division: a thumb 3 pixels long has it at (3 -
        // 1) / 2 = 1, which leaves one pixel of overhang on either side.
        if (horizontal)
            cairo_rectangle(cr, (size.width - 1) / 2, 0, 1, size.height);
        else
            cairo_rectangle(cr, 0, (size.height - 1) / 2, size.width, 1);
        cairo_fill(cr);
    });
}

// Images for both slots; the thumb only when its size is not empty.
void Dress(CGUIImageParamLinearMeter& meter, bool horizontal, C2DSize track, C2DSize thumb, int before, int after)
{
    CGUIImageParamLinearMeterGraphics& graphics = meter.GetMeterGraphics();
    graphics.SetOrientation(horizontal);
    graphics.SetMarginBefore(before);
    graphics.SetMarginAfter(after);
    // Slot 1 holds the image of the enabled meter and slot 0 that of the disabled one, for the
    // track, the filled track and the thumb alike.
    graphics.SetTrackImage(1, Filled(track, kPlain), nullptr);
    graphics.SetTrackImage(0, Filled(track, kPlainDisabled), nullptr);
    graphics.SetTrackSelectedImage(1, Filled(track, kSelected), nullptr);
    graphics.SetTrackSelectedImage(0, Filled(track, kSelectedDisabled), nullptr);
    if (thumb.width > 0)
    {
        graphics.SetThumbImage(1, Thumb(thumb, kThumb, horizontal), nullptr);
        graphics.SetThumbImage(0, Thumb(thumb, kThumbDisabled, horizontal), nullptr);
    }
    // Comes after the images and margins, because the tests read the meter's size and origins
    // straight after Dress() and those depend on the track and thumb just set.
    graphics.UpdateSize();
}

// Drops the top byte, so an opaque snapshot pixel such as 0xFFFF9900 compares equal to kSelected.
uint32_t Rgb(uint32_t pixel)
{
    return pixel & 0xffffffu;
}

// The parameter is declared before the meter because the meter is built with its address and must
// be destroyed first. The constructor body runs when both exist, so range and value are set on a
// parameter the meter is already attached to.
struct SMeter
{
    explicit SMeter(double value)
    {
        Testing::Describe(param, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, value);
    }
    Objects::CCaptureParam param;
    CGUIImageParamLinearMeter meter{&param};
};

// Half of 101 rows is 50.5, which is filled as 51 rows, 50 to 100, and the thumb's anchor sits on
// the first of them. The 9 x 3 thumb is wider than the 5-pixel track, so the track moves in by (9
// - 5) / 2 = 2, and one row of overhang at each end makes the height 103.
TEST(LinearMeterTest, HalfOfA101RowTrackFillsRows50To100WithTheThumbAnchorOnRow50)
{
    // Without a thumb the track starts at row 0; with a 9 x 3 thumb it is
    // moved down by the thumb's overhang of one row.
    Testing::CSnapshot snapshot(24, 105);
    SMeter bare(0.5);
    Dress(bare.meter, false, C2DSize(5, 101), C2DSize(), 0, 0);
    EXPECT_EQ(bare.meter.GetSize(), C2DSize(5, 101));
    snapshot.Draw(bare.meter.GetMeterGraphics(), C2DPoint(2, 2));
    SMeter thumbed(0.5);
    Dress(thumbed.meter, false, C2DSize(5, 101), C2DSize(9, 3), 0, 0);
    EXPECT_EQ(thumbed.meter.GetSize(), C2DSize(9, 103));
    EXPECT_EQ(thumbed.meter.GetMeterGraphics().GetTrackOrigin(), C2DPoint(2, 1));
    // Drawn one row higher than the bare meter, which cancels the track's offset of 1: row 0 of
    // both tracks lands on snapshot row 2.
    snapshot.Draw(thumbed.meter.GetMeterGraphics(), C2DPoint(12, 1));

    for (int row = 0; row <= 100; ++row)
        EXPECT_EQ(Rgb(snapshot.At(4, 2 + row)), row < 50 ? kPlain : kSelected) << "row " << row;
    // The thumb's red anchor line on the track's row 50.
    EXPECT_EQ(Rgb(snapshot.At(12, 1 + 1 + 50)), 0xff0000u);
    // Column 12 is the thumb's leftmost one, outside the track that begins at column 14, so the
    // plain thumb colour shows there on the row above the anchor.
    EXPECT_EQ(Rgb(snapshot.At(12, 1 + 1 + 49)), kThumb);
    // The thumb covers track rows 49 to 51, so rows 47 and 53 show the bare track on either side
    // of it.
    EXPECT_EQ(Rgb(snapshot.At(14, 1 + 1 + 47)), kPlain);
    EXPECT_EQ(Rgb(snapshot.At(14, 1 + 1 + 53)), kSelected);
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage("widgets/linear_meter_half.png", snapshot.Data(),
                                                      snapshot.Width(), snapshot.Height(), snapshot.Width() * 4, 2));
}

TEST(LinearMeterTest, TheMarginBandsAreSelectedOnlyAboveZeroAndAtOne)
{
    // A vertical track of 40 rows, margin before (bottom) 4 and after (top) 6:
    // rows 0-5 are the after band, 36-39 the before band.
    const struct
    {
        // The margins leave 30 rows, 6 to 35, for the value. At 0.5 that is 15 rows, 21 to 35,
        // with the before band below them filled as well. At 0.999 it is 29.97, rounded to all 30,
        // yet the after band stays plain until the value is exactly 1.0.
        double value;
        int firstSelectedRow; // 40: none
    } cases[] = {{0.0, 40}, {0.5, 21}, {0.999, 6}, {1.0, 0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        SMeter m(c.value);
        Dress(m.meter, false, C2DSize(5, 40), C2DSize(), 4, 6);
        Testing::CSnapshot snapshot(5, 40);
        snapshot.Draw(m.meter.GetMeterGraphics());
        for (int row = 0; row < 40; ++row)
            ASSERT_EQ(Rgb(snapshot.At(2, row)), row < c.firstSelectedRow ? kPlain : kSelected) << "row " << row;
    }
}

// Lying down, the track fills from the left, so at one half column 5 of the 40 is filled and
// column 35 is plain. The points are taken relative to the reported origins because the thumb's
// overhang shifts the track inside the widget.
TEST(LinearMeterTest, DisabledItShowsEveryDisabledImage)
{
    SMeter m(0.5);
    Dress(m.meter, true, C2DSize(40, 5), C2DSize(3, 9), 0, 0);
    m.meter.SetEnabled(false);
    EXPECT_EQ(m.meter.GetInactiveState().GetValue(), InactiveWidget::kInactive);
    const C2DPoint track = m.meter.GetMeterGraphics().GetTrackOrigin();
    const C2DPoint thumb = m.meter.GetMeterGraphics().GetThumbOrigin();
    Testing::CSnapshot snapshot(m.meter.GetSize().width, m.meter.GetSize().height);
    snapshot.Draw(m.meter.GetMeterGraphics());
    EXPECT_EQ(Rgb(snapshot.At(track.x + 5, track.y + 2)), kSelectedDisabled);
    EXPECT_EQ(Rgb(snapshot.At(track.x + 35, track.y + 2)), kPlainDisabled);
    // The thumb's corner lies beside its red anchor column, so it shows the thumb's own colour.
    EXPECT_EQ(Rgb(snapshot.At(thumb.x, thumb.y)), kThumbDisabled);
    // Enabling again has to bring back the images of slot 1. The origins read earlier still hold,
    // since neither the value nor the sizes have changed.
    m.meter.SetEnabled(true);
    Testing::CSnapshot enabled(m.meter.GetSize().width, m.meter.GetSize().height);
    enabled.Draw(m.meter.GetMeterGraphics());
    EXPECT_EQ(Rgb(enabled.At(track.x + 5, track.y + 2)), kSelected);
    EXPECT_EQ(Rgb(enabled.At(thumb.x, thumb.y)), kThumb);
}

// Keeps the rectangles in the order they are reported, so a test can compare the whole sequence
// and not just the area covered.
struct SInvalidations : Core::TIArgNotify<const C2DRectangle&>
{
    void Notify(const C2DRectangle& rectangle) override { rectangles.push_back(rectangle); }
    std::vector<C2DRectangle> rectangles;
};

// The anchor moves from track row 50 to row 40. With the track one row down and the anchor one row
// into the thumb, the two offsets cancel and the thumb's top is at widget rows 50 and 40. The
// comparison also fixes the order: old thumb, new thumb, then the band.
TEST(LinearMeterTest, AValueChangeRedrawsTheTwoThumbsAndTheChangedBandOnly)
{
    SMeter m(0.5);
    Dress(m.meter, false, C2DSize(5, 101), C2DSize(9, 3), 0, 0);
    SInvalidations invalidations;
    m.meter.GetMeterGraphics().GetInvalidateEventProvider().AddListener(&invalidations);
    m.param.SetValue(0.6);
    // The listener is declared after the meter and so is destroyed first; it has to be taken off
    // before the test ends.
    m.meter.GetMeterGraphics().GetInvalidateEventProvider().RemoveListener(&invalidations);
    // Fill 51 -> 61 rows: the band is track rows 40-49, the track at (2, 1).
    EXPECT_EQ(invalidations.rectangles, (std::vector<C2DRectangle>{C2DRectangle(0, 50, 9, 3), C2DRectangle(0, 40, 9, 3),
                                                                   C2DRectangle(2, 41, 5, 10)}));
}

TEST(LinearMeterTest, AReversalRedrawsTheWholeTrackAndFillsFromTheOtherEnd)
{
    SMeter m(0.25);
    Dress(m.meter, false, C2DSize(5, 40), C2DSize(), 0, 0);
    SInvalidations invalidations;
    m.meter.GetMeterGraphics().GetInvalidateEventProvider().AddListener(&invalidations);
    m.meter.GetViewer().SetReverse(true);
    m.meter.GetMeterGraphics().GetInvalidateEventProvider().RemoveListener(&invalidations);
    // Looks for the whole-track rectangle among those reported, so further redraws during a
    // reversal do not fail the test.
    EXPECT_NE(std::find(invalidations.rectangles.begin(), invalidations.rectangles.end(), C2DRectangle(0, 0, 5, 40)),
              invalidations.rectangles.end());
    Testing::CSnapshot snapshot(5, 40);
    snapshot.Draw(m.meter.GetMeterGraphics());
    // A quarter of the track filled, now from the top.
    for (int row = 0; row < 40; ++row)
        ASSERT_EQ(Rgb(snapshot.At(2, row)), row < 10 ? kSelected : kPlain) << "row " << row;
}

// The click has to travel through a window and its view, so this test needs the AppKit fixture,
// while the drawing tests above work on the graphics directly.
class LinearMeterWindowTest : public StandIn::Cocoa::Testing::AppKitTest
{
};

TEST_F(LinearMeterWindowTest, ClicksReachTheWidgetBeneath)
{
    id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 200));
    objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
    auto* root = new GUI::Testing::CTestLightWidget(C2DSize(200, 200));
    root->SetMouseSensitive(false);
    auto adapter = std::make_unique<Testing::CTestAdapter>(root, 1);
    ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
    // Declared ahead of the adapter's teardown and alive until the test returns, so the parameter
    // outlasts the slider's use of it.
    Objects::CCaptureParam below;
    Testing::Describe(below, Objects::kParamTypeContinuous, 0.0, 1.0, 0.5, 0.0);
    auto* slider = new CGUIInvisibleParamLinearSlider(&below, nullptr);
    slider->SetSize(C2DSize(9, 100));
    slider->SetPosition(C2DPoint(20, 20));
    root->AddChild(slider, 1, nullptr);
    auto* meter = new SMeter(0.5);
    // A track of 98 rows and one row of thumb overhang at each end make the meter 9 x 100. That is
    // the slider's size, and at the same position the meter covers the slider completely.
    Dress(meter->meter, false, C2DSize(5, 98), C2DSize(9, 3), 0, 0);
    meter->meter.SetPosition(C2DPoint(20, 20));
    root->AddChild(&meter->meter, 0, nullptr);
    // On the meter's thumb, in the middle.
    StandIn::Cocoa::Click(window, NSMakePoint(24, 70));
    // The click is 70 - 20 = 50 rows into the slider's 100, which sets one half. The parameter
    // started at 0, so a click kept by the meter would have left it there.
    EXPECT_DOUBLE_EQ(below.GetValue(), 0.5);
    // The meter is a member of SMeter and cannot be deleted by itself as a child, so it is
    // detached before the object holding it is deleted.
    root->RemoveChild(&meter->meter);
    delete meter;
    // The adapter's view sits in the window's content view, so the adapter is taken down while the
    // window still exists.
    adapter.reset();
    objc_msgSend<void>(window, Sel("close"));
    objc_release(window);
}

} // namespace
} // namespace Orrin::DataModel::GUIWidgets
