/*
 * Wraps native mouse, wheel and key events, answering queries from the NSEvent when they are
 * asked. Without an event the queries here that read it directly give neutral results, such as a
 * zero position, no button or no text. Key characters pass through CharacterOf, which accepts a
 * single ASCII character within a limit. PrepareCharacterEvent uses that to set up a character
 * event for control keys, whose override then replaces what the native event says.
 */
#include "gui/macos/osx_events.h"

#include <cmath>

#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/virtual_key.h"
#include "platform/cocoa/ns_geometry.h"

namespace Orrin::GUI::Private {

namespace {

id CharactersOf(id event)
{
    // AppKit raises an exception when a mouse event is asked for its characters, so only key
    // events may come here.
    return event ? objc_msgSend<id>(event, Selector("characters")) : nil;
}

// The code of a single ASCII character up to the limit, else -1.
int CharacterOf(id event, unsigned limit)
{
    id characters = CharactersOf(event);
    // The length counts UTF-16 units, so a character made of a surrogate pair is refused as well.
    if (!characters || objc_msgSend<NSUInteger>(characters, Selector("length")) != 1)
        return -1;
    // One UTF-16 unit whose UTF-8 form starts with an ASCII byte is that byte.
    const char* text = objc_msgSend<const char*>(characters, Selector("UTF8String"));
    // Missing text becomes 255, above both limits used here, and so ends as -1. A non-ASCII
    // character does too: é starts with byte 195.
    const auto code = text ? static_cast<unsigned char>(text[0]) : 0xFFu;
    return code <= limit ? static_cast<int>(code) : -1;
}

} // namespace

Core::C2DPoint COSXMouseEvent::GetPosition() const
{
    id event = m_native.GetNSEvent();
    id view = AsNSView(m_native.GetReceiver());
    if (!event || !view)
        return {};
    const NSPoint inWindow = objc_msgSend<NSPoint>(event, Selector("locationInWindow"));
    // A nil source view means window coordinates. The casts below drop the fraction rather than
    // round it.
    const NSPoint local = objc_msgSend<NSPoint, NSPoint, id>(view, Selector("convertPoint:fromView:"), inWindow, nil);
    const int x = static_cast<int>(local.x);
    if (objc_msgSend<BOOL>(view, Selector("isFlipped")))
        return {x, static_cast<int>(local.y)};
    // An unflipped view has its origin at the bottom left, so y is turned over within the frame's
    // height.
    const NSRect frame = objc_msgSend<NSRect>(view, Selector("frame"));
    return {x, static_cast<int>(FlipY(local.y, frame.size.height))};
}

bool COSXMouseEvent::IsModifierDown(EModifierKey key) const
{
    return IsModifierFlagSet(key, m_native.GetNSEvent());
}

bool COSXMouseEvent::IsButtonDown(int button) const
{
    // Without a native event no button is down, whatever the stored flags say.
    if (!m_native.GetNSEvent())
        return false;
    switch (button) {
    case 0:
        return m_leftDown;
    case 1:
        return m_rightDown;
    case 2:
        return m_middleDown;
    default:
        return false;
    }
}

bool COSXMouseEvent::IsAnyButtonDown() const
{
    return IsButtonDown(0) || IsButtonDown(1) || IsButtonDown(2);
}

// The result is whole steps: a delta of 0.1 gives 1, -2.3 gives -3, and 0 stays 0.
int COSXMouseWheelEvent::GetWheelDelta() const
{
    id event = m_native.GetNSEvent();
    if (!event)
        return 0;
    double value = objc_msgSend<CGFloat>(event, Selector("deltaY"));
    if (IsModifierDown(kModifierShift) && !objc_msgSend<BOOL>(event, Selector("hasPreciseScrollingDeltas"))) {
        // With Shift held, macOS can report an ordinary wheel's movement as horizontal, leaving
        // deltaY at zero. Devices with precise deltas are excluded, so their sideways scrolling
        // isn't taken for wheel movement.
        const double deltaX = objc_msgSend<CGFloat>(event, Selector("deltaX"));
        if (deltaX != 0)
            value = deltaX;
    }
    // Away from zero, so the smallest movement still counts one step.
    return static_cast<int>(value > 0 ? std::ceil(value) : std::floor(value));
}

bool COSXMouseWheelEvent::IsModifierDown(EModifierKey key) const
{
    return IsModifierFlagSet(key, m_native.GetNSEvent());
}

Keys::EVirtualKey COSXKeyEvent::GetVirtualKey() const
{
    return GUI::GetVirtualKey(m_native.GetNSEvent());
}

int COSXKeyEvent::GetCharacter() const
{
    return CharacterOf(m_native.GetNSEvent(), 126);
}

const char* COSXKeyEvent::GetText() const
{
    id characters = CharactersOf(m_native.GetNSEvent());
    const char* text = characters ? objc_msgSend<const char*>(characters, Selector("UTF8String")) : nullptr;
    // A dead key gives an empty string, which is reported as no text.
    if (!text || !*text)
        return nullptr;
    // The pointer handed out belongs to m_text, which the next call on this event sets again.
    m_text.Set(text);
    return m_text.GetString();
}

bool COSXKeyEvent::IsModifierDown(EModifierKey key) const
{
    return IsModifierFlagSet(key, m_native.GetNSEvent());
}

Keys::EVirtualKey COSXDummyCharKeyEvent::GetVirtualKey() const
{
    // An override of 0 means none, and the native event answers instead.
    if (m_override)
        return Keys::kCharacter;
    id characters = CharactersOf(m_native.GetNSEvent());
    return characters && objc_msgSend<NSUInteger>(characters, Selector("length")) == 1 ? Keys::kCharacter
                                                                                      : Keys::kUnknown;
}

int COSXDummyCharKeyEvent::GetCharacter() const
{
    // The cast keeps a character above 127 from turning negative where char is signed.
    return m_override ? static_cast<unsigned char>(m_override) : COSXKeyEvent::GetCharacter();
}

const char* COSXDummyCharKeyEvent::GetText() const
{
    return m_override ? m_overrideText : COSXKeyEvent::GetText();
}

void COSXDummyCharKeyEvent::SetCharacterOverride(char character)
{
    m_override = character;
    m_overrideText[0] = character;
}

bool COSXModifierKeyEvent::IsModifierDown(EModifierKey key) const
{
    return IsModifierFlagSet(key, m_native.GetNSEvent());
}

Core::C2DPoint COSXPositionEvent::GetPosition() const
{
    // Rounds to the nearest integer, halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return {static_cast<int>(std::lround(m_x)), static_cast<int>(std::lround(m_y))};
}

// Returns true when the character event has been set up for one of the control keys below; on
// false it is left untouched.
bool PrepareCharacterEvent(const IKeyEvent& keyEvent, COSXDummyCharKeyEvent& character)
{
    if (keyEvent.GetVirtualKey() == Keys::kCharacter)
        return false;
    int code = keyEvent.GetCharacter();
    // Key events answer no character above 126, which would hide Delete (127):
    // its character is read from the message itself.
    if (code < 0 && keyEvent.GetNativeEvent())
        code = CharacterOf(keyEvent.GetNativeEvent()->GetNSEvent(), 127);
    // A code of -1 becomes 255 in the cast and falls to the default.
    switch (static_cast<unsigned char>(code)) {
    case 127:
        // The Backspace key sends 127 on macOS; it is delivered as the backspace character, 8.
        character.SetCharacterOverride(8);
        return true;
    case 13:
    case 3:
        // Return (13) and keypad Enter (3) both arrive as a line feed, 10.
        character.SetCharacterOverride(10);
        return true;
    case 10:
    case 9:
    case 27:
        // Line feed, Tab and Escape need no translation; clearing the override removes one left
        // from an earlier key.
        character.SetCharacterOverride(0);
        return true;
    default:
        return false;
    }
}

} // namespace Orrin::GUI::Private
