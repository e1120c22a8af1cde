/*
 * Drives CCustomWidgetWrapper with recording fakes and checks what it passes between a custom
 * widget and the light widget code around it. The fake view, mouse and keyboard note what reaches
 * them and answer from fields the test sets; a second pair of targets, installed as the wrapper's
 * custom targets, notes what gets past the widget. The plain tests call the wrapper's targets and
 * graphics directly. The fixture further down puts the wrapper into a widget tree shown in a
 * window, so that presses and drawing arrive through the adapter, and it takes the adapter down
 * before the window.
 */
#include "actions/gui/custom_widget_wrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <cairo.h>

#include "graphics/dib_bitmap.h"
#include "graphics/draw_surface.h"
#include "gui/drag_drop_source_base.h"
#include "gui/macos/light_widget_adapter.h"
#include "platform/cocoa/driver.h"
#include "tests/gui/drag_drop_test_support.h"
#include "tests/gui/light_widget_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace Orrin::AppEngine {
namespace {

using GUI::Testing::CTestMouseEvent;

// A fixed key press, 'a' without modifiers and without a native event. The keyboard fakes ignore
// the event's content, so one kind serves for keys, characters and focus changes.
class CTestKeyEvent : public GUI::IKeyEvent
{
public:
    GUI::INativeEvent* GetNativeEvent() const override { return nullptr; }
    GUI::Keys::EVirtualKey GetVirtualKey() const override { return GUI::Keys::kCharacter; }
    int GetCharacter() const override { return 'a'; }
    const char* GetText() const override { return "a"; }
    bool IsModifierDown(GUI::EModifierKey) const override { return false; }
    bool IsValid() const override { return true; }
};

// Fills its top-left 10 × 10 pixels with red; records sizes and answers.
class CTestView : public ICustomWidgetView
{
public:
    // The preferred size comes from fields of its own, apart from the recorded sizes, so a test
    // can tell what the view asks for from what the wrapper gives it.
    int GetWidth() override { return preferredWidth; }
    int GetHeight() override { return preferredHeight; }
    void SetWidth(int width) override { widths.push_back(width); }
    void SetHeight(int height) override { heights.push_back(height); }
    // Fills at the context's own origin, so the place where the red square lands shows which
    // translation was in force when the wrapper made the call.
    void Draw(CGContextRef context, double, double) override
    {
        CGContextSetRGBFillColor(context, 1, 0, 0, 1);
        CGContextFillRect(context, CGRectMake(0, 0, 10, 10));
    }
    // Claims to be opaque although it paints only a corner. That sets the view's answer apart from
    // the one the wrapper gives without a view.
    bool IsTransparent() override { return false; }
    // Agrees with the painted square at its right and lower edges: 9 is a hit, 10 is not. Only
    // these upper bounds are tested, so negative coordinates count as hits too.
    bool HitTest(int x, int y) override { return x < 10 && y < 10; }
    int preferredWidth = 80, preferredHeight = 40;
    std::vector<int> widths, heights;
};

// Logs each mouse event under a short name and answers them all with the same flag, so one switch
// turns the widget from a listener into a consumer.
class CTestMouse : public ICustomWidgetMouse
{
public:
    // Logs before answering, so an event leaves its entry whether or not it is consumed.
    bool Take(const char* what)
    {
        log.push_back(what);
        return consume;
    }
    bool OnLeftButtonDown(const GUI::IMouseEvent&) override { return Take("left down"); }
    bool OnLeftButtonUp(const GUI::IMouseEvent&) override { return Take("left up"); }
    bool OnLeftClick(const GUI::IMouseEvent&) override { return Take("left click"); }
    bool OnLeftDoubleClick(const GUI::IMouseEvent&) override { return Take("left double click"); }
    bool OnRightButtonDown(const GUI::IMouseEvent&) override { return Take("right down"); }
    bool OnRightButtonUp(const GUI::IMouseEvent&) override { return Take("right up"); }
    bool OnRightClick(const GUI::IMouseEvent&) override { return Take("right click"); }
    bool OnRightDoubleClick(const GUI::IMouseEvent&) override { return Take("right double click"); }
    bool OnMouseEnter(const GUI::IMouseEvent&) override { return Take("enter"); }
    bool OnMouseMove(const GUI::IMouseEvent&) override { return Take("move"); }
    bool OnMouseOver(const GUI::IMouseEvent&) override { return Take("over"); }
    bool OnMouseLeave(const GUI::IMouseEvent&) override { return Take("leave"); }
    bool OnMouseDrag(const GUI::IMouseEvent&) override { return Take("drag"); }
    bool OnMouseWheel(const GUI::IMouseWheelEvent&) override { return Take("wheel"); }
    bool consume = false;
    std::vector<std::string> log;
};

// Keeps two separate answers: claims says whether the widget wants a key, consume whether it used
// up a key down or key up. Focus changes return nothing and so cannot be consumed.
class CTestKeyboard : public ICustomWidgetKeyboard
{
public:
    // Not logged, so asking about a key leaves the expected sequence of entries unchanged.
    bool ClaimsKey(const GUI::IKeyEvent&) override { return claims; }
    bool OnKeyDown(const GUI::IKeyEvent&) override { return Take("down"); }
    bool OnKeyUp(const GUI::IKeyEvent&) override { return Take("up"); }
    void OnFocusGained() override { log.push_back("focus gained"); }
    void OnFocusLost() override { log.push_back("focus lost"); }
    bool Take(const char* what)
    {
        log.push_back(what);
        return consume;
    }
    bool claims = true;
    bool consume = false;
    std::vector<std::string> log;
};

// Holds its view, mouse and keyboard as members and hands out plain pointers to them, so those
// pointers are good only as long as the widget lives.
class CTestWidget : public ICustomWidget
{
public:
    // Returns the log it replaces, so that a caller can put it back.
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override
    {
        Core::IMessageLog* previous = m_log;
        m_log = log;
        return previous;
    }
    bool Connect(IAppGuiConnect&) override { return true; }
    // Counts rather than setting a flag, so that a repeated call would show too.
    void Disconnect() override { ++disconnects; }
    ICustomWidgetView* GetView() override { return withView ? &view : nullptr; }
    ICustomWidgetKeyboard* GetKeyboard() override { return withInput ? &keyboard : nullptr; }
    ICustomWidgetMouse* GetMouse() override { return withInput ? &mouse : nullptr; }
    bool withView = true;
    bool withInput = true;
    CTestView view;
    CTestMouse mouse;
    CTestKeyboard keyboard;
    int disconnects = 0;

private:
    Core::IMessageLog* m_log = nullptr;
};

// What the light widget's usual handling passes on to its custom targets.
class CUsualMouse : public GUI::IMouseTarget
{
public:
    void OnLeftButtonDown(const GUI::IMouseEvent&) override { log.push_back("left down"); }
    void OnLeftButtonUp(const GUI::IMouseEvent&) override { log.push_back("left up"); }
    void OnLeftClick(const GUI::IMouseEvent&) override { log.push_back("left click"); }
    bool OnLeftDoubleClick(const GUI::IMouseEvent&) override { return false; }
    // The empty bodies leave no trace: a test that sends one of these events could not tell from
    // this log whether the wrapper passed it on. Add an entry before comparing them.
    void OnRightButtonDown(const GUI::IMouseEvent&) override {}
    void OnRightButtonUp(const GUI::IMouseEvent&) override {}
    void OnRightClick(const GUI::IMouseEvent&) override {}
    void OnRightDoubleClick(const GUI::IMouseEvent&) override {}
    void OnMouseEnter(const GUI::IMouseEvent&) override {}
    void OnMouseMove(const GUI::IMouseEvent&) override { log.push_back("move"); }
    void OnMouseOver(const GUI::IMouseEvent&) override {}
    void OnMouseLeave(const GUI::IMouseEvent&) override {}
    // Answers false, so that with consume off nobody has taken the drag and the wrapper has to
    // report just that.
    bool OnMouseDrag(const GUI::IMouseEvent&) override
    {
        log.push_back("drag");
        return false;
    }
    void OnMouseWheel(const GUI::IMouseWheelEvent&) override {}
    std::vector<std::string> log;
};

class CUsualKeyboard : public GUI::IKeyboardTarget
{
public:
    void OnKeyDown(const GUI::IKeyEvent&) override { log.push_back("down"); }
    void OnKeyUp(const GUI::IKeyEvent&) override { log.push_back("up"); }
    void OnKeyChar(const GUI::IKeyEvent&) override { log.push_back("char"); }
    // Refuses every key, so a true answer from the wrapper has to stem from the widget's
    // ClaimsKey.
    bool WantsKey(const GUI::IKeyEvent&) override { return false; }
    void OnFocusGained(const GUI::IEvent&) override { log.push_back("focus gained"); }
    void OnFocusLost(const GUI::IEvent&) override { log.push_back("focus lost"); }
    std::vector<std::string> log;
};

// Puts a fake widget into a wrapper with the usual targets behind it. Nothing here deletes the
// widget; it is handed to the wrapper, and the plain pointer stays only so that tests can reach
// the fakes.
struct Wrapped
{
    Wrapped() : widget(new CTestWidget), wrapper(widget)
    {
        // Done in the body because both usual targets are declared after the wrapper and exist
        // only once the initialisers have run.
        wrapper.GetCustomMouseTarget() = GUI::CMouseTarget(&usualMouse);
        wrapper.GetCustomKeyboardTarget() = GUI::CKeyboardTarget(&usualKeyboard);
    }
    // Must stay declared before wrapper: members are initialised in declaration order, and the
    // wrapper's initialiser reads this pointer.
    CTestWidget* widget;
    CCustomWidgetWrapper wrapper;
    CUsualMouse usualMouse;
    CUsualKeyboard usualKeyboard;
};

using Strings = std::vector<std::string>;

// In both rounds the widget sees the same four events. What differs is the usual target, which
// gets all four when the widget declines them and none when it consumes them.
TEST(CustomWidgetWrapperTest, MouseEventsReachTheUsualTargetUnlessConsumed)
{
    for (bool consume : {false, true})
    {
        // A new wrapper for each round, so that both logs start empty.
        Wrapped w;
        w.widget->mouse.consume = consume;
        const CTestMouseEvent event(Core::C2DPoint(2, 2), true);
        GUI::IMouseTarget& target = *w.wrapper.GetMouseTarget();
        target.OnLeftButtonDown(event);
        target.OnLeftClick(event);
        target.OnMouseMove(event);
        // The only one of the four calls that returns an answer, which must repeat the widget's.
        const bool dragTaken = target.OnMouseDrag(event);
        EXPECT_EQ(w.widget->mouse.log, (Strings{"left down", "left click", "move", "drag"}));
        EXPECT_EQ(dragTaken, consume);
        EXPECT_EQ(w.usualMouse.log, consume ? Strings{} : (Strings{"left down", "left click", "move", "drag"}));
    }
}

// The first down and up are consumed and stop at the widget. The second down is declined and
// reaches both logs, the character goes to the usual target alone, and both focus changes reach
// both sides.
TEST(CustomWidgetWrapperTest, KeysCharactersAndFocus)
{
    Wrapped w;
    const CTestKeyEvent key;
    const CTestKeyEvent focus; // any event will do for focus
    GUI::IKeyboardTarget& target = *w.wrapper.GetKeyboardTarget();
    w.widget->keyboard.consume = true;
    target.OnKeyDown(key);
    target.OnKeyUp(key);
    w.widget->keyboard.consume = false;
    target.OnKeyDown(key);
    target.OnKeyChar(key);
    target.OnFocusGained(focus);
    target.OnFocusLost(focus);
    EXPECT_EQ(w.widget->keyboard.log, (Strings{"down", "up", "down", "focus gained", "focus lost"}));
    EXPECT_EQ(w.usualKeyboard.log, (Strings{"down", "char", "focus gained", "focus lost"}));
    // Consume is off by now and the usual target refuses, yet the key is wanted: only the claim
    // decides.
    EXPECT_TRUE(target.WantsKey(key));
    w.widget->keyboard.claims = false;
    EXPECT_FALSE(target.WantsKey(key));
}

TEST(CustomWidgetWrapperTest, WithoutViewTransparentNeverHitDrawsNothing)
{
    Wrapped w;
    // Cleared after the wrapper was built, so the test holds only if the wrapper asks for its view
    // from here on instead of keeping one from its construction.
    w.widget->withView = false;
    w.wrapper.SetSize(Core::C2DSize(20, 20));
    Graphics::I2DGraphics& graphics = *w.wrapper.GetGraphics();
    EXPECT_TRUE(graphics.IsTransparent());
    // The fake view would report a hit at (1, 1), so false shows that the wrapper answers by
    // itself.
    EXPECT_FALSE(graphics.HitTest(Core::C2DPoint(1, 1)));
    Graphics::CDIBBitmap bitmap(Core::C2DSize(20, 20), 32);
    bitmap.Clear();
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    graphics.Draw(*surface);
    surface.reset();
    const auto* pixels = static_cast<const uint32_t*>(bitmap.GetConstData());
    // Rows of 32-bit pixels follow each other without padding, so a single index covers all 20 ×
    // 20 = 400 of them.
    for (int i = 0; i < 400; ++i)
        ASSERT_EQ(pixels[i], 0u) << i;
    // With no view there is no preferred size to take over, so the size set above has to survive.
    w.wrapper.UpdateSize();
    EXPECT_EQ(w.wrapper.GetSize(), Core::C2DSize(20, 20));
}

TEST(CustomWidgetWrapperTest, ViewDrawsInTheWidgetsOwnCoordinates)
{
    Wrapped w;
    w.wrapper.SetSize(Core::C2DSize(20, 20));
    EXPECT_FALSE(w.wrapper.GetGraphics()->IsTransparent());
    EXPECT_TRUE(w.wrapper.GetGraphics()->HitTest(Core::C2DPoint(9, 9)));
    EXPECT_FALSE(w.wrapper.GetGraphics()->HitTest(Core::C2DPoint(10, 9)));
    Graphics::CDIBBitmap bitmap(Core::C2DSize(40, 40), 32);
    bitmap.Clear();
    std::unique_ptr<Graphics::IDrawSurface> surface(bitmap.CreateDrawSurface());
    ASSERT_TRUE(surface);
    // Moves the widget's origin to (15, 5), so the red square covers x 15 to 24 and y 5 to 14. The
    // checks below take two opposite corners and the first pixels beyond the left, right and lower
    // edges.
    surface->GetTransform().Translate(15, 5);
    w.wrapper.GetGraphics()->Draw(*surface);
    surface.reset();
    const auto* pixels = static_cast<const uint32_t*>(bitmap.GetConstData());
    // The 40 is the bitmap's width in pixels and has to change along with it.
    const auto at = [&](int x, int y) { return pixels[y * 40 + x]; };
    EXPECT_EQ(at(15, 5), 0xFFFF0000u);
    EXPECT_EQ(at(24, 14), 0xFFFF0000u);
    EXPECT_EQ(at(14, 5), 0u);
    EXPECT_EQ(at(25, 14), 0u);
    EXPECT_EQ(at(15, 15), 0u);
}

// A preferred dimension of -1 is left open: 50 × 30 with a wish for 70 × -1 becomes 70 × 30. The
// second UpdateSize finds nothing to change, so the listener must not hear of it.
TEST(CustomWidgetWrapperTest, UpdateSizeKeepsOpenDimensionsAndAnnouncesOnlyChanges)
{
    Wrapped w;
    w.wrapper.SetSize(Core::C2DSize(50, 30));
    struct SCount : Core::INotify
    {
        void Notify() override { ++count; }
        int count = 0;
    } sizes;
    w.wrapper.GetGraphics()->GetSizeChangedEventProvider().AddListener(&sizes);
    w.widget->view.preferredWidth = 70;
    w.widget->view.preferredHeight = -1;
    w.wrapper.UpdateSize();
    EXPECT_EQ(w.wrapper.GetSize(), Core::C2DSize(70, 30));
    EXPECT_EQ(sizes.count, 1);
    w.wrapper.UpdateSize();
    EXPECT_EQ(sizes.count, 1);
    EXPECT_EQ(w.widget->view.widths.back(), 70);
    EXPECT_EQ(w.widget->view.heights.back(), 30);
    // The listener is declared after w and so is destroyed before it; it has to leave the provider
    // first. This also keeps the next SetSize out of its count.
    w.wrapper.GetGraphics()->GetSizeChangedEventProvider().RemoveListener(&sizes);
    // A negative size reaches the view as 0.
    w.wrapper.SetSize(Core::C2DSize(-5, 10));
    EXPECT_EQ(w.widget->view.widths.back(), 0);
}

TEST(CustomWidgetWrapperTest, DisconnectReachesTheWidget)
{
    Wrapped w;
    // Goes through the Core::IDisconnect base, as a caller would that knows only that interface.
    static_cast<Core::IDisconnect&>(w.wrapper).Disconnect();
    EXPECT_EQ(w.widget->disconnects, 1);
}

// A wrapper at (20, 20), 40 × 40, in a light widget tree shown by an
// adapter in a window.
class CustomWidgetInWindowTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    // Exists only to give the fixture a public way to CreateNSViewIn.
    class CAdapter : public GUI::CLightWidgetAdapter
    {
    public:
        using GUI::CLightWidgetAdapter::CLightWidgetAdapter;
        bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
    };

