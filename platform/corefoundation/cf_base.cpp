/*
 * Maps the basic CoreFoundation operations onto Objective-C objects. Retaining and releasing go to
 * the Objective-C runtime, while equality and hashing use the CFRuntimeObject state behind an
 * object if there is one and send it a message otherwise. MoveState hands such a state from one
 * object to another, and the accessors at the end look up the built-in classes once and cache
 * them.
 */
#include "platform/corefoundation/cf_base.h"

#include <cstdio>
#include <cstdlib>

#include "platform/corefoundation/cf_runtime.h"
#include "platform/objc/stand_in.h"

CFTypeRef CFRetain(CFTypeRef object)
{
    objc_retain(CFRuntimeObject::AsId(object));
    return object;
}

void CFRelease(CFTypeRef object)
{
    objc_release(CFRuntimeObject::AsId(object));
}

CFIndex CFGetRetainCount(CFTypeRef object)
{
    return StandIn::ObjC::GetRetainCount(CFRuntimeObject::AsId(object));
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b)
{
    // Identity also settles two nulls as equal, so the next test only has to catch a single null.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    const CFRuntimeObject* x = CFRuntimeObject::From(a);
    const CFRuntimeObject* y = CFRuntimeObject::From(b);
    // Type IDs are compared first, so IsEqual only meets a state of its own type. When just one
    // side has a state, the message below decides.
    if (x && y)
        return x->GetTypeID() == y->GetTypeID() && x->IsEqual(*y);
    // Any other object decides for itself, as on the platform.
    static const SEL isEqual = sel_registerName("isEqual:");
    return objc_msgSend<BOOL, id>(CFRuntimeObject::AsId(a), isEqual, CFRuntimeObject::AsId(b)) != NO;
}

CFHashCode CFHash(CFTypeRef object)
{
    if (!object)
        return 0;
    // This takes the same route as CFEqual, state first and message second; objects that compare
    // equal need equal hashes, so change the two together.
    if (const CFRuntimeObject* state = CFRuntimeObject::From(object))
        return state->Hash();
    static const SEL hash = sel_registerName("hash");
    return objc_msgSend<NSUInteger>(CFRuntimeObject::AsId(object), hash);
}

CFTypeID CFGetTypeID(CFTypeRef object)
{
    const CFRuntimeObject* state = CFRuntimeObject::From(object);
    // An object without a state reports 0 rather than being asked by message.
    return state ? state->GetTypeID() : 0;
}

namespace StandIn::CoreFoundation {

// Uses up the caller's reference to `from`: its state passes to `into` and the source is released.
// It aborts when `into` is null, when the source has no state, or when `into` already has one that
// would be replaced.
void MoveState(id into, CFTypeRef from)
{
    id source = CFRuntimeObject::AsId(from);
    StandIn::ObjC::HiddenState* state = StandIn::ObjC::GetHiddenState(source);
    if (!into || !state || StandIn::ObjC::GetHiddenState(into))
    {
        std::fprintf(stderr, "CoreFoundation: cannot move the state of %p into %p\n", from,
                     static_cast<void*>(into));
        std::abort();
    }
    // The source keeps no pointer to the state: detach it before the release
    // frees the source.
    StandIn::ObjC::DetachHiddenState(source);
    StandIn::ObjC::SetHiddenState(into, state);
    objc_release(source);
}

namespace {

Class Named(const char* name, Class superclass)
{
    return StandIn::ObjC::GetBuiltInClass(name, superclass);
}

} // namespace

Class NSStringClass()
{
    static const Class cls = Named("NSString", objc_getClass("NSObject"));
    return cls;
}

Class NSMutableStringClass()
{
    // Taking the superclass from its accessor, not by name, means it is obtained before the
    // subclass whichever accessor runs first.
    static const Class cls = Named("NSMutableString", NSStringClass());
    return cls;
}

Class NSArrayClass()
{
    static const Class cls = Named("NSArray", objc_getClass("NSObject"));
    return cls;
}

Class NSMutableArrayClass()
{
    static const Class cls = Named("NSMutableArray", NSArrayClass());
    return cls;
}

Class NSDictionaryClass()
{
    static const Class cls = Named("NSDictionary", objc_getClass("NSObject"));
    return cls;
}

Class NSMutableDictionaryClass()
{
    static const Class cls = Named("NSMutableDictionary", NSDictionaryClass());
    return cls;
}

Class NSDataClass()
{
    static const Class cls = Named("NSData", objc_getClass("NSObject"));
    return cls;
}

Class NSNumberClass()
{
    static const Class cls = Named("NSNumber", objc_getClass("NSObject"));
    return cls;
}

Class NSURLClass()
{
    static const Class cls = Named("NSURL", objc_getClass("NSObject"));
    return cls;
}

Class CFTypeClass()
{
    static const Class cls = Named("__NSCFType", objc_getClass("NSObject"));
    return cls;
}

} // namespace StandIn::CoreFoundation
