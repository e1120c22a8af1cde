// WIDGET, IMAGE_GROUP_BOX, WINDOW, IMAGE, LOAD_FONT and svg loaded from
// skins: what each builds, what it publishes, and how windows open.
#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "core/containers/iterators.h"
#include "core/containers/named_attributes.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_text.h"
#include "datamodel/values/string_info.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/2d_empty_graphics.h"
#include "graphics/color_drawer.h"
#include "graphics/default_fonts.h"
#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "graphics/svg_graphics.h"
#include "graphics/widgets/bitmap_light_widget.h"
#include "graphics/widgets/graphics_light_widget.h"
#include "gui/macos/generic_window.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/native_conversions.h"
#include "platform/cocoa/driver.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/window_controller.h"
#include "tests/skin_ui/skin_ui_test_support.h"
#include "widgets/gui_image_group_box.h"

namespace Orrin::AppEngine {
namespace {

using StandIn::Cocoa::Testing::ContentView;
using StandIn::Cocoa::Testing::Sel;

// Writes an opaque picture of a single colour. Tests vary the size, since it is the sizes that
// show which file was loaded. ASSERT_EQ returns from the function it stands in, so this helper
// must return void, and a failed write ends the helper but not the calling test.
void WritePNG(const std::string& path, int width, int height, double red = 0.2)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, red, 0.4, 0.6);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The first widget of the type, depth first; with an index, the n-th.
template <typename T>
T* FindWidget(GUI::ILightWidget* widget, int& skip)
{
    // Accepts null, so a skin without a root widget gives null instead of a crash.
    if (widget == nullptr)
        return nullptr;
    // The order of the two conditions matters: skip goes down only when the type matches. With
    // skip at 1, the first match lowers it to 0 and the search goes on into that match's own
    // children; the second match is returned. A parent is therefore counted before what it
    // contains.
    if (auto* found = dynamic_cast<T*>(widget); found != nullptr && skip-- == 0)
        return found;
    // The caller owns the iterator it is given, hence the unique_ptr. The recursion passes the
    // same skip by reference, so matches counted in one branch still count in the next.
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(widget->CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        if (T* found = FindWidget<T>(&children->GetItem(), skip))
            return found;
    return nullptr;
}

// Fixture for tests that load a small skin and look at the objects it made. Tests of native
// windows call OpenWindow first and Load after it; the others load without a view. The skin widget
// and the temporary folder come from the base class.
class ContainerElementTest : public Testing::SkinWidgetTest
{
protected:
    void SetUp() override
    {
        SkinWidgetTest::SetUp();
        // A screen of a fixed 1000 by 800 is set before a test makes any window, so placement and
        // centring work against known bounds.
        StandIn::Cocoa::SetScreen(NSRect{{0, 0}, {1000, 800}}, 1);
    }
    void TearDown() override
    {
        // The skin widget goes first because it may live in the content view of the window closed
        // below; its own windows and fonts are let go while that view still exists.
        widget.reset();
        if (window != nil) {
            // Only tests that called OpenWindow have a window here. Closing takes it off the
            // screen, and the release gives up the reference the fixture holds.
            objc_msgSend<void>(window, Sel("close"));
            objc_release(window);
        }
        SkinWidgetTest::TearDown();
    }
    void OpenWindow(int width, int height)
    {
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, width, height));
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        // Puts the skin widget inside the native window. A failure here leaves OpenWindow but does
        // not stop the test that called it.
        ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    }
    bool Load(const std::string& body, const std::string& skinAttributes = "width='200' height='200'")
    {
        // A test may call Load many times, as the table tests do for each row. Unloading first
        // keeps objects of the previous skin out of the lookups that follow.
        widget->UnloadSkin();
        // The body is wrapped in a SKIN element and always written to the same skin.xml, so the
        // file holds the latest skin and a second widget can load it too.
        const std::string path = Write("skin.xml", "<SKIN " + skinAttributes + ">" + body + "</SKIN>");
        return widget->LoadSkinFile(path.c_str(), 1.0);
    }
    template <typename T>
    T* Find(int index = 0)
    {
        // The index is a copy, so the countdown in FindWidget leaves the caller's value alone and
        // every call starts again from the root.
        return FindWidget<T>(widget->GetRootLightWidget(), index);
    }
    ISkinModel& Model() { return widget->GetSkinData().GetSkinModel(); }
    DataModel::ICaptureParam* Param(const char* id)
    {
        // Gives null when no such object was published, which several tests check for. The lookup
        // is done afresh on each call, so after another Load it does not return a pointer kept
        // from the old skin.
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    DataModel::ICaptureString* String(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureString>(*Model().GetAllObjects(), id, false);
    }
    CSkinUIElementsHandler& Handler() { return widget->GetFactory().GetElementsHandler(); }
    // Returns the controller of the window made last, so the skins here declare a single WINDOW to
    // keep the answer unambiguous.
    CWindowController* Controller() { return Handler().GetLastWindowController(); }
    GUI::CGenericWindow* SkinWindow()
    {
        CWindowController* controller = Controller();
        // Null both when the skin has made no window and when the controller's window is of
        // another type.
        return controller != nullptr ? dynamic_cast<GUI::CGenericWindow*>(controller->GetWindow()) : nullptr;
    }

    // The native window that hosts the skin widget, not the one a WINDOW element makes. It stays
    // nil until OpenWindow.
    id window = nil;
};

// ---- WIDGET -------------------------------------------------------------------------------------------------

TEST_F(ContainerElementTest, AWidgetWithoutBackgroundDrawsNothingButAnswersTheMouseEverywhere)
{
    ASSERT_TRUE(Load("<WIDGET width='40' height='30' mouse_sensitive='true'><WIDGET width='10' height='10' "
                     "background_color='#00ff00'/></WIDGET>"))
        << ::testing::PrintToString(Messages());
    // The outer widget is index 0 and the nested one index 1, because FindWidget counts a parent
    // before its children.
    auto* outer = Find<GUI::LightWidgets::CGraphicsLightWidget>(0);
    auto* inner = Find<GUI::LightWidgets::CGraphicsLightWidget>(1);
    ASSERT_NE(outer, nullptr);
    ASSERT_NE(inner, nullptr);
    // With no background_color the widget still has a graphics object, an empty one that has a
    // size and answers hit tests but is transparent.
    EXPECT_NE(dynamic_cast<Graphics::C2DEmptyGraphics*>(outer->GetGraphics()), nullptr);
    EXPECT_TRUE(outer->GetGraphics()->IsTransparent());
    EXPECT_EQ(outer->GetSize(), Core::C2DSize(40, 30));
    // Both extreme corners and the middle: in a 40 by 30 widget the last point is (39, 29).
    for (const Core::C2DPoint& point : {Core::C2DPoint(0, 0), Core::C2DPoint(39, 29), Core::C2DPoint(20, 15)})
        EXPECT_TRUE(outer->GetGraphics()->HitTest(point));
    EXPECT_TRUE(outer->IsMouseSensitive());
    // What lies between the tags goes inside.
    EXPECT_EQ(inner->GetContainer(), outer);
    auto* drawer = dynamic_cast<Graphics::CColorDrawer*>(inner->GetGraphics());
    ASSERT_NE(drawer, nullptr);
    EXPECT_EQ(drawer->GetColor(), Core::CColor(0, 255, 0));
    // Not interactive by itself.
    EXPECT_FALSE(inner->IsMouseSensitive());
}

TEST_F(ContainerElementTest, AWidgetPublishesTheComponentsOfItsBackgroundColour)
{
    // A link only makes the skin refer to an object.
    ASSERT_TRUE(Load("<PARAM id='red' min='0' max='1'/><PARAM_LINK from='w.background_color.r' to='red'/>"
                     "<PARAM id='green' min='0' max='1'/><PARAM_LINK from='w.background_color.g' to='green'/>"
                     "<WIDGET id='w' width='10' height='10' background_color='#ff8000'/>"))
        << ::testing::PrintToString(Messages());
    auto* drawer = dynamic_cast<Graphics::CColorDrawer*>(Find<GUI::LightWidgets::CGraphicsLightWidget>()->GetGraphics());
    ASSERT_NE(drawer, nullptr);
    // Published because a PARAM_LINK names it. The blue component has no link, and the check below
    // finds no object for it.
    ASSERT_NE(Param("w.background_color.r"), nullptr);
    EXPECT_DOUBLE_EQ(Param("w.background_color.r")->GetValue(), 1.0);
    // 0x80 is 128, so green is 128 / 255, about 0.50196. That has no exact binary form, hence the
    // tolerance.
    EXPECT_NEAR(Param("w.background_color.g")->GetValue(), 128 / 255.0, 1e-6);
    EXPECT_EQ(Param("w.background_color.b"), nullptr);
    Param("w.background_color.r")->SetValue(0.2);
    // 0.2 times 255 is 51. Writing one component must leave the other two as they were, green at
    // 128 and blue at 0.
    EXPECT_EQ(drawer->GetColor(), Core::CColor(51, 128, 0));
    // Without a background colour there is nothing to publish: the link fails.
    EXPECT_FALSE(Load("<PARAM id='red' min='0' max='1'/><PARAM_LINK from='w.background_color.r' to='red'/>"
                      "<WIDGET id='w' width='10' height='10'/>"));
    EXPECT_EQ(Param("w.background_color.r"), nullptr);
}

// ---- IMAGE_GROUP_BOX ----------------------------------------------------------------------------------------

TEST_F(ContainerElementTest, AGroupBoxTakesThePiecesWhoseFilesExist)
{
    // The name frame.png serves as a stem: pieces are looked for under the same name with a suffix
    // such as _top_left or _bottom. Two of those files exist here, and frame.png itself fills no
    // piece.
    WritePNG(folder / "frame.png", 30, 30);
    WritePNG(folder / "frame_top_left.png", 10, 10);
    WritePNG(folder / "frame_bottom.png", 1, 10);
    WritePNG(folder / "c.png", 2, 2);
    const struct
    {
        const char* attributes;
        // Indices of the pieces expected to have a picture. They run row by row through a three by
        // three grid: 0 is the top left, 1 the top, 4 the centre, 7 the bottom.
        std::vector<int> pieces;
        // Expected to be 2 with stretch='1' and 1 otherwise. The row with stretch='yes' shows that
        // this word does not count as true.
        int edgeMode;
    } cases[] = {
        {"image='frame.png'", {0, 7}, 1},
        {"image_center='c.png'", {4}, 1},
        {"image='frame.png' image_top='c.png' stretch='1'", {0, 1, 7}, 2},
        {"image='frame.png' stretch='yes'", {0, 7}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<IMAGE_GROUP_BOX width='100' height='60' ") + c.attributes +
                         "><WIDGET width='5' height='5'/></IMAGE_GROUP_BOX>"))
            << ::testing::PrintToString(Messages());
        auto* box = Find<DataModel::GUIWidgets::CGUIImageGroupBox>();
        ASSERT_NE(box, nullptr);
        auto& graphics = box->GetGroupBoxGraphics();
        EXPECT_EQ(graphics.GetSize(), Core::C2DSize(100, 60));
        for (int i = 0; i < 9; ++i) {
            // All nine pieces are checked, not just the expected ones, so a piece filled by
            // mistake fails as well. A piece without a file reports the default size.
            const bool expected = std::find(c.pieces.begin(), c.pieces.end(), i) != c.pieces.end();
            EXPECT_EQ(graphics.GetPiece(i).GetImageSize() != Core::C2DSize(), expected) << i;
        }
        EXPECT_EQ(graphics.GetEdgesDrawMode(), c.edgeMode);
        EXPECT_TRUE(graphics.IsTransparent());
        EXPECT_FALSE(box->IsMouseSensitive());
        // The box is not itself a CGraphicsLightWidget, so the first match is the nested widget,
        // which must have the box as its container.
        auto* child = Find<GUI::LightWidgets::CGraphicsLightWidget>();
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->GetContainer(), box);
    }
    // Laid out by the skin: the bottom edge spans between the corners.
    ASSERT_TRUE(Load("<IMAGE_GROUP_BOX width='100' height='60' image='frame.png'/>"));
    auto& graphics = Find<DataModel::GUIWidgets::CGUIImageGroupBox>()->GetGroupBoxGraphics();
    // The bottom picture is 10 high, so in a box 60 high it starts at 60 - 10 = 50. No bottom
    // corner has a file, so it begins at x 0 and takes the full 100.
    EXPECT_EQ(graphics.GetPiecePosition(7), Core::C2DPoint(0, 50));
    EXPECT_EQ(graphics.GetPieceArea(7), Core::C2DSize(100, 10));
}

