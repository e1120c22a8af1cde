// The common part of every filter: the eleven info collections of its inputs
// and outputs, sample rate, channel counts, I/O configuration, tail and
// latency, and the logic that decides whether a block whose inputs are all
// silent must still run.
//
// A subclass supplies Clone, GetProductInfo and GetProcessInfo, fills the
// info collections (in its constructor or when its configuration changes),
// sets the tail size and latency, and does its processing in ProcessBlock.
//
// Silent blocks: once a block with frames has been processed, silent blocks
// keep running until the tail has sounded (for ever with a negative tail);
// after that, and right after a set-up, they are skipped and the outputs
// cleared, unless the subclass wants silence or MIDI arrives and it wants
// MIDI while silent. A skipped block still applies its property changes.
#pragma once

#include "audio/dsp/filter.h"
#include "audio/dsp/filter_properties.h"

namespace Orrin::Audio::DSP {

template <typename Impl, typename I>
using TInfos = CoreUtilities::TDynamicCollection<Impl, I, Containers::IConstVector<I>>;

class CBaseCoreDSPFilter : public virtual IFilter
{
public:
    using CParamInfos = TInfos<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo>;
    using CStringInfos = TInfos<DataModel::Objects::CStringInfo, DataModel::Objects::IConstStringInfo>;
    using CCurveInfos = TInfos<DataModel::Objects::CCurveInfo, DataModel::Objects::IConstCurveInfo>;
    using CSurfaceInfos = TInfos<DataModel::Objects::CSurfaceInfo, DataModel::Objects::IConstSurfaceInfo>;
    using CCustomPropertyInfos =
        TInfos<DataModel::Objects::CCustomPropertyInfo, DataModel::Objects::IConstCustomPropertyInfo>;

    CBaseCoreDSPFilter() = default;
    CBaseCoreDSPFilter& operator=(const CBaseCoreDSPFilter&) = delete;

