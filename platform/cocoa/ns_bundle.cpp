/*
 * Finds the folder of the bundle that holds a class's code and hands out one shared object per
 * folder. A class leads to one of its method implementations, that address to the loaded module's
 * file, and the file's path to a folder. BundleAt then looks the folder up in a table guarded by a
 * mutex. Whenever a step before that fails, the executable's bundle is the answer.
 */
#include "platform/cocoa/ns_bundle.h"

#include <dlfcn.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <mutex>
#include <string>

#include "platform/cocoa/foundation_support.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/hidden_state.h"

namespace {

using namespace StandIn::Cocoa::Detail;

class BundleState final : public StandIn::ObjC::HiddenState
{
public:
    explicit BundleState(std::string path) : m_path(std::move(path)) {}

    const std::string& GetPath() const { return m_path; }

private:
    std::string m_path;
};

std::string Parent(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // A file directly under the root has "/" as its parent, not an empty string.
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string Leaf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The folder of the bundle a module file belongs to.
std::string BundleFolderOf(const char* modulePath)
{
    char resolved[PATH_MAX];
    // Resolves symbolic links first, so that one module reached by two paths gives one folder; if
    // that fails the path is used as it came.
    const std::string path = ::realpath(modulePath, resolved) ? resolved : modulePath;
    const std::string folder = Parent(path);
    // For /x/Foo.app/Contents/MacOS/Foo the folder is /x/Foo.app/Contents/MacOS, and two steps up
    // give /x/Foo.app.
    if (Leaf(folder) == "MacOS" && Leaf(Parent(folder)) == "Contents")
        return Parent(Parent(folder));
    return folder;
}

Class BundleClass()
{
    static const Class cls = StandIn::ObjC::GetBuiltInClass("NSBundle", objc_getClass("NSObject"));
    return cls;
}

id BundleAt(const std::string& folder)
{
    // Allocated and never deleted, so both outlive static destruction at exit.
    static std::mutex* mutex = new std::mutex;
    static auto* bundles = new std::map<std::string, id>;
    std::lock_guard<std::mutex> lock(*mutex);
    // A new folder inserts nil, which the code below fills through the reference while the lock is
    // still held.
    id& bundle = (*bundles)[folder];
    if (!bundle)
    {
        bundle = class_createInstance(BundleClass(), 0);
        StandIn::ObjC::SetHiddenState(bundle, new BundleState(folder));
    }
    return bundle;
}

id MainBundle(id, SEL)
{
    char path[PATH_MAX] = {};
    // readlink writes no terminator; the zeroed buffer and the byte held back supply it.
    const ssize_t length = ::readlink("/proc/self/exe", path, sizeof(path) - 1);
    return BundleAt(length > 0 ? BundleFolderOf(path) : std::string("."));
}

// The address of some method of the class itself, or of its metaclass.
IMP AnyImplementation(Class cls)
{
    for (Class owner : {cls, object_getClass(reinterpret_cast<id>(cls))})
    {
        unsigned int count = 0;
        Method* methods = class_copyMethodList(owner, &count);
        IMP found = count > 0 ? method_getImplementation(methods[0]) : nullptr;
        // The list is a copy the caller must free; it is null for a class without methods, which
        // free accepts.
        std::free(methods);
        if (found)
            return found;
    }
    return nullptr;
}

id BundleForClass(id self, SEL selector, Class cls)
{
    Dl_info info{};
    IMP implementation = cls ? AnyImplementation(cls) : nullptr;
    // dladdr maps a code address to the module loaded around it, which is why a method's
    // implementation is needed rather than the class pointer.
    if (!implementation || !::dladdr(reinterpret_cast<void*>(implementation), &info) || !info.dli_fname)
        return MainBundle(self, selector);
    return BundleAt(BundleFolderOf(info.dli_fname));
}

id BundlePath(id self, SEL)
{
    const auto* state = dynamic_cast<const BundleState*>(StandIn::ObjC::GetHiddenState(self));
    if (!state)
        return nil;
    return Autoreleased(
        CFStringCreateWithCString(kCFAllocatorDefault, state->GetPath().c_str(), kCFStringEncodingUTF8));
}

const InstallAtLoad g_install([] {
    Class bundle = BundleClass();
    AddClassMethod(bundle, "bundleForClass:", BundleForClass, "@@:#");
    AddClassMethod(bundle, "mainBundle", MainBundle, "@@:");
    AddMethod(bundle, "bundlePath", BundlePath, "@@:");
});

} // namespace
