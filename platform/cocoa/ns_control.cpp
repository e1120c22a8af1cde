/*
 * Provides the base of controls and cells: a table of named, typed properties, the cell made on
 * demand, the sending of actions and the default drawing. AddProperty registers a getter and
 * setter that many properties share; at run time the selector tells them which name to use. Values
 * are stored per object, and a read that finds none walks up the class chain for a default.
 * Setters on a control or its cell ask the control to redraw. DrawControl then paints a box, a
 * check box or a list, using CoreGraphics for the frame and cairo for text and marks.
 */
#include "platform/cocoa/ns_control.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/cocoa/controls_internal.h"
#include "platform/cocoa/ns_button.h"
#include "platform/cocoa/ns_graphics_context.h"
#include "platform/coregraphics/cairo_quartz.h"
#include "platform/coregraphics/cg_font.h"
#include "platform/coregraphics/ct_font.h"

namespace StandIn::Cocoa::Detail {

namespace {

// Property names by the selectors of their getters and setters.
std::map<SEL, std::string>& Names()
{
    // A function-local static, so it exists by the time another file's load-time installer calls
    // AddProperty, whatever order the files are initialised in. Selectors are unique per name, so
    // the pointer works as a key.
    static std::map<SEL, std::string> names;
    return names;
}

// Keyed by the class that declares the property, not by the object's class; GetProperty finds
// inherited entries by walking up.
std::map<std::pair<Class, std::string>, PropertyValue>& Defaults()
{
    static std::map<std::pair<Class, std::string>, PropertyValue> defaults;
    return defaults;
}

const std::string& NameOf(SEL selector)
{
    // Returned by reference for unregistered selectors, so it has to outlive the call.
    static const std::string none;
    auto it = Names().find(selector);
    return it == Names().end() ? none : it->second;
}

class CellState final : public StandIn::ObjC::HiddenState
{
public:
    Properties properties;
};

} // namespace

Properties::~Properties()
{
    for (auto& [name, value] : m_values)
        if (value.kind == PropertyValue::Kind::Object)
            objc_release(value.object);
}

const PropertyValue* Properties::Find(const std::string& name) const
{
    auto it = m_values.find(name);
    return it == m_values.end() ? nullptr : &it->second;
}

void Properties::Set(const std::string& name, const PropertyValue& value)
{
    // The new object is retained before the old one is released, so setting the same object again
    // is harmless. The kind is checked separately for each, because a property may change kind.
    if (value.kind == PropertyValue::Kind::Object)
        objc_retain(value.object);
    auto it = m_values.find(name);
    if (it != m_values.end())
    {
        if (it->second.kind == PropertyValue::Kind::Object)
            objc_release(it->second.object);
        it->second = value;
    }
    else
        m_values.emplace(name, value);
}

PropertyValue IntegerValue(NSInteger value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::Integer;
    v.integer = value;
    return v;
}

PropertyValue BoolValue(bool value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::Bool;
    // Shares the integer field with IntegerValue, so BoolProperty and IntegerProperty can both
    // read it.
    v.integer = value ? 1 : 0;
    return v;
}

PropertyValue FloatValue(CGFloat value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::Float;
    v.number = value;
    return v;
}

void SetPropertyDefault(Class cls, const char* name, const PropertyValue& value)
{
    // Overwrites any entry, while AddProperty only fills a gap, so the two may be called in either
    // order.
    Defaults()[{cls, name}] = value;
}

bool HasPropertyDefault(Class cls, const std::string& name)
{
    return Defaults().count({cls, name}) != 0;
}

// Gives up the reference CellOf got from alloc and one for each tab item.
ControlState::~ControlState()
{
    objc_release(cell);
    for (id item : tabItems)
        objc_release(item);
}

// Returns the control data hung on a view, creating it on first use. A view whose extension is of
// another type gives null, and that extension is left in place. The view's state owns the result.
ControlState* ControlOf(id view)
{
    ViewState* state = ViewOf(view);
    if (!state)
        return nullptr;
    if (auto* control = dynamic_cast<ControlState*>(state->extension.get()))
        return control;
    if (state->extension)
        return nullptr;
    auto* control = new ControlState;
    state->extension.reset(control);
    return control;
}

// Cells keep properties in their own state, views in their control data. Any other object gives
// null, so reads fall back to defaults and writes are dropped.
Properties* PropertiesOf(id object)
{
    if (auto* cell = StateOf<CellState>(object))
        return &cell->properties;
    if (ViewOf(object))
        if (ControlState* control = ControlOf(object))
            return &control->properties;
    return nullptr;
}

PropertyValue GetProperty(id object, const std::string& name)
{
    // A value set on the object wins even if it is zero or nil; only a name that was never set
    // goes on to the defaults.
    if (const Properties* properties = PropertiesOf(object))
        if (const PropertyValue* value = properties->Find(name))
            return *value;
    // Starts at the object's own class, so the nearest class's default hides those of its
    // ancestors. A nil object skips the loop and gets an empty value.
    for (Class cls = object ? object_getClass(object) : Nil; cls; cls = class_getSuperclass(cls))
    {
        auto it = Defaults().find({cls, name});
        if (it != Defaults().end())
            return it->second;
    }
    return PropertyValue{};
}

void SetProperty(id object, const std::string& name, const PropertyValue& value)
{
    if (Properties* properties = PropertiesOf(object))
        properties->Set(name, value);
}

// These typed readers do not check the kind: they return the matching field of whatever value is
// found.
NSInteger IntegerProperty(id object, const std::string& name)
{
    return GetProperty(object, name).integer;
}

bool BoolProperty(id object, const std::string& name)
{
    return GetProperty(object, name).integer != 0;
}

id ObjectProperty(id object, const std::string& name)
{
    return GetProperty(object, name).object;
}

SEL SelectorProperty(id object, const std::string& name)
{
    return GetProperty(object, name).selector;
}

std::string PropertyText(const PropertyValue& value)
{
    switch (value.kind)
    {
    case PropertyValue::Kind::Integer:
        return std::to_string(value.integer);
    case PropertyValue::Kind::Bool:
        return value.integer ? "YES" : "NO";
    case PropertyValue::Kind::Float:
    {
        char text[64];
        // The shortest usual form: 12.0 becomes "12" and 0.5 stays "0.5".
        std::snprintf(text, sizeof text, "%g", value.number);
        return text;
    }
    case PropertyValue::Kind::Object:
    case PropertyValue::Kind::WeakObject:
        if (!value.object)
            return "nil";
        // Strings are recognised by their UTF8String method; any other object is described by its
        // class name.
        if (class_respondsToSelector(object_getClass(value.object), Sel("UTF8String")))
            return TextOf(value.object);
        return class_getName(object_getClass(value.object));
    case PropertyValue::Kind::Selector:
        return value.selector ? sel_getName(value.selector) : "nil";
    }
    return {};
}

namespace {

// A control shows what its setters change.
void Store(id self, SEL selector, const PropertyValue& value)
{
    // The setter's own selector gives the property name, which is why one function can serve every
    // property of a kind.
    SetProperty(self, NameOf(selector), value);
    // A control redraws itself. A cell is no view, so it passes the request to its control, or
    // does nothing when it stands alone.
    if (ViewOf(self))
        objc_msgSend<void>(self, Sel("setNeedsDisplay:"), YES);
    else if (id view = ObjectProperty(self, "controlView"))
        objc_msgSend<void>(view, Sel("setNeedsDisplay:"), YES);
}

NSInteger GetInteger(id self, SEL selector)
{
    return IntegerProperty(self, NameOf(selector));
}

void SetInteger(id self, SEL selector, NSInteger value)
{
    Store(self, selector, IntegerValue(value));
}

BOOL GetBool(id self, SEL selector)
{
    return BoolProperty(self, NameOf(selector)) ? YES : NO;
}

void SetBool(id self, SEL selector, BOOL value)
{
    Store(self, selector, BoolValue(value != NO));
}

CGFloat GetFloat(id self, SEL selector)
{
    return GetProperty(self, NameOf(selector)).number;
}

void SetFloat(id self, SEL selector, CGFloat value)
{
    Store(self, selector, FloatValue(value));
}

id GetObject(id self, SEL selector)
{
    return ObjectProperty(self, NameOf(selector));
}

void SetObject(id self, SEL selector, id value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::Object;
    v.object = value;
    Store(self, selector, v);
}

// Differs from SetObject only in the kind, which keeps Set from retaining the value; a target that
// owns the control therefore forms no cycle.
void SetWeakObject(id self, SEL selector, id value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::WeakObject;
    v.object = value;
    Store(self, selector, v);
}

SEL GetSelector(id self, SEL selector)
{
    return SelectorProperty(self, NameOf(selector));
}

void SetSelector(id self, SEL selector, SEL value)
{
    PropertyValue v;
    v.kind = PropertyValue::Kind::Selector;
    v.selector = value;
    Store(self, selector, v);
}

} // namespace

// Makes the accessors for one property. The getter is named after the property unless another name
// is given, as isBordered is for bordered. Without withGetter the class must add its own getter,
// but the default and the setter are still installed.
void AddProperty(Class cls, const char* name, PropertyValue::Kind kind, const char* getter, bool withGetter)
{
    std::string setter = std::string("set") + name + ":";
    // For "title" the string is "settitle:", and raising the character at index 3 gives
    // "setTitle:". The cast to unsigned char keeps toupper's argument in its valid range.
    setter[3] = static_cast<char>(std::toupper(static_cast<unsigned char>(setter[3])));
    const char* getterName = getter ? getter : name;
    // The table is shared by all classes, so a selector has to stand for the same property name
    // wherever it is registered.
    Names()[Sel(getterName)] = name;
    Names()[Sel(setter.c_str())] = name;
    // The kind's zero until the class says otherwise.
    PropertyValue zero;
    zero.kind = kind;
    // emplace keeps a default that is already there.
    Defaults().emplace(std::make_pair(cls, std::string(name)), zero);
    switch (kind)
    {
    case PropertyValue::Kind::Integer:
        if (withGetter)
            AddMethod(cls, getterName, GetInteger, "q@:");
        AddMethod(cls, setter.c_str(), SetInteger, "v@:q");
        break;
    case PropertyValue::Kind::Bool:
        if (withGetter)
            AddMethod(cls, getterName, GetBool, "c@:");
        AddMethod(cls, setter.c_str(), SetBool, "v@:c");
        break;
    case PropertyValue::Kind::Float:
        if (withGetter)
            AddMethod(cls, getterName, GetFloat, "d@:");
        AddMethod(cls, setter.c_str(), SetFloat, "v@:d");
        break;
    case PropertyValue::Kind::Object:
        if (withGetter)
            AddMethod(cls, getterName, GetObject, "@@:");
        AddMethod(cls, setter.c_str(), SetObject, "v@:@");
        break;
    case PropertyValue::Kind::WeakObject:
        if (withGetter)
            AddMethod(cls, getterName, GetObject, "@@:");
        AddMethod(cls, setter.c_str(), SetWeakObject, "v@:@");
        break;
    case PropertyValue::Kind::Selector:
        if (withGetter)
            AddMethod(cls, getterName, GetSelector, ":@:");
        AddMethod(cls, setter.c_str(), SetSelector, "v@::");
        break;
    }
}

Class ControlClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSControl", ViewClass());
    return cls;
}

