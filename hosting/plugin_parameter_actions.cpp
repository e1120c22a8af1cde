/*
 * Implements the skin actions that link a hosted plug-in's parameters and presets with the host's
 * own parameters, strings and mapping table. The actions read object identifiers from their
 * attributes when constructed, look the objects up in Connect and forget them in Disconnect, which
 * Connect also runs first. The plug-in is reached through a custom property whose value can
 * change, so the actions that listen to the plug-in itself hold a counted reference to it and
 * attach anew. The two converters use a busy flag against running inside themselves. Factories for
 * the actions are registered by name during static initialisation.
 */
#include "hosting/plugin_parameter_actions.h"

#include <cmath>
#include <cstring>
#include <mutex>
#include <string>

#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "audio/plugin/presets_manager.h"
#include "core/containers/named_attribute_functions.h"
#include "core/containers/named_attributes.h"
#include "core/ref_count.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/param_info.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "hosting/params_mapping_table.h"
#include "plugin_gui/hosting_action_factories.h"

namespace Orrin::Audio::PluginHost {

namespace {

constexpr const char* kKindWord = "object";
constexpr const char* kInputPropertyPrefix = "dsp.input_property";

// A missing attribute becomes an empty string, so later code tests for emptiness and not for null.
Core::CCharString Attribute(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return Core::CCharString(value ? value : "");
}

template <typename Interface>
Interface* FindObject(AppEngine::IAppModelConnect& model, const Core::CCharString& identifier, Core::IMessageLog* log)
{
    return AppEngine::FindTypedObject<Interface>(model, identifier.GetString(), log, kKindWord);
}

// Wraps one write in a capture of its own, so that it forms a complete gesture. Null is accepted
// because some of the parameters are optional.
void SetInGesture(DataModel::ICaptureParam* param, double value)
{
    if (!param)
        return;
    param->BeginCapture();
    param->SetValue(value);
    param->EndCapture();
}

// Asks the property's value for the interface by its GUID. The value is offered as const only, so
// the const is cast away to reach the plug-in. Callers have to expect null.
IAudioPluginPropertyValue* PluginValue(const DataModel::IConstCaptureCustomProperty* property)
{
    if (!property)
        return nullptr;
    return static_cast<IAudioPluginPropertyValue*>(const_cast<void*>(
        property->GetValue().GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>())));
}

// The result is borrowed: no reference is taken, so it is meant for use within the current call.
// Code that keeps the plug-in, as StartLearners and Reattach do, adds a reference to the holder
// instead.
Plugin::IAudioPlugin* HostedPlugin(const DataModel::IConstCaptureCustomProperty* property)
{
    IAudioPluginPropertyValue* value = PluginValue(property);
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value ? value->GetPlugin() : nullptr;
    return holder ? holder->GetValue() : nullptr;
}

// A read-only parameter `name` made by the metadata, read and given back; 0
// without one.
double MetadataValue(const Runtime::IClonableNamedObjectsFactory* metadata, const char* name)
{
    if (!metadata)
        return 0.0;
    auto* param = Runtime::CreateNamedObject<DataModel::IConstCaptureParam>(*metadata, name);
    if (!param)
        return 0.0;
    // Copied out first, because the parameter was made for this one read and goes back to the
    // factory next.
    const double value = param->GetValue();
    Runtime::ReleaseNamedObject(*metadata, param);
    return value;
}

} // namespace

// Learn and assign modes.

// Hands the touch of one hosted parameter to the action.
class CPluginParamLearnModeAction::CLearner : public CParameterListener
{
public:
    CLearner(CPluginParamLearnModeAction& action, DataModel::ICaptureParam* param, int index,
             System::IThreadInvoker* invoker)
        : CParameterListener(param, true, invoker), m_action(action), m_index(index)
    {
    }

protected:
    // Begin, change and end each count as a touch, so a single movement of a control reports the
    // same index several times and the receiver must cope with repeats.
    void OnBeginCapture() override { m_action.OnTouched(m_index); }
    void OnValueChanged() override { m_action.OnTouched(m_index); }
    void OnEndCapture() override { m_action.OnTouched(m_index); }

private:
    CPluginParamLearnModeAction& m_action;
    int m_index;
};

