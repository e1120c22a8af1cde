#include "platform/corefoundation/cf_bundle.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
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

// The loader orders its own opens and closes, unseen by the thread
// sanitizer: a bundle's module closed on one thread while its replacement
// opens it again at the same addresses on another reads as a race on the
// module's globals. Every open and close takes this lock, so the order shows.
std::mutex& LoaderLock()
{
    static std::mutex lock;
    return lock;
}

// An Info.plist is small; a bigger "file" is not one.
constexpr off_t kMaxPropertyListSize = off_t(1) << 20;

// The bytes of a regular file of at most `limit` bytes; false for anything
// else (a FIFO would block the reader, a device never end).
bool ReadRegularFile(const std::string& path, off_t limit, std::string& content)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit;
    if (ok)
    {
        content.assign(static_cast<size_t>(info.st_size), '\0');
        size_t done = 0;
        while (ok && done < content.size())
        {
            const ssize_t got = ::read(fd, content.data() + done, content.size() - done);
            if (got < 0 && errno == EINTR)
                continue;
            ok = got > 0;
            if (ok)
                done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

// The text of the <string> that follows <key>CFBundleExecutable</key> in an
// XML property list; enough for the Info.plist files the bundles here carry.
std::string ReadExecutableName(const std::string& plistPath)
{
    std::string text;
    if (!ReadRegularFile(plistPath, kMaxPropertyListSize, text))
        return {};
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

// Whether the file is a shared object the loader can map whole: a regular
// ELF file of this machine's class, data order and machine, holding every
// byte its program headers name. Mapping a truncated file kills the process
// with SIGBUS when the loader touches the missing pages, and the loader reads
// the program headers onto the stack, so a count no real library has would
// overflow a small thread stack.
constexpr int kMaxProgramHeaders = 256;

bool IsLoadableObject(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    ElfW(Ehdr) header{};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) &&
              ::pread(fd, &header, sizeof(header), 0) == static_cast<ssize_t>(sizeof(header));
    const uint64_t size = ok ? static_cast<uint64_t>(info.st_size) : 0;
#if defined(__x86_64__)
    constexpr int kMachine = EM_X86_64;
#elif defined(__aarch64__)
    constexpr int kMachine = EM_AARCH64;
#else
    constexpr int kMachine = -1;
#endif
    ok = ok && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
         header.e_ident[EI_CLASS] == (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32) &&
         header.e_ident[EI_DATA] == (__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB) &&
         (kMachine < 0 || header.e_machine == kMachine) && header.e_type == ET_DYN &&
         header.e_phentsize == sizeof(ElfW(Phdr)) && header.e_phnum > 0 && header.e_phnum <= kMaxProgramHeaders &&
         header.e_phoff < size &&
         (size - header.e_phoff) / sizeof(ElfW(Phdr)) >= header.e_phnum;
    for (int i = 0; ok && i < header.e_phnum; ++i)
    {
        ElfW(Phdr) segment{};
        ok = ::pread(fd, &segment, sizeof(segment), static_cast<off_t>(header.e_phoff + i * sizeof(segment))) ==
                 static_cast<ssize_t>(sizeof(segment)) &&
             segment.p_offset <= size && segment.p_filesz <= size - segment.p_offset;
    }
    ::close(fd);
    return ok;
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

    // `executableName` as the Info.plist names it (empty: the directory's
    // stem).
    CFBundleState(std::string key, std::string directory, std::string executableName)
        : m_key(std::move(key)), m_directory(std::move(directory))
    {
        if (m_directory.back() != '/')
            m_directory += '/';
        if (executableName.empty())
            executableName = StemOf(m_directory);
        m_executable = m_directory + "Contents/MacOS/" + executableName;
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

    // One bundle is shared by every thread that creates it, so its handle
    // is read and set under a lock of its own.
    bool IsLoaded() const
    {
        const std::lock_guard<std::mutex> guard(m_loadLock);
        return m_handle != nullptr;
    }
    bool Load()
    {
        const std::lock_guard<std::mutex> guard(m_loadLock);
        return LoadLocked();
    }
    void Unload()
    {
        const std::lock_guard<std::mutex> guard(m_loadLock);
        if (m_handle)
        {
            const std::lock_guard<std::mutex> loader(LoaderLock());
            ::dlclose(m_handle);
        }
        m_handle = nullptr;
    }
    void* Symbol(const char* name)
    {
        const std::lock_guard<std::mutex> guard(m_loadLock);
        return LoadLocked() ? ::dlsym(m_handle, name) : nullptr;
    }

    CFBundleRef object = nullptr;

private:
    // Every symbol is bound here: a library missing one is refused with the
    // loader's message (left for dlerror) instead of ending the process at
    // the first call that needs it.
    bool LoadLocked()
    {
        if (m_handle)
            return true;
        ::dlerror();
        if (HasExecutable() && IsLoadableObject(m_executable))
        {
            const std::lock_guard<std::mutex> loader(LoaderLock());
            m_handle = ::dlopen(m_executable.c_str(), RTLD_NOW | RTLD_LOCAL);
        }
        return m_handle != nullptr;
    }

    mutable std::mutex m_loadLock;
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

    // Read before the table is locked: a slow file must not hold up the
    // other bundles of the process.
    std::string directory = path;
    if (directory.back() != '/')
        directory += '/';
    std::string executableName = ReadExecutableName(directory + "Contents/Info.plist");

    const std::lock_guard<std::mutex> guard(TableLock());
    auto& table = Table();
    // An entry whose last reference is being dropped stays in the table until
    // its state is destroyed, which waits for this lock: it is alive while
    // the lock is held but never handed out again; a new bundle takes its
    // place, and the old state leaves the entry alone on its way out.
    auto it = table.find(resolved);
    if (it != table.end() && StandIn::ObjC::RetainIfAlive(CFRuntimeObject::AsId(it->second->object)))
        return it->second->object;
    auto* state = new CFBundleState(resolved, path, std::move(executableName));
    state->object = reinterpret_cast<CFBundleRef>(CFRuntimeObject::Make(StandIn::CoreFoundation::CFTypeClass(), state));
    table[resolved] = state;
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
