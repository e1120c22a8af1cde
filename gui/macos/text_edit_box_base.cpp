/*
 * Ties an NSTextField subclass made at run time to a box object, so that the field's editing
 * notifications and key equivalents reach C++. The functions installed in the class find the box
 * through a variable of the view, let the superclass handle the notification, and call the box's
 * handlers, which carry text from the field to the value. Text travels the other way through
 * Invalidate, which the value's change event runs. Two flags are shared along these paths:
 * m_edited decides whether the end of editing writes the value, and m_refreshing stops one refresh
 * from starting inside another.
 */
#include "gui/macos/text_edit_box_base.h"

#include <cstring>
#include <memory>

#include "gui/cursor.h"
#include "gui/cursor_type.h"
#include "gui/macos/native_control_support.h"
#include "gui/native_conversions.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/virtual_key.h"
#include "platform/cocoa/ns_event.h"

namespace Orrin::GUI::Widgets {

using Private::AsNativeFontObject;
using Private::ClassReceiver;
using Private::COSXNativeNotificationEvent;
using Private::Selector;

namespace {

// Device-independent modifier bits, and the Command bit among them.
constexpr NSUInteger kDeviceIndependentFlags = 0xFFFF0000;
constexpr NSUInteger kCommandFlag = NSUInteger(1) << 20;

// Null equals only null, so a missing text and an empty one count as different.
bool SameText(const char* a, const char* b)
{
    if (!a || !b)
        return a == b;
    return std::strcmp(a, b) == 0;
}

} // namespace

// Plain functions with the signature the Objective-C runtime calls: the view, the selector, then
// the arguments. Being a friend of the box, the class can reach its private handlers.
class CTextEditBoxClassMethods
{
public:
    // Null before DoCreate has set the variable and after the destructor has cleared it, so
    // callers need a path that works without a box.
    static CTextEditBoxBase* Find(id self)
    {
        void* box = nullptr;
        object_getInstanceVariable(self, CTextEditBoxBase::kBoxVariable, &box);
        return static_cast<CTextEditBoxBase*>(box);
    }

    static void CallSuper(id self, SEL selector, id notification)
    {
        COSXNativeNotificationEvent event(self, selector, notification);
        if (CTextEditBoxBase* box = Find(self))
            box->DefaultProc(event);
        else
            event.CallSuper(class_getSuperclass(object_getClass(self)));
    }

    static void DidBeginEditing(id self, SEL selector, id notification)
    {
        // The box is looked up again after the superclass has run, so a box that was unbound
        // meanwhile is not called.
        CallSuper(self, selector, notification);
        if (CTextEditBoxBase* box = Find(self))
            box->OnBeginEditing();
    }

    static void DidChange(id self, SEL selector, id notification)
    {
        CTextEditBoxBase* box = Find(self);
        // Marked before the superclass runs, so that an end of editing set off from there would
        // already write the text.
        if (box)
            box->m_edited = true;
        CallSuper(self, selector, notification);
        if (box)
            box->OnTextChanged();
    }

    static void DidEndEditing(id self, SEL selector, id notification)
    {
        // NSTextField takes over the edited text in its own handling, so OnEndEditing must read
        // the field after it.
        CallSuper(self, selector, notification);
        if (CTextEditBoxBase* box = Find(self))
            box->OnEndEditing();
    }

    static BOOL PerformKeyEquivalent(id self, SEL selector, id event)
    {
        if (CTextEditBoxBase* box = Find(self))
            return box->PerformKeyEquivalent(self, selector, event);
        return SuperPerformKeyEquivalent(self, selector, event);
    }

