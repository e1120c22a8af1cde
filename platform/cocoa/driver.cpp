#include "platform/cocoa/driver.h"

#include <algorithm>
#include <deque>
#include <functional>

#include <cstdio>
#include <cstdlib>

#include "platform/cocoa/appkit_internal.h"
#include "platform/cocoa/appkit_settings.h"
#include "platform/cocoa/controls_internal.h"
#include "platform/cocoa/ns_application.h"
#include "platform/cocoa/ns_event.h"
#include "platform/cocoa/stand_in.h"
#include "platform/coregraphics/cg_event_source.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_date.h"

namespace StandIn::Cocoa {

namespace {

using namespace Detail;

// Windows that existed at some Reset. These are plain pointers, not retained here and only
// compared, so GetWindows can leave such a window out while it is still alive.
std::vector<id> g_forgotten;

} // namespace

void Reset()
{
    UseVirtualClock();
    Settings() = AppKitSettings{};
    NSAppKitVersionNumber = 2022;
    ResetApplication();
    // Windows may outlive a Reset because other code still holds them. They are hidden by clearing
    // the flag directly, so no close message is sent from here, and the search below keeps a
    // second Reset from listing one twice.
    for (id window : AllWindows())
    {
        if (WindowState* state = WindowOf(window))
            state->visible = false;
        if (std::find(g_forgotten.begin(), g_forgotten.end(), window) == g_forgotten.end())
            g_forgotten.push_back(window);
    }
    ResetDriverInput();
}

void SetScreen(NSRect frame, CGFloat backingScale)
{
    Settings().screenFrame = frame;
    // Snaps to one of two scales: 1.5 and below give 1, anything above gives 2.
    Settings().backingScale = backingScale > 1.5 ? 2 : 1;
    // What is already drawn was made for the old screen, so each content view is marked for
    // redrawing in the next display pass.
    for (id window : AllWindows())
        if (WindowState* state = WindowOf(window); state && state->contentView)
            objc_msgSend<void>(state->contentView, Sel("setNeedsDisplay:"), YES);
}

void SetAppKitVersion(double version)
{
    NSAppKitVersionNumber = version;
}

void RefuseActivationPolicy(NSInteger policy, bool refuse)
{
    if (refuse)
        Settings().refusedActivationPolicies.insert(policy);
    else
        Settings().refusedActivationPolicies.erase(policy);
}

void SetInitialActivationPolicy(NSInteger policy)
{
    Settings().initialActivationPolicy = policy;
    // The new setting has to be stored before this call, which makes the running application take
    // it up.
    ResetApplicationPolicy();
}

void SetDoubleClickInterval(double seconds)
{
    Settings().doubleClickInterval = seconds;
}

void RunUntilIdle(CFRunLoopMode mode)
{
    // With a zero timeout each pass handles what is ready and returns after one source. Any result
    // other than "handled a source" means idle, finished or stopped, and ends the loop. The limit
    // of 10000 passes stops work that keeps requeueing itself from hanging the test.
    for (int pass = 0; pass < 10000; ++pass)
        if (CFRunLoopRunInMode(mode, 0, true) != kCFRunLoopRunHandledSource)
            return;
}

void AdvanceTime(double seconds, CFRunLoopMode mode)
{
    // The clock jumps in one step before the loop is served, so timers that came due in between
    // run late, at the new time, and not each at its own moment.
    AdvanceVirtualClock(seconds);
    RunUntilIdle(mode);
}

void CloseWindowAsUser(id window)
{
    objc_msgSend<void>(window, Sel("performClose:"), nil);
}

void MoveWindowAsUser(id window, NSPoint topLeft)
{
    // The native call also takes the top-left corner, but with y upwards, so only y is flipped. On
    // a screen whose top is at 900, a y of 100 becomes 800.
    objc_msgSend<void>(window, Sel("setFrameTopLeftPoint:"),
                       NSMakePoint(topLeft.x, NSMaxY(Settings().screenFrame) - topLeft.y));
}

void ResizeWindowAsUser(id window, NSSize contentSize)
{
    objc_msgSend<void>(window, Sel("setContentSize:"), contentSize);
}

std::vector<id> GetWindows()
{
    std::vector<id> windows;
    for (id window : AllWindows())
        if (std::find(g_forgotten.begin(), g_forgotten.end(), window) == g_forgotten.end())
            windows.push_back(window);
    return windows;
}

std::vector<id> GetVisibleWindows()
{
    std::vector<id> windows;
    for (id window : GetWindows())
        if (WindowOf(window)->visible)
            windows.push_back(window);
    return windows;
}

std::string GetWindowTitle(id window)
{
    const WindowState* state = WindowOf(window);
    return state ? state->title : std::string();
}

NSRect GetWindowFrameTopLeft(id window)
{
    const WindowState* state = WindowOf(window);
    if (!state)
        return NSZeroRect;
    NSRect frame = state->frame;
    // The distance from the screen's top to the frame's top edge. With the screen's top at 900 and
    // a frame at y 500 with height 300, the result is 900 - 800 = 100.
    frame.origin.y = NSMaxY(Settings().screenFrame) - NSMaxY(frame);
    return frame;
}

id GetFirstResponder(id window)
{
    const WindowState* state = WindowOf(window);
    return state ? state->firstResponder : nil;
}

cairo_surface_t* CopyWindowSnapshot(id window)
{
    WindowState* state = WindowOf(window);
    if (!state)
        return nullptr;
    // Pending drawing must run first, or the copy would show old pixels. The backing store is
    // tested only after this, as the pass may have changed it.
    DisplayWindowIfNeeded(window);
    if (!state->backing)
        return nullptr;
    const int width = cairo_image_surface_get_width(state->backing);
    const int height = cairo_image_surface_get_height(state->backing);
    // The caller gets a surface of its own, which later drawing in the window does not alter.
    cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(copy);
    cairo_set_source_surface(cr, state->backing, 0, 0);
    // SOURCE replaces the pixels, alpha included, where the default operator would blend them over
    // the new surface.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Cairo may hold drawing back; the flush lets the caller read the pixels directly.
    cairo_surface_flush(copy);
    return copy;
}

cairo_surface_t* CopyViewSnapshot(id view)
{
    const ViewState* state = ViewOf(view);
    if (!state)
        return nullptr;
    // The rectangle starts at the bounds origin, so a scrolled view is drawn as it is scrolled.
    // With origin (0, 40) and a frame of 100 by 50, y from 40 to 90 is drawn.
    return DrawViewIntoSurface(view, NSRect{state->boundsOrigin, state->frame.size}, Settings().backingScale);
}

} // namespace StandIn::Cocoa

