// The I/O probe of a VST 3 plug-in: which proposals are made, which
// configurations they yield, and the record kept for each.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "hosting/vst3/vst3_io_configurations.h"
#include "tests/hosting/vst3/vst3_plugin_fakes.h"

using namespace VST3Fakes;
using Orrin::Audio::DSP::IIOConfiguration;
using Orrin::Audio::VST3Host::CVST3IOConfigurations;

namespace {

constexpr SpeakerArrangement kM = SpeakerArr::kMono;
constexpr SpeakerArrangement kS = SpeakerArr::kStereo;

// Every bus's arrangement is empty or in `allowed`.
auto OnlyAccepting(std::set<SpeakerArrangement> allowed)
{
    // The set is captured by value because the lambda is stored in the fake plug-in and outlives
    // this call. Arrangement 0 passes, so one bus without speakers does not spoil a proposal whose
    // other buses are accepted.
    return [allowed](const std::vector<SpeakerArrangement>& in, const std::vector<SpeakerArrangement>& out) {
        for (const auto* side : {&in, &out})
            for (SpeakerArrangement a : *side)
                if (a != 0 && !allowed.count(a))
                    return false;
        return true;
    };
}

// Channel counts per bus, for example {{2}, {2, 2}} for one stereo input bus and two stereo output
// buses. It leaves out names and arrangements, so expected lists can be written as plain numbers.
struct Shape
{
    std::vector<int> in, out;
};

Shape ShapeOf(const IIOConfiguration& configuration)
{
    Shape shape;
    for (int i = 0; i < configuration.GetInputBusses().GetCount(); ++i)
        shape.in.push_back(configuration.GetInputBusses().GetItem(i).GetChannelsCount());
    for (int i = 0; i < configuration.GetOutputBusses().GetCount(); ++i)
        shape.out.push_back(configuration.GetOutputBusses().GetItem(i).GetChannelsCount());
    return shape;
}

// Keeps the order of the probe's list, because the tests check the order as well as the content.
std::vector<Shape> Shapes(const CVST3IOConfigurations& probe)
{
    std::vector<Shape> shapes;
    const auto& list = probe.GetProcessInfo().GetIOConfigurations();
    for (int i = 0; i < list.GetCount(); ++i)
        shapes.push_back(ShapeOf(list.GetItem(i)));
    return shapes;
}

// Stays in the namespace of Shape so that the vector comparison inside EXPECT_EQ finds it by
// argument-dependent lookup.
bool operator==(const Shape& a, const Shape& b) { return a.in == b.in && a.out == b.out; }

} // namespace

TEST(VST3IOConfigurationsTest, StereoOnlyPlugInKeepsItsDefault)
{
    CFakeAudioPlugin plugin;
    plugin.inputs = {{kS}};
    plugin.outputs = {{kS}};
    plugin.accepts = OnlyAccepting({kS});
    CVST3IOConfigurations probe;
    probe.Probe(&plugin, &plugin);
    // The proposal counts in these tests fit eight choices per bus: 8 for a single bus, 8 * 8 = 64
    // for one input and one output. Most proposals are refused here or add nothing new, so one
    // configuration remains.
    EXPECT_EQ(plugin.proposals, 64);
    ASSERT_EQ(probe.GetConfigurationCount(), 1);
    const auto& first = probe.GetProcessInfo().GetIOConfigurations().GetItem(0);
    // GetInputs counts channels, not buses: the single stereo bus gives 2.
    EXPECT_EQ(first.GetInputs().GetCount(), 2);
    EXPECT_EQ(first.GetOutputs().GetCount(), 2);
    EXPECT_EQ(first.GetInputBusses().GetItem(0).GetName(), std::string("In"));
    // A record has one entry per bus, inputs first and then outputs, so entry 0 is the input and
    // entry 1 the output.
    const auto& record = probe.GetRecord(0);
    ASSERT_EQ(record.size(), 2u);
    EXPECT_TRUE(record[0].active && record[1].active);
    EXPECT_EQ(record[0].arrangement, kS);
}

TEST(VST3IOConfigurationsTest, MonoAndStereoInProbeOrder)
{
    CFakeAudioPlugin plugin;
    plugin.inputs = {{kS}};
    plugin.outputs = {{kS}};
    plugin.accepts = OnlyAccepting({kM, kS});
    CVST3IOConfigurations probe;
    probe.Probe(&plugin, &plugin);
    // The plug-in's own stereo arrangement comes first. After it the input changes faster than the
    // output: mono to mono, stereo to mono, mono to stereo. Stereo to stereo would follow next but
    // is in the list already.
    const std::vector<Shape> expected = {{{2}, {2}}, {{1}, {1}}, {{2}, {1}}, {{1}, {2}}};
    EXPECT_EQ(Shapes(probe), expected);
    ASSERT_EQ(probe.GetConfigurationCount(), 4);
    EXPECT_EQ(probe.GetRecord(2)[0].arrangement, kS);
    EXPECT_EQ(probe.GetRecord(2)[1].arrangement, kM);
}

