// The slider, switch, meter and menu button elements loaded from skins: the
// positions a slider takes from its parameter, the scaled pixel attributes,
// the meters' images and settings, and the menu buttons' menu, gesture,
// wheel and display texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cocoa/driver.h"
#include "tests/skin_ui/widget_element_test_support.h"
#include "widgets/gui_image_param_linear_meter.h"
#include "widgets/gui_image_param_meter.h"
#include "widgets/gui_invisible_param_linear_slider.h"
#include "widgets/gui_param_drop_down_lists.h"
#include "widgets/gui_param_toggle_switches.h"
#include "widgets/skin_linear_param_slider.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIImageParamDropDownList;
using DataModel::GUIWidgets::CGUIImageParamLinearMeter;
using DataModel::GUIWidgets::CGUIImageParamMeter;
using DataModel::GUIWidgets::CGUIImageParamToggleSwitch;
using DataModel::GUIWidgets::CGUIInvisibleParamDropDownList;
using DataModel::GUIWidgets::CGUIInvisibleParamLinearSlider;
using DataModel::GUIWidgets::CGUIInvisibleParamToggleSwitch;
using DataModel::GUIWidgets::CSkinLinearParamSlider;

class ParamWidgetElementTest : public Testing::WidgetElementTest
{
};

TEST_F(ParamWidgetElementTest, AnImageSliderTakesItsPositionsFromItsParameterUnlessTold)
{
    Testing::WritePng(folder / "track.png", 5, 40, 0.3, 0.5, 0.9);
    // The integers from 0 to 4 make 5 positions, and a continuous parameter reads as -1, meaning
    // no steps. An explicit count of 3 wins over the parameter, whereas an explicit -1 acts as if
    // nothing was given and yields 5 again.
    const struct
    {
        const char* param;
        const char* attributes;
        int steps;
    } cases[] = {
        {"type='integer' min='0' max='4'", "", 5},
        {"min='0' max='1'", "", -1},
        {"type='integer' min='0' max='4'", "positions_count='3'", 3},
        {"type='integer' min='0' max='4'", "positions_count='-1'", 5},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.param) + " " + c.attributes);
        // The element has no width or height, so its size has to come from the image, 5 x 40.
        ASSERT_TRUE(Load(std::string("<PARAM id='p' ") + c.param + "/><IMAGE_PARAM_SLIDER param_id='p' image='track.png' " +
                         c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        auto* slider = Find<CSkinLinearParamSlider>();
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(slider->GetControl().GetStepsCount(), c.steps);
        EXPECT_EQ(slider->GetSize(), Core::C2DSize(5, 40));
    }
}

