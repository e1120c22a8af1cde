// Where a widget of the skin lives, the attributes every widget shares, the
// objects that publish its state, its images and masks, and the deferred
// openings of native widgets.
#include <gtest/gtest.h>

#include <cairo.h>

#include <memory>
#include <string>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/shared_image_resource.h"
#include "gui/cursor.h"
#include "gui/layout/light_widget_layout_cell.h"
#include "gui/layout/widget_layout_cell.h"
#include "gui/macos/frame_window.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/macos/text_edit_box_base.h"
#include "datamodel/objects/capture_text.h"
#include "gui/native_conversions.h"
#include "skin/skin_load_budget.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/open_widget_command.h"
#include "skin_ui/skin_ui_elements_handler.h"
#include "skin_ui/widget_open_list.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/gui/macos/native_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine {
namespace {

using GUI::Testing::CTestLightWidget;

// An attribute left out of the list is absent, which is not the same as one with an empty value:
// an absent width keeps the widget's size, and an empty opacity is a case of its own in the tests
// below.
Containers::CNamedAttributes Attributes(std::initializer_list<std::pair<const char*, const char*>> values)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : values)
        attributes.SetValue(name, value);
    return attributes;
}

// A PNG of the size, opaque or half transparent.
void WritePNG(const std::string& path, int width, int height, bool translucent)
{
    // A new ARGB32 surface is fully transparent, so a single paint leaves the chosen alpha on
    // every pixel. The content is PNG whatever the path says, which the mask tests use for a file
    // named .bmp and for one without an extension.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, translucent ? 0.5 : 1.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(cairo_surface_write_to_png(surface, path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(surface);
}

// The handler under test works on the parser, the skin data and the log of this fixture. A typical
// test sets the container level with RestoreContext, adds widgets with AddWidget or
// AddNativeWidget, and pairs each successful or failed add with a PopContainer.
class WidgetAttributesTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        // Relative names in attributes resolve against this folder, so a test writes an image
        // through File and refers to it by its bare name.
        parser.SetBaseDirectory((folder.Path() + "/").c_str());
    }
    void TearDown() override
    {
        // Both calls must run while the two parent widgets still exist. Members are destroyed in
        // reverse order of declaration, so the parents, declared last, would go before the handler
        // and the skin data that refer to them.
        handler.Reset();
        data.Clear();
        AppKitTest::TearDown();
    }

    // Under a light parent hosted by a native parent, as inside a skin.
    void EnterLightParent()
    {
        CElementContext context;
        context.containerLevel.nativeParent = &nativeParent;
        context.containerLevel.lightParent = &lightParent;
        // lightWidgetsAllowed keeps its default, under which AddWidget puts an ordinary widget
        // inside the light parent instead of giving it a native host.
        handler.RestoreContext(context);
    }
    std::string File(const std::string& name) const { return folder / name; }
    ISkinModel& Model() { return data.GetSkinModel(); }
    // Marks names as referred to by the skin. State objects such as w.opacity are published while
    // a widget is being added, so the names have to be registered before that.
    void Require(std::initializer_list<const char*> names)
    {
        for (const char* name : names)
            Model().GetRequiredObjects()->AddPattern(name);
    }
    DataModel::ICaptureParam* Param(const char* id)
    {
        return FindTypedObject<DataModel::ICaptureParam>(*Model().GetAllObjects(), id, false);
    }
    // Returns the warnings in log order and leaves out other kinds of message, so an empty result
    // does not mean that the log is empty.
    std::vector<std::string> Warnings() const
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
            if (log.GetMessage(int(i)).type == Core::IMessageLog::kWarning)
                texts.emplace_back(log.GetMessage(int(i)).text.GetString());
        return texts;
    }

    Orrin::Testing::CScopedTempDirectory folder;
    // The log, parser and skin data are declared ahead of the handler because its constructor
    // takes their addresses, and they therefore also outlive it.
    CoreUtilities::CMemMessageLog log;
    CSkinParser parser{&log};
    CGUISkinData data{nullptr, nullptr, nullptr, nullptr, &log};
    CSkinUIElementsHandler handler{&log, &parser, &data, nullptr, nullptr};
    GUI::Testing::CPlainWidget nativeParent;
    CTestLightWidget lightParent{Core::C2DSize(300, 200)};
};

// The number is cut to whole pixels before the zoom: 10.7 becomes 10, and 10 * 1.5 = 15, where
// zooming first would give 16. Text that is no usable size ("-1", "10px") counts as absent, while
// infinite, NaN and huge values give 0.
TEST_F(WidgetAttributesTest, SizesAreUnscaledPixelsTimesThePixelScale)
{
    data.SetZoom(1.5);
    const struct
    {
        const char* width;
        int light;
        int native;
    } cases[] = {
        {"10.7", 15, 15}, {"-1", 40, 60}, {"10px", 40, 60}, {nullptr, 40, 60}, {"inf", 0, 0}, {"nan", 0, 0},
        {"1e300", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width ? c.width : "(absent)");
        const auto attributes = c.width ? Attributes({{"width", c.width}, {"height", "2"}}) : Attributes({});
        CTestLightWidget light(Core::C2DSize(40, 30));
        handler.ApplySizeAttributes(light, attributes);
        EXPECT_EQ(light.GetSize().width, c.light);
        EXPECT_EQ(light.GetSize().height, c.width ? 3 : 30);
        CTestLightWidget native(Core::C2DSize(40, 30));
        // The native variant also zooms the size a widget already has when no attribute replaces
        // it: 40 by 30 becomes 60 by 45. The light variant leaves that size at 40 by 30.
        handler.ApplyNativeSizeAttributes(native, attributes);
        EXPECT_EQ(native.GetSize().width, c.native);
        EXPECT_EQ(native.GetSize().height, c.width ? 3 : 45);
    }
}

