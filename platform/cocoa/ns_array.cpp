/*
 * Gives CFArray-backed objects their NSArray and NSMutableArray methods. An object from alloc has
 * no CF state until init or initWithCapacity: moves an array into it, so one of them must run
 * before the methods that read or change the contents. Nil objects and bad indexes that cannot be
 * served end in Raise, which does not return.
 */
#include "platform/cocoa/ns_array.h"

#include <vector>

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_runtime.h"

namespace {

using namespace StandIn::Cocoa::Detail;

CFArrayRef AsArray(id object)
{
    return reinterpret_cast<CFArrayRef>(object);
}

CFMutableArrayRef AsMutableArray(id object)
{
    return reinterpret_cast<CFMutableArrayRef>(object);
}

bool IsArray(id object)
{
    return object && CFGetTypeID(object) == CFArrayGetTypeID();
}

id Init(id self, SEL)
{
    // An object that already is a CFArray keeps its contents. The state is mutable for both
    // classes, which lets ArrayWithObject append to a plain NSArray it has just made.
    if (!IsArray(self))
        StandIn::CoreFoundation::MoveState(self, CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks));
    return self;
}

// Of the receiving class, so NSMutableArray's answer is mutable.
id ArrayWithObject(id self, SEL selector, id object)
{
    if (!object)
        Raise("NSInvalidArgumentException", "nil object", self, selector);
    static const SEL alloc = sel_registerName("alloc");
    static const SEL init = sel_registerName("init");
    id array = objc_msgSend<id>(objc_msgSend<id>(self, alloc), init);
    CFArrayAppendValue(reinterpret_cast<CFMutableArrayRef>(array), object);
    return objc_autorelease(array);
}

NSUInteger Count(id self, SEL)
{
    return static_cast<NSUInteger>(CFArrayGetCount(AsArray(self)));
}

id ObjectAtIndex(id self, SEL selector, NSUInteger index)
{
    // The comparison is unsigned, so -1 passed as an index becomes a huge number and raises too;
    // on an empty array every index does.
    if (index >= static_cast<NSUInteger>(CFArrayGetCount(AsArray(self))))
        Raise("NSRangeException", "index beyond bounds", self, selector);
    return AsId(CFArrayGetValueAtIndex(AsArray(self), static_cast<CFIndex>(index)));
}

NSUInteger IndexOfObject(id self, SEL, id object)
{
    static const SEL isEqual = sel_registerName("isEqual:");
    const CFIndex count = CFArrayGetCount(AsArray(self));
    // The sought object gets the message, so its own isEqual: decides. Nil skips the loop and
    // gives NSNotFound.
    for (CFIndex i = 0; object && i < count; ++i)
        if (objc_msgSend<BOOL, id>(object, isEqual, AsId(CFArrayGetValueAtIndex(AsArray(self), i))))
            return static_cast<NSUInteger>(i);
    return static_cast<NSUInteger>(NSNotFound);
}

// Installed as the mutable class's copyWithZone:, in place of the one that answers the object
// itself, since a copy must not change with the original. The elements are shared, not copied, and
// the caller owns the new array.
id MutableCopyWithZone(id self, SEL, void*)
{
    std::vector<const void*> values;
    for (CFIndex i = 0; i < CFArrayGetCount(AsArray(self)); ++i)
        values.push_back(CFArrayGetValueAtIndex(AsArray(self), i));
    return AsId(CFArrayCreate(kCFAllocatorDefault, values.data(), static_cast<CFIndex>(values.size()),
                              &kCFTypeArrayCallBacks));
}

// Unlike Init, moves in new state without looking for an existing one.
id InitWithCapacity(id self, SEL, NSUInteger capacity)
{
    StandIn::CoreFoundation::MoveState(
        self, CFArrayCreateMutable(kCFAllocatorDefault, static_cast<CFIndex>(capacity), &kCFTypeArrayCallBacks));
    return self;
}

void AddObject(id self, SEL selector, id object)
{
    if (!object)
        Raise("NSInvalidArgumentException", "object cannot be nil", self, selector);
    CFArrayAppendValue(AsMutableArray(self), object);
}

void RemoveAllObjects(id self, SEL)
{
    CFArrayRemoveAllValues(AsMutableArray(self));
}

const InstallAtLoad g_install([] {
    Class array = StandIn::CoreFoundation::NSArrayClass();
    InstallBridgedBasics(array);
    AddClassMethod(array, "arrayWithObject:", ArrayWithObject, "@@:@");
    AddMethod(array, "init", Init, "@@:");
    AddMethod(array, "count", Count, "Q@:");
    AddMethod(array, "objectAtIndex:", ObjectAtIndex, "@@:Q");
    AddMethod(array, "indexOfObject:", IndexOfObject, "Q@:@");
    Class mutableArray = StandIn::CoreFoundation::NSMutableArrayClass();
    AddMethod(mutableArray, "copyWithZone:", MutableCopyWithZone, "@@:^v");
    AddMethod(mutableArray, "initWithCapacity:", InitWithCapacity, "@@:Q");
    AddMethod(mutableArray, "addObject:", AddObject, "v@:@");
    AddMethod(mutableArray, "removeAllObjects", RemoveAllObjects, "v@:");
});

} // namespace
