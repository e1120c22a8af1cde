// The hosted plug-in value of type "vst3": one class of a VST 3 bundle,
// identified by the bundle's path and the class ID. Its path is saved
// relative to the VST 3 folder; a bundle that moved is looked for again when
// a state is read, and while the plug-in cannot be loaded its last state is
// kept and saved unchanged.
#pragma once

#include "hosting/file_plugin_property_value.h"
#include "hosting/vst3/fuid.h"
#include "hosting/vst3/vst3_state_data.h"

namespace Orrin::Audio::VST3Host {

class CVST3PluginAdapter;
class CVST3PluginPropertyValue;

// The VST 3 side of the file values: the class ID (its 32 hexadecimal
// digits; a text that is not counts as not read, and without it a state
// cannot be told to belong to the class) and the one VST 3 folder.
struct SVST3PluginValueTraits : PluginHost::TFilePluginFormat<FUID, CVST3PluginAdapter, CVST3StateData>
{
    static constexpr const char* kClassGUID = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";
    static constexpr const char* kTypeName = "vst3";
    static constexpr bool kSavedStateNeedsID = true;
};

class CVST3PluginPropertyValue
    : public PluginHost::TFilePluginPropertyValue<CVST3PluginPropertyValue, SVST3PluginValueTraits>
{
public:
    CVST3PluginPropertyValue() = default;
    CVST3PluginPropertyValue(const CVST3PluginPropertyValue& other) = default;

    // The VST 3 folder is not a preference.
    void ConnectPreferences(const Runtime::INamedObjectsFactory*) override {}
    void DisconnectPreferences() override {}

    DataModel::Objects::CStringList GetPluginFolders() const;
    static Core::CCharString MakeIDText(const FUID& id);
};

} // namespace Orrin::Audio::VST3Host

namespace Orrin::Audio::PluginHost {
extern template class TFilePluginPropertyValue<VST3Host::CVST3PluginPropertyValue, VST3Host::SVST3PluginValueTraits>;
}