namespace StandIn::Cocoa {

namespace {

using namespace Detail;

// The latest press, against which the next one is compared to count clicks. The default button of
// -1 matches no real button, so the first press after a reset counts 1.
struct PressRecord
{
    id window = nil; // compared only
    int button = -1;
    double time = 0;
    NSInteger count = 0;
};

PressRecord g_lastPress;
// Steps for modal loops, taken from the front by RunNextModalResponder and added at the back.
std::deque<std::function<void(id)>> g_modalResponders;
// The click count of the latest press of each button, kept apart from g_lastPress so a release
// still finds its own count after another button was pressed or the last press was forgotten.
NSInteger g_pressCounts[3] = {0, 0, 0};

NSPoint ToWindow(id window, NSPoint point)
{
    const WindowState* state = WindowOf(window);
    const CGFloat height = state && state->contentView ? ViewOf(state->contentView)->frame.size.height : 0;
    // Flips y by pixel rows: in a content view 200 high, row 0 becomes 199 and row 199 becomes 0.
    // Without a content view the height counts as 0 and the result is simply -y.
    return NSMakePoint(point.x, std::max<CGFloat>(height - 1, 0) - point.y);
}

// Builds the part shared by all mouse events; callers add the button, count or deltas and pass the
// result to Send. It also moves the global mouse location, before the event goes out, so a handler
// that asks for it sees the new place.
EventState* NewMouseState(id window, NSPoint point, NSUInteger type)
{
    auto* state = new EventState;
    state->type = type;
    state->window = objc_retain(window);
    state->locationInWindow = ToWindow(window, point);
    state->modifierFlags = Input().modifierFlags;
    state->timestamp = CFAbsoluteTimeGetCurrent();
    if (const WindowState* w = WindowOf(window))
        Input().mouseLocation =
            NSMakePoint(w->frame.origin.x + state->locationInWindow.x, w->frame.origin.y + state->locationInWindow.y);
    return state;
}

void Send(EventState* state)
{
    id event = MakeEvent(state);
    objc_msgSend<void>(SharedApplication(), Sel("sendEvent:"), event);
    // The creator's reference ends here, so a handler that needs the event after sendEvent:
    // returns must retain it.
    objc_release(event);
}

NSUInteger TypeFor(int button, NSUInteger left, NSUInteger right, NSUInteger other)
{
    return button == 0 ? left : button == 1 ? right : other;
}

int ClampButton(int button)
{
    // The button indexes arrays of three and sets a bit in the pressed mask, so it must stay
    // within 0 to 2: 5 becomes 2 and -1 becomes 0.
    return std::clamp(button, 0, 2);
}

} // namespace

void MoveMouse(id window, NSPoint point)
{
    // A drag session owns the mouse, so no view gets a moved or dragged event while it lasts.
    if (IsDragActive())
    {
        MoveDrag(window, point);
        return;
    }
    // Bit n stands for button n. With several held, the lowest button names the event: a mask of 5
    // (left and other) gives a left drag with button number 0.
    const NSUInteger pressed = Input().pressedButtons;
    NSUInteger type = NSEventTypeMouseMoved;
    if (pressed & 1)
        type = NSEventTypeLeftMouseDragged;
    else if (pressed & 2)
        type = NSEventTypeRightMouseDragged;
    else if (pressed & 4)
        type = NSEventTypeOtherMouseDragged;
    EventState* state = NewMouseState(window, point, type);
    state->buttonNumber = (pressed & 1) ? 0 : (pressed & 2) ? 1 : (pressed & 4) ? 2 : 0;
    Send(state);
}

void PressMouse(id window, NSPoint point, int button)
{
    button = ClampButton(button);
    const double now = CFAbsoluteTimeGetCurrent();
    NSInteger count = 1;
    // Each press is compared with the one before it, not with the first. With an interval of 0.5,
    // presses at 0, 0.3 and 0.6 count 1, 2 and 3. The distance between the points plays no part.
    if (g_lastPress.window == window && g_lastPress.button == button &&
        now - g_lastPress.time <= Settings().doubleClickInterval)
        count = g_lastPress.count + 1;
    // Stored before the event is sent, so a ForgetPressIn made while the press is handled still
    // takes effect.
    g_lastPress = PressRecord{window, button, now, count};
    g_pressCounts[button] = count;
    Input().pressedButtons |= NSUInteger{1} << button;
    EventState* state = NewMouseState(
        window, point, TypeFor(button, NSEventTypeLeftMouseDown, NSEventTypeRightMouseDown, NSEventTypeOtherMouseDown));
    state->clickCount = count;
    state->buttonNumber = button;
    Send(state);
}

void ReleaseMouse(id window, NSPoint point, int button)
{
    button = ClampButton(button);
    // Cleared before anything is sent, so handlers of the release or the drop already see the
    // button up.
    Input().pressedButtons &= ~(NSUInteger{1} << button);
    if (IsDragActive())
    {
        // The session had the mouse: the pressed view hears no release.
        MoveDrag(window, point);
        if (WindowState* state = WindowOf(window))
        {
            // Gives back the reference held for this button's press and clears it, so it cannot be
            // released a second time.
            objc_release(state->pressedViews[button]);
            state->pressedViews[button] = nil;
        }
        // The full name is needed: Detail, opened by the using directive, has a DropDrag too, and
        // a bare call would be ambiguous.
        StandIn::Cocoa::DropDrag();
        return;
    }
    EventState* state = NewMouseState(
        window, point, TypeFor(button, NSEventTypeLeftMouseUp, NSEventTypeRightMouseUp, NSEventTypeOtherMouseUp));
    state->clickCount = g_pressCounts[button];
    state->buttonNumber = button;
    Send(state);
}

void Click(id window, NSPoint point, int button)
{
    PressMouse(window, point, button);
    ReleaseMouse(window, point, button);
}

void DragMouse(id window, NSPoint from, NSPoint to, int steps)
{
    // At least one move is made, which also keeps the division below from dividing by zero. From x
    // 10 to x 30 in 4 steps the moves go to 15, 20, 25 and 30. If a view starts a drag session on
    // the way, the remaining moves and the release go to it.
    steps = std::max(steps, 1);
    PressMouse(window, from);
    for (int i = 1; i <= steps; ++i)
        MoveMouse(window, NSMakePoint(from.x + (to.x - from.x) * i / steps, from.y + (to.y - from.y) * i / steps));
    ReleaseMouse(window, to);
}

void ScrollWheel(id window, NSPoint point, CGFloat deltaX, CGFloat deltaY, bool precise)
{
    EventState* state = NewMouseState(window, point, NSEventTypeScrollWheel);
    state->deltaX = deltaX;
    state->deltaY = deltaY;
    state->precise = precise;
    Send(state);
}

namespace {

void SendKey(const KeyStroke& key, NSUInteger type)
{
    // Without a key window the stroke is dropped silently.
    id window = KeyWindow();
    if (!window)
        return;
    auto* state = new EventState;
    state->type = type;
    state->window = objc_retain(window);
    // The stroke's own modifiers are added to those held through SetModifiers, so a plain stroke
    // sent while Shift is held carries Shift.
    state->modifierFlags = key.modifiers | Input().modifierFlags | (key.function ? NSEventModifierFlagFunction : 0);
    state->characters = key.characters;
    state->charactersIgnoringModifiers =
        key.charactersIgnoringModifiers.empty() ? key.characters : key.charactersIgnoringModifiers;
    state->keyCode = key.keyCode;
    state->timestamp = CFAbsoluteTimeGetCurrent();
    Send(state);
}

} // namespace

void KeyDown(const KeyStroke& key)
{
    // The live key table changes before the event, so a handler that polls it agrees with the
    // event. It changes even when there is no key window to receive one.
    StandIn::CoreGraphics::SetKeyDown(key.keyCode, true);
    SendKey(key, NSEventTypeKeyDown);
}

void KeyUp(const KeyStroke& key)
{
    StandIn::CoreGraphics::SetKeyDown(key.keyCode, false);
    SendKey(key, NSEventTypeKeyUp);
}

void PressKey(const KeyStroke& key)
{
    KeyDown(key);
    KeyUp(key);
}

KeyStroke ReturnKey()
{
    return KeyStroke{"\r", "\r", 36, 0, false};
}

KeyStroke EscapeKey()
{
    return KeyStroke{"\x1b", "\x1b", 53, 0, false};
}

void TypeText(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        size_t length = 1;
        // The first byte of a UTF-8 sequence tells its length, tested from the longest down: 0xC3,
        // which starts "é", gives 2. A stray continuation byte is sent alone, and substr shortens
        // a sequence cut off at the end of the text.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        const std::string character = text.substr(i, length);
        PressKey(KeyStroke{character, character, 0, 0, false});
        i += length;
    }
}

