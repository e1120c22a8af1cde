// Channel counts as a host format sees them: a side without channels mirrors
// the other side, and a configuration without any channels is taken as
// stereo in, stereo out, so that every configuration offers the host a
// format on both sides.
#pragma once

#include <cstdint>

#include "audio/dsp/io_configuration.h"

namespace Orrin::Audio::DSP {

// A side that is 0 takes the other side's count; both 0 become 2 and 2.
void PairChannelCounts(int32_t& inputs, int32_t& outputs);
// The configuration's input and output channel counts, paired.
void PairChannelCounts(const IIOConfiguration& configuration, int32_t& inputs, int32_t& outputs);

} // namespace Orrin::Audio::DSP
