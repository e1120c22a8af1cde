/*
 * Measures the peak level of each channel with two followers in series and reports the results in
 * decibels. The first follows the absolute sample value with attack, hold and release; the second
 * follows the first, holds longer or shorter by its own setting and then falls at its own speed.
 * OnInputParamsChanged derives the lengths and coefficients, ProcessBlock advances the channel
 * states, and ComputeOutputData turns those states into m_values, which serve as either output or
 * meter parameters. Levels stay linear until that last step.
 */
#include "audio/dsp/filters/peak_meter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "audio/dsp/filter_properties_variations.h"
#include "datamodel/objects/enum_to_text.h"

namespace Orrin::Audio::DSP::Filters {

namespace {

using DataModel::Objects::CEnumToText;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::CParamValueToText;

// -1000 ln 10: the level falls 20 dB over the time constant's length.
constexpr double kTimeConstant = -2302.5850929940457;
// Levels below this are flushed to 0 so the followers never run denormal.
constexpr double kSmallestLevel = 0x1p-1021;

CParamValueToText* WholeNumbers()
{
    return new CParamValueToText("%.0f", false, "{value}");
}

CParamValueToText* Decibels()
{
    return new CParamValueToText("%+.1f", false, "{value}");
}

const CBaseCoreDSPFilter::CParamInfos& InputParamsInfos()
{
    static CBaseCoreDSPFilter::CParamInfos infos;
    // The initialiser of this static fills the list once, even when several threads make the first
    // call together; later calls return the same list.
    [[maybe_unused]] static const bool built = [] {
        infos.Resize(CPeakMeter::kInputsCount);
        auto& list = infos.GetVector();
        list[CPeakMeter::kAttack] = CParamInfo(2, "Attack", "ms", nullptr, WholeNumbers(), 0, 1000, 0);
        list[CPeakMeter::kHold] = CParamInfo(2, "Hold", "ms", nullptr, WholeNumbers(), 0, 500, 0);
        list[CPeakMeter::kRelease] = CParamInfo(2, "Release", "ms", nullptr, WholeNumbers(), 0, 3000, 400);
        list[CPeakMeter::kMeterHold] = CParamInfo(2, "Meter Hold", "ms", nullptr, WholeNumbers(), 0, 3000, 1500);
        list[CPeakMeter::kHoldResetSpeed] =
            CParamInfo(2, "Hold Reset Speed", "dB/s", nullptr, WholeNumbers(), 0, 60, 15);
        list[CPeakMeter::kClipReset] =
            CParamInfo(3, "Clip Reset", nullptr, "Resets the Clip Memory when value changes", nullptr, 0, 1, 0);
        list[CPeakMeter::kMaxPeakReset] = CParamInfo(3, "Max Peak Reset", nullptr,
                                                     "Resets the Max Value Memory when value changes", nullptr, 0, 1, 0);
        return true;
    }();
    return infos;
}

// A length in samples; values outside the 32-bit range (or NaN) cannot come
// from the parameter ranges and are cut rather than overflowing.
int32_t ToLength(double samples)
{
    // The negated test also catches NaN, for which every comparison is false.
    if (!(samples > 0.0))
        return 0;
    // Converting a double beyond the integer range is undefined, so the limit is tested before the
    // cast.
    if (samples >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(samples);
}

// Limited to [bottom, top]; the bottom wins should settings invert the two.
double Limit(double value, double bottom, double top)
{
    return std::max(std::min(value, top), bottom);
}

double ValueAt(const Containers::IConstValueVector<double>& values, int index)
{
    // A vector shorter than the parameter list is accepted, and the values it lacks take their
    // defaults.
    return index < values.GetCount() ? values.GetValue(index) : InputParamsInfos().GetItem(index).GetDefault();
}

} // namespace

CPeakMeter::CPeakMeter(const PeakMeterSettings& settings)
    : m_processInfo(std::max(settings.channels, 0), 0),
      m_channels(std::max(settings.channels, 0)),
      m_gated(settings.gated),
      m_minimumDB(settings.minimumDB),
      m_maximumDB(settings.maximumDB),
      m_peakMaxTopDB(settings.peakMaxTopDB),
      m_values(kOutputsPerChannel * m_channels)
{
    SetInputParamsInfos(InputParamsInfos());
    m_peaks.SetSize(m_channels, false);
    m_holds.SetSize(m_channels, false);
    // The state vectors need their size first, as OnReset writes one entry per channel.
    OnReset();

    // Just one of the two lists is filled, and GetOutputParamsValues and GetMeterParamsValues use
    // that to decide which of them hands out m_values.
    CParamInfos& outputs = settings.meterList ? m_meterParamsInfos : m_outputParamsInfos;
    outputs.Resize(kOutputsPerChannel * m_channels);
    static const char* const kNames[kOutputsPerChannel] = {"Peak", "Peak Hold", "Peak Max", "Clipped"};
    for (int channel = 0; channel < m_channels; ++channel)
    {
        // A single channel keeps the plain name; with two channels the first output reads
        // "Peak(1)" and "Peak(2)".
        std::string suffix = m_channels > 1 ? "(" + std::to_string(channel + 1) + ")" : std::string();
        auto name = [&](int output) { return std::string(kNames[output]) + suffix; };
        // Each channel takes a run of kOutputsPerChannel entries, the same layout in which
        // ComputeOutputData stores the values. Both must change together.
        CParamInfo* infos = outputs.GetVector().GetItems() + kOutputsPerChannel * channel;
        const double minimum = m_minimumDB;
        infos[kPeak] = CParamInfo(2, name(kPeak).c_str(), "dB", nullptr, Decibels(), minimum, m_maximumDB, minimum);
        infos[kPeakHold] =
            CParamInfo(2, name(kPeakHold).c_str(), "dB", nullptr, Decibels(), minimum, m_maximumDB, minimum);
        infos[kPeakMax] =
            CParamInfo(2, name(kPeakMax).c_str(), "dB", nullptr, Decibels(), minimum, m_peakMaxTopDB, minimum);
        infos[kClipped] = CParamInfo(0, name(kClipped).c_str(), nullptr, nullptr, new CEnumToText("No Clip;Clip"), 0, 1, 0);
    }
}

const IConstFilterProductInfo& CPeakMeter::GetProductInfo() const
{
    static const CFilterProductInfo info("Quenlo Audio", "Peak Meter", "1.0", nullptr, "Peak Level Meter",
                                         kUndefinedCategory);
    return info;
}

int32_t CPeakMeter::GetTailSize() const
{
    const double range = m_maximumDB - m_minimumDB;
    // The release length covers 20 dB, so 0.05 of it is the time for one dB, and 10 dB are added
    // to the range. With 400 ms at 48000 Hz and a range of 60 dB this is 19200 * 0.05 * 70 = 67200
    // samples.
    int64_t release = m_releaseLength != 0 ? ToLength(m_releaseLength * 0.05 * std::fabs(10.0 + range)) : 0;
    release += m_holdLength;
    // At 15 dB/s and 48000 Hz the length for 20 dB is about 64000 samples, so 60 dB take about
    // 192000. A hold level that does not fall adds nothing here, as waiting for it would have no
    // end.
    int64_t fall = m_holdResetLength != 0 ? ToLength(m_holdResetLength * std::fabs(range) * 0.05) : 0;
    fall += m_meterHoldLength;
    // The slower of the two falls counts, up to ten seconds. The sums are 64 bits wide because two
    // lengths near the 32-bit limit would overflow.
    return static_cast<int32_t>(std::min<int64_t>(std::max(release, fall), ToLength(GetSampleRate() * 10.0)));
}

void CPeakMeter::OnInputParamsChanged(const Containers::IConstValueVector<double>& values)
{
    const double sampleRate = GetSampleRate();
    // Without a sample rate no length can be derived. The remembered reset states are left alone
    // too, so a crossing that arrives now is still noticed at a later call.
    if (sampleRate == 0.0)
        return;

    const double attack = ValueAt(values, kAttack);
    // A time of 0 would divide by zero; coefficient 0 instead makes the level jump straight to the
    // sample.
    m_attackCoefficient = attack * sampleRate * 0.001 != 0.0 ? std::exp(kTimeConstant / (attack * sampleRate)) : 0.0;
    // Adding 0.5 rounds to the nearest sample: 5 ms at 44100 Hz is 220.5 samples and becomes 221.
    // The other lengths are cut down.
    m_holdLength = ToLength(ValueAt(values, kHold) * 0.001 * sampleRate + 0.5);

    const double release = ValueAt(values, kRelease);
    m_releaseLength = ToLength(0.001 * release * sampleRate);
    m_releaseCoefficient =
        release * sampleRate * 0.001 != 0.0 ? std::exp(kTimeConstant / (release * sampleRate)) : 0.0;

    m_meterHoldLength = ToLength(ValueAt(values, kMeterHold) * 0.001 * sampleRate);
    // The hold level falls Hold Reset Speed dB per second.
    const double fall = ValueAt(values, kHoldResetSpeed) / (sampleRate * 20.0);
    // The value of fall is the part of 20 dB lost per sample, so its inverse is the number of
    // samples for 20 dB.
    m_holdResetLength = fall != 0.0 ? ToLength(1.0 / fall) : 0;
    // Raised to that number of samples, the coefficient gives a tenth. At speed 0 it is 1, which
    // keeps the hold level where it is until the signal exceeds it.
    m_holdFallCoefficient = fall != 0.0 ? std::exp(fall * -2.302585092994046) : 1.0;
    m_holdRiseCoefficient = 0.0;

    // The reset parameters act on every crossing of 0.5, either way.
    const bool clipReset = ValueAt(values, kClipReset) > 0.5;
    // Comparing with the remembered side of 0.5 makes this act once per crossing; a value resting
    // at 1 does not keep clearing the flags.
    if (clipReset != m_clipResetState)
    {
        m_clipResetState = clipReset;
        for (int i = 0; i < m_channels; ++i)
            m_peaks[i].clipped = false;
    }
    const bool maxReset = ValueAt(values, kMaxPeakReset) > 0.5;
    if (maxReset != m_maxResetState)
    {
        m_maxResetState = maxReset;
        // The current level is kept, so the next measured sample raises the maximum to at least
        // the level then reached.
        for (int i = 0; i < m_channels; ++i)
            m_peaks[i].maximum = 0.0;
    }
}

void CPeakMeter::OnReset()
{
    // Maximum and clip memory go as well, while coefficients and the remembered reset states stay.
    for (int i = 0; i < m_channels; ++i)
    {
        m_peaks[i] = SPeakState();
        m_holds[i] = SHoldState();
    }
}

void CPeakMeter::ProcessBlock(const FilterProcessData& data)
{
    if (!data.inputs || !data.outputs || data.inputs->GetCount() < m_channels)
        return;
    // The current set is applied before measuring and the next set after it. The variations are
    // not read, so the settings hold still within a block instead of ramping.
    if (data.propertiesVariations)
        ApplyProperties(data.propertiesVariations->GetCurrent());

    if (m_gated && data.hostValue == 0)
    {
        // Only the two levels drop; maximum and clip memory survive a closed gate, and the input
        // is not looked at.
        for (int i = 0; i < m_channels; ++i)
        {
            m_peaks[i].level = 0.0;
            m_holds[i].level = 0.0;
        }
    }
    else
    {
        // This is the linear level of the minimum: -60 dB gives about 0.001.
        const double floor = std::exp2(m_minimumDB * 0.16609640474436813);
        for (int i = 0; i < m_channels; ++i)
            MeasureChannel(i, data.inputs->GetItem(i), data.frames, floor);
    }

    if (data.propertiesVariations)
        ApplyProperties(data.propertiesVariations->GetNext());
}

void CPeakMeter::MeasureChannel(int channel, const IAudioStream& stream, int frames, double floor)
{
    SPeakState& peak = m_peaks[channel];
    SHoldState& hold = m_holds[channel];
    // Silence may be skipped only when both followers are at or below the floor, where the display
    // shows the minimum anyway. A hold level still above it has to go on counting and falling.
    if (stream.IsSilent() && peak.level <= floor && hold.level <= floor)
        return;

    const float* samples = stream.GetBuffer();
    const std::ptrdiff_t stride = stream.GetStride();
    for (int frame = 0; frame < frames; ++frame)
    {
        // A missing buffer counts as zeros, so the levels keep decaying through it.
        const double x = samples ? std::fabs(static_cast<double>(samples[frame * stride])) : 0.0;
        // A rise restarts the hold; otherwise the level waits for m_holdLength samples and then
        // moves towards the sample, not towards 0. From level 0 with sample 1 and attack
        // coefficient 0.9 the first step reaches 0.1.
        if (x > peak.level)
        {
            peak.holdCounter = 0;
            peak.level = (peak.level - x) * m_attackCoefficient + x;
        }
        else if (peak.holdCounter < m_holdLength)
            ++peak.holdCounter;
        else
            peak.level = (peak.level - x) * m_releaseCoefficient + x;
        // The raw sample is tested, because a slow attack could keep the level below 1 during a
        // short overshoot. Exactly 1.0 does not count.
        if (x > 1.0)
            peak.clipped = true;
        if (std::fabs(peak.level) < kSmallestLevel)
            peak.level = 0.0;
        if (peak.level > peak.maximum)
            peak.maximum = peak.level;

        // The second follower takes the level just updated, so attack and release shape it too.
        // Its rise coefficient is 0, which makes it jump to each new high.
        const double y = peak.level;
        if (y > hold.level)
        {
            hold.holdCounter = 0;
            hold.level = (hold.level - y) * m_holdRiseCoefficient + y;
        }
        else if (hold.holdCounter < m_meterHoldLength)
            ++hold.holdCounter;
        else
            hold.level = (hold.level - y) * m_holdFallCoefficient + y;
        if (hold.level < kSmallestLevel)
            hold.level = 0.0;
    }
}

double CPeakMeter::ToDB(double level) const
{
    // The logarithm of 0 is minus infinity, so an empty level gets the minimum directly.
    if (level <= 0.0)
        return m_minimumDB;
    return std::max(20.0 * std::log10(level), m_minimumDB);
}

void CPeakMeter::ComputeOutputData()
{
    for (int i = 0; i < m_channels; ++i)
    {
        // The maximum has its own upper limit: a stored level of 2 is about 6 dB, which Peak Max
        // can show if m_peakMaxTopDB allows it, even where Peak stops at 0.
        const int first = kOutputsPerChannel * i;
        m_values.SetValue(first + kPeak, Limit(ToDB(m_peaks[i].level), m_minimumDB, m_maximumDB));
        m_values.SetValue(first + kPeakHold, Limit(ToDB(m_holds[i].level), m_minimumDB, m_maximumDB));
        m_values.SetValue(first + kPeakMax, Limit(ToDB(m_peaks[i].maximum), m_minimumDB, m_peakMaxTopDB));
        m_values.SetValue(first + kClipped, m_peaks[i].clipped ? 1.0 : 0.0);
    }
}

const Containers::IConstValueVector<double>& CPeakMeter::GetOutputParamsValues() const
{
    // With no channels both lists are empty, and both getters fall back to the base class.
    if (GetOutputParamsInfos().GetCount() > 0)
        return m_values;
    return CBaseCoreDSPFilter::GetOutputParamsValues();
}

const Containers::IConstValueVector<double>& CPeakMeter::GetMeterParamsValues() const
{
    if (GetMeterParamsInfos().GetCount() > 0)
        return m_values;
    return CBaseCoreDSPFilter::GetMeterParamsValues();
}

} // namespace Orrin::Audio::DSP::Filters