void SetModifiers(NSUInteger flags)
{
    const NSUInteger old = Input().modifierFlags;
    if (old == flags)
        return;
    Input().modifierFlags = flags;
    const std::pair<NSUInteger, CGKeyCode> keys[] = {{NSEventModifierFlagShift, 56},
                                                     {NSEventModifierFlagControl, 59},
                                                     {NSEventModifierFlagOption, 58},
                                                     {NSEventModifierFlagCommand, 55}};
    for (const auto& [flag, code] : keys)
        if ((old ^ flags) & flag)
            StandIn::CoreGraphics::SetKeyDown(code, (flags & flag) != 0);
    // The held flags and the key table are already updated here, so without a key window only the
    // event is left out.
    id window = KeyWindow();
    if (!window)
        return;
    auto* state = new EventState;
    state->type = NSEventTypeFlagsChanged;
    state->window = objc_retain(window);
    state->modifierFlags = flags;
    state->timestamp = CFAbsoluteTimeGetCurrent();
    Send(state);
}

void SetKeyDown(unsigned short keyCode, bool down)
{
    StandIn::CoreGraphics::SetKeyDown(keyCode, down);
}

bool IsDragging()
{
    return IsDragActive();
}

void MoveDrag(id window, NSPoint point)
{
    UpdateDrag(window, ToWindow(window, point));
}

