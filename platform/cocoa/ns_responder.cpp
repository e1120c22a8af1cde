/*
 * Gives the base responder class its behaviour at load: constant answers to the first-responder
 * questions, and one shared forwarder for the listed event messages. An event that an object does
 * not handle itself lands in PassOn, which sends it to whatever that object's nextResponder
 * answers, and so on up the chain.
 */
#include "platform/cocoa/ns_responder.h"

#include "platform/cocoa/appkit_internal.h"

namespace StandIn::Cocoa::Detail {

Class ResponderClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSResponder", objc_getClass("NSObject"));
    return cls;
}

// Walks up from the object's own class, so an instance of a subclass counts too; a nil object or
// class gives false.
bool IsKindOf(id object, Class cls)
{
    if (!object || !cls)
        return false;
    for (Class c = object_getClass(object); c; c = class_getSuperclass(c))
        if (c == cls)
            return true;
    return false;
}

} // namespace StandIn::Cocoa::Detail

namespace {

using namespace StandIn::Cocoa::Detail;

BOOL No(id, SEL)
{
    return NO;
}

BOOL Yes(id, SEL)
{
    return YES;
}

id NoResponder(id, SEL)
{
    return nil;
}

// The selector received is the one sent on, so this one function serves all the event names it is
// installed under.
void PassOn(id self, SEL selector, id event)
{
    id next = objc_msgSend<id>(self, Sel("nextResponder"));
    // A next responder without the method ends the climb there.
    if (next && class_respondsToSelector(object_getClass(next), selector))
        objc_msgSend<void>(next, selector, event);
}

const InstallAtLoad g_install([] {
    Class responder = ResponderClass();
    AddMethod(responder, "acceptsFirstResponder", No, "c@:");
    AddMethod(responder, "becomeFirstResponder", Yes, "c@:");
    AddMethod(responder, "resignFirstResponder", Yes, "c@:");
    AddMethod(responder, "nextResponder", NoResponder, "@@:");
    for (const char* name :
         {"mouseDown:", "mouseUp:", "mouseDragged:", "rightMouseDown:", "rightMouseUp:", "rightMouseDragged:",
          "otherMouseDown:", "otherMouseUp:", "otherMouseDragged:", "mouseMoved:", "mouseEntered:", "mouseExited:",
          "scrollWheel:", "keyDown:", "keyUp:", "flagsChanged:", "cancelOperation:", "cursorUpdate:"})
        AddMethod(responder, name, PassOn, "v@:@");
});

} // namespace
