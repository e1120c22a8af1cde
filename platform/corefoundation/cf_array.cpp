/*
 * Implements arrays of untyped pointers as a CFArrayState wrapped in a runtime object of an array
 * class. The callbacks given at creation settle ownership: with them each value is retained on its
 * way in, without them the bare pointer is stored. The other functions get back to the state
 * through State() and treat a null state as an empty array or do nothing.
 */
#include "platform/corefoundation/cf_array.h"

#include "platform/corefoundation/cf_objects.h"

namespace {

const void* RetainValue(CFAllocatorRef, const void* value)
{
    return CFRetain(value);
}

void ReleaseValue(CFAllocatorRef, const void* value)
{
    CFRelease(value);
}

CFArrayState* State(CFArrayRef array)
{
    return CFStateOf<CFArrayState>(array);
}

CFMutableArrayRef Wrap(CFArrayState* state, bool isMutable)
{
    using namespace StandIn::CoreFoundation;
    return reinterpret_cast<CFMutableArrayRef>(
        CFRuntimeObject::Make(isMutable ? NSMutableArrayClass() : NSArrayClass(), state));
}

} // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual};

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
    // A null `values` is accepted with a count of 0 and gives an empty array.
    if (count < 0 || (count > 0 && !values))
        return nullptr;
    auto* array = new CFArrayState;
    array->values.reserve(static_cast<size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
    {
        const void* value = values[i];
        // What the callback returns is stored, not the pointer passed in, so a retain that answers
        // another pointer is honoured.
        if (callBacks && callBacks->retain)
            value = callBacks->retain(kCFAllocatorDefault, value);
        array->values.push_back(value);
    }
    // The loop has already done the retaining, so only the release callback has to be remembered.
    array->release = callBacks ? callBacks->release : nullptr;
    return Wrap(array, false);
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    auto* array = new CFArrayState;
    // A negative capacity must not reach the cast: -1 would become the largest size_t and reserve
    // would throw.
    if (capacity > 0)
        array->values.reserve(static_cast<size_t>(capacity));
    if (callBacks)
    {
        array->retain = callBacks->retain;
        array->release = callBacks->release;
    }
    return Wrap(array, true);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    CFArrayState* state = State(array);
    if (!state)
        return;
    state->values.push_back(state->retain ? state->retain(kCFAllocatorDefault, value) : value);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array)
{
    if (CFArrayState* state = State(array))
        state->Clear();
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    const CFArrayState* state = State(array);
    return state ? static_cast<CFIndex>(state->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    const CFArrayState* state = State(array);
    // The size is cast to the signed type so that the comparison stays signed. With three values,
    // 0 to 2 pass, while -1 and 3 give null.
    if (!state || index < 0 || index >= static_cast<CFIndex>(state->values.size()))
        return nullptr;
    return state->values[static_cast<size_t>(index)];
}

CFTypeID CFArrayGetTypeID()
{
    return CFRuntimeObject::kArrayTypeID;
}
