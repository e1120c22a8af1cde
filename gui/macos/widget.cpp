/*
 * Gives a framework widget an NSView of a class made at run time and turns the view's callbacks
 * into framework events. CreateNativeView makes or finds the class, binds a new view to the
 * widget, puts it in its parent and announces the creation; functions installed in the class find
 * the widget from the view. OnNativeEvent handles clicks, drags, keys and the wheel,
 * OnTrackingEvent moves and crossings; both share the button and mouse-over state and report to
 * the current mouse and keyboard targets. OnPaint lays a top-down drawing surface over the view's
 * context for the widget's graphics. m_nativeHandle is set only once the view has its parent.
 */
#include "gui/macos/widget.h"

#include <memory>

#include "core/system/objc_classes.h"
#include "datamodel/objects/model_work.h"
#include "graphics/adapted_cairo_surface.h"
#include "graphics/cairo_glue.h"
#include "graphics/draw_surface.h"
#include "core/graphics_2d.h"
#include "gui/cursor.h"
#include "gui/macos/osx_events.h"
#include "gui/macos/widget_adapter.h"
#include "gui/macos/window_base.h"
#include "gui/native_coordinates.h"
#include "gui/native_view.h"
#include "gui/objc_support.h"
#include "gui/virtual_key.h"
#include "gui/window.h"
#include "platform/cocoa/ca_layer.h"
#include "platform/cocoa/ns_event.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/ns_process_info.h"
#include "platform/coregraphics/cg_color_space.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::GUI {

using Private::ClassReceiver;
using Private::COSXKeyEvent;
using Private::COSXMouseEvent;
using Private::COSXNativeBoolEvent;
using Private::COSXNativeBoolReturnEvent;
using Private::COSXNativeDrawEvent;
using Private::COSXNativeEvent;
using Private::COSXNativeHitTestEvent;
using Private::COSXNativeNSEvent;
using Private::AddMethod;
using Private::Selector;

namespace {

// False for nil. The class is asked, so messages an object would merely forward do not count.
bool RespondsTo(id object, const char* selector)
{
    return object && class_respondsToSelector(object_getClass(object), Selector(selector)) == YES;
}

bool IsFlippedView(id view)
{
    return view && objc_msgSend<BOOL>(view, Selector("isFlipped")) == YES;
}

// The system's major version, asked once per process.
NSInteger SystemMajorVersion()
{
    static const NSInteger major = [] {
        id info = objc_msgSend<id>(ClassReceiver("NSProcessInfo"), Selector("processInfo"));
        // A system that cannot be asked counts as 0, and so fails every test for a newer version.
        if (!RespondsTo(info, "operatingSystemVersion"))
            return NSInteger(0);
        return objc_msgSend<NSOperatingSystemVersion>(info, Selector("operatingSystemVersion")).majorVersion;
    }();
    return major;
}

// A native rectangle of the view as a whole-number framework rectangle.
Core::C2DRectangle ToFrameworkRect(id view, const NSRect& rect, double viewHeight)
{
    // Every length is rounded before the flip, so y is worked out from the same whole height the
    // rectangle gets.
    const int x = RoundNativeLength(rect.origin.x);
    const int width = RoundNativeLength(rect.size.width);
    const int height = RoundNativeLength(rect.size.height);
    int y = RoundNativeLength(rect.origin.y);
    if (!IsFlippedView(view))
        y = FlipRectY(y, height, RoundNativeLength(viewHeight));
    return Core::C2DRectangle(x, y, width, height);
}

} // namespace

// The functions the runtime calls for the view. A view can be without its widget, for example when
// CreateNativeView unbinds it for want of a parent, so each one has an answer for that case.
class CWidgetClassMethods
{
public:
    // Null also when the view belongs to a widget of another kind than CWidget.
    static CWidget* Find(id view) { return dynamic_cast<CWidget*>(GetWidgetFromNativeHandle(view)); }

    static void DrawRect(id self, SEL selector, CGRect rect)
    {
        if (CWidget* widget = Find(self)) {
            COSXNativeDrawEvent event(self, selector, rect);
            widget->OnPaint(event);
        }
    }

