/*
 * Fills in the channel count of an empty side, so that 0 in and 6 out become 6 and 6; the
 * configuration overload counts channel infos, not busses, before pairing.
 */
#include "audio/dsp/pair_channel_counts.h"

namespace Orrin::Audio::DSP {

void PairChannelCounts(int32_t& inputs, int32_t& outputs)
{
    if (inputs == 0 && outputs == 0)
    {
        inputs = 2;
        outputs = 2;
    }
    else if (inputs == 0)
        inputs = outputs;
    else if (outputs == 0)
        outputs = inputs;
}

void PairChannelCounts(const IIOConfiguration& configuration, int32_t& inputs, int32_t& outputs)
{
    inputs = configuration.GetInputs().GetCount();
    outputs = configuration.GetOutputs().GetCount();
    PairChannelCounts(inputs, outputs);
}

} // namespace Orrin::Audio::DSP
