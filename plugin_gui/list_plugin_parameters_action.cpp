/*
 * Copies the parameter names of a hosted plug-in into a model string. The factory turns skin
 * attributes into an action, Connect looks up both model objects by their identifiers and listens
 * to the property, and a run then comes from the skin or, with sync set, from the property's
 * change event. Both model objects are borrowed and are dropped again by Disconnect.
 */
#include "plugin_gui/list_plugin_parameters_action.h"

#include <string>

#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "core/containers/named_attribute_functions.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/find_typed_object.h"

namespace Orrin::Audio::PluginHost {

CListPluginParametersAction::CListPluginParametersAction(const char* propertyId, const char* listStringId, bool sync)
    : m_propertyId(propertyId), m_listStringId(listStringId), m_sync(sync)
{
}

CListPluginParametersAction::~CListPluginParametersAction()
{
    // The listener is a member, so it has to leave the property's event before it is destroyed.
    Disconnect();
}

bool CListPluginParametersAction::Connect(AppEngine::IAppModelConnect& model)
{
    // A second Connect would otherwise leave the listener attached to the earlier property.
    Disconnect();
    m_property = AppEngine::FindTypedObject<DataModel::IConstCaptureCustomProperty>(model, m_propertyId.GetString(),
                                                                                    m_log, "object");
    if (m_property)
        m_property->GetValueChangedEvent().AttachListener(&m_listener);
    // Looked up before the property is tested, so a missing property does not hide a missing
    // string.
    m_list = AppEngine::FindTypedObject<DataModel::ICaptureString>(model, m_listStringId.GetString(), m_log, "object");
    if (!m_property)
        return false;
    if (m_sync)
        Execute();
    return m_list != nullptr;
}

void CListPluginParametersAction::Disconnect()
{
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_listener);
    m_property = nullptr;
    m_list = nullptr;
}

void CListPluginParametersAction::OnPropertyChanged()
{
    // The listener is attached without sync as well; the flag is tested here.
    if (m_property && m_sync)
        Execute();
}

void CListPluginParametersAction::Execute()
{
    if (!m_property || !m_list)
        return;
    std::string names;
    const DataModel::Objects::IDynamicPropertyValue& value = m_property->GetValue();
    const auto* hosted = static_cast<const IAudioPluginPropertyValue*>(
        value.GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()));
    // Each missing link, from the interface to the plug-in itself, leaves `names` empty, and the
    // string is still written, which clears an older list.
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = hosted ? hosted->GetPlugin() : nullptr;
    if (Plugin::IAudioPlugin* plugin = holder ? holder->GetValue() : nullptr)
    {
        const Plugin::IAudioProcessor::IParams& params = plugin->GetAudioProcessor().GetParams();
        for (int i = 0; i < params.GetCount(); ++i)
        {
            const char* name = params.GetItem(i).GetInfo().GetName();
            std::string text = name ? name : "";
            for (char& c : text)
                if (c == ';')
                    c = ' ';
            // Tests the index, not whether `names` is empty, so an unnamed parameter keeps its
            // place: "" and "Gain" give ";Gain".
            if (i > 0)
                names += ';';
            names += text;
        }
    }
    m_list->SetValue(names.c_str());
}

AppEngine::ICustomAction* CListPluginParametersActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes)
{
    const char* propertyId = attributes.GetValue("plugin_property_id");
    const char* listId = attributes.GetValue("params_list_string_id");
    return new CListPluginParametersAction(propertyId ? propertyId : "", listId ? listId : "",
                                           Containers::IsAttributeTrue(attributes, "sync"));
}

} // namespace Orrin::Audio::PluginHost
