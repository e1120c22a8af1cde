// For the CoreFoundation stand-in and the Foundation classes bridged to it
// (platform/cocoa): every CF object is an object of
// the Objective-C run time, so a CF reference (CFTypeRef, CFStringRef, ...)
// is an id, and CFRetain and CFRelease are the run time's. Its C++ state, a
// CFRuntimeObject, is the object's hidden state (platform/objc/hidden_state.h).
// The bridged types are objects of their Foundation classes (NSString,
// NSArray, ...), the others of "__NSCFType".
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/objc/hidden_state.h"
#include "platform/objc/runtime.h"

class CFRuntimeObject : public StandIn::ObjC::HiddenState
{
public:
    virtual CFTypeID GetTypeID() const = 0;
    // Called only with an object of the same type ID.
    virtual bool IsEqual(const CFRuntimeObject& other) const { return this == &other; }
    virtual CFHashCode Hash() const { return reinterpret_cast<CFHashCode>(this); }

    // The state behind a reference; null for null or an object that is not a
    // CF object.
    static CFRuntimeObject* From(CFTypeRef object)
    {
        return dynamic_cast<CFRuntimeObject*>(StandIn::ObjC::GetHiddenState(AsId(object)));
    }

    static id AsId(CFTypeRef object) { return static_cast<id>(const_cast<void*>(object)); }

    // A new object of the class, with one reference, that owns the state.
    static id Make(Class cls, CFRuntimeObject* state)
    {
        id object = class_createInstance(cls, 0);
        StandIn::ObjC::SetHiddenState(object, state);
        return object;
    }

    // Type IDs of the stand-in types; new types take the next free number.
    enum : CFTypeID
    {
        kStringTypeID = 7,
        kDictionaryTypeID = 18,
        kArrayTypeID = 19,
        kDataTypeID = 20,
        kBooleanTypeID = 21,
        kNumberTypeID = 22,
        kURLTypeID = 29,
        kBundleTypeID = 31,
        kLocaleTypeID = 42,
        kRunLoopTypeID = 43,
        kRunLoopTimerTypeID = 44,
        kColorSpaceTypeID = 45,
        kDataProviderTypeID = 46,
        kImageTypeID = 47,
        kContextTypeID = 48,
        kGraphicsFontTypeID = 49,
        kTextFontTypeID = 50,
        kImageSourceTypeID = 51,
    };
};

// The state of type State (which names its kTypeID) behind a reference, or
// null when the reference is null or of another type.
template <typename State>
State* CFStateOf(CFTypeRef object)
{
    CFRuntimeObject* state = CFRuntimeObject::From(object);
    return state && state->GetTypeID() == State::kTypeID ? static_cast<State*>(state) : nullptr;
}

namespace StandIn::CoreFoundation {

// Moves the state of `from` (which must have one) into `into`, which had none,
// and releases `from`: how "init..." methods of the bridged classes give an
// allocated object the state a CF function made.
void MoveState(id into, CFTypeRef from);

// The classes of the CF objects, made on first use.
Class NSStringClass();
Class NSMutableStringClass();
Class NSArrayClass();
Class NSMutableArrayClass();
Class NSDictionaryClass();
Class NSMutableDictionaryClass();
Class NSDataClass();
Class NSNumberClass();
Class NSURLClass();
// The types without a Foundation class of their own.
Class CFTypeClass();

} // namespace StandIn::CoreFoundation
