// The pad and joystick elements loaded from skins: the per-axis bindings and
// switches, the scaled and unscaled pixel attributes, the published pixel
// ranges, the warnings for pads bound to nothing, and the zoom pad's colour.
#include <gtest/gtest.h>

#include <string>

#include "platform/cocoa/driver.h"
#include "tests/skin_ui/widget_element_test_support.h"
#include "widgets/gui_image_param_joystick.h"
#include "widgets/gui_invisible_param_pad.h"
#include "widgets/gui_param_mouse_coordinates.h"
#include "widgets/gui_xy_zoom_selector.h"
#include "widgets/param_scratch_pad.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamJoystick;
using DataModel::GUIWidgets::CGUIInvisibleParamPad;
using DataModel::GUIWidgets::CGUIParamMouseCoordinates;
using DataModel::GUIWidgets::CGUIXYZoomSelector;
using DataModel::GUIWidgets::CParamScratchPad;

// Tests here load a skin from a string, look the widget up by its type with Find, and then read
// its controls or drive it with mouse input. Input needs a window, so those tests call OpenWindow
// before Load.
class PadElementTest : public Testing::WidgetElementTest
{
protected:
    // Every message of the last load, from the log and the boxes.
    std::string AllMessages()
    {
        // Each message ends in a newline, so a search for a text without one cannot match across
        // two messages.
        std::string text;
        for (const std::string& message : Messages())
            text += message + "\n";
        for (const auto& box : Boxes())
            text += box.text + "\n";
        return text;
    }
};

TEST_F(PadElementTest, APadBoundToNothingIsReportedWithItsElementName)
{
    // Every case loads with the parameter 'p' present, so only the binding decides. One bound axis
    // is enough, be it y or z alone, to silence the warning. The zoom pad stays silent even with
    // no axis bound.
    const struct
    {
        const char* element;
        const char* warning; // empty: none
    } cases[] = {
        {"<XY_PARAM_PAD width='10' height='10'/>", "XY_PARAM_PAD, not connected to any parameter (x or y)"},
        {"<XY_PARAM_PAD y_param_id='p' width='10' height='10'/>", ""},
        {"<XYZ_IMAGE_PARAM_JOYSTICK width='10' height='10'/>",
         "XYZ_IMAGE_PARAM_JOYSTICK, not connected to any parameter (x, y or z)"},
        {"<XYZ_PARAM_CLICK_PAD width='10' height='10'/>",
         "XYZ_PARAM_CLICK_PAD, not connected to any parameter (x, y or z)"},
        {"<XYZ_PARAM_SCRATCH_PAD width='10' height='10'/>",
         "XYZ_PARAM_SCRATCH_PAD, not connected to any parameter (x, y or z)"},
        {"<XYZ_PARAM_CLICK_PAD z_param_id='p' width='10' height='10'/>", ""},
        {"<XY_ZOOM_SELECT_PAD width='10' height='10'/>", ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.element);
        // A pad bound to nothing is a warning and not an error, so the load still has to succeed.
        // EXPECT keeps the remaining cases running after a failure.
        EXPECT_TRUE(Load(std::string("<PARAM id='p'/>") + c.element));
        const std::string messages = AllMessages();
        // For a case without a warning only the words "not connected" are ruled out; other
        // messages may appear.
        if (c.warning[0] != 0)
            EXPECT_NE(messages.find(c.warning), std::string::npos) << messages;
        else
            EXPECT_EQ(messages.find("not connected"), std::string::npos) << messages;
    }
}

