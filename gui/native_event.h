// A Cocoa message received by a framework object, as the object sees it: it
// may let the Cocoa superclass perform it, send it on to another object, or
// look at its receiver and arguments. Native events live only for the
// duration of the Cocoa call that made them.
#pragma once

#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class INativeEvent
{
public:
    // Performs the message on the receiver with the superclass's method.
    virtual void CallSuper(Class superclass) = 0;
    // Sends the same message, with the same arguments, to the target.
    virtual void SendTo(id target) = 0;
    virtual id GetReceiver() const = 0;
    virtual SEL GetSelector() const = 0;
    // Null when the message carries no NSEvent.
    virtual id GetNSEvent() const = 0;
    // The address of the argument block; null when there is none.
    virtual void* GetArguments() = 0;
    virtual ~INativeEvent() = default;
};

} // namespace Orrin::GUI
