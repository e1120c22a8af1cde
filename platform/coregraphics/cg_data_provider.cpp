/*
 * Wraps memory lent by a caller in a reference-counted object. It stores the pointer, size and
 * callback as given, so the memory must stay valid until the callback runs.
 */
#include "platform/coregraphics/cg_data_provider.h"

#include "platform/coregraphics/cg_objects.h"

using StandIn::CoreGraphics::DataProviderObject;

CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData)
{
    // No object is made here and releaseData is not called, so the caller keeps responsibility for
    // info.
    if (!data)
        return nullptr;
    auto* object = new DataProviderObject;
    object->info = info;
    object->data = data;
    object->size = size;
    object->release = releaseData;
    return reinterpret_cast<CGDataProviderRef>(
        CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), object));
}

CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider)
{
    if (provider)
        CFRetain(provider);
    return provider;
}

void CGDataProviderRelease(CGDataProviderRef provider)
{
    if (provider)
        CFRelease(provider);
}

CFTypeID CGDataProviderGetTypeID()
{
    return CFRuntimeObject::kDataProviderTypeID;
}
