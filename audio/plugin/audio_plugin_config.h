// The static configuration of the plug-in: its data paths and its global
// settings, shared by every plug-in instance of one module. The first
// GetInstance for a module builds it (the paths from the package info it is
// given, then the settings over them) and it lives until the process exits;
// later calls for that module return it whatever package info they pass.
// Init loads the settings once, on the thread that builds the module's first
// instance.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "datamodel/values/package_info.h"

namespace Orrin::Audio::Plugin {

template <typename Paths>
class TAudioPluginConfig : public CAudioPluginInternalsBase::IStaticSettings
{
public:
    // `modulePath` names the module whose data folder holds the package;
    // null or empty: the module that holds this code. One process may make
    // instances of several packages' modules, and no package's paths,
    // parameters or settings may reach another's instances.
    static TAudioPluginConfig& GetInstance(const IPackageInfo* packageInfo, const char* modulePath = nullptr)
    {
        // Function-local statics: built once, thread-safe, destroyed at exit.
        static std::mutex mutex;
        static std::map<std::string, std::unique_ptr<TAudioPluginConfig>> configurations;
        const bool ownModule = !modulePath || !*modulePath;
        std::lock_guard<std::mutex> lock(mutex);
        std::unique_ptr<TAudioPluginConfig>& configuration = configurations[ownModule ? "" : modulePath];
        if (!configuration)
            configuration.reset(ownModule ? new TAudioPluginConfig(packageInfo)
                                          : new TAudioPluginConfig(packageInfo, modulePath));
        return *configuration;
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
    TAudioPluginConfig(const IPackageInfo* packageInfo, const char* modulePath)
        : m_dataPaths(packageInfo, modulePath), m_defaultSettings(&m_dataPaths)
    {
    }

    Paths m_dataPaths;
    CAudioPluginDefaultSettings m_defaultSettings;
    std::atomic<bool> m_initialized{false};
};

} // namespace Orrin::Audio::Plugin