    // The platform need not draw what lies behind a view that answers YES, so the answer has to
    // agree with OnPaint, which fills the ground of a widget that is not transparent.
    static BOOL IsOpaque(id self, SEL selector)
    {
        if (CWidget* widget = Find(self))
            return widget->IsTransparent() ? NO : YES;
        COSXNativeBoolReturnEvent event(self, selector);
        event.CallSuper(class_getSuperclass(object_getClass(self)));
        return event.GetResult();
    }

    // On major versions above 10 the layer is asked for contents of 8 bits per channel before
    // drawing. The superclass runs in every case, with or without a widget.
    static void ViewWillDraw(id self, SEL selector)
    {
        if (Find(self) && SystemMajorVersion() > 10) {
            id layer = objc_msgSend<id>(self, Selector("layer"));
            if (RespondsTo(layer, "setContentsFormat:"))
                objc_msgSend<void, id>(layer, Selector("setContentsFormat:"),
                                       static_cast<id>(const_cast<void*>(
                                           static_cast<const void*>(kCAContentsFormatRGBA8Uint))));
        }
        COSXNativeEvent event(self, selector);
        event.CallSuper(class_getSuperclass(object_getClass(self)));
    }

    // YES lets the click that activates the window also act on the widget, instead of being spent
    // on the activation.
    static BOOL AcceptsFirstMouse(id self, SEL, id)
    {
        return GetWidgetFromNativeHandle(self) ? YES : NO;
    }
};

// The widget starts with its own two targets. The first-responder methods compare against their
// addresses to tell whether others have been put in their place.
CWidget::CWidget() : m_eventsHandler(*this), m_mouseTarget(*this), m_keyboardTarget(*this)
{
    m_cursor.reset(CCursor::CreateSystemCursor(0));
}

CWidget::~CWidget()
{
    ReleaseAttachedObject();
}

bool CWidget::DoCreateIn(IWidgetBase* parent)
{
    IWidget* widget = parent ? parent->GetParentWidget() : nullptr;
    if (!widget)
        return false;
    // Recorded before Create, so that code running during the creation can already ask for it. The
    // parent may be a widget without a view; the view itself is made in the parent widget found
    // above.
    SetCreationParent(parent);
    return Create(widget);
}

bool CWidget::DoCreateInWindow(IWindow* window)
{
    // While the view goes the window would take it as its content.
    if (!window || m_viewGoing)
        return false;
    bool created = false;
    IWidget* content = window->GetContent();
    // Shown in this window already: the new view takes the old one's place,
    // which may be freed as it goes.
    if (content == static_cast<IWidget*>(this)) {
        Destroy();
        content = window->GetContent();
    }
    // A window whose content widget went shows a plain view: the widget is
    // made in it all the same.
    if (!content)
        if (id nsWindow = AsNSWindow(window->GetNativeHandle()))
            content = CWidgetAdapter::GetWidgetForView(objc_msgSend<id>(nsWindow, Selector("contentView")));
    if (content) {
        // As content the widget begins at the window's origin, whatever position it had elsewhere.
        m_position = Core::C2DPoint(0, 0);
        created = Create(content);
    }
    // Shown again in a window that owns it, it stays the window's to delete.
    auto* base = dynamic_cast<CWindowBase*>(window);
    // Done even when no view could be made: the window has its content then, and only the result
    // tells of the failure.
    window->SetContent(this, base && base->OwnsContent(this));
    return created;
}

bool CWidget::CreateNSView(IWidget* parent)
{
    return CreateNSViewIn(parent ? parent->GetNativeHandle() : nil);
}

// Plain widgets build on NSView; controls call CreateNativeView with their own Cocoa class, as the
// text edit box does with NSTextField.
bool CWidget::CreateNSViewIn(id parentView)
{
    return CreateNativeView(parentView, objc_getClass("NSView"), "CWidget");
}

