// The steps of a DSP script block that both implementations share: input
// parameter values in script units, samples going back to the host, and
// MIDI events the script sends. Audio thread or script thread; nothing here
// allocates.
#pragma once

#include <cstdint>
#include <cstring>

#include "audio/dsp/filter.h"
#include "audio/midi/midi_target.h"
#include "product/filter/script_host_data.h"

namespace PluginsFilters {

// A host value of script parameter `info` in the script's units: unchanged
// for a custom range in custom-parameter mode, else a percentage mapped onto
// the range through the single-precision factor 0.01.
double ScriptParamValue(const CKorvaneFilterScriptTypes::ScriptParamInfo& info, bool customParameters, double value);
// A per-sample change of a host value in the script's units: the same
// mapping without the offset.
double ScriptParamIncrement(const CKorvaneFilterScriptTypes::ScriptParamInfo& info, bool customParameters,
                            double increment);

// The values of script parameters 0 to count - 1 at the block's start and
// end; false (nothing written) when the block carries no parameter values.
// Entries whose filter parameter the block lacks are left as they are.
bool ComputeBlockParamValues(const CKorvaneFilterScriptTypes::ScriptHostData& host,
                             const Orrin::Audio::DSP::FilterProcessData& data, double* begin, double* end, int count);

// A script's sample as the host takes it: zero and denormal results become
// 0.0, and so do infinities unless `keepInfinities`; NaN stays NaN. Inline:
// it runs for every sample of every block.
inline float ScriptSampleToFloat(double value, bool keepInfinities)
{
    const float sample = static_cast<float>(value);
    uint32_t bits;
    std::memcpy(&bits, &sample, sizeof bits);
    if ((bits & 0x7F800000u) == 0)
        return 0.0f;
    // An infinity has every exponent bit and no mantissa bit.
    if (!keepInfinities && (bits & 0x7FFFFFFFu) == 0x7F800000u)
        return 0.0f;
    return sample;
}

// Sends four bytes as one event: four bytes counted when each is a data
// byte or a system-exclusive delimiter, else three.
void SendScriptMIDIEvent(Orrin::Audio::MIDI::IMIDITarget& target, const uint8_t bytes[4], double timeStamp);

// The four raw bytes of a host event (zeros where it has none).
void ReadMIDIEventBytes(const Orrin::Audio::MIDI::IConstMIDIEvent& event, uint8_t bytes[4]);

} // namespace PluginsFilters