TEST_F(PadElementTest, TheZoomPadTakesOnlyAHashColour)
{
    // A missing colour and one without the hash both leave the pad white: 'ff0000' gives (255,
    // 255, 255), and only '#ff0000' gives (255, 0, 0).
    const struct
    {
        const char* color;
        Core::CColor expected;
    } cases[] = {{"", Core::CColor(255, 255, 255)},
                 {"color='ff0000'", Core::CColor(255, 255, 255)},
                 {"color='#ff0000'", Core::CColor(255, 0, 0)}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.color);
        // The attributes after the colour are the same in each case, so a rejected colour must not
        // keep the reset key or the x binding from being read.
        ASSERT_TRUE(Load(std::string("<PARAM id='x'/><XY_ZOOM_SELECT_PAD x_param_id='x' width='10' height='10' ") +
                         c.color + " reset_modifier_key='ctrl'/>"))
            << ::testing::PrintToString(Messages());
        auto* pad = Find<CGUIXYZoomSelector>();
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->GetSelectorGraphics().GetSelectionGraphics().GetColor(), c.expected);
        EXPECT_EQ(pad->GetMouseControl().GetResetModifier(), 3);
        EXPECT_NE(pad->GetXControl().GetParam(), nullptr);
    }
}

TEST_F(PadElementTest, TheScratchPadScalesItsPixelRangesAndPublishesThem)
{
    // The link is what makes "p.x_pixel_range" exist as a parameter. Its target 'r' reaches to
    // 1000, so the scaled range of 150 arrives there unclipped.
    ASSERT_TRUE(Load("<PARAM id='x'/><PARAM id='y'/><PARAM id='r' type='integer' min='0' max='1000'/>"
                     "<PARAM_LINK from='p.x_pixel_range' to='r'/>"
                     "<XYZ_PARAM_SCRATCH_PAD id='p' x_param_id='x' y_param_id='y' x_pixel_range='100' "
                     "scaling='1.5' width='50' height='50'/>"))
        << ::testing::PrintToString(Messages());
    auto* pad = Find<CParamScratchPad>();
    ASSERT_NE(pad, nullptr);
    // 100 x 1.5 = 150: a range given in the skin is scaled.
    EXPECT_EQ(pad->GetXPixelRange(), 150);
    // No y_pixel_range is given, so the pad's 40 stands and the scaling of 1.5 leaves it alone.
    EXPECT_EQ(pad->GetYPixelRange(), 40) << "the pad's own";
    DataModel::ICaptureParam* range = Param("p.x_pixel_range");
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetValue(), 150.0);
    // The published maximum is the largest 32-bit int, so the parameter does not clip a range the
    // pad can hold.
    EXPECT_EQ(range->GetInfo().GetMax(), 2147483647.0);
    EXPECT_EQ(Param("r")->GetValue(), 150.0);
    // The connection works both ways. The written value is taken as it is: 80 gives 80 and not
    // 120, as the scaling belongs to the attribute only.
    range->SetValue(80.0);
    EXPECT_EQ(pad->GetXPixelRange(), 80);
    EXPECT_EQ(Param("p.y_pixel_range"), nullptr) << "not referred to";

    // A scaled range beyond the int range: the checked conversion gives 0
    // (no dragging) rather than an undefined value; a negative range, which
    // would turn the drag around, is 0 too.
    ASSERT_TRUE(Load("<PARAM id='x'/><XYZ_PARAM_SCRATCH_PAD x_param_id='x' x_pixel_range='2000000000' "
                     "z_pixel_range='-3' scaling='2' width='50' height='50'/>"))
        << ::testing::PrintToString(Messages());
    // The pointer still means the first skin's pad, so it has to be looked up again after the
    // second load.
    pad = Find<CParamScratchPad>();
    ASSERT_NE(pad, nullptr);
    // 2000000000 x 2 = 4000000000, which is above 2147483647.
    EXPECT_EQ(pad->GetXPixelRange(), 0);
    EXPECT_EQ(pad->GetZPixelRange(), 0);
}

