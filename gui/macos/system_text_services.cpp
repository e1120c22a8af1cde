/*
 * Wraps three calls on the system: composing a UTF-8 text, making the application able to show
 * windows, and turning the application kit's version number into a small index. They share no
 * state.
 */
#include "gui/macos/system_text_services.h"

#include <cmath>
#include <cstring>

#include "gui/objc_support.h"
#include "platform/cocoa/ns_application.h"
#include "platform/objc/autorelease_pool.h"

namespace Orrin::System {

using GUI::Private::ClassReceiver;
using GUI::Private::Selector;

bool PrecomposeUTF8Text(const char* text, char*& out)
{
    out = nullptr;
    if (!text)
        return true;
    // Callers need not have a pool of their own.
    void* pool = objc_autoreleasePoolPush();
    // Answers nil for bytes that are not valid UTF-8, which leaves out null and makes the result
    // false.
    id string = objc_msgSend<id, const char*>(ClassReceiver("NSString"), Selector("stringWithUTF8String:"), text);
    id composed = string ? objc_msgSend<id>(string, Selector("precomposedStringWithCanonicalMapping")) : nil;
    const char* utf8 = composed ? objc_msgSend<const char*>(composed, Selector("UTF8String")) : nullptr;
    if (utf8) {
        // The UTF8String buffer may go with the pool, so it is copied before the pop. The size
        // comes from the composed text: "e" with a combining acute accent is 3 bytes, its composed
        // form 2, so 3 are allocated with the terminator.
        out = new char[std::strlen(utf8) + 1];
        std::strcpy(out, utf8);
    }
    objc_autoreleasePoolPop(pool);
    return out != nullptr;
}

void EnsureActivationPolicy()
{
    id application = objc_msgSend<id>(ClassReceiver("NSApplication"), Selector("sharedApplication"));
    if (objc_msgSend<NSInteger>(application, Selector("activationPolicy")) != NSApplicationActivationPolicyProhibited)
        return;
    if (!objc_msgSend<BOOL, NSInteger>(application, Selector("setActivationPolicy:"),
                                       NSApplicationActivationPolicyAccessory))
        objc_msgSend<BOOL, NSInteger>(application, Selector("setActivationPolicy:"),
                                      NSApplicationActivationPolicyRegular);
}

} // namespace Orrin::System

namespace Orrin::GUI {

int GetSystemVersionIndex()
{
    // The bounds must ascend, as the index is the number of bounds the version has reached.
    // Version 1138.5 becomes 1138, reaches the first four and stops at 1187, giving 4; from 2022
    // on it is 13.
    static constexpr double kBounds[] = {824, 949, 1038, 1138, 1187, 1265, 1343, 1389, 1504, 1561, 1671, 1894, 2022};
    const double version = std::floor(NSAppKitVersionNumber);
    int index = 0;
    for (double bound : kBounds) {
        if (version < bound)
            return index;
        ++index;
    }
    return index;
}

} // namespace Orrin::GUI