// Visibility is switched off by "0" and "false" alone, so "no" leaves the widget visible. Opacity
// takes fractions, percentages and booleans and is clamped to 0 to 1; an empty value changes
// nothing, while unreadable text and NaN mean fully opaque.
TEST_F(WidgetAttributesTest, VisibilityOpacityFocusAndMouseSensitivity)
{
    const struct
    {
        const char* name;
        const char* value;
        // This is the fallback for mouse sensitivity: "yes" is not a recognised value, so the
        // result follows this flag. Recognised values override it in both directions.
        bool interactive;
        bool visible;
        float opacity;
        bool sensitive;
    } cases[] = {
        {"visible", "0", false, false, 0.25f, false},
        {"visible", "false", false, false, 0.25f, false},
        {"visible", "no", false, true, 0.25f, false},
        {"opacity", "50%", false, true, 0.5f, false},
        {"opacity", "150%", false, true, 1.0f, false},
        {"opacity", "-0.2", false, true, 0.0f, false},
        {"opacity", "", false, true, 0.25f, false},
        {"opacity", "abc", false, true, 1.0f, false},
        {"opacity", "false", false, true, 0.0f, false},
        {"opacity", "nan", false, true, 1.0f, false},
        {"mouse_sensitive", "true", false, true, 0.25f, true},
        {"mouse_sensitive", "1", false, true, 0.25f, true},
        {"mouse_sensitive", "yes", false, true, 0.25f, false},
        {"mouse_sensitive", "yes", true, true, 0.25f, true},
        {"mouse_sensitive", "0", true, true, 0.25f, false},
        {"drag_source_ids", "x", false, true, 0.25f, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.value);
        CTestLightWidget widget;
        // A start value of 0.25 tells an opacity that was left alone from one that was set to the
        // default of 1.
        widget.SetOpacity(0.25f);
        // Sensitivity starts as the opposite of what is expected, so each row proves that the call
        // sets it, even in rows about visibility or opacity.
        widget.SetMouseSensitive(!c.sensitive);
        ASSERT_TRUE(handler.ApplyCommonWidgetAttributes(widget, Attributes({{c.name, c.value}}), c.interactive,
                                                        nullptr));
        EXPECT_EQ(widget.IsVisible(), c.visible);
        EXPECT_FLOAT_EQ(widget.GetOpacity(), c.opacity);
        EXPECT_EQ(widget.IsMouseSensitive(), c.sensitive);
    }
    // Drag sources stay sensitive unless told otherwise.
    CTestLightWidget source;
    handler.ApplyCommonWidgetAttributes(source, Attributes({{"drag_source_ids", "x"}, {"mouse_sensitive", "false"}}),
                                        false, nullptr);
    EXPECT_FALSE(source.IsMouseSensitive());

    // The focus switches act only when present.
    CTestLightWidget focus;
    focus.SetAutoFocus(true);
    focus.SetAcceptFocus(true);
    handler.ApplyCommonWidgetAttributes(focus, Attributes({}), false, nullptr);
    EXPECT_TRUE(focus.IsAutoFocus());
    EXPECT_TRUE(focus.AcceptsFocus());
    // "0" and "false" switch a focus setting off, but "no" is not recognised and leaves it as it
    // was. The same widget is used throughout, so the settings carry over from one call to the
    // next.
    handler.ApplyCommonWidgetAttributes(focus, Attributes({{"auto_focus", "0"}, {"accept_focus", "no"}}), false,
                                        nullptr);
    EXPECT_FALSE(focus.IsAutoFocus());
    EXPECT_TRUE(focus.AcceptsFocus());
    handler.ApplyCommonWidgetAttributes(focus, Attributes({{"accept_focus", "false"}}), false, nullptr);
    EXPECT_FALSE(focus.AcceptsFocus());

    CTestLightWidget disabled;
    handler.ApplyCommonWidgetAttributes(disabled, Attributes({{"enabled", "0"}}), false, nullptr);
    EXPECT_FALSE(disabled.IsEnabled());
}

