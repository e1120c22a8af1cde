/*
 * Adapts an application's widget to the skin's light widgets. Drawing, hit tests and sizes pass
 * through the graphics object to the widget's view, while mouse and keyboard events pass through
 * two handlers that fall back to the base widget's targets. These parts share one raw pointer to
 * the widget, which the wrapper owns. At link time Execute lends the widget a log, publishes the
 * host widget under a temporary name, connects, and then undoes both.
 * DeclareCustomWidgetRequirements makes the same connection once on a throwaway wrapper, just for
 * the lookups it causes.
 */
#include "actions/gui/custom_widget_wrapper.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <cairo.h>

#include "core/runtime/dynamic_object.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "datamodel/wrappers/skin_model.h"
#include "graphics/cairo_glue.h"
#include "graphics/draw_surface.h"
#include "gui/widget.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

namespace {

// This name is in the object dictionary just while Execute connects the widget, so a widget that
// wants its host must look it up from inside Connect.
constexpr const char* kCurrentWidgetName = "orrinUI.current_widget";

} // namespace

// ------------------------------------------------------------------ graphics

void CCustomWidgetGraphics::Draw(Graphics::IDrawSurface& surface)
{
    ICustomWidgetView* view = GetView();
    auto context = static_cast<CGContextRef>(surface.GetMember(Graphics::kDrawSurfaceNativeContextMember));
    // Leaving here, before BeginNativeDrawing, keeps the begin and end calls paired.
    if (!view || !context)
        return;
    surface.BeginNativeDrawing();
    // Saving the state confines the transform and clip applied below, and whatever the view
    // changes, to this one draw.
    CGContextSaveGState(context);
    if (auto* cr = static_cast<cairo_t*>(surface.GetMember(Graphics::kDrawSurfaceCairoContextMember)))
    {
        // The view draws straight into the native context, so the transform and clip held by cairo
        // have to be copied there first; otherwise the view would ignore them.
        Graphics::ApplyCairoTransformToNativeContext(cr, context);
        Graphics::ApplyCairoClipToNativeContext(cr, context);
    }
    // Both scales are fixed at 1, so scaling reaches the view through the context's transform
    // alone.
    view->Draw(context, 1, 1);
    CGContextRestoreGState(context);
    surface.EndNativeDrawing();
}

bool CCustomWidgetGraphics::HitTest(const Core::C2DPoint& point)
{
    ICustomWidgetView* view = GetView();
    return view && view->HitTest(point.x, point.y);
}

bool CCustomWidgetGraphics::IsTransparent()
{
    ICustomWidgetView* view = GetView();
    // Without a view nothing is painted, so the area counts as transparent, just as HitTest
    // reports no hit.
    return !view || view->IsTransparent();
}

void CCustomWidgetGraphics::SetSize(const Core::C2DSize& size)
{
    if (ICustomWidgetView* view = GetView())
    {
        // The view is not given a negative size: -5 by 30 arrives as 0 and 30.
        view->SetWidth(std::max(size.width, 0));
        view->SetHeight(std::max(size.height, 0));
    }
    C2DGraphicsBase::SetSize(size);
}

// --------------------------------------------------------------------- mouse

// Each event goes to the widget first and on to the usual target unless the
// widget consumed it.
#define ORRIN_CUSTOM_MOUSE_EVENT(Name, Event)                                                                        \
    void CCustomWidgetMouseHandler::Name(const Event& e)                                                            \
    {                                                                                                                \
        ICustomWidgetMouse* mouse = GetMouse();                                                                      \
        if (!mouse || !mouse->Name(e))                                                                               \
            GUI::CMouseTarget::Name(e);                                                                              \
    }