CPluginParamLearnModeAction::CPluginParamLearnModeAction(const Containers::IConstNamedAttributes& attributes)
    : m_pluginPropertyID(Attribute(attributes, "plugin_property_id")),
      m_statusParamID(Attribute(attributes, "learning_status_param_id")),
      m_mappingIndex(Containers::GetIntAttribute(attributes, "plugin_param_mapping_index", -1))
{
}

CPluginParamLearnModeAction::~CPluginParamLearnModeAction()
{
    // Derived parts are gone by now: only the shared state is let go here.
    StopLearners();
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_pluginChangedListener);
}

template <typename Interface>
Interface* CPluginParamLearnModeAction::Find(AppEngine::IAppModelConnect& model, const Core::CCharString& identifier)
{
    return FindObject<Interface>(model, identifier, m_log);
}

bool CPluginParamLearnModeAction::Connect(AppEngine::IAppModelConnect& model)
{
    // Starts from the disconnected state, so that connecting again does not add the listener a
    // second time.
    Disconnect();
    m_invoker = model.GetThreadInvoker();
    m_property = Find<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID);
    // The derived action finds its own objects here. The result is kept and not returned at once,
    // so that the remaining lookups still run.
    bool ok = ConnectObjects(model);
    // The status parameter is optional: it is looked up only when named, and its absence does not
    // make Connect fail.
    if (!m_statusParamID.IsEmpty())
        m_statusParam = Find<DataModel::ICaptureParam>(model, m_statusParamID);
    m_beginSkinGesture = AppEngine::FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.BeginCapture", m_log, kKindWord);
    m_endSkinGesture = AppEngine::FindTypedObject<DataModel::Objects::IConstAction>(model, "gui.EndCapture", m_log, kKindWord);

    // Without an explicit index, one is derived from the property's identifier: the prefix is cut
    // out and the rest must be a number, so "dsp.input_property3" leaves "3" and gives index 3. If
    // the rest is no number the index stays -1, and StartLearners then does nothing.
    if (m_mappingIndex == -1)
    {
        std::string text = m_pluginPropertyID.GetString();
        const std::string prefix = kInputPropertyPrefix;
        // The search resumes at the place of the cut, since the text behind it has moved there.
        for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at))
            text.erase(at, prefix.size());
        int index = -1;
        if (Core::CCharString(text.c_str()).ToInt(index))
            m_mappingIndex = index;
    }
    // Attached even when Connect goes on to return false, so a failed Connect needs a Disconnect
    // as well.
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_pluginChangedListener);
    return ok && m_property && m_beginSkinGesture && m_endSkinGesture;
}

void CPluginParamLearnModeAction::Disconnect()
{
    // The learners go before m_invoker is cleared, because their deletion is handed to it.
    StopLearners();
    m_modeOn = false;
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_pluginChangedListener);
    DisconnectObjects();
    m_property = nullptr;
    m_statusParam = nullptr;
    m_beginSkinGesture = m_endSkinGesture = nullptr;
    m_invoker = nullptr;
}

void CPluginParamLearnModeAction::Execute()
{
    if (!m_property)
        return;
    // The mode is switched and shown even while no plug-in is loaded; OnPluginChanged starts the
    // learners once one arrives.
    m_modeOn = !m_modeOn;
    // On and off are shown as the ends of the status parameter's range, so a parameter from 0 to 1
    // receives 1 and 0.
    if (m_statusParam)
        SetInGesture(m_statusParam, m_modeOn ? m_statusParam->GetInfo().GetMax() : m_statusParam->GetInfo().GetMin());
    if (!PluginValue(m_property))
        return;
    if (m_modeOn)
        StartLearners();
    else
        StopLearners();
}