// The match is case sensitive, and whatever is not an exact name, including an empty or null one,
// falls back to 2. "Multiply" therefore gives 2 and "multiply" 14.
TEST_F(WidgetAttributesTest, BlendModesAreExactNames)
{
    const struct
    {
        const char* name;
        int mode;
    } cases[] = {{"value", 28}, {"multiply", 14}, {"Multiply", 2}, {"clear", 0}, {"dst_atop", 10},
                 {"plus", 12},  {"screen", 15},   {"", 2},         {nullptr, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(CSkinUIElementsHandler::BlendModeFromName(c.name), c.mode) << (c.name ? c.name : "null");
}

TEST_F(WidgetAttributesTest, CursorsAreSystemNamesOrFilesAndAFailureKeepsTheDefault)
{
    std::unique_ptr<GUI::CCursor> hand(GUI::CCursor::CreateSystemCursor(1));
    std::unique_ptr<GUI::CCursor> cross(GUI::CCursor::CreateSystemCursor(2));
    ASSERT_NE(hand, nullptr);
    // The later checks compare native cursors, which would prove nothing if the two system cursors
    // shared one.
    ASSERT_NE(hand->GetNativeCursor(), cross->GetNativeCursor());

    CTestLightWidget widget;
    ASSERT_TRUE(handler.ApplyCommonWidgetAttributes(widget, Attributes({{"cursor", "system::hand"}}), false, nullptr));
    ASSERT_NE(widget.GetCursor(), nullptr);
    // The file resolution put the skin's folder before the name.
    EXPECT_EQ(widget.GetCursor()->GetNativeCursor(), hand->GetNativeCursor());
    EXPECT_TRUE(Warnings().empty());

    WritePNG(File("arrow.png"), 16, 16, true);
    // An unknown system name is reported without its prefix, a file with its full path. The PNG
    // exists and is readable as an image, yet it cannot be loaded as a cursor.
    const struct
    {
        const char* value;
        std::string warning;
    } failures[] = {
        {"system::Hand", "'Hand': unknown system cursor. Using default cursor instead."},
        {"arrow.png", "'" + File("arrow.png") + "': could not load cursor. Using default cursor instead."},
    };
    for (const auto& f : failures) {
        SCOPED_TRACE(f.value);
        log.Clear();
        CTestLightWidget kept;
        // The widget starts with a cursor of its own, so the test can tell that a failure keeps it
        // instead of clearing it. The call still returns true: a bad cursor costs a warning, not
        // the element.
        kept.SetCursor(cross.get());
        ASSERT_TRUE(handler.ApplyCommonWidgetAttributes(kept, Attributes({{"cursor", f.value}}), false, nullptr));
        EXPECT_EQ(kept.GetCursor()->GetNativeCursor(), cross->GetNativeCursor());
        EXPECT_EQ(Warnings(), std::vector<std::string>{f.warning});
    }
    // An empty attribute asks for no cursor at all and gives null.
    EXPECT_EQ(handler.CreateCursor(Attributes({{"cursor", ""}})), nullptr);
}

// AddWidget makes the new widget the current container, and PopContainer goes back to the level
// around it. What is added in between becomes its child, as inner does here.
TEST_F(WidgetAttributesTest, AContainedWidgetGoesAfterTheLevelsLastLightWidgetAndIsRegistered)
{
    EnterLightParent();
    CTestLightWidget* first = new CTestLightWidget;
    CTestLightWidget* second = new CTestLightWidget;
    CTestLightWidget* inner = new CTestLightWidget;
    // A contained widget is drawn through its parent, so buffered and blend_mode take effect on
    // it, in contrast to the hosted widget in the next test. The offscreen_type of none does not
    // switch the buffering off.
    const auto attributes = Attributes({{"buffered", "true"}, {"blend_mode", "multiply"}, {"offscreen_type", "none"}});
    ASSERT_TRUE(handler.AddWidget(*first, attributes, false, false, true, true, true));
    EXPECT_EQ(handler.GetContainerLevel().lightParent, first);
    EXPECT_EQ(handler.GetContainerLevel().nativeParent, &nativeParent);
    ASSERT_TRUE(handler.AddWidget(*inner, Attributes({}), false, false, true, true, true));
    EXPECT_EQ(inner->GetContainer(), first);
    // Two pops are needed, one for inner and one for first, before second can be added to
    // lightParent.
    handler.PopContainer();
    handler.PopContainer();
    // anti_flicker is a second way to ask for buffering, as the check on second shows.
    ASSERT_TRUE(handler.AddWidget(*second, Attributes({{"anti_flicker", "1"}}), false, false, true, true, true));
    handler.PopContainer();

    EXPECT_EQ(first->GetContainer(), &lightParent);
    EXPECT_EQ(second->GetContainer(), &lightParent);
    EXPECT_TRUE(first->IsBuffered());
    EXPECT_EQ(first->GetBlendMode(), 14);
    EXPECT_TRUE(second->IsBuffered());
    // The nested widget counts as well, and as all three live inside a light parent, no native
    // host was created.
    EXPECT_EQ(data.GetLightWidgetCount(), 3u);
    EXPECT_EQ(data.GetNativeWidgetCount(), 0u);

    // A third widget on the first level goes right after the second, below
    // a widget added later at the end.
    CTestLightWidget* top = new CTestLightWidget;
    // Adding this one directly bypasses the handler, so the last light widget the level knows is
    // still second.
    lightParent.AddChild(top, 1, nullptr);
    CTestLightWidget* third = new CTestLightWidget;
    ASSERT_TRUE(handler.AddWidget(*third, Attributes({}), false, false, true, true, true));
    handler.PopContainer();
    std::vector<GUI::ILightWidget*> order;
    std::unique_ptr<Containers::I2WaysIterator<GUI::ILightWidget>> children(lightParent.CreateChildrenIterator());
    for (children->First(); !children->IsEnd(); children->Next())
        order.push_back(&children->GetItem());
    EXPECT_EQ(order, (std::vector<GUI::ILightWidget*>{first, second, third, top}));
}

// A widget gets its own native host when light widgets are not allowed at this level or when it
// asks to be a system widget. The host then becomes the native parent, and the widget itself the
// light parent for what follows.
TEST_F(WidgetAttributesTest, WithoutLightModeOrAsASystemWidgetAWidgetGetsANativeHost)
{
    const struct
    {
        bool lightMode;
        const char* systemWidget;
        const char* offscreen;
        const char* buffered;
        const char* antiFlicker;
        // "card" gives 1 and "none" gives 0; a missing or unknown type gives 2. A buffered or
        // anti_flicker value that is not a yes turns it to 0 even when the type is "card", whereas
        // "true" and "1" leave the 1 in place.
        int offscreenType;
    } cases[] = {
        {false, nullptr, "card", nullptr, nullptr, 1},   {true, "true", "none", nullptr, nullptr, 0},
        {false, nullptr, nullptr, nullptr, nullptr, 2},  {false, nullptr, "other", nullptr, nullptr, 2},
        {false, nullptr, "card", "false", nullptr, 0},   {false, nullptr, "card", nullptr, "no", 0},
        {false, nullptr, "card", "true", "1", 1},
    };
    data.SetRefreshPriority(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        CElementContext context;
        context.containerLevel.nativeParent = &nativeParent;
        context.containerLevel.lightParent = &lightParent;
        context.lightWidgetsAllowed = c.lightMode;
        handler.RestoreContext(context);
        // The list lives for one pass of the loop and the handler keeps a pointer to it, so it has
        // to be popped before the pass ends.
        CWidgetOpenList list;
        handler.PushOpenList(&list);
        // The blend mode is given in each case to show that a hosted widget ignores it: the mode
        // stays 2, where a contained widget would get 14.
        Containers::CNamedAttributes attributes = Attributes({{"blend_mode", "multiply"}});
        if (c.systemWidget)
            attributes.SetValue("system_widget", c.systemWidget);
        if (c.offscreen)
            attributes.SetValue("offscreen_type", c.offscreen);
        if (c.buffered)
            attributes.SetValue("buffered", c.buffered);
        if (c.antiFlicker)
            attributes.SetValue("anti_flicker", c.antiFlicker);
        // The skin data is not cleared between cases, so hosts pile up and the check compares with
        // the count before the add.
        const size_t hosts = data.GetNativeWidgetCount();
        CTestLightWidget* widget = new CTestLightWidget;
        ASSERT_TRUE(handler.AddWidget(*widget, attributes, false, false, true, true, true));

        ASSERT_EQ(data.GetNativeWidgetCount(), hosts + 1);
        // The host is not returned by AddWidget; it is reached through the container level, where
        // it has replaced nativeParent.
        auto* host = dynamic_cast<GUI::CLightWidgetAdapter*>(handler.GetContainerLevel().nativeParent);
        ASSERT_NE(host, nullptr);
        EXPECT_EQ(host->GetRootLightWidget(), widget);
        EXPECT_EQ(handler.GetContainerLevel().lightParent, widget);
        EXPECT_EQ(host->GetOffscreenType(), c.offscreenType);
        EXPECT_TRUE(host->IsRedrawPriorityHigh());
        // A hosted widget is interactive, and not composited by a parent.
        EXPECT_TRUE(widget->IsMouseSensitive());
        EXPECT_FALSE(widget->IsBuffered());
        EXPECT_EQ(widget->GetBlendMode(), 2);
        EXPECT_EQ(widget->GetContainer(), nullptr);
        // A hosted widget is reached through its host, so the host is registered as a native
        // widget and the light count stays at 0.
        EXPECT_EQ(data.GetLightWidgetCount(), 0u);

        // Queued in the current open list, inside the level's light parent.
        ASSERT_EQ(list.GetCount(), 1u);
        handler.PopContainer();
        handler.PopOpenList();
        handler.Reset();
    }
}

// A redraw_priority attribute decides alone: "normal" lowers the priority even at refresh priority
// 2, and "high" raises it at 0. Without it, refresh priority 2 raises the widget to high, and 1
// leaves what the widget had.
TEST_F(WidgetAttributesTest, RedrawPriorityFollowsTheAttributeElseAHighRefreshPriority)
{
    const struct
    {
        int refresh;
        const char* priority;
        bool initial;
        bool high;
    } cases[] = {{2, nullptr, false, true}, {1, nullptr, false, false}, {1, nullptr, true, true},
                 {2, "normal", true, false}, {0, "high", false, true}};
    for (const auto& c : cases) {
        data.SetRefreshPriority(c.refresh);
        GUI::Testing::CPlainWidget widget;
        widget.SetRedrawPriority(c.initial);
        // The type starts at 1 and is 2 after the call although no offscreen_type is given, so the
        // default is written over the old value.
        EXPECT_EQ(widget.GetOffscreenType(), 1);
        Containers::CNamedAttributes attributes;
        if (c.priority)
            attributes.SetValue("redraw_priority", c.priority);
        handler.ApplyNativeWidgetAttributes(widget, attributes, false);
        EXPECT_EQ(widget.IsRedrawPriorityHigh(), c.high) << c.refresh << " " << (c.priority ? c.priority : "-");
        EXPECT_EQ(widget.GetOffscreenType(), 2);
    }
}

// Keeps what is queued, to look at it.
class CRecordingOpenList : public ISkinWidgetOpenList
{
public:
    bool Execute() override { return true; }
    // Takes ownership of the command. Nothing here runs it, so the tests can look at its type and
    // parent without a window being opened.
    void AddCommand(COpenCommand* command) override { commands.emplace_back(command); }
    void AddChildList(ISkinWidgetOpenList*) override {}
    void RemoveChildList(ISkinWidgetOpenList*) override {}
    void CloseAll() override {}
    bool IsEnabled() const override { return false; }
    void SetEnabled(bool) override {}

    std::vector<std::unique_ptr<COpenCommand>> commands;
};

// The first half opens two widgets for real and checks how their native views stack. The second
// half records commands to see which parent is chosen, and ends with the mode in which nothing is
// queued.
TEST_F(WidgetAttributesTest, OpenCommandsGoToTheInnermostContainerAndStackInFileOrder)
{
    id window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(0, 0, 300, 200));
    nativeParent.SetSize(Core::C2DSize(300, 200));
    // The parent needs a native view before the queued widgets open, because theirs are created
    // inside it.
    ASSERT_TRUE(nativeParent.CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
    CWidgetOpenList list;
    // A disabled list holds its commands back, which lets the test check that the widgets are
    // registered but have no native view yet.
    list.SetEnabled(false);
    handler.PushOpenList(&list);
    CElementContext context;
    // The light parent is left null here, so the two widgets open directly in the native parent.
    context.containerLevel.nativeParent = &nativeParent;
    handler.RestoreContext(context);

    // The skin data owns them once queued.
    auto& first = *new GUI::Testing::CPlainWidget;
    auto& second = *new GUI::Testing::CPlainWidget;
    first.SetSize(Core::C2DSize(10, 10));
    second.SetSize(Core::C2DSize(10, 10));
    ASSERT_TRUE(handler.AddNativeWidget(first, Attributes({}), false, true, true, true, false));
    handler.PopContainer();
    ASSERT_TRUE(handler.AddNativeWidget(second, Attributes({}), false, true, true, true, true));
    handler.PopContainer();
    ASSERT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(data.GetNativeWidgetCount(), 2u);
    EXPECT_EQ(first.GetNativeHandle(), nil);

    list.SetEnabled(true);
    EXPECT_TRUE(list.OpenAll());
    ASSERT_NE(first.GetNativeHandle(), nil);
    ASSERT_NE(second.GetNativeHandle(), nil);
    // AppKit lists subviews from back to front, so the widget added later must come second to lie
    // above the earlier one.
    id subviews = objc_msgSend<id>(nativeParent.GetNativeHandle(), StandIn::Cocoa::Testing::Sel("subviews"));
    ASSERT_EQ(objc_msgSend<NSUInteger>(subviews, StandIn::Cocoa::Testing::Sel("count")), 2u);
    EXPECT_EQ(objc_msgSend<id>(subviews, StandIn::Cocoa::Testing::Sel("objectAtIndex:"), NSUInteger(0)),
              first.GetNativeHandle());
    EXPECT_EQ(objc_msgSend<id>(subviews, StandIn::Cocoa::Testing::Sel("objectAtIndex:"), NSUInteger(1)),
              second.GetNativeHandle());

    // The commands opened so far are dropped before the recording list takes over, so the second
    // half starts without them.
    list.Clear();
    handler.PopOpenList();

    // The parent is the light parent, else the native parent, else the window;
    // the sibling is the level's last native widget.
    CRecordingOpenList recorded;
    handler.PushOpenList(&recorded);
    GUI::Testing::CPlainWidget third;
    CTestLightWidget light;
    GUI::CFrameWindow frame;
    CContainerLevel level;
    // With neither window nor parents in the level there is nowhere to open, and the request is
    // dropped silently.
    handler.PushContainer(level, CInsertionLevel());
    handler.QueueOpenWidget(third);
    EXPECT_TRUE(recorded.commands.empty()) << "no container";
    // The level is extended instead of replaced: the window stays set when the native parent is
    // added, and both stay set when the light parent comes. This is what proves the precedence,
    // since the inner container wins although the outer ones are present.
    level.window = &frame;
    handler.PushContainer(level, CInsertionLevel());
    handler.QueueOpenWidget(third);
    handler.QueueOpenWindow(frame);
    level.nativeParent = &nativeParent;
    handler.PushContainer(level, CInsertionLevel());
    handler.QueueOpenWidget(third);
    level.lightParent = &light;
    CInsertionLevel after;
    // This widget is to become the previous sibling in the command, which places the new one
    // directly after it.
    after.lastNativeWidget = &second;
    handler.PushContainer(level, after);
    handler.QueueOpenWidget(third);
    handler.QueueOpenWindow(frame);
    // In queue order these are: widget in window, window in window, widget in native parent,
    // widget in light parent, window in light parent. Windows follow the same choice of parent as
    // widgets.
    ASSERT_EQ(recorded.commands.size(), 5u);
    auto* inWindow = dynamic_cast<TOpenWidgetCommand<GUI::IWindow>*>(recorded.commands[0].get());
    ASSERT_NE(inWindow, nullptr);
    EXPECT_EQ(inWindow->GetParent(), &frame);
    EXPECT_NE(dynamic_cast<TOpenWindowCommand<GUI::IWindow>*>(recorded.commands[1].get()), nullptr);
    auto* inNative = dynamic_cast<TOpenWidgetCommand<GUI::IWidget>*>(recorded.commands[2].get());
    ASSERT_NE(inNative, nullptr);
    EXPECT_EQ(inNative->GetParent(), &nativeParent);
    auto* inLight = dynamic_cast<TOpenWidgetCommand<GUI::ILightWidget>*>(recorded.commands[3].get());
    ASSERT_NE(inLight, nullptr);
    EXPECT_EQ(inLight->GetParent(), &light);
    EXPECT_EQ(inLight->GetPreviousSibling(), &second);
    EXPECT_NE(dynamic_cast<TOpenWindowCommand<GUI::ILightWidget>*>(recorded.commands[4].get()), nullptr);

    // Nothing is queued while the model is built without deferred opening.
    handler.GetModelFactory().StartModel(Attributes({}), true);
    ASSERT_TRUE(handler.GetModelFactory().IsPreCompileMode());
    handler.QueueOpenWidget(third);
    handler.QueueOpenWindow(frame);
    EXPECT_EQ(recorded.commands.size(), 5u);
    // The handler still points at locals of this test, such as the frame, the light widget and the
    // recording list, so it is reset before they go out of scope. Clearing the data then removes
    // the two opened widgets before their parent view and the window are torn down.
    handler.Reset();
    data.Clear();
    nativeParent.Destroy();
    objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
    objc_release(window);
}

} // namespace
} // namespace Orrin::AppEngine

