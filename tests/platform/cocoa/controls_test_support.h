// Helpers of the control, menu and panel tests: a target that writes what
// it is sent into a log, and NSString shorthands.
#pragma once

#include <string>
#include <vector>

#include "tests/platform/cocoa/appkit_test_support.h"

namespace StandIn::Cocoa::Testing {

struct Sent
{
    std::string selector;
    id receiver;
    id sender;
};

inline std::vector<Sent>& SentLog()
{
    static std::vector<Sent> log;
    return log;
}

inline void Record(id self, SEL selector, id sender)
{
    SentLog().push_back(Sent{sel_getName(selector), self, sender});
}

// A new object answering "act:", "other:" and the text field's editing
// messages by writing them into the log.
inline id MakeTarget()
{
    static const Class cls = [] {
        Class made = objc_allocateClassPair(objc_getClass("NSObject"), "ControlsTest_Target", 0);
        for (const char* name : {"act:", "other:"})
            Add(made, name, Record, "v@:@");
        objc_registerClassPair(made);
        return made;
    }();
    return New(class_getName(cls));
}

inline std::vector<std::string> SentSelectors()
{
    std::vector<std::string> names;
    for (const Sent& sent : SentLog())
        names.push_back(sent.selector);
    return names;
}

// An autoreleased NSString.
inline id Str(const std::string& text)
{
    return objc_msgSend<id>(ClassObject("NSString"), Sel("stringWithUTF8String:"), text.c_str());
}

inline id MakeControl(const char* className, NSRect frame)
{
    return MakeView(frame, className);
}

} // namespace StandIn::Cocoa::Testing