TEST_F(ParamWidgetElementTest, MarginsScaleAndSaturateAndASlidersPixelRangeHoldsUntilTheNextResize)
{
    // The layout sizes a scaled skin's widgets after their handlers ran: the
    // invisible slider's range then follows that size (10 x 1.5 and 10 x 2).
    const struct
    {
        const char* attributes;
        // Only the unscaled case keeps the 100 from the attribute. With a scaling of 1.5 the
        // result is 15 and not 150, because the resize comes later and replaces it.
        double range;
        // 3 x 1.5 = 4.5 is rounded to 5. 2000000000 x 2 is beyond the int range and gives 0.
        int margin;
    } cases[] = {
        {"pixel_range='100' margin_before='3'", 100, 3},
        {"pixel_range='100' margin_before='3' scaling='1.5'", 15, 5},
        {"pixel_range='2000000000' margin_before='2000000000' scaling='2'", 20, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // Both elements get the same attributes: the margin is read from the image slider and the
        // pixel range from the invisible one.
        ASSERT_TRUE(Load(std::string("<PARAM id='p'/><IMAGE_PARAM_SLIDER param_id='p' ") + c.attributes +
                         "/><INVISIBLE_PARAM_SLIDER param_id='p' width='10' height='10' " + c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        auto* slider = Find<CSkinLinearParamSlider>();
        auto* invisible = Find<CGUIInvisibleParamLinearSlider>();
        ASSERT_NE(slider, nullptr);
        ASSERT_NE(invisible, nullptr);
        EXPECT_EQ(slider->GetSliderGraphics().GetMarginBefore(), c.margin);
        // The mouse and the keyboard control each report a pixel range, and both have to follow
        // the resize, or dragging and key steps would disagree.
        EXPECT_EQ(invisible->GetMouseControl().GetPixelRange(), c.range);
        EXPECT_EQ(invisible->GetKeyboardControl().GetPixelRange(), c.range);
    }
}

TEST_F(ParamWidgetElementTest, TheLinearMeterTakesItsImagesMarginsAndOrientationAndIgnoresTheMouse)
{
    // The skin below names only bar.png and thumb.png. The other bars are found by their suffixes,
    // so the file names matter. The four bars differ in colour, and the thumb has no disabled file
    // on purpose, to exercise the fallback.
    Testing::WritePng(folder / "bar.png", 40, 5, 0.3, 0.5, 0.9);
    Testing::WritePng(folder / "bar_disabled.png", 40, 5, 0.4, 0.4, 0.4);
    Testing::WritePng(folder / "bar_selected.png", 40, 5, 1.0, 0.6, 0.0);
    Testing::WritePng(folder / "bar_selected_disabled.png", 40, 5, 0.6, 0.4, 0.2);
    Testing::WritePng(folder / "thumb.png", 3, 9, 0.9, 0.9, 0.9);
    // The link from "m.value" copies what the meter publishes into 'seen', where the test can read
    // it. The scaling of 2 turns the margins 2 and 1 into 4 and 2.
    ASSERT_TRUE(Load("<PARAM id='level' max='1' default='0.5'/><PARAM id='seen' min='0' max='1'/>"
                     "<PARAM_LINK from='m.value' to='seen'/>"
                     "<IMAGE_PARAM_LINEAR_METER id='m' param_id='level' orientation='horizontal' image='bar.png' "
                     "thumb_image='thumb.png' margin_before='2' margin_after='1' scaling='2' reverse='true'/>"))
        << ::testing::PrintToString(Messages());
    auto* meter = Find<CGUIImageParamLinearMeter>();
    ASSERT_NE(meter, nullptr);
    auto& graphics = meter->GetMeterGraphics();
    EXPECT_TRUE(graphics.IsHorizontal());
    EXPECT_EQ(graphics.GetMarginBefore(), 4);
    EXPECT_EQ(graphics.GetMarginAfter(), 2);
    EXPECT_FALSE(meter->IsMouseSensitive());
    EXPECT_TRUE(meter->GetViewer().IsReverse());
    // Reversing 0.5 gives 0.5 again, so this shows only that the link works; the reversal shows in
    // the next step, where 0.25 becomes 1 - 0.25 = 0.75.
    EXPECT_DOUBLE_EQ(Param("seen")->GetValue(), 0.5);
    Param("level")->SetValue(0.25);
    EXPECT_DOUBLE_EQ(Param("seen")->GetValue(), 0.75);
    // Both slots of the three parts hold images of their own.
    // (The drawers offer their catalogs only for writing.)
    auto& track = const_cast<DataModel::GUIWidgets::CMultiBitmapLinearDrawer&>(graphics.GetTrackDrawer());
    auto& thumb = const_cast<Graphics::CMultiImageDrawer&>(graphics.GetThumbDrawer());
    // An image in a slot may still be one shared with the other slot, so this loop only rules out
    // empty slots. The comparisons after it tell separate images from a fallback.
    for (int slot : {0, 1})
    {
        EXPECT_NE(track.GetOffCatalog().GetElement(slot), nullptr) << slot;
        EXPECT_NE(track.GetOnCatalog().GetElement(slot), nullptr) << slot;
        EXPECT_NE(thumb.GetCatalog().GetElement(slot), nullptr) << slot;
    }
    EXPECT_FALSE(track.GetOffCatalog().IsSameImage(0, 1));
    EXPECT_FALSE(track.GetOnCatalog().IsSameImage(0, 1));
    EXPECT_TRUE(thumb.GetCatalog().IsSameImage(0, 1)) << "no disabled thumb: the base image";
}

TEST_F(ParamWidgetElementTest, TheFilmStripMeterShowsItsParametersFrame)
{
    // 40 pixels of height over 4 images make frames of 10 x 10, which is the size the meter takes.
    Testing::WritePng(folder / "meter.png", 10, 40, 0.3, 0.5, 0.9);
    ASSERT_TRUE(Load("<PARAM id='level' max='1' default='0.5'/>"
                     "<IMAGE_PARAM_METER param_id='level' image='meter.png' images_count='4'/>"))
        << ::testing::PrintToString(Messages());
    auto* meter = Find<CGUIImageParamMeter>();
    ASSERT_NE(meter, nullptr);
    EXPECT_EQ(meter->GetSize(), Core::C2DSize(10, 10));
    EXPECT_FALSE(meter->IsMouseSensitive());
    Param("level")->SetValue(1.0);
    // Frames count from 0, so the maximum of the parameter shows the last of the four, frame 3.
    EXPECT_EQ(meter->GetMeterGraphics().GetDrawer().GetFrameIndex(), 3);
}

// The warnings of the last load, one text each.
std::vector<std::string> Warnings(const std::vector<GUI::SRecordedMessageBox>& boxes)
{
    std::vector<std::string> warnings;
    for (const GUI::SRecordedMessageBox& box : boxes)
    {
        // One box can hold several warnings, so the search goes on within the same text: "warning:
        // a\nwarning: b" gives "a" and "b".
        size_t at = 0;
        while ((at = box.text.find("warning: ", at)) != std::string::npos)
        {
            // Stepping past the marker leaves it out of the result and also moves the search on;
            // without it the loop would find the same place forever.
            at += std::string("warning: ").size();
            // The warning ends at the line's end. In a last line without a newline, find returns
            // npos, and the length, still far too large after the subtraction, is cut by substr to
            // what is left.
            warnings.push_back(box.text.substr(at, box.text.find('\n', at) - at));
        }
    }
    return warnings;
}

TEST_F(ParamWidgetElementTest, AWordAnEnumeratedAttributeDoesNotTakeIsReportedWithTheWordsItTakes)
{
    Testing::WritePng(folder / "track.png", 5, 40, 0.3, 0.5, 0.9);
    Testing::WritePng(folder / "strip.png", 10, 40, 0.3, 0.5, 0.9);
    const std::string slider = "<PARAM id='p'/><IMAGE_PARAM_SLIDER param_id='p' image='track.png' ";
    // Words are compared exactly, case included: 'Top' is reported though 'top' is taken. An empty
    // value counts as not given and is not reported. The fallback depends on the element, as a
    // wrong orientation gives `vertical` for the slider but `horizontal` for the ruler. Attributes
    // that have no word to fall back on say "it is ignored" instead.
    const struct
    {
        std::string body;
        const char* warning; // null: none
    } cases[] = {
        {slider + "orientation='horizonal'/>",
         "IMAGE_PARAM_SLIDER (line 1): orientation=\"horizonal\" is not one of `vertical`, `horizontal`; "
         "`vertical` is used instead."},
        {slider + "orientation='horizontal'/>", nullptr},
        {slider + "orientation=''/>", nullptr},
        {slider + "reset_modifier_key='shift'/>",
         "IMAGE_PARAM_SLIDER (line 1): reset_modifier_key=\"shift\" is not one of `alt`, `ctrl`; `alt` is used "
         "instead."},
        {slider + "h_align='middle'/>",
         "IMAGE_PARAM_SLIDER (line 1): h_align=\"middle\" is not one of `left`, `center`, `right`; `center` is "
         "used instead."},
        {slider + "v_align='Top'/>",
         "IMAGE_PARAM_SLIDER (line 1): v_align=\"Top\" is not one of `top`, `center`, `bottom`; `center` is used "
         "instead."},
        {slider + "font_weight='heavy'/>",
         "IMAGE_PARAM_SLIDER (line 1): font_weight=\"heavy\" is not one of `normal`, `bold`; `normal` is used "
         "instead."},
        {slider + "font_style='oblique'/>",
         "IMAGE_PARAM_SLIDER (line 1): font_style=\"oblique\" is not one of `normal`, `italic`; `normal` is used "
         "instead."},
        {slider + "font_quality='smooth'/>",
         "IMAGE_PARAM_SLIDER (line 1): font_quality=\"smooth\" is not one of `default`, `anti_alias`, "
         "`cleartype`, `no_anti_alias`; `cleartype` is used instead."},
        {"<PARAM id='p' max='3'/><IMAGE_PARAM_METER param_id='p' image='strip.png' images_count='4' "
         "image_orientation='sideways'/>",
         "IMAGE_PARAM_METER (line 1): image_orientation=\"sideways\" is not one of `vertical`, `horizontal`; "
         "`vertical` is used instead."},
        {"<TEXT value='x' text_h_align='middle'/>",
         "TEXT (line 1): text_h_align=\"middle\" is not one of `left`, `center`, `right`; `center` is used "
         "instead."},
        {"<TEXT value='x' text_v_align='top'/>", nullptr},
        {"<TEXT value='x' fit_text='wrap'/>",
         "TEXT (line 1): fit_text=\"wrap\" is not one of `truncate`, `ellipsis`, `abbreviate`; it is ignored."},
        {"<TEXT value='x' text_transform='capitalize'/>",
         "TEXT (line 1): text_transform=\"capitalize\" is not one of `lowercase`, `uppercase`; it is ignored."},
        {"<TEXT value='x' text_decoration='underlined'/>",
         "TEXT (line 1): text_decoration=\"underlined\" is not one of `none`, `underline`; it is ignored."},
        {slider + "font_size_mode='point'/>",
         "IMAGE_PARAM_SLIDER (line 1): font_size_mode=\"point\" is not one of `cell`, `character`; `character` is "
         "used instead."},
        {"<RULER orientation='vertcal'/>",
         "RULER (line 1): orientation=\"vertcal\" is not one of `vertical`, `horizontal`; `horizontal` is used "
         "instead."},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.body);
        // The result is dropped on purpose: reading the boxes here keeps those of the previous
        // case out of the count below.
        Boxes();
        // Whether the load succeeds is not checked, as the cases are about the warnings alone.
        Load(c.body);
        const std::vector<std::string> warnings = Warnings(Boxes());
        // A null expectation allows no warning at all, not just none about the attribute in
        // question.
        if (c.warning == nullptr)
        {
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
            continue;
        }
        // Said once, however often the element reads the attribute.
        EXPECT_EQ(std::count(warnings.begin(), warnings.end(), c.warning), 1) << ::testing::PrintToString(warnings);
    }
}

TEST_F(ParamWidgetElementTest, AStripWhoseLengthTheImagesCountDoesNotDivideIsReportedOnceAnElement)
{
    // Two frames fit evenly into 40 pixels but not into 45. The odd image is uneven in height only
    // and the wide one in width only, so the orientation decides which of them is reported.
    Testing::WritePng(folder / "even.png", 20, 40, 0.3, 0.5, 0.9);
    Testing::WritePng(folder / "odd.png", 20, 45, 0.3, 0.5, 0.9);
    Testing::WritePng(folder / "wide.png", 45, 20, 0.3, 0.5, 0.9);
    // Builds the expected text. The word in `along` picks the phrase for the direction too:
    // "height" gives "top to bottom", anything else "side by side". The count of 2 is fixed here,
    // so a case with another images_count can use it only after a change.
    const auto uneven = [&](const char* element, const char* file, const char* size, const char* along) {
        return std::string(element) + " (line 1): the image '" + folder / file + "' is " + size + " pixels, and its " +
               along + " does not divide into images_count=2 frames of equal size " +
               (std::string(along) == "height" ? "top to bottom" : "side by side") +
               ": its frames are drawn out of line.";
    };
    // Except for the one case that sets images_count, the elements use 2 by themselves. The odd
    // image passes when read horizontally, since its width of 20 gives two frames of 10, and with
    // images_count='1', since one frame fits any length.
    const struct
    {
        const char* element;
        const char* attributes;
        // A std::string and not a pointer, since the texts are put together at run time and have
        // to outlive the call that builds them.
        std::string warning; // empty: none
    } cases[] = {
        {"IMAGE_PARAM_KNOB", "image='even.png'", ""},
        {"IMAGE_PARAM_KNOB", "image='odd.png'", uneven("IMAGE_PARAM_KNOB", "odd.png", "20 x 45", "height")},
        // Every state image is a strip: the first that does not divide is
        // named, and the element warns once.
        {"IMAGE_PARAM_KNOB", "image='even.png' image_hover='odd.png' image_pushed='odd.png'",
         uneven("IMAGE_PARAM_KNOB", "odd.png", "20 x 45", "height")},
        {"IMAGE_PARAM_KNOB", "image='odd.png' image_disabled='odd.png'",
         uneven("IMAGE_PARAM_KNOB", "odd.png", "20 x 45", "height")},
        {"IMAGE_PARAM_KNOB", "image='odd.png' image_orientation='horizontal'", ""},
        {"IMAGE_PARAM_KNOB", "image='wide.png' image_orientation='horizontal'",
         uneven("IMAGE_PARAM_KNOB", "wide.png", "45 x 20", "width")},
        {"IMAGE_PARAM_KNOB", "image='odd.png' images_count='1'", ""},
        {"IMAGE_PARAM_BUTTON", "image='odd.png'", uneven("IMAGE_PARAM_BUTTON", "odd.png", "20 x 45", "height")},
        {"IMAGE_PARAM_BUTTON", "image='even.png'", ""},
        {"IMAGE_PARAM_METER", "image='odd.png'", uneven("IMAGE_PARAM_METER", "odd.png", "20 x 45", "height")},
        {"IMAGE_PARAM_METER", "image='wide.png' image_orientation='horizontal'",
         uneven("IMAGE_PARAM_METER", "wide.png", "45 x 20", "width")},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.element) + " " + c.attributes);
        Boxes();
        // An uneven strip is only worth a warning, so the element must load all the same.
        ASSERT_TRUE(Load(std::string("<PARAM id='p'/><") + c.element + " param_id='p' " + c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        const std::vector<std::string> warnings = Warnings(Boxes());
        // The whole list is compared, so a second warning, for instance for another state image of
        // the same element, fails the case too.
        if (c.warning.empty())
            EXPECT_TRUE(warnings.empty()) << ::testing::PrintToString(warnings);
        else
            EXPECT_EQ(warnings, std::vector<std::string>{c.warning});
    }
}

TEST_F(ParamWidgetElementTest, TheToggleSwitchesHoldTheMaximumWhilePressed)
{
    OpenWindow(200, 200);
    Testing::WritePng(folder / "switch.png", 20, 20, 0.8, 0.8, 0.8);
    // The default of 'b' lies between its limits, so that a release to the minimum can be told
    // from a reset to the default.
    ASSERT_TRUE(Load("<PARAM id='a' type='integer' min='0' max='3'/><PARAM id='b' min='-1' max='1' default='0'/>"
                     "<ROW><IMAGE_PARAM_TOGGLE_SWITCH param_id='a' image='switch.png'/>"
                     "<INVISIBLE_PARAM_TOGGLE_SWITCH param_id='b' width='30' height='20'/></ROW>"))
        << ::testing::PrintToString(Messages());
    auto* image = Find<CGUIImageParamToggleSwitch>();
    auto* invisible = Find<CGUIInvisibleParamToggleSwitch>();
    ASSERT_NE(image, nullptr);
    ASSERT_NE(invisible, nullptr);
    // The image switch takes its size from the file, the invisible one from its attributes.
    EXPECT_EQ(image->GetSize(), Core::C2DSize(20, 20));
    EXPECT_EQ(invisible->GetSize(), Core::C2DSize(30, 20));
    const struct
    {
        // The common base lets both kinds of switch go through the same steps.
        GUI::ILightWidget* widget;
        const char* param;
        // Held is the parameter's maximum, released its minimum: 'b' goes to 1 and then to -1, not
        // back to its default of 0.
        double held, released;
    } cases[] = {{image, "a", 3.0, 0.0}, {invisible, "b", 1.0, -1.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.param);
        // The value is read between press and release, since a complete click would show only the
        // released state.
        StandIn::Cocoa::PressMouse(window, At(*c.widget, 5, 5));
        EXPECT_EQ(Param(c.param)->GetValue(), c.held);
        StandIn::Cocoa::ReleaseMouse(window, At(*c.widget, 5, 5));
        EXPECT_EQ(Param(c.param)->GetValue(), c.released);
        // A pause between the two switches, so that the presses are not counted as one double
        // click.
        StandIn::Cocoa::AdvanceTime(1.0);
    }
}

// Menu buttons over an enumeration, in a window.
class MenuButtonElementTest : public Testing::WidgetElementTest
{
protected:
    // The test framework calls only this override, so the base's SetUp has to be called by hand,
    // and before the window is opened.
    void SetUp() override
    {
        WidgetElementTest::SetUp();
        OpenWindow(200, 200);
    }
    // Writes the menu tracked last as one text, its entries separated by semicolons and those with
    // a nonzero state, the marked ones, in brackets: "Sine;[Saw];Square;Noise". "(none)" means
    // that no menu was opened, which differs from the empty text of a menu without entries.
    std::string LastMenu()
    {
        const auto menus = StandIn::Cocoa::GetTrackedMenus();
        if (menus.empty())
            return "(none)";
        std::string text;
        for (const auto& item : menus.back())
        {
            if (!text.empty())
                text += ";";
            text += item.state != 0 ? "[" + item.title + "]" : item.title;
        }
        return text;
    }
    // Clicks near the top left corner, by default with the left button; 1 is the right one. The
    // second that passes afterwards keeps successive clicks from forming a double click.
    void Click(GUI::ILightWidget& button, int button_ = 0)
    {
        StandIn::Cocoa::Click(window, At(button, 5, 5), button_);
        StandIn::Cocoa::AdvanceTime(1.0);
    }
};

TEST_F(MenuButtonElementTest, TheMenuListsTheEnumerationAndItsChoiceIsOneGestureOfTheElement)
{
    Testing::WritePng(folder / "button.png", 30, 20, 0.8, 0.8, 0.8);
    // The link from "m.capturing" makes the gesture visible as a parameter whose changes can be
    // listened to.
    ASSERT_TRUE(Load("<PARAM id='wave' type='enumeration' enum_values='Sine;Saw;Square;Noise' default='1'/>"
                     "<PARAM id='cap' min='0' max='1'/><PARAM_LINK from='m.capturing' to='cap'/>"
                     "<IMAGE_PARAM_MENU_BUTTON id='m' param_id='wave' image='button.png'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIImageParamDropDownList>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSize(), Core::C2DSize(30, 20));
    // "m.capturing", as the menu opens and after the choice.
    struct CWatch : Core::INotify
    {
        // The listener is registered by address, so the object has to stay where it is until its
        // destructor takes it off the event again. Without that removal the parameter, which
        // outlives this local object, would keep a dangling pointer.
        explicit CWatch(DataModel::ICaptureParam& cap) : cap(cap) { cap.GetValueChangedEvent().AddListener(this); }
        ~CWatch() override { cap.GetValueChangedEvent().RemoveListener(this); }
        void Notify() override
        {
            // Storing the number of menus tracked so far with the state gives the order of events:
            // "1 after 0 menus" means that the capture began before the menu was recorded.
            log.push_back(std::to_string(int(cap.GetValue())) + " after " +
                          std::to_string(StandIn::Cocoa::GetTrackedMenus().size()) + " menus");
        }
        DataModel::ICaptureParam& cap;
        std::vector<std::string> log;
    } watch(*Param("cap"));
    // The choice has to be queued first, because the menu opens and is answered within the click.
    StandIn::Cocoa::QueueMenuChoice({"Square"});
    Click(*button);
    // The mark is on Saw, the default with index 1, as the menu is built before the choice takes
    // effect. Square has index 2.
    EXPECT_EQ(LastMenu(), "Sine;[Saw];Square;Noise");
    EXPECT_EQ(Param("wave")->GetValue(), 2.0);
    // Exactly one begin and one end: a second gesture for setting the value would add two more
    // entries.
    EXPECT_EQ(watch.log, (std::vector<std::string>{"1 after 0 menus", "0 after 1 menus"}));
    // Each begun capture has been ended, so none is left open on the skin.
    EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
}

TEST_F(MenuButtonElementTest, TheDisplayInfoTitlesTheEntriesAndTheChoiceSetsTheControlledParameter)
{
    // The button controls 'wave', an integer without texts of its own, and borrows the titles from
    // 'names'. The four titles match the four values 0 to 3.
    ASSERT_TRUE(Load("<PARAM id='wave' type='integer' min='0' max='3' default='0'/>"
                     "<PARAM id='names' type='enumeration' enum_values='North;East;South;West'/>"
                     "<INVISIBLE_PARAM_MENU_BUTTON param_id='wave' display_param_info_id='names.info' "
                     "width='30' height='20'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIInvisibleParamDropDownList>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetSize(), Core::C2DSize(30, 20));
    StandIn::Cocoa::QueueMenuChoice({"South"});
    Click(*button);
    // North is marked for the value 0 that 'wave' had as the menu opened.
    EXPECT_EQ(LastMenu(), "[North];East;South;West");
    // South is the third entry, index 2. It is written to 'wave' only; 'names' lends its texts and
    // keeps its value of 0.
    EXPECT_EQ(Param("wave")->GetValue(), 2.0);
    EXPECT_EQ(Param("names")->GetValue(), 0.0);
}

TEST_F(MenuButtonElementTest, OnlyTheExactTextTrueReversesTheWheel)
{
    // The start is Saw, index 1. A notch normally leads on to 2 and, reversed, back to 0. The
    // value '1' does not count as true, so it gives 2 like the missing attribute.
    const struct
    {
        const char* attribute;
        double afterNotch;
    } cases[] = {{"", 2.0}, {"reverse_mouse_wheel='true'", 0.0}, {"reverse_mouse_wheel='1'", 2.0}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attribute);
        // Loading anew for each case puts the parameter back to its default of 1, so the notches
        // do not add up.
        ASSERT_TRUE(Load(std::string("<PARAM id='wave' type='enumeration' enum_values='Sine;Saw;Square;Noise' "
                                     "default='1'/><INVISIBLE_PARAM_MENU_BUTTON param_id='wave' width='30' "
                                     "height='20' ") +
                         c.attribute + "/>"))
            << ::testing::PrintToString(Messages());
        auto* button = Find<CGUIInvisibleParamDropDownList>();
        ASSERT_NE(button, nullptr);
        button->SetFocus(true);
        StandIn::Cocoa::ScrollWheel(window, At(*button, 5, 5), 0, 1);
        EXPECT_EQ(Param("wave")->GetValue(), c.afterNotch);
        // A wheel has no release that could end the gesture, so the capture is still open right
        // after the notch. It ends by time, and half a second later the count is back to 0.
        EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 1);
        StandIn::Cocoa::AdvanceTime(0.5);
        EXPECT_EQ(widget->GetSkinData().GetCaptureCount(), 0);
    }
}

TEST_F(MenuButtonElementTest, AContinuousParameterGivesNoMenuAndARightClickResets)
{
    ASSERT_TRUE(Load("<PARAM id='level' max='1' default='0.5'/>"
                     "<INVISIBLE_PARAM_MENU_BUTTON param_id='level' width='30' height='20'/>"))
        << ::testing::PrintToString(Messages());
    auto* button = Find<CGUIInvisibleParamDropDownList>();
    ASSERT_NE(button, nullptr);
    // A value away from the default of 0.5 makes both outcomes visible: the left click has to
    // leave 0.2 alone, and the right click has to bring 0.5 back.
    Param("level")->SetValue(0.2);
    Click(*button);
    // A continuous parameter has no list of values to offer, so the left click opens nothing and
    // changes nothing.
    EXPECT_TRUE(StandIn::Cocoa::GetTrackedMenus().empty());
    EXPECT_DOUBLE_EQ(Param("level")->GetValue(), 0.2);
    // The reset does not depend on a menu, so it works for a continuous parameter as well, and it
    // must not open one either.
    Click(*button, 1);
    EXPECT_DOUBLE_EQ(Param("level")->GetValue(), 0.5);
    EXPECT_TRUE(StandIn::Cocoa::GetTrackedMenus().empty());
}

} // namespace
} // namespace Orrin::AppEngine
