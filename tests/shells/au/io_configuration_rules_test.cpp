/*
 * Checks the rules that turn a plug-in's declared I/O configurations into what an Audio Unit host
 * sees and sets: bus counts, starting channel counts, published channel pairs, accepted formats,
 * the configuration chosen at initialize, the filter's channel counts, bus names and the hosts
 * that get layout tags. Each test makes its configurations in memory with the builders and calls
 * the free functions directly, so no unit is opened and no test depends on another.
 */
#include "shells/au/io_configuration_rules.h"

#include <gtest/gtest.h>

#include "tests/shells/au/io_configuration_builders.h"

namespace {

using namespace OrrinExt::AUPlugin;
using Orrin::Audio::DSP::CIOConfiguration;
using Orrin::Audio::DSP::CProcessInfo;
using namespace OrrinExt::AUPlugin::Testing;

TEST(IOConfigurationRulesTest, ConfigurationsWithoutBusesGiveOneBusOnEachSide)
{
    const CProcessInfo plain = Info({WithoutBuses(2, 2), WithoutBuses(1, 1)});
    EXPECT_EQ(GetInstanceInputBusCount(plain), 1u);
    EXPECT_EQ(GetInstanceOutputBusCount(plain), 1u);
    // Even a configuration with no channels at all still counts one input bus.
    const CProcessInfo none = Info({WithoutBuses(0, 0)});
    EXPECT_EQ(GetInstanceInputBusCount(none), 1u);

    // The configuration with the most buses decides: the second has three inputs and two outputs
    // against one and one in the first.
    const CProcessInfo sided = Info({WithBuses({2}, {2}), WithBuses({2, 2, 1}, {2, 2})});
    EXPECT_EQ(GetInstanceInputBusCount(sided), 3u);
    EXPECT_EQ(GetInstanceOutputBusCount(sided), 2u);
}

TEST(IOConfigurationRulesTest, MainBusesStartWithTheFirstBusesCountsPaired)
{
    // A side without channels takes the other side's count, and two empty sides become stereo: 0
    // in and 2 out start as 2 and 2, as do 0 and 0. Of several buses only the first counts, so
    // inputs {2, 1} start at 2.
    const struct
    {
        CIOConfiguration configuration;
        int32_t inputs, outputs;
    } cases[] = {
        {CIOConfiguration(0, 2, "synth"), 2, 2},
        {CIOConfiguration(0, 0, "nothing"), 2, 2},
        {WithoutBuses(1, 0), 1, 1},
        {WithBuses({2, 1}, {6}), 2, 6},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.configuration.GetName());
        // -1 is no channel count, so a result left unwritten shows as a mismatch.
        int32_t inputs = -1;
        int32_t outputs = -1;
        GetMainBusChannelCounts(c.configuration, inputs, outputs);
        EXPECT_EQ(inputs, c.inputs);
        EXPECT_EQ(outputs, c.outputs);
    }
}

TEST(IOConfigurationRulesTest, PublishedPairsFollowTheConfigurationsExceptForAnInstrumentWithOne)
{
    const auto expectPairs = [](const std::vector<AUChannelInfo>& pairs, std::vector<std::pair<int, int>> expected) {
        // A fatal assertion here leaves only the lambda, which is enough to keep the loop from
        // indexing past a shorter list.
        ASSERT_EQ(pairs.size(), expected.size());
        for (size_t i = 0; i < pairs.size(); ++i)
        {
            EXPECT_EQ(pairs[i].inChannels, expected[i].first) << i;
            EXPECT_EQ(pairs[i].outChannels, expected[i].second) << i;
        }
    };
    expectPairs(BuildSupportedChannelConfigurations(Info({CIOConfiguration(0, 2, "a")}), false, false), {{2, 2}});
    expectPairs(BuildSupportedChannelConfigurations(Info({CIOConfiguration(0, 0, "a")}), false, false), {{2, 2}});
    expectPairs(BuildSupportedChannelConfigurations(Info({WithBuses({2, 2}, {1})}), false, false), {{2, 1}});

    // With the second argument set, a single configuration publishes nothing, unless the third is
    // set too, which gives stereo and mono. Two configurations publish their own pairs again, the
    // missing inputs taken from the outputs.
    const CProcessInfo one = Info({CIOConfiguration(0, 2, "a")});
    EXPECT_TRUE(BuildSupportedChannelConfigurations(one, true, false).empty());
    expectPairs(BuildSupportedChannelConfigurations(one, true, true), {{2, 2}, {1, 1}});
    const CProcessInfo two = Info({CIOConfiguration(0, 2, "a"), CIOConfiguration(0, 1, "b")});
    expectPairs(BuildSupportedChannelConfigurations(two, true, false), {{2, 2}, {1, 1}});
}