void CPluginParamLearnModeAction::OnPluginChanged()
{
    // The learners listen to the parameters of the previous plug-in, so they go in any case and
    // are made again only while the mode is on.
    StopLearners();
    if (m_modeOn)
        StartLearners();
}

void CPluginParamLearnModeAction::StartLearners()
{
    // A held plug-in means that the learners are already running. With an index of -1 a touch
    // could not be recorded against a plug-in, so none are started.
    if (m_heldPlugin || !m_property || m_mappingIndex == -1)
        return;
    IAudioPluginPropertyValue* value = PluginValue(m_property);
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value ? value->GetPlugin() : nullptr;
    if (!holder || !holder->GetValue())
        return;
    // The reference keeps the plug-in and its parameters alive until StopLearners, even if the
    // property receives another plug-in in the meantime.
    holder->AddRef();
    m_heldPlugin = holder;
    Containers::IVector<DataModel::ICaptureParam>& params = holder->GetValue()->GetAudioProcessor().GetParams();
    // Macro parameters are left out only when the property's metadata marks the plug-in as
    // self_plugin; otherwise is_macro is not even read.
    const bool selfPlugin = MetadataValue(m_property->GetInfo().GetObjectsFactory(), "self_plugin") != 0.0;
    const int count = params.GetCount();
    // One slot per parameter, left null where a macro is skipped, so that slot and parameter index
    // agree. A negative count becomes 0 before the conversion to an unsigned size.
    m_learners.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
    for (int i = 0; i < count; ++i)
    {
        DataModel::ICaptureParam& param = params.GetItem(i);
        if (selfPlugin && MetadataValue(param.GetInfo().GetObjectsFactory(), "is_macro") != 0.0)
            continue;
        m_learners[static_cast<size_t>(i)] = new CLearner(*this, &param, i, m_invoker);
    }
}

void CPluginParamLearnModeAction::StopLearners()
{
    for (CParameterListener* learner : m_learners)
        CParameterListener::DeleteLater(learner, m_invoker);
    m_learners.clear();
    // Clearing the held plug-in also lifts the condition that makes StartLearners refuse a second
    // start.
    if (m_heldPlugin)
    {
        m_heldPlugin->Release();
        m_heldPlugin = nullptr;
    }
}

void CPluginParamLearnModeAction::BeginSkinGesture()
{
    if (m_beginSkinGesture)
        m_beginSkinGesture->Execute();
}

void CPluginParamLearnModeAction::EndSkinGesture()
{
    if (m_endSkinGesture)
        m_endSkinGesture->Execute();
}

CLearnPluginParameterAction::CLearnPluginParameterAction(const Containers::IConstNamedAttributes& attributes)
    : CPluginParamLearnModeAction(attributes),
      m_pluginIndexParamID(Attribute(attributes, "plugin_index_param_id")),
      m_paramIndexParamID(Attribute(attributes, "param_index_param_id"))
{
}

bool CLearnPluginParameterAction::ConnectObjects(AppEngine::IAppModelConnect& model)
{
    m_pluginIndexParam = Find<DataModel::ICaptureParam>(model, m_pluginIndexParamID);
    m_paramIndexParam = Find<DataModel::ICaptureParam>(model, m_paramIndexParamID);
    // Only the parameter index is required. Without the plug-in index parameter the action still
    // learns, and SetInGesture skips the missing one.
    return m_paramIndexParam != nullptr;
}

void CLearnPluginParameterAction::DisconnectObjects()
{
    m_pluginIndexParam = m_paramIndexParam = nullptr;
}

// Records a touch as two values inside one skin gesture, the plug-in index first. With mapping
// index 2, touching parameter 17 writes 2 and then 17, so a listener on the parameter index
// already finds the matching plug-in index.
void CLearnPluginParameterAction::LearnTouchedParameter(int index)
{
    BeginSkinGesture();
    SetInGesture(m_pluginIndexParam, m_mappingIndex);
    SetInGesture(m_paramIndexParam, index);
    EndSkinGesture();
}

