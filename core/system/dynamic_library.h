// Loading of plain dynamic libraries (native DSP modules) and of bundles
// (hosted plug-ins), and lookup of their symbols.
#pragma once

#include "platform/corefoundation/cf_bundle.h"

namespace Orrin::System {

// dlopen with lazy binding; null on failure (see GetDynamicLibraryError).
void* LoadDynamicLibrary(const char* path);
void* GetDynamicLibrarySymbol(void* handle, const char* name);
int FreeDynamicLibrary(void* handle);
// A new[] copy of the last loader error, or null when the last call succeeded.
char* GetDynamicLibraryError();

// The bundle at `path` with its executable loaded, or null. The caller holds two
// references and gives each back with ReleaseBundle. `wasNotLoaded`, when given,
// tells whether the executable was not loaded before this call.
CFBundleRef LoadBundle(const char* path, bool* wasNotLoaded = nullptr);
// Null when the bundle or the name is null or the name is not valid UTF-8.
void* GetBundleFunction(CFBundleRef bundle, const char* name);
void ReleaseBundle(CFBundleRef bundle);
// 0 for null.
long GetBundleRetainCount(CFBundleRef bundle);

} // namespace Orrin::System
