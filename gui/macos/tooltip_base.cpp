/*
 * Registers tool-tip rectangles with native views and answers the platform's request for a text
 * when a tip is due. Each area has an Objective-C owner object; the callback of its class gets the
 * area back as user data and calls RequestText, which checks the point and reads the text. Areas
 * may be added before there is an owner widget: Attach sets m_owner and connects them, and from
 * then on size, position and shown events run Update, which replaces the rectangle. Disconnecting
 * finds views and listeners through m_owner, so that must stay set until every area is
 * disconnected.
 */
#include "gui/macos/tooltip_base.h"

#include "core/system/objc_classes.h"
#include "gui/light_widget.h"
#include "gui/light_widget_coordinates.h"
#include "gui/native_conversions.h"
#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/widget.h"
#include "gui/window.h"

namespace Orrin::GUI::Widgets {

using Private::Selector;

namespace {

id StringForToolTip(id, SEL, id view, NSInteger, NSPoint point, void* userData)
{
    return userData ? static_cast<CTooltipBase::TTArea*>(userData)->RequestText(view, point) : nil;
}

Class OwnerClass()
{
    // Runs once per process, and a failure is remembered as well. A class already registered under
    // the name is taken over instead of being made again.
    static const Class made = [] {
        const std::unique_ptr<char[]> name(Private::MakeUniqueObjCClassName(CTooltipBase::kOwnerClassName));
        if (Class cls = Private::FindObjCClass(name.get()))
            return cls;
        Class cls = Private::AllocateObjCClass(name.get(), nullptr);
        if (!cls)
            return Class(nullptr);
        class_addIvar(cls, CTooltipBase::kCallbackVariable, sizeof(void*), 3, "^v");
        // The encoding must match StringForToolTip: an object is returned, and after self and the
        // selector come the view, a 64-bit tag, a point of two doubles and the user data pointer.
        class_addMethod(cls, Selector("view:stringForToolTip:point:userData:"),
                        &StringForToolTip, "@@:@q{CGPoint=dd}^v");
        Private::RegisterObjCClass(cls);
        return cls;
    }();
    return made;
}

bool IsFlippedView(id view)
{
    return objc_msgSend<BOOL>(view, Selector("isFlipped"));
}

double ViewHeight(id view)
{
    return objc_msgSend<NSRect>(view, Selector("bounds")).size.height;
}

} // namespace

// Only prepares the area; nothing reaches a view or an event until Connect.
CTooltipBase::TTArea::TTArea(ILightWidget* widget, TextValue* text, bool owned, CTooltipBase* tooltip)
    : Core::TOwnership<TextValue>(text, owned), m_widget(widget), m_updateCommand(&TTArea::Update, this),
      m_tooltip(tooltip)
{
    if (Class cls = OwnerClass()) {
        m_ownerObject = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(cls), Selector("alloc")), Selector("init"));
        object_setInstanceVariable(m_ownerObject, kCallbackVariable, this);
    }
}

CTooltipBase::TTArea::~TTArea()
{
    // The rectangle goes first, since the view holds it with both the owner object and this area,
    // which are about to go.
    Disconnect(true);
    if (m_ownerObject) {
        object_setInstanceVariable(m_ownerObject, kCallbackVariable, nullptr);
        objc_release(m_ownerObject);
    }
}

id CTooltipBase::TTArea::HostView() const
{
    if (m_widget) {
        IWidget* host = m_widget->GetParentWidget();
        return host ? host->GetNativeHandle() : nil;
    }
    IWidget* owner = m_tooltip ? m_tooltip->m_owner : nullptr;
    return owner ? owner->GetNativeHandle() : nil;
}

void CTooltipBase::TTArea::RemoveTag()
{
    // -1 stands for no registered rectangle, so a repeated removal does nothing.
    if (m_tag == -1)
        return;
    if (id view = HostView())
        objc_msgSend<void, NSInteger>(view, Selector("removeToolTip:"), m_tag);
    m_tag = -1;
}

void CTooltipBase::TTArea::Connect()
{
    // A second pass would add the listener to each event twice.
    if (m_connected)
        return;
    // The owner is watched for light widgets too: in a view that is not flipped, the native y of a
    // rectangle depends on the view's height.
    if (IWidget* owner = m_tooltip ? m_tooltip->m_owner : nullptr) {
        owner->GetSizeChangedEventProvider().AddListener(&m_updateCommand);
        owner->GetNativePositionChangedEventProvider().AddListener(&m_updateCommand);
    }
    if (m_widget) {
        m_widget->GetSizeChangedEventProvider().AddListener(&m_updateCommand);
        m_widget->GetNativePositionChangedEventProvider().AddListener(&m_updateCommand);
        m_widget->GetShownEvent().AddListener(&m_updateCommand);
    }
    m_connected = true;
    Update();
}

void CTooltipBase::TTArea::Disconnect(bool release)
{
    if (m_connected) {
        RemoveTag();
        if (IWidget* owner = m_tooltip ? m_tooltip->m_owner : nullptr) {
            owner->GetSizeChangedEventProvider().RemoveListener(&m_updateCommand);
            owner->GetNativePositionChangedEventProvider().RemoveListener(&m_updateCommand);
        }
        if (m_widget) {
            m_widget->GetSizeChangedEventProvider().RemoveListener(&m_updateCommand);
            m_widget->GetNativePositionChangedEventProvider().RemoveListener(&m_updateCommand);
            m_widget->GetShownEvent().RemoveListener(&m_updateCommand);
        }
        m_connected = false;
    }
    // Destroy passes false and keeps the text, so that the area can be connected again to another
    // owner.
    if (release)
        Reset();
}