Class CellClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSCell", objc_getClass("NSObject"));
    return cls;
}

Class ActionCellClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSActionCell", CellClass());
    return cls;
}

// Makes the cell the first time it is asked for and keeps it for the control's life. The result is
// not retained for the caller, and it is nil for something that cannot hold control data.
id CellOf(id control)
{
    ControlState* state = ControlOf(control);
    if (!state)
        return nil;
    if (!state->cell)
    {
        // Asked of the object's actual class, so a subclass chooses its cell by overriding
        // cellClass, as buttons do.
        id cellClass = objc_msgSend<id>(reinterpret_cast<id>(object_getClass(control)), Sel("cellClass"));
        state->cell = objc_msgSend<id>(objc_msgSend<id>(cellClass, Sel("alloc")), Sel("init"));
        // The cell's control view is not retained: the control owns the cell.
        PropertyValue view;
        view.kind = PropertyValue::Kind::WeakObject;
        view.object = control;
        // Set directly rather than through Store, so making a cell does not trigger a redraw.
        SetProperty(state->cell, "controlView", view);
    }
    return state->cell;
}

// Returns NO without an action. A nil target is passed on as it is, for the application to find a
// receiver.
BOOL SendControlAction(SEL action, id target, id sender)
{
    if (!action)
        return NO;
    return objc_msgSend<BOOL>(SharedApplication(), Sel("sendAction:to:from:"), action, target, sender);
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

BOOL IsEnabled(id self, SEL)
{
    // Kept in the view's state, not in the property table, so it is separate from the cell's own
    // enabled property.
    return ViewOf(self)->enabled;
}

void SetEnabled(id self, SEL, BOOL enabled)
{
    ViewOf(self)->enabled = enabled;
    objc_msgSend<void>(self, Sel("setNeedsDisplay:"), YES);
}

id ControlCellClass(id, SEL)
{
    return reinterpret_cast<id>(ActionCellClass());
}

id Cell(id self, SEL)
{
    return CellOf(self);
}

id CellAlloc(id self, SEL)
{
    // Subclasses inherit this alloc, so each cell gets a CellState and PropertiesOf can recognise
    // it.
    id cell = class_createInstance(reinterpret_cast<Class>(self), 0);
    StandIn::ObjC::SetHiddenState(cell, new CellState);
    return cell;
}

id CellInitTextCell(id self, SEL, id text)
{
    // Written without Store, because a cell being initialised has no control to redraw.
    PropertyValue v;
    v.kind = PropertyValue::Kind::Object;
    v.object = text;
    SetProperty(self, "title", v);
    return self;
}

id CellControlView(id self, SEL)
{
    return ObjectProperty(self, "controlView");
}

// A cell standing alone, or its control's click.
void CellPerformClick(id self, SEL, id sender)
{
    objc_msgSend<void>(CellControlView(self, nullptr), Sel("performClick:"), sender);
}

// What the control shows as text: a pop-up's selected title, a field's
// string, a button's title.
std::string PlaceholderText(id control)
{
    Class cls = object_getClass(control);
    // The order decides: the first getter the class has is used, even if its text turns out empty.
    for (const char* getter : {"titleOfSelectedItem", "stringValue", "title"})
        if (class_respondsToSelector(cls, Sel(getter)))
            return TextOf(objc_msgSend<id>(control, Sel(getter)));
    return {};
}

// Runs `draw` on a cairo context over the control's graphics context, in the
// control's points. Controls are flipped, so the context is top-down as
// cairo's glue wants it; only its scale has to be applied here.
template <typename Draw>
void DrawWithCairo(CGContextRef cg, NSRect bounds, Draw draw)
{
    const CGAffineTransform device = CGContextGetUserSpaceToDeviceSpaceTransform(cg);
    // Falls back to 1 when the horizontal factor is not positive, so the surface size stays
    // usable.
    const double scale = device.a > 0 ? device.a : 1;
    // The size is in device pixels: 100 by 20 points at scale 2 gives 200 by 40. The scaling below
    // then lets the callback keep working in points.
    cairo_surface_t* surface = cairo_quartz_surface_create_for_cg_context(
        cg, static_cast<unsigned>(bounds.size.width * scale), static_cast<unsigned>(bounds.size.height * scale));
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS)
    {
        cairo_t* cr = cairo_create(surface);
        cairo_scale(cr, scale, scale);
        draw(cr);
        cairo_destroy(cr);
    }
    cairo_surface_destroy(surface);
}

