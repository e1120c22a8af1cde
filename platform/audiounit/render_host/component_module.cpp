#include "platform/audiounit/render_host/component_module.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace StandIn::RenderHost {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

std::string GetComponentModulePath(const std::string& path)
{
    if (!IsDirectory(path))
        return path;
    std::string bundle = path;
    while (bundle.size() > 1 && bundle.back() == '/')
        bundle.pop_back();
    const size_t slash = bundle.find_last_of('/');
    std::string name = slash == std::string::npos ? bundle : bundle.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos && dot > 0)
        name.resize(dot);
    return bundle + "/Contents/MacOS/" + name;
}

bool ComponentModule::Load(const std::string& path, std::string& error)
{
    if (m_handle)
    {
        error = "A module is already loaded.";
        return false;
    }
    m_path = GetComponentModulePath(path);
    // Local binding: the module's own copies of the framework stay its own,
    // as they would in a host that loads several plug-ins.
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        const char* reason = dlerror();
        error = "Cannot load \"" + m_path + "\": " + (reason ? reason : "unknown error");
        return false;
    }
    m_factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(m_handle, "AudioUnitPlugFactoryEntry"));
    m_entry = reinterpret_cast<ComponentRoutine>(dlsym(m_handle, "CAUPlugEntry"));
    if (!m_factory && !m_entry)
    {
        error = "\"" + m_path + "\" exports neither AudioUnitPlugFactoryEntry nor CAUPlugEntry.";
        dlclose(m_handle);
        m_handle = nullptr;
        return false;
    }
    return true;
}

} // namespace StandIn::RenderHost
