/*
 * Asks the system for the mouse and modifier state at the moment of each call; nothing is kept
 * between calls and no event is needed.
 */
#include "gui/input_state.h"

#include <cmath>

#include "gui/native_coordinates.h"
#include "gui/native_screen.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/coregraphics/cg_event_source.h"

namespace Orrin::GUI {

Core::C2DPoint GetMousePosition()
{
    const NSPoint location = objc_msgSend<NSPoint>(Private::ClassReceiver("NSEvent"), Private::Selector("mouseLocation"));
    const NSRect screen = GetFirstScreenFrame();
    // Cocoa measures from the bottom left with y upwards, so the position is made relative to the
    // first screen and then flipped.
    const double x = location.x - screen.origin.x;
    const double y = FlipY(location.y - screen.origin.y, screen.size.height);
    // Floor matters left of or above that screen: -0.5 becomes -1, where the cast alone would give
    // 0, a point on the screen.
    return Core::C2DPoint(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

bool IsMouseButtonDown(int index)
{
    if (index < 0 || index > 2)
        return false;
    const NSUInteger pressed =
        objc_msgSend<NSUInteger>(Private::ClassReceiver("NSEvent"), Private::Selector("pressedMouseButtons"));
    // One bit per button: with 5 pressed, index 2 gives 5 >> 2 = 1, down, and index 1 gives 2,
    // whose low bit is 0, up.
    return (pressed >> index) & 1;
}

bool IsModifierKeyDown(int key)
{
    auto down = [](CGKeyCode code) { return CGEventSourceKeyState(kCGEventSourceStateCombinedSessionState, code); };
    switch (key) {
    case kModifierAlt:
        return down(58) || down(61);
    case kModifierShift:
        return down(56) || down(60);
    case kModifierCmd:
        return down(55);
    case kModifierCtrl:
        return down(59) || down(62);
    default:
        return false;
    }
}

} // namespace Orrin::GUI
