#include "platform/cocoa/driver.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/appkit_settings.h"
#include "platform/cocoa/ns_application.h"
#include "platform/cocoa/stand_in.h"

namespace StandIn::Cocoa {

namespace {

using namespace Detail;

std::vector<id> g_forgotten;

} // namespace

void Reset()
{
    UseVirtualClock();
    Settings() = AppKitSettings{};
    NSAppKitVersionNumber = 2022;
    ResetApplication();
    for (id window : AllWindows())
    {
        if (WindowState* state = WindowOf(window))
            state->visible = false;
        if (std::find(g_forgotten.begin(), g_forgotten.end(), window) == g_forgotten.end())
            g_forgotten.push_back(window);
    }
    ResetDriverInput();
}

void SetScreen(NSRect frame, CGFloat backingScale)
{
    Settings().screenFrame = frame;
    Settings().backingScale = backingScale > 1.5 ? 2 : 1;
    for (id window : AllWindows())
        if (WindowState* state = WindowOf(window); state && state->contentView)
            objc_msgSend<void>(state->contentView, Sel("setNeedsDisplay:"), YES);
}

void SetAppKitVersion(double version)
{
    NSAppKitVersionNumber = version;
}

void RefuseActivationPolicy(NSInteger policy, bool refuse)
{
    if (refuse)
        Settings().refusedActivationPolicies.insert(policy);
    else
        Settings().refusedActivationPolicies.erase(policy);
}

void SetInitialActivationPolicy(NSInteger policy)
{
    Settings().initialActivationPolicy = policy;
}

void SetDoubleClickInterval(double seconds)
{
    Settings().doubleClickInterval = seconds;
}

void RunUntilIdle(CFRunLoopMode mode)
{
    for (int pass = 0; pass < 10000; ++pass)
        if (CFRunLoopRunInMode(mode, 0, true) != kCFRunLoopRunHandledSource)
            return;
}

void AdvanceTime(double seconds, CFRunLoopMode mode)
{
    AdvanceVirtualClock(seconds);
    RunUntilIdle(mode);
}

void CloseWindowAsUser(id window)
{
    objc_msgSend<void>(window, Sel("performClose:"), nil);
}

void MoveWindowAsUser(id window, NSPoint topLeft)
{
    objc_msgSend<void>(window, Sel("setFrameTopLeftPoint:"),
                       NSMakePoint(topLeft.x, NSMaxY(Settings().screenFrame) - topLeft.y));
}

void ResizeWindowAsUser(id window, NSSize contentSize)
{
    objc_msgSend<void>(window, Sel("setContentSize:"), contentSize);
}

std::vector<id> GetWindows()
{
    std::vector<id> windows;
    for (id window : AllWindows())
        if (std::find(g_forgotten.begin(), g_forgotten.end(), window) == g_forgotten.end())
            windows.push_back(window);
    return windows;
}

std::vector<id> GetVisibleWindows()
{
    std::vector<id> windows;
    for (id window : GetWindows())
        if (WindowOf(window)->visible)
            windows.push_back(window);
    return windows;
}

std::string GetWindowTitle(id window)
{
    const WindowState* state = WindowOf(window);
    return state ? state->title : std::string();
}

NSRect GetWindowFrameTopLeft(id window)
{
    const WindowState* state = WindowOf(window);
    if (!state)
        return NSZeroRect;
    NSRect frame = state->frame;
    frame.origin.y = NSMaxY(Settings().screenFrame) - NSMaxY(frame);
    return frame;
}

id GetFirstResponder(id window)
{
    const WindowState* state = WindowOf(window);
    return state ? state->firstResponder : nil;
}

cairo_surface_t* CopyWindowSnapshot(id window)
{
    WindowState* state = WindowOf(window);
    if (!state)
        return nullptr;
    DisplayWindowIfNeeded(window);
    if (!state->backing)
        return nullptr;
    const int width = cairo_image_surface_get_width(state->backing);
    const int height = cairo_image_surface_get_height(state->backing);
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, state->backing, 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_flush(copy);
    return copy;
}

cairo_surface_t* CopyViewSnapshot(id view)
{
    const ViewState* state = ViewOf(view);
    if (!state)
        return nullptr;
    return DrawViewIntoSurface(view, NSRect{state->boundsOrigin, state->frame.size}, Settings().backingScale);
}

} // namespace StandIn::Cocoa

namespace StandIn::Cocoa::Detail {
bool RunNextModalResponder(id)
{
    return false;
}
void ResetDriverInput()
{
}
void DispatchEvent(id)
{
}
} // namespace StandIn::Cocoa::Detail
