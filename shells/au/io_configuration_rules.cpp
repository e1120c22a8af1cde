/*
 * Turns the filter's list of I/O configurations into the answers an Audio Unit instance gives
 * about buses and channels. BuildSupportedChannelConfigurations makes the list of pairs, and
 * whether that list is empty decides how strict the later steps are: IsChannelCountAccepted looks
 * at the pairs or else at the current configuration, and ChooseIOConfiguration takes a partial
 * match or demands an exact one. The functions keep no state, so the caller has to pass the same
 * list and element formats through these steps.
 */
#include "shells/au/io_configuration_rules.h"

#include <algorithm>
#include <cstring>

#include "audio/dsp/pair_channel_counts.h"
#include "audio/dsp/process_info_utils.h"

namespace OrrinExt::AUPlugin {

namespace Utils = Orrin::Audio::DSP::ProcessInfoUtils;

namespace {

int32_t BusCount(const IIOConfiguration& configuration, bool input)
{
    return input ? Utils::GetInputsCount(configuration) : Utils::GetOutputsCount(configuration);
}

int32_t BusChannels(const IIOConfiguration& configuration, bool input, int32_t bus)
{
    return input ? Utils::GetInputBusChannelsCount(configuration, bus)
                 : Utils::GetOutputBusChannelsCount(configuration, bus);
}

int32_t ChannelCount(const IIOConfiguration& configuration, bool input)
{
    return input ? configuration.GetInputs().GetCount() : configuration.GetOutputs().GetCount();
}

// Adds up the buses that exist as elements, capped by the side's channel count: three stereo buses
// with 2 elements give 4 channels. Elements beyond the configuration's buses add nothing.
int32_t ConfiguredChannels(const IIOConfiguration& configuration, bool input, UInt32 elements)
{
    // Compared as 64-bit values so that a large unsigned element count cannot turn negative.
    const int32_t buses = std::min<int64_t>(BusCount(configuration, input), elements);
    int64_t sum = 0;
    for (int32_t bus = 0; bus < buses; ++bus)
        sum += BusChannels(configuration, input, bus);
    return static_cast<int32_t>(std::min<int64_t>(sum, ChannelCount(configuration, input)));
}

} // namespace

UInt32 GetInstanceInputBusCount(const IProcessInfo& processInfo)
{
    return static_cast<UInt32>(std::max(1, Utils::GetMaxInputBussesCount(processInfo)));
}

UInt32 GetInstanceOutputBusCount(const IProcessInfo& processInfo)
{
    return static_cast<UInt32>(std::max(1, Utils::GetMaxOutputBussesCount(processInfo)));
}

void GetMainBusChannelCounts(const IIOConfiguration& configuration, int32_t& inputs, int32_t& outputs)
{
    inputs = Utils::GetInputBusChannelsCount(configuration, 0);
    outputs = Utils::GetOutputBusChannelsCount(configuration, 0);
    // Pairing takes both counts by reference and may change either, so both have to be read before
    // it.
    Orrin::Audio::DSP::PairChannelCounts(inputs, outputs);
}

std::vector<AUChannelInfo> BuildSupportedChannelConfigurations(const IProcessInfo& processInfo, bool instrument,
                                                               bool extraMonoConfiguration)
{
    std::vector<AUChannelInfo> pairs;
    const int32_t count = Utils::GetIOConfigurationsCount(processInfo);
    // An empty list means that no pairs are published. An effect with a single configuration does
    // not stop here and still publishes its pair.
    if (count <= 1 && !extraMonoConfiguration && instrument)
        return pairs;
    pairs.reserve(static_cast<size_t>(count) + 1);
    for (int32_t i = 0; i < count; ++i)
    {
        const IIOConfiguration& configuration = Utils::GetIOConfiguration(processInfo, i);
        int32_t inputs = 0;
        int32_t outputs = 0;
        Orrin::Audio::DSP::PairChannelCounts(configuration, inputs, outputs);
        // A declared first bus replaces the paired count on its own side only; a side without
        // buses keeps the paired one. No pairing follows, so these counts go out as declared.
        if (configuration.GetInputBusses().GetCount() > 0)
            inputs = configuration.GetInputBusses().GetItem(0).GetChannelsCount();
        if (configuration.GetOutputBusses().GetCount() > 0)
            outputs = configuration.GetOutputBusses().GetItem(0).GetChannelsCount();
        pairs.push_back({static_cast<SInt16>(inputs), static_cast<SInt16>(outputs)});
    }
    // Added even when a configuration already gave {1, 1}; the lookups below only ask whether some
    // pair matches, so a repeat changes nothing.
    if (extraMonoConfiguration)
        pairs.push_back({1, 1});
    return pairs;
}

// Both counts must come from the same pair: with {1, 1} and {2, 2} published, 1 in and 2 out is
// refused.
bool IsPublishedChannelPair(const std::vector<AUChannelInfo>& published, int32_t inputs, int32_t outputs)
{
    return std::any_of(published.begin(), published.end(), [&](const AUChannelInfo& pair) {
        return pair.inChannels == inputs && pair.outChannels == outputs;
    });
}

// Looks at one side alone, as the host sets formats one element at a time. With {1, 1} and {2, 2},
// input 1 and output 2 each pass, though together only IsPublishedChannelPair can refuse them.
bool IsChannelCountAccepted(const std::vector<AUChannelInfo>& published, const IIOConfiguration& current,
                            bool input, UInt32 element, UInt32 channels)
{
    if (!published.empty())
        return std::any_of(published.begin(), published.end(), [&](const AUChannelInfo& pair) {
            // Widening to 64 bits keeps a negative published count from comparing equal to a huge
            // unsigned one.
            return static_cast<int64_t>(input ? pair.inChannels : pair.outChannels) == channels;
        });
    return element < static_cast<UInt32>(std::max(0, BusCount(current, input))) &&
           static_cast<int64_t>(BusChannels(current, input, static_cast<int32_t>(element))) == channels;
}

int32_t ChooseIOConfiguration(const IProcessInfo& processInfo, const std::vector<UInt32>& inputElementChannels,
                              const std::vector<UInt32>& outputElementChannels, bool channelPairsPublished)
{
    // A side without elements counts as 0 channels, so it matches a configuration whose first bus
    // there has none.
    const int64_t firstInput = inputElementChannels.empty() ? 0 : inputElementChannels[0];
    const int64_t firstOutput = outputElementChannels.empty() ? 0 : outputElementChannels[0];
    int64_t bestScore = 0;
    bool bestExact = false;
    int32_t best = -1;
    for (int32_t index = Utils::GetIOConfigurationsCount(processInfo) - 1; index >= 0; --index)
    {
        const IIOConfiguration& configuration = Utils::GetIOConfiguration(processInfo, index);
        int32_t inputs = Utils::GetInputBusChannelsCount(configuration, 0);
        int32_t outputs = Utils::GetOutputBusChannelsCount(configuration, 0);
        Orrin::Audio::DSP::PairChannelCounts(inputs, outputs);

        int64_t score = 0;
        bool exact = true;
        // A mismatch costs no points but clears the exact flag, which matters at the end when no
        // pairs are published.
        const auto compare = [&](int64_t wanted, int64_t actual, int64_t weight) {
            if (wanted == actual)
                score += weight;
            else
                exact = false;
        };
        // For one stereo element per side, a configuration with one stereo bus per side scores
        // 1000000 + 1000000 + 10000 + 10000 = 2020000, while a mono one gets only the 20000 for
        // its bus counts.
        compare(inputs, firstInput, 1000000);
        compare(outputs, firstOutput, 1000000);
        const int32_t inputBuses = Utils::GetInputsCount(configuration);
        const int32_t outputBuses = Utils::GetOutputsCount(configuration);
        // Differing bus counts lose the points but leave the match exact, since only channel
        // counts are compared for that.
        if (static_cast<size_t>(inputBuses) == inputElementChannels.size())
            score += 10000;
        if (static_cast<size_t>(outputBuses) == outputElementChannels.size())
            score += 10000;
        // Bus 0 has been scored already, and buses without an element are not compared. At 10
        // points each, it would take 1000 further matches to equal one matching bus count.
        for (int32_t bus = 1; bus < inputBuses && static_cast<size_t>(bus) < inputElementChannels.size(); ++bus)
            compare(Utils::GetInputBusChannelsCount(configuration, bus), inputElementChannels[bus], 10);
        for (int32_t bus = 1; bus < outputBuses && static_cast<size_t>(bus) < outputElementChannels.size(); ++bus)
            compare(Utils::GetOutputBusChannelsCount(configuration, bus), outputElementChannels[bus], 10);

        // Walking down, an equal score replaces the kept one: the lower index
        // wins ties.
        if (score != 0 && score >= bestScore)
        {
            bestScore = score;
            bestExact = exact;
            best = index;
        }
    }
    // With published pairs the best partial match is enough; without them an inexact winner gives
    // -1, even if a lower-scoring configuration was exact.
    if (bestScore != 0 && (channelPairsPublished || bestExact))
        return best;
    return -1;
}

int32_t GetConfiguredInputChannels(const IIOConfiguration& configuration, UInt32 inputElements)
{
    return ConfiguredChannels(configuration, true, inputElements);
}

int32_t GetConfiguredOutputChannels(const IIOConfiguration& configuration, UInt32 outputElements)
{
    return ConfiguredChannels(configuration, false, outputElements);
}

// Only declared buses are looked up, so a configuration without them calls element 0 "Main". The
// result may be a literal or the bus's own string, so the caller must not free it.
const char* GetBusName(const IIOConfiguration& configuration, bool input, UInt32 element)
{
    const auto& buses = input ? configuration.GetInputBusses() : configuration.GetOutputBusses();
    if (element < static_cast<UInt32>(buses.GetCount()))
        return buses.GetItem(static_cast<int>(element)).GetName();
    return element == 0 ? "Main" : "Not Used";
}

// Compares four characters and only these two spellings: "Live 12" and "lively" match, "LIVE" does
// not. A null name gives false, and a shorter one is settled at its NUL.
bool IsLayoutTagsHost(const char* executableFileName)
{
    return executableFileName &&
           (std::strncmp(executableFileName, "live", 4) == 0 || std::strncmp(executableFileName, "Live", 4) == 0);
}

} // namespace OrrinExt::AUPlugin
