/*
 * Checks how CIOConfiguration and CProcessInfo are built, copied, compared and aligned. Describe
 * and Busses turn a configuration into one line of text, so a single comparison covers its name,
 * channel counts and bus layout, and this works for a CProcessInfo too because that is itself an
 * IIOConfiguration. SetBusses replaces a bus list and has LayOutBusses derive the first channels.
 * The tests move from single configurations through the constructors and copies of CProcessInfo to
 * AlignMainConfiguration, which rebuilds the main configuration from the list.
 */
#include "audio/dsp/process_info.h"

#include <string>

#include <gtest/gtest.h>

namespace Orrin::Audio::DSP {
namespace {

// "name: ins/outs [bus first+count, ...] / [...]" for compact comparisons.
std::string Busses(const Containers::IVector<IBusInfo>& busses)
{
    std::string text = "[";
    for (int i = 0; i < busses.GetCount(); ++i)
    {
        const IBusInfo& bus = busses.GetItem(i);
        text += (i ? ", " : "") + std::string(bus.GetName()) + " " + std::to_string(bus.GetFirstChannel()) + "+" +
                std::to_string(bus.GetChannelsCount());
    }
    return text + "]";
}

std::string Describe(const IIOConfiguration& configuration)
{
    return std::string(configuration.GetName()) + ": " + std::to_string(configuration.GetInputs().GetCount()) + "/" +
           std::to_string(configuration.GetOutputs().GetCount()) + " " + Busses(configuration.GetInputBusses()) +
           " / " + Busses(configuration.GetOutputBusses());
}

void SetBusses(CBusInfos& busses, std::initializer_list<int32_t> counts)
{
    busses.Resize(static_cast<int>(counts.size()));
    int i = 0;
    for (const int32_t count : counts)
    {
        // The first channel is 0 for now; LayOutBusses turns it into the sum of the counts before
        // it, so {2, 4} starts at 0 and 2.
        busses.GetVector()[i] = CBusInfo(("b" + std::to_string(i)).c_str(), 0, count);
        ++i;
    }
    CIOConfiguration::LayOutBusses(busses);
}

TEST(CIOConfiguration, ChannelCountsMakeNamedInfosAndOneBusPerSide)
{
    // A side without channels gets an empty bus list, not a bus of 0 channels.
    const CIOConfiguration inputsOnly(2, 0);
    EXPECT_EQ(Describe(inputsOnly), ": 2/0 [Input 0+2] / []");
    EXPECT_STREQ(inputsOnly.GetInputs().GetItem(1).GetName(), "In");

    const CInputInfo inputs[] = {CInputInfo("L"), CInputInfo("R")};
    // The null output list falls back to the default name Out.
    const CIOConfiguration stereo(2, 1, "Stereo", inputs, nullptr);
    EXPECT_EQ(Describe(stereo), "Stereo: 2/1 [Input 0+2] / [Output 0+1]");
    EXPECT_STREQ(stereo.GetInputs().GetItem(1).GetName(), "R");
    EXPECT_STREQ(stereo.GetOutputs().GetItem(0).GetName(), "Out");
}

TEST(CIOConfiguration, ComparesByNamesOnlyAndCopiesEveryList)
{
    const CIOConfiguration a(1, 1, "Same");
    CIOConfiguration b(6, 2, "Same");
    EXPECT_TRUE(a.IsEqual(b));

    SetBusses(b.GetInputBusses(), {2, 4});
    const CIOConfiguration copy(b);
    EXPECT_EQ(Describe(copy), "Same: 6/2 [b0 0+2, b1 2+4] / [Output 0+2]");
    // The cast selects the constructor that reads through the interface instead of the copy
    // constructor.
    const CIOConfiguration fromInterface(static_cast<const IIOConfiguration&>(b));
    EXPECT_EQ(Describe(fromInterface), Describe(b));
    CIOConfiguration assigned(1, 1, "Other");
    assigned = b;
    EXPECT_EQ(Describe(assigned), Describe(b));
}

TEST(CIOConfiguration, ListsGrowWithDefaultItemsAfterShrinking)
{
    CIOConfiguration configuration(2, 0);
    // The renamed item is dropped and made again, so Side must not come back from storage left
    // over by the shrink.
    configuration.GetInputs().GetVector()[1].SetName("Side");
    configuration.GetInputs().Resize(1);
    configuration.GetInputs().Resize(2);
    EXPECT_STREQ(configuration.GetInputs().GetVector()[1].GetName(), "In");
}

TEST(CProcessInfo, ConstructorsBuildTheMainConfigurationAndTheList)
{
    const CProcessInfo none;
    EXPECT_EQ(Describe(none), ": 0/0 [] / []");
    EXPECT_EQ(none.GetIOConfigurations().GetCount(), 0);
    EXPECT_EQ(none.GetDefaultIOConfigurationIndex(), -1);

    const CProcessInfo counts(2, 1);
    EXPECT_EQ(Describe(counts), "Main: 2/1 [Input 0+2] / [Output 0+1]");
    EXPECT_EQ(counts.GetIOConfigurations().GetCount(), 0);

    // A single count n makes the configurations 1/1 up to n/n and a main one of n/n, which is why
    // 0 gives an empty list.
    const CProcessInfo upToTwo(2);
    EXPECT_EQ(Describe(upToTwo), "Main: 2/2 [Input 0+2] / [Output 0+2]");
    ASSERT_EQ(upToTwo.GetIOConfigurations().GetCount(), 2);
    EXPECT_EQ(Describe(upToTwo.GetIOConfigurations().GetItem(0)), ": 1/1 [Input 0+1] / [Output 0+1]");
    EXPECT_EQ(Describe(upToTwo.GetIOConfigurations().GetItem(1)), ": 2/2 [Input 0+2] / [Output 0+2]");
    EXPECT_EQ(upToTwo.GetDefaultIOConfigurationIndex(), -1);
    EXPECT_EQ(CProcessInfo(0).GetIOConfigurations().GetCount(), 0);

    const CIOConfiguration configurations[] = {CIOConfiguration(1, 2, "A"), CIOConfiguration(4, 1, "B")};
    // The main counts are the largest of each side on its own, 4 from B and 2 from A, so they
    // match neither entry. Its busses stay empty until AlignMainConfiguration or a caller fills
    // them.
    const CProcessInfo fromList(2, configurations, 1);
    EXPECT_EQ(Describe(fromList), "Main: 4/2 [] / []");
    ASSERT_EQ(fromList.GetIOConfigurations().GetCount(), 2);
    EXPECT_EQ(Describe(fromList.GetIOConfigurations().GetItem(1)), "B: 4/1 [Input 0+4] / [Output 0+1]");
    EXPECT_EQ(fromList.GetDefaultIOConfigurationIndex(), 1);
}

TEST(CProcessInfo, CopiesKeepTheDefaultIndexAndEveryFirstChannel)
{
    CIOConfiguration split(6, 2, "Split");
    SetBusses(split.GetInputBusses(), {2, 4});
    const CIOConfiguration configurations[] = {CIOConfiguration(2, 2), split};
    CProcessInfo original(2, configurations, 1);
    SetBusses(original.GetOutputBusses(), {1, 1});

    const CProcessInfo copy(original);
    const CProcessInfo fromInterface(static_cast<const IProcessInfo&>(original));
    CProcessInfo assigned;
    assigned = original;
    // The cast gives the braced list one element type, as &assigned alone is a pointer to
    // non-const.
    for (const CProcessInfo* info : {&copy, &fromInterface, static_cast<const CProcessInfo*>(&assigned)})
    {
        EXPECT_EQ(info->GetDefaultIOConfigurationIndex(), 1);
        EXPECT_EQ(Describe(*info), "Main: 6/2 [] / [b0 0+1, b1 1+1]");
        ASSERT_EQ(info->GetIOConfigurations().GetCount(), 2);
        EXPECT_EQ(Describe(info->GetIOConfigurations().GetItem(1)), "Split: 6/2 [b0 0+2, b1 2+4] / [Output 0+2]");
    }
}

// The main configuration takes the largest info counts and, per side, the
// busses of the configuration with the most busses: more channels, then the
// earlier one, break ties; one with neither busses nor channels never wins.
TEST(CProcessInfo, AligningTheMainConfigurationFollowsTheBusRules)
{
    CProcessInfo info;
    CIOConfigurations& list = info.GetIOConfigurations();
    list.Resize(3);
    list.GetVector()[0] = CIOConfiguration(2, 2, "A");
    list.GetVector()[1] = CIOConfiguration(4, 1, "B");
    list.GetVector()[2] = CIOConfiguration(3, 6, "C");
    // C has only 3 inputs, but its three output busses beat the single ones of A and B.
    SetBusses(list.GetVector()[2].GetOutputBusses(), {2, 2, 2});
    info.AlignMainConfiguration();
    EXPECT_EQ(Describe(info), ": 4/6 [Input 0+4] / [b0 0+2, b1 2+2, b2 4+2]")
        << "one input bus each: B has the most channels";

    // Equal on both counts: the earlier one.
    list.GetVector()[2] = CIOConfiguration(4, 1, "D");
    // B and D tie with one input bus of 4 channels, and the new name shows which one was taken.
    list.GetVector()[2].GetInputBusses().GetVector()[0].SetName("Later");
    info.AlignMainConfiguration();
    EXPECT_STREQ(info.GetInputBusses().GetItem(0).GetName(), "Input");

    // Nothing to choose: the main configuration keeps its busses.
    list.Resize(1);
    list.GetVector()[0] = CIOConfiguration(0, 0, "Empty");
    // The counts still follow the list and drop to 0/0, while this bus of 5 stays. The output bus
    // of 2 comes from A in the alignment before.
    SetBusses(info.GetInputBusses(), {5});
    info.AlignMainConfiguration();
    EXPECT_EQ(Describe(info), ": 0/0 [b0 0+5] / [Output 0+2]");
}

} // namespace
} // namespace Orrin::Audio::DSP
