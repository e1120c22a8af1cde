/*
 * Carries a filter from set-up through its blocks. Setup resolves the I/O configuration, channel
 * counts and rate before calling the subclass's hooks, and restarts the silence bookkeeping.
 * Blocks then enter through Process or ProcessSilence: the first rewinds the silent frame count,
 * the second advances it, and MustProcessSilence weighs that count against the tail to choose
 * between running ProcessBlock and clearing the outputs. The output value getters fall back on one
 * shared set of empty vectors.
 */
#include "audio/dsp/base_core_dsp_filter.h"

#include <algorithm>
#include <limits>

#include "audio/dsp/audio_stream_functions.h"
#include "audio/dsp/dynamic_params_values.h"
#include "audio/dsp/empty_stream.h"
#include "audio/dsp/filter_properties_variations.h"

namespace Orrin::Audio::DSP {

namespace {

using namespace DataModel::Objects;

// The empty output vectors every filter without outputs shares: built on
// first use without touching the heap, alive until the program ends.
struct SEmptyOutputs
{
    CDynamicParamsValues params;
    CDynamicStringsValues strings;
    Containers::TPointersValueVector<const Math::IFunction> curves;
    Containers::TPointersValueVector<const Math::IBinaryFunction> surfaces;
    Containers::TPointersValueVector<const IDynamicPropertyValue> customProperties;
    // Written by readers that clear flags; empty, so nothing is ever written.
    CoreUtilities::TDynamicCollection<Core::CDirty, Core::IDirty> dirty;
};

SEmptyOutputs& EmptyOutputs()
{
    static SEmptyOutputs outputs;
    return outputs;
}

// Channels in use: all of the configuration's for a negative request, never
// more than it has.
int32_t ChannelsInUse(int32_t requested, int32_t available)
{
    // With 2 available, -1 gives 2, 6 gives 2 and 1 stays 1.
    return requested < 0 ? available : std::min(requested, available);
}

} // namespace

void CBaseCoreDSPFilter::Setup(const FilterSetupData& setup, double sampleRate)
{
    const double previousSampleRate = m_sampleRate;
    const int32_t previousIndex = m_ioConfigurationIndex;
    const int32_t previousInputs = m_inputChannels;
    const int32_t previousOutputs = m_outputChannels;
    const int32_t previousBlockSize = m_maximumBlockSize;

    m_ioConfigurationIndex = setup.ioConfigurationIndex;
    // Reads the index stored just above, so the two lines cannot be swapped.
    const IIOConfiguration& configuration = GetCurrentIOConfiguration();
    m_inputChannels = ChannelsInUse(setup.inputChannels, configuration.GetInputs().GetCount());
    m_outputChannels = ChannelsInUse(setup.outputChannels, configuration.GetOutputs().GetCount());
    m_sampleRate = sampleRate;
    m_maximumBlockSize = setup.maximumBlockSize;

    const bool changed = previousSampleRate != m_sampleRate || previousIndex != m_ioConfigurationIndex ||
                         previousInputs != m_inputChannels || previousOutputs != m_outputChannels ||
                         previousBlockSize != m_maximumBlockSize;
    // The members already hold the new values here, so OnSetup can use the getters.
    ApplySetup(setup, changed);

    // Comes after ApplySetup because a subclass may refill its infos there, and the defaults are
    // built from this filter.
    if (setup.applyDefaults)
    {
        CFilterProperties defaults;
        defaults.InitFromFilter(*this);
        ApplyProperties(defaults);
    }

    m_silentFrames = 0;
    m_processingSilence = false;
    // With no block processed there is no tail to sound out, so the tail test fails until Process
    // sees frames, even with a negative tail.
    m_hasProcessed = false;
    OnReset();
}

void CBaseCoreDSPFilter::ApplyProperties(const IConstFilterProperties& properties)
{
    // The whole value vector goes over, not just the dirty entries; the other property kinds are
    // not looked at here.
    if (IsKindDirty(properties, kParamsKind))
        OnInputParamsChanged(properties.GetParamsValues());
}

const IIOConfiguration& CBaseCoreDSPFilter::GetCurrentIOConfiguration() const
{
    const IProcessInfo& processInfo = GetProcessInfo();
    const Containers::IVector<IIOConfiguration>& configurations = processInfo.GetIOConfigurations();
    if (m_ioConfigurationIndex >= 0 && m_ioConfigurationIndex < configurations.GetCount())
        return configurations.GetItem(m_ioConfigurationIndex);
    return processInfo;
}

bool CBaseCoreDSPFilter::MustProcessSilence(const FilterProcessData& data)
{
    const int32_t tail = GetTailSize();
    // The count excludes the current block: with a tail of 1000 and blocks of 512 frames, the
    // counts 0 and 512 run and 1024 does not, so the tail is rounded up to whole blocks. A tail of
    // 0 never passes.
    if ((tail < 0 || m_silentFrames < tail) && m_hasProcessed)
        return true;
    if (WantsSilence())
        return true;
    if (data.midiInput && WantsMIDIWhenSilent())
        return data.midiInput->GetCount() > 0;
    return false;
}

void CBaseCoreDSPFilter::Process(const FilterProcessData& data)
{
    m_silentFrames = 0;
    m_processingSilence = false;
    // An empty block leaves the flag alone, since it gave the filter nothing that could ring on.
    if (data.frames > 0)
        m_hasProcessed = true;
    // ProcessBlock runs even when this hook is skipped, so an override must cope with null inputs
    // or outputs.
    if (data.inputs && data.outputs)
        OnPrepareBlock(*data.inputs, *data.outputs, data.frames, data.propertiesVariations);
    ProcessBlock(data);
}

bool CBaseCoreDSPFilter::ProcessSilence(const FilterProcessData& data)
{
    // Stays set until the next Process or Setup, not just for this call.
    m_processingSilence = true;
    if (!data.outputs)
        return false;

    bool processed = false;
    if (MustProcessSilence(data))
    {
        // Constant zero streams on the stack stand in for the silent inputs.
        CEmptyStreams emptyInputs(GetCurrentIOConfiguration().GetInputs().GetCount(), data.frames);
        // There is a stream for each of the configuration's inputs, not just those in use. They
        // die with this scope, so a subclass must not keep a reference past the block.
        OnPrepareBlock(emptyInputs, *data.outputs, data.frames, data.propertiesVariations);
        FilterProcessData silentData = data;
        silentData.inputs = &emptyInputs;
        ProcessBlock(silentData);
        processed = true;
    }
    else
    {
        // The filter sleeps, but property changes must still reach it.
        if (data.propertiesVariations)
            ApplyProperties(data.propertiesVariations->GetCurrent());
        // Falls between the start and end values, so the hook sees the values a processed block
        // would start with.
        OnSilenceSkipped(data.frames);
        ClearAudioStreams(*data.outputs, data.frames);
        if (data.propertiesVariations)
            ApplyProperties(data.propertiesVariations->GetNext());
    }

    // Saturates rather than wrapping round, which would restart the tail.
    if (data.frames > 0 && m_silentFrames <= std::numeric_limits<int64_t>::max() - data.frames)
        m_silentFrames += data.frames;
    return processed;
}

void CBaseCoreDSPFilter::ComputeOutputData()
{
    OnComputeOutputData();
    OnOutputDataComputed();
}

void CBaseCoreDSPFilter::SetInputParamsInfos(const Containers::IConstVector<IConstParamInfo>& infos)
{
    const int count = infos.GetCount();
    m_inputParamsInfos.SetSize(count, true);
    for (int i = 0; i < count; ++i)
        m_inputParamsInfos.GetVector()[i] = infos.GetItem(i);
}

const Containers::IConstValueVector<double>& CBaseCoreDSPFilter::GetOutputParamsValues() const
{
    return EmptyOutputs().params;
}

const Containers::IConstValueVector<double>& CBaseCoreDSPFilter::GetMeterParamsValues() const
{
    return EmptyOutputs().params;
}

const Containers::IConstValueVector<const char*>& CBaseCoreDSPFilter::GetOutputStringsValues() const
{
    return EmptyOutputs().strings;
}

IDirtyVector& CBaseCoreDSPFilter::GetOutputStringsDirty()
{
    // One dirty collection serves strings, curves, surfaces and custom properties alike; an
    // override that supplies values must replace the matching dirty getter too.
    return EmptyOutputs().dirty;
}

const Containers::IConstValueVector<const Math::IFunction&>& CBaseCoreDSPFilter::GetOutputCurvesValues() const
{
    return EmptyOutputs().curves;
}

IDirtyVector& CBaseCoreDSPFilter::GetOutputCurvesDirty()
{
    return EmptyOutputs().dirty;
}

const Containers::IConstValueVector<const Math::IBinaryFunction&>& CBaseCoreDSPFilter::GetOutputSurfacesValues() const
{
    return EmptyOutputs().surfaces;
}

IDirtyVector& CBaseCoreDSPFilter::GetOutputSurfacesDirty()
{
    return EmptyOutputs().dirty;
}

const Containers::IConstValueVector<const IDynamicPropertyValue&>&
CBaseCoreDSPFilter::GetOutputCustomPropertiesValues() const
{
    return EmptyOutputs().customProperties;
}

IDirtyVector& CBaseCoreDSPFilter::GetOutputCustomPropertiesDirty()
{
    return EmptyOutputs().dirty;
}

} // namespace Orrin::Audio::DSP