    // Builds from the outside in: the window, a root of the window's size, the wrapper as its
    // child, and last the adapter, which needs the finished tree and the window's content view.
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 100, 80));
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("makeKeyAndOrderFront:"), nil);
        root = new GUI::Testing::CTestLightWidget(Core::C2DSize(100, 80));
        // Keeps the root, which lies under the whole window, from taking mouse events meant for
        // the wrapper.
        root->SetMouseSensitive(false);
        widget = new CTestWidget;
        wrapper = new CCustomWidgetWrapper(widget);
        wrapper->SetPosition(Core::C2DPoint(20, 20));
        wrapper->SetSize(Core::C2DSize(40, 40));
        root->AddChild(wrapper, 1, nullptr);
        adapter = std::make_unique<CAdapter>(root, 1);
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs without
        // its view.
        ASSERT_TRUE(adapter->CreateInView(StandIn::Cocoa::Testing::ContentView(window)));
    }
    // The order matters: a drag left over from a failed test is cancelled first, then the adapter
    // goes while its window still exists, then the window, and the base fixture last.
    void TearDown() override
    {
        if (StandIn::Cocoa::IsDragging())
            StandIn::Cocoa::CancelDrag();
        adapter.reset();
        objc_msgSend<void>(window, StandIn::Cocoa::Testing::Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    id window = nil;
    // The fixture never deletes these three; SetUp hands them on to the adapter, the wrapper and
    // the root. Treat them as gone once the adapter has been reset.
    GUI::Testing::CTestLightWidget* root = nullptr;
    CTestWidget* widget = nullptr;
    CCustomWidgetWrapper* wrapper = nullptr;
    std::unique_ptr<CAdapter> adapter;
};

// In both rounds the widget hears of the press and the drag. Its answer decides what follows:
// declined, the registered source begins a drag and drop; consumed, none begins.
TEST_F(CustomWidgetInWindowTest, ADragSourceStartsUnlessTheWidgetTakesTheDrag)
{
    GUI::Testing::CFakeProvider provider("payload", {"text"});
    GUI::CDragDropSourceBase source;
    source.AddDataProvider(&provider);
    source.SetAllowedOperations(GUI::kDragDropCopy);
    ASSERT_TRUE(wrapper->AddDragSource(&source));
    for (bool consume : {false, true})
    {
        SCOPED_TRACE(consume);
        // Both rounds share one widget, so entries of the first would satisfy the searches of the
        // second.
        widget->mouse.log.clear();
        widget->mouse.consume = consume;
        // Inside the view's hit corner.
        StandIn::Cocoa::PressMouse(window, NSMakePoint(25, 25));
        // A short step of (3, 2) first, then a long one past the wrapper's right edge at 60, so
        // the outcome does not hang on the exact distance at which a drag starts.
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(28, 27));
        StandIn::Cocoa::MoveMouse(window, NSMakePoint(80, 60));
        EXPECT_EQ(StandIn::Cocoa::IsDragging(), !consume);
        // Searched for rather than compared as a whole log, so other events on the way, such as
        // enter or move, do not matter.
        EXPECT_NE(std::find(widget->mouse.log.begin(), widget->mouse.log.end(), "left down"), widget->mouse.log.end());
        EXPECT_NE(std::find(widget->mouse.log.begin(), widget->mouse.log.end(), "drag"), widget->mouse.log.end());
        if (StandIn::Cocoa::IsDragging())
            StandIn::Cocoa::CancelDrag();
        StandIn::Cocoa::ReleaseMouse(window, NSMakePoint(80, 60));
        // Lets time pass, so that the next press at the same point does not count as the second
        // half of a double click.
        StandIn::Cocoa::AdvanceTime(1);
    }
    // The source is a local and dies before TearDown destroys the wrapper, so it has to be taken
    // out here.
    wrapper->RemoveDragSource(&source);
}

