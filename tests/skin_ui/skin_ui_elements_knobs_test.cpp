// IMAGE_PARAM_KNOB and INVISIBLE_PARAM_KNOB loaded from skins: the binding
// and its messages, the axis attributes, the editing settings, the published
// objects, and what the knob shows at both backing scales.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "tests/support/reference_image.h"
#include "widgets/gui_image_param_button.h"
#include "widgets/gui_image_param_knob.h"
#include "widgets/gui_invisible_param_knob.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamKnob;
using DataModel::GUIWidgets::CGUIInvisibleParamKnob;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// A vertical film strip of `frames` frames of size x size: frame k is dark
// with a light bar k / (frames - 1) of the height from the bottom; `tint`
// colours the strip of one state.
void WriteStrip(const std::string& path, int size, int frames, double tint)
{
    // The frames are stacked downwards, so a strip of five 20 pixel frames is 20 x 100.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, size, size * frames);
    cairo_t* cr = cairo_create(surface);
    for (int k = 0; k < frames; ++k) {
        cairo_set_source_rgb(cr, 0.1, 0.1, 0.2);
        cairo_rectangle(cr, 0, k * size, size, size);
        cairo_fill(cr);
        // Needs at least two frames, as the divisor is frames - 1. With size 20 and 5 frames,
        // frame 3 gets a bar of 20 * 3 / 4 = 15 pixels, frame 0 none and frame 4 the full height.
        const double bar = double(size) * k / (frames - 1);
        cairo_set_source_rgb(cr, 0.9, tint, 0.3);
        // Cairo's y grows downwards, so the bar starts its own height above the frame's lower
        // edge: for frame 3 at 60 + 20 - 15 = 65. It covers the middle half of the width.
        cairo_rectangle(cr, size / 4.0, k * size + size - bar, size / 2.0, bar);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    // The load that follows would fail in confusing ways without the file, so a failed write ends
    // the helper here with its own message.
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// Searches depth first and tests a widget before its children, so with several matches the first
// one in document order is returned. Tests with two knobs in a row rely on this.
template <typename Knob>
Knob* FindWidget(GUI::ILightWidget* widget)
{
    // Covers a widget whose skin is not loaded and which has no root.
    if (widget == nullptr)
        return nullptr;
    if (auto* found = dynamic_cast<Knob*>(widget))
        return found;
    // The iterator is allocated for the caller, and the unique_ptr frees it on the early return as
    // well.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (Knob* found = FindWidget<Knob>(&children->GetItem()))
            return found;
    return nullptr;
}

// Loads small skins into one widget and finds the knob or its objects by type and id. A window is
// needed only for tests that send mouse events or take a picture.
class KnobElementTest : public Testing::SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget lives in the window's content view, so it goes before the window is closed
        // and released. Tests that opened no window leave it nil.
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        // Attaches the widget to the window, so loading a skin may come before or after.
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    bool Load(const std::string& body, const std::string& skinAttributes = "width='200' height='200'")
    {
        // Tests load many skins in a loop. Unloading first removes the previous objects, and a
        // knob pointer from an earlier load must not be used afterwards.
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename Knob = CGUIImageParamKnob>
    Knob* Find()
    {
        return FindWidget<Knob>(widget->GetRootLightWidget());
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Finds only parameters that can be written. It gives null both for a missing object and for
    // one published read-only, such as k.pushed.
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Also finds the read-only parameters, which makes it the one to use for objects that only
    // report a state.
    DataModel::IConstCaptureParam* ConstParam(const char* id)
    {
        return FindTypedObject<DataModel::IConstCaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // A point of the knob in the window's content.
    NSPoint At(GUI::ILightWidget& knob, int x, int y)
    {
        // The knob's position moves with the skin's layout, so it is asked for at each call.
        const Core::C2DPoint origin = knob.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }

    id window = nil;
};

TEST_F(KnobElementTest, AMissingOrWronglyTypedParameterIsReportedAtLinkTime)
{
    // Each message names the element and its line, an empty identifier too.
    const struct
    {
        const char* model;
        const char* id;
        const char* message;
    } cases[] = {
        {"", "gain", "IMAGE_PARAM_KNOB (line 2): gain: Unknown identifier (object does not exist)."},
        {"<STRING id='gain'/>", "gain",
         "IMAGE_PARAM_KNOB (line 2): gain: Unknown parameter identifier (wrong object type)."},
        {"", "", "IMAGE_PARAM_KNOB (line 2): : Unknown identifier (object does not exist)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_FALSE(Load(std::string(c.model) + "\n<IMAGE_PARAM_KNOB param_id='" + c.id + "'/>"));
        const auto boxes = Boxes();
        // Exactly one box: a failed binding must not bring further messages after it.
        ASSERT_EQ(boxes.size(), 1u);
        // Searches for a part of the text, since the box may hold more than this message.
        EXPECT_NE(boxes[0].text.find(std::string("error: ") + c.message), std::string::npos) << boxes[0].text;
    }
}

TEST_F(KnobElementTest, ASizeOrImagesCountThatCannotBeUsedIsReplacedAndReported)
{
    // The strip is 20 x 100, so the natural size of the knob depends on the number of images: five
    // give 20 x 20 and two give 20 x 50.
    WriteStrip(folder / "knob.png", 20, 5, 0.3);
    const struct
    {
        const char* attributes;
        // A bad width or height falls back to the natural 20 x 20. A bad images_count falls back
        // to 2, which is why those rows expect a height of 100 / 2 = 50.
        Core::C2DSize size;
        // Null means that the load must show no box at all.
        const char* warning;
    } cases[] = {
        {"images_count='5'", Core::C2DSize(20, 20), nullptr},
        {"images_count='5' width='1e9'", Core::C2DSize(20, 20),
         "IMAGE_PARAM_KNOB (line 1): width=\"1e9\" is above the largest element size of 10000 pixels; the natural "
         "size is used instead."},
        {"images_count='5' width='nan'", Core::C2DSize(20, 20),
         "IMAGE_PARAM_KNOB (line 1): width=\"nan\" is not a size; the natural size is used instead."},
        {"images_count='5' height='-4'", Core::C2DSize(20, 20),
         "IMAGE_PARAM_KNOB (line 1): height=\"-4\" is not a size; the natural size is used instead."},
        {"images_count='0'", Core::C2DSize(20, 50),
         "IMAGE_PARAM_KNOB (line 1): images_count=\"0\" is not a number of images; 2 is used instead."},
        {"images_count='-3'", Core::C2DSize(20, 50),
         "IMAGE_PARAM_KNOB (line 1): images_count=\"-3\" is not a number of images; 2 is used instead."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        // Drops whatever boxes are pending, so that the count below belongs to this load alone.
        Boxes();
        // These mistakes are warnings: the skin still loads and the knob exists, unlike with a
        // missing parameter.
        ASSERT_TRUE(Load(std::string("<PARAM id='a'/><IMAGE_PARAM_KNOB param_id='a' image='knob.png' ") +
                         c.attributes + "/>"));
        ASSERT_NE(Find(), nullptr);
        EXPECT_EQ(Find()->GetSize(), c.size);
        const auto boxes = Boxes();
        ASSERT_EQ(boxes.size(), c.warning != nullptr ? 1u : 0u);
        if (c.warning != nullptr)
            EXPECT_NE(boxes[0].text.find(std::string("warning: ") + c.warning), std::string::npos) << boxes[0].text;
    }
}

TEST_F(KnobElementTest, TheAxisAttributes)
{
    const struct
    {
        const char* attributes;
        double min;
        double max;
        // On the logarithmic scale from 1 to 100 the middle is the geometric mean, sqrt(1 * 100) =
        // 10. 'Log' is not recognised and stays linear: 1 + 0.5 * 99 = 50.5. Reversing does not
        // show here, because 0.5 is its own mirror image.
        double half; // the value at position 0.5
    } cases[] = {
        {"", 0, 1, 0.5},
        {"response_curve='Log'", 0, 1, 0.5},
        {"scale='log'", 1, 100, 10},
        {"scale='Log'", 1, 100, 50.5},
        {"reverse='true'", 0, 1, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load("<PARAM id='gain' min='" + std::to_string(c.min) + "' max='" + std::to_string(c.max) +
                         "'/><IMAGE_PARAM_KNOB param_id='gain' positions_count='-1' images_count='-1' " +
                         c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        CGUIImageParamKnob* knob = Find();
        ASSERT_NE(knob, nullptr);
        // The tolerance allows for rounding in the logarithm and its inverse.
        EXPECT_NEAR(knob->GetControl().PositionToValue(0.5), c.half, 1e-9);
    }
    // The log response curve bends the axis; its capitalised name does not.
    ASSERT_TRUE(Load("<PARAM id='gain'/><IMAGE_PARAM_KNOB param_id='gain' images_count='-1' "
                     "response_curve='log'/>"));
    // Only a departure from the straight line is checked, not the curve's exact shape, so the
    // curve can be tuned without breaking the test.
    EXPECT_GT(std::abs(Find()->GetControl().PositionToValue(0.5) - 0.5), 0.01);
    EXPECT_TRUE(Find()->GetControl().IsReverse() == false);
    // These attributes are read back from the control itself, since a single middle value could
    // not show them.
    ASSERT_TRUE(Load("<PARAM id='gain'/><IMAGE_PARAM_KNOB param_id='gain' reverse='true' zoom='4' offset='0.5' "
                     "fine_ratio='4'/>"));
    EXPECT_TRUE(Find()->GetControl().IsReverse());
    EXPECT_EQ(Find()->GetControl().GetZoom(), 4.0);
    EXPECT_EQ(Find()->GetControl().GetZoomPosition(), 0.5);
    EXPECT_EQ(Find()->GetControl().GetFineStepsFactor(), 4);
}

TEST_F(KnobElementTest, PositionsComeFromImagesCountUnlessPositionsCountSaysOtherwise)
{
    const struct
    {
        const char* attributes;
        // Without attributes there are two images and therefore two positions. A positions_count
        // of 16 overrides the 128 images, while -1 hands the choice back to images_count.
        int count;
    } cases[] = {
        {"", 2},
        {"images_count='128'", 128},
        {"images_count='128' positions_count='16'", 16},
        {"images_count='128' positions_count='-1'", 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<PARAM id='gain'/><IMAGE_PARAM_KNOB param_id='gain' ") + c.attributes + "/>"));
        CGUIImageParamKnob* knob = Find();
        ASSERT_NE(knob, nullptr);
        EXPECT_EQ(knob->GetControl().GetStepsCount(), c.count);
        // The number of frames follows images_count alone. The rows with attributes all ask for
        // 128, so an empty string is enough to tell which number to expect.
        EXPECT_EQ(knob->GetKnobGraphics().GetFramesCount(), c.attributes[0] ? 128 : 2);
    }
}

TEST_F(KnobElementTest, TheEditingSettings)
{
    const struct
    {
        const char* attributes;
        // pixel_range is multiplied by scaling, 100 * 2 = 200; without either attribute the range
        // is 60.
        double pixelRange;
        bool horizontal;
        // Only the word 'true' switches this on; '1' leaves it off. The orientation is just as
        // strict, and 'Horizontal' stays vertical.
        bool reverseWheel;
        // Of the three names tried, only 'ctrl' changes the key. 'alt' and 'shift' leave the
        // default 0, the same as no attribute.
        int resetKey;
        // In milliseconds. A negative delay becomes 0 and does not fall back to the default of
        // 200.
        unsigned delay;
        bool dialog;
        bool keys;
    } cases[] = {
        {"", 60, false, false, 0, 200, true, true},
        {"pixel_range='100' scaling='2'", 200, false, false, 0, 200, true, true},
        {"orientation='horizontal'", 60, true, false, 0, 200, true, true},
        {"orientation='Horizontal'", 60, false, false, 0, 200, true, true},
        {"reverse_mouse_wheel='true'", 60, false, true, 0, 200, true, true},
        {"reverse_mouse_wheel='1'", 60, false, false, 0, 200, true, true},
        {"reset_modifier_key='ctrl'", 60, false, false, 3, 200, true, true},
        {"reset_modifier_key='alt'", 60, false, false, 0, 200, true, true},
        {"reset_modifier_key='shift'", 60, false, false, 0, 200, true, true},
        {"mouse_wheel_end_capture_delay_ms='0'", 60, false, false, 0, 0, true, true},
        {"mouse_wheel_end_capture_delay_ms='-5'", 60, false, false, 0, 0, true, true},
        {"fine_edit_dialog_enabled='0'", 60, false, false, 0, 200, false, true},
        {"default_keys_enabled='false'", 60, false, false, 0, 200, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<PARAM id='gain'/><IMAGE_PARAM_KNOB param_id='gain' ") + c.attributes + "/>"));
        CGUIImageParamKnob* knob = Find();
        ASSERT_NE(knob, nullptr);
        const auto& mouse = knob->GetMouseControl();
        EXPECT_EQ(mouse.GetPixelRange(), c.pixelRange);
        // The mouse and the keyboard control each hold a copy of the range and of the dialog
        // setting, so a change must reach both.
        EXPECT_EQ(knob->GetKeyboardControl().GetPixelRange(), c.pixelRange);
        EXPECT_EQ(mouse.IsHorizontal(), c.horizontal);
        EXPECT_EQ(mouse.IsReverseMouseWheel(), c.reverseWheel);
        EXPECT_EQ(mouse.GetResetModifierKey(), c.resetKey);
        EXPECT_EQ(mouse.GetWheelEndCaptureDelay(), c.delay);
        EXPECT_EQ(mouse.IsFineEditDialogEnabled(), c.dialog);
        EXPECT_EQ(knob->GetKeyboardControl().IsFineEditDialogEnabled(), c.dialog);
        // default_keys_enabled concerns the keyboard control alone; the mouse settings in that row
        // keep their defaults.
        EXPECT_EQ(knob->GetKeyboardControl().IsEnabled(), c.keys);
    }
}

TEST_F(KnobElementTest, TheObjectsFollowAndDriveTheKnob)
{
    OpenWindow(200, 200);
    WriteStrip(folder / "knob.png", 20, 5, 0.3);
    // The links carry the knob's objects to and from plain parameters, so the test observes what a
    // skin author would. Five images and positions_count -1 give five positions a quarter apart,
    // and reverse makes the value 1 minus the position.
    ASSERT_TRUE(Load("<PARAM id='gain' min='0' max='1' default='0.5'/><PARAM id='driver' min='0' max='1'/>"
                     "<PARAM id='cap' min='0' max='1'/><PARAM id='push' min='0' max='1'/><PARAM id='count' max='100'/>"
                     "<PARAM_LINK from='driver' to='k.value'/><PARAM_LINK from='k.capturing' to='cap'/>"
                     "<PARAM_LINK from='k.pushed' to='push'/><PARAM_LINK from='k.positions_count' to='count'/>"
                     "<IMAGE_PARAM_KNOB id='k' param_id='gain' image='knob.png' images_count='5' reverse='true' "
                     "positions_count='-1'/>"))
        << ::testing::PrintToString(Messages());
    CGUIImageParamKnob* knob = Find();
    ASSERT_NE(knob, nullptr);
    DataModel::ICaptureParam* gain = Param("gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_NE(Param("k.value"), nullptr);
    // k.value is a position between 0 and 1 and is typed as continuous, although the knob itself
    // has five steps.
    EXPECT_EQ(Param("k.value")->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeContinuous));

    // Writing the value acts as a drag to that position: through the axis,
    // reversed here.
    Param("driver")->SetValue(0.75);
    // Position 0.75 on the reversed axis over 0 to 1 is the value 1 - 0.75 = 0.25.
    EXPECT_DOUBLE_EQ(gain->GetValue(), 0.25);
    // The frame follows the position and not the value: 0.75 * 4 = 3.
    EXPECT_EQ(knob->GetKnobGraphics().GetDrawer().GetFrameIndex(), 3);

    // The pushed state reads "up;down" and takes no writes.
    DataModel::IConstCaptureParam* pushed = ConstParam("k.pushed");
    ASSERT_NE(pushed, nullptr);
    EXPECT_EQ(Param("k.pushed"), nullptr);
    char* text = pushed->GetValueAsText();
    EXPECT_STREQ(text, "up");
    delete[] text;

    // A drag: capturing and pushed are 1 from its begin to its end.
    StandIn::Cocoa::PressMouse(window, At(*knob, 10, 10));
    // Read through the links, so these also show that the objects notify at the start of the
    // gesture and not only at its end.
    EXPECT_EQ(Param("cap")->GetValue(), 1.0);
    EXPECT_EQ(Param("push")->GetValue(), 1.0);
    text = pushed->GetValueAsText();
    EXPECT_STREQ(text, "down");
    delete[] text;
    // Nine pixels up over a range of 60 add 0.15 to position 0.75. The resulting 0.9 lies nearest
    // to 1.0 among the five positions, whose reversed value is 0.
    StandIn::Cocoa::MoveMouse(window, At(*knob, 10, 1));
    StandIn::Cocoa::ReleaseMouse(window, At(*knob, 10, 1));
    EXPECT_EQ(Param("cap")->GetValue(), 0.0);
    EXPECT_EQ(Param("push")->GetValue(), 0.0);
    // 0.75 + 9 / 60 snaps to the last of the five positions.
    EXPECT_DOUBLE_EQ(gain->GetValue(), 0.0);
    EXPECT_EQ(Param("count")->GetValue(), 5.0);
    // The skin data counts the open gestures; a count left above 0 would mean that a begin had no
    // matching end.
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);

    // A wheel burst on the skin's own timers: one gesture, ended after the
    // events stop.
    ASSERT_TRUE(knob->HasFocus());
    // Each step moves the knob one position down, from 1.0 to 0.75 and then 0.5, where the
    // reversed value is 0.5 too.
    StandIn::Cocoa::ScrollWheel(window, At(*knob, 10, 10), 0, -1);
    StandIn::Cocoa::AdvanceTime(0.1);
    StandIn::Cocoa::ScrollWheel(window, At(*knob, 10, 10), 0, -1);
    // The pause of 0.1 seconds is shorter than the 200 ms delay, so the gesture is still open and
    // both steps count as one capture.
    EXPECT_EQ(Param("cap")->GetValue(), 1.0);
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 1);
    EXPECT_DOUBLE_EQ(gain->GetValue(), 0.5);
    // Nine steps of 0.05 seconds make 0.45, well past the delay, so the timer ends the gesture
    // without further input.
    for (int i = 0; i < 9; ++i)
        StandIn::Cocoa::AdvanceTime(0.05);
    EXPECT_EQ(Param("cap")->GetValue(), 0.0);
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
}

TEST_F(KnobElementTest, AnInvisibleKnobTakesThePositionsOfItsParameterAndItsSize)
{
    // Both knobs have the same type and size. Find returns the first in the row, which is the one
    // bound to the integer parameter.
    ASSERT_TRUE(Load("<PARAM id='steps' type='integer' min='0' max='10' default='5'/><PARAM id='cont' min='0' max='1'/>"
                     "<ROW><INVISIBLE_PARAM_KNOB param_id='steps' width='30' height='40'/>"
                     "<INVISIBLE_PARAM_KNOB param_id='cont' width='30' height='40'/></ROW>"))
        << ::testing::PrintToString(Messages());
    CGUIInvisibleParamKnob* knob = Find<CGUIInvisibleParamKnob>();
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetSize(), Core::C2DSize(30, 40));
    // Without a positions count of its own, the knob takes one position for each whole number from
    // 0 to 10, both ends included.
    EXPECT_EQ(knob->GetControl().GetStepsCount(), 11);
    // A change of position is wrapped in begin and end of capture, as a mouse gesture would do it.
    knob->GetControl().BeginCapture();
    // 0.34 * 10 = 3.4, which snaps to the value 3.
    knob->GetControl().MapPosition(0.34);
    knob->GetControl().EndCapture();
    EXPECT_EQ(Param("steps")->GetValue(), 3.0);
}

// The parameter is the backing scale of the screen, 1 or 2.
class KnobImageTest : public KnobElementTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(KnobImageTest, TheKnobShowsTheFrameOfItsValueAndThePushedStrip)
{
    // The screen is set before the window opens, so that the window is created with the right
    // backing scale.
    StandIn::Cocoa::SetScreen(NSMakeRect(0, 0, 1440, 900), GetParam());
    // Room for two 20 pixel knobs and a margin of 2 around them: 2 + 20 + 20 + 2 = 44 wide and 2 +
    // 20 + 2 = 24 high.
    OpenWindow(44, 24);
    WriteStrip(folder / "knob.png", 20, 5, 0.3);
    // The skin never mentions this file: the knob finds it by the "_pushed" added to the image's
    // name. The stronger tint makes the pushed strip easy to tell from the normal one.
    WriteStrip(folder / "knob_pushed.png", 20, 5, 0.9);
    // Five frames cover 0 to 1, so the first knob at 0.5 shows frame 2, half filled, and the
    // second at 1 shows frame 4, completely filled.
    ASSERT_TRUE(Load("<PARAM id='a' min='0' max='1' default='0.5'/><PARAM id='b' min='0' max='1' default='1'/>"
                     "<ROW h_margin='2' v_margin='2' spacing='0'>"
                     "<IMAGE_PARAM_KNOB param_id='a' image='knob.png' images_count='5'/>"
                     "<IMAGE_PARAM_KNOB param_id='b' image='knob.png' images_count='5'/></ROW>",
                     "width='44' height='24' background_color='#ffffff'"))
        << ::testing::PrintToString(Messages());
    CGUIImageParamKnob* first = Find();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSize(), Core::C2DSize(20, 20));
    // Held: the first knob shows its pushed strip.
    StandIn::Cocoa::PressMouse(window, At(*first, 10, 10));
    // Lets pending redraws finish, since the snapshot would otherwise still show the knob before
    // the press.
    StandIn::Cocoa::RunUntilIdle();
    // The copy belongs to the caller and is destroyed below.
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(widget->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    // There is one reference image for each scale, so a change in drawing means renewing both.
    EXPECT_TRUE(Orrin::Testing::MatchesReferenceImage(
        "skin_ui/knob_frames_" + std::to_string(GetParam()) + "x.png", snapshot, 2));
    cairo_surface_destroy(snapshot);
    // Ends the gesture before TearDown destroys the widget.
    StandIn::Cocoa::ReleaseMouse(window, At(*first, 10, 10));
}

INSTANTIATE_TEST_SUITE_P(Scales, KnobImageTest, ::testing::Values(1, 2));

} // namespace
} // namespace Orrin::AppEngine

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamButton;

TEST_F(KnobElementTest, AParamButtonStepsItsParameterAndPublishesItsLoopFlag)
{
    OpenWindow(200, 200);
    WriteStrip(folder / "button.png", 20, 3, 0.3);
    // Three images give the button the positions 0, 0.5 and 1. The looping parameter is linked to
    // the button's own flag, which starts off.
    ASSERT_TRUE(Load("<PARAM id='mode' min='0' max='1'/><PARAM id='looping' min='0' max='1' default='0'/><PARAM id='push' min='0' max='1'/>"
                     "<PARAM_LINK from='b.loop' to='looping'/><PARAM_LINK from='b.pushed' to='push'/>"
                     "<IMAGE_PARAM_BUTTON id='b' param_id='mode' image='button.png' images_count='3' loop='false'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIImageParamButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsLoop());
    DataModel::ICaptureParam* loop = Param("b.loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetInfo().GetName(), std::string("Loop"));
    // The flag is a parameter with the texts of a boolean; the text is a new array, deleted below.
    char* text = loop->GetValueAsText();
    EXPECT_STREQ(text, "false");
    delete[] text;
    // The published flag works in both directions: it reports the attribute's value, and writing
    // to it changes the button at once.
    loop->SetValue(1.0);
    EXPECT_TRUE(button->IsLoop());
    loop->SetValue(0.0);
    EXPECT_FALSE(button->IsLoop());

    DataModel::ICaptureParam* mode = Param("mode");
    // The third click finds the parameter at its maximum and leaves it there, because looping is
    // off.
    for (double expected : {0.5, 1.0, 1.0}) {
        // Puts time between the clicks, so that they stay separate presses.
        StandIn::Cocoa::AdvanceTime(1);
        StandIn::Cocoa::MoveMouse(window, At(*button, 10, 10));
        StandIn::Cocoa::PressMouse(window, At(*button, 10, 10));
        // A click is a gesture like a knob's drag: the capture is open while the button is held
        // and closed by the release.
        EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 1);
        StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10));
        EXPECT_DOUBLE_EQ(mode->GetValue(), expected);
    }
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
    // With looping on, the next click steps from the maximum 1 back to the minimum 0.
    loop->SetValue(1.0);
    StandIn::Cocoa::AdvanceTime(1);
    StandIn::Cocoa::PressMouse(window, At(*button, 10, 10));
    StandIn::Cocoa::ReleaseMouse(window, At(*button, 10, 10));
    EXPECT_DOUBLE_EQ(mode->GetValue(), 0.0);
}

TEST_F(KnobElementTest, AParamButtonWithoutIdPublishesNothing)
{
    // '0' switches looping off just as 'false' does in the test above.
    ASSERT_TRUE(Load("<PARAM id='mode' min='0' max='1'/><IMAGE_PARAM_BUTTON param_id='mode' loop='0'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIImageParamButton>();
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->IsLoop());
    // Without an id, the property name must not be published with an empty prefix, so the lookups
    // use exactly the names that would produce.
    EXPECT_EQ(ConstParam(".loop"), nullptr);
    EXPECT_EQ(ConstParam(".pushed"), nullptr);
    // The skin gives no image either, and the drawer still reports frame 0.
    EXPECT_EQ(button->GetKnobGraphics().GetDrawer().GetFrameIndex(), 0);
}

} // namespace
} // namespace Orrin::AppEngine