// The text in dark grey (lighter when disabled) from `left`, centred
// vertically, clipped inside the control's frame up to `right`; in the font
// the control was given, else the system font of 11 points.
void ShowText(cairo_t* cr, const std::string& text, double left, double right, double height, bool enabled,
              CTFontRef given = nullptr)
{
    if (text.empty() || right <= left)
        return;
    // Confines the clip and the font to this call, so the caller's later drawing is unaffected.
    cairo_save(cr);
    // Spans from 1 to `right` and leaves one point free at the top and bottom, so text cannot
    // cover the frame.
    cairo_rectangle(cr, 1, 1, right - 1, height - 2);
    cairo_clip(cr);
    // The system font of the graphics stand-in, whose catalog is its own.
    CTFontRef font = given ? static_cast<CTFontRef>(CFRetain(given))
                           : CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 11, nullptr);
    const double size = given ? CTFontGetSize(given) : 11;
    CGFontRef graphicsFont = font ? CTFontCopyGraphicsFont(font, nullptr) : nullptr;
    cairo_font_face_t* face = cairo_quartz_font_face_create_for_cgfont(graphicsFont);
    if (face)
    {
        cairo_set_font_face(cr, face);
        cairo_set_font_size(cr, size);
        const double grey = enabled ? 0.15 : 0.55;
        cairo_set_source_rgb(cr, grey, grey, grey);
        // Cairo places text by its baseline, so it goes a little below the middle: at height 22
        // and size 11 that is 11 + 4 = 15.
        cairo_move_to(cr, left, height / 2 + size * 4 / 11);
        cairo_show_text(cr, text.c_str());
        // The cairo context holds its own reference to the face until the restore.
        cairo_font_face_destroy(face);
    }
    CGFontRelease(graphicsFont);
    if (font)
        CFRelease(font);
    cairo_restore(cr);
}