// The macro serves the events whose handler returns nothing; the widget's answer then decides just
// whether the usual target is called. Left double click and drag return a bool and are written out
// below.
ORRIN_CUSTOM_MOUSE_EVENT(OnLeftButtonDown, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnLeftButtonUp, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnLeftClick, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnRightButtonDown, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnRightButtonUp, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnRightClick, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnRightDoubleClick, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnMouseEnter, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnMouseMove, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnMouseOver, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnMouseLeave, GUI::IMouseEvent)
ORRIN_CUSTOM_MOUSE_EVENT(OnMouseWheel, GUI::IMouseWheelEvent)

#undef ORRIN_CUSTOM_MOUSE_EVENT

bool CCustomWidgetMouseHandler::OnLeftDoubleClick(const GUI::IMouseEvent& e)
{
    ICustomWidgetMouse* mouse = GetMouse();
    if (mouse && mouse->OnLeftDoubleClick(e))
        return true;
    // The usual target's own answer is returned, so the caller still learns whether the event was
    // handled when the widget declined it.
    return GUI::CMouseTarget::OnLeftDoubleClick(e);
}

bool CCustomWidgetMouseHandler::OnMouseDrag(const GUI::IMouseEvent& e)
{
    ICustomWidgetMouse* mouse = GetMouse();
    if (mouse && mouse->OnMouseDrag(e))
        return true;
    return GUI::CMouseTarget::OnMouseDrag(e);
}

// ------------------------------------------------------------------ keyboard

void CCustomWidgetKeyboardHandler::OnKeyDown(const GUI::IKeyEvent& e)
{
    ICustomWidgetKeyboard* keyboard = GetKeyboard();
    if (!keyboard || !keyboard->OnKeyDown(e))
        GUI::CKeyboardTarget::OnKeyDown(e);
}

void CCustomWidgetKeyboardHandler::OnKeyUp(const GUI::IKeyEvent& e)
{
    ICustomWidgetKeyboard* keyboard = GetKeyboard();
    if (!keyboard || !keyboard->OnKeyUp(e))
        GUI::CKeyboardTarget::OnKeyUp(e);
}

bool CCustomWidgetKeyboardHandler::WantsKey(const GUI::IKeyEvent& e)
{
    // A widget with a keyboard handler decides alone: its refusal is final and the usual target is
    // not asked, unlike in OnKeyDown and OnKeyUp.
    if (ICustomWidgetKeyboard* keyboard = GetKeyboard())
        return keyboard->ClaimsKey(e);
    return GUI::CKeyboardTarget::WantsKey(e);
}

void CCustomWidgetKeyboardHandler::OnFocusGained(const GUI::IEvent& e)
{
    // Focus changes can't be consumed, so the widget and the usual target both hear of them.
    if (ICustomWidgetKeyboard* keyboard = GetKeyboard())
        keyboard->OnFocusGained();
    GUI::CKeyboardTarget::OnFocusGained(e);
}

void CCustomWidgetKeyboardHandler::OnFocusLost(const GUI::IEvent& e)
{
    if (ICustomWidgetKeyboard* keyboard = GetKeyboard())
        keyboard->OnFocusLost();
    GUI::CKeyboardTarget::OnFocusLost(e);
}

// ------------------------------------------------------------------- wrapper

CCustomWidgetWrapper::CCustomWidgetWrapper(ICustomWidget* widget)
    : m_widget(widget), m_graphics(widget), m_mouseHandler(widget, CLightWidget::GetMouseTarget()),
      m_keyboardHandler(widget, CLightWidget::GetKeyboardTarget())
{
    // The handlers were given the base class's targets through qualified calls. The overrides
    // return the handlers themselves, which would make each handler its own fallback.
    AttachToContainer();
}

CCustomWidgetWrapper::~CCustomWidgetWrapper()
{
    // The body runs before the members are destroyed, so the graphics and handlers still exist
    // here. The widget is declared first and therefore goes last, after the parts that point to
    // it.
    DetachFromContainer();
}

void CCustomWidgetWrapper::Disconnect()
{
    if (m_widget)
        m_widget->Disconnect();
}

