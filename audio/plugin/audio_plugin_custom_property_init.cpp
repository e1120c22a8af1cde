/*
 * Connects a new custom property value to the owner's global model, using the info last given to
 * Connect and the processing setup read at that moment.
 */
#include "audio/plugin/audio_plugin_custom_property_init.h"

#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/property_value_connection.h"

namespace Orrin::Audio::Plugin {

void CAudioPluginCustomPropertyInit::Execute(DataModel::Objects::IDynamicPropertyValue* value)
{
    if (!value)
        return;
    const PluginProcessingSetup setup = m_owner.GetProcessingSetup();
    ConnectPropertyValueToModel(*value, m_info, m_owner.GetPluginModel().GetGlobalModel(), &setup);
}

} // namespace Orrin::Audio::Plugin
