// The process-wide static configuration of the plug-in: its data paths and
// its global settings, shared by every plug-in instance of the process. The
// first GetInstance builds it (the paths from the package info it is given,
// then the settings over them) and it lives until the process exits; later
// calls return it whatever package info they pass. Init loads the settings
// once, on the thread that builds the first instance.
#pragma once

#include <atomic>

#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "datamodel/values/package_info.h"

namespace Orrin::Audio::Plugin {

template <typename Paths>
class TAudioPluginConfig : public CAudioPluginInternalsBase::IStaticSettings
{
public:
    static TAudioPluginConfig& GetInstance(const IPackageInfo* packageInfo)
    {
        // A function-local static: built once, thread-safe, destroyed at exit.
        static TAudioPluginConfig instance(packageInfo);
        return instance;
    }

    // The first call only: the parameter infos, then the preferences file.
    void Init(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& inputParamInfos,
              const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& outputParamInfos) override
    {
        if (m_initialized.load())
            return;
        m_defaultSettings.SetParameterInfos(inputParamInfos, outputParamInfos);
        m_defaultSettings.Load();
        m_initialized.store(true);
    }
    CAudioPluginDefaultSettings& GetDefaultSettings() override { return m_defaultSettings; }
    const IAudioPluginDataPath& GetDataPath() const override { return m_dataPaths; }
    ~TAudioPluginConfig() override = default;

    TAudioPluginConfig(const TAudioPluginConfig&) = delete;
    TAudioPluginConfig& operator=(const TAudioPluginConfig&) = delete;

private:
    explicit TAudioPluginConfig(const IPackageInfo* packageInfo)
        : m_dataPaths(packageInfo), m_defaultSettings(&m_dataPaths)
    {
    }

    Paths m_dataPaths;
    CAudioPluginDefaultSettings m_defaultSettings;
    std::atomic<bool> m_initialized{false};
};

} // namespace Orrin::Audio::Plugin
