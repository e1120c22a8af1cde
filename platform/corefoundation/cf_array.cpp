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