// A square box at the left, centred vertically, with a tick when on and a
// bar when mixed, and the title beside it; no background, as the platform's.
void DrawCheckBox(id self, CGContextRef cg, NSRect bounds, bool enabled)
{
    const NSInteger state = objc_msgSend<NSInteger>(self, Sel("state"));
    const std::string title = PlaceholderText(self);
    DrawWithCairo(cg, bounds, [&](cairo_t* cr) {
        const double height = bounds.size.height;
        // Between 4 and 14 points: a height of 18 gives 14 with the top at 2, and a height of 4
        // gives 4 with the top at 0.
        const double box = std::max(4.0, std::min(14.0, height - 2));
        const double top = std::floor((height - box) / 2);
        // The half-point offset puts the one-point outline on whole points: a left edge at 1.5
        // covers 1 to 2.
        cairo_rectangle(cr, 1.5, top + 0.5, box - 1, box - 1);
        cairo_set_source_rgb(cr, enabled ? 1 : 0.92, enabled ? 1 : 0.92, enabled ? 1 : 0.92);
        // Keeps the path, so the outline below follows the same rectangle.
        cairo_fill_preserve(cr);
        cairo_set_source_rgb(cr, 0.45, 0.45, 0.45);
        cairo_set_line_width(cr, 1);
        cairo_stroke(cr);
        const double mark = enabled ? 0.1 : 0.5;
        cairo_set_source_rgb(cr, mark, mark, mark);
        // The mark scales with the box, 2 points for a box of 14, but does not get thinner than
        // 1.5.
        cairo_set_line_width(cr, std::max(1.5, box / 7));
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (state == NSControlStateValueOn)
        {
            // The tick's three points are fractions of the box, so its shape holds at every size.
            cairo_move_to(cr, 1 + box * 0.22, top + box * 0.52);
            cairo_line_to(cr, 1 + box * 0.42, top + box * 0.74);
            cairo_line_to(cr, 1 + box * 0.80, top + box * 0.24);
            cairo_stroke(cr);
        }
        else if (state == NSControlStateValueMixed)
        {
            cairo_move_to(cr, 1 + box * 0.25, top + box / 2);
            cairo_line_to(cr, 1 + box * 0.75, top + box / 2);
            cairo_stroke(cr);
        }
        // Leaves a gap after the box, which starts at 1: with a box of 14 it ends at 15 and the
        // title begins at 19.
        ShowText(cr, title, box + 5, bounds.size.width, height, enabled);
    });
}