namespace Orrin::AppEngine {
namespace {

// LoadWidgetImage hands back two raw pointers that the caller owns. Load wraps them so that each
// test can use the image and its mouse mask without freeing them.
class WidgetImageTest : public WidgetAttributesTest
{
protected:
    struct SLoaded
    {
        std::unique_ptr<Graphics::ISharedImageResource> image;
        std::unique_ptr<Graphics::ISharedImageResource> mouseMask;
    };
    SLoaded Load(const Containers::CNamedAttributes& attributes, std::vector<const char*> parts)
    {
        // Both start as null, so a part that is not loaded comes back as an empty pointer and the
        // tests can compare it with nullptr.
        Graphics::ISharedImageResource* image = nullptr;
        Graphics::ISharedImageResource* mouseMask = nullptr;
        handler.LoadWidgetImage(attributes, parts, image, mouseMask);
        return {std::unique_ptr<Graphics::ISharedImageResource>(image),
                std::unique_ptr<Graphics::ISharedImageResource>(mouseMask)};
    }
};

// The first part names the attribute, and the second is a suffix placed before the extension:
// knob.png with "_hover" asks for knob_hover.png. That file does not exist, so the base image of
// 10 by 10 is used, while dial_hover.png exists and gives 20 by 20.
TEST_F(WidgetImageTest, AStateImageFallsBackToTheBaseImage)
{
    WritePNG(File("knob.png"), 10, 10, false);
    SLoaded hover = Load(Attributes({{"image", "knob.png"}}), {"image", "_hover"});
    ASSERT_NE(hover.image, nullptr);
    EXPECT_EQ(hover.image->GetSize(), Core::C2DSize(10, 10));
    WritePNG(File("dial.png"), 10, 10, false);
    WritePNG(File("dial_hover.png"), 20, 20, false);
    hover = Load(Attributes({{"image", "dial.png"}}), {"image", "_hover"});
    ASSERT_NE(hover.image, nullptr);
    EXPECT_EQ(hover.image->GetSize(), Core::C2DSize(20, 20));

    // Without ".", every state is the same file.
    WritePNG(File("plain"), 12, 12, false);
    // The path is returned as an array that the caller has to free. Without an extension there is
    // no place for the suffix, so the path comes back unchanged.
    std::unique_ptr<char[]> state(parser.FindStateFileAttribute(Attributes({{"image", "plain"}}), {"image", "_hover"}));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state.get()), File("plain"));
}

