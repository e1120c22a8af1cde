// Stand-in for CFBundle. A bundle is a directory holding Contents/Info.plist;
// its executable is Contents/MacOS/<CFBundleExecutable> (the bundle's name
// without extension when the key is missing), a shared object loaded with
// dlopen. Bundles are unique per directory: creating one for a directory that
// already has a live bundle returns that bundle with one more reference, so its
// loaded state is shared. The last release unloads the executable.
//
// Bundles are created and released on one thread (the main thread), as on the
// platform's hosting code paths.
#pragma once

#include "platform/corefoundation/cf_base.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"

typedef struct OpaqueCFBundle* CFBundleRef;

// Null when the URL does not name an existing directory.
CFBundleRef CFBundleCreate(CFAllocatorRef allocator, CFURLRef bundleURL);
CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle);
// Null when the bundle names no executable file.
CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle);

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle);
// True when the executable is (now) loaded.
Boolean CFBundleLoadExecutable(CFBundleRef bundle);
void CFBundleUnloadExecutable(CFBundleRef bundle);
// Loads the executable when needed; null when it cannot be loaded or the
// symbol is absent.
void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName);

CFTypeID CFBundleGetTypeID();
