// Stand-in for CoreGraphics data providers over memory the caller lends.
#pragma once

#include <cstddef>

#include "platform/corefoundation/cf_base.h"

typedef struct CGDataProvider* CGDataProviderRef;

typedef void (*CGDataProviderReleaseDataCallback)(void* info, const void* data, size_t size);

// The provider reads `size` bytes at `data` without copying them. When its
// last reference goes (the creator's and those of the images made over it),
// `releaseData` (may be null) is called once with the three values given
// here. Null for null data.
CGDataProviderRef CGDataProviderCreateWithData(void* info, const void* data, size_t size,
                                               CGDataProviderReleaseDataCallback releaseData);
CGDataProviderRef CGDataProviderRetain(CGDataProviderRef provider);
// Null is ignored.
void CGDataProviderRelease(CGDataProviderRef provider);
CFTypeID CGDataProviderGetTypeID();