TEST_F(WidgetImageTest, MasksAndMouseMasks)
{
    // The base images are opaque, apart from shade.png, so any transparency found later in
    // knob.png or other.bmp must come from a mask.
    WritePNG(File("knob.png"), 10, 10, false);
    WritePNG(File("knob_mask.png"), 10, 10, false);
    WritePNG(File("shade.png"), 10, 10, true);
    // The extension and not the content selects the mask rule: this file holds PNG data but is
    // treated as another format, whose mask is applied to the image itself.
    WritePNG(File("other.bmp"), 10, 10, false);
    WritePNG(File("other_mask.png"), 10, 10, false);
    WritePNG(File("own_mask.png"), 10, 10, false);

    // A PNG beside knob_mask.png: the file is its mouse mask, not its mask.
    SLoaded beside = Load(Attributes({{"image", "knob.png"}}), {"image"});
    ASSERT_NE(beside.image, nullptr);
    EXPECT_FALSE(beside.image->HasTransparency());
    EXPECT_NE(beside.mouseMask, nullptr);

    // Asked for, the mask is applied, and a masked image has transparency.
    SLoaded masked = Load(Attributes({{"image", "knob.png"}, {"ignore_mask_file", "false"}}), {"image"});
    ASSERT_NE(masked.image, nullptr);
    EXPECT_TRUE(masked.image->HasTransparency());

    // Another extension uses image_mask.
    SLoaded other = Load(Attributes({{"image", "other.bmp"}, {"image_mask", "own_mask.png"}}), {"image"});
    ASSERT_NE(other.image, nullptr);
    EXPECT_TRUE(other.image->HasTransparency());

    // An opaque mouse mask wins over a mouse mask file.
    SLoaded opaque = Load(Attributes({{"image", "knob.png"}, {"opaque_mouse_mask", "true"},
                                      {"image_mouse_mask", "own_mask.png"}}),
                          {"image"});
    ASSERT_NE(opaque.image, nullptr);
    EXPECT_EQ(opaque.mouseMask, nullptr);

    // A translucent PNG without mask files takes its alpha as mouse mask;
    // an opaque one without any gets none.
    EXPECT_NE(Load(Attributes({{"image", "shade.png"}}), {"image"}).mouseMask, nullptr);
    // own_mask.png serves as an ordinary image here: it is opaque and there is no
    // own_mask_mask.png beside it.
    EXPECT_EQ(Load(Attributes({{"image", "own_mask.png"}}), {"image"}).mouseMask, nullptr);
    // The plural ignore_mask_files also covers the mouse mask, so knob_mask.png is passed over
    // although it lies beside the image.
    EXPECT_EQ(Load(Attributes({{"image", "knob.png"}, {"ignore_mask_files", "1"}}), {"image"}).mouseMask, nullptr);
    // Without an image attribute there is nothing to load, and the result is null.
    EXPECT_EQ(Load(Attributes({}), {"image"}).image, nullptr);
    // A scaling the cache cannot draw at is the skin's own.
    SLoaded nan = Load(Attributes({{"image", "knob.png"}, {"image_scaling", "nan"}}), {"image"});
    ASSERT_NE(nan.image, nullptr);
    EXPECT_EQ(nan.image->GetSize(), Core::C2DSize(10, 10));
}

