/*
 * Maps native key events to the key values that widgets see. The NSEvent overload reads type,
 * flags and, for key presses and releases, characters, then hands them to the plain-value
 * overload. That one decides modifier changes from the flags alone and passes a single UTF-16 unit
 * to KeyOfCharacter.
 */
#include "gui/virtual_key.h"

#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "platform/cocoa/ns_event.h"

namespace Orrin::GUI {
namespace Keys {
namespace {

constexpr uintptr_t kFunctionKeyFlag = uintptr_t(1) << 23;

EVirtualKey KeyOfCharacter(char16_t c, uintptr_t flags)
{
    switch (c) {
    case 13:
    case 3:
        return kEnter;
    case 32:
        return kSpace;
    case 9:
        return kTab;
    case 27:
        return kEsc;
    case 127:
    case 0xF728:
        // The flag decides, not the character: 127 without it is Backspace, 0xF728 with it is
        // Delete.
        return (flags & kFunctionKeyFlag) ? kDelete : kBackspace;
    case 0xF735:
        return kAlt;
    case 0xF72C:
        return kPgUp;
    case 0xF72D:
        return kPgDn;
    case 0xF727:
        return kInsert;
    default:
        break;
    }
    // Relies on the enum listing the arrows in native order: 0xF702 gives 9 + 2 = 11, kArrowLeft.
    if (c >= 0xF700 && c <= 0xF703)
        return static_cast<EVirtualKey>(kArrowUp + (c - 0xF700));
    // Twenty consecutive codes map onto kF1 to kF20: 0xF708 gives 18 + 4 = 22, the fifth function
    // key.
    if (c >= 0xF704 && c <= 0xF704 + 19)
        return static_cast<EVirtualKey>(kF1 + (c - 0xF704));
    if ((c >= 0xF736 && c <= 0xF73B) || (c >= 0xF73F && c <= 0xF747))
        return kUnknown;
    return kCharacter;
}

} // namespace

EVirtualKey GetVirtualKey(uintptr_t eventType, const std::u16string& characters, uintptr_t modifierFlags)
{
    // The flags show what is held after the change, so the first match wins: Shift with Cmd gives
    // kShift, and releasing the last modifier gives kUnknown.
    if (eventType == NSEventTypeFlagsChanged) {
        if (IsModifierFlagSet(kModifierAlt, modifierFlags))
            return kAlt;
        if (IsModifierFlagSet(kModifierShift, modifierFlags))
            return kShift;
        if (IsModifierFlagSet(kModifierCtrl, modifierFlags))
            return kCtrl;
        if (IsModifierFlagSet(kModifierCmd, modifierFlags))
            return kCmd;
        return kUnknown;
    }
    if (eventType != NSEventTypeKeyDown && eventType != NSEventTypeKeyUp)
        return kUnknown;
    // Empty text and surrogate pairs cannot be one of the special keys, so they count as
    // characters.
    if (characters.size() != 1)
        return kCharacter;
    return KeyOfCharacter(characters[0], modifierFlags);
}

} // namespace Keys

namespace {

// UTF-16 units of UTF-8 text; malformed bytes count as one unit each.
std::u16string ToUTF16(const unsigned char* text)
{
    std::u16string units;
    while (*text) {
        const unsigned char lead = *text;
        // The lead byte tells how many continuation bytes follow; a stray continuation byte gets 0
        // and becomes a unit by itself.
        int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
        uint32_t code = extra == 3 ? lead & 0x07 : extra == 2 ? lead & 0x0F : extra == 1 ? lead & 0x1F : lead;
        ++text;
        // Stops at the first byte that is not a continuation. The terminating zero is such a byte,
        // so a truncated sequence never reads past the end.
        for (; extra > 0 && (*text & 0xC0) == 0x80; --extra, ++text)
            code = (code << 6) | (*text & 0x3F);
        // Beyond 16 bits a surrogate pair is needed: 0x1F600 leaves 0xF600, which splits into
        // 0xD83D and 0xDE00.
        if (code > 0xFFFF) {
            code -= 0x10000;
            units.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
            units.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
        } else {
            units.push_back(static_cast<char16_t>(code));
        }
    }
    return units;
}

std::u16string CharactersIgnoringModifiers(id event)
{
    id characters = objc_msgSend<id>(event, Private::Selector("charactersIgnoringModifiers"));
    const char* text = characters ? objc_msgSend<const char*>(characters, Private::Selector("UTF8String")) : nullptr;
    return text ? ToUTF16(reinterpret_cast<const unsigned char*>(text)) : std::u16string();
}

} // namespace

Keys::EVirtualKey GetVirtualKey(id event)
{
    if (!(event = AsNSEvent(event)))
        return Keys::kUnknown;
    const NSEventType type = objc_msgSend<NSEventType>(event, Private::Selector("type"));
    const NSEventModifierFlags flags = objc_msgSend<NSEventModifierFlags>(event, Private::Selector("modifierFlags"));
    // AppKit allows charactersIgnoringModifiers on key events only and raises an exception for
    // others such as mouse events.
    const bool keyEvent = type == NSEventTypeKeyDown || type == NSEventTypeKeyUp;
    return Keys::GetVirtualKey(type, keyEvent ? CharactersIgnoringModifiers(event) : std::u16string(), flags);
}

bool IsModifierFlagSet(int modifier, uintptr_t modifierFlags)
{
    switch (modifier) {
    case kModifierAlt:
        return modifierFlags & NSEventModifierFlagOption;
    case kModifierShift:
        return modifierFlags & NSEventModifierFlagShift;
    case kModifierCmd:
        return modifierFlags & NSEventModifierFlagCommand;
    case kModifierCtrl:
        return modifierFlags & NSEventModifierFlagControl;
    default:
        return false;
    }
}

bool IsModifierFlagSet(int modifier, id event)
{
    event = AsNSEvent(event);
    return event && IsModifierFlagSet(modifier, objc_msgSend<NSEventModifierFlags>(event, Private::Selector("modifierFlags")));
}

} // namespace Orrin::GUI
