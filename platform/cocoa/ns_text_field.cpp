/*
 * Runs text editing inside the field object itself: the text lives in the "stringValue" property,
 * while the session flags and the selection, counted in bytes, live in the field's ControlState.
 * Becoming first responder opens a session. Typing, deleting, cutting and pasting all end in
 * Replace, which announces the first change of a session before making it and reports each change
 * afterwards; EndTextEditing closes the session. At load the functions are installed as
 * Objective-C methods, and the session messages reach observers as notifications.
 */
#include "platform/cocoa/ns_text_field.h"

#include "platform/cocoa/controls_internal.h"
#include "platform/cocoa/ns_event.h"
#include "platform/cocoa/ns_pasteboard.h"

// The extern declarations in the header give these three external linkage; a namespace-scope const
// would otherwise be local to this file.
const CFStringRef NSControlTextDidBeginEditingNotification = CFSTR("NSControlTextDidBeginEditingNotification");
const CFStringRef NSControlTextDidChangeNotification = CFSTR("NSControlTextDidChangeNotification");
const CFStringRef NSControlTextDidEndEditingNotification = CFSTR("NSControlTextDidEndEditingNotification");

namespace StandIn::Cocoa::Detail {

Class TextFieldClass()
{
    // Made on the first call, so load-time code in another file can ask for the class whatever the
    // order of static initialization.
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSTextField", ControlClass());
    return cls;
}

Class TextFieldCellClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSTextFieldCell", ActionCellClass());
    return cls;
}

namespace {

id MakeNotification(CFStringRef name, id object)
{
    return objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSNotification")),
                            Sel("notificationWithName:object:"), AsId(name), object);
}

} // namespace

// Closes the session and sends the end message even if no text changed. A second call finds
// `editing` false and does nothing, so callers need not check first.
void EndTextEditing(id field)
{
    ControlState* state = ControlOf(field);
    if (!state || !state->editing)
        return;
    // Cleared before the message goes out, so a handler that makes the field resign again does not
    // cause a second end message.
    state->editing = false;
    state->changed = false;
    // A handler may drop the last outside reference to the field, so it is held across the
    // message.
    objc_retain(field);
    objc_msgSend<void>(field, Sel("textDidEndEditing:"), MakeNotification(NSControlTextDidEndEditingNotification, field));
    objc_release(field);
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

std::string Text(id field)
{
    return TextOf(ObjectProperty(field, "stringValue"));
}

// Stores the text and asks for a redraw but leaves the selection alone; each caller has to place
// it to suit the new text.
void StoreText(id field, const std::string& text)
{
    PropertyValue value;
    value.kind = PropertyValue::Kind::Object;
    value.object = MakeString(text);
    SetProperty(field, "stringValue", value);
    objc_release(value.object);
    objc_msgSend<void>(field, Sel("setNeedsDisplay:"), YES);
}

id StringValue(id self, SEL)
{
    id value = ObjectProperty(self, "stringValue");
    return value ? value : objc_autorelease(MakeString(""));
}

void SetStringValue(id self, SEL, id value)
{
    StoreText(self, TextOf(value));
    if (ControlState* state = ControlOf(self))
    {
        // Puts the caret behind the last byte: after setting "né", which takes three bytes in
        // UTF-8, the start is 3. No change message is sent for text set this way.
        state->selectionStart = Text(self).size();
        state->selectionLength = 0;
    }
}

id CellClassOf(id, SEL)
{
    return reinterpret_cast<id>(TextFieldCellClass());
}

BOOL AcceptsFirstResponder(id self, SEL)
{
    return BoolProperty(self, "editable") && ViewOf(self)->enabled ? YES : NO;
}

void SelectAllText(ControlState* state, id field)
{
    state->selectionStart = 0;
    state->selectionLength = Text(field).size();
}

// Opens the session silently. The begin message waits for the first Replace, which is why
// `changed` is reset here.
BOOL BecomeFirstResponder(id self, SEL)
{
    ControlState* state = ControlOf(self);
    state->editing = true;
    state->changed = false;
    SelectAllText(state, self);
    return YES;
}

BOOL ResignFirstResponder(id self, SEL)
{
    EndTextEditing(self);
    return YES;
}

void SelectText(id self, SEL, id)
{
    id window = ViewOf(self)->window;
    if (window && objc_msgSend<id>(window, Sel("firstResponder")) != self)
        objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), self);
    // Needed even after the focus call, since a field that already was first responder skips that
    // call. Without a window this only selects; it starts no session.
    if (ControlState* state = ControlOf(self))
        SelectAllText(state, self);
}

