// The test driver of the application kit stand-in: it sets the screen and
// the application's answers, pumps the main run loop on the virtual clock,
// plays the user (mouse, keys, modal answers, drags) and lets tests look at
// windows and views, down to their pixels. Everything runs on the main
// thread. Mouse positions are in a window's content coordinates from its
// top-left corner, y downwards, as a user sees them.
#pragma once

#include <cairo.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/cocoa/ns_geometry.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/objc/runtime.h"

namespace StandIn::Cocoa {

// Back to the first state: settings, the screen, the application's policy,
// no key window, the mouse and keys up, no queued modal responders, nothing
// on the pasteboards; the virtual clock is in use. Windows that still exist
// are ordered out and no longer listed by the driver.
void Reset();

// The one screen; the scale is 1 or 2.
void SetScreen(NSRect frame, CGFloat backingScale);
void SetAppKitVersion(double version);
// Whether -setActivationPolicy: refuses that policy.
void RefuseActivationPolicy(NSInteger policy, bool refuse);
// The policy the application has now, as if launched with it.
void SetInitialActivationPolicy(NSInteger policy);
void SetDoubleClickInterval(double seconds);

// Serves the main run loop in the mode until no block is left to run
// (bounded, so work that keeps queueing more ends too). Due timers of the
// virtual clock run as well.
void RunUntilIdle(CFRunLoopMode mode = kCFRunLoopDefaultMode);
// Moves the virtual clock, then serves the run loop in the mode.
void AdvanceTime(double seconds, CFRunLoopMode mode = kCFRunLoopDefaultMode);

// The mouse, in a window: the point is in its content, from the top-left
// corner, y downwards, and lands on the pixel row of that number (native
// y = content height - 1 - y). Buttons: 0 left, 1 right, 2 other. A move
// with a button down is a drag. A press of the same button in the same
// window within the double-click interval (on the virtual clock) of the
// previous one counts one more click; the release has its press's count.
void MoveMouse(id window, NSPoint point);
void PressMouse(id window, NSPoint point, int button = 0);
void ReleaseMouse(id window, NSPoint point, int button = 0);
void Click(id window, NSPoint point, int button = 0);
// Press at `from`, moves in `steps` even steps to `to`, release there.
void DragMouse(id window, NSPoint from, NSPoint to, int steps = 1);
void ScrollWheel(id window, NSPoint point, CGFloat deltaX, CGFloat deltaY, bool precise = false);

// Keys go to the key window. Modifiers are NSEvent's flags; the function
// flag marks keys such as arrows.
struct KeyStroke
{
    std::string characters;
    std::string charactersIgnoringModifiers; // empty: the characters
    unsigned short keyCode = 0;
    NSUInteger modifiers = 0;
    bool function = false;
};
void KeyDown(const KeyStroke& key);
void KeyUp(const KeyStroke& key);
// Down then up.
void PressKey(const KeyStroke& key);
// Return (key code 36) and Escape (53).
KeyStroke ReturnKey();
KeyStroke EscapeKey();
// Every character (UTF-8) pressed in turn, with key code 0.
void TypeText(const std::string& text);
// The modifiers held from now on, as NSEvent's flags: a change sends a
// flags-changed event to the key window and sets the left keys of the
// live key table (Shift 56, Control 59, Option 58, Command 55).
void SetModifiers(NSUInteger flags);
// A key of the live key table (CGEventSourceKeyState) alone.
void SetKeyDown(unsigned short keyCode, bool down);

// Drags. A view's session (-beginDraggingSessionWithItems:event:source:,
// usually from its -mouseDragged:) takes the mouse over: MoveMouse moves the
// drag and ReleaseMouse drops it, as do the calls below. The modifiers held
// (SetModifiers) narrow the source's mask.
bool IsDragging();
void MoveDrag(id window, NSPoint point);
// The operation performed (none when the destination refused).
NSUInteger DropDrag();
void CancelDrag();
struct PasteboardEntry
{
    std::string type;
    std::vector<unsigned char> data;
};
// A drag from another application, its data on the drag pasteboard, entering
// over the window at the point.
void BeginExternalDrag(const std::vector<PasteboardEntry>& entries, NSUInteger mask, id window, NSPoint point);
// The destination's last answer, and the destination (a view or nil).
NSUInteger GetDragAnswer();
id GetDragDestination();

// Window actions of the user: the close button (-performClose:), moving the
// title bar to a top-left screen position, resizing the content.
void CloseWindowAsUser(id window);
void MoveWindowAsUser(id window, NSPoint topLeft);
void ResizeWindowAsUser(id window, NSSize contentSize);

// Modal responders: when a modal loop (-runModalForWindow:, and so
// NSAlert's -runModal) has nothing left to do, it runs the next queued
// responder, first queued first; with none left it ends with
// NSModalResponseAbort rather than wait forever.
// Presses the alert's button of that index: the loop ends with 1000 + index.
void QueueAlertButton(int index);
// Moves the virtual clock, so the modal modes' timers come due.
void QueueModalTimeAdvance(double seconds);
// The user closes the modal window (-performClose:).
void QueueModalUserClose();
// Anything else, given the modal window.
void QueueModalResponder(std::function<void(id modalWindow)> responder);
size_t GetQueuedModalResponderCount();

// Answers of the person at panels and menus, one queue per kind, first
// queued first. A panel, colour panel or menu that finds no answer of its
// kind reports the fault, naming the kind, to the missing-answer handler
// and goes on as a cancel (or dismissal) would: dialogs never wait for a
// person.
// The open or save panel's next run answers OK with the path, given back
// by -filename exactly as given here, or is cancelled.
void QueuePanelPath(const std::string& path);
void QueuePanelCancel();
// The next colour panel's modal run: each colour picked in turn (one change
// notification each), then the panel closed. Components 0 to 1.
struct PickedColor
{
    CGFloat red = 0;
    CGFloat green = 0;
    CGFloat blue = 0;
    CGFloat alpha = 1;
};
void QueueColorAnswer(const std::vector<PickedColor>& colors);
// The next menu tracking chooses the item found by titles (or indexes), one
// per level, into sub-menus; or the menu is dismissed. A path that names no
// item, a disabled item, a separator or an item that only opens a sub-menu
// is reported as a fault and dismisses the menu.
void QueueMenuChoice(const std::vector<std::string>& titlePath);
void QueueMenuChoiceAt(const std::vector<NSInteger>& indexPath);
void QueueMenuDismissal();
// Receives every fault of the answers (the message names the kind). The
// default writes the message to the standard error and aborts: a test that
// did not queue an answer fails at once. Null restores the default.
void SetMissingAnswerHandler(std::function<void(const std::string& message)> handler);

// What each panel and menu was given, since the last Reset, in order. Kinds:
// "open panel", "save panel", "colour panel".
struct PanelRecord
{
    std::string kind;
    std::string title;
    std::string directory;
    std::string file;
    bool allTypes = true; // no allowed types were given
    std::vector<std::string> allowedTypes;
    bool canChooseFiles = true;
    bool canChooseDirectories = false;
    bool treatsPackagesAsDirectories = false;
    bool continuous = false; // colour panels: as the modal run began
    std::vector<CGFloat> color; // colour panels: red, green, blue, alpha
};
std::vector<PanelRecord> GetShownPanels();
struct MenuItemRecord
{
    std::string title;
    std::string keyEquivalent;
    bool separator = false;
    bool enabled = true;
    NSInteger state = 0;
    std::vector<MenuItemRecord> submenu;
};
// One entry per tracking: the items the menu offered.
std::vector<std::vector<MenuItemRecord>> GetTrackedMenus();

// Text fields. Focus makes the field its window's key window's first
// responder, starting an editing session; keys then go to it (TypeText,
// PressKey). Tab and Return end the session, as does focus moving away
// (FocusTextField of another field, or RemoveFocus).
void FocusTextField(id field);
void RemoveFocus(id window);
KeyStroke TabKey();
KeyStroke BackspaceKey();

// Tool tips: the text the view's tool-tip owner gives for a point in the
// view's own coordinates (the last rectangle added that holds the point is
// asked, as -view:stringForToolTip:point:userData:); nothing when no
// rectangle holds it or the owner answers nil.
std::optional<std::string> RequestToolTip(id view, NSPoint point);
// The view's tool-tip rectangles, in its own coordinates, in order.
std::vector<NSRect> GetToolTipRects(id view);

// A property a control or cell stored ("bezelStyle", "buttonType", "title",
// ...), as text: numbers in decimal, BOOLs as YES or NO, strings as their
// text, other objects by class name, selectors by name; the class's default
// when never set, empty when there is none.
std::string GetControlProperty(id controlOrCell, const std::string& name);

// Inspection.
struct AlertRecord
{
    std::string messageText;
    std::string informativeText;
    NSUInteger style;
    std::vector<std::string> buttons;
};
// The alerts run since the last Reset, in order.
std::vector<AlertRecord> GetShownAlerts();
// The selector name of the current cursor ("arrowCursor", ...).
std::string GetCurrentCursorName();
// A property of the view's layer as its setter stored it; empty when the
// view has no layer or the property was never set.
std::string GetLayerProperty(id view, const std::string& name);
std::vector<std::string> GetDraggedTypes(id view);
// The types of the general pasteboard, or of the drag pasteboard.
std::vector<std::string> GetPasteboardTypes(bool drag = false);
// Its data of that type (providers are asked); empty when there is none.
std::vector<unsigned char> GetPasteboardData(const std::string& type, bool drag = false);
// The windows that exist and have not been forgotten by Reset, in order of
// creation.
std::vector<id> GetWindows();
std::vector<id> GetVisibleWindows();
std::string GetWindowTitle(id window);
// The frame in top-left screen coordinates of the screen (y downwards).
NSRect GetWindowFrameTopLeft(id window);
id GetFirstResponder(id window);

// Snapshots for comparison with reference images. The window's backing
// store after its pending display pass has run; the view (and its subviews)
// drawn fresh at the screen's scale. The caller destroys the surface; null
// for an empty window or view.
cairo_surface_t* CopyWindowSnapshot(id window);
cairo_surface_t* CopyViewSnapshot(id view);

} // namespace StandIn::Cocoa
