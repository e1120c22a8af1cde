// A native DSP module that exports nothing but processBlock, which halves
// every sample of channel 0.
#include "product/filter/dsp_native_types.h"

using PluginsFilters::DSPNative::BlockData;

extern "C" __attribute__((visibility("default"))) void processBlock(BlockData* data)
{
    for (uint32_t i = 0; i < data->samplesToProcess; ++i)
        data->samples[0][i] *= 0.5;
}
