/*
 * Keeps a single creator pointer, which the setter overwrites and the getter returns.
 */
#include "audio/plugin/builtin_plugin_property_value_creator.h"

namespace Orrin::Audio::Plugin {

namespace {

BuiltInPluginPropertyValueCreator& Creator()
{
    // Constant initialisation to null precedes all dynamic initialisers, so a creator installed by
    // one is never reset.
    static BuiltInPluginPropertyValueCreator creator = nullptr;
    return creator;
}

} // namespace

void SetBuiltInPluginPropertyValueCreator(BuiltInPluginPropertyValueCreator creator)
{
    Creator() = creator;
}

BuiltInPluginPropertyValueCreator GetBuiltInPluginPropertyValueCreator()
{
    return Creator();
}

} // namespace Orrin::Audio::Plugin