// Makes the view in a fixed order: class, frame, binding, parent, handle, events. True means that
// the view is still there at the end; a refusal in OnCreate, or a handler that destroys the
// widget, gives false.
bool CWidget::CreateNativeView(id parentView, Class cocoaClass, const char* baseName)
{
    // Asked by what the going of the current view runs: refused, as that
    // teardown would forget the new view still bound.
    if (m_viewGoing)
        return false;
    // Inside the view it replaces: gone with it.
    if (m_nativeHandle && parentView &&
        (parentView == m_nativeHandle ||
         objc_msgSend<BOOL, id>(parentView, Selector("isDescendantOf:"), m_nativeHandle) == YES))
        return false;
    if (m_nativeHandle)
        Destroy();
    const Core::C2DPoint position = GetNativePosition();
    const Core::C2DSize size = GetSize();

    // The name comes from the base name and the Cocoa class, so widgets with the same pair share
    // one class. The first of them builds it through its own CreateObjCClass, and the rest find it
    // registered.
    std::unique_ptr<char[]> name(Private::MakeObjCSubclassName(baseName, cocoaClass));
    Class cls = Private::FindObjCClass(name.get());
    if (!cls) {
        cls = CreateObjCClass(cocoaClass, name.get());
        if (!cls || !Private::RegisterObjCClass(cls))
            return false;
    }
    parentView = AsNSView(parentView);

    NSRect frame{{static_cast<CGFloat>(position.GetX()), static_cast<CGFloat>(position.GetY())},
                 {static_cast<CGFloat>(size.GetWidth()), static_cast<CGFloat>(size.GetHeight())}};
    // Framework positions count down from the top edge, while a parent that is not flipped counts
    // up from the bottom.
    if (parentView && !IsFlippedView(parentView))
        frame.origin.y = FlipRectY(frame.origin.y, frame.size.height,
                                   objc_msgSend<NSRect>(parentView, Selector("frame")).size.height);
    id view = class_createInstance(cls, 0);
    view = objc_msgSend<id, NSRect>(view, Selector("initWithFrame:"), frame);
    if (!view)
        return false;
    // Bound before the messages below, as those can already call the functions of the class, which
    // look for the widget.
    AttachWidgetToView(view, this);
    objc_msgSend<void, BOOL>(view, Selector("setWantsLayer:"), YES);
    id layer = objc_msgSend<id>(view, Selector("layer"));
    if (layer && objc_msgSend<BOOL, SEL>(layer, Selector("respondsToSelector:"), Selector("setDrawsAsynchronously:")))
        objc_msgSend<void, BOOL>(layer, Selector("setDrawsAsynchronously:"), YES);
    SetNativeViewHidden(view, m_visible);

    if (!parentView) {
        // Its dealloc must not reach a widget that never had it.
        AttachWidgetToView(view, nullptr);
        objc_release(view);
        return false;
    }
    // Kept so that IsTransparent can ask the Cocoa class directly, past the overrides installed
    // here.
    m_nativeSuperclass = cocoaClass;
    objc_msgSend<void, id>(parentView, Selector("addSubview:"), view);

    m_nativeHandle = view;
    // Once the view is the widget's: the widget's handler of the change
    // passes it on to the control's own only for its own view, and a
    // control created disabled would otherwise show enabled.
    SetNativeViewEnabled(view, m_enabled);
    m_currentWindow = GetOwningWindow();
    // Stops the window from managing cursor rectangles, which would otherwise change the cursor on
    // their own.
    if (m_currentWindow)
        objc_msgSend<void>(m_currentWindow, Selector("disableCursorRects"));
    SetOpacity(GetOpacity());

    BindToCurrentThread();
    AttachObservers();

    m_lastSize = GetRoundedFrameSize(view);
    UpdateFrame();
    // Both events are sent even if the size is the one set before creation, so listeners added
    // early learn of the new view's size.
    m_sizeChangedEvent.Notify();
    m_clientSizeChangedEvent.Notify();

    Private::COSXOpenEvent open(Core::C2DRectangle(position, size));
    const bool accepted = OnCreate(open);
    m_createdEvent.Notify();
    // The created event has gone out even for a refused creation. Destroy takes the view out of
    // its parent, but the reference from its creation keeps the pointer valid up to the release
    // below.
    if (!accepted)
        Destroy();

    // The superview holds the view from now on.
    objc_release(view);
    return m_nativeHandle != nullptr;
}

// Asks in turn: a reduced opacity settles it, then the widget's graphics decide, then the Cocoa
// class. With none of these the widget counts as opaque.
bool CWidget::IsTransparent() const
{
    if (m_opacity < 1.0f)
        return true;
    if (Graphics::I2DGraphics* graphics = const_cast<CWidget*>(this)->GetGraphics())
        return graphics->IsTransparent();
    if (LiveView() && m_nativeSuperclass) {
        // The superclass must be asked. The view's own isOpaque is answered by this method, so a
        // plain message would recurse without end.
        COSXNativeBoolReturnEvent event(m_nativeHandle, Selector("isOpaque"));
        event.CallSuper(m_nativeSuperclass);
        return event.GetResult() == NO;
    }
    return false;
}

