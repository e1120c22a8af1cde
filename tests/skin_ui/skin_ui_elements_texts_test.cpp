// The text elements loaded from skins: fixed and string texts, the link
// messages, shared and own tooltips with their platform tips, the text
// control's state colours and drag settings, value formats, the parameter
// edit box and the invisible parameter button.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/containers/iterators.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "gui/text_light_widget.h"
#include "platform/cocoa/driver.h"
#include "skin_ui/gui_skin_data.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "widgets/gui_invisible_param_button.h"
#include "widgets/gui_param_text_control.h"
#include "widgets/gui_string_viewers.h"
#include "widgets/gui_sys_edit_boxes.h"

namespace Orrin::AppEngine {
namespace {

using DataModel::GUIWidgets::CGUIInvisibleParamButton;
using DataModel::GUIWidgets::CGUIParamTextControl;
using DataModel::GUIWidgets::CGUIParamTextWidget;
using DataModel::GUIWidgets::CGUIStringViewer;
using GUI::LightWidgets::CTextLightWidget;
using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Depth-first walk that records a widget before it descends to its children, and takes siblings in
// iterator order. An outer text therefore comes before the texts nested in it, which the tooltip
// test relies on. dynamic_cast also accepts classes derived from Widget, so searching for a base
// type can return more than that exact type.
template <typename Widget>
void CollectWidgets(GUI::ILightWidget* widget, std::vector<Widget*>& found)
{
    // A null root gives an empty result, so FindAll passes on the root light widget without
    // checking it.
    if (widget == nullptr)
        return;
    if (auto* match = dynamic_cast<Widget*>(widget))
        found.push_back(match);
    // The iterator belongs to the caller, and each level of the recursion holds its own until its
    // children are done.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        CollectWidgets<Widget>(&children->GetItem(), found);
}

// Load turns a fragment of skin XML into a file and loads it; Find and Param then look up what the
// load built. Pointers they return belong to the loaded skin, so they have to be looked up again
// after another Load, which starts by unloading it.
class TextElementTest : public Testing::SkinWidgetTest
{
protected:
    void TearDown() override
    {
        // The widget goes first, while the window that holds its native view still exists. The
        // window stays nil in tests that don't call OpenWindow, and the close is then skipped.
        widget.reset();
        if (window != nil) {
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    // A failed ASSERT in here leaves just this helper, not the calling test: the failure is
    // recorded and the test runs on. Tests call it before Load, so elements are loaded into a
    // widget that already has a native view.
    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    // Unloading first lets a loop over cases start each one without the previous skin. The body
    // holds what goes inside SKIN, and the result is false when the load reports an error such as
    // a broken link.
    bool Load(const std::string& body)
    {
        widget->UnloadSkin();
        const std::string path = Write("skin.xml", "<SKIN width='200' height='200'>" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename Widget>
    std::vector<Widget*> FindAll()
    {
        std::vector<Widget*> found;
        CollectWidgets<Widget>(widget->GetRootLightWidget(), found);
        return found;
    }
    // Returns the first match in tree order, or null when there is none, so callers assert the
    // result before they use it.
    template <typename Widget>
    Widget* Find()
    {
        const std::vector<Widget*> found = FindAll<Widget>();
        return found.empty() ? nullptr : found.front();
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    // Null when the model has no parameter under the id. The loop object test uses that to show
    // that an object was not created.
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Turns an offset inside the widget into the coordinates that the mouse and tooltip calls
    // take. With a native position of (10, 20), the offset (5, 5) gives (15, 25).
    NSPoint At(GUI::ILightWidget& target, int x, int y)
    {
        const Core::C2DPoint origin = target.GetNativePosition();
        return NSMakePoint(origin.x + x, origin.y + y);
    }
    void Click(GUI::ILightWidget& target)
    {
        // Moving the clock on gives successive clicks different times, so a series at one point is
        // not a burst at a single instant. The move before the press puts the pointer over the
        // widget, and the target must be larger than 5 by 5 for the point to hit it.
        StandIn::Cocoa::AdvanceTime(1);
        StandIn::Cocoa::MoveMouse(window, At(target, 5, 5));
        StandIn::Cocoa::PressMouse(window, At(target, 5, 5));
        StandIn::Cocoa::ReleaseMouse(window, At(target, 5, 5));
    }

    id window = nil;
};

// An empty string_id counts as no link, so the first TEXT becomes a plain text widget showing its
// value, while the second becomes a viewer bound to the string object.
TEST_F(TextElementTest, TextShowsItsValueOrFollowsItsString)
{
    ASSERT_TRUE(Load("<STRING id='s' default='first'/><TEXT string_id='' value='fixed'/><TEXT string_id='s'/>"))
        << ::testing::PrintToString(Messages());
    auto* fixed = Find<CTextLightWidget>();
    ASSERT_NE(fixed, nullptr);
    EXPECT_STREQ(fixed->text.GetValue(), "fixed");
    auto* viewer = Find<CGUIStringViewer>();
    ASSERT_NE(viewer, nullptr);
    EXPECT_STREQ(viewer->GetViewer().GetValue(), "first");
    auto* string = FindTypedObject<DataModel::ICaptureString>(*Model().GetAllObjects(), "s", false);
    ASSERT_NE(string, nullptr);
    // The viewer is the one found before the change and nothing is reloaded, so the new text must
    // have reached it through the string object.
    string->SetValue("second");
    EXPECT_STREQ(viewer->GetViewer().GetValue(), "second");
}

TEST_F(TextElementTest, LinksReportMissingAndWronglyTypedObjects)
{
    // The wording tells a missing object from one of the wrong type, and a read only link
    // (PARAM_TEXT, TEXT) from a writable one (PARAM_TEXT_EDIT_BOX, TEXT_FIELD). Unlike TEXT, a
    // tooltip needs its link: an empty or absent id is reported as a missing object.
    const struct
    {
        const char* body;
        const char* message;
    } cases[] = {
        {"<TEXT value='w'><TOOLTIP string_id=''/></TEXT>", ": Unknown identifier (object does not exist)."},
        {"<PARAM_TEXT param_id='x'/>", "x: Unknown identifier (object does not exist)."},
        {"<STRING id='x'/><PARAM_TEXT param_id='x'/>", "x: Unknown read only parameter identifier (wrong object type)."},
        {"<PARAM id='x'/><TEXT_FIELD string_id='x'/>", "x: Unknown string identifier (wrong object type)."},
        {"<PARAM id='x'/><TEXT string_id='x'/>", "x: Unknown read only string identifier (wrong object type)."},
        {"<STRING id='x'/><PARAM_TEXT_EDIT_BOX param_id='x'/>", "x: Unknown parameter identifier (wrong object type)."},
        {"<PARAM_TOOLTIP/>", ": Unknown identifier (object does not exist)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_FALSE(Load(c.body));
        const auto boxes = Boxes();
        // One broken link gives exactly one box, and the count holds in each pass, so boxes from
        // earlier cases must not be carried over.
        ASSERT_EQ(boxes.size(), 1u);
        // The searched text begins with the end of the position prefix, which pins the id that
        // follows. For x it is "): x: Unknown...", and for an empty id "): : Unknown...".
        EXPECT_NE(boxes[0].text.find(std::string("): ") + c.message), std::string::npos) << boxes[0].text;
    }
}

// By default a nested tooltip reuses the tooltip object of the outer widget; shared='false' makes
// it create its own. Either way both widgets have their own tip area and show their own text.
TEST_F(TextElementTest, NestedTooltipsShareOneObjectUnlessTheInnerOneRefuses)
{
    OpenWindow(200, 200);
    const struct
    {
        const char* inner;
        size_t objects;
    } cases[] = {
        {"<TOOLTIP text='inner'/>", 1u},
        {"<TOOLTIP text='inner' shared='false'/>", 2u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inner);
        ASSERT_TRUE(Load(std::string("<TEXT value='outer' width='100' height='60'><TOOLTIP text='outer'/>"
                                     "<TEXT value='v' width='20' height='10'>") +
                         c.inner + "</TEXT></TEXT>"))
            << ::testing::PrintToString(Messages());
        // Close commands stand in for tooltip objects here: one when the inner tooltip shares, two
        // when it refuses.
        EXPECT_EQ(widget->GetSkinData().GetCloseCommandCount(), c.objects);
        const std::vector<CTextLightWidget*> texts = FindAll<CTextLightWidget>();
        ASSERT_EQ(texts.size(), 2u);
        CTextLightWidget* outer = texts[0];
        CTextLightWidget* inner = texts[1];
        id view = widget->GetNativeHandle();
        EXPECT_EQ(StandIn::Cocoa::GetToolTipRects(view).size(), 2u);
        EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, At(*inner, 5, 5)), std::optional<std::string>("inner"));
        // A corner of the outer widget that the inner one does not cover.
        const Core::C2DPoint innerAt = inner->GetNativePosition();
        const Core::C2DPoint outerAt = outer->GetNativePosition();
        // The outer text is 100 by 60 and the inner one 20 by 10, but where the inner one lies is
        // left open. With the inner one at (40, 25) the point is (97, 57), beyond its far edges at
        // 60 and 35. At x = 80 the left side is taken instead, with x = 2.
        const int x = innerAt.x - outerAt.x > 50 ? 2 : 97;
        const int y = innerAt.y - outerAt.y > 30 ? 2 : 57;
        EXPECT_EQ(StandIn::Cocoa::RequestToolTip(view, At(*outer, x, y)), std::optional<std::string>("outer"));

        // Every close of the skin takes the platform tips away.
        widget->GetSkinData().RunCloseActions();
        EXPECT_TRUE(StandIn::Cocoa::GetToolTipRects(view).empty());
    }
}

TEST_F(TextElementTest, TheTextControlsStateColoursFollowTheirChain)
{
    // The skin writes colours as #RRGGBB while the graphics return red in the lowest byte, so
    // '#100000' is read back as 0x000010.
    constexpr uint32_t kText = 0x000010;
    constexpr uint32_t kHover = 0x000020;
    constexpr uint32_t kFocus = 0x000030;
    // An unset state takes the colour of the next one in its chain: pushed from focus, focus from
    // hover, hover from the text colour. Disabled goes straight to the text colour. With only
    // hover set, focus and pushed turn to the hover colour, but setting focus alone leaves hover
    // at the text colour.
    const struct
    {
        const char* colors;
        uint32_t disabled, hover, focus, pushed;
    } cases[] = {
        {"", kText, kText, kText, kText},
        {"text_color_hover='#200000'", kText, kHover, kHover, kHover},
        {"text_color_focus='#300000'", kText, kText, kFocus, kFocus},
        {"text_color_disabled='#300000' text_color_pushed='#200000'", kFocus, kText, kText, kHover},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colors);
        ASSERT_TRUE(Load(std::string("<PARAM id='g'/><PARAM_TEXT_CONTROL param_id='g' text_color='#100000' ") +
                         c.colors + "/>"))
            << ::testing::PrintToString(Messages());
        auto* control = Find<CGUIParamTextControl>();
        ASSERT_NE(control, nullptr);
        const DataModel::GUIWidgets::CTextControlGraphics& graphics = control->GetTextGraphics();
        // The state numbers do not follow the column order of the table: 0 is disabled, 1 normal,
        // 2 focus, 3 hover and 4 pushed.
        EXPECT_EQ(graphics.GetStateTextColor(1), kText);
        EXPECT_EQ(graphics.GetStateTextColor(0), c.disabled);
        EXPECT_EQ(graphics.GetStateTextColor(3), c.hover);
        EXPECT_EQ(graphics.GetStateTextColor(2), c.focus);
        EXPECT_EQ(graphics.GetStateTextColor(4), c.pushed);
    }
}

TEST_F(TextElementTest, TheTextControlsDragSettings)
{
    // These values are all rejected without a message: a negative range, '1' where the switch
    // wants 'true', and an orientation with a capital letter.
    ASSERT_TRUE(Load("<PARAM id='g'/><PARAM_TEXT_CONTROL param_id='g' pixel_range='-1' reverse_mouse_wheel='1' "
                     "orientation='Horizontal'/>"))
        << ::testing::PrintToString(Messages());
    auto* control = Find<CGUIParamTextControl>();
    ASSERT_NE(control, nullptr);
    // The range the control keeps for itself is not spelled out; the test asks that the keyboard
    // and mouse controls agree on it.
    const double ownRange = control->GetKeyboardControl().GetPixelRange();
    EXPECT_DOUBLE_EQ(control->GetMouseControl().GetPixelRange(), ownRange);
    EXPECT_FALSE(control->GetMouseControl().IsReverseMouseWheel());
    EXPECT_FALSE(control->GetMouseControl().IsHorizontal());

    // The range is pixel_range times scaling, and scaling counts as 1 when absent: 100 * 2 gives
    // 200. In the last case 2000000000 * 2 is 4000000000, above the int limit of 2147483647, so
    // the result is 0.
    const struct
    {
        const char* attributes;
        double range;
    } cases[] = {
        {"pixel_range='100' scaling='2'", 200.0},
        {"pixel_range='100'", 100.0},
        // Past the int range the checked conversion gives no range instead
        // of an undefined one.
        {"pixel_range='2000000000' scaling='2'", 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<PARAM id='g'/><PARAM_TEXT_CONTROL param_id='g' reverse_mouse_wheel='true' "
                                     "orientation='horizontal' ") +
                         c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        control = Find<CGUIParamTextControl>();
        ASSERT_NE(control, nullptr);
        EXPECT_DOUBLE_EQ(control->GetMouseControl().GetPixelRange(), c.range);
        EXPECT_DOUBLE_EQ(control->GetKeyboardControl().GetPixelRange(), c.range);
        EXPECT_TRUE(control->GetMouseControl().IsReverseMouseWheel());
        EXPECT_TRUE(control->GetMouseControl().IsHorizontal());
    }
}

// The value is formatted first and then put in place of {value}, so '.2' turns 440 into "440.00"
// and the content adds " Hz".
TEST_F(TextElementTest, ParamTextFormatsThroughItsContent)
{
    ASSERT_TRUE(Load("<PARAM id='f' min='0' max='1000' default='440'/>"
                     "<PARAM_TEXT param_id='f' content='{value} Hz' value_format='.2'/>"))
        << ::testing::PrintToString(Messages());
    auto* text = Find<CGUIParamTextWidget>();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetViewer().GetValue(), "440.00 Hz");

    // An unusable format is a warning and not an error: the load succeeds, one box appears, and
    // the text falls back to one decimal, "440.0".
    ASSERT_TRUE(Load("<PARAM id='f' min='0' max='1000' default='440'/>"
                     "<PARAM_TEXT param_id='f' content='{value} Hz' value_format='x'/>"));
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("warning: PARAM_TEXT, 'x' : Invalid value format. Using default."),
              std::string::npos)
        << boxes[0].text;
    text = Find<CGUIParamTextWidget>();
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text->GetViewer().GetValue(), "440.0 Hz");
}

TEST_F(TextElementTest, TheParamEditBoxShowsThroughItsContent)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(Load("<PARAM id='f' min='0' max='1000' default='440'/>"
                     "<PARAM_TEXT_EDIT_BOX param_id='f' content='{value} Hz' value_format='.2' width='80' "
                     "height='20'/>"))
        << ::testing::PrintToString(Messages());
    // The box is a native view: found among the window's views by its text.
    bool found = false;
    // The lambda calls itself by reference through the std::function, which is why it has a
    // declared type instead of auto. It checks a view before going through its subviews, and a
    // match anywhere below the content view is enough.
    std::function<void(id)> walk = [&](id view) {
        if (StandIn::Cocoa::GetControlProperty(view, "stringValue") == "440.00 Hz")
            found = true;
        id subviews = objc_msgSend<id>(view, Sel("subviews"));
        const NSUInteger count = objc_msgSend<NSUInteger>(subviews, Sel("count"));
        for (NSUInteger i = 0; i < count; ++i)
            walk(objc_msgSend<id>(subviews, Sel("objectAtIndex:"), i));
    };
    walk(ContentView(window));
    EXPECT_TRUE(found);
}

// Three positions over 0 to 1 lie 1 / (3 - 1) = 0.5 apart. Looping is the default, so the click
// after 1.0 goes back to 0.0; with loop='0' the value stays at 1.0.
TEST_F(TextElementTest, TheInvisibleParamButtonStepsAndLoops)
{
    OpenWindow(200, 200);
    const struct
    {
        const char* loop;
        double values[4];
    } cases[] = {
        {"", {0.5, 1.0, 0.0, 0.5}},
        {"loop='0'", {0.5, 1.0, 1.0, 1.0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.loop);
        ASSERT_TRUE(Load(std::string("<PARAM id='mode' min='0' max='1'/>"
                                     "<INVISIBLE_PARAM_BUTTON param_id='mode' positions_count='3' width='20' "
                                     "height='20' ") +
                         c.loop + "/>"))
            << ::testing::PrintToString(Messages());
        auto* button = Find<CGUIInvisibleParamButton>();
        ASSERT_NE(button, nullptr);
        DataModel::ICaptureParam* mode = Param("mode");
        EXPECT_DOUBLE_EQ(mode->GetValue(), 0.0);
        // The expected values build on one another, since each click starts from where the
        // previous one left the parameter.
        for (double expected : c.values) {
            Click(*button);
            EXPECT_DOUBLE_EQ(mode->GetValue(), expected);
        }
    }
}

// A button with id b can publish its loop switch as the parameter b.loop. Without a reference to
// that name in the skin no such object is created; the PARAM_LINK in the second skin is such a
// reference.
TEST_F(TextElementTest, TheLoopObjectExistsOnlyWhenReferredTo)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(Load("<PARAM id='mode' min='0' max='1'/><PARAM id='l' min='0' max='1' default='1'/>"
                     "<INVISIBLE_PARAM_BUTTON id='b' param_id='mode' positions_count='3' width='20' height='20'/>"));
    EXPECT_EQ(Param("b.loop"), nullptr);

    ASSERT_TRUE(Load("<PARAM id='mode' min='0' max='1'/><PARAM id='l' min='0' max='1' default='1'/>"
                     "<PARAM_LINK from='l' to='b.loop'/>"
                     "<INVISIBLE_PARAM_BUTTON id='b' param_id='mode' positions_count='3' width='20' height='20'/>"))
        << ::testing::PrintToString(Messages());
    DataModel::ICaptureParam* loop = Param("b.loop");
    ASSERT_NE(loop, nullptr);
    EXPECT_EQ(loop->GetInfo().GetName(), std::string("Loop"));
    auto* button = Find<CGUIInvisibleParamButton>();
    ASSERT_NE(button, nullptr);
    // The default of 1 in l has already passed through the link to b.loop. Setting l to 0 then
    // switches looping off on the live button, without a reload.
    EXPECT_TRUE(button->IsLoop());
    Param("l")->SetValue(0.0);
    EXPECT_FALSE(button->IsLoop());
    DataModel::ICaptureParam* mode = Param("mode");
    // With looping off the third click stays at 1.0 instead of going back to 0.0.
    for (double expected : {0.5, 1.0, 1.0}) {
        Click(*button);
        EXPECT_DOUBLE_EQ(mode->GetValue(), expected);
    }
}

} // namespace
} // namespace Orrin::AppEngine
