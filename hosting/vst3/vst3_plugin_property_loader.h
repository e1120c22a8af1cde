// A VST 3 bundle as hosted plug-in values: a factory per audio class of
// the bundle, the iterator that yields them, and the loader that skins
// attach to ".vst3" files ("vst3_file_loader").
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst3/fuid.h"
#include "hosting/vst3/vst3_plugin_adapter.h"

namespace Orrin::Audio::VST3Host {

class CVST3PluginPropertyValueFactory : public PluginHost::IAudioPluginPropertyValueFactory
{
public:
    CVST3PluginPropertyValueFactory(const char* name, const char* path, const FUID& pluginID)
        : m_name(name), m_path(path), m_pluginID(pluginID)
    {
    }

    const char* GetName() const override { return m_name; }
    PluginHost::IAudioPluginPropertyValue* CreateValue() const override;
    IAudioPluginPropertyValueFactory* Clone() const override
    {
        return new CVST3PluginPropertyValueFactory(m_name, m_path, m_pluginID);
    }

    void Set(const char* name, const FUID& pluginID)
    {
        m_name = name;
        m_pluginID = pluginID;
    }
    const Core::CCharString& GetPath() const { return m_path; }
    const FUID& GetPluginID() const { return m_pluginID; }

private:
    Core::CCharString m_name;
    Core::CCharString m_path;
    FUID m_pluginID;
};

class CVST3PluginIterator : public PluginHost::IPluginFactoryIterator
{
public:
    explicit CVST3PluginIterator(const char* path) : m_factory("", path, FUID()), m_shell(path) {}

    bool IsEnd() const override { return m_shell.IsEnd(); }
    void SetEnd() override { m_shell.SetEnd(); }
    void First() override { m_shell.First(); }
    void Next() override { m_shell.Next(); }
    // The iterator's own factory, filled with the current plug-in; valid
    // until the iterator moves.
    const PluginHost::IAudioPluginPropertyValueFactory& GetItem() const override;

private:
    mutable CVST3PluginPropertyValueFactory m_factory;
    CVST3PluginAdapter::CVST3ShellIterator m_shell;
};

class CVST3PluginPropertyLoader : public DataModel::Objects::IDynamicPropertyValueLoader
{
public:
    static constexpr const char* kClassGUID = "{5B0B1FE2-600B-465C-8475-406D0F298701}";
    static constexpr const char* kFormatName = "VST3";

    DataModel::Objects::IDynamicPropertyValue* Load(const char* path) override;
};

} // namespace Orrin::Audio::VST3Host