// Buttons count only while their state is known: from the mouse entering until it leaves with none
// held. A drag that began inside therefore keeps the capture after leaving.
bool CWidget::HasMouseCapture() const
{
    return m_buttonStateKnown && (m_leftButtonDown || m_middleButtonDown || m_rightButtonDown);
}

void CWidget::SetNativeState(int state)
{
    if (state == m_nativeState)
        return;
    m_nativeState = state;
    // The attached object lives only as long as state 2; a change to any other state lets it go.
    if (state != 2)
        ReleaseAttachedObject();
}

// Takes charge of the object when a release function is given; with null the object is only
// remembered and never freed here. The previous object goes before the new one is stored.
void CWidget::SetAttachedObject(void* object, AttachedObjectRelease release)
{
    ReleaseAttachedObject();
    m_attachedObject = object;
    m_attachedObjectRelease = release;
}

void CWidget::ReleaseAttachedObject()
{
    void* object = m_attachedObject;
    AttachedObjectRelease release = m_attachedObjectRelease;
    // Both members are cleared before the call, so a release function that comes back here finds
    // nothing to release a second time.
    m_attachedObject = nullptr;
    m_attachedObjectRelease = nullptr;
    if (object && release)
        release(object);
}

void CWidget::SetSize(const Core::C2DSize& size)
{
    // Without a view no native size change will arrive, so the graphics are sized directly.
    if (!LiveView())
        if (Graphics::I2DGraphics* graphics = GetGraphics())
            graphics->SetSize(size);
    CWidgetRoot::SetSize(size);
}

Graphics::I2DDrawer* CWidget::GetDrawer()
{
    return GetGraphics();
}

