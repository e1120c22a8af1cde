#include "platform/corefoundation/cf_bundle.h"

#include <dlfcn.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "platform/corefoundation/cf_runtime.h"

namespace {

class CFBundleState;


// Live bundles by directory, so one directory has one bundle.
std::mutex& TableLock()
{
    static std::mutex lock;
    return lock;
}

std::map<std::string, CFBundleState*>& Table()
{
    static auto* table = new std::map<std::string, CFBundleState*>();
    return *table;
}

// The text of the <string> that follows <key>CFBundleExecutable</key> in an
// XML property list; enough for the Info.plist files the bundles here carry.
std::string ReadExecutableName(const std::string& plistPath)
{
    std::ifstream file(plistPath, std::ios::binary);
    if (!file)
        return {};
    std::stringstream content;
    content << file.rdbuf();
    const std::string text = content.str();
    const std::string key = "<key>CFBundleExecutable</key>";
    size_t at = text.find(key);
    if (at == std::string::npos)
        return {};
    at = text.find_first_not_of(" \t\r\n", at + key.size());
    const std::string open = "<string>";
    if (at == std::string::npos || text.compare(at, open.size(), open) != 0)
        return {};
    at += open.size();
    const size_t end = text.find("</string>", at);
    if (end == std::string::npos)
        return {};
    return text.substr(at, end - at);
}

std::string StemOf(const std::string& directory)
{
    std::string name = directory;
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos)
        name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0)
        name = name.substr(0, dot);
    return name;
}

class CFBundleState final : public CFRuntimeObject
{
public:
    static constexpr CFTypeID kTypeID = kBundleTypeID;

    CFBundleState(std::string key, std::string directory) : m_key(std::move(key)), m_directory(std::move(directory))
    {
        if (m_directory.back() != '/')
            m_directory += '/';
        std::string name = ReadExecutableName(m_directory + "Contents/Info.plist");
        if (name.empty())
            name = StemOf(m_directory);
        m_executable = m_directory + "Contents/MacOS/" + name;
    }

    ~CFBundleState() override
    {
        Unload();
        const std::lock_guard<std::mutex> guard(TableLock());
        auto it = Table().find(m_key);
        if (it != Table().end() && it->second == this)
            Table().erase(it);
    }

    CFTypeID GetTypeID() const override { return kTypeID; }

    const std::string& GetDirectory() const { return m_directory; }
    bool HasExecutable() const
    {
        struct stat info {};
        return ::stat(m_executable.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    }
    const std::string& GetExecutable() const { return m_executable; }

    bool IsLoaded() const { return m_handle != nullptr; }
    bool Load()
    {
        if (!m_handle && HasExecutable())
            m_handle = ::dlopen(m_executable.c_str(), RTLD_LAZY | RTLD_LOCAL);
        return m_handle != nullptr;
    }
    void Unload()
    {
        if (m_handle)
            ::dlclose(m_handle);
        m_handle = nullptr;
    }
    void* Symbol(const char* name) { return Load() ? ::dlsym(m_handle, name) : nullptr; }

    CFBundleRef object = nullptr;

private:
    std::string m_key;
    std::string m_directory;
    std::string m_executable;
    void* m_handle = nullptr;
};

CFBundleState* AsBundle(CFBundleRef bundle)
{
    return CFStateOf<CFBundleState>(bundle);
}

CFURLRef MakeURL(const std::string& path, bool isDirectory)
{
    return CFURLCreateFromFileSystemRepresentation(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(path.data()),
                                                   static_cast<CFIndex>(path.size()), isDirectory);
}

} // namespace

CFBundleRef CFBundleCreate(CFAllocatorRef, CFURLRef bundleURL)
{
    const std::string path = StandIn::CoreFoundation::GetURLPath(bundleURL);
    if (path.empty())
        return nullptr;
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return nullptr;
    struct stat info {};
    if (::stat(resolved, &info) != 0 || !S_ISDIR(info.st_mode))
        return nullptr;

    const std::lock_guard<std::mutex> guard(TableLock());
    auto& table = Table();
    if (auto it = table.find(resolved); it != table.end())
    {
        CFRetain(it->second->object);
        return it->second->object;
    }
    auto* state = new CFBundleState(resolved, path);
    state->object = reinterpret_cast<CFBundleRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), state));
    table.emplace(resolved, state);
    return state->object;
}

CFURLRef CFBundleCopyBundleURL(CFBundleRef bundle)
{
    const CFBundleState* object = AsBundle(bundle);
    return object ? MakeURL(object->GetDirectory(), true) : nullptr;
}

CFURLRef CFBundleCopyExecutableURL(CFBundleRef bundle)
{
    const CFBundleState* object = AsBundle(bundle);
    if (!object || !object->HasExecutable())
        return nullptr;
    return MakeURL(object->GetExecutable(), false);
}

Boolean CFBundleIsExecutableLoaded(CFBundleRef bundle)
{
    const CFBundleState* object = AsBundle(bundle);
    return object && object->IsLoaded();
}

Boolean CFBundleLoadExecutable(CFBundleRef bundle)
{
    CFBundleState* object = AsBundle(bundle);
    return object && object->Load();
}

void CFBundleUnloadExecutable(CFBundleRef bundle)
{
    if (CFBundleState* object = AsBundle(bundle))
        object->Unload();
}

void* CFBundleGetFunctionPointerForName(CFBundleRef bundle, CFStringRef functionName)
{
    CFBundleState* object = AsBundle(bundle);
    if (!object || !functionName)
        return nullptr;
    if (const char* direct = CFStringGetCStringPtr(functionName, kCFStringEncodingUTF8))
        return object->Symbol(direct);
    const CFIndex size =
        CFStringGetMaximumSizeForEncoding(CFStringGetLength(functionName), kCFStringEncodingUTF8);
    if (size < 0)
        return nullptr;
    std::unique_ptr<char[]> name(new char[static_cast<size_t>(size) + 1]);
    if (!CFStringGetCString(functionName, name.get(), size + 1, kCFStringEncodingUTF8))
        return nullptr;
    return object->Symbol(name.get());
}

CFTypeID CFBundleGetTypeID()
{
    return CFRuntimeObject::kBundleTypeID;
}
