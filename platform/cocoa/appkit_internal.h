// Internal to the Cocoa stand-in: the C++ state behind its application kit
// objects, shared by the files that make views, windows, the application and
// events, and the helpers they use to find it.
#pragma once

#include <cairo.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/cocoa/foundation_support.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/cocoa/view_extension.h"
#include "platform/coregraphics/cg_context.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/hidden_state.h"

namespace StandIn::Cocoa::Detail {

inline SEL Sel(const char* name)
{
    return sel_registerName(name);
}

template <typename State>
State* StateOf(id object)
{
    return dynamic_cast<State*>(StandIn::ObjC::GetHiddenState(object));
}

// Whether the object's class is `cls` or derives from it.
bool IsKindOf(id object, Class cls);

Class ResponderClass();
Class ViewClass();
Class WindowClass();
Class PanelClass();
Class ApplicationClass();
Class ScreenClass();
Class GraphicsContextClass();
Class EventClass();
Class TrackingAreaClass();
Class ControlClass();
Class ButtonClass();

// A rectangle of -addToolTipRect:owner:userData:.
struct ToolTipRect
{
    NSInteger tag = 0;
    NSRect rect = NSZeroRect; // the view's coordinates
    id owner = nil; // not retained
    void* userData = nullptr;
};

struct TrackingArea
{
    id area; // retained NSTrackingArea
};

class ViewState final : public StandIn::ObjC::HiddenState
{
public:
    ~ViewState() override;

    NSRect frame = NSZeroRect;
    NSPoint boundsOrigin = NSZeroPoint;
    id superview = nil; // not retained
    std::vector<id> subviews; // retained
    id window = nil; // not retained
    id nextResponder = nil; // not retained
    bool hidden = false;
    CGFloat alpha = 1;
    bool postsFrameChanges = true;
    bool clipsToBounds = false;
    bool enabled = true; // answered by controls only
    bool wantsLayer = false;
    id layer = nil; // retained
    std::vector<NSRect> dirty; // in the view's own coordinates
    std::vector<id> trackingAreas; // retained
    std::vector<std::string> draggedTypes;
    // While drawRect: runs: the rectangles it was asked to draw.
    std::vector<NSRect> rectsBeingDrawn;
    std::vector<ToolTipRect> toolTips;
    std::unique_ptr<ViewExtension> extension;
};

class EventState final : public StandIn::ObjC::HiddenState
{
public:
    ~EventState() override;

    NSUInteger type = 0;
    NSUInteger modifierFlags = 0;
    NSPoint locationInWindow = NSZeroPoint;
    id window = nil; // retained
    NSInteger clickCount = 0;
    NSInteger buttonNumber = 0;
    std::string characters;
    std::string charactersIgnoringModifiers;
    unsigned short keyCode = 0;
    bool repeat = false;
    CGFloat deltaX = 0;
    CGFloat deltaY = 0;
    bool precise = false;
    double timestamp = 0;
    id trackingArea = nil; // retained
};

// A new event (one reference) with the state.
id MakeEvent(EventState* state);
EventState* EventOf(id event);

class TrackingAreaState final : public StandIn::ObjC::HiddenState
{
public:
    ~TrackingAreaState() override;

    NSRect rect = NSZeroRect;
    NSUInteger options = 0;
    id owner = nil; // not retained
    id userInfo = nil; // retained
    bool inside = false;
};

TrackingAreaState* TrackingAreaOf(id area);

// What the driver holds for NSEvent's class methods.
struct InputState
{
    NSPoint mouseLocation = NSZeroPoint; // screen, bottom-left
    NSUInteger pressedButtons = 0;
    NSUInteger modifierFlags = 0;
};
InputState& Input();

// One title-bar height per kind of frame, above the content.
CGFloat TitleBarHeight(NSUInteger styleMask);

class WindowState final : public StandIn::ObjC::HiddenState
{
public:
    ~WindowState() override;