    // Ends the search for a key equivalent in NSTextField's own implementation, or answers NO,
    // meaning not handled, when that class has none.
    static BOOL SuperPerformKeyEquivalent(id self, SEL selector, id event)
    {
        Class textField = objc_getClass("NSTextField");
        if (!textField || class_respondsToSelector(textField, selector) != YES)
            return NO;
        const objc_super super{self, textField};
        return objc_msgSendSuper<BOOL, id>(&super, selector, event);
    }
};

CTextEditBoxBase::CTextEditBoxBase(TextValue* value)
    : m_value(value),
      m_valueListener(&CTextEditBoxBase::Invalidate, this),
      m_textColor(GetSystemColor(0)),
      m_backgroundColor(GetSystemColor(1)),
      m_editBackgroundColor(GetSystemColor(1))
{
    if (m_value)
        m_value->GetValueChangedEvent().AddListener(&m_valueListener);
    std::unique_ptr<CCursor> cursor(CCursor::CreateSystemCursor(kCursorIBeam));
    SetCursor(cursor.get());
    SetSize(Core::C2DSize(75, 23));
    SetCanBecomeKeyView(true);
}

CTextEditBoxBase::~CTextEditBoxBase()
{
    // The value outlives the box, so a listener left behind would be called on a destroyed object.
    if (m_value)
        m_value->GetValueChangedEvent().RemoveListener(&m_valueListener);
    // The view may outlive the box for a moment; it must not find it.
    if (m_nativeHandle)
        object_setInstanceVariable(m_nativeHandle, kBoxVariable, nullptr);
    delete m_font;
    m_font = nullptr;
}

Class CTextEditBoxBase::CreateObjCClass(Class superclass, const char* className)
{
    Class cls = CWidget::CreateObjCClass(superclass, className);
    if (!cls)
        return nullptr;
    using M = CTextEditBoxClassMethods;
    class_addMethod(cls, Selector("textDidBeginEditing:"), &M::DidBeginEditing, "v@:@");
    class_addMethod(cls, Selector("textDidChange:"), &M::DidChange, "v@:@");
    class_addMethod(cls, Selector("textDidEndEditing:"), &M::DidEndEditing, "v@:@");
    class_addMethod(cls, Selector("performKeyEquivalent:"), &M::PerformKeyEquivalent, "c@:@");
    // Variables can be added only until the class is registered, which CreateNativeView does after
    // this returns. The alignment is given as a power of two: 3 means 8 bytes, enough for a
    // pointer.
    class_addIvar(cls, kBoxVariable, sizeof(void*), 3, "^v");
    return cls;
}

bool CTextEditBoxBase::DoCreate(IWidget* parent)
{
    if (!CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSTextField"),
                          "CTextEditBoxBase"))
        return false;
    id field = LiveView();
    // The box is bound only after CreateNativeView has finished, so notifications sent while the
    // view is being made go to the superclass alone.
    object_setInstanceVariable(field, kBoxVariable, this);
    if (m_bordered)
        objc_msgSend<void, BOOL>(field, Selector("setBordered:"), YES);
    if (m_font)
        objc_msgSend<void, id>(field, Selector("setFont:"), AsNativeFontObject(m_font));
    SendColor("setTextColor:", m_textColor);
    SendColor("setBackgroundColor:", m_backgroundColor);
    objc_msgSend<void, BOOL>(field, Selector("setBordered:"), m_bordered ? YES : NO);
    objc_msgSend<void, BOOL>(objc_msgSend<id>(field, Selector("cell")), Selector("setScrollable:"), YES);
    Private::SendText(field, "setStringValue:", m_value ? m_value->GetValue() : nullptr);
    // The text just placed came from the value; it is no edit to be written back.
    m_edited = false;
    return true;
}

void CTextEditBoxBase::Invalidate()
{
    CWidget::Invalidate();
    // A change raised while the field is being set returns here instead of recursing.
    if (m_refreshing)
        return;
    m_refreshing = true;
    const char* text = m_value ? m_value->GetValue() : nullptr;
    // An equal text is left alone. When the user types "ab", OnTextChanged stores "ab", and the
    // value's change event then finds the same text here, so the field is not reset under the
    // caret.
    if (!SameText(FieldText(), text))
        Private::SendText(LiveView(), "setStringValue:", text);
    m_refreshing = false;
}

// The characters belong to the platform's string, so callers use the pointer at once and do not
// keep it.
const char* CTextEditBoxBase::FieldText() const
{
    id string = objc_msgSend<id>(LiveView(), Selector("stringValue"));
    return string ? objc_msgSend<const char*>(string, Selector("UTF8String")) : nullptr;
}

void CTextEditBoxBase::SendColor(const char* setter, uint32_t rgb)
{
    // Without a view the colour stays in its member, and DoCreate sends it later.
    if (!LiveView())
        return;
    id color = MakeNSColor(rgb);
    objc_msgSend<void, id>(LiveView(), Selector(setter), color);
    objc_release(color);
}

void CTextEditBoxBase::SetBordered(bool bordered)
{
    // Before creation only the member matters, as a message to nil does nothing; DoCreate applies
    // it.
    m_bordered = bordered;
    objc_msgSend<void, BOOL>(LiveView(), Selector("setBordered:"), bordered ? YES : NO);
}

