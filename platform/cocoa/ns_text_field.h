// Stand-in for NSTextField and NSTextFieldCell, a single-line field whose
// field editor is the field itself. Installed when the library loads:
//   -stringValue (an empty string at first), -setStringValue:, -textColor,
//   -setTextColor:, -backgroundColor, -setBackgroundColor:, -isBordered,
//   -setBordered:, -isEditable, -setEditable: (both YES at first),
//   -drawsBackground, -setDrawsBackground:, -cell (an NSTextFieldCell:
//   -isScrollable, -setScrollable:)
//   -acceptsFirstResponder (while editable and enabled), -becomeFirstResponder (starts
//   an editing session with the whole text selected),
//   -resignFirstResponder (ends it), -selectText: (makes the field first
//   responder of its window and selects the whole text), -mouseDown: (an
//   editable field becomes first responder)
//   -keyDown: while editing: characters replace the selection, Backspace
//   removes it or the character before it; Tab and Return end the session
//   (Return also sends the field's action and leaves the field first
//   responder with a new session); keys with Command or Control go on up
//   the responder chain
//   -cut:, -copy:, -paste:, -selectAll: (the field editor's, through the
//   general pasteboard's string type), nothing outside a session
//   -textDidBeginEditing:, -textDidChange:, -textDidEndEditing: post
//   NSControlTextDidBeginEditingNotification, ...DidChange... and
//   ...DidEndEditing... with the field as object
// A session sends the field -textDidBeginEditing: before its first change,
// -textDidChange: after every change and -textDidEndEditing: when it ends,
// whether or not anything changed.
#pragma once

#include "platform/corefoundation/cf_string.h"
#include "platform/objc/runtime.h"

extern const CFStringRef NSControlTextDidBeginEditingNotification;
extern const CFStringRef NSControlTextDidChangeNotification;
extern const CFStringRef NSControlTextDidEndEditingNotification;
