// The plug-in slot action's parameter mapping: assignments of hosted
// parameters to the skin's mapping controls, kept in the mapping property's
// table, the mapped parameters that make controls follow, and learning.
#include <algorithm>
#include <string>

#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "core/ref_count.h"
#include "core/system/message_box.h"
#include "core/system/thread_invoker.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "gui/widget.h"
#include "hosting/load_audio_plugin_action.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_parameter_mapping.h"
#include "skin_ui/gui_skin_data.h"

namespace Orrin::Audio::PluginHost {

namespace {

// Out-of-range indexes, negative ones included, give null instead of reading past the vector, so
// callers can pass a table slot number without checking it against the skin's lists. A stored
// entry may itself be null, so the result has to be tested either way.
template <typename T>
T* At(const std::vector<T*>& items, int i)
{
    return i >= 0 && static_cast<size_t>(i) < items.size() ? items[static_cast<size_t>(i)] : nullptr;
}

// Wraps one write in its own begin/end pair, so the change forms a complete gesture. Null is
// accepted and ignored, which lets callers pass optional skin strings unchecked.
void SetStringInGesture(DataModel::ICaptureString* string, const char* text)
{
    if (!string)
        return;
    string->BeginCapture();
    string->SetValue(text);
    string->EndCapture();
}

void SetParamInGesture(DataModel::ICaptureParam* param, double value)
{
    if (!param)
        return;
    param->BeginCapture();
    param->SetValue(value);
    param->EndCapture();
}

// The cast is valid only because the member is requested by the table's own class GUID. Callers
// treat null as "no table stored yet". The result is const, so edits go through a copy that is set
// back on the property.
const CParamsMappingTable* StoredTable(const DataModel::ICaptureCustomProperty& property)
{
    return static_cast<const CParamsMappingTable*>(property.GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
}

} // namespace

// Listeners.

CLoadAudioPluginAction::CMappedParameter::CMappedParameter(DataModel::ICaptureParam* hosted,
                                                           DataModel::ICaptureParam* control, double min, double max,
                                                           bool active, System::IThreadInvoker* invoker)
    : CParameterListener(hosted, active, invoker), m_control(control), m_min(min), m_max(max)
{
}

// The order matters: the open gesture must be closed while m_control is still set, since
// OnEndCapture reaches the control through it. Without that step, a control being followed would
// keep a BeginCapture with no matching EndCapture.
void CLoadAudioPluginAction::CMappedParameter::Disconnect()
{
    CParameterListener::Disconnect();
    if (m_control && m_following)
        OnEndCapture();
    m_control = nullptr;
}

void CLoadAudioPluginAction::CMappedParameter::OnBeginCapture()
{
    m_following = true;
    if (m_control)
        m_control->BeginCapture();
}

// Carries the hosted value to the control through normalized positions, so the two may have
// different units. Values arriving outside a followed gesture are dropped, because the control has
// no open capture then.
void CLoadAudioPluginAction::CMappedParameter::OnValueChanged()
{
    DataModel::ICaptureParam* hosted = GetParam();
    if (!m_following || !m_control || !hosted)
        return;
    double position = hosted->GetInfo().GetPositionMapper().ValueToPosition(hosted->GetValue());
    // Stretches the mapped part of the hosted range over the whole control. With min 0.2 and max
    // 0.6, a hosted position of 0.5 gives (0.5 - 0.2) / 0.4 = 0.75. A reversed range also works:
    // min 0.6 and max 0.2 give 0.25. Equal bounds would divide by zero, so the control is held at
    // that one position instead.
    if (m_max != m_min)
        position = (position - m_min) / (m_max - m_min);
    else
        position = m_min;
    // Not a number (a broken range) holds the control at its start.
    position = position >= 0.0 ? std::min(position, 1.0) : 0.0;
    m_control->SetValue(m_control->GetInfo().GetPositionMapper().PositionToValue(position));
}

void CLoadAudioPluginAction::CMappedParameter::OnEndCapture()
{
    if (m_control)
        m_control->EndCapture();
    m_following = false;
}

CLoadAudioPluginAction::CParamLearner::CParamLearner(CLoadAudioPluginAction& action, DataModel::ICaptureParam* hosted,
                                                     int index, bool learnable, System::IThreadInvoker* invoker)
    : CParameterListener(hosted, true, invoker), m_action(action), m_index(index), m_learnable(learnable)
{
}

// A learner whose parameter is already assigned must not get through here, because mapping the
// same parameter a second time removes it.
void CLoadAudioPluginAction::CParamLearner::Learn()
{
    if (m_learnable)
        m_action.LearnParameter(*this);
}

// The action's side.

Containers::IVector<DataModel::ICaptureParam>* CLoadAudioPluginAction::HostedParams() const
{
    IAudioPluginPropertyValue* value = GetPluginValue();
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value ? value->GetPlugin() : nullptr;
    Plugin::IAudioPlugin* plugin = holder ? holder->GetValue() : nullptr;
    return plugin ? &plugin->GetAudioProcessor().GetParams() : nullptr;
}

// The default text doubles as the "unnamed" mark: ConnectMappedParameters writes a hosted name
// only over a string that still holds its default.
void CLoadAudioPluginAction::ResetNameString(int slot)
{
    if (DataModel::ICaptureString* name = At(m_mappingNameStrings, slot))
        SetStringInGesture(name, name->GetInfo().GetDefaultValue());
}

// Works as a toggle on the table passed in: a parameter that is already mapped is removed,
// otherwise it takes an empty slot. Passing -1 removes all entries of this plug-in's index and
// leaves those of other plug-ins. False means that no slot was available. The caller has to store
// the table, but name strings and the control are changed here directly.
bool CLoadAudioPluginAction::MapParameter(CParamsMappingTable& table, int p)
{
    const int m = m_mappingIndex;
    if (p == -1)
    {
        for (int i = 0; i < table.GetCount(); ++i)
        {
            CParamsMappingTable::PluginParamIndexes& slot = table.GetItem(i);
            // Tested before the removal, while the entry can still be seen. A slot shared with
            // another plug-in's entry keeps its name.
            if (slot.GetCount() == 1 && slot.GetItem(0).pluginPropIndex == m)
                ResetNameString(i);
            slot.RemovePluginMappings(m);
        }
        return true;
    }

    bool found = false;
    int free = -1;
    // One pass does both jobs: it removes the pair from every slot holding it and remembers the
    // lowest empty slot in case the pair is not found.
    for (int i = 0; i < table.GetCount(); ++i)
    {
        CParamsMappingTable::PluginParamIndexes& slot = table.GetItem(i);
        if (slot.RemoveMapping(m, p))
        {
            found = true;
            if (slot.IsEmpty())
                ResetNameString(i);
        }
        else if (free == -1 && slot.IsEmpty())
        {
            free = i;
        }
    }
    if (found)
        return true;

    const int controls = static_cast<int>(m_mappingParamIDs.size());
    // The table grows one slot at a time, up to the number of controls. With 8 controls and 5
    // occupied slots, the count becomes 6 and slot 5 is used; with 8 occupied slots the call
    // fails.
    if (free == -1)
    {
        const int count = table.GetCount();
        if (count >= controls)
            return false;
        table.SetCount(count + 1);
        free = count;
    }
    table.GetItem(free).AddMapping(m, p);

    DataModel::ICaptureParam* control = At(m_mappingParams, free);
    Containers::IVector<DataModel::ICaptureParam>* params = HostedParams();
    // This guards only the control update and the message. The entry added above stays in the
    // table even if the control or hosted parameter cannot be reached.
    if (free < controls && control && params && p >= 0 && p < params->GetCount())
    {
        DataModel::ICaptureParam& hosted = params->GetItem(p);
        // Moves the control to the hosted parameter's current position, so a parameter at half its
        // range puts the control at half of its own, whatever the units.
        const double position = hosted.GetInfo().GetPositionMapper().ValueToPosition(hosted.GetValue());
        SetParamInGesture(control, control->GetInfo().GetPositionMapper().PositionToValue(position));
        if (m_messageString)
        {
            const char* hostedName = hosted.GetObjectInfo().GetName();
            const char* controlName = control->GetObjectInfo().GetName();
            const std::string message =
                std::string(hostedName ? hostedName : "") + " mapped to " + (controlName ? controlName : "");
            SetStringInGesture(m_messageString, message.c_str());
        }
    }
    return true;
}

// Edits a copy inside one capture of the property and stores it only on success, so a failed
// attempt leaves the stored table as it was. A missing property also returns false.
bool CLoadAudioPluginAction::ChangeParameterMapping(int p)
{
    if (!m_mappingProperty)
        return false;
    const CParamsMappingTable* stored = StoredTable(*m_mappingProperty);
    m_mappingProperty->BeginCapture();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    const bool ok = MapParameter(copy, p);
    if (ok)
        m_mappingProperty->SetValue(copy);
    m_mappingProperty->EndCapture();
    return ok;
}

void CLoadAudioPluginAction::AssignParameter(int p)
{
    // Checked here as well because ChangeParameterMapping returns false for a missing property
    // too, which would bring up the message about assigned controls.
    if (!m_mappingProperty)
        return;
    if (!ChangeParameterMapping(p) && m_widget)
        GUI::ShowErrorMessageBox(m_widget->GetOwningWindow(),
                                    "Could not map parameter: all controls are already assigned.",
                                    "Parameter Mapping Failed");
}

void CLoadAudioPluginAction::MapAllParameters()
{
    if (!m_mappingProperty)
        return;
    const CParamsMappingTable* stored = StoredTable(*m_mappingProperty);
    m_mappingProperty->BeginCapture();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    // Clearing first is essential: MapParameter toggles, so any parameter still mapped would be
    // removed by the loop below instead of assigned.
    MapParameter(copy, -1);
    bool failed = false;
    if (m_constProperty && m_mappingIndex != -1)
    {
        if (Containers::IVector<DataModel::ICaptureParam>* params = HostedParams())
        {
            // Stops at the first parameter that finds no slot. With 12 parameters and 8 free
            // controls, 0 to 7 are mapped and the attempt for 8 ends the loop.
            for (int p = 0; p < params->GetCount() && !failed; ++p)
                failed = !MapParameter(copy, p);
        }
    }
    if (failed)
    {
        if (m_messageString)
            SetStringInGesture(m_messageString, "Not enough controls for all parameters.");
        else if (m_widget)
            GUI::ShowWarningMessageBox(m_widget->GetOwningWindow(),
                                       "All parameters could not be mapped: not enough controls available.",
                                       "Not Enough Controls for All Parameters");
    }
    // Stored even after a failure, so the parameters that did fit remain mapped.
    m_mappingProperty->SetValue(copy);
    m_mappingProperty->EndCapture();
}

// The mode flips even if StartLearning returns early. The next toggle then calls StopLearning on
// an empty list, which does nothing.
void CLoadAudioPluginAction::ToggleLearnMode()
{
    const bool wasOn = m_learnMode;
    m_learnMode = !m_learnMode;
    if (wasOn)
        StopLearning();
    else
        StartLearning();
}

// Creates a learner for every hosted parameter, including assigned ones, which start as not
// learnable so that they can be switched later. The check for existing learners prevents a second
// set.
void CLoadAudioPluginAction::StartLearning()
{
    if (!m_learners.empty() || !m_constProperty || !m_mappingProperty || m_mappingIndex == -1)
        return;
    Containers::IVector<DataModel::ICaptureParam>* params = HostedParams();
    if (!params)
        return;
    const int n = params->GetCount();
    // A negative count would turn into a huge size when cast, hence the clamp to zero.
    std::vector<bool> assigned(static_cast<size_t>(std::max(n, 0)), false);
    if (const CParamsMappingTable* table = StoredTable(*m_mappingProperty))
    {
        for (int s = 0; s < table->GetCount(); ++s)
        {
            const CParamsMappingTable::PluginParamIndexes& slot = table->GetItem(s);
            for (int e = 0; e < slot.GetCount(); ++e)
            {
                const CParamsMappingTable::PluginParamIndex& entry = slot.GetItem(e);
                // Stored indexes may not fit the plug-in now loaded, so they are checked before
                // being used on the vector.
                if (entry.pluginPropIndex == m_mappingIndex && entry.paramIndex >= 0 && entry.paramIndex < n)
                {
                    assigned[static_cast<size_t>(entry.paramIndex)] = true;
                    break;
                }
            }
        }
    }
    for (int p = 0; p < n; ++p)
        m_learners.push_back(
            new CParamLearner(*this, &params->GetItem(p), p, !assigned[static_cast<size_t>(p)], m_invoker));
}

void CLoadAudioPluginAction::StopLearning()
{
    for (CParamLearner* learner : m_learners)
        CParameterListener::DeleteLater(learner, m_invoker);
    // Emptying the list also lets StartLearning run again, as it refuses while learners exist.
    m_learners.clear();
}

void CLoadAudioPluginAction::LearnParameter(CParamLearner& learner)
{
    BeginSkinGesture();
    const bool ok = ChangeParameterMapping(learner.GetIndex());
    // After a success the learner is switched off, since learning the parameter again would unmap
    // it. After a failure it stays learnable and can try again.
    learner.SetLearnable(!ok);
    if (!ok)
        SetStringInGesture(m_messageString, "Mapping failed: no control available.");
    EndSkinGesture();
}

// Rebuilds the followers from the stored table, starting from nothing each time, so calling it
// repeatedly does not leave two followers for one entry.
void CLoadAudioPluginAction::ConnectMappedParameters()
{
    DisconnectMappedParameters();
    if (!m_constProperty || !m_mappingProperty || m_mappingIndex == -1)
        return;
    Containers::IVector<DataModel::ICaptureParam>* params = HostedParams();
    const CParamsMappingTable* table = StoredTable(*m_mappingProperty);
    if (!params || !table)
        return;
    const bool active = IsAwake();
    const int n = params->GetCount();
    // Slots beyond the skin's controls are ignored: 10 table slots with 8 controls connect only
    // the first 8.
    const int slots = std::min(static_cast<int>(m_mappingParamIDs.size()), table->GetCount());
    for (int i = 0; i < slots; ++i)
    {
        const CParamsMappingTable::PluginParamIndexes& slot = table->GetItem(i);
        DataModel::ICaptureParam* control = At(m_mappingParams, i);
        if (!control)
            continue;
        for (int e = 0; e < slot.GetCount(); ++e)
        {
            const CParamsMappingTable::PluginParamIndex& entry = slot.GetItem(e);
            const int p = entry.paramIndex;
            if (entry.pluginPropIndex != m_mappingIndex || p < 0 || p >= n)
                continue;
            DataModel::ICaptureParam& hosted = params->GetItem(p);
            auto* mapped = new CMappedParameter(&hosted, control, entry.min, entry.max, active, m_invoker);
            // A gesture already under way has had its begin before this listener existed.
            // Following must be started by hand, or OnValueChanged would ignore the rest of that
            // gesture.
            if (hosted.IsCapturing())
                mapped->BeginFollowing();
            m_mappedParams.push_back(mapped);
            // DisconnectMappedParameters made all learners learnable again, so those of mapped
            // parameters are switched off here.
            for (CParamLearner* learner : m_learners)
                if (learner->GetIndex() == p)
                    learner->SetLearnable(false);
            DataModel::ICaptureString* name = At(m_mappingNameStrings, i);
            // A hosted name is filled in only if the slot has a single entry, as a shared control
            // has no one name, and only over the default text, so a name set otherwise survives.
            if (slot.GetCount() == 1 && name)
            {
                const char* current = name->GetValue();
                const std::string text = current ? current : "";
                if (text == name->GetInfo().GetDefaultValue())
                {
                    const char* hostedName = hosted.GetObjectInfo().GetName();
                    SetStringInGesture(name, hostedName ? hostedName : "");
                }
            }
            const size_t index = static_cast<size_t>(i);
            if (index < m_mappingEnabledParamIDs.size() && !m_mappingEnabledParamIDs[index].IsEmpty())
                SetParamInGesture(At(m_mappingEnabledParams, i), 1.0);
        }
    }
}

void CLoadAudioPluginAction::DisconnectMappedParameters()
{
    // With no followers left, no parameter counts as mapped; ConnectMappedParameters then
    // withdraws this for each one it connects.
    for (CParamLearner* learner : m_learners)
        learner->SetLearnable(true);
    for (CMappedParameter* mapped : m_mappedParams)
        CParameterListener::DeleteLater(mapped, m_invoker);
    m_mappedParams.clear();
    if (!m_mappingProperty)
        return;
    const CParamsMappingTable* table = StoredTable(*m_mappingProperty);
    for (int i = 0; i < static_cast<int>(m_mappingEnabledParams.size()); ++i)
    {
        DataModel::ICaptureParam* enabled = m_mappingEnabledParams[static_cast<size_t>(i)];
        if (!enabled)
            continue;
        // Only controls whose slot is empty or missing are turned off. Occupied slots keep their
        // state, so a rebuild does not switch them off and on again.
        if (!table || i >= table->GetCount() || table->GetItem(i).IsEmpty())
            SetParamInGesture(enabled, 0.0);
    }
}

// Old followers are dropped at once in either state, since they reflect the previous table. While
// not awake, the reconnection is only recorded as due in m_mappingDeferred.
void CLoadAudioPluginAction::ChangeParameterMappingFromProperty()
{
    if (IsAwake())
    {
        ConnectMappedParameters();
    }
    else
    {
        DisconnectMappedParameters();
        m_mappingDeferred = true;
    }
}

// Switches the existing followers without rebuilding them; new ones take their state from IsAwake
// when they are connected.
void CLoadAudioPluginAction::SetMappedParametersActive(bool active)
{
    for (CMappedParameter* mapped : m_mappedParams)
        mapped->SetActive(active);
}

} // namespace Orrin::Audio::PluginHost