// ---- WINDOW -------------------------------------------------------------------------------------------------

TEST_F(ContainerElementTest, WindowStyleFlags)
{
    const struct
    {
        std::vector<std::pair<const char*, const char*>> attributes;
        // The default is 0x37. Close and minimize clear 0x01 and 0x02, while 'no' is not read as
        // false and leaves 0x04 set. In the same way 'yes' and 'True' turn nothing on, so the last
        // row keeps 0x37; '1' and 'true' do, and that row reaches 0xff.
        int flags;
    } cases[] = {
        {{}, 0x01 | 0x02 | 0x04 | 0x10 | 0x20},
        {{{"enable_close", "false"}, {"enable_minimize", "0"}, {"enable_maximize", "no"}}, 0x04 | 0x10 | 0x20},
        {{{"enable_sys_menu", "0"}, {"enable_titlebar", "false"}}, 0x01 | 0x02 | 0x04},
        {{{"enable_resize", "true"}, {"borderless", "1"}, {"floating", "true"}}, 0xff},
        {{{"enable_resize", "yes"}, {"borderless", "True"}, {"floating", "0"}}, 0x37},
    };
    for (const auto& c : cases) {
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : c.attributes)
            attributes.SetValue(name, value);
        GUI::CGenericWindow genericWindow;
        // A flag outside the expected sets is put in beforehand. It must be gone afterwards: the
        // attributes replace the flags and are not added to what was there.
        genericWindow.SetStyleFlags(0x100);
        EXPECT_TRUE(Handler().ApplyWindowStyleAttributes(genericWindow, attributes));
        EXPECT_EQ(genericWindow.GetStyleFlags(), c.flags) << ::testing::PrintToString(c.attributes);
    }
}