CAssignPluginParametersAction::CAssignPluginParametersAction(const Containers::IConstNamedAttributes& attributes)
    : CPluginParamLearnModeAction(attributes),
      m_mappingPropertyID(Attribute(attributes, "param_mapping_property_id")),
      m_mappedParameterIndex(Containers::GetStrictIntAttribute(attributes, "mapped_parameter_index", -1))
{
}

bool CAssignPluginParametersAction::ConnectObjects(AppEngine::IAppModelConnect& model)
{
    m_mappingProperty = Find<DataModel::ICaptureCustomProperty>(model, m_mappingPropertyID);
    return m_mappingProperty != nullptr;
}

void CAssignPluginParametersAction::DisconnectObjects()
{
    m_mappingProperty = nullptr;
}

void CAssignPluginParametersAction::AssignTouchedParameter(int index)
{
    if (!m_mappingProperty)
        return;
    const int m = m_mappedParameterIndex;
    // Checked before the gesture begins, so that this return leaves none open. The upper bound
    // also limits how far the table can be made to grow below.
    if (m < 0 || m >= CParamsMappingTable::kMaxSavedCount)
        return;
    BeginSkinGesture();
    const auto* current = static_cast<const CParamsMappingTable*>(
        m_mappingProperty->GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
    m_mappingProperty->BeginCapture();
    // The change is made in a copy, as the property hands out its table as const; a property
    // without a table starts from a default one.
    CParamsMappingTable table = current ? *current : CParamsMappingTable();
    bool present = false;
    // A slot beyond the current count cannot hold the pair yet. An existing one is searched,
    // because one movement of a control reports several touches and would otherwise add the same
    // pair each time.
    if (m < table.GetCount())
    {
        const CParamsMappingTable::PluginParamIndexes& slot = table.GetItem(m);
        for (int e = 0; e < slot.GetCount() && !present; ++e)
            present = slot.GetItem(e).pluginPropIndex == m_mappingIndex && slot.GetItem(e).paramIndex == index;
    }
    // A known pair is not written again, so the property's value is set only when the table really
    // changes. The capture opened above is closed in both cases.
    if (!present)
    {
        // Grows the table just far enough: with 2 entries and slot 5 the count becomes 6. A longer
        // table is never cut.
        if (table.GetCount() <= m)
            table.SetCount(m + 1);
        table.GetItem(m).AddMapping(m_mappingIndex, index);
        m_mappingProperty->SetValue(table);
    }
    m_mappingProperty->EndCapture();
    EndSkinGesture();
}

AppEngine::ICustomAction* CAssignPluginParametersActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes)
{
    // The action reads the index from its attributes itself, so it is built first and then asked.
    // On refusal the unique_ptr deletes it; otherwise it passes to the caller.
    auto action = std::make_unique<CAssignPluginParametersAction>(attributes);
    // The index sizes the table: one beyond what a saved table may hold is
    // refused like a negative one.
    const int index = action->GetMappedParameterIndex();
    if (index < 0 || index >= CParamsMappingTable::kMaxSavedCount)
    {
        if (m_log)
            m_log->LogMessage(Core::IMessageLog::kError, kBadIndexMessage, 0);
        return nullptr;
    }
    return action.release();
}

// Presets.

CLoadPluginPresetAction::CLoadPluginPresetAction(const Containers::IConstNamedAttributes& attributes)
    : m_pluginPropertyID(Attribute(attributes, "plugin_property_id")),
      m_pathStringID(Attribute(attributes, "preset_path_string_id")),
      m_syncPath(Containers::IsAttributeTrue(attributes, "sync_path"))
{
}

CLoadPluginPresetAction::~CLoadPluginPresetAction()
{
    // The listeners, the relay and the held plug-in have to be given up while the members they
    // refer to still exist.
    Disconnect();
}

