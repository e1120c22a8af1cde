/*
 * Links values made during a state read to the global model and tracks those that load on. Connect
 * must come first for each input, as Execute passes on the info it left.
 */
#include "audio/plugin/custom_property_value_post_create_callback.h"

#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/property_value_connection.h"

namespace Orrin::Audio::Plugin {

void CCustomPropertyValuePostCreateCallback::Execute(DataModel::Objects::IDynamicPropertyValue* value)
{
    if (!value)
        return;
    ConnectPropertyValueToModel(*value, m_info, m_model.GetGlobalModel(), &m_setup);
}

void CCustomPropertyValuePostCreateCallback::ConnectValue(int index, DataModel::Objects::IDynamicPropertyValue* value)
{
    // Without records nothing is tracked; an index outside the current inputs is ignored.
    if (!m_records || index < 0 || index >= m_records->GetInputCustomProperties().GetCount())
        return;
    m_records->GetCustomPropertyLoader(index).Register(value);
}

} // namespace Orrin::Audio::Plugin
