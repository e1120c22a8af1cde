// The framework events of the Cocoa layer, read from the native event object
// of the message that carries them (mouse, wheel, key, enable) or made by the
// framework itself over a dummy native part (size, position, open, modifier
// and character events). Like the native events, they live on the stack of
// the call that made them.
#pragma once

#include "core/geometry.h"
#include "core/text/char_string.h"
#include "gui/event.h"
#include "gui/macos/osx_native_event.h"

namespace Orrin::GUI::Private {

class COSXMouseEvent : public IMouseEvent
{
public:
    // The button flags are the creator's: the message tells which is down.
    COSXMouseEvent(COSXNativeNSEvent& native, bool leftDown, bool rightDown, bool middleDown)
        : m_native(native), m_rightDown(rightDown), m_leftDown(leftDown), m_middleDown(middleDown)
    {
    }

    INativeEvent* GetNativeEvent() const override { return &m_native; }
    // In the receiving view's top-left coordinates; (0, 0) without an
    // NSEvent or when the receiver is not a view.
    Core::C2DPoint GetPosition() const override;
    bool IsModifierDown(EModifierKey key) const override;
    bool IsButtonDown(int button) const override;
    bool IsAnyButtonDown() const override;

private:
    COSXNativeNSEvent& m_native;
    bool m_rightDown;
    bool m_leftDown;
    bool m_middleDown;
};

class COSXMouseWheelEvent : public IMouseWheelEvent
{
public:
    explicit COSXMouseWheelEvent(COSXNativeNSEvent& native) : m_native(native) {}

    INativeEvent* GetNativeEvent() const override { return &m_native; }
    // Shift turns a wheel without precise deltas sideways.
    int GetWheelDelta() const override;
    bool IsModifierDown(EModifierKey key) const override;

private:
    COSXNativeNSEvent& m_native;
};

class COSXKeyEvent : public IKeyEvent
{
public:
    explicit COSXKeyEvent(COSXNativeNSEvent& native) : m_native(native) {}

    INativeEvent* GetNativeEvent() const override { return &m_native; }
    Keys::EVirtualKey GetVirtualKey() const override;
    int GetCharacter() const override;
    // Valid while the event exists.
    const char* GetText() const override;
    bool IsModifierDown(EModifierKey key) const override;
    bool IsValid() const override { return true; }

protected:
    COSXNativeNSEvent& m_native;

private:
    mutable Core::CCharString m_text;
};

// The character event that follows a key-down of a special key (see
// PrepareCharacterEvent): the override, when set, stands for the characters.
class COSXDummyCharKeyEvent : public COSXKeyEvent
{
public:
    explicit COSXDummyCharKeyEvent(COSXNativeNSEvent& native) : COSXKeyEvent(native) {}

    INativeEvent* GetNativeEvent() const override { return &m_dummy; }
    Keys::EVirtualKey GetVirtualKey() const override;
    int GetCharacter() const override;
    const char* GetText() const override;

    // 0 clears it.
    void SetCharacterOverride(char character);
    char GetCharacterOverride() const { return m_override; }

private:
    mutable CDummyEvent m_dummy;
    char m_override = 0;
    char m_overrideText[2] = {0, 0};
};

// A modifier key pressed or released ("flagsChanged:").
class COSXModifierKeyEvent : public IKeyEvent
{
public:
    COSXModifierKeyEvent(COSXNativeNSEvent& native, Keys::EVirtualKey key) : m_native(native), m_key(key) {}

    INativeEvent* GetNativeEvent() const override { return &m_dummy; }
    Keys::EVirtualKey GetVirtualKey() const override { return m_key; }
    int GetCharacter() const override { return -1; }
    const char* GetText() const override { return nullptr; }
    bool IsModifierDown(EModifierKey key) const override;
    bool IsValid() const override { return true; }

private:
    COSXNativeNSEvent& m_native;
    Keys::EVirtualKey m_key;
    mutable CDummyEvent m_dummy;
};

class COSXSizeEvent : public ISizeEvent
{
public:
    explicit COSXSizeEvent(const Core::C2DSize& size) : m_size(size) {}

    INativeEvent* GetNativeEvent() const override { return &m_dummy; }
    Core::C2DSize GetSize() const override { return m_size; }

private:
    Core::C2DSize m_size;
    mutable CDummyEvent m_dummy;
};

// A view's frame origin, as the view reported it.
class COSXPositionEvent : public IPositionEvent
{
public:
    COSXPositionEvent(double x, double y) : m_x(x), m_y(y) {}

    INativeEvent* GetNativeEvent() const override { return &m_dummy; }
    // Each coordinate rounded half away from zero, as the framework rounds
    // native lengths, so a frame at 10.5 is not reported at 10.
    Core::C2DPoint GetPosition() const override;

private:
    double m_x;
    double m_y;
    mutable CDummyEvent m_dummy;
};

class COSXOpenEvent : public IWindowCreateEvent
{
public:
    explicit COSXOpenEvent(const Core::C2DRectangle& rectangle) : m_rectangle(rectangle) {}

    INativeEvent* GetNativeEvent() const override { return &m_dummy; }
    Core::C2DRectangle GetRectangle() const override { return m_rectangle; }

private:
    Core::C2DRectangle m_rectangle;
    mutable CDummyEvent m_dummy;
};

// "setEnabled:" and its argument.
class COSXEnableEvent : public IEnableEvent
{
public:
    explicit COSXEnableEvent(COSXNativeBoolEvent& native) : m_native(native) {}

    INativeEvent* GetNativeEvent() const override { return &m_native; }
    bool IsEnabled() const override { return m_native.GetValue() != NO; }

private:
    COSXNativeBoolEvent& m_native;
};

// Decides whether a key-down is followed by a character event: only for the
// special characters line feed, tab, escape, carriage return, enter and
// delete of a key that is not a plain character. Delete becomes a backspace
// (8), carriage return and enter a line feed (10); the others keep their
// character. True when there is a character event, made ready in `character`
// (built over the same NSEvent).
bool PrepareCharacterEvent(const IKeyEvent& keyEvent, COSXDummyCharKeyEvent& character);

} // namespace Orrin::GUI::Private
