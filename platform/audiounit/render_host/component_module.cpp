/*
 * Turns the path a user gives into the module file of a component bundle, loads that library and
 * looks up its two entry points. A folder is taken for a bundle and mapped to the file inside it,
 * while a file must already lie in one. The handle doubles as the "loaded" mark, so one object
 * holds at most one module and can try again after a failed load.
 */
#include "platform/audiounit/render_host/component_module.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/files/file_functions.h"
#include "core/system/folder_paths.h"

namespace StandIn::RenderHost {

namespace {

bool IsDirectory(const std::string& path)
{
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// ".../Contents/MacOS/<file>".
bool IsInBundle(const std::string& module)
{
    const std::string folders = "/Contents/MacOS/";
    const size_t slash = module.rfind('/');
    // The size test comes first because the subtraction is unsigned and would wrap for a short
    // path. The match must end at the last slash, so a file in a folder below MacOS does not
    // count.
    return slash != std::string::npos && slash + 1 >= folders.size() &&
           module.compare(slash + 1 - folders.size(), folders.size(), folders) == 0;
}

} // namespace

std::string GetComponentModulePath(const std::string& path)
{
    if (!IsDirectory(path))
        return path;
    std::string bundle = path;
    // Trailing slashes would leave an empty name: "Gain.component/" has to give
    // "Gain.component/Contents/MacOS/Gain". The size test keeps the root folder as "/".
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
    // Absolute before anything reads it: a bare name would be searched on
    // the library path, and the module finds its package from its own path.
    m_path = GetComponentModulePath(IsDirectory(path) ? Orrin::System::ResolvePath(path)
                                                      : Orrin::System::MakeAbsoluteModulePath(path.c_str()));
    // Only a file that exists is refused here. A missing one goes on to dlopen, whose message
    // gives the actual reason.
    if (!IsInBundle(m_path) && access(m_path.c_str(), F_OK) == 0)
    {
        error = "\"" + m_path + "\" is not inside a bundle: a plug-in module and its package live in one, as " +
                "<Name>.component/Contents/MacOS/<Name>; give the bundle or that file.";
        return false;
    }
    // Local binding: the module's own copies of the framework stay its own,
    // as they would in a host that loads several plug-ins.
    m_handle = dlopen(m_path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
    {
        const char* reason = dlerror();
        error = "Cannot load \"" + m_path + "\": " + (reason ? reason : "unknown error");
        return false;
    }
    // Either entry may be null on its own; callers test the one they want to use.
    m_factory = reinterpret_cast<AudioComponentFactoryFunction>(dlsym(m_handle, "AudioUnitPlugFactoryEntry"));
    m_entry = reinterpret_cast<ComponentRoutine>(dlsym(m_handle, "CAUPlugEntry"));
    if (!m_factory && !m_entry)
    {
        error = "\"" + m_path + "\" exports neither AudioUnitPlugFactoryEntry nor CAUPlugEntry.";
        dlclose(m_handle);
        // A null handle lets a later Load start afresh instead of being told that a module is
        // loaded.
        m_handle = nullptr;
        return false;
    }
    return true;
}

} // namespace StandIn::RenderHost
