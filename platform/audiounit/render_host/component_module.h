// A plug-in module as the render host loads it: the shared library of a
// component bundle ("<Name>.component/Contents/MacOS/<Name>") or a module
// file named directly, with its two entries, the Audio Component factory
// "AudioUnitPlugFactoryEntry" and the Component Manager entry "CAUPlugEntry".
// Once loaded, the library stays for the life of the process, as hosts keep
// plug-in modules: what a module keeps until the process ends stays its own.
#pragma once

#include <string>

#include "platform/audiounit/audio_component.h"

namespace StandIn::RenderHost {

class ComponentModule
{
public:
    ComponentModule() = default;
    ComponentModule(const ComponentModule&) = delete;
    ComponentModule& operator=(const ComponentModule&) = delete;

    // False with a message when the module cannot be loaded or exports
    // neither entry.
    bool Load(const std::string& path, std::string& error);

    AudioComponentFactoryFunction GetFactory() const { return m_factory; }
    ComponentRoutine GetEntry() const { return m_entry; }
    const std::string& GetPath() const { return m_path; }

private:
    void* m_handle = nullptr;
    std::string m_path;
    AudioComponentFactoryFunction m_factory = nullptr;
    ComponentRoutine m_entry = nullptr;
};

// The module file of a bundle path; any other path as it is.
std::string GetComponentModulePath(const std::string& path);

} // namespace StandIn::RenderHost