TEST(IOConfigurationRulesTest, AFormatChangeNeedsAPublishedCountOrTheCurrentConfigurationsBus)
{
    // The last three arguments of the calls below are the side (true for input), the element and
    // the channel count asked for.
    const CIOConfiguration current = WithBuses({2, 1}, {2});
    const std::vector<AUChannelInfo> monoAndStereo = {{1, 1}, {2, 2}};
    const std::vector<AUChannelInfo> monoToStereo = {{1, 2}};
    EXPECT_TRUE(IsChannelCountAccepted(monoAndStereo, current, true, 0, 2));
    // Where pairs are published the element plays no part: element 5 takes 2 channels although the
    // configuration has two input buses.
    EXPECT_TRUE(IsChannelCountAccepted(monoAndStereo, current, true, 5, 2));
    // The pair is read by side: {1, 2} allows 2 channels at the output but not at the input.
    EXPECT_FALSE(IsChannelCountAccepted(monoToStereo, current, true, 0, 2));
    EXPECT_TRUE(IsChannelCountAccepted(monoToStereo, current, false, 0, 2));

    // Without published pairs the current configuration's bus must match: 2 channels on input 0, 1
    // on input 1, and nothing on input 2, which it does not have.
    const std::vector<AUChannelInfo> none;
    EXPECT_TRUE(IsChannelCountAccepted(none, current, true, 0, 2));
    EXPECT_TRUE(IsChannelCountAccepted(none, current, true, 1, 1));
    EXPECT_FALSE(IsChannelCountAccepted(none, current, true, 1, 2));
    EXPECT_FALSE(IsChannelCountAccepted(none, current, true, 2, 1));
    EXPECT_FALSE(IsChannelCountAccepted(none, current, false, 0, 1));

    EXPECT_TRUE(IsPublishedChannelPair(monoAndStereo, 2, 2));
    // 1 and 2 each occur in the list, but not together as one pair.
    EXPECT_FALSE(IsPublishedChannelPair(monoAndStereo, 1, 2));
}