TEST_F(WidgetImageTest, EachScaleAnImageIsDecodedAtIsChargedOnce)
{
    WritePNG(File("plate.png"), 10, 10, false);
    CSkinLoadBudget& budget = *parser.GetLoadBudget();
    // Returns what a single load adds to the budget, so the checks do not depend on earlier
    // charges. The loaded image is released before the second reading, and a later load at the
    // same scale is still free.
    const auto charged = [&](const char* scaling) {
        const uint64_t before = budget.GetUsed(CSkinLoadBudget::EKind::kDecodedPixels);
        EXPECT_NE(Load(Attributes({{"image", "plate.png"}, {"image_scaling", scaling}}), {"image"}).image, nullptr);
        return budget.GetUsed(CSkinLoadBudget::EKind::kDecodedPixels) - before;
    };
    // Charges count decoded pixels: 10 * 10 = 100 at scale 1 and 30 * 30 = 900 at scale 3. Going
    // back to scale 1 costs nothing, so the larger decoding did not push out the record of the
    // smaller one.
    EXPECT_EQ(charged("1"), 10u * 10);
    // Decoded anew, larger.
    EXPECT_EQ(charged("3"), 30u * 30);
    EXPECT_EQ(charged("1"), 0u);
    EXPECT_EQ(charged("3"), 0u);
}