bool CLoadPluginPresetAction::Connect(AppEngine::IAppModelConnect& model)
{
    Disconnect();
    {
        // Invoker and relay are set together under the lock that OnPresetChanged takes, so that it
        // cannot pair a new one with an old one.
        std::lock_guard<std::mutex> guard(m_postLock);
        m_invoker = model.GetThreadInvoker();
        m_relay =
            std::make_shared<System::CPostedRelay>(std::initializer_list<Core::ICommand*>{&m_writePathCommand});
    }
    m_property = FindObject<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID, m_log);
    m_pathString = FindObject<DataModel::ICaptureString>(model, m_pathStringID, m_log);
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_pluginChangedListener);
    // The path is written at once, so that the string does not have to wait for the first preset
    // change.
    if (m_syncPath)
    {
        Reattach();
        WritePresetPath();
    }
    return m_property && m_pathString;
}

void CLoadPluginPresetAction::Disconnect()
{
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_pluginChangedListener);
    // No preset change reaches the relay once the listener is off.
    Detach();
    // The relay is moved out under the lock but detached after it, so that m_postLock is not held
    // during that call.
    std::shared_ptr<System::CPostedRelay> relay;
    {
        std::lock_guard<std::mutex> guard(m_postLock);
        relay = std::move(m_relay);
        m_invoker = nullptr;
    }
    if (relay)
        relay->Detach();
    m_property = nullptr;
    m_pathString = nullptr;
}

void CLoadPluginPresetAction::Detach()
{
    // The event belongs to the held plug-in's presets manager, so the listener must come off
    // before the reference is released.
    if (m_presetEvent)
        m_presetEvent->RemoveListener(&m_presetChangedListener);
    m_presetEvent = nullptr;
    if (m_heldPlugin)
        m_heldPlugin->Release();
    m_heldPlugin = nullptr;
}

void CLoadPluginPresetAction::Reattach()
{
    if (!m_syncPath)
        return;
    IAudioPluginPropertyValue* value = PluginValue(m_property);
    if (!value)
        return;
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value->GetPlugin();
    // The same holder means that the listener already sits in the right place. Comparing addresses
    // is enough, because the held reference keeps the old holder from being freed and its address
    // from being reused.
    if (holder == m_heldPlugin)
        return;
    Detach();
    if (!holder)
        return;
    holder->AddRef();
    m_heldPlugin = holder;
    Plugin::IAudioPlugin* plugin = holder->GetValue();
    // A plug-in without a presets manager is held all the same; m_presetEvent then stays null and
    // Detach skips the removal.
    if (Plugin::IPresetsManager* presets = plugin ? plugin->GetPresetsManager() : nullptr)
    {
        m_presetEvent = &presets->GetPresetChangedEvent();
        m_presetEvent->AddListener(&m_presetChangedListener);
    }
}

void CLoadPluginPresetAction::OnPresetChanged()
{
    // The string is not written here: the relay, built in Connect around m_writePathCommand, is
    // posted to the invoker instead. After Disconnect both members are null and a late change is
    // ignored.
    std::lock_guard<std::mutex> guard(m_postLock);
    if (m_syncPath && m_invoker && m_relay)
        System::CPostedRelay::PostMerged(m_relay, *m_invoker, 0);
}

void CLoadPluginPresetAction::WritePresetPath()
{
    // Reads from the held plug-in, which Reattach sets only with sync_path on; without it there is
    // nothing to write.
    Plugin::IAudioPlugin* plugin = m_heldPlugin ? m_heldPlugin->GetValue() : nullptr;
    Plugin::IPresetsManager* presets = plugin ? plugin->GetPresetsManager() : nullptr;
    if (!presets || !m_pathString)
        return;
    // The path is an array that the caller frees. A null one is written as an empty string, and
    // delete[] accepts null.
    char* path = presets->GetCurrentPresetPath();
    m_pathString->SetValue(path ? path : "");
    delete[] path;
}