// A field, as every other control, with the arrow of a list at its right
// end; the selected title stops short of the arrow.
void DrawList(id self, CGContextRef cg, NSRect bounds, bool enabled)
{
    const std::string title = PlaceholderText(self);
    DrawWithCairo(cg, bounds, [&](cairo_t* cr) {
        const double width = bounds.size.width;
        const double height = bounds.size.height;
        // 16 points, or half of a list narrower than 32, so the title keeps some room.
        const double arrowArea = std::min(16.0, width / 2);
        cairo_rectangle(cr, width - arrowArea - 0.5, 2, 1, height - 4);
        cairo_set_source_rgb(cr, 0.75, 0.75, 0.75);
        cairo_fill(cr);
        const double centre = width - arrowArea / 2;
        // Half the arrow's width: 4 points for the full area, 2.5 for a list 20 points wide, and
        // at least 1.5.
        const double half = std::max(1.5, std::min(4.0, arrowArea / 4));
        // A triangle pointing down. In a list 100 wide and 20 high it runs from (88, 8) to (96, 8)
        // with its tip at (92, 13).
        cairo_move_to(cr, centre - half, height / 2 - half / 2);
        cairo_line_to(cr, centre + half, height / 2 - half / 2);
        cairo_line_to(cr, centre, height / 2 + half / 2 + 1);
        cairo_close_path(cr);
        const double grey = enabled ? 0.25 : 0.6;
        cairo_set_source_rgb(cr, grey, grey, grey);
        cairo_fill(cr);
        // A list set in a font of its own shows its title in that font.
        ShowText(cr, title, 4, width - arrowArea - 2, height, enabled,
                 reinterpret_cast<CTFontRef>(ObjectProperty(self, "font")));
    });
}