    void Setup(const FilterSetupData& setup, double sampleRate) override;

    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetInputParamsInfos() const override
    {
        return m_inputParamsInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstStringInfo>& GetInputStringsInfos() const override
    {
        return m_inputStringsInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>& GetInputCurvesInfos() const override
    {
        return m_inputCurvesInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>& GetInputSurfacesInfos() const override
    {
        return m_inputSurfacesInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetInputCustomPropertiesInfos() const override
    {
        return m_inputCustomPropertiesInfos;
    }
    // Hands the parameter values to OnInputParamsChanged when one of them is
    // dirty.
    void ApplyProperties(const IConstFilterProperties& properties) override;

    // The configuration at the set-up's index, or the main configuration (the
    // process information itself) for -1 or an index outside the list.
    const IIOConfiguration& GetCurrentIOConfiguration() const override;
    int32_t GetTailSize() const override { return m_tailSize; }
    int32_t GetLatency() const override { return m_latency; }

    bool MustProcessSilence(const FilterProcessData& data) override;
    void Process(const FilterProcessData& data) override;
    // Runs the filter on constant zero inputs when MustProcessSilence says so;
    // otherwise applies the start and end properties around clearing the
    // outputs. Without outputs it does neither and answers false.
    bool ProcessSilence(const FilterProcessData& data) override;
    void Reset() override { OnReset(); }
    void RunBlockWork(Core::ICommand& work) override { work.Execute(); }

    bool HandlesBypass() const override { return false; }
    void SetBypassed(bool bypassed) override { m_bypassed = bypassed ? 1 : 0; }
    bool KeepsTailWhenBypassed() const override { return false; }
    bool ProcessesMIDI() const override { return false; }

    Serialization::ISerializable* GetInternalDSPState() override { return nullptr; }
    void UpdateInternalDSPState() override {}
    void ApplyInternalDSPState() override {}

    IOutputDataSync* GetOutputDataSync() override { return nullptr; }
    void ComputeOutputData() override;
    void UpdateOutputObjects() override {}

    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetOutputParamsInfos() const override
    {
        return m_outputParamsInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetMeterParamsInfos() const override
    {
        return m_meterParamsInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstStringInfo>& GetOutputStringsInfos() const override
    {
        return m_outputStringsInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>& GetOutputCurvesInfos() const override
    {
        return m_outputCurvesInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>& GetOutputSurfacesInfos() const override
    {
        return m_outputSurfacesInfos;
    }
    const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetOutputCustomPropertiesInfos() const override
    {
        return m_outputCustomPropertiesInfos;
    }

    // Shared empty vectors: a filter without outputs needs no storage.
    const Containers::IConstValueVector<double>& GetOutputParamsValues() const override;
    const Containers::IConstValueVector<double>& GetMeterParamsValues() const override;
    const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override;
    IDirtyVector& GetOutputStringsDirty() override;
    const Containers::IConstValueVector<const Math::IFunction&>& GetOutputCurvesValues() const override;
    IDirtyVector& GetOutputCurvesDirty() override;
    const Containers::IConstValueVector<const Math::IBinaryFunction&>& GetOutputSurfacesValues() const override;
    IDirtyVector& GetOutputSurfacesDirty() override;
    const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
    GetOutputCustomPropertiesValues() const override;
    IDirtyVector& GetOutputCustomPropertiesDirty() override;

    // Hooks for subclasses; the base's do nothing.
    virtual void OnInputParamsChanged(const Containers::IConstValueVector<double>&) {}
    virtual void OnSilenceSkipped(int) {}
    virtual void OnComputeOutputData() {}
    virtual void OnOutputDataComputed() {}
    virtual int32_t GetIOConfigurationIndex() const { return m_ioConfigurationIndex; }
    virtual bool IsProcessingSilence() const { return m_processingSilence; }
    // Calls OnSetup; changed tells whether the sample rate, configuration,
    // channel counts or block size differ from the last set-up.
    virtual void ApplySetup(const FilterSetupData& setup, bool changed) { OnSetup(setup, changed); }
    virtual void OnSetup(const FilterSetupData&, bool) {}
    virtual void OnReset() {}
    // Audio thread: the subclass's processing of a block.
    virtual void ProcessBlock(const FilterProcessData&) {}
    // True makes every silent block be processed.
    virtual bool WantsSilence() const { return false; }
    // True makes a silent block with MIDI input be processed.
    virtual bool WantsMIDIWhenSilent() const { return false; }
    // Audio thread: called before ProcessBlock, with the block's inputs (the
    // constant zero streams on the silent path).
    virtual void OnPrepareBlock(const IConstAudioStreams&, IAudioStreams&, int,
                                const IConstFilterPropertiesVariations*)
    {
    }

    double GetSampleRate() const { return m_sampleRate; }
    int32_t GetInputChannelsCount() const { return m_inputChannels; }
    int32_t GetOutputChannelsCount() const { return m_outputChannels; }
    int32_t GetMaximumBlockSize() const { return m_maximumBlockSize; }
    bool IsBypassed() const { return m_bypassed != 0; }

protected:
    // For a subclass's Clone: infos, settings and silence bookkeeping.
    CBaseCoreDSPFilter(const CBaseCoreDSPFilter&) = default;

    // The input parameter infos become copies of `infos`, in order.
    void SetInputParamsInfos(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos);

    double m_sampleRate = 0.0;
    int32_t m_tailSize = 0;
    int32_t m_latency = 0;
    int32_t m_bypassed = 0;
    int32_t m_inputChannels = 0;
    int32_t m_outputChannels = 0;
    CParamInfos m_inputParamsInfos;
    CStringInfos m_inputStringsInfos;
    CCurveInfos m_inputCurvesInfos;
    CSurfaceInfos m_inputSurfacesInfos;
    CCustomPropertyInfos m_inputCustomPropertiesInfos;
    CParamInfos m_outputParamsInfos;
    CParamInfos m_meterParamsInfos;
    CStringInfos m_outputStringsInfos;
    CCurveInfos m_outputCurvesInfos;
    CSurfaceInfos m_outputSurfacesInfos;
    CCustomPropertyInfos m_outputCustomPropertiesInfos;

private:
    // Frames handed over as silence since the last regular block; saturates.
    int64_t m_silentFrames = 0;
    bool m_processingSilence = false;
    // A block with frames was processed since the last set-up.
    bool m_hasProcessed = false;
    int32_t m_ioConfigurationIndex = -1;
    int32_t m_maximumBlockSize = 0;
};

} // namespace Orrin::Audio::DSP
