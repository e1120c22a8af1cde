/*
 * Runs one table of channel counts through both overloads of PairChannelCounts, the one that
 * changes its arguments in place and the one that reads them from a CIOConfiguration, and expects
 * the same pair from each.
 */
#include "audio/dsp/pair_channel_counts.h"

#include <gtest/gtest.h>

namespace {

using Orrin::Audio::DSP::CIOConfiguration;
using Orrin::Audio::DSP::PairChannelCounts;

TEST(PairChannelCountsTest, AnEmptySideMirrorsTheOtherAndNoChannelsAtAllMeanStereo)
{
    const struct
    {
        int32_t inputs, outputs, pairedInputs, pairedOutputs;
    } cases[] = {
        {0, 0, 2, 2}, {0, 2, 2, 2}, {1, 0, 1, 1}, {0, 6, 6, 6}, {1, 2, 1, 2}, {2, 1, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.inputs << "/" << c.outputs);
        int32_t inputs = c.inputs;
        int32_t outputs = c.outputs;
        PairChannelCounts(inputs, outputs);
        EXPECT_EQ(inputs, c.pairedInputs);
        EXPECT_EQ(outputs, c.pairedOutputs);

        const CIOConfiguration configuration(c.inputs, c.outputs, "c");
        // Neither value is an expected result, so an overload that writes nothing fails.
        inputs = -1;
        outputs = -1;
        PairChannelCounts(configuration, inputs, outputs);
        EXPECT_EQ(inputs, c.pairedInputs);
        EXPECT_EQ(outputs, c.pairedOutputs);
    }
}

} // namespace
