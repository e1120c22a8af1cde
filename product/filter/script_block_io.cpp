/*
 * Converts between the host's block data and what a script works with. ComputeBlockParamValues
 * pairs script parameters with filter parameters and passes the host values at both block ends
 * through ScriptParamValue; ScriptParamIncrement applies the same scale to a change. The two MIDI
 * functions carry raw event bytes out to a target and in from the host.
 */
#include "product/filter/script_block_io.h"

#include <cstring>

#include "audio/dsp/filter_properties_variations.h"
#include "audio/midi/midi_messages.h"

namespace PluginsFilters {

namespace {

// The single-precision value nearest 0.01, widened: scripts have always
// received percentages through this factor, not through the double 0.01.
constexpr double kPercentFactor = static_cast<double>(0.01f);

} // namespace

double ScriptParamValue(const CKorvaneFilterScriptTypes::ScriptParamInfo& info, bool customParameters, double value)
{
    if (customParameters && info.customRange)
        return value;
    // With a range of 20 to 220, a host value of 50 gives about 120. The factor is slightly below
    // 0.01, so 100 lands just under 220.
    return info.min + (info.max - info.min) * (value * kPercentFactor);
}

double ScriptParamIncrement(const CKorvaneFilterScriptTypes::ScriptParamInfo& info, bool customParameters,
                            double increment)
{
    if (customParameters && info.customRange)
        return increment;
    // No minimum is added: a change of 10 on a range of 20 to 220 is about 20 units, wherever it
    // starts.
    return (info.max - info.min) * (increment * kPercentFactor);
}

bool ComputeBlockParamValues(const CKorvaneFilterScriptTypes::ScriptHostData& host,
                             const Orrin::Audio::DSP::FilterProcessData& data, double* begin, double* end, int count)
{
    if (!data.propertiesVariations)
        return false;
    const auto& startValues = data.propertiesVariations->GetCurrent().GetParamsValues();
    const auto& endValues = data.propertiesVariations->GetNext().GetParamsValues();
    const int n = count < host.inputParameterInfos.GetCount() ? count : host.inputParameterInfos.GetCount();
    for (int i = 0; i < n; ++i)
    {
        // With 7 reserved parameters, script parameter 0 reads index 7. The start and end sets are
        // checked separately below, as each has its own count.
        const int index = host.reservedParametersCount + i;
        const auto& info = host.inputParameterInfos[i];
        if (index >= 0 && index < startValues.GetCount())
            begin[i] = ScriptParamValue(info, host.customParameters, startValues.GetValue(index));
        if (index >= 0 && index < endValues.GetCount())
            end[i] = ScriptParamValue(info, host.customParameters, endValues.GetValue(index));
    }
    return true;
}

void SendScriptMIDIEvent(Orrin::Audio::MIDI::IMIDITarget& target, const uint8_t bytes[4], double timeStamp)
{
    Orrin::Audio::MIDI::CMIDIEvent event;
    std::memcpy(event.GetData(), bytes, 4);
    // The test below sees the event at its full four bytes; the size drops to three only after it.
    event.SetSize(4);
    if (!Orrin::Audio::MIDI::IsSysEx(event))
        event.SetSize(3);
    event.SetTimeStamp(timeStamp);
    target.ReceiveEvent(event);
}

void ReadMIDIEventBytes(const Orrin::Audio::MIDI::IConstMIDIEvent& event, uint8_t bytes[4])
{
    if (const uint8_t* data = event.GetData())
        std::memcpy(bytes, data, 4);
    else
        std::memset(bytes, 0, 4);
}

} // namespace PluginsFilters