TEST_F(ContainerElementTest, TheContentOfAWindowIsAWidgetThatFillsIt)
{
    const struct
    {
        // Attributes as written on the WINDOW element. Position, display, visibility and opacity
        // concern the window itself and must not reach its content, or they would apply twice.
        std::vector<std::pair<const char*, const char*>> window;
        // When true, buffered and anti_flicker are written as 'false' unless the window gives its
        // own value, as the second row does for buffered. When false, attributes the window lacks
        // stay absent.
        bool bufferingDefaults;
        // The content of 'w' gets the id 'w.content', and with no id on the window it gets none.
        // It is made mouse sensitive even where the window says 'false'.
        std::vector<std::pair<const char*, const char*>> content; // null value: absent
    } cases[] = {
        {{{"id", "w"}, {"width", "60"}, {"display", "none"}, {"visible", "true"}, {"opacity", "0.5"},
          {"h_position", "1"}, {"v_position", "2"}, {"mouse_sensitive", "false"}},
         true,
         {{"id", "w.content"}, {"width", "60"}, {"display", nullptr}, {"visible", nullptr}, {"opacity", nullptr},
          {"h_position", nullptr}, {"v_position", nullptr}, {"mouse_sensitive", "true"}, {"buffered", "false"},
          {"anti_flicker", "false"}}},
        {{{"buffered", "true"}}, true, {{"id", nullptr}, {"buffered", "true"}, {"anti_flicker", "false"}}},
        {{{"id", ""}}, false, {{"id", ""}, {"buffered", nullptr}, {"anti_flicker", nullptr}, {"mouse_sensitive", "true"}}},
    };
    for (const auto& c : cases) {
        Containers::CNamedAttributes attributes;
        for (const auto& [name, value] : c.window)
            attributes.SetValue(name, value);
        Containers::CNamedAttributes content;
        // Left in on purpose: the output list must be emptied before it is filled, so nothing from
        // an earlier use leaks into the content.
        content.SetValue("stale", "x");
        CSkinUIElementsHandler::MakeWindowContentAttributes(content, attributes, c.bufferingDefaults);
        EXPECT_EQ(content.GetValue("stale"), nullptr);
        for (const auto& [name, value] : c.content) {
            const char* actual = content.GetValue(name);
            // EXPECT_STREQ is kept for real strings; an attribute expected to be absent is
            // compared as a null pointer.
            if (value == nullptr)
                EXPECT_EQ(actual, nullptr) << name;
            else
                EXPECT_STREQ(actual, value) << name;
        }
    }
}