// Records what the focus object asks of it.
class CFocusRecordingWidget : public CTestLightWidget
{
public:
    void SetFocus(bool focus) override
    {
        // The request is noted before it is passed on, so it is recorded whether or not the widget
        // then gets the focus.
        calls.push_back(focus);
        CTestLightWidget::SetFocus(focus);
    }
    std::vector<bool> calls;
};

TEST_F(WidgetAttributesTest, StateObjectsArePublishedOnlyWhenReferredTo)
{
    // mouse_over is left out on purpose: the widget has a comment for it below, yet a comment
    // alone does not publish the object.
    Require({"w.enabled", "w.focus", "w.opacity"});
    EnterLightParent();
    auto* widget = new CFocusRecordingWidget;
    ASSERT_TRUE(handler.AddWidget(*widget,
                                  Attributes({{"id", "w"}, {"opacity", "40%"}, {"enabled.comment", "c"},
                                              {"focus.comment", "f"}, {"mouse_over.comment", "m"}}),
                                  false, false, true, true, true));
    handler.PopContainer();

    DataModel::ICaptureParam* enabled = Param("w.enabled");
    ASSERT_NE(enabled, nullptr);
    EXPECT_DOUBLE_EQ(enabled->GetValue(), 1.0);
    EXPECT_STREQ(enabled->GetInfo().GetDescription(), "c");
    // The published objects work in both directions: they start with the state of the widget, and
    // writing to them changes it.
    enabled->SetValue(0.0);
    EXPECT_FALSE(widget->IsEnabled());
    EXPECT_EQ(Param("w.mouse_over"), nullptr);

    DataModel::ICaptureParam* opacity = Param("w.opacity");
    ASSERT_NE(opacity, nullptr);
    // The default comes from the attribute, 40% being 0.4. The comparison allows a small
    // difference because the widget keeps its opacity as a float.
    EXPECT_NEAR(opacity->GetInfo().GetDefault(), 0.4, 1e-6);
    opacity->SetValue(0.8);
    EXPECT_FLOAT_EQ(widget->GetOpacity(), 0.8f);

    DataModel::ICaptureParam* focus = Param("w.focus");
    ASSERT_NE(focus, nullptr);
    EXPECT_DOUBLE_EQ(focus->GetValue(), 0.0);
    EXPECT_STREQ(focus->GetInfo().GetDescription(), "f");
    focus->SetValue(1.0);
    focus->SetValue(0.0);
    // Both writes must reach the widget, in this order. The widget is not open in a window here,
    // so the value is compared with what the widget reports and not with a fixed result.
    EXPECT_EQ(widget->calls, (std::vector<bool>{true, false}));
    EXPECT_EQ(focus->GetValue(), widget->HasFocus() ? 1.0 : 0.0);
}

