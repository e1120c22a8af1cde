// A ready-made filter that measures the peak level of each of its input
// channels and publishes four values per channel in dB: "Peak" (a follower
// with attack, hold and release), "Peak Hold" (a slower follower with its own
// hold time and fall rate), "Peak Max" (the largest level seen) and "Clipped".
// It has no audio outputs and never writes audio. The scripted filter runs
// one over its inputs before each block and one over its outputs after it.
#pragma once

#include <cstdint>

#include "audio/dsp/base_core_dsp_filter.h"
#include "core/containers/dynamic_vector.h"
#include "datamodel/values/params_values.h"

namespace Orrin::Audio::DSP::Filters {

struct PeakMeterSettings
{
    int32_t channels = 1;
    // Bottom of the display range.
    double minimumDB = -60.0;
    // Top of "Peak" and "Peak Hold".
    double maximumDB = 0.0;
    // Top of "Peak Max".
    double peakMaxTopDB = 0.0;
    // Publish the values as meter parameters instead of output parameters.
    bool meterList = false;
    // Meter only blocks whose host value is not 0; the others reset the levels.
    bool gated = true;
};

class CPeakMeter : public CBaseCoreDSPFilter
{
public:
    // Input parameters, shared by every meter.
    enum EInput
    {
        kAttack = 0,
        kHold,
        kRelease,
        kMeterHold,
        kHoldResetSpeed,
        kClipReset,
        kMaxPeakReset,
        kInputsCount
    };
    // Output parameters, four per channel in this order.
    enum EOutput
    {
        kPeak = 0,
        kPeakHold,
        kPeakMax,
        kClipped,
        kOutputsPerChannel
    };

    explicit CPeakMeter(const PeakMeterSettings& settings);

    IFilter* Clone() const override { return new CPeakMeter(*this); }
    const IConstFilterProductInfo& GetProductInfo() const override;
    const IProcessInfo& GetProcessInfo() const override { return m_processInfo; }
    // The longest of the release (down 20 dB past the display range) plus
    // the hold, and of the hold fall over the range plus the meter hold; at
    // most ten seconds.
    int32_t GetTailSize() const override;
    void ComputeOutputData() override;
    // The meter's values whenever it publishes on that list.
    const Containers::IConstValueVector<double>& GetOutputParamsValues() const override;
    const Containers::IConstValueVector<double>& GetMeterParamsValues() const override;

    // Without a sample rate new values change nothing.
    void OnInputParamsChanged(const Containers::IConstValueVector<double>& values) override;
    void OnReset() override;
    // Audio thread.
    void ProcessBlock(const FilterProcessData& data) override;

    int32_t GetChannelsCount() const { return m_channels; }
    // Lengths in samples, as the last parameter values made them.
    int32_t GetHoldLength() const { return m_holdLength; }
    int32_t GetReleaseLength() const { return m_releaseLength; }
    int32_t GetMeterHoldLength() const { return m_meterHoldLength; }
    int32_t GetHoldResetLength() const { return m_holdResetLength; }
    double GetReleaseCoefficient() const { return m_releaseCoefficient; }
    double GetHoldFallCoefficient() const { return m_holdFallCoefficient; }
    // Linear levels of a channel.
    double GetPeakLevel(int channel) const { return m_peaks[channel].level; }
    double GetHoldLevel(int channel) const { return m_holds[channel].level; }
    double GetMaximumLevel(int channel) const { return m_peaks[channel].maximum; }
    bool IsClipped(int channel) const { return m_peaks[channel].clipped; }

protected:
    CPeakMeter(const CPeakMeter& other) = default;

private:
    struct SPeakState
    {
        int32_t holdCounter = 0;
        double level = 0.0;
        bool clipped = false;
        double maximum = 0.0;
    };
    struct SHoldState
    {
        int32_t holdCounter = 0;
        double level = 0.0;
    };

    void MeasureChannel(int channel, const IAudioStream& stream, int frames, double floor);
    double ToDB(double level) const;

    CProcessInfo m_processInfo;
    int32_t m_channels;
    double m_releaseCoefficient = 0.0;
    double m_attackCoefficient = 0.0;
    int32_t m_holdLength = 0;
    int32_t m_releaseLength = 0;
    Core::TDynamicVector<SPeakState> m_peaks;
    Core::TDynamicVector<SHoldState> m_holds;
    double m_holdFallCoefficient = 0.0;
    // Always 0: a rising hold level follows the peak level at once.
    double m_holdRiseCoefficient = 0.0;
    int32_t m_meterHoldLength = 0;
    int32_t m_holdResetLength = 0;
    bool m_clipResetState = false;
    bool m_maxResetState = false;
    bool m_gated;
    double m_minimumDB;
    double m_maximumDB;
    double m_peakMaxTopDB;
    CParamsValues m_values;
};

} // namespace Orrin::Audio::DSP::Filters