TEST(VST3IOConfigurationsTest, InstrumentHasNoInputBuses)
{
    CFakeAudioPlugin plugin;
    plugin.outputs = {{kS}};
    plugin.accepts = OnlyAccepting({kM, kS});
    CVST3IOConfigurations probe;
    probe.Probe(&plugin, &plugin);
    // With no input bus there is one output to vary, hence 8 proposals and not 64.
    EXPECT_EQ(plugin.proposals, 8);
    const std::vector<Shape> expected = {{{}, {2}}, {{}, {1}}};
    EXPECT_EQ(Shapes(probe), expected);
    EXPECT_EQ(probe.GetProcessInfo().GetInputs().GetCount(), 0);
}

TEST(VST3IOConfigurationsTest, SecondOutputBusNotDefaultActive)
{
    CFakeAudioPlugin plugin;
    plugin.inputs = {{kS}};
    // The false marks the second output as not active by default.
    plugin.outputs = {{kS}, {kS, false}};
    plugin.accepts = OnlyAccepting({kS});
    CVST3IOConfigurations probe;
    probe.Probe(&plugin, &plugin);
    // Three buses give 8 * 8 * 8 = 512 proposals, and the count doubles with the one bus that is
    // not active by default.
    EXPECT_EQ(plugin.proposals, 512 * 2);
    // An inactive bus is missing from a configuration's shape but keeps its place in the record.
    // The first shape therefore has one output, while its record still has an entry 2 with active
    // set to false. Positions in the two must not be mixed up.
    const std::vector<Shape> expected = {{{2}, {2}}, {{2}, {2, 2}}};
    EXPECT_EQ(Shapes(probe), expected);
    const auto& record0 = probe.GetRecord(0);
    EXPECT_TRUE(record0[1].active);
    EXPECT_FALSE(record0[2].active);
    const auto& record1 = probe.GetRecord(1);
    EXPECT_TRUE(record1[1].active && record1[2].active);
    EXPECT_EQ(record1[2].arrangement, kS);
    // The main configuration takes the widest lists.
    EXPECT_EQ(probe.GetProcessInfo().GetOutputs().GetCount(), 4);
}

TEST(VST3IOConfigurationsTest, UnreportedArrangementsComeFromTheTable)
{
    CFakeAudioPlugin plugin;
    // Arrangement 0 stands for a plug-in that reports none, which leaves the channel count, 24
    // here and 16 below, as the way to find one.
    plugin.inputs = {{0, true, false, 24}};
    plugin.outputs = {{0, true, false, 16}};
    CVST3IOConfigurations probe;
    probe.Probe(&plugin, &plugin);
    ASSERT_EQ(probe.GetConfigurationCount(), 1);
    // An arrangement has one bit per speaker, so the mask must have as many bits as the bus has
    // channels: 0x7307FFFF has 3 + 2 + 3 + 16 = 24 bits set, and 0xFFFF has 16.
    EXPECT_EQ(probe.GetRecord(0)[0].arrangement, 0x7307FFFFu);
    EXPECT_EQ(probe.GetRecord(0)[1].arrangement, 0xFFFFu);
    EXPECT_EQ(ShapeOf(probe.GetProcessInfo().GetIOConfigurations().GetItem(0)), (Shape{{24}, {16}}));
}

TEST(VST3IOConfigurationsTest, SameConfigurationIgnoresNames)
{
    Orrin::Audio::DSP::CIOConfiguration a(2, 2, "A");
    Orrin::Audio::DSP::CIOConfiguration b(2, 2, "B");
    // Shares its name with the first configuration and differs in outputs, so equal names cannot
    // hide a different layout.
    Orrin::Audio::DSP::CIOConfiguration c(2, 1, "A");
    EXPECT_TRUE(CVST3IOConfigurations::IsSameConfiguration(a, b));
    EXPECT_FALSE(CVST3IOConfigurations::IsSameConfiguration(a, c));
}

TEST(VST3IOConfigurationsTest, WithoutInterfacesNothingIsProbed)
{
    CFakeAudioPlugin plugin;
    // The plug-in does have a bus, so the empty result comes from the null pointer and not from a
    // lack of anything to probe.
    plugin.outputs = {{kS}};
    CVST3IOConfigurations probe;
    probe.Probe(nullptr, &plugin);
    EXPECT_EQ(probe.GetConfigurationCount(), 0);
    EXPECT_EQ(plugin.proposals, 0);
}