void CTooltipBase::TTArea::Update()
{
    // Removed before the checks, so each early return below leaves the area without a rectangle
    // rather than with an outdated one.
    RemoveTag();
    id view = nil;
    Core::C2DRectangle rect;
    if (m_widget) {
        IWidget* host = m_widget->GetParentWidget();
        if (!host)
            return;
        view = host->GetNativeHandle();
        rect = GetVisibleRectangle(*m_widget);
    } else {
        IWidget* owner = m_tooltip ? m_tooltip->m_owner : nullptr;
        if (!owner)
            return;
        view = owner->GetNativeHandle();
        rect = Core::C2DRectangle(Core::C2DPoint(0, 0), owner->GetSize());
    }
    // Nothing is registered for an area that is empty or scrolled out of sight; the next size,
    // position or shown event tries again.
    if (!view || rect.GetWidth() < 1 || rect.GetHeight() < 1)
        return;
    double y = rect.origin.y;
    if (!IsFlippedView(view))
        y = FlipRectY(y, static_cast<double>(rect.GetHeight()), ViewHeight(view));
    const NSRect native = NSMakeRect(rect.origin.x, y, rect.GetWidth(), rect.GetHeight());
    // The area itself is the user data, which StringForToolTip casts back.
    m_tag = objc_msgSend<NSInteger, NSRect, id, void*>(view, Selector("addToolTipRect:owner:userData:"), native,
                                                       m_ownerObject, this);
}

id CTooltipBase::TTArea::RequestText(id view, NSPoint nativePoint)
{
    double y = nativePoint.y;
    if (view && !IsFlippedView(view))
        y = FlipY(y, ViewHeight(view));
    Core::C2DPoint point(static_cast<int>(nativePoint.x), static_cast<int>(y));
    if (m_widget) {
        // The state is checked again, as the widget may have changed since its rectangle was
        // registered. The hit test takes a point relative to the widget: for one at (30, 20), the
        // point (35, 28) becomes (5, 8).
        const Core::C2DRectangle rect(m_widget->GetNativePosition(), m_widget->GetSize());
        if (!rect.Contains(point) || !m_widget->IsShown())
            return nil;
        const Core::C2DPoint local(point.x - rect.origin.x, point.y - rect.origin.y);
        if (!m_widget->HitTest(local))
            return nil;
    } else {
        IWidget* owner = m_tooltip ? m_tooltip->m_owner : nullptr;
        if (!owner || !owner->HitTest(point) || !owner->IsShown())
            return nil;
    }
    // An area without a text of its own falls back to the tooltip's default.
    const TextValue* text = Get() ? Get() : m_tooltip->m_defaultText.Get();
    return m_tooltip->StoreLastText(text ? text->GetValue() : nullptr);
}

CTooltipBase::CTooltipBase(TextValue* defaultText, int, bool owned)
    : m_defaultText(defaultText, owned), m_font(static_cast<CTFontRef>(nullptr))
{
}

CTooltipBase::~CTooltipBase()
{
    // The areas read m_owner while they disconnect, so they must go while the tooltip is still
    // whole.
    m_areas.clear();
    objc_release(m_lastText);
}

id CTooltipBase::StoreLastText(const char* text)
{
    // Only the latest string is held; each request lets go of the one before.
    objc_release(m_lastText);
    m_lastText = MakeNSString(text);
    return m_lastText;
}

// An area without a widget covers the whole owner and so counts for every widget. Asked with null,
// only such an area matches.
bool CTooltipBase::HasAreaFor(const ILightWidget* widget) const
{
    for (const auto& area : m_areas) {
        if (area->GetWidget() == widget || !area->GetWidget())
            return true;
    }
    return false;
}

void CTooltipBase::Attach(IWidget* owner)
{
    // Leaves the old owner while m_owner still names it; the new one is set only after that.
    Destroy();
    m_owner = owner;
    for (const auto& area : m_areas)
        area->Connect();
}

bool CTooltipBase::CreateIn(IWidgetBase* parent)
{
    if (!parent)
        return false;
    parent->SetMouseSensitive(true);
    auto* widget = dynamic_cast<ILightWidget*>(parent);
    // The target's own area first: areas of widgets inside it, added
    // before it opened, are then asked before it where they overlap.
    if (widget && !HasAreaFor(widget))
        m_areas.insert(m_areas.begin(), std::make_unique<TTArea>(widget, m_defaultText.Get(), false, this));
    // The area added above stays even when there is no owner yet and false is returned; HasAreaFor
    // keeps a later call from adding it twice.
    IWidget* owner = parent->GetParentWidget();
    if (!owner)
        return false;
    Attach(owner);
    return true;
}

bool CTooltipBase::Create(IWidget* parent)
{
    if (!parent)
        return false;
    parent->SetMouseSensitive(true);
    // The default text is passed as not owned, because m_defaultText already answers for its
    // lifetime.
    if (!HasAreaFor(nullptr))
        m_areas.insert(m_areas.begin(), std::make_unique<TTArea>(nullptr, m_defaultText.Get(), false, this));
    Attach(parent);
    return true;
}

bool CTooltipBase::CreateInWindow(IWindow* window)
{
    IWidget* content = window ? window->GetContent() : nullptr;
    return content ? Create(content) : false;
}

void CTooltipBase::Destroy()
{
    for (const auto& area : m_areas)
        area->Disconnect(false);
    // Cleared last, as Disconnect removes the listeners through it.
    m_owner = nullptr;
}

bool CTooltipBase::AddArea(ILightWidget& widget, TextValue* text, bool owned)
{
    widget.SetMouseSensitive(true);
    m_areas.push_back(std::make_unique<TTArea>(&widget, text, owned, this));
    // Without an owner the area only waits in the list until Attach connects it.
    if (m_owner)
        m_areas.back()->Connect();
    return true;
}

} // namespace Orrin::GUI::Widgets