TEST_F(ContainerElementTest, WindowVisibilityModalAndOpacityAttributes)
{
    const struct
    {
        const char* attributes;
        // A modal window starts hidden even with visible='true', so the skin has to show it
        // explicitly.
        bool visible;
        bool modal;
        // The value is held between 0 and 1: '150%' becomes 1 and '-3' becomes 0. A value that is
        // not a number would pass through plain comparisons, and here it gives the default of 1.
        float opacity;
    } cases[] = {
        {"", true, false, 1.0f},
        {"visible='false'", false, false, 1.0f},
        {"modal='true' visible='true'", false, true, 1.0f},
        {"visible='0' modal='false'", false, false, 1.0f},
        {"opacity='50%'", true, false, 0.5f},
        {"opacity='150%'", true, false, 1.0f},
        {"opacity='-3'", true, false, 0.0f},
        {"opacity='nan'", true, false, 1.0f},
        {"title='Mixer'", true, false, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<WINDOW id='w' width='50' height='40' ") + c.attributes + "/>"))
            << ::testing::PrintToString(Messages());
        ASSERT_NE(Controller(), nullptr);
        // OpenWindow is not called in this test, so this reads the state kept by the controller
        // and not whether something is on the screen.
        EXPECT_EQ(Controller()->IsVisible(), c.visible);
        EXPECT_EQ(Controller()->IsModal(), c.modal);
        EXPECT_FLOAT_EQ(SkinWindow()->GetOpacity(), c.opacity);
        // Skin windows hide when the user closes them.
        EXPECT_TRUE(SkinWindow()->IsHideOnClose());
    }
    // The skin of the last row is still loaded after the loop, so the row with the title has to
    // stay last.
    EXPECT_STREQ(SkinWindow()->GetTitle(), "Mixer");
}

TEST_F(ContainerElementTest, AShownWindowOpensItsContentAndIsPlacedWhereTheSkinSays)
{
    // The skin needs a native view before it is loaded, or its window would have no native handle
    // for the checks below.
    OpenWindow(200, 200);
    ASSERT_TRUE(Load("<PARAM id='x' max='10000'/><PARAM id='y' max='10000'/><PARAM id='r' min='0' max='1'/>"
                     "<PARAM_LINK from='w.h_position' to='x'/><PARAM_LINK from='w.v_position' to='y'/>"
                     "<PARAM_LINK from='w.content.background_color.r' to='r'/>"
                     "<WINDOW id='w' width='60' height='40' h_position='100' background_color='#ff0000'>"
                     "<WIDGET id='inside' width='10' height='10' background_color='#0000ff'/></WINDOW>"))
        << ::testing::PrintToString(Messages());
    GUI::CGenericWindow* skinWindow = SkinWindow();
    ASSERT_NE(skinWindow, nullptr);
    ASSERT_NE(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_TRUE(skinWindow->IsShown());
    EXPECT_TRUE(Controller()->IsReady());
    // The content fills the window, as a native host of its own.
    auto* host = dynamic_cast<GUI::CLightWidgetAdapter*>(skinWindow->GetContent());
    // The window's content is an adapter: a native view on the outside with a tree of light
    // widgets inside. The widget made from the WINDOW element's attributes is the root of that
    // tree.
    ASSERT_NE(host, nullptr);
    EXPECT_NE(host->GetNativeHandle(), nullptr);
    auto* content = dynamic_cast<GUI::LightWidgets::CGraphicsLightWidget*>(host->GetRootLightWidget());
    ASSERT_NE(content, nullptr);
    // No size was given for the content as such; it takes the 60 by 40 of the window.
    EXPECT_EQ(content->GetSize(), Core::C2DSize(60, 40));
    EXPECT_TRUE(content->IsMouseSensitive());
    // The link goes through the id 'w.content', so the window's background_color is published by
    // the content widget and not by the window.
    EXPECT_DOUBLE_EQ(Param("r")->GetValue(), 1.0);
    int first = 0;
    first = 1;
    // The content widget matches the type too and uses up index 0, so index 1 is the blue widget.
    // The index must be a variable, as FindWidget takes it by reference and counts it down.
    auto* inside = FindWidget<GUI::LightWidgets::CGraphicsLightWidget>(content, first);
    ASSERT_NE(inside, nullptr);
    EXPECT_EQ(inside->GetContainer(), content);

    // x from the skin, centred vertically.
    GUI::CGenericWindow reference;
    // The skin gives no v_position, so the expected y is measured: a second window of the same
    // size is created and centred, and its y is compared. This avoids repeating the centring
    // arithmetic in the test.
    reference.SetSize(skinWindow->GetSize());
    ASSERT_TRUE(reference.CreateForNativeParent(nil));
    GUI::CWindow::Center(&reference);
    EXPECT_EQ(skinWindow->GetPosition().x, 100);
    EXPECT_EQ(skinWindow->GetPosition().y, reference.GetPosition().y);
    reference.Close();

    // What the window shows: the red content with the blue widget laid out
    // in its middle.
    StandIn::Cocoa::RunUntilIdle();
    // The snapshot is a copy that the test must destroy. Pending work was run first, so the
    // drawing has been done by then.
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyViewSnapshot(host->GetNativeHandle());
    ASSERT_NE(snapshot, nullptr);
    EXPECT_EQ(cairo_image_surface_get_width(snapshot), 60);
    EXPECT_EQ(cairo_image_surface_get_height(snapshot), 40);
    // The blue widget is 10 by 10 in the middle of 60 by 40, so it covers x 25 to 34 and y 15 to
    // 24, and (30, 20) lies inside. The mask drops the alpha byte.
    EXPECT_EQ(StandIn::Cocoa::Testing::PixelAt(snapshot, 30, 20) & 0xFFFFFF, 0x0000FFu);
    EXPECT_EQ(StandIn::Cocoa::Testing::PixelAt(snapshot, 5, 5) & 0xFFFFFF, 0xFF0000u);
    // The last pixel of the window: red here shows that the content reaches the far edges.
    EXPECT_EQ(StandIn::Cocoa::Testing::PixelAt(snapshot, 59, 39) & 0xFFFFFF, 0xFF0000u);
    cairo_surface_destroy(snapshot);

    // The user moves it: both positions follow.
    StandIn::Cocoa::MoveWindowAsUser(skinWindow->GetNativeHandle(), NSPoint{300, 200});
    EXPECT_EQ(Param("x")->GetValue(), 300);
    // Cocoa counts y upwards from the bottom of the screen, so the 200 given above is not the
    // expected value. The published y has to agree with what the window itself reports.
    EXPECT_EQ(Param("y")->GetValue(), skinWindow->GetPosition().y);
    // Closed by the user, it hides and keeps its place.
    StandIn::Cocoa::CloseWindowAsUser(skinWindow->GetNativeHandle());
    EXPECT_FALSE(Controller()->IsVisible());
    // Hiding keeps the native window, unlike closing the skin, which destroys it.
    EXPECT_NE(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_EQ(Param("x")->GetValue(), 300);
}

TEST_F(ContainerElementTest, ClosingAndReopeningTheSkinRebuildsTheWindowAndItsContent)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(Load("<WINDOW id='w' width='60' height='40' h_position='100'><WIDGET width='10' height='10' "
                     "background_color='#0000ff'/></WINDOW>"))
        << ::testing::PrintToString(Messages());
    GUI::CGenericWindow* skinWindow = SkinWindow();
    ASSERT_NE(skinWindow, nullptr);
    ASSERT_NE(skinWindow->GetNativeHandle(), nullptr);
    // Kept to check below that reopening uses the same content object again and does not build a
    // second one.
    GUI::IWidget* host = skinWindow->GetContent();
    ASSERT_NE(host, nullptr);
    // The skin's view goes: the skin closes, and so does its window.
    widget->Destroy();
    // The C++ window object outlives its native window, so the pointer can still be asked; just
    // the handle is gone.
    EXPECT_EQ(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_FALSE(Controller()->IsReady());
    // Back in a view, the skin opens again, and the window with its content.
    ASSERT_TRUE(widget->CreateInNativeView(ContentView(window)));
    ASSERT_NE(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_TRUE(skinWindow->IsShown());
    EXPECT_EQ(skinWindow->GetContent(), host);
    // The same object as before, now with a new native view of its own.
    EXPECT_NE(host->GetNativeHandle(), nullptr);
    // The position comes from the skin again, not from a default placement.
    EXPECT_EQ(skinWindow->GetPosition().x, 100);
}

TEST_F(ContainerElementTest, AHiddenWindowIsNotCreatedUntilShown)
{
    OpenWindow(200, 200);
    ASSERT_TRUE(Load("<PARAM id='show' min='0' max='1'/><PARAM_LINK from='w.visible' to='show'/>"
                     "<WINDOW id='w' width='60' height='40' visible='false' reset_position_on_close='true' "
                     "h_position='100'/>"))
        << ::testing::PrintToString(Messages());
    GUI::CGenericWindow* skinWindow = SkinWindow();
    ASSERT_NE(skinWindow, nullptr);
    // No native window is made for visible='false', yet the controller is ready: being ready means
    // that it can show the window, not that one exists.
    EXPECT_EQ(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_TRUE(Controller()->IsReady());
    Param("w.visible")->SetValue(1);
    ASSERT_NE(skinWindow->GetNativeHandle(), nullptr);
    EXPECT_TRUE(skinWindow->IsShown());
    ASSERT_NE(skinWindow->GetContent(), nullptr);
    // Showing the window for the first time creates both the native window and the view of its
    // content.
    EXPECT_NE(skinWindow->GetContent()->GetNativeHandle(), nullptr);
    EXPECT_EQ(skinWindow->GetPosition().x, 100);
    // Hidden with reset_position_on_close: no position any more.
    Param("w.visible")->SetValue(0);
    EXPECT_FALSE(skinWindow->IsShown());
    // This number, 2 to the power 53, is what the controller reports when there is no position. A
    // double holds it exactly, so plain equality works.
    EXPECT_EQ(Controller()->GetHPosition(), 9007199254740992.0);
}

TEST_F(ContainerElementTest, TheWindowsPublishedObjects)
{
    // Links may stand before the objects they name: m and o are declared after their links, and w
    // comes last of all. They are resolved once the whole skin has been read.
    ASSERT_TRUE(Load("<PARAM id='p' max='10000'/><PARAM_LINK from='w.h_position' to='p'/>"
                     "<PARAM_LINK from='w.modal' to='m'/><PARAM id='m'/><PARAM_LINK from='w.opacity' to='o'/>"
                     "<PARAM id='o'/><STRING id='t'/><STRING_LINK from='w.title' to='t'/>"
                     "<WINDOW id='w' width='60' height='40' opacity='40%' title='Mixer' modal='true' "
                     "h_position.max='5000'/>"))
        << ::testing::PrintToString(Messages());
    DataModel::ICaptureParam* h = Param("w.h_position");
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ(h->GetInfo().GetName(), "H Position");
    EXPECT_EQ(h->GetInfo().GetType(), unsigned(DataModel::Objects::kParamTypeInteger));
    // The attribute h_position.max on the WINDOW sets the range of the published parameter, not of
    // the parameter p it is linked to.
    EXPECT_EQ(h->GetInfo().GetMax(), 5000);
    h->SetValue(42);
    EXPECT_EQ(Controller()->GetHPosition(), 42);
    EXPECT_EQ(Param("w.modal")->GetValue(), 1);
    Param("w.modal")->SetValue(0);
    EXPECT_FALSE(Controller()->IsModal());
    // The position has a readable name of its own, while this parameter goes by its id.
    EXPECT_STREQ(Param("w.modal")->GetInfo().GetName(), "w.modal");
    // The skin's 40% also becomes the default of the parameter, so resetting it returns to what
    // the skin asked for and not to full opacity.
    EXPECT_NEAR(Param("w.opacity")->GetInfo().GetDefault(), 0.4, 1e-6);
    ASSERT_NE(String("w.title"), nullptr);
    EXPECT_STREQ(String("w.title")->GetValue(), "Mixer");
    String("w.title")->SetValue("Bus");
    // A write to the published string reaches the window itself.
    EXPECT_STREQ(SkinWindow()->GetTitle(), "Bus");
}

// A value a worker thread sets runs the skin's script there; what the script
// writes into the window was made on that thread, where windows must never
// be touched. It reaches the window on the main thread, in order, and the
// last write holds.
TEST_F(ContainerElementTest, AWorkersChangeReachesTheSkinsWindowOnTheMainThreadOnly)
{
    OpenWindow(200, 200);
    // Enough writes to give an unsafe or reordered delivery many chances to show. In the 'moved'
    // row the last value written is also the expected position.
    constexpr int kWrites = 1000;
    const struct
    {
        const char* name;
        const char* script;
        bool visibleAfter;
        // Stays at the skin's 100 unless the script writes the position.
        double positionAfter;
    } rows[] = {
        {"hidden", "w.visible = 0;", false, 100},
        {"hidden and shown", "w.visible = 0; w.visible = 1;", true, 100},
        {"moved", "w.h_position = go;", true, kWrites},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.name);
        // The requires list names the objects that the trigger's script and this test use. The
        // trigger runs that script on every change of go, on the thread that made the change.
        ASSERT_TRUE(Load(std::string("<WINDOW id='w' width='60' height='40' h_position='100'/>"
                                     "<PARAM id='go' max='1000000'/>"
                                     "<SCRIPT requires='w.visible;w.h_position;go' script='int unused;'/>"
                                     "<ACTION_TRIGGER event_id='go.value_changed' script='") +
                         row.script + "'/>"))
            << ::testing::PrintToString(Messages());
        Param("w.visible")->SetValue(1);
        ASSERT_TRUE(SkinWindow()->IsShown());
        const std::thread::id mainThread = std::this_thread::get_id();
        // Atomic because a listener called on the wrong thread would write it from the worker.
        std::atomic<int> offMain{0};
        // Adapts a lambda to the listener interface. It lives on this stack frame, so it must be
        // removed from both events before the row ends.
        struct : Core::INotify
        {
            std::function<void()> run;
            void Notify() override { run(); }
        } told;
        told.run = [&] { offMain += std::this_thread::get_id() != mainThread ? 1 : 0; };
        CWindowController* controller = Controller();
        controller->GetVisibleChangedEvent().AddListener(&told);
        controller->GetHPositionChangedEvent().AddListener(&told);
        std::thread worker([&] {
            for (int i = 1; i <= kWrites; ++i)
                Param("go")->SetValue(i);
        });
        // The worker is finished before the main thread runs its pending work, so the whole series
        // is waiting when RunUntilIdle delivers it. No timing enters the result.
        worker.join();
        StandIn::Cocoa::RunUntilIdle();
        controller->GetVisibleChangedEvent().RemoveListener(&told);
        controller->GetHPositionChangedEvent().RemoveListener(&told);
        EXPECT_EQ(offMain.load(), 0) << "the window was changed on the worker";
        EXPECT_EQ(controller->IsVisible(), row.visibleAfter);
        // The controller's state and the real window are compared separately, since one could
        // change without the other.
        EXPECT_EQ(SkinWindow()->IsShown(), row.visibleAfter);
        EXPECT_EQ(controller->GetHPosition(), row.positionAfter);

        // A write on the main thread after a worker's that waits holds: it
        // was asked for last.
        std::thread([&] { Param("go")->SetValue(kWrites + 1); }).join();
        // The worker's last change has not been delivered yet at this point. If it were applied
        // later as it stands, the first row would hide the window again and the third would move
        // it to 1001.
        Param("w.visible")->SetValue(1);
        Param("w.h_position")->SetValue(7);
        // Read before pending work runs: a write on the main thread is visible at once and does
        // not queue behind the worker's.
        EXPECT_EQ(Param("w.h_position")->GetValue(), 7);
        StandIn::Cocoa::RunUntilIdle();
        // Checked after the waiting change has had its turn, which must not undo the newer writes.
        EXPECT_TRUE(controller->IsVisible());
        EXPECT_EQ(controller->GetHPosition(), 7);
    }
}

// ---- IMAGE --------------------------------------------------------------------------------------------------

TEST_F(ContainerElementTest, AnImageIsAsLargeAsItsPictureUnlessTheSkinSaysOtherwise)
{
    WritePNG(folder / "back.png", 30, 20);
    const struct
    {
        const char* attributes;
        // 0 draws the picture once, 1 tiles it and 2 stretches it. Stretch wins when both are
        // given, and 'yes' does not count as true.
        int mode;
        // A side the skin leaves out comes from the picture: width='200' gives 200 by 20, and
        // scaling='1.5' makes that 300 by 30. A picture that cannot be found does not fail the
        // load; it counts as 0 by 0.
        Core::C2DSize size;
    } cases[] = {
        {"image='back.png'", 0, {30, 20}},
        // Tiled, it takes the size its layout gives it: with no size of its
        // own and nothing inside, none.
        {"image='back.png' repeat='true'", 1, {0, 0}},
        {"image='back.png' repeat='true' width='50' height='40'", 1, {50, 40}},
        {"image='back.png' repeat='yes'", 0, {30, 20}},
        {"image='back.png' stretch='1'", 2, {30, 20}},
        {"image='back.png' repeat='true' stretch='true' width='50' height='40'", 2, {50, 40}},
        {"image='back.png' width='200'", 0, {200, 20}},
        {"image='back.png' width='200' scaling='1.5'", 0, {300, 30}},
        {"image='none.png'", 0, {0, 0}},
        {"image='none.png' width='5' height='6'", 0, {5, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        ASSERT_TRUE(Load(std::string("<IMAGE ") + c.attributes + "/>")) << ::testing::PrintToString(Messages());
        auto* image = Find<GUI::LightWidgets::CBitmapLightWidget>();
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetImageGraphics().GetDrawMode(), c.mode);
        EXPECT_EQ(image->GetSize(), c.size);
        EXPECT_FALSE(image->IsMouseSensitive());
    }
}

// ---- LOAD_FONT ----------------------------------------------------------------------------------------------

class FontElementTest : public ContainerElementTest
{
protected:
    void SetUp() override
    {
        ContainerElementTest::SetUp();
        // Works on a copy in the test's own folder. The acquisition counts are asked for by path,
        // so the copy keeps them apart from the installed font. The test needs DejaVu Sans at this
        // location.
        font = folder.WriteFile("Face.ttf", Orrin::Testing::CScopedTempDirectory::ReadFile(
                                                "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    }
    std::string font;
};

TEST_F(FontElementTest, MissingAttributeAndMissingFileAreReported)
{
    // Looks through the recorded message boxes for an error that contains the text, wherever it
    // stands in the message.
    const auto reported = [this](const std::string& text) {
        for (const auto& box : Boxes())
            if (box.text.find("error: " + text) != std::string::npos)
                return true;
        return false;
    };
    EXPECT_FALSE(Load("<LOAD_FONT/>"));
    EXPECT_TRUE(reported("Cannot load font. \"file\" attribute missing."));
    // The skin gives a bare file name; the message and the count use the full path, resolved
    // against the skin's folder.
    const std::string missing = folder / "missing.ttf";
    EXPECT_FALSE(Load("<LOAD_FONT file='missing.ttf'/>"));
    EXPECT_TRUE(reported("Could not load font " + missing));
    // Only the word 'true' is tested as accepted here: '1' leaves the file required and the load
    // fails.
    EXPECT_FALSE(Load("<LOAD_FONT file='missing.ttf' ignore_missing='1'/>"));
    EXPECT_TRUE(reported("Could not load font " + missing));
    // Listed for release whatever the registration said.
    EXPECT_TRUE(Load("<LOAD_FONT file='missing.ttf' ignore_missing='true'/>"));
    EXPECT_FALSE(reported("Could not load font " + missing));
    // Counted although the file does not exist, so that loading and unloading stay balanced.
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(missing.c_str()), 1);
    widget->UnloadSkin();
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(missing.c_str()), 0);
}

TEST_F(FontElementTest, AFontSharedByTwoSkinsStaysUntilTheLastOneGoes)
{
    ASSERT_TRUE(Load("<LOAD_FONT file='Face.ttf'/><LOAD_FONT file='Face.ttf'/>"))
        << ::testing::PrintToString(Messages());
    // Each element counts, even when one skin names the same file twice.
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(font.c_str()), 2);
    auto other = std::make_unique<CGUISkinWidget>();
    ASSERT_TRUE(other->LoadSkinFile((folder / "skin.xml").c_str(), 1.0));
    // The second widget loads the same skin.xml and adds its own two: 2 + 2 = 4.
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(font.c_str()), 4);
    // The platform refuses a second registration of a registered file.
    EXPECT_FALSE(Graphics::RegisterFontFile(font.c_str()));
    widget->UnloadSkin();
    // Unloading gives back the two of the first skin; the font must stay registered for the other.
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(font.c_str()), 2);
    EXPECT_FALSE(Graphics::RegisterFontFile(font.c_str()));
    other.reset();
    EXPECT_EQ(Graphics::GetFontFileAcquisitionCount(font.c_str()), 0);
    // Gone from the process: it registers again.
    EXPECT_TRUE(Graphics::RegisterFontFile(font.c_str()));
    // Takes back the registration made by the line above, so the font does not stay in the process
    // for later tests.
    Graphics::UnregisterFontFile(font.c_str());
}

// ---- svg ----------------------------------------------------------------------------------------------------

Graphics::CSVGSourceGraphics* SVGOf(GUI::LightWidgets::CGraphicsLightWidget* widget)
{
    // Null for a missing widget and for one that draws something other than svg, so tests can
    // assert on one result.
    return widget != nullptr ? dynamic_cast<Graphics::CSVGSourceGraphics*>(widget->GetGraphics()) : nullptr;
}

// Draws the graphics into a bitmap of its own size and reads the middle pixel. In the value, alpha
// is the top byte, followed by red, green and blue.
uint32_t CentrePixel(Graphics::I2DGraphics& graphics)
{
    const Core::C2DSize size = graphics.GetSize();
    Graphics::CDIBBitmap bitmap(size, 32);
    bitmap.Clear();
    {
        // The surface lives in its own block so that it is destroyed, and the drawing finished,
        // before the bits are read.
        std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
        graphics.Draw(*surface);
    }
    const auto* words = static_cast<const uint32_t*>(bitmap.GetConstData());
    // Row times width plus column: for 20 by 20 that is 10 * 20 + 10 = 210. This relies on 32 bits
    // a pixel, which leaves no padding at the end of a row.
    return words[size_t(size.height / 2) * size_t(size.width) + size_t(size.width / 2)];
}

TEST_F(ContainerElementTest, AnSvgElementSizesItselfAndKeepsItsRootAttributes)
{
    ASSERT_TRUE(Load("<VARIABLE id='fill' value='#0000ff'/>"
                     "<svg id='s' width='20' height='20' viewBox='0 0 10 10'>"
                     "<rect x='0' y='0' width='10' height='10' fill='$fill$'/></svg>"))
        << ::testing::PrintToString(Messages());
    auto* svgWidget = Find<GUI::LightWidgets::CGraphicsLightWidget>();
    Graphics::CSVGSourceGraphics* svg = SVGOf(svgWidget);
    ASSERT_NE(svg, nullptr);
    EXPECT_EQ(svg->GetSize(), Core::C2DSize(20, 20));
    // Opaque blue in the middle shows that the variable was replaced before the picture was read,
    // and that the 10 by 10 viewBox was scaled up to 20 by 20.
    EXPECT_EQ(CentrePixel(*svg), 0xFF0000FFu);
    // The document is written out again from what was read, so the attributes appear in double
    // quotes though the skin uses single ones.
    const std::string document = svg->GetDocumentText();
    EXPECT_NE(document.find("viewBox=\"0 0 10 10\""), std::string::npos) << document;
    EXPECT_NE(document.find("<rect"), std::string::npos) << document;
    EXPECT_NE(document.find("fill=\"#0000ff\""), std::string::npos) << document;
    // The markup is the picture's, not the skin's: no widget came of it.
    EXPECT_EQ(Find<GUI::LightWidgets::CGraphicsLightWidget>(1), nullptr);
    // Without a size it takes the picture's natural size.
    ASSERT_TRUE(Load("<svg width='12' height='8'><rect width='12' height='8' fill='red'/></svg>"
                     "<svg viewBox='0 0 12 8' width2='x'><rect width='12' height='8'/></svg>"));
    EXPECT_EQ(SVGOf(Find<GUI::LightWidgets::CGraphicsLightWidget>(0))->GetSize(), Core::C2DSize(12, 8));
}

TEST_F(ContainerElementTest, TheCurrentColourIsInheritedUnlessGiven)
{
    ASSERT_TRUE(Load("<ROW text_color='#102030'><svg width='4' height='4'><rect width='4' height='4' "
                     "fill='currentColor'/></svg><svg width='4' height='4' currentcolor='#ff0000'><rect width='4' "
                     "height='4' fill='currentColor'/></svg></ROW>"))
        << ::testing::PrintToString(Messages());
    Graphics::CSVGSourceGraphics* inherited = SVGOf(Find<GUI::LightWidgets::CGraphicsLightWidget>(0));
    Graphics::CSVGSourceGraphics* given = SVGOf(Find<GUI::LightWidgets::CGraphicsLightWidget>(1));
    ASSERT_NE(inherited, nullptr);
    ASSERT_NE(given, nullptr);
    // This colour has red in the lowest byte, so #102030 reads as 0x302010. The pixel values from
    // CentrePixel have red above green and blue, which is why red is 0x0000ff here and 0xFFFF0000
    // there.
    EXPECT_EQ(inherited->GetCurrentColor(), 0x302010);
    EXPECT_EQ(given->GetCurrentColor(), 0x0000ff);
    EXPECT_EQ(CentrePixel(*given), 0xFFFF0000u);
}

TEST_F(ContainerElementTest, WritingTheInnerSvgRedrawsTheWidget)
{
    ASSERT_TRUE(Load("<STRING id='markup'/><STRING_LINK from='s.innerSVG' to='markup'/>"
                     "<PARAM id='g' min='0' max='1'/><PARAM_LINK from='s.currentcolor.g' to='g'/>"
                     "<svg id='s' width='10' height='10' viewBox='0 0 10 10'><rect width='10' height='10' "
                     "fill='#ff0000'/></svg>"))
        << ::testing::PrintToString(Messages());
    auto* svgWidget = Find<GUI::LightWidgets::CGraphicsLightWidget>();
    Graphics::CSVGSourceGraphics* svg = SVGOf(svgWidget);
    ASSERT_NE(svg, nullptr);
    DataModel::ICaptureString* inner = String("s.innerSVG");
    ASSERT_NE(inner, nullptr);
    // Before any write, the published string holds the markup found between the svg tags.
    EXPECT_NE(std::string(inner->GetValue()).find("#ff0000"), std::string::npos);
    EXPECT_STREQ(inner->GetInfo().GetName(), "s.innerSVG");
    EXPECT_EQ(CentrePixel(*svg), 0xFFFF0000u);

    // Counts redraw requests. The test asks for more than zero and not for an exact number, since
    // one write may raise several.
    struct SInvalidations : Core::TIArgNotify<const Core::C2DRectangle&>
    {
        void Notify(const Core::C2DRectangle&) override { ++count; }
        int count = 0;
    } invalidations;
    svg->GetInvalidateEventProvider().AddListener(&invalidations);
    inner->SetValue("<rect width='10' height='10' fill='currentColor'/>");
    EXPECT_GT(invalidations.count, 0);
    // The new markup paints with currentColor, so this write shows in the picture as well. No
    // colour was given, so red and blue are 0 and the result is pure green, which reads the same
    // in either byte order.
    Param("s.currentcolor.g")->SetValue(1.0);
    EXPECT_EQ(svg->GetCurrentColor(), 0x00ff00);
    EXPECT_EQ(CentrePixel(*svg), 0xFF00FF00u);
    // The listener is a local variable and the svg outlives it, so it has to be removed before the
    // test returns.
    svg->GetInvalidateEventProvider().RemoveListener(&invalidations);
}

} // namespace
} // namespace Orrin::AppEngine