NSUInteger DropDrag()
{
    return Detail::DropDrag();
}

void CancelDrag()
{
    Detail::CancelDrag();
}

// The data goes on the pasteboard before the session starts, because the closing MoveDrag brings
// in the destination, which may read the types and data straight away.
void BeginExternalDrag(const std::vector<PasteboardEntry>& entries, NSUInteger mask, id window, NSPoint point)
{
    id pasteboard = DragPasteboard();
    ClearPasteboard(pasteboard);
    for (const PasteboardEntry& entry : entries)
    {
        id type = MakeString(entry.type);
        // CFDataCreate copies the bytes and returns an owned reference, released below once the
        // pasteboard has been given it.
        id data = AsId(CFDataCreate(kCFAllocatorDefault, entry.data.data(), static_cast<CFIndex>(entry.data.size())));
        objc_msgSend<BOOL>(pasteboard, Sel("setData:forType:"), data, type);
        objc_release(data);
        objc_release(type);
    }
    StartExternalDrag(mask);
    MoveDrag(window, point);
}

NSUInteger GetDragAnswer()
{
    return DragAnswer();
}

id GetDragDestination()
{
    return DragDestination();
}

std::vector<std::string> GetPasteboardTypes(bool drag)
{
    return PasteboardTypes(drag ? DragPasteboard() : PasteboardNamed("Apple CFPasteboard general"));
}