    NSRect frame = NSZeroRect;
    NSUInteger styleMask = 0;
    bool panel = false;
    id contentView = nil; // retained
    std::string title;
    bool visible = false;
    CGFloat alpha = 1;
    NSInteger level = 0;
    id firstResponder = nil; // not retained: the window or one of its views
    id parent = nil; // not retained
    std::vector<id> children; // not retained
    id defaultButtonCell = nil; // retained
    id delegate = nil; // not retained
    bool releasedWhenClosed = true;
    bool closing = false;
    bool acceptsMouseMoved = false;
    bool cursorRectsEnabled = true;
    id standardButtons[3] = {nil, nil, nil}; // retained
    cairo_surface_t* backing = nullptr;
    CGFloat backingScale = 0;
    bool displayPosted = false;
    // The views pressed by the left, right and other buttons, retained until
    // the release.
    id pressedViews[3] = {nil, nil, nil};
};

ViewState* ViewOf(id view);
WindowState* WindowOf(id window);

// Every view of the tree in painter's order: the view, then its subviews.
void CollectViews(id view, std::vector<id>& out);

// The transform from the view's coordinates to its window's (bottom-left
// content coordinates), or to its root view's when it has no window.
CGAffineTransform ViewToWindowTransform(id view);
bool IsViewFlipped(id view);
// Sets the window of the view and its subviews, telling each that it moved.
void SetViewWindow(id view, id window);
// Asks for one display pass of the window on the main run loop.
void ScheduleWindowDisplay(id window);
// Draws the window's dirty views into its backing store now.
void DisplayWindowIfNeeded(id window);

// The view and its subviews drawn into a new ARGB32 surface (cleared) of
// the rectangle (in the view's coordinates) times the scale; null when empty.
cairo_surface_t* DrawViewIntoSurface(id view, NSRect rect, CGFloat scale);

// The application's registry of windows (not retained) in order of creation.
std::vector<id>& AllWindows();
void ForgetWindow(id window);
// The driver's last press, when it was in `window`, which goes: a window
// made later at its address starts a click count of its own.
void ForgetPressIn(id window);
id KeyWindow();
void SetKeyWindowState(id window);

id SharedApplication();
// Back to the first state: the initial policy, no modal loop, no key window.
void ResetApplication();
// The activation policy back to the initial one.
void ResetApplicationPolicy();
id ModalWindow();
void SetCurrentEvent(id event);
// What -sendEvent: does.
void DispatchEvent(id event);

// The NSGraphicsContext made current while a view draws.
id MakeGraphicsContext(CGContextRef context, bool flipped);
id CurrentGraphicsContext();
void SetCurrentGraphicsContext(id context);

// The selector name of the current cursor ("arrowCursor", ...); empty for
// a cursor that is none of the named ones.
std::string CurrentCursorName();
void ResetCursor();

Class BitmapImageRepClass();
// A bitmap rep (one reference) of cleared pixels; nil when empty.
id MakeBitmapRep(size_t width, size_t height, NSSize size);
// Null for anything but a bitmap rep with pixels.
uint32_t* BitmapRepPixels(id rep, size_t* width, size_t* height, size_t* bytesPerRow);
// Of the pixels as they are now; owned by the rep until the next call.
CGImageRef BitmapRepImage(id rep);

struct ShownAlert
{
    std::string messageText;
    std::string informativeText;
    NSUInteger style;
    std::vector<std::string> buttons;
};
// Every alert run since the driver's reset, in order.
std::vector<ShownAlert>& ShownAlerts();
bool IsAlertWindow(id window);

// Pasteboards.
// The type string as the pasteboard keeps it (its dynamic identifier when
// not of identifier form).
std::string PasteboardTypeName(id type);
id PasteboardNamed(const std::string& name);
id DragPasteboard();
std::vector<std::string> PasteboardTypes(id pasteboard);
void ClearPasteboard(id pasteboard);
void ResetPasteboards();

// The drag in progress.
bool IsDragActive();
// Forgets it, telling nobody.
void ResetDrag();
// A drag from another application: the drag pasteboard holds its data.
void StartExternalDrag(NSUInteger mask);
void UpdateDrag(id window, NSPoint location);
// The operation performed.
NSUInteger DropDrag();
void CancelDrag();
NSUInteger DragAnswer();
id DragDestination();

// A new layer (one reference) and its property bag.
id MakeLayer();
std::map<std::string, std::string>* LayerProperties(id layer);

// The colour of the image's top-left pixel (its first representation's),
// un-premultiplied, components 0 to 1; false without pixels.
bool ImageTopLeftPixel(id image, CGFloat rgba[4]);

// Posts through the default notification center.
void PostNotification(CFStringRef name, id object);

// An autoreleased NSArray of the objects.
id MakeArray(const std::vector<id>& objects);
// The NSString objects of an NSArray as UTF-8 texts.
std::vector<std::string> StringsOfArray(id array);
std::string TextOf(id string);
id MakeString(const std::string& text);

} // namespace StandIn::Cocoa::Detail