// Compares the object's class and each ancestor, so instances of subclasses count as well.
bool IsKindOf(id object, Class cls)
{
    for (Class c = object_getClass(object); c; c = class_getSuperclass(c))
        if (c == cls)
            return true;
    return false;
}

// A flat placeholder: the bounds filled (darker when the control is on or
// disabled), a frame in grey and the control's text, so snapshots of dialogs
// show where each control is and what it shows. A check box and a list are
// drawn so that a user tells them from text fields.
void DrawControl(id self, SEL, NSRect)
{
    id context = CurrentGraphicsContext();
    CGContextRef cg = context ? objc_msgSend<CGContextRef>(context, Sel("CGContext")) : nullptr;
    if (!cg)
        return;
    const ViewState* state = ViewOf(self);
    // Built from the frame's size and the view's own origin, so the drawing is in the view's
    // coordinates.
    const NSRect bounds{state->boundsOrigin, state->frame.size};
    const bool isList = IsKindOf(self, PopUpButtonClass());
    if (!isList && IsKindOf(self, ButtonClass()) && IntegerProperty(self, "buttonType") == NSButtonTypeSwitch)
    {
        DrawCheckBox(self, cg, bounds, state->enabled);
        return;
    }
    // Mixed is -1 and so counts as on. Lists are left out, and the class is asked first because
    // not every control has a state.
    const bool on = !isList && class_respondsToSelector(object_getClass(self), Sel("state")) &&
                    objc_msgSend<NSInteger>(self, Sel("state")) != 0;
    // Disabled wins over on, so a disabled button looks the same in either state.
    const CGFloat fill = !state->enabled ? 0.85 : on ? 0.7 : 0.97;
    CGContextSetRGBFillColor(cg, fill, fill, fill, 1);
    CGContextFillRect(cg, bounds);
    CGContextSetRGBFillColor(cg, 0.5, 0.5, 0.5, 1);
    const CGFloat x = bounds.origin.x, y = bounds.origin.y, w = bounds.size.width, h = bounds.size.height;
    // Four filled strips one point wide, which stay wholly inside the bounds, unlike a line
    // stroked along the edge.
    CGContextFillRect(cg, NSMakeRect(x, y, w, 1));
    CGContextFillRect(cg, NSMakeRect(x, y + h - 1, w, 1));
    CGContextFillRect(cg, NSMakeRect(x, y, 1, h));
    CGContextFillRect(cg, NSMakeRect(x + w - 1, y, 1, h));
    if (isList)
    {
        DrawList(self, cg, bounds, state->enabled);
        return;
    }
    const std::string text = PlaceholderText(self);
    // The text keeps its dark grey here; a disabled control of this kind shows by its fill.
    DrawWithCairo(cg, bounds, [&](cairo_t* cr) { ShowText(cr, text, 4, w - 1, h, true); });
}

