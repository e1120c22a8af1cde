/*
 * Turns the plug-ins listed in one file into factories, and a factory into a loaded plug-in value.
 * Load hands the iterator to the shared file loader, and GetItem refills one factory from the
 * shell's current entry.
 */
#include "hosting/vst/vst_plugin_property_loader.h"

#include <memory>

#include "core/runtime/objects_factory_registry.h"
#include "hosting/vst/vst_plugin_property_value.h"

namespace Orrin::Audio::VSTHost {

namespace {

[[maybe_unused]] const bool s_registered =
    Runtime::RegisterObjectCreator<CVSTPluginPropertyLoader, DataModel::Objects::IDynamicPropertyValueLoader>();

} // namespace

PluginHost::IAudioPluginPropertyValue* CVSTPluginPropertyValueFactory::CreateValue() const
{
    if (m_pluginID < 0)
        return nullptr;
    auto value = std::make_unique<CVSTPluginPropertyValue>();
    // Clones share this cell, so the first to create a value empties it and takes the open
    // adapter. Later ones find null and load from the path.
    CVSTPluginAdapter* listed = m_listed ? m_listed->release() : nullptr;
    if (!(listed ? value->InstallPlugin(listed, m_path, m_pluginID) : value->LoadPlugin(m_path, m_pluginID)))
        return nullptr;
    return value.release();
}

const PluginHost::IAudioPluginPropertyValueFactory& CVSTPluginIterator::GetItem() const
{
    m_factory.Set(m_shell.currentName, m_shell.currentID, m_shell.currentAdapter);
    return m_factory;
}

DataModel::Objects::IDynamicPropertyValue* CVSTPluginPropertyLoader::Load(const char* path)
{
    CVSTPluginIterator iterator(path);
    return PluginHost::LoadPluginFile(iterator, path, kFormatName);
}

} // namespace Orrin::Audio::VSTHost