// A click into an editable field gives it the focus.
void MouseDown(id self, SEL, id)
{
    id window = ViewOf(self)->window;
    if (window && AcceptsFirstResponder(self, nullptr) && objc_msgSend<id>(window, Sel("firstResponder")) != self)
        objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), self);
}

// One change of the session: the selection replaced by the text.
void Replace(id self, const std::string& text)
{
    ControlState* state = ControlOf(self);
    objc_retain(self);
    if (!state->changed)
    {
        // Set before the message, so a handler that itself edits the field does not trigger a
        // second begin message.
        state->changed = true;
        objc_msgSend<void>(self, Sel("textDidBeginEditing:"),
                           objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSNotification")),
                                            Sel("notificationWithName:object:"),
                                            AsId(NSControlTextDidBeginEditingNotification), self));
    }
    // Read only after the begin message, because its handler may have set another text.
    std::string value = Text(self);
    // Both offsets are clamped to the current text, since the text can have become shorter than
    // the stored selection. With 5 bytes of text, a start of 3 and a length of 9, the length
    // becomes 2.
    const size_t start = std::min(state->selectionStart, value.size());
    const size_t length = std::min(state->selectionLength, value.size() - start);
    value.replace(start, length, text);
    StoreText(self, value);
    // The caret lands behind the inserted bytes: replacing 3 bytes at 2 in "abcdef" with "X" gives
    // "abXf" and a start of 3. This precedes the change message, so its handler sees the final
    // selection.
    state->selectionStart = start + text.size();
    state->selectionLength = 0;
    objc_msgSend<void>(self, Sel("textDidChange:"),
                       objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSNotification")),
                                        Sel("notificationWithName:object:"), AsId(NSControlTextDidChangeNotification),
                                        self));
    objc_release(self);
}

// Steps back over UTF-8 continuation bytes, whose top two bits are 10, to the byte that starts the
// character. For "né" and position 3 it passes byte 2 and stops at 1. Position 0 stays 0.
size_t PreviousCharacter(const std::string& text, size_t at)
{
    size_t i = at;
    while (i > 0)
    {
        --i;
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            break;
    }
    return i;
}

void KeyDown(id self, SEL selector, id event)
{
    ControlState* state = ControlOf(self);
    const NSUInteger flags = objc_msgSend<NSUInteger>(event, Sel("modifierFlags"));
    // Without a session, or with Command or Control held, the event goes on under the same
    // selector, but only to a next responder whose class implements it; otherwise it is dropped.
    if (!state->editing || (flags & (NSEventModifierFlagCommand | NSEventModifierFlagControl)))
    {
        id next = objc_msgSend<id>(self, Sel("nextResponder"));
        if (next && class_respondsToSelector(object_getClass(next), selector))
            objc_msgSend<void>(next, selector, event);
        return;
    }
    const std::string characters = TextOf(objc_msgSend<id>(event, Sel("characters")));
    if (characters == "\t" || characters == "\x19")
    {
        // Ended before the focus is given up, so a later resignFirstResponder finds no session and
        // sends nothing more.
        EndTextEditing(self);
        if (id window = ViewOf(self)->window)
            objc_msgSend<BOOL>(window, Sel("makeFirstResponder:"), nil);
        return;
    }
    if (characters == "\r" || characters == "\x03")
    {
        // The end message and the action run outside code that may release the field, yet the
        // field and its state are used afterwards.
        objc_retain(self);
        EndTextEditing(self);
        SendControlAction(SelectorProperty(self, "action"), ObjectProperty(self, "target"), self);
        // The field keeps the focus, ready for a new session.
        if (ViewOf(self)->window && objc_msgSend<id>(ViewOf(self)->window, Sel("firstResponder")) == self)
        {
            // EndTextEditing cleared both flags, so only `editing` is set again; the next change
            // then sends a new begin message.
            state->editing = true;
            SelectAllText(state, self);
        }
        objc_release(self);
        return;
    }
    if (characters == "\x7f" || characters == "\x08")
    {
        const std::string text = Text(self);
        if (state->selectionLength == 0)
        {
            // At the start of the text there is nothing to delete, so no messages are sent.
            if (state->selectionStart == 0)
                return;
            // Turns the character before the caret into the selection and lets Replace delete it.
            // In "né" with the caret at 3 the selection becomes start 1, length 2, leaving "n".
            const size_t start = PreviousCharacter(text, std::min(state->selectionStart, text.size()));
            state->selectionLength = state->selectionStart - start;
            state->selectionStart = start;
        }
        Replace(self, "");
        return;
    }
    if (characters == "\x1b")
    {
        // As the field editor does: the cancel goes up the responder chain.
        objc_msgSend<void>(self, Sel("cancelOperation:"), self);
        return;
    }
    // Other control characters are ignored. The cast matters: the lead byte of a non-ASCII
    // character would be negative in a signed char and would be thrown away here.
    if (characters.empty() || static_cast<unsigned char>(characters[0]) < 0x20)
        return;
    Replace(self, characters);
}