void CCustomWidgetWrapper::Invalidate(int x, int y, int width, int height)
{
    InvalidateRect(Core::C2DRectangle(x, y, width, height));
}

void CCustomWidgetWrapper::UpdateSize()
{
    ICustomWidgetView* view = m_widget ? m_widget->GetView() : nullptr;
    if (!view)
        return;
    const Core::C2DSize current = m_graphics.GetSize();
    int width = view->GetWidth();
    int height = view->GetHeight();
    // A negative value keeps the current extent: with 120 by 40 now and a view reporting -1 and
    // 60, the result is 120 by 60.
    if (width < 0)
        width = current.width;
    if (height < 0)
        height = current.height;
    // This goes through the overridden SetSize, so the view is told the final size, including an
    // extent it left open.
    m_graphics.SetSize(Core::C2DSize(width, height));
}

// -------------------------------------------------------------------- link

CCustomWidgetConnect::CCustomWidgetConnect(CSkinModelFactory& factory, CCustomWidgetWrapper& wrapper)
    : m_model(factory), m_objects(factory.GetModel() ? factory.GetModel()->GetAllObjects() : nullptr),
      m_factory(&factory), m_wrapper(wrapper)
{
}

bool CCustomWidgetConnect::Execute()
{
    ICustomWidget* widget = m_wrapper.GetCustomWidget();
    if (!widget)
        return false;
    bool published = false;
    if (GUI::IWidget* host = m_wrapper.GetParentWidget(); host && m_objects)
    {
        auto* object = new Runtime::CDynamicObject;
        object->AddMember(new Core::TOwnership<GUI::IWidget>(host, false), Runtime::GetInterfaceGUID<GUI::IWidget>());
        // A name still taken refuses (and deletes) the new object; it is then
        // not ours to remove.
        published = m_objects->Add(kCurrentWidgetName, object, true);
    }
    Core::IMessageLog* previous = widget->SetLog(m_factory != nullptr ? m_factory->GetLog() : nullptr);
    m_factory = nullptr;
    // The connection lives on this stack frame. A widget may keep the notifier, which is the
    // wrapper, but not a reference to the connection itself.
    CLinkGuiConnect connect(m_model, m_wrapper);
    std::vector<std::string> found;
    std::vector<std::string> missed;
    bool connected = false;
    {
        // The collector is confined to this block. Its lists are taken out before it is destroyed,
        // so the reports made further down can't land in it again.
        CFoundIdentifiers lookups;
        connected = widget->Connect(connect);
        found = std::move(lookups.Get());
        missed = lookups.GetMissed();
    }
    widget->SetLog(previous);
    // Removed just when this call added it; an entry that already held the name stays.
    if (published)
        m_objects->Remove(kCurrentWidgetName);
    // The host widget is published for the connection only: it is not followed.
    for (const std::string& identifier : found)
        if (identifier != kCurrentWidgetName)
            CFoundIdentifiers::Found(identifier.c_str());
    // Misses are passed on unfiltered, so a lookup of the host's name when none was published is
    // reported too.
    for (const std::string& identifier : missed)
        CFoundIdentifiers::Missed(identifier.c_str());
    return connected;
}

bool DeclareCustomWidgetRequirements(CSkinModelFactory& factory, ICustomWidget* widget)
{
    if (!widget)
        return false;
    // The wrapper takes ownership at once, so the widget is deleted on leaving the function, and
    // it also serves as the notifier during Connect.
    CCustomWidgetWrapper wrapper(widget);
    Core::IMessageLog* previous = widget->SetLog(nullptr);
    CPreProGuiConnect connect(factory, wrapper);
    // The result is ignored because the pass exists for the lookups; the function returns true
    // even if the widget reports failure.
    widget->Connect(connect);
    widget->Disconnect();
    widget->SetLog(previous);
    return true;
}

} // namespace Orrin::AppEngine