std::vector<unsigned char> GetPasteboardData(const std::string& type, bool drag)
{
    id pasteboard = drag ? DragPasteboard() : PasteboardNamed("Apple CFPasteboard general");
    id name = MakeString(type);
    id data = objc_msgSend<id>(pasteboard, Sel("dataForType:"), name);
    objc_release(name);
    if (!data)
        return {};
    const auto* bytes = objc_msgSend<const unsigned char*>(data, Sel("bytes"));
    // The bytes are copied, so the result does not depend on the data object's lifetime. Data of
    // zero length and a missing type both come back empty.
    return std::vector<unsigned char>(bytes, bytes + objc_msgSend<NSUInteger>(data, Sel("length")));
}

void QueueAlertButton(int index)
{
    g_modalResponders.push_back([index](id) {
        // AppKit numbers alert buttons from 1000: index 0 ends the loop with 1000 and index 2 with
        // 1002.
        objc_msgSend<void>(SharedApplication(), Sel("stopModalWithCode:"), NSInteger{1000} + index);
    });
}

void QueueModalTimeAdvance(double seconds)
{
    g_modalResponders.push_back([seconds](id) { AdvanceVirtualClock(seconds); });
}

void QueueModalUserClose()
{
    g_modalResponders.push_back([](id window) { objc_msgSend<void>(window, Sel("performClose:"), nil); });
}

void QueueModalResponder(std::function<void(id modalWindow)> responder)
{
    // An empty function is not queued, since calling it later would throw.
    if (responder)
        g_modalResponders.push_back(std::move(responder));
}

size_t GetQueuedModalResponderCount()
{
    return g_modalResponders.size();
}

std::vector<AlertRecord> GetShownAlerts()
{
    std::vector<AlertRecord> alerts;
    for (const ShownAlert& shown : ShownAlerts())
        alerts.push_back(AlertRecord{shown.messageText, shown.informativeText, shown.style, shown.buttons});
    return alerts;
}

std::string GetCurrentCursorName()
{
    return CurrentCursorName();
}

std::string GetLayerProperty(id view, const std::string& name)
{
    const ViewState* state = ViewOf(view);
    const auto* bag = state ? LayerProperties(state->layer) : nullptr;
    if (!bag)
        return {};
    auto it = bag->find(name);
    return it == bag->end() ? std::string() : it->second;
}

std::vector<std::string> GetDraggedTypes(id view)
{
    const ViewState* state = ViewOf(view);
    return state ? state->draggedTypes : std::vector<std::string>();
}

} // namespace StandIn::Cocoa