// The class comes back unregistered, so that a derived widget can call this first and then add its
// own methods and variables. In the encodings "c" is the BOOL returned, "@" an object and ":" the
// selector.
Class CWidget::CreateObjCClass(Class superclass, const char* className)
{
    Class cls = CWidgetBase::CreateObjCClass(superclass, className);
    if (!cls)
        return nullptr;
    class_addIvar(cls, GetWidgetVariableName(), sizeof(void*), 3, "^v");
    using M = CWidgetClassMethods;
    AddMethod(cls, "drawRect:", &M::DrawRect, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(cls, "isOpaque", &M::IsOpaque, "c@:");
    AddMethod(cls, "viewWillDraw", &M::ViewWillDraw, "v@:");
    AddMethod(cls, "acceptsFirstMouse:", &M::AcceptsFirstMouse, "c@:@");
    return cls;
}

bool CWidget::AcceptsMouseAt(const Core::C2DPoint& point)
{
    if (!IsMouseSensitive())
        return false;
    Graphics::I2DDrawer* drawer = GetDrawer();
    // An opaque widget takes the mouse over its whole area, and so does one without a drawer. A
    // transparent one takes it only where its drawing is hit, leaving the rest to what lies
    // behind.
    if (!IsTransparent() || !drawer)
        return true;
    return drawer->HitTest(point);
}

// The question climbs from parent to parent until an override answers. A parent that is missing or
// not a CWidget ends it with null.
const void* CWidget::GetDrawnModelKey()
{
    auto* parent = dynamic_cast<CWidget*>(GetParentWidget());
    return parent != nullptr ? parent->GetDrawnModelKey() : nullptr;
}

void CWidget::OnPaint(COSXNativeDrawEvent& event)
{
    // What a drawing sets off (a script that changes a collection) waits for
    // the widgets it walks to be drawn; other skins go on as ever.
    const DataModel::CModelDrawing drawing(GetDrawnModelKey());
    Graphics::I2DGraphics* graphics = GetGraphics();
    // A widget without graphics leaves the drawing to its Cocoa class.
    if (!graphics) {
        DefaultProc(event);
        return;
    }
    id graphicsContext = objc_msgSend<id>(ClassReceiver("NSGraphicsContext"), Selector("currentContext"));
    objc_msgSend<void>(graphicsContext, Selector("saveGraphicsState"));
    auto context = static_cast<CGContextRef>(objc_msgSend<void*>(graphicsContext, Selector("graphicsPort")));
    // The text matrix is not part of the graphics state saved above, so it is kept here and put
    // back separately at the end.
    const CGAffineTransform textMatrix = context ? CGContextGetTextMatrix(context) : CGAffineTransformIdentity;

    id view = AsNSView(m_nativeHandle);
    const NSRect bounds = view ? objc_msgSend<NSRect>(view, Selector("bounds")) : NSRect{{0, 0}, {0, 0}};
    if (context && !IsFlippedView(view)) {
        // Turns the context so that y counts down from the top: in a view 100 high, y 10 lands at
        // native 90. The text matrix is mirrored as well, or the letters would stand on their
        // heads.
        CGContextSetTextMatrix(context, CGAffineTransformMake(1, 0, 0, -1, 0, 0));
        CGContextTranslateCTM(context, 0, bounds.size.height);
        CGContextScaleCTM(context, 1, -1);
    }

    std::unique_ptr<Graphics::IAdaptedDrawSurface> surface(Graphics::CreateAdaptedDrawSurface(
        context, static_cast<int>(bounds.size.width), static_cast<int>(bounds.size.height)));
    // If no surface could be made nothing is drawn, but the context is still restored below.
    if (surface) {
        CGColorSpaceRef space = nullptr;
        auto* cr = static_cast<cairo_t*>(surface->GetMember(Graphics::kDrawSurfaceCairoContextMember));
        id window = GetOwningWindow();
        if (cr && RespondsTo(window, "colorSpace")) {
            id colorSpace = objc_msgSend<id>(window, Selector("colorSpace"));
            if (RespondsTo(colorSpace, "CGColorSpace"))
                space = CGColorSpaceRetain(
                    static_cast<CGColorSpaceRef>(objc_msgSend<void*>(colorSpace, Selector("CGColorSpace"))));
            // Gives the surface the window's colour space. The extra reference taken above keeps
            // the space alive until the surface is gone.
            if (space)
                Graphics::SetSurfaceColorSpace(cairo_get_target(cr), space);
        }

        const NSRect* rects = nullptr;
        NSInteger count = 0;
        // Asks for the separate rectangles that need drawing, which can be a smaller area than the
        // one rectangle around them. The view owns the array, so it is only read here.
        if (view)
            objc_msgSend<void, const NSRect**, NSInteger*>(view, Selector("getRectsBeingDrawn:count:"), &rects, &count);
        Graphics::IDrawPath& path = surface->GetPath();
        path.Clear();
        for (NSInteger i = 0; rects && i < count; ++i) {
            const Core::C2DRectangle rect = ToFrameworkRect(view, rects[i], bounds.size.height);
            path.Rectangle(rect.GetX(), rect.GetY(), rect.GetWidth(), rect.GetHeight());
        }
        // Clipping leaves the path in place, which is why FillPath below can paint the same
        // rectangles.
        surface->ClipWithPath();
        // A view that calls itself opaque has to cover every pixel it was asked to draw; black is
        // the ground beneath whatever the graphics leave open.
        if (!IsTransparent()) {
            surface->GetSource().SetRGB(0, 0, 0);
            surface->FillPath();
        }
        // The rectangles must not become part of the first shape the graphics draw.
        path.Clear();
        graphics->Draw(*surface);

        // The order matters: the context goes back to the platform, then the surface is destroyed,
        // and only then is the colour space it used released.
        surface->ReleaseNativeContext();
        surface.reset();
        if (space)
            CGColorSpaceRelease(space);
    }

    objc_msgSend<void>(graphicsContext, Selector("restoreGraphicsState"));
    if (context)
        CGContextSetTextMatrix(context, textMatrix);
}

void CWidget::NotifyMouseListeners(const IMouseEvent& event)
{
    m_mouseButtonEvent.Notify(event);
}

// Runs on leaving the view, on moving onto a spot that does not accept the mouse and when a drag
// begins. The flag, cleared before the calls, gives one leave for each enter.
void CWidget::LeaveMouseOver(const IMouseEvent& event)
{
    if (!m_mouseOver)
        return;
    m_mouseOver = false;
    GetMouseTarget().OnMouseLeave(event);
    m_mouseOverChangedEvent.Notify();
}

void CWidget::OnNativeEvent(COSXNativeNSEvent& event)
{
    id nsEvent = event.GetNSEvent();
    const NSEventType type = nsEvent ? objc_msgSend<NSEventType>(nsEvent, Selector("type")) : 0;
    // Only mouse button events have a click count, and asking another kind raises an exception.
    // Types 1 to 4 are the left and right presses and releases.
    const NSInteger clicks = (type >= 1 && type <= 4) ? objc_msgSend<NSInteger>(nsEvent, Selector("clickCount")) : 0;
    // Reads the button flags at the moment of the call, so the cases below update their flag first
    // and build the event afterwards.
    auto mouseEvent = [&] {
        return COSXMouseEvent(event, m_leftButtonDown != 0, m_rightButtonDown != 0, m_middleButtonDown != 0);
    };

    switch (type) {
    case NSEventTypeLeftMouseDown: {
        m_leftButtonDown = 1;
        // The second press of a double click is not reported as a press. Two quick clicks give
        // down, up and click for count 1, then up and double click for count 2; a third starts
        // again with a press.
        if (clicks % 2 == 1) {
            const COSXMouseEvent mouse = mouseEvent();
            GetMouseTarget().OnLeftButtonDown(mouse);
            NotifyMouseListeners(mouse);
        }
        break;
    }
    case NSEventTypeLeftMouseUp: {
        const bool wasDown = m_leftButtonDown != 0;
        m_leftButtonDown = 0;
        const COSXMouseEvent mouse = mouseEvent();
        GetMouseTarget().OnLeftButtonUp(mouse);
        bool doubleClick = false;
        // A release without a press seen here, or after ResetMouseButtons, is reported as an up
        // but never as a click.
        if (wasDown) {
            if (clicks % 2 == 1) {
                GetMouseTarget().OnLeftClick(mouse);
            } else if (clicks != 0) {
                GetMouseTarget().OnLeftDoubleClick(mouse);
                doubleClick = true;
            }
        }
        NotifyMouseListeners(mouse);
        // Sent last, when the target and the button listeners have already had the release.
        if (doubleClick)
            m_doubleClickEvent.Notify(mouse);
        break;
    }
    case NSEventTypeRightMouseDown: {
        m_rightButtonDown = 1;
        if (clicks % 2 == 1) {
            const COSXMouseEvent mouse = mouseEvent();
            GetMouseTarget().OnRightButtonDown(mouse);
            NotifyMouseListeners(mouse);
        }
        break;
    }
    case NSEventTypeRightMouseUp: {
        const bool wasDown = m_rightButtonDown != 0;
        m_rightButtonDown = 0;
        const COSXMouseEvent mouse = mouseEvent();
        GetMouseTarget().OnRightButtonUp(mouse);
        if (wasDown) {
            // Unlike the left button, only a count of exactly 2 is a double click here; a count of
            // 4 gives neither.
            if (clicks % 2 == 1)
                GetMouseTarget().OnRightClick(mouse);
            else if (clicks == 2)
                GetMouseTarget().OnRightDoubleClick(mouse);
        }
        NotifyMouseListeners(mouse);
        break;
    }
    case NSEventTypeLeftMouseDragged:
    case NSEventTypeRightMouseDragged:
    case NSEventTypeOtherMouseDragged: {
        const COSXMouseEvent mouse = mouseEvent();
        GetMouseTarget().OnMouseMove(mouse);
        // The drag bridge is asked only when the target does not use the drag itself. Once it
        // starts one, the release goes to the drag and not to this widget, so the buttons and the
        // mouse-over state are cleared now.
        if (!GetMouseTarget().OnMouseDrag(mouse) && m_dragDropBridge.OnMouseDrag(mouse)) {
            ResetMouseButtons();
            LeaveMouseOver(mouse);
        }
        break;
    }
    case NSEventTypeOtherMouseDown:
    case NSEventTypeOtherMouseUp:
        DefaultProc(event);
        NotifyMouseListeners(mouseEvent());
        break;
    case NSEventTypeKeyDown: {
        COSXKeyEvent key(event);
        IKeyboardTarget& target = GetKeyboardTarget();
        // The target has the first choice, then the listeners of the key manager, and the platform
        // gets what neither took.
        if (target.WantsKey(key))
            target.OnKeyDown(key);
        else if (!m_keyDownManager.Accept(key))
            DefaultProc(event);
        Private::COSXDummyCharKeyEvent character(event);
        // The same press is offered once more as a character, whoever took it as a key.
        if (Private::PrepareCharacterEvent(key, character) && target.WantsKey(character))
            target.OnKeyDown(character);
        break;
    }
    case NSEventTypeKeyUp: {
        COSXKeyEvent key(event);
        IKeyboardTarget& target = GetKeyboardTarget();
        if (target.WantsKey(key))
            target.OnKeyUp(key);
        else if (!m_keyUpManager.Accept(key))
            DefaultProc(event);
        break;
    }
    case NSEventTypeFlagsChanged: {
        const auto flags = static_cast<uint32_t>(objc_msgSend<NSEventModifierFlags>(nsEvent, Selector("modifierFlags")));
        static const struct
        {
            uint32_t bit;
            Keys::EVirtualKey key;
        } kModifiers[] = {{0x80000, Keys::kAlt}, {0x20000, Keys::kShift}, {0x40000, Keys::kCtrl}, {0x100000, Keys::kCmd}};
        IKeyboardTarget& target = GetKeyboardTarget();
        for (const auto& modifier : kModifiers) {
            // Only bits that differ from the last event count. From 0x20000 to 0x120000 the
            // difference is 0x100000, so Cmd goes down and Shift, still held, is not reported
            // again.
            if (((flags ^ m_lastModifierFlags) & modifier.bit) == 0)
                continue;
            Private::COSXModifierKeyEvent key(event, modifier.key);
            const bool wanted = target.WantsKey(key);
            if (flags & modifier.bit) {
                if (wanted)
                    target.OnKeyDown(key);
                // The managers hear of every modifier change, whether or not the target wanted it.
                m_keyDownManager.Notify(key);
            } else {
                if (wanted)
                    target.OnKeyUp(key);
                m_keyUpManager.Notify(key);
            }
        }
        // Stored after the loop, which needs the old flags for its comparison.
        m_lastModifierFlags = flags;
        DefaultProc(event);
        break;
    }
    case NSEventTypeScrollWheel: {
        Private::COSXMouseWheelEvent wheel(event);
        GetMouseTarget().OnMouseWheel(wheel);
        break;
    }
    default:
        if (m_nativeHandle)
            DefaultProc(event);
        break;
    }
}

void CWidget::OnTrackingEvent(COSXNativeNSEvent& event)
{
    id nsEvent = event.GetNSEvent();
    const NSEventType type = nsEvent ? objc_msgSend<NSEventType>(nsEvent, Selector("type")) : 0;
    auto refreshButtons = [this] {
        // This is the state of the mouse itself, not of events seen here, so presses and releases
        // outside the view are included. Bit 0 is the left button, bit 1 the right and bit 2 the
        // middle one.
        const NSUInteger pressed = objc_msgSend<NSUInteger>(ClassReceiver("NSEvent"), Selector("pressedMouseButtons"));
        m_leftButtonDown = (pressed & 1) ? 1 : 0;
        m_rightButtonDown = (pressed & 2) ? 1 : 0;
        m_middleButtonDown = (pressed & 4) ? 1 : 0;
    };
    auto mouseEvent = [&] {
        return COSXMouseEvent(event, m_leftButtonDown != 0, m_rightButtonDown != 0, m_middleButtonDown != 0);
    };

    if (type == NSEventTypeMouseExited) {
        refreshButtons();
        // Leaving with a button held keeps the state known, and with it the capture; leaving with
        // none ends both.
        m_buttonStateKnown = m_leftButtonDown || m_rightButtonDown || m_middleButtonDown;
        LeaveMouseOver(mouseEvent());
        return;
    }
    if (type != NSEventTypeMouseMoved && type != NSEventTypeMouseEntered)
        return;
    if (type == NSEventTypeMouseEntered) {
        m_buttonStateKnown = true;
        refreshButtons();
    }
    const COSXMouseEvent mouse = mouseEvent();
    // Being inside the view is not enough: moving from a drawn part to a see-through one counts as
    // leaving, and moving back as entering again.
    if (AcceptsMouseAt(mouse.GetPosition())) {
        if (!m_mouseOver) {
            m_mouseOver = true;
            GetMouseTarget().OnMouseEnter(mouse);
            m_mouseOverChangedEvent.Notify();
            // Focus follows the mouse only on entering, not on every move, and only for widgets
            // that ask for it and can take it.
            if (IsAutoFocus() && AcceptsFocus() && !HasFocus())
                SetFocus(true);
        }
        GetMouseTarget().OnMouseMove(mouse);
    } else {
        LeaveMouseOver(mouse);
    }
}

void CWidget::OnDestroy(const IEvent& event)
{
    // The events handler is told before the base class does its part of the teardown.
    GetEventsHandler().OnDestroy(event);
    CWidgetBase::OnDestroy(event);
}

void CWidget::OnGeometryChanged()
{
    id view = AsNSView(m_nativeHandle);
    if (!view)
        return;
    const NSRect frame = objc_msgSend<NSRect>(view, Selector("frame"));
    // The size is reported before the position. The position is the frame's origin as the platform
    // gives it, not turned to count from the top.
    Private::COSXSizeEvent size(GetRoundedFrameSize(view));
    GetEventsHandler().OnSize(size);
    Private::COSXPositionEvent position(frame.origin.x, frame.origin.y);
    GetEventsHandler().OnMove(position);
}

void CWidget::OnHitTest(COSXNativeHitTestEvent& event)
{
    DefaultProc(event);
    id view = AsNSView(m_nativeHandle);
    // Only a hit on this view itself is examined; a hit on a view inside it, or none, stands as
    // the platform found it.
    if (!view || event.GetResult() != view)
        return;
    id superview = objc_msgSend<id>(view, Selector("superview"));
    NSPoint point = event.GetPoint();
    // The platform gives the point in the superview's coordinates, while AcceptsMouseAt needs it
    // in the widget's own, counted from the top.
    if (superview)
        point = objc_msgSend<NSPoint, NSPoint, id>(superview, Selector("convertPoint:toView:"), point, view);
    double y = point.y;
    if (!IsFlippedView(view))
        y = FlipY(y, objc_msgSend<NSRect>(view, Selector("bounds")).size.height);
    // Nil makes the platform go on looking, so a click on a see-through spot reaches what is
    // behind.
    if (!AcceptsMouseAt(Core::C2DPoint(static_cast<int>(point.x), static_cast<int>(y))))
        event.SetResult(nil);
}

void CWidget::OnAcceptsFirstResponder(COSXNativeBoolReturnEvent& event)
{
    // While both targets are the widget's own, the Cocoa class decides. A replaced target must be
    // able to get the keyboard, so the answer is then yes.
    if (&GetMouseTarget() == &m_mouseTarget && &GetKeyboardTarget() == &m_keyboardTarget)
        DefaultProc(event);
    else
        event.SetResult(YES);
}

void CWidget::OnBecomeFirstResponder(COSXNativeBoolReturnEvent& event)
{
    GetKeyboardTarget().OnFocusGained(event);
    // Set after the target has been told, so that with a replaced target the focus is accepted
    // whatever result was there before.
    if (&GetMouseTarget() != &m_mouseTarget || &GetKeyboardTarget() != &m_keyboardTarget)
        event.SetResult(YES);
}

void CWidget::OnResignFirstResponder(COSXNativeBoolReturnEvent& event)
{
    GetKeyboardTarget().OnFocusLost(event);
    if (&GetMouseTarget() != &m_mouseTarget || &GetKeyboardTarget() != &m_keyboardTarget)
        event.SetResult(YES);
}

void CWidget::OnEnable(COSXNativeBoolEvent& event)
{
    Private::COSXEnableEvent enable(event);
    GetEventsHandler().OnEnable(enable);
}

void CWidget::OnWindowChanged(const IEvent& event)
{
    GetEventsHandler().OnWindowChanged(event);
}

// Forgets held buttons without reporting a release. HasMouseCapture turns false at once, and a
// late release no longer makes a click.
void CWidget::ResetMouseButtons()
{
    m_leftButtonDown = 0;
    m_rightButtonDown = 0;
    m_middleButtonDown = 0;
}

} // namespace Orrin::GUI