// The state objects are published in the order mouse_over, focus, opacity. The refusal of focus
// leaves the first one in place and keeps the third from being created.
TEST_F(WidgetAttributesTest, ARefusedObjectStopsTheRestAndFailsTheElementButTheWidgetStays)
{
    Require({"w.mouse_over", "w.focus", "w.opacity"});
    // The name is taken already: the model refuses it.
    auto* taken = new DataModel::Objects::CCaptureParam;
    ISkinModel::TPlain<double, ISkinModel::ParamInfo>* registered = taken;
    ASSERT_TRUE(Model().AddParam("w.focus", registered, nullptr, 1));
    EnterLightParent();
    auto* widget = new CTestLightWidget;
    EXPECT_FALSE(handler.AddWidget(*widget, Attributes({{"id", "w"}}), false, false, true, true, true));
    // The failed add has still pushed the widget's container level, so the pop is needed here as
    // after a successful one.
    handler.PopContainer();
    EXPECT_EQ(widget->GetContainer(), &lightParent);
    EXPECT_NE(Model().GetAllObjects()->Find("w.mouse_over"), nullptr);
    EXPECT_EQ(Param("w.opacity"), nullptr);
}

TEST_F(WidgetAttributesTest, AnEditBoxTakesTheTextContextAndIsPlacedNatively)
{
    Require({"e.font_size"});
    EnterLightParent();
    // These come from an enclosing element: the box's own attributes name neither a text colour
    // nor a font size, so the values checked below can come only from this context.
    ASSERT_TRUE(handler.PushInheritedAttributes(Attributes({{"text_color", "#102030"}, {"font_size", "20"}}), false));
    // The boxes hold a pointer to this text and are kept by the skin data. The data is therefore
    // cleared at the end of the test, because TearDown would run after the text is gone.
    DataModel::CCaptureText text;
    auto* box = new GUI::Widgets::CTextEditBoxBase(&text);
    const auto attributes = Attributes({{"id", "e"}, {"background_color", "#ff0000"}, {"background_edit_color", "#00ff00"},
                                        {"show_edges", "0"}, {"change_on_type", "1"}, {"width", "100"}});
    ASSERT_TRUE(handler.ApplyTextEditBoxAttributes(*box, attributes));
    EXPECT_EQ(box->GetTextColor(), GUI::RGBFromColor(Core::CColor(0x10, 0x20, 0x30)));
    EXPECT_EQ(box->GetBackgroundColor(), GUI::RGBFromColor(Core::CColor(0xff, 0, 0)));
    EXPECT_EQ(box->GetEditBackgroundColor(), GUI::RGBFromColor(Core::CColor(0, 0xff, 0)));
    EXPECT_FALSE(box->IsBordered());
    EXPECT_TRUE(box->IsChangeOnType());
    EXPECT_EQ(box->GetFont()->GetDescription().GetSize(), 20);
    // The natural height (23) is kept, the width given.
    EXPECT_EQ(box->GetSize(), Core::C2DSize(100, 23));
    // The box was added to the skin along the way: it is the current native parent and is counted,
    // which is why a pop follows.
    EXPECT_EQ(handler.GetContainerLevel().nativeParent, box);
    EXPECT_EQ(data.GetNativeWidgetCount(), 1u);
    EXPECT_NE(Param("e.font_size"), nullptr);
    handler.PopContainer();
    handler.PopInheritedAttributes();

    // Without colours the box keeps its own; edges show.
    auto* plain = new GUI::Widgets::CTextEditBoxBase(&text);
    // The colour is read before the call, so the check compares with what the box had on its own.
    // The edit background has no attribute either and takes the same colour.
    const uint32_t background = plain->GetBackgroundColor();
    // The inherited attributes were popped above, so this box is set up without any context.
    ASSERT_TRUE(handler.ApplyTextEditBoxAttributes(*plain, Attributes({})));
    EXPECT_EQ(plain->GetBackgroundColor(), background);
    EXPECT_EQ(plain->GetEditBackgroundColor(), background);
    EXPECT_TRUE(plain->IsBordered());
    EXPECT_FALSE(plain->IsChangeOnType());
    handler.PopContainer();
    handler.Reset();
    data.Clear();
}

} // namespace
} // namespace Orrin::AppEngine