void CLoadPluginPresetAction::Execute()
{
    if (!m_property || !m_pathString)
        return;
    const char* path = m_pathString->GetValue();
    if (!path || !*path)
        return;
    // Copied before loading, because the load can change the current preset and lead to a new path
    // in the same string, after which the text behind GetValue may be gone.
    const std::string file = path;
    Plugin::IAudioPlugin* plugin = HostedPlugin(m_property);
    if (Plugin::IPresetsManager* presets = plugin ? plugin->GetPresetsManager() : nullptr)
        presets->LoadPresetFile(file.c_str(), nullptr);
}

// Converters.

CPluginParameterConverterAction::CPluginParameterConverterAction(const Containers::IConstNamedAttributes& attributes)
    : m_pluginPropertyID(Attribute(attributes, "plugin_property_id")),
      m_indexParamID(Attribute(attributes, "param_index_param_id")),
      m_positionParamID(Attribute(attributes, "param_position_param_id")),
      m_stringID(Attribute(attributes, "param_value_string_id")),
      m_sync(Containers::IsAttributeTrue(attributes, "sync"))
{
}

// The test below is written in the negative to catch NaN, for which a comparison is false. It also
// keeps the value within the range of an int, as converting a larger one would be undefined.
int CPluginParameterConverterAction::SelectIndex(double value, int count)
{
    // Anything too large for an index (or not a number) selects nothing.
    if (!(std::fabs(value) < 1.0e9))
        return -1;
    // Rounds to the nearest index, halves away from zero: 2.5 gives 3, while -0.4 becomes -0.9 and
    // is cut to 0. With a count of 8, 7.5 rounds to 8 and so selects nothing.
    const int index = static_cast<int>(value >= 0.0 ? value + 0.5 : value - 0.5);
    return index >= 0 && index < count ? index : -1;
}

Core::CCharString CPluginParameterConverterAction::ValueText(const DataModel::ICaptureParam& param, double value)
{
    char* text = nullptr;
    // The converter allocates the text and passes it out through the first argument; it is copied
    // and freed here, and null gives an empty string.
    param.GetInfo().GetValueToText().ValueToText(text, value);
    if (!text)
        return Core::CCharString("");
    std::string result = text;
    delete[] text;
    const char* unit = param.GetInfo().GetUnit();
    // The unit is set off by a space, so "440" and "Hz" give "440 Hz". Without a unit no space is
    // left at the end.
    if (unit && *unit)
        result += std::string(" ") + unit;
    return Core::CCharString(result.c_str());
}

Containers::IVector<DataModel::ICaptureParam>* CPluginParameterConverterAction::HostedParams() const
{
    // Looked up anew on each call, so the converters follow a change of plug-in without holding a
    // reference.
    Plugin::IAudioPlugin* plugin = HostedPlugin(m_property);
    return plugin ? &plugin->GetAudioProcessor().GetParams() : nullptr;
}

CPluginParameterValueToStringAction::CPluginParameterValueToStringAction(
    const Containers::IConstNamedAttributes& attributes)
    : CPluginParameterConverterAction(attributes)
{
}

CPluginParameterValueToStringAction::~CPluginParameterValueToStringAction()
{
    Disconnect();
}

bool CPluginParameterValueToStringAction::Connect(AppEngine::IAppModelConnect& model)
{
    Disconnect();
    m_property = FindObject<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID, m_log);
    m_indexParam = FindObject<DataModel::IConstCaptureParam>(model, m_indexParamID, m_log);
    m_positionParam = FindObject<DataModel::IConstCaptureParam>(model, m_positionParamID, m_log);
    m_string = FindObject<DataModel::ICaptureString>(model, m_stringID, m_log);
    // One trigger serves all three inputs, since a change of plug-in, index or position affects
    // the text alike. The listeners are attached with sync off too; OnTrigger then ignores them.
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_trigger);
    if (m_indexParam)
        m_indexParam->GetValueChangedEvent().AddListener(&m_trigger);
    if (m_positionParam)
        m_positionParam->GetValueChangedEvent().AddListener(&m_trigger);
    if (m_sync)
        Execute();
    return m_property && m_indexParam && m_positionParam && m_string;
}

