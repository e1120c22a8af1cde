// A creatable native widget for tests, with replaceable graphics and input
// targets that record what reaches them, and a fixture with a key window.
#pragma once

#include <string>
#include <vector>

#include "graphics/2d_graphics_base.h"
#include "graphics/draw_surface.h"
#include "gui/macos/widget.h"
#include "tests/gui/widget_test_support.h"

namespace Orrin::GUI::Testing {

using StandIn::Cocoa::Testing::Sel;

// Fills its area with a colour (or draws nothing), answers a hit test from a
// rectangle, and says whether it is transparent.
class CFillGraphics : public Graphics::C2DGraphicsBase
{
public:
    void Draw(Graphics::IDrawSurface& surface) override
    {
        // Counted before the check of fill, so draws also grows when nothing is painted.
        ++draws;
        if (!fill)
            return;
        // The path is cleared before use so that leftovers are not filled too, and again
        // afterwards so that this rectangle does not leak into whatever draws next on the surface.
        surface.GetPath().Clear();
        surface.GetPath().Rectangle(0, 0, GetSize().GetWidth(), GetSize().GetHeight());
        surface.GetSource().SetRGBA(red, green, blue, 1);
        surface.FillPath();
        surface.GetPath().Clear();
    }
    bool HitTest(const Core::C2DPoint& point) override
    {
        // The left and top edges belong to the rectangle, the right and bottom ones do not. With a
        // hit of {0, 0, 10, 10}, the point (0, 0) is inside and (10, 5) is outside.
        return point.GetX() >= hit.GetX() && point.GetY() >= hit.GetY() &&
               point.GetX() < hit.GetX() + hit.GetWidth() && point.GetY() < hit.GetY() + hit.GetHeight();
    }
    bool IsTransparent() override { return transparent; }
    // Keeps each requested opacity in order and answers false whatever the value.
    bool SetOpacity(double opacity) override
    {
        opacities.push_back(opacity);
        return false;
    }

    std::vector<double> opacities;
    bool fill = false;
    double red = 0, green = 0, blue = 0;
    bool transparent = false;
    // Large enough that a point inside a test's widget hits by default. Points with a negative
    // coordinate still miss.
    Core::C2DRectangle hit{0, 0, 10000, 10000};
    int draws = 0;
};

// Writes one word or phrase per event, so a test can compare the whole order of events with a list
// of strings. Mouse-over and drag events leave no entry, so their arrival cannot be read from the
// log.
class CRecordingMouseTarget : public IMouseTarget
{
public:
    void OnLeftButtonDown(const IMouseEvent&) override { log.push_back("left down"); }
    void OnLeftButtonUp(const IMouseEvent&) override { log.push_back("left up"); }
    void OnLeftClick(const IMouseEvent&) override { log.push_back("left click"); }
    bool OnLeftDoubleClick(const IMouseEvent&) override
    {
        log.push_back("left double click");
        return true;
    }
    void OnRightButtonDown(const IMouseEvent&) override { log.push_back("right down"); }
    void OnRightButtonUp(const IMouseEvent&) override { log.push_back("right up"); }
    void OnRightClick(const IMouseEvent&) override { log.push_back("right click"); }
    void OnRightDoubleClick(const IMouseEvent&) override { log.push_back("right double click"); }
    void OnMouseEnter(const IMouseEvent&) override { log.push_back("enter"); }
    void OnMouseMove(const IMouseEvent&) override { log.push_back("move"); }
    void OnMouseOver(const IMouseEvent&) override {}
    void OnMouseLeave(const IMouseEvent&) override { log.push_back("leave"); }
    // Answers true without logging, so drags do not disturb an expected sequence.
    bool OnMouseDrag(const IMouseEvent&) override { return true; }
    void OnMouseWheel(const IMouseWheelEvent&) override { log.push_back("wheel"); }

    std::vector<std::string> log;
};

class CRecordingKeyboardTarget : public IKeyboardTarget
{
public:
    void OnKeyDown(const IKeyEvent& event) override { Record("down", event); }
    void OnKeyUp(const IKeyEvent& event) override { Record("up", event); }
    void OnKeyChar(const IKeyEvent& event) override { Record("char", event); }
    // Answers from the flag and logs nothing, so being asked does not show up among the key
    // events.
    bool WantsKey(const IKeyEvent&) override { return wants; }
    void OnFocusGained(const IEvent&) override { log.push_back("focus gained"); }
    void OnFocusLost(const IEvent&) override { log.push_back("focus lost"); }

