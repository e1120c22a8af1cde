// The keys as widgets and skins see them, and their mapping from native key
// events.
#pragma once

#include <cstdint>
#include <string>

#include "gui/modifier_key.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI::Keys {

enum EVirtualKey
{
    kCharacter = 0,
    kEnter = 1,
    kSpace = 2,
    kTab = 3,
    kEsc = 4,
    kShift = 5,
    kAlt = 6,
    kCmd = 7,
    kCtrl = 8,
    kArrowUp = 9,
    kArrowDown = 10,
    kArrowLeft = 11,
    kArrowRight = 12,
    kPgUp = 13,
    kPgDn = 14,
    kInsert = 15,
    kDelete = 16,
    kBackspace = 17,
    kF1 = 18,
    kF20 = 37,
    kUnknown = 38,
};

// The skin-visible names in value order.
inline constexpr const char* kVirtualKeyNames =
    "character;Enter;Space;Tab;Esc;Shift;Alt;Cmd;Ctrl;ArrowUp;ArrowDown;ArrowLeft;ArrowRight;PgUp;PgDn;Insert;"
    "Delete;Backspace;F1;F2;F3;F4;F5;F6;F7;F8;F9;F10;F11;F12;F13;F14;F15;F16;F17;F18;F19;F20;unknown";

// The key of a native event of that type, whose characters ignoring
// modifiers are the UTF-16 text, with those modifier flags.
EVirtualKey GetVirtualKey(uintptr_t eventType, const std::u16string& characters, uintptr_t modifierFlags);

} // namespace Orrin::GUI::Keys

namespace Orrin::GUI {

// The key of an NSEvent; unknown for anything that is not one.
Keys::EVirtualKey GetVirtualKey(id event);
// Whether the flags carry the modifier (bits 19 Alt, 17 Shift, 20 Cmd, 18 Ctrl).
bool IsModifierFlagSet(int modifier, uintptr_t modifierFlags);
bool IsModifierFlagSet(int modifier, id event);

} // namespace Orrin::GUI
