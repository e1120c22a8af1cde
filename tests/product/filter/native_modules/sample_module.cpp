// A native DSP module that processes sample frames: entry 0 is negated,
// entry 1 becomes too large for a float, entry 2 counts the frames since it
// was last cleared. It exports processBlock too, which the host ignores.
#include "product/filter/dsp_native_types.h"

#define EXPORT __attribute__((visibility("default")))

extern "C" {

EXPORT void processSample(double* samples)
{
    samples[0] = -samples[0];
    samples[1] = 1e39;
    samples[2] += 1.0;
}

EXPORT void processBlock(PluginsFilters::DSPNative::BlockData*)
{
}

} // extern "C"