TEST_F(PadElementTest, TheJoysticksThumbSizeIsUnscaledWhileItsMarginsScale)
{
    // The image has to be on disk before Load, because the skin names it by file.
    Testing::WritePng(folder / "thumb.png", 10, 10, 0.9, 0.9, 0.9);
    // A thumb side that is not given reads -1. In the first case the thumb width stays 20 while
    // the margin becomes 10 x 2 = 20. In the second, margin sets both sides and v_margin overrides
    // the vertical one: 3 x 2 = 6 and 4 x 2 = 8. Without scaling, 3 stays 3. In the last,
    // 4000000000 does not fit an int and gives 0.
    const struct
    {
        const char* attributes;
        Core::C2DSize thumb;
        int hMargin, vMargin;
    } cases[] = {
        {"thumb_width='20' h_margin='10' scaling='2'", Core::C2DSize(20, -1), 20, 0},
        {"margin='3' v_margin='4' scaling='2'", Core::C2DSize(-1, -1), 6, 8},
        {"margin='3' thumb_height='7'", Core::C2DSize(-1, 7), 3, 3},
        {"h_margin='2000000000' scaling='2'", Core::C2DSize(-1, -1), 0, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<PARAM id='x'/><XYZ_IMAGE_PARAM_JOYSTICK x_param_id='x' thumb_image='thumb.png' "
                                     "width='100' height='80' ") +
                         c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        auto* joystick = Find<CGUIImageParamJoystick>();
        ASSERT_NE(joystick, nullptr);
        EXPECT_EQ(joystick->GetJoystickGraphics().GetThumbSize(), c.thumb);
        EXPECT_EQ(joystick->GetJoystickGraphics().GetHMargin(), c.hMargin);
        EXPECT_EQ(joystick->GetJoystickGraphics().GetVMargin(), c.vMargin);
    }
}

TEST_F(PadElementTest, ADisabledAxisStaysWhileTheOtherMovesUntilItsObjectSwitchesItOn)
{
    OpenWindow(200, 200);
    // Both axes start at 0.5, a value that the click below would change on either one, so an axis
    // that stays put can be told from one that moves.
    ASSERT_TRUE(Load("<PARAM id='x' max='1' default='0.5'/><PARAM id='y' max='1' default='0.5'/>"
                     "<PARAM id='xen' min='0' max='1'/><PARAM_LINK from='xen' to='j.x_enabled'/>"
                     "<XYZ_PARAM_CLICK_PAD id='j' x_param_id='x' y_param_id='y' x_enabled='false' "
                     "width='100' height='100'/>"))
        << ::testing::PrintToString(Messages());
    auto* pad = Find<CGUIInvisibleParamPad>();
    ASSERT_NE(pad, nullptr);
    EXPECT_FALSE(pad->GetXControl().IsEnabled());
    EXPECT_FALSE(pad->GetZControl().IsEnabled()) << "no z_param_id";
    EXPECT_FALSE(pad->GetMouseControl().IsFineEditDialogEnabled());
    // On a pad of 100 x 100 the click at 20, 20 means x = 20 / 100 = 0.2 and, counted from the
    // bottom, y = 1 - 20 / 100 = 0.8. Only y may take its value while x is off.
    StandIn::Cocoa::Click(window, At(*pad, 20, 20));
    EXPECT_DOUBLE_EQ(Param("x")->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(Param("y")->GetValue(), 0.8);
    // Time passes so that the next click at the same point is not taken as the second half of a
    // double click.
    StandIn::Cocoa::AdvanceTime(1.0);
    // The value travels over the link to "j.x_enabled", and the control follows at once, without a
    // reload.
    Param("xen")->SetValue(1.0);
    EXPECT_TRUE(pad->GetXControl().IsEnabled());
    StandIn::Cocoa::Click(window, At(*pad, 20, 20));
    EXPECT_DOUBLE_EQ(Param("x")->GetValue(), 0.2);
}

TEST_F(PadElementTest, AJoysticksDisabledXStaysWhileYFollowsTheDragUntilItsObjectSwitchesItOn)
{
    OpenWindow(200, 200);
    Testing::WritePng(folder / "thumb.png", 20, 20, 0.9, 0.9, 0.9);
    ASSERT_TRUE(Load("<PARAM id='x' max='1' default='0.5'/><PARAM id='y' max='1' default='0.5'/>"
                     "<PARAM id='xen' min='0' max='1'/><PARAM_LINK from='xen' to='j.x_enabled'/>"
                     "<XYZ_IMAGE_PARAM_JOYSTICK id='j' x_param_id='x' y_param_id='y' x_enabled='false' "
                     "thumb_image='thumb.png' width='100' height='80'/>"))
        << ::testing::PrintToString(Messages());
    auto* joystick = Find<CGUIImageParamJoystick>();
    ASSERT_NE(joystick, nullptr);
    // The thumb's centre is read anew on each call, since the first drag moves the thumb and the
    // second has to grab it where it then is. A smaller y is further up here, so y - 8 raises the
    // parameter.
    const auto drag = [&] {
        const Core::C2DPoint centre = joystick->GetJoystickGraphics().GetThumbCentre();
        const NSPoint from = At(*joystick, centre.x, centre.y);
        StandIn::Cocoa::MoveMouse(window, from);
        StandIn::Cocoa::PressMouse(window, from);
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(from.x + 10, from.y - 8));
        StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(from.x + 10, from.y - 8));
        // This keeps the press of the second drag from counting as a double click with the first.
        StandIn::Cocoa::AdvanceTime(1.0);
    };
    drag();
    EXPECT_DOUBLE_EQ(Param("x")->GetValue(), 0.5);
    // 0.5 + 8 / 80 = 0.6. The whole height counts; with the 20 pixels of the thumb taken off, the
    // step would be 8 / 60.
    EXPECT_DOUBLE_EQ(Param("y")->GetValue(), 0.6) << "8 of 80 pixels up";
    Param("xen")->SetValue(1.0);
    drag();
    // The drag adds to the old value: x goes from 0.5 to 0.6, and y goes on from 0.6 to 0.7.
    EXPECT_DOUBLE_EQ(Param("x")->GetValue(), 0.6) << "10 of 100 pixels";
    EXPECT_DOUBLE_EQ(Param("y")->GetValue(), 0.7);
}

