/*
 * Wraps an NSButton whose title, font, default flag and enabled state are kept in members, so they
 * can be set before the native view exists; DoCreate then applies them. A click travels from the
 * native button's action to the action target, through the click command to HandleClick, which
 * runs the hook and raises the event.
 */
#include "gui/macos/button.h"

#include "graphics/default_fonts.h"
#include "gui/macos/native_control_support.h"
#include "gui/native_classes.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"

namespace Orrin::GUI::Widgets {

using Private::AsNativeFontObject;
using Private::Selector;

CButton::CButton() : m_clickCommand(&CButton::HandleClick, this)
{
    // Owned here until the destructor: a native control does not retain its target, so this
    // reference keeps it alive.
    m_actionTarget = CreateActionTarget(&m_clickCommand);
    SetSize(Core::C2DSize(80, 25));
    SetCanBecomeKeyView(true);
}

CButton::~CButton()
{
    delete m_font;
    m_font = nullptr;
    objc_release(m_actionTarget);
    m_actionTarget = nil;
}

bool CButton::DoCreate(IWidget* parent)
{
    CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSButton"), "CButton");
    id button = LiveView();
    objc_msgSend<void, NSUInteger>(button, Selector("setBezelStyle:"), 1);
    if (m_font) {
        objc_msgSend<void, id>(button, Selector("setFont:"), AsNativeFontObject(m_font));
        // This replaces the bezel style 1 set above; a font of the default size keeps it.
        if (Private::DiffersFromDefaultFontSize(*m_font))
            objc_msgSend<void, NSUInteger>(button, Selector("setBezelStyle:"), 2);
    }
    objc_msgSend<void, BOOL>(button, Selector("setAllowsMixedState:"), NO);
    objc_msgSend<void, NSUInteger>(button, Selector("setButtonType:"), 0);
    objc_msgSend<void, SEL>(button, Selector("setAction:"), Selector("onAction:"));
    objc_msgSend<void, id>(button, Selector("setTarget:"), m_actionTarget);
    Private::SendText(button, "setTitle:", m_title.GetString());
    // Has an effect only if the view is already in a window; otherwise just the stored flag
    // remains.
    if (m_default)
        SetDefault(true);
    objc_msgSend<void, BOOL>(button, Selector("setEnabled:"), m_enabled ? YES : NO);
    return LiveView() != nullptr;
}

void CButton::SetText(const char* text)
{
    m_title.Set(text);
    Private::SendText(LiveView(), "setTitle:", m_title.GetString());
}

void CButton::SetFont(const Graphics::IFont& font)
{
    delete m_font;
    m_font = font.Clone();
    objc_msgSend<void, id>(LiveView(), Selector("setFont:"), AsNativeFontObject(m_font));
}

Graphics::IFont* CButton::GetFont()
{
    // The clone is kept but not sent to an existing view. When made before creation, it is applied
    // by DoCreate like a font that was set. The result is null if there is no default font either.
    if (!m_font)
        if (const Graphics::IFont* defaultFont = Graphics::GetDefaultFont())
            m_font = defaultFont->Clone();
    return m_font;
}

void CButton::SetDefault(bool isDefault)
{
    m_default = isDefault;
    id button = LiveView();
    id window = button ? objc_msgSend<id>(button, Selector("window")) : nil;
    if (!window)
        return;
    // The window records its default button as a cell, so the cell is what gets set and compared.
    id cell = objc_msgSend<id>(button, Selector("cell"));
    if (isDefault)
        objc_msgSend<void, id>(window, Selector("setDefaultButtonCell:"), cell);
    else if (objc_msgSend<id>(window, Selector("defaultButtonCell")) == cell)
        objc_msgSend<void, id>(window, Selector("setDefaultButtonCell:"), nil);
}

void CButton::Click()
{
    // Goes through the native action, so the click command and HandleClick run as usual.
    objc_msgSend<void, id>(LiveView(), Selector("performClick:"), nil);
}

void CButton::HandleClick()
{
    // The hook must leave the button alive, as the event member is used right after it.
    OnClicked();
    m_clickedEvent.Notify();
}

} // namespace Orrin::GUI::Widgets
