#include "core/system/dynamic_library.h"

#include <dlfcn.h>

#include <mutex>

#include "core/text/string_functions.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/corefoundation/cf_url.h"

namespace Orrin::System {

namespace {
// The loader orders its own work, unseen by the thread sanitizer: a module
// closed on one thread and another opened at the same addresses on a second
// read as a race on the module's globals. This lock makes the order visible.
std::mutex g_loaderMutex;
} // namespace

// Every call clears the loader's pending error first, so GetDynamicLibraryError
// reports the outcome of the last call and null after a success.
void* LoadDynamicLibrary(const char* path)
{
    std::lock_guard lock(g_loaderMutex);
    ::dlerror();
    return ::dlopen(path, RTLD_LAZY);
}

void* GetDynamicLibrarySymbol(void* handle, const char* name)
{
    ::dlerror();
    return ::dlsym(handle, name);
}

int FreeDynamicLibrary(void* handle)
{
    std::lock_guard lock(g_loaderMutex);
    ::dlerror();
    return ::dlclose(handle);
}

char* GetDynamicLibraryError()
{
    return Core::DuplicateString(::dlerror());
}

CFBundleRef LoadBundle(const char* path, bool* wasNotLoaded)
{
    if (wasNotLoaded)
        *wasNotLoaded = false;
    if (Core::IsEmptyString(path))
        return nullptr;

    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, path, kCFStringEncodingUTF8);
    CFURLRef url = string ? CFURLCreateWithFileSystemPath(kCFAllocatorDefault, string, kCFURLPOSIXPathStyle, false)
                          : nullptr;
    CFBundleRef bundle = url ? CFBundleCreate(kCFAllocatorDefault, url) : nullptr;
    if (bundle && wasNotLoaded)
        *wasNotLoaded = !CFBundleIsExecutableLoaded(bundle);
    if (url)
        CFRelease(url);
    if (string)
        CFRelease(string);
    if (!bundle)
        return nullptr;

    CFRetain(bundle);
    if (CFBundleIsExecutableLoaded(bundle) || CFBundleLoadExecutable(bundle))
        return bundle;
    // Both references go back: the caller gets nothing to release, and keeping
    // the creation reference would leak the bundle.
    CFRelease(bundle);
    CFRelease(bundle);
    return nullptr;
}

void* GetBundleFunction(CFBundleRef bundle, const char* name)
{
    if (!bundle || !name)
        return nullptr;
    CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, name, kCFStringEncodingUTF8);
    if (!string)
        return nullptr;
    void* function = CFBundleGetFunctionPointerForName(bundle, string);
    CFRelease(string);
    return function;
}

void ReleaseBundle(CFBundleRef bundle)
{
    if (bundle)
        CFRelease(bundle);
}

long GetBundleRetainCount(CFBundleRef bundle)
{
    return bundle ? CFGetRetainCount(bundle) : 0;
}

} // namespace Orrin::System
