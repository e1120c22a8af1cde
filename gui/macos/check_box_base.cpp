/*
 * Wraps an NSButton that holds the checked state itself, while the title and the push-like choice
 * are also kept in members. Checked state therefore exists only once the view does, whereas
 * SetPushLike may come earlier because DoCreate runs ApplyStyle. Clicks arrive through the action
 * target and the click command at HandleClick.
 */
#include "gui/macos/check_box_base.h"

#include "gui/macos/native_control_support.h"
#include "gui/native_classes.h"
#include "gui/objc_support.h"

namespace Orrin::GUI::Widgets {

using Private::Selector;

CCheckBoxBase::CCheckBoxBase() : m_clickCommand(&CCheckBoxBase::HandleClick, this)
{
    m_actionTarget = CreateActionTarget(&m_clickCommand);
    SetSize(Core::C2DSize(18, 18));
    SetCanBecomeKeyView(true);
}

CCheckBoxBase::~CCheckBoxBase()
{
    objc_release(m_actionTarget);
    m_actionTarget = nil;
}

bool CCheckBoxBase::DoCreate(IWidget* parent)
{
    CreateNativeView(parent ? parent->GetNativeHandle() : nil, objc_getClass("NSButton"), "CCheckBoxBase");
    id button = LiveView();
    // With no mixed state, a click moves the state between 0 and 1 only.
    objc_msgSend<void, BOOL>(button, Selector("setAllowsMixedState:"), NO);
    ApplyStyle();
    objc_msgSend<void, SEL>(button, Selector("setAction:"), Selector("onAction:"));
    objc_msgSend<void, id>(button, Selector("setTarget:"), m_actionTarget);
    Invalidate();
    return LiveView() != nullptr;
}

void CCheckBoxBase::ApplyStyle()
{
    id button = LiveView();
    // The bezel style is sent for the push form only.
    if (m_pushLike) {
        objc_msgSend<void, NSUInteger>(button, Selector("setButtonType:"), 1);
        objc_msgSend<void, NSUInteger>(button, Selector("setBezelStyle:"), 1);
    } else {
        objc_msgSend<void, NSUInteger>(button, Selector("setButtonType:"), 3);
    }
}

void CCheckBoxBase::SetPushLike(bool pushLike)
{
    m_pushLike = pushLike;
    ApplyStyle();
}

void CCheckBoxBase::SetText(const char* text)
{
    m_title.Set(text);
    Private::SendText(LiveView(), "setTitle:", m_title.GetString());
}

bool CCheckBoxBase::IsChecked() const
{
    // Without a view the message goes to nil and answers 0, so the box reads as unchecked.
    return objc_msgSend<NSInteger>(LiveView(), Selector("state")) == 1;
}

void CCheckBoxBase::SetChecked(bool checked)
{
    // Setting the state sends no action, so neither the handler nor the clicked event runs.
    objc_msgSend<void, NSInteger>(LiveView(), Selector("setState:"), checked ? 1 : 0);
}

void CCheckBoxBase::HandleClick()
{
    // A null handler is allowed; the event is raised all the same.
    if (IButtonEventsHandler* handler = GetButtonEventsHandler())
        handler->OnClicked();
    m_clickedEvent.Notify();
}

} // namespace Orrin::GUI::Widgets