std::string SelectedText(id self)
{
    const ControlState* state = ControlOf(self);
    const std::string text = Text(self);
    // Clamped as in Replace; substr throws when the start lies beyond the end.
    const size_t start = std::min(state->selectionStart, text.size());
    return text.substr(start, std::min(state->selectionLength, text.size() - start));
}

id GeneralPasteboard()
{
    return objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSPasteboard")), Sel("generalPasteboard"));
}

void Copy(id self, SEL, id)
{
    // With nothing selected the method returns before clearing, so the pasteboard keeps its
    // contents.
    const ControlState* state = ControlOf(self);
    if (!state->editing || state->selectionLength == 0)
        return;
    id pasteboard = GeneralPasteboard();
    objc_msgSend<NSInteger>(pasteboard, Sel("clearContents"));
    id text = MakeString(SelectedText(self));
    objc_msgSend<BOOL>(pasteboard, Sel("setString:forType:"), text, AsId(NSPasteboardTypeString));
    objc_release(text);
}

void Cut(id self, SEL selector, id sender)
{
    const ControlState* state = ControlOf(self);
    if (!state->editing || state->selectionLength == 0)
        return;
    // Copied first, because Replace removes the selected text and resets the selection.
    Copy(self, selector, sender);
    Replace(self, "");
}

void Paste(id self, SEL, id)
{
    if (!ControlOf(self)->editing)
        return;
    id text = objc_msgSend<id>(GeneralPasteboard(), Sel("stringForType:"), AsId(NSPasteboardTypeString));
    if (text)
        Replace(self, TextOf(text));
}

void SelectAll(id self, SEL, id)
{
    ControlState* state = ControlOf(self);
    if (state->editing)
        SelectAllText(state, self);
}

// One function per notification name, since a method implementation has no place for extra data.
// The incoming notification is ignored and a new one posted with the field as object. As the
// editing code sends messages instead of posting directly, a subclass can override these methods.
template <const CFStringRef* Name>
void PostTextNotification(id self, SEL, id)
{
    PostNotification(*Name, self);
}

const InstallAtLoad g_install([] {
    Class field = TextFieldClass();
    AddClassMethod(field, "cellClass", CellClassOf, "@@:");
    AddMethod(field, "stringValue", StringValue, "@@:");
    AddMethod(field, "setStringValue:", SetStringValue, "v@:@");
    AddProperty(field, "textColor", PropertyValue::Kind::Object);
    AddProperty(field, "backgroundColor", PropertyValue::Kind::Object);
    AddProperty(field, "bordered", PropertyValue::Kind::Bool, "isBordered");
    AddProperty(field, "editable", PropertyValue::Kind::Bool, "isEditable");
    AddProperty(field, "drawsBackground", PropertyValue::Kind::Bool);
    SetPropertyDefault(field, "bordered", BoolValue(true));
    SetPropertyDefault(field, "editable", BoolValue(true));
    AddMethod(field, "acceptsFirstResponder", AcceptsFirstResponder, "c@:");
    AddMethod(field, "becomeFirstResponder", BecomeFirstResponder, "c@:");
    AddMethod(field, "resignFirstResponder", ResignFirstResponder, "c@:");
    AddMethod(field, "selectText:", SelectText, "v@:@");
    AddMethod(field, "keyDown:", KeyDown, "v@:@");
    AddMethod(field, "mouseDown:", MouseDown, "v@:@");
    AddMethod(field, "cut:", Cut, "v@:@");
    AddMethod(field, "copy:", Copy, "v@:@");
    AddMethod(field, "paste:", Paste, "v@:@");
    AddMethod(field, "selectAll:", SelectAll, "v@:@");
    AddMethod(field, "textDidBeginEditing:", PostTextNotification<&NSControlTextDidBeginEditingNotification>, "v@:@");
    AddMethod(field, "textDidChange:", PostTextNotification<&NSControlTextDidChangeNotification>, "v@:@");
    AddMethod(field, "textDidEndEditing:", PostTextNotification<&NSControlTextDidEndEditingNotification>, "v@:@");
    // Creates the cell class at load instead of at the first cellClass call.
    TextFieldCellClass();
});

} // namespace