TEST(IOConfigurationRulesTest, InitializeChoosesTheBestScoringConfigurationAndTheLowerIndexOnATie)
{
    // The expected indices refer to this order: 0 is mono, 1 and 2 are the same stereo pair, 3
    // adds a side chain of one channel and 4 one of two.
    const CProcessInfo info = Info({WithBuses({1}, {1}), WithBuses({2}, {2}), WithBuses({2}, {2}),
                                    WithBuses({2, 1}, {2}), WithBuses({2, 2}, {2})});
    EXPECT_EQ(ChooseIOConfiguration(info, {1}, {1}, false), 0);
    // Three stereo configurations with one input element: 1 and 2 score the
    // same, 3 and 4 lack the side bus count.
    EXPECT_EQ(ChooseIOConfiguration(info, {2}, {2}, false), 1);
    // A side chain of one channel picks the configuration whose side bus has it.
    EXPECT_EQ(ChooseIOConfiguration(info, {2, 1}, {2}, false), 3);
    EXPECT_EQ(ChooseIOConfiguration(info, {2, 2}, {2}, false), 4);

    // Nothing matches exactly: refused without published pairs, and with
    // them the best partial match is taken.
    EXPECT_EQ(ChooseIOConfiguration(info, {6}, {6}, false), -1);
    EXPECT_EQ(ChooseIOConfiguration(info, {2}, {6}, false), -1);
    EXPECT_EQ(ChooseIOConfiguration(info, {2}, {6}, true), 1);

    // A configuration declaring no buses counts its plain channels as bus 0.
    const CProcessInfo plain = Info({WithoutBuses(1, 1)});
    EXPECT_EQ(ChooseIOConfiguration(plain, {1}, {1}, false), 0);
    EXPECT_EQ(ChooseIOConfiguration(plain, {2}, {2}, false), -1);
    // An instrument without inputs: element 0 carries the paired count.
    EXPECT_EQ(ChooseIOConfiguration(Info({CIOConfiguration(0, 2, "synth")}), {2}, {2}, false), 0);
}

TEST(IOConfigurationRulesTest, TheFilterGetsTheChannelsOfTheBusesThatExistAsElements)
{
    // The second argument is the number of elements. One gives the first bus's 2 channels, two
    // give 2 + 1 = 3, and five still give 3, as there are only two buses to add.
    const CIOConfiguration sideChain = WithBuses({2, 1}, {2});
    EXPECT_EQ(GetConfiguredInputChannels(sideChain, 1), 2);
    EXPECT_EQ(GetConfiguredInputChannels(sideChain, 2), 3);
    EXPECT_EQ(GetConfiguredInputChannels(sideChain, 5), 3);
    EXPECT_EQ(GetConfiguredOutputChannels(sideChain, 1), 2);
    EXPECT_EQ(GetConfiguredInputChannels(WithoutBuses(2, 1), 1), 2);
    EXPECT_EQ(GetConfiguredOutputChannels(WithoutBuses(2, 1), 3), 1);
    // The paired count that an instrument's input element carries is not handed to the filter,
    // which has no inputs here.
    EXPECT_EQ(GetConfiguredInputChannels(CIOConfiguration(0, 2, "synth"), 1), 0);
}

TEST(IOConfigurationRulesTest, BusesAreNamedAfterTheConfigurationOrMainAndNotUsed)
{
    const CIOConfiguration sideChain = WithBuses({2, 1}, {2});
    EXPECT_STREQ(GetBusName(sideChain, true, 0), "Main In");
    EXPECT_STREQ(GetBusName(sideChain, true, 1), "Side");
    EXPECT_STREQ(GetBusName(sideChain, true, 2), "Not Used");
    // The lookup goes by side: input 1 is the side bus, while output 1 does not exist.
    EXPECT_STREQ(GetBusName(sideChain, false, 1), "Not Used");
    EXPECT_STREQ(GetBusName(WithoutBuses(2, 2), false, 0), "Main");
}

TEST(IOConfigurationRulesTest, OnlyHostsWhoseNameBeginsWithTheWordGetLayoutTags)
{
    // The match ignores case and needs no end of word, so "live-host" passes; "olive" has the
    // letters only further in, and "Liv" is too short. Empty and null names are refused.
    EXPECT_TRUE(IsLayoutTagsHost("Live"));
    EXPECT_TRUE(IsLayoutTagsHost("Live 11 Suite"));
    EXPECT_TRUE(IsLayoutTagsHost("live-host"));
    EXPECT_FALSE(IsLayoutTagsHost("Studio Live"));
    EXPECT_FALSE(IsLayoutTagsHost("olive"));
    EXPECT_FALSE(IsLayoutTagsHost("Liv"));
    EXPECT_FALSE(IsLayoutTagsHost(""));
    EXPECT_FALSE(IsLayoutTagsHost(nullptr));
}

} // namespace
