// A VST 2 file as hosted plug-in values: a factory per plug-in of the file
// (one, or one per sub-plug-in of a shell), the iterator that yields them,
// and the loader that skins attach to ".vst" files ("vst_file_loader").
#pragma once

#include <cstdint>
#include <memory>

#include "core/text/char_string.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst/vst_plugin_adapter.h"

namespace Orrin::Audio::VSTHost {

class CVSTPluginPropertyValueFactory : public PluginHost::IAudioPluginPropertyValueFactory
{
public:
    // A negative ID makes no value.
    CVSTPluginPropertyValueFactory(const char* name, const char* path, int32_t pluginID)
        : m_name(name), m_path(path), m_pluginID(pluginID)
    {
    }

    const char* GetName() const override { return m_name; }
    // Takes the listed instance when there is one and no other copy took it.
    PluginHost::IAudioPluginPropertyValue* CreateValue() const override;
    IAudioPluginPropertyValueFactory* Clone() const override
    {
        auto* clone = new CVSTPluginPropertyValueFactory(m_name, m_path, m_pluginID);
        clone->m_listed = m_listed;
        return clone;
    }

    void Set(const char* name, int32_t pluginID,
             std::shared_ptr<std::unique_ptr<CVSTPluginAdapter>> listed = nullptr)
    {
        m_name = name;
        m_pluginID = pluginID;
        m_listed = std::move(listed);
    }
    const Core::CCharString& GetPath() const { return m_path; }
    int32_t GetPluginID() const { return m_pluginID; }

private:
    Core::CCharString m_name;
    Core::CCharString m_path;
    int32_t m_pluginID;
    // Shared by the copies: the instance the listing opened.
    std::shared_ptr<std::unique_ptr<CVSTPluginAdapter>> m_listed;
};

class CVSTPluginIterator : public PluginHost::IPluginFactoryIterator
{
public:
    explicit CVSTPluginIterator(const char* path) : m_factory("", path, 0), m_shell(path) {}

    bool IsEnd() const override { return m_shell.IsEnd(); }
    void SetEnd() override { m_shell.SetEnd(); }
    void First() override { m_shell.First(); }
    void Next() override { m_shell.Next(); }
    // The iterator's own factory, filled with the current plug-in; valid
    // until the iterator moves.
    const PluginHost::IAudioPluginPropertyValueFactory& GetItem() const override;

private:
    mutable CVSTPluginPropertyValueFactory m_factory;
    CVSTPluginAdapter::CVSTShellIterator m_shell;
};

class CVSTPluginPropertyLoader : public DataModel::Objects::IDynamicPropertyValueLoader
{
public:
    static constexpr const char* kClassGUID = "{E7787AC0-ACF0-4D05-835B-2B2873E09513}";
    static constexpr const char* kFormatName = "VST";

    DataModel::Objects::IDynamicPropertyValue* Load(const char* path) override;
};

} // namespace Orrin::Audio::VSTHost