void CPluginParameterValueToStringAction::Disconnect()
{
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_trigger);
    if (m_indexParam)
        m_indexParam->GetValueChangedEvent().RemoveListener(&m_trigger);
    if (m_positionParam)
        m_positionParam->GetValueChangedEvent().RemoveListener(&m_trigger);
    m_property = nullptr;
    m_indexParam = nullptr;
    m_positionParam = nullptr;
    m_string = nullptr;
}

void CPluginParameterValueToStringAction::OnTrigger()
{
    if (m_sync)
        Execute();
}

void CPluginParameterValueToStringAction::Execute()
{
    // The busy flag stops a second run from inside SetValue below, which would come about if a
    // listener of the string changed one of the inputs.
    if (m_busy || !m_property || !m_indexParam || !m_positionParam || !m_string)
        return;
    m_busy = true;
    // Without a hosted plug-in the string keeps its text; an index that selects no parameter
    // empties it.
    if (Containers::IVector<DataModel::ICaptureParam>* params = HostedParams())
    {
        const int index = SelectIndex(m_indexParam->GetValue(), params->GetCount());
        if (index < 0)
        {
            m_string->SetValue("");
        }
        else
        {
            DataModel::ICaptureParam& hosted = params->GetItem(index);
            // The position is the scale both parameters have in common. With linear mappers onto 0
            // to 1, a position parameter at 25 of 0 to 100 gives 0.25, which a hosted range of 0
            // to 200 turns into 50. The hosted parameter itself is only described, not set.
            const double position = m_positionParam->GetInfo().GetPositionMapper().ValueToPosition(
                m_positionParam->GetValue());
            const double value = hosted.GetInfo().GetPositionMapper().PositionToValue(position);
            m_string->SetValue(ValueText(hosted, value).GetString());
        }
    }
    m_busy = false;
}

CPluginParameterStringToValueAction::CPluginParameterStringToValueAction(
    const Containers::IConstNamedAttributes& attributes)
    : CPluginParameterConverterAction(attributes)
{
}

CPluginParameterStringToValueAction::~CPluginParameterStringToValueAction()
{
    Disconnect();
}

bool CPluginParameterStringToValueAction::Connect(AppEngine::IAppModelConnect& model)
{
    Disconnect();
    m_property = FindObject<DataModel::IConstCaptureCustomProperty>(model, m_pluginPropertyID, m_log);
    m_indexParam = FindObject<DataModel::IConstCaptureParam>(model, m_indexParamID, m_log);
    m_positionParam = FindObject<DataModel::ICaptureParam>(model, m_positionParamID, m_log);
    m_string = FindObject<DataModel::ICaptureString>(model, m_stringID, m_log);
    // The position parameter is the output here and is not listened to, so moving it elsewhere
    // does not refresh the string.
    if (m_property)
        m_property->GetValueChangedEvent().AddListener(&m_trigger);
    if (m_indexParam)
        m_indexParam->GetValueChangedEvent().AddListener(&m_trigger);
    if (m_string)
    {
        m_string->GetValueChangedEvent().AddListener(&m_trigger);
        // With sync on an edit of the string moves the position, so the string's gestures are
        // passed on to the position parameter as well.
        if (m_sync)
        {
            m_string->GetBeginCaptureEvent().AddListener(&m_beginCaptureListener);
            m_string->GetEndCaptureEvent().AddListener(&m_endCaptureListener);
        }
    }
    // On connecting, the text found in the string is applied to the position, not the other way
    // round.
    if (m_sync)
        Execute();
    return m_property && m_indexParam && m_positionParam && m_string;
}

void CPluginParameterStringToValueAction::Disconnect()
{
    if (m_property)
        m_property->GetValueChangedEvent().RemoveListener(&m_trigger);
    if (m_indexParam)
        m_indexParam->GetValueChangedEvent().RemoveListener(&m_trigger);
    if (m_string)
    {
        m_string->GetValueChangedEvent().RemoveListener(&m_trigger);
        m_string->GetBeginCaptureEvent().RemoveListener(&m_beginCaptureListener);
        m_string->GetEndCaptureEvent().RemoveListener(&m_endCaptureListener);
    }
    m_property = nullptr;
    m_indexParam = nullptr;
    m_positionParam = nullptr;
    m_string = nullptr;
}