// Follows the drawing all the way to the window: the red square must cover 20 to 29 in both
// directions. Each of the four negative checks lies one pixel outside a different edge.
TEST_F(CustomWidgetInWindowTest, TheViewsCornerLandsAtTheWidgetsPlaceInTheWindow)
{
    // Lets the window do its pending drawing before the picture is taken.
    StandIn::Cocoa::RunUntilIdle();
    cairo_surface_t* snapshot = StandIn::Cocoa::CopyWindowSnapshot(window);
    ASSERT_NE(snapshot, nullptr);
    // Cairo requires a flush before the memory of an image surface is read directly.
    cairo_surface_flush(snapshot);
    const int stride = cairo_image_surface_get_stride(snapshot);
    const unsigned char* data = cairo_image_surface_get_data(snapshot);
    // Image rows may be padded, so the row offset uses the stride in bytes, while each pixel takes
    // four.
    const auto at = [&](int x, int y) { return *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4); };
    // Masks off the top byte, so only the colour is compared and not the alpha.
    const auto red = [&](int x, int y) { return (at(x, y) & 0xFFFFFF) == 0xFF0000; };
    EXPECT_TRUE(red(20, 20));
    EXPECT_TRUE(red(29, 29));
    EXPECT_FALSE(red(19, 20));
    EXPECT_FALSE(red(20, 19));
    EXPECT_FALSE(red(30, 29));
    EXPECT_FALSE(red(29, 30));
    cairo_surface_destroy(snapshot);
}

} // namespace
} // namespace Orrin::AppEngine