BOOL Yes(id, SEL)
{
    return YES;
}

// The font set, or the system font of 13 points that every control shows
// until one is set (one object for all, made on first use).
id ControlFont(id self, SEL)
{
    // Reading the property directly, as DrawList does, gives nil when no font was set; only this
    // getter supplies the system font.
    if (id font = ObjectProperty(self, "font"))
        return font;
    // The object from CoreText is used as an Objective-C object, and the static keeps its
    // reference for good.
    static const id system = static_cast<id>(
        const_cast<void*>(static_cast<const void*>(CTFontCreateUIFontForLanguage(kCTFontUIFontSystem, 13, nullptr))));
    return system;
}

const InstallAtLoad g_install([] {
    Class control = ControlClass();
    AddMethod(control, "isEnabled", IsEnabled, "c@:");
    AddMethod(control, "setEnabled:", SetEnabled, "v@:c");
    AddClassMethod(control, "cellClass", ControlCellClass, "@@:");
    AddMethod(control, "cell", Cell, "@@:");
    AddMethod(control, "drawRect:", DrawControl, "v@:{CGRect={CGPoint=dd}{CGSize=dd}}");
    AddMethod(control, "isFlipped", Yes, "c@:");
    AddProperty(control, "target", PropertyValue::Kind::WeakObject);
    AddProperty(control, "action", PropertyValue::Kind::Selector);
    // Only the setter is generated, because the getter added next has to fall back to the system
    // font.
    AddProperty(control, "font", PropertyValue::Kind::Object, nullptr, false);
    AddMethod(control, "font", ControlFont, "@@:");
    AddProperty(control, "tag", PropertyValue::Kind::Integer);

    Class cell = CellClass();
    // Installed on the base cell class, so action cells and button cells inherit it.
    AddClassMethod(cell, "alloc", CellAlloc, "@@:");
    AddMethod(cell, "initTextCell:", CellInitTextCell, "@@:@");
    AddMethod(cell, "controlView", CellControlView, "@@:");
    AddProperty(cell, "target", PropertyValue::Kind::WeakObject);
    AddProperty(cell, "action", PropertyValue::Kind::Selector);
    AddMethod(cell, "performClick:", CellPerformClick, "v@:@");
    AddProperty(cell, "title", PropertyValue::Kind::Object);
    AddProperty(cell, "font", PropertyValue::Kind::Object);
    AddProperty(cell, "state", PropertyValue::Kind::Integer);
    AddProperty(cell, "scrollable", PropertyValue::Kind::Bool, "isScrollable");
    AddProperty(cell, "enabled", PropertyValue::Kind::Bool, "isEnabled");
    // Replaces the zero default that AddProperty has just recorded, so new cells start enabled.
    SetPropertyDefault(cell, "enabled", BoolValue(true));
    ActionCellClass();
});

} // namespace