void CPluginParameterStringToValueAction::OnTrigger()
{
    if (m_sync)
        Execute();
}

void CPluginParameterStringToValueAction::OnStringBeginCapture()
{
    // The capture is opened here and closed in OnStringEndCapture, so that the position changes
    // made during one edit of the string belong to one gesture.
    if (m_positionParam)
        m_positionParam->BeginCapture();
}

void CPluginParameterStringToValueAction::OnStringEndCapture()
{
    if (m_positionParam)
        m_positionParam->EndCapture();
}

void CPluginParameterStringToValueAction::Execute()
{
    // The string is both input and output: writing it back below raises its changed event, and
    // without the busy flag the trigger would start this method again.
    if (m_busy || !m_property || !m_indexParam || !m_positionParam || !m_string)
        return;
    m_busy = true;
    Containers::IVector<DataModel::ICaptureParam>* params = HostedParams();
    // No plug-in and an index out of range both end as -1, and then neither the string nor the
    // position is touched.
    const int index = params ? SelectIndex(m_indexParam->GetValue(), params->GetCount()) : -1;
    if (index >= 0)
    {
        DataModel::ICaptureParam& hosted = params->GetItem(index);
        const DataModel::Objects::IParamPositionMapper& hostedMapper = hosted.GetInfo().GetPositionMapper();
        const DataModel::Objects::IParamPositionMapper& positionMapper = m_positionParam->GetInfo().GetPositionMapper();
        const char* text = m_string->GetValue();
        double value = 0.0;
        // Text that cannot be read as a value leaves the position alone. Otherwise the way is the
        // reverse of the other converter: with linear mappers onto 0 to 1, 50 in a hosted range of
        // 0 to 200 is position 0.25, or 25 on a position parameter from 0 to 100.
        if (hosted.GetInfo().GetValueToText().TextToValue(text ? text : "", value))
            m_positionParam->SetValue(positionMapper.PositionToValue(hostedMapper.ValueToPosition(value)));
        // The string is written again from the position that was really stored, so it regains its
        // unit and usual format, and rejected text gives way to the current value.
        if (m_sync)
        {
            const double position = positionMapper.ValueToPosition(m_positionParam->GetValue());
            m_string->SetValue(ValueText(hosted, hostedMapper.PositionToValue(position)).GetString());
        }
    }
    m_busy = false;
}

namespace {

// Gives the factories the one function signature the registry takes; neither argument is used. The
// caller receives the new factory as a plain pointer.
template <typename Factory>
AppEngine::ICustomActionFactory* NewFactory(AppEngine::CGUISkinData*, Core::ICommand*)
{
    return new Factory();
}

// Initialising this constant is what performs the registrations, so they happen without a call
// from elsewhere. The chain stops at the first one that returns false, which leaves the names
// after it unregistered.
const bool kRegistered =
    Plugin::SetHostingActionFactoryCreator("PluginHost::LoadPluginPreset", &NewFactory<CLoadPluginPresetActionFactory>) &&
    Plugin::SetHostingActionFactoryCreator("PluginHost::TogglePluginParamLearn",
                                           &NewFactory<CLearnPluginParameterActionFactory>) &&
    Plugin::SetHostingActionFactoryCreator("PluginHost::TogglePluginParamsAssign",
                                           &NewFactory<CAssignPluginParametersActionFactory>) &&
    Plugin::SetHostingActionFactoryCreator("PluginHost::PluginParameterPositionToString",
                                           &NewFactory<CPluginParameterValueToStringActionFactory>) &&
    Plugin::SetHostingActionFactoryCreator("PluginHost::PluginParameterStringToPosition",
                                           &NewFactory<CPluginParameterStringToValueActionFactory>);

} // namespace

} // namespace Orrin::Audio::PluginHost