namespace StandIn::Cocoa {

namespace {

using namespace Detail;

std::deque<PanelAnswer> g_panelAnswers;
std::deque<std::vector<PickedColor>> g_colorAnswers;
std::deque<MenuAnswer> g_menuAnswers;
// ResetAnswers leaves the handler in place, so it lasts until SetMissingAnswerHandler replaces it.
std::function<void(const std::string&)> g_missingAnswerHandler;
std::vector<PanelRecordData> g_panels;
std::vector<std::vector<MenuItemData>> g_menus;

// Copies one item and, by recursion, its whole tree of sub-menus from the internal type to the
// public one.
MenuItemRecord ToRecord(const MenuItemData& data)
{
    MenuItemRecord record{data.title, data.keyEquivalent, data.separator, data.enabled, data.state, {}};
    for (const MenuItemData& item : data.submenu)
        record.submenu.push_back(ToRecord(item));
    return record;
}

void ResetAnswers()
{
    g_panelAnswers.clear();
    g_colorAnswers.clear();
    g_menuAnswers.clear();
    g_panels.clear();
    g_menus.clear();
}

} // namespace

void QueuePanelPath(const std::string& path)
{
    g_panelAnswers.push_back(PanelAnswer{true, path});
}

void QueuePanelCancel()
{
    g_panelAnswers.push_back(PanelAnswer{false, {}});
}

void QueueColorAnswer(const std::vector<PickedColor>& colors)
{
    g_colorAnswers.push_back(colors);
}

// Fills only the titles, as QueueMenuChoiceAt fills only the indexes; dismiss must be turned off
// because a fresh MenuAnswer means dismissal.
void QueueMenuChoice(const std::vector<std::string>& titlePath)
{
    MenuAnswer answer;
    answer.dismiss = false;
    answer.titles = titlePath;
    g_menuAnswers.push_back(answer);
}

void QueueMenuChoiceAt(const std::vector<NSInteger>& indexPath)
{
    MenuAnswer answer;
    answer.dismiss = false;
    answer.indexes = indexPath;
    g_menuAnswers.push_back(answer);
}

void QueueMenuDismissal()
{
    g_menuAnswers.push_back(MenuAnswer{});
}

void SetMissingAnswerHandler(std::function<void(const std::string& message)> handler)
{
    g_missingAnswerHandler = std::move(handler);
}

std::vector<PanelRecord> GetShownPanels()
{
    std::vector<PanelRecord> records;
    // The values are matched to PanelRecord's members by position. A member added or moved there
    // must be added or moved here, or neighbouring flags would swap without a compile error.
    for (const PanelRecordData& data : g_panels)
        records.push_back(PanelRecord{data.kind, data.title, data.directory, data.file, data.allTypes,
                                      data.allowedTypes, data.canChooseFiles, data.canChooseDirectories,
                                      data.treatsPackagesAsDirectories, data.continuous, data.color});
    return records;
}

std::vector<std::vector<MenuItemRecord>> GetTrackedMenus()
{
    std::vector<std::vector<MenuItemRecord>> menus;
    for (const std::vector<MenuItemData>& items : g_menus)
    {
        menus.emplace_back();
        for (const MenuItemData& item : items)
            menus.back().push_back(ToRecord(item));
    }
    return menus;
}

void FocusTextField(id field)
{
    id window = objc_msgSend<id>(field, Sel("window"));
    if (!window)
        return;
    // SendKey delivers to the key window, so the field's window must be key for typed text to
    // reach the field.
    if (KeyWindow() != window)
        objc_msgSend<void>(window, Sel("makeKeyWindow"));
    objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), field);
}

void RemoveFocus(id window)
{
    objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), nil);
}

KeyStroke TabKey()
{
    return KeyStroke{"\t", "\t", 48, 0, false};
}

KeyStroke BackspaceKey()
{
    // The Mac's backspace key types DEL (0x7f), not the backspace control character.
    return KeyStroke{"\x7f", "\x7f", 51, 0, false};
}

std::optional<std::string> RequestToolTip(id view, NSPoint point)
{
    const ViewState* state = ViewOf(view);
    if (!state)
        return std::nullopt;
    // Searched from the newest rectangle back, so the latest one wins where they overlap. Only
    // that owner is asked: when it answers nil, older rectangles beneath are not tried.
    for (auto it = state->toolTips.rbegin(); it != state->toolTips.rend(); ++it)
    {
        if (!NSPointInRect(point, it->rect))
            continue;
        const ToolTipRect tip = *it;
        id text = objc_msgSend<id>(tip.owner, Sel("view:stringForToolTip:point:userData:"), view, tip.tag, point,
                                   tip.userData);
        if (!text)
            return std::nullopt;
        return TextOf(text);
    }
    return std::nullopt;
}

std::vector<NSRect> GetToolTipRects(id view)
{
    std::vector<NSRect> rects;
    if (const ViewState* state = ViewOf(view))
        for (const ToolTipRect& tip : state->toolTips)
            rects.push_back(tip.rect);
    return rects;
}

std::string GetControlProperty(id controlOrCell, const std::string& name)
{
    const Properties* properties = PropertiesOf(controlOrCell);
    // GetProperty answers a zero integer for an unknown name, which would read as "0". So the name
    // is first looked for among the stored values and then among the defaults of the class and its
    // superclasses; a name found nowhere, or a nil object, gives an empty text.
    bool known = properties && properties->Find(name);
    for (Class cls = controlOrCell ? object_getClass(controlOrCell) : Nil; cls && !known; cls = class_getSuperclass(cls))
        known = HasPropertyDefault(cls, name);
    return known ? PropertyText(GetProperty(controlOrCell, name)) : std::string();
}

} // namespace StandIn::Cocoa