void CTextEditBoxBase::SetTextColor(uint32_t rgb)
{
    if (rgb == m_textColor)
        return;
    m_textColor = rgb;
    SendColor("setTextColor:", rgb);
}

void CTextEditBoxBase::SetBackgroundColor(uint32_t rgb)
{
    if (rgb == m_backgroundColor)
        return;
    m_backgroundColor = rgb;
    SendColor("setBackgroundColor:", rgb);
}

void CTextEditBoxBase::SetFont(const Graphics::IFont& font)
{
    delete m_font;
    m_font = font.Clone();
    objc_msgSend<void, id>(LiveView(), Selector("setFont:"), AsNativeFontObject(m_font));
}

Graphics::IFont* CTextEditBoxBase::GetFont()
{
    id fieldFont = AsNSFont(objc_msgSend<id>(LiveView(), Selector("font")));
    // A new wrapper is made only when the field shows another font object than the one held. The
    // box owns the result, and a later call may replace it, so callers should not keep the
    // pointer. The cast works because NSFont and CTFont are interchangeable.
    if (fieldFont && (!m_font || AsNativeFontObject(m_font) != fieldFont)) {
        delete m_font;
        m_font = new Graphics::CFont(
            static_cast<CTFontRef>(static_cast<const void*>(objc_retain(fieldFont))));
    }
    return m_font;
}

void CTextEditBoxBase::SelectText()
{
    objc_msgSend<void, id>(LiveView(), Selector("selectText:"), nil);
}

void CTextEditBoxBase::OnBeginEditing()
{
    if (m_value)
        m_value->BeginCapture();
}

void CTextEditBoxBase::OnTextChanged()
{
    // With change on type off nothing is written here; m_edited stays set, and OnEndEditing writes
    // the final text.
    if (m_changeOnType && m_value)
        m_value->SetValue(FieldText());
}

void CTextEditBoxBase::OnEndEditing()
{
    if (m_value) {
        if (m_edited) {
            m_edited = false;
            // Gives the write below an open capture when editing ended without one.
            if (!m_value->IsCapturing())
                m_value->BeginCapture();
            m_value->SetValue(FieldText());
        }
        m_value->EndCapture();
    }
    // Ending the edit counts as losing the keyboard focus.
    if (HasFocus())
        SetFocusFlag(false);
}

BOOL CTextEditBoxBase::PerformKeyEquivalent(id self, SEL selector, id event)
{
    const NSUInteger flags = objc_msgSend<NSUInteger>(event, Selector("modifierFlags"));
    // Command must be the only modifier. Command+C gives 0x100000 and matches; with Shift it is
    // 0x120000 and goes to NSTextField instead.
    if (HasFocus() && (flags & kDeviceIndependentFlags) == kCommandFlag) {
        id characters = objc_msgSend<id>(event, Selector("charactersIgnoringModifiers"));
        const char* key = characters ? objc_msgSend<const char*>(characters, Selector("UTF8String")) : nullptr;
        const char* action = nullptr;
        if (SameText(key, "x"))
            action = "cut:";
        else if (SameText(key, "c"))
            action = "copy:";
        else if (SameText(key, "v"))
            action = "paste:";
        else if (SameText(key, "a"))
            action = "selectAll:";
        if (action) {
            id application = objc_msgSend<id>(ClassReceiver("NSApplication"), Selector("sharedApplication"));
            // With a nil target the application looks for a handler from the first responder on,
            // so the action reaches whatever is editing the text. The result tells whether one
            // took it.
            return objc_msgSend<BOOL, SEL, id, id>(application, Selector("sendAction:to:from:"), Selector(action), nil,
                                                   self);
        }
    }
    return CTextEditBoxClassMethods::SuperPerformKeyEquivalent(self, selector, event);
}

void CTextEditBoxBase::OnNativeEvent(Private::COSXNativeNSEvent& event)
{
    CWidget::OnNativeEvent(event);
    id nsEvent = event.GetNSEvent();
    // Waiting for the release gives one notification per press, however long the key repeats.
    if (nsEvent && objc_msgSend<NSEventType>(nsEvent, Selector("type")) == NSEventTypeKeyUp &&
        GetVirtualKey(nsEvent) == Keys::kEnter)
        m_enterEvent.Notify();
}

} // namespace Orrin::GUI::Widgets
