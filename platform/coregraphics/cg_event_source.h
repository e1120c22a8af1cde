// Stand-in for the live keyboard state of CGEventSource: which virtual keys
// are down now. Tests (through the Cocoa driver) press and release keys with
// StandIn::CoreGraphics::SetKeyDown.
#pragma once

#include <cstdint>

typedef uint32_t CGEventSourceStateID;
inline constexpr CGEventSourceStateID kCGEventSourceStatePrivate = static_cast<CGEventSourceStateID>(-1);
inline constexpr CGEventSourceStateID kCGEventSourceStateCombinedSessionState = 0;
inline constexpr CGEventSourceStateID kCGEventSourceStateHIDSystemState = 1;

typedef uint16_t CGKeyCode;

// Every state answers the same table.
bool CGEventSourceKeyState(CGEventSourceStateID stateID, CGKeyCode key);

namespace StandIn::CoreGraphics {

void SetKeyDown(CGKeyCode key, bool down);
// Every key up.
void ReleaseAllKeys();

} // namespace StandIn::CoreGraphics