TEST_F(PadElementTest, AJoystickWithoutZOpensNoFineEditDialog)
{
    OpenWindow(200, 200);
    Testing::WritePng(folder / "thumb.png", 20, 20, 0.9, 0.9, 0.9);
    // The flag is the expected state of both the dialog and the z axis. The parameter 'z' is in
    // both skins, so it is the binding that counts and not the parameter's existence.
    const struct
    {
        const char* axes;
        bool dialog;
    } cases[] = {{"x_param_id='x' y_param_id='y'", false}, {"x_param_id='x' y_param_id='y' z_param_id='z'", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.axes);
        ASSERT_TRUE(Load(std::string("<PARAM id='x' max='1' default='0.5'/><PARAM id='y' max='1' default='0.5'/><PARAM id='z' max='1'/>"
                                     "<XYZ_IMAGE_PARAM_JOYSTICK thumb_image='thumb.png' width='100' height='80' ") +
                         c.axes + "/>"))
            << ::testing::PrintToString(Messages());
        auto* joystick = Find<CGUIImageParamJoystick>();
        ASSERT_NE(joystick, nullptr);
        EXPECT_EQ(joystick->GetMouseControl().IsFineEditDialogEnabled(), c.dialog);
        EXPECT_EQ(joystick->GetZControl().IsEnabled(), c.dialog);
        // A double click on the thumb, in the middle.
        const NSPoint thumb = At(*joystick, 53, 40);
        // Two clicks with no time between them make the double click. With x and y at 0.5 the
        // thumb of 20 pixels is centred at 50, 40, so the point at 53 is inside it.
        StandIn::Cocoa::Click(window, thumb);
        StandIn::Cocoa::Click(window, thumb);
        EXPECT_EQ(joystick->GetMouseControl().GetFineEditDialog() != nullptr, c.dialog);
        // The pause keeps the first click of the next case from joining these two.
        StandIn::Cocoa::AdvanceTime(1.0);
    }
}

} // namespace
} // namespace Orrin::AppEngine
