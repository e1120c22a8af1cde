#include "core/system/module_info.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "core/text/string_functions.h"

namespace Orrin::System {

namespace {

// Any function of this file stands for the module the framework is in.
void OwnModuleMarker() {}

// The running program's file; null when the system cannot tell.
char* ExecutablePath()
{
    // readlink truncates silently: a result that fills the buffer may have
    // been cut, so grow until it fits.
    std::vector<char> buffer(256);
    for (;;)
    {
        const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length <= 0)
            return nullptr;
        if (static_cast<size_t>(length) < buffer.size())
        {
            buffer[length] = 0;
            return Core::DuplicateString(buffer.data());
        }
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

CModuleInfo::CModuleInfo(const void* address)
{
    InitFromAddress(address ? address : reinterpret_cast<const void*>(&OwnModuleMarker));
}

CModuleInfo::~CModuleInfo()
{
    delete[] m_path;
}

void CModuleInfo::InitFromAddress(const void* address)
{
    m_baseAddress = address;
    delete[] m_path;
    m_path = nullptr;

    Dl_info info{};
    link_map* map = nullptr;
    if (address && ::dladdr1(address, &info, reinterpret_cast<void**>(&map), RTLD_DL_LINKMAP) != 0)
    {
        m_baseAddress = info.dli_fbase;
        // The main program's entry has no name of its own (the linker offers
        // argv[0], possibly relative): ask for the executable's real path.
        const bool mainProgram = map && (!map->l_name || !*map->l_name);
        if (!mainProgram && info.dli_fname && *info.dli_fname)
        {
            m_path = Core::DuplicateString(info.dli_fname);
            return;
        }
    }
    m_path = ExecutablePath();
}

const char* CModuleInfo::GetFileName() const
{
    const char* path = GetPath();
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

} // namespace Orrin::System