namespace StandIn::Cocoa::Detail {

// Returns only when a handler is set and itself returns, so callers must carry on with a
// cancelling answer afterwards.
void ReportMissingAnswer(const std::string& message)
{
    if (g_missingAnswerHandler)
    {
        g_missingAnswerHandler(message);
        return;
    }
    std::fprintf(stderr, "Cocoa stand-in: %s\n", message.c_str());
    std::abort();
}

PanelAnswer NextPanelAnswer(const char* kind)
{
    if (g_panelAnswers.empty())
    {
        ReportMissingAnswer(std::string("no queued answer for the ") + kind);
        // A default answer has ok false, which is a cancel.
        return PanelAnswer{};
    }
    PanelAnswer answer = std::move(g_panelAnswers.front());
    g_panelAnswers.pop_front();
    return answer;
}

MenuAnswer NextMenuAnswer()
{
    if (g_menuAnswers.empty())
    {
        ReportMissingAnswer("no queued answer for the menu");
        // A default answer has dismiss true, so the menu closes without a choice.
        return MenuAnswer{};
    }
    MenuAnswer answer = std::move(g_menuAnswers.front());
    g_menuAnswers.pop_front();
    return answer;
}

bool AnswerColorPanel(id panel)
{
    PanelRecordData record;
    record.kind = "colour panel";
    record.title = TextOf(objc_msgSend<id>(panel, Sel("title")));
    record.continuous = ColorPanelIsContinuous(panel);
    record.color = ColorPanelColor(panel);
    // Recorded before an answer is looked for, so the panel is listed even when none was queued,
    // with the colour it had before any pick.
    g_panels.push_back(record);
    if (g_colorAnswers.empty())
    {
        ReportMissingAnswer("no queued answer for the colour panel");
        return false;
    }
    const std::vector<PickedColor> colors = std::move(g_colorAnswers.front());
    // Taken off the queue before the colours are picked, so code that runs in response finds the
    // next answer in front.
    g_colorAnswers.pop_front();
    // Picking and closing run other code, which may release the panel; this reference keeps it
    // alive until the last message to it is sent.
    objc_retain(panel);
    for (const PickedColor& color : colors)
        PickColor(panel, color.red, color.green, color.blue, color.alpha);
    objc_msgSend<void>(panel, Sel("performClose:"), nil);
    objc_release(panel);
    return true;
}

void RecordPanel(const PanelRecordData& record)
{
    g_panels.push_back(record);
}

void RecordMenu(std::vector<MenuItemData> items)
{
    g_menus.push_back(std::move(items));
}

// Runs one step for a modal loop and tells whether there was one. True does not mean the loop has
// ended: a step that only moves the clock leaves it running.
bool RunNextModalResponder(id modalWindow)
{
    // Colour panels use their own queue and never take a general responder, which stays queued for
    // the next other modal window.
    if (IsKindOf(modalWindow, ColorPanelClass()))
        return AnswerColorPanel(modalWindow);
    if (g_modalResponders.empty())
        return false;
    std::function<void(id)> responder = std::move(g_modalResponders.front());
    // Removed before it runs, because the responder may start a nested modal loop, which must get
    // the next one, or may change the queue itself.
    g_modalResponders.pop_front();
    responder(modalWindow);
    return true;
}

// The record keeps a bare pointer. Unless it is cleared when a window goes away, a new window at
// the same address could have its first press counted as a double click.
void ForgetPressIn(id window)
{
    if (g_lastPress.window == window)
        g_lastPress = PressRecord{};
}

void ResetDriverInput()
{
    // Buttons and modifiers are put back directly, without release or flags-changed events, so no
    // handler is called for them from here.
    Input() = InputState{};
    g_lastPress = PressRecord{};
    for (NSInteger& count : g_pressCounts)
        count = 0;
    StandIn::CoreGraphics::ReleaseAllKeys();
    g_modalResponders.clear();
    ShownAlerts().clear();
    ResetAnswers();
    ResetCursor();
    ResetDrag();
    ResetPasteboards();
}

} // namespace StandIn::Cocoa::Detail
