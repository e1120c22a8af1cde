// A plug-in module as the render host loads it: the shared library of a
// component bundle ("<Name>.component/Contents/MacOS/<Name>") or a module
// file named directly, with its two entries, the Audio Component factory
// "AudioUnitPlugFactoryEntry" and the Component Manager entry "CAUPlugEntry".
// The library stays loaded until the object goes.
#pragma once

#include <string>
#include <vector>

#include "platform/audiounit/audio_component.h"

namespace StandIn::RenderHost {

class ComponentModule
{
public:
    ComponentModule() = default;
    ComponentModule(const ComponentModule&) = delete;
    ComponentModule& operator=(const ComponentModule&) = delete;
    ~ComponentModule();

    // False with a message when the module cannot be loaded or exports
    // neither entry.
    bool Load(const std::string& path, std::string& error);

    AudioComponentFactoryFunction GetFactory() const { return m_factory; }
    ComponentRoutine GetEntry() const { return m_entry; }
    const std::string& GetPath() const { return m_path; }

    // The texts of the message boxes the module showed since the last call,
    // when it keeps a record of them (an empty list otherwise).
    std::vector<std::string> TakeShownMessages();

private:
    void* m_handle = nullptr;
    std::string m_path;
    AudioComponentFactoryFunction m_factory = nullptr;
    ComponentRoutine m_entry = nullptr;
};

// The module file of a bundle path; any other path as it is.
std::string GetComponentModulePath(const std::string& path);

} // namespace StandIn::RenderHost
