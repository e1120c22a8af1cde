/*
 * Presents the plug-in's internals through the hosting interfaces, with shared empty objects,
 * zero, null or false where there are no internals or no filter. The parameter list is looked up
 * once, at construction, but the filter on each call that needs it. Bypass lives twice, as
 * parameter 0 and as an atomic flag; a listener on the parameter keeps the flag in step, and the
 * event follows a change of the flag.
 */
#include "audio/plugin/audio_plugin_core_wrapper.h"

#include "audio/dsp/filter_product_info.h"
#include "audio/plugin/audio_plugin_internals.h"

namespace Orrin::Audio::Plugin {

namespace {

IAudioProcessor::IParams& NoParams()
{
    // What a processor without internals shows.
    static CoreUtilities::TCollection<DataModel::ICaptureParam, DataModel::ICaptureParam, IAudioProcessor::IParams>
        none;
    return none;
}

const DSP::CProcessInfo& NoProcessInfo()
{
    static const DSP::CProcessInfo none;
    return none;
}

} // namespace

CAudioPluginCoreWrapper::CAudioProcessor::CAudioProcessor(CAudioPluginInternalsBase* internals)
    : m_internals(internals)
{
    IInputParams* params = internals ? internals->GetGUIConnections().GetInputParams() : nullptr;
    // Never null from here on, so the other methods test only the count.
    m_params = params ? params : &NoParams();
    if (m_params->GetCount() > 0)
        m_params->GetItem(0).GetValueChangedEvent().AddListener(&m_bypassListener);
}

CAudioPluginCoreWrapper::CAudioProcessor::~CAudioProcessor()
{
    // The listener is a member of this object, so it must leave the parameter's event before it is
    // destroyed. Item 0 must still be the parameter the constructor used.
    if (m_params->GetCount() > 0)
        m_params->GetItem(0).GetValueChangedEvent().RemoveListener(&m_bypassListener);
}

const DSP::IProcessInfo& CAudioPluginCoreWrapper::CAudioProcessor::GetProcessInfo() const
{
    DSP::IFilter* filter = m_internals ? m_internals->GetFilter() : nullptr;
    return filter ? filter->GetProcessInfo() : NoProcessInfo();
}

const DSP::IIOConfiguration& CAudioPluginCoreWrapper::CAudioProcessor::GetCurrentIOConfiguration() const
{
    DSP::IFilter* filter = m_internals ? m_internals->GetFilter() : nullptr;
    static const DSP::CIOConfiguration none;
    return filter ? filter->GetCurrentIOConfiguration() : none;
}

int CAudioPluginCoreWrapper::CAudioProcessor::GetTailSize() const
{
    DSP::IFilter* filter = m_internals ? m_internals->GetFilter() : nullptr;
    return filter ? filter->GetTailSize() : 0;
}

int CAudioPluginCoreWrapper::CAudioProcessor::GetLatency() const
{
    DSP::IFilter* filter = m_internals ? m_internals->GetFilter() : nullptr;
    return filter ? filter->GetLatency() : 0;
}

void CAudioPluginCoreWrapper::CAudioProcessor::SetBypass(bool bypass)
{
    // Setting the flag first keeps the event single: when bypass goes from off to on, the handler
    // run by SetValue finds the flag already true and stays silent, and the comparison at the end
    // notifies once. Without parameters the flag alone holds the state.
    const bool before = m_bypassed.exchange(bypass);
    // The parameter's change runs the handler, which finds the flag set.
    if (m_params->GetCount() > 0)
        m_params->GetItem(0).SetValue(bypass ? 1.0 : 0.0);
    if (before != IsBypassed())
        m_bypassChangedEvent.Notify();
}

void CAudioPluginCoreWrapper::CAudioProcessor::OnBypassChanged()
{
    // Exactly 0.5 counts as off. Item 0 exists here because the listener is added only to a list
    // that is not empty.
    const bool bypassed = m_params->GetItem(0).GetValue() > 0.5;
    if (m_bypassed.exchange(bypassed) != bypassed)
        m_bypassChangedEvent.Notify();
}

IInputStrings* CAudioPluginCoreWrapper::CAudioProcessor::GetStrings()
{
    return m_internals ? &m_internals->GetInputStrings() : nullptr;
}

const IInputStrings* CAudioPluginCoreWrapper::CAudioProcessor::GetStrings() const
{
    return m_internals ? &m_internals->GetInputStrings() : nullptr;
}

void CAudioPluginCoreWrapper::CAudioProcessor::SetParamValue(int index, double value)
{
    // An index out of range is ignored. Index 0 also updates the bypass flag, through the
    // listener.
    if (index >= 0 && index < m_params->GetCount())
        m_params->GetItem(index).SetValue(value);
}

CAudioPluginCoreWrapper::CAudioPluginCoreWrapper(CAudioPluginInternalsBase* internals)
    : m_internals(internals), m_processor(internals)
{
}

bool CAudioPluginCoreWrapper::Serialize(Serialization::IWriteDataStream& stream) const
{
    return m_internals && m_internals->SerializeHosted(stream);
}

bool CAudioPluginCoreWrapper::DeSerialize(const Serialization::IReadDataStream& stream)
{
    return m_internals && m_internals->DeSerializeHosted(stream);
}

const DSP::IConstFilterProductInfo& CAudioPluginCoreWrapper::GetProductInfo() const
{
    static const DSP::CFilterProductInfo none;
    return m_internals ? m_internals->GetProductInfo() : none;
}

Containers::IVector<IPreset>& CAudioPluginCoreWrapper::GetPresets()
{
    // Static like the adapter, which keeps pointing at it.
    static Core::Array<CXMLPresetFile*> noEntries;
    static Containers::TVectorAdapter<CXMLPresetFile, IPreset> none(&noEntries);
    return m_internals ? m_internals->GetFactoryPresets() : none;
}

IPresetsManager* CAudioPluginCoreWrapper::GetPresetsManager()
{
    return m_internals;
}

} // namespace Orrin::Audio::Plugin
