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

} // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, RetainValue, ReleaseValue, nullptr, CFEqual};

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count, const CFArrayCallBacks* callBacks)
{
    if (count < 0 || (count > 0 && !values))
        return nullptr;
    auto* array = new OpaqueCFArray;
    array->values.reserve(static_cast<size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
    {
        const void* value = values[i];
        if (callBacks && callBacks->retain)
            value = callBacks->retain(kCFAllocatorDefault, value);
        array->values.push_back(value);
    }
    array->release = callBacks ? callBacks->release : nullptr;
    return array;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks)
{
    auto* array = new OpaqueCFArray;
    if (capacity > 0)
        array->values.reserve(static_cast<size_t>(capacity));
    if (callBacks)
    {
        array->retain = callBacks->retain;
        array->release = callBacks->release;
    }
    return array;
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value)
{
    if (!array)
        return;
    array->values.push_back(array->retain ? array->retain(kCFAllocatorDefault, value) : value);
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    return array ? static_cast<CFIndex>(array->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    if (!array || index < 0 || index >= static_cast<CFIndex>(array->values.size()))
        return nullptr;
    return array->values[static_cast<size_t>(index)];
}

CFTypeID CFArrayGetTypeID()
{
    return CFRuntimeObject::kArrayTypeID;
}