    // An entry is the word, the virtual key as a number and the character as a number, separated
    // by spaces. A key numbered 13 with character 13 gives "down 13 13", and an event without a
    // single character ends in -1.
    void Record(const char* what, const IKeyEvent& event)
    {
        log.push_back(std::string(what) + " " + std::to_string(static_cast<int>(event.GetVirtualKey())) + " " +
                      std::to_string(event.GetCharacter()));
    }

    bool wants = true;
    std::vector<std::string> log;
};

// Lets a test swap graphics and input targets through plain pointers. The widget does not delete
// them, so the test must keep them alive for as long as the widget may use them.
class CPlainWidget : public CWidget
{
public:
    bool DoCreate(IWidget* parent) override { return CreateNSView(parent); }
    // Creates the view straight inside a native parent, so a test needs no parent widget.
    bool CreateInView(id parentView) { return CreateNSViewIn(parentView); }
    // With acceptCreate off, the base's OnCreate is not called at all and the creation is answered
    // with false.
    bool OnCreate(const IWindowCreateEvent& event) override { return acceptCreate && CWidget::OnCreate(event); }
    Graphics::I2DGraphics* GetGraphics() override { return graphics; }
    // Without a replacement the base's own target answers, so a test can check the default
    // behaviour as well.
    IMouseTarget& GetMouseTarget() override { return mouseTarget ? *mouseTarget : CWidget::GetMouseTarget(); }
    IKeyboardTarget& GetKeyboardTarget() override
    {
        return keyboardTarget ? *keyboardTarget : CWidget::GetKeyboardTarget();
    }

    bool acceptCreate = true;
    Graphics::I2DGraphics* graphics = nullptr;
    IMouseTarget* mouseTarget = nullptr;
    IKeyboardTarget* keyboardTarget = nullptr;
};

// Counts notifications of one argument type and ignores the argument itself.
template <typename A>
struct CArgCounter : Core::TIArgNotify<A>
{
    void Notify(A) override { ++count; }
    int count = 0;
};

// Every native event a widget publishes, by the selector's name ("" for the
// framework's own events).
struct CNativeEventLog : Core::TIArgNotify<const IEvent&>
{
    void Notify(const IEvent& event) override
    {
        // An event may have no native event, or one whose selector is null. Both are logged as an
        // empty name, so the log still gets one entry per notification.
        SEL selector = event.GetNativeEvent() ? event.GetNativeEvent()->GetSelector() : nullptr;
        names.push_back(selector ? sel_getName(selector) : "");
    }
    std::vector<std::string> names;
};

class NativeWidgetTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    void SetUp() override
    {
        AppKitTest::SetUp();
        window = StandIn::Cocoa::Testing::MakeWindow(NSMakeRect(100, 100, 200, 100));
        // Makes the window key, so that tests of focus and keyboard input start from an active
        // window.
        objc_msgSend<void>(window, Sel("makeKeyAndOrderFront:"), nil);
        content = StandIn::Cocoa::Testing::ContentView(window);
    }
    void TearDown() override
    {
        objc_msgSend<void>(window, Sel("close"));
        objc_release(window);
        AppKitTest::TearDown();
    }

    // A widget of the size at the top-left position in the content view.
    static bool Create(CPlainWidget& widget, id parentView, int x, int y, int width, int height)
    {
        // Position and size are set before the native view exists, so creation already starts from
        // them.
        widget.SetPosition(Core::C2DPoint(x, y));
        widget.SetSize(Core::C2DSize(width, height));
        return widget.CreateInView(parentView);
    }

    // The frame is read from the native view and is therefore in the coordinates of its superview.
    static NSRect FrameOf(id view) { return objc_msgSend<NSRect>(view, Sel("frame")); }
    // Counts direct children only, not views nested deeper.
    static NSUInteger SubviewCount(id view)
    {
        return objc_msgSend<NSUInteger>(objc_msgSend<id>(view, Sel("subviews")), Sel("count"));
    }

    id window = nil;
    id content = nil;
};

} // namespace Orrin::GUI::Testing
