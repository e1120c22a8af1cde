/*
 * Finds out which bus layouts a plug-in takes by proposing speaker arrangements and reading back
 * its bus descriptions after each one it accepts. Probe records the default layout first, then
 * walks the proposals and hands each accepted one to AddConfigurations, which derives the layouts
 * with fewer active buses. Byte keys in two sets weed out repeats: m_answered holds whole answers,
 * m_known single configurations. Configurations and records are appended in pairs, so one index
 * serves both. At the end the list is copied into the process information and the working sets are
 * emptied.
 */
#include "hosting/vst3/vst3_io_configurations.h"

#include <algorithm>

#include "hosting/plugin_channel_limit.h"
#include "hosting/vst3/utf16_text.h"
#include "hosting/vst3/vst3_speaker_arrangements.h"

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

namespace {

int BusCount(IComponent* component, MediaType type, BusDirection direction)
{
    // The clamp bounds each loop and allocation sized from a bus count: -5 becomes 0 and 1000
    // becomes 64.
    return std::clamp<int>(component->getBusCount(type, direction), 0, CVST3IOConfigurations::kMaxBuses);
}

// A bus's channels as configurations count them: 0 for a nonsense count,
// and never more than the host takes, so that sums stay far from overflow.
int32_t BusChannels(const BusInfo& info)
{
    return std::clamp<int32_t>(info.channelCount, 0, PluginHost::kMaxPluginChannels + 1);
}

// Lays the buses of one side end to end, each starting where the channels before it stop. Buses of
// 2 and 1 channels get first channels 0 and 2, and the side totals 3. A bus the component does not
// describe keeps its default entry and takes no channels, so the next one starts at the same
// place.
void BuildSide(IComponent* component, BusDirection direction, int count, DSP::CBusInfos& busses, int32_t& channels)
{
    busses.Resize(count);
    channels = 0;
    for (int i = 0; i < count; ++i)
    {
        BusInfo info{};
        if (component->getBusInfo(kAudio, direction, i, info) != kResultOk)
            continue;
        const int32_t busChannels = BusChannels(info);
        busses.GetVector()[i] = DSP::CBusInfo(String128ToUTF8(info.name).GetString(), channels, busChannels);
        channels += busChannels;
    }
}

// The channels of the first `count` buses of a side, -1 where the plug-in
// does not describe the bus.
std::vector<int32_t> SideChannels(IComponent* component, BusDirection direction, int count)
{
    std::vector<int32_t> channels(static_cast<size_t>(count), -1);
    for (int i = 0; i < count; ++i)
    {
        BusInfo info{};
        if (component->getBusInfo(kAudio, direction, i, info) == kResultOk)
            channels[static_cast<size_t>(i)] = BusChannels(info);
    }
    return channels;
}

// What IsSameConfiguration compares, as bytes: per side the bus count, then
// each bus's channel count and first channel, then the side's total. False
// when a side holds more channels than the host takes.
bool AppendSideKey(std::string& key, const std::vector<int32_t>& channels, int count)
{
    // Values go in at a fixed width with the bus count first, so different layouts cannot run
    // together into equal keys. A stereo and a mono bus give 2, then 2 0, then 1 2, then the total
    // 3. The bytes are in machine order, which suits keys that live just for the probe.
    auto put = [&key](int32_t value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    put(count);
    int32_t total = 0;
    for (int i = 0; i < count; ++i)
    {
        const int32_t busChannels = channels[static_cast<size_t>(i)];
        // An undescribed bus stays an empty entry.
        put(busChannels < 0 ? 0 : busChannels);
        put(busChannels < 0 ? 0 : total);
        total += std::max(busChannels, 0);
    }
    put(total);
    // The key is complete even when the answer is false, so a caller that needs just the bytes may
    // ignore the result.
    return total <= PluginHost::kMaxPluginChannels;
}

// The same bytes for one side of a built configuration.
void AppendSideKey(std::string& key, const Containers::IVector<DSP::IBusInfo>& busses, int32_t total)
{
    auto put = [&key](int32_t value) { key.append(reinterpret_cast<const char*>(&value), sizeof(value)); };
    put(busses.GetCount());
    for (int i = 0; i < busses.GetCount(); ++i)
    {
        put(busses.GetItem(i).GetChannelsCount());
        put(busses.GetItem(i).GetFirstChannel());
    }
    put(total);
}

} // namespace

// Takes the larger of two measures: the widest single bus, active or not, and the widest sum of
// default-active buses on a side. A side with an active stereo bus and an inactive one of 6
// channels gives max(6, 2) = 6. Counts are used unclamped, so the caller learns the real number,
// and the sum is 64 bits wide to hold many huge ones. Without a component the answer is true with
// 0 channels.
bool CVST3IOConfigurations::FitsChannelLimit(IComponent* component, int64_t& channels)
{
    channels = 0;
    if (!component)
        return true;
    for (const BusDirection direction : {kInput, kOutput})
    {
        const int count = BusCount(component, kAudio, direction);
        int64_t total = 0;
        for (int i = 0; i < count; ++i)
        {
            BusInfo info{};
            if (component->getBusInfo(kAudio, direction, i, info) != kResultOk)
                continue;
            channels = std::max<int64_t>(channels, info.channelCount);
            if (info.flags & BusInfo::kDefaultActive)
                total += std::max(info.channelCount, 0);
        }
        channels = std::max(channels, total);
    }
    return channels <= PluginHost::kMaxPluginChannels;
}

void CVST3IOConfigurations::BuildConfiguration(IComponent* component, DSP::CIOConfiguration& configuration, int ni,
                                               int no)
{
    int32_t inputs = 0;
    int32_t outputs = 0;
    BuildSide(component, kInput, ni, configuration.GetInputBusses(), inputs);
    BuildSide(component, kOutput, no, configuration.GetOutputBusses(), outputs);
    configuration.GetInputs().Resize(inputs);
    configuration.GetOutputs().Resize(outputs);
}

// Both AppendSideKey overloads encode these same fields. A field compared here but left out of the
// keys would make the probe drop configurations that this function calls different.
bool CVST3IOConfigurations::IsSameConfiguration(const DSP::IIOConfiguration& a, const DSP::IIOConfiguration& b)
{
    auto sameBusses = [](const auto& x, const auto& y) {
        if (x.GetCount() != y.GetCount())
            return false;
        for (int i = 0; i < x.GetCount(); ++i)
            if (x.GetItem(i).GetChannelsCount() != y.GetItem(i).GetChannelsCount() ||
                x.GetItem(i).GetFirstChannel() != y.GetItem(i).GetFirstChannel())
                return false;
        return true;
    };
    return a.GetInputs().GetCount() == b.GetInputs().GetCount() &&
           a.GetOutputs().GetCount() == b.GetOutputs().GetCount() &&
           sameBusses(a.GetInputBusses(), b.GetInputBusses()) && sameBusses(a.GetOutputBusses(), b.GetOutputBusses());
}

void CVST3IOConfigurations::Append(const DSP::CIOConfiguration& configuration, Record record)
{
    // The two lists must grow together: GetRecord(i) is read as the record of configuration i.
    m_found.push_back(configuration);
    m_records.push_back(std::move(record));
}

void CVST3IOConfigurations::Probe(Vst::IAudioProcessor* processor, IComponent* component)
{
    if (!processor || !component)
        return;
    m_audioIn = BusCount(component, kAudio, kInput);
    m_audioOut = BusCount(component, kAudio, kOutput);
    m_eventIn = BusCount(component, kEvent, kInput);
    m_eventOut = BusCount(component, kEvent, kOutput);
    const int total = m_audioIn + m_audioOut;

    // Configuration 0: the plug-in's default.
    Record defaults(static_cast<size_t>(total));
    // Indexes rise within a side, so the last default-active bus wins. With buses 0 and 2 active,
    // lastIn is 2 and the configuration describes three buses, while the record of bus 1 keeps
    // active false.
    int lastIn = -1;
    int lastOut = -1;
    for (int bus = 0; bus < total; ++bus)
    {
        const bool input = bus < m_audioIn;
        const BusDirection direction = input ? kInput : kOutput;
        const int index = input ? bus : bus - m_audioIn;
        BusInfo info{};
        if (component->getBusInfo(kAudio, direction, index, info) != kResultOk)
            continue;
        SpeakerArrangement arrangement = 0;
        // Without an answer from the processor, the arrangement is derived from the bus's channel
        // count.
        if (processor->getBusArrangement(direction, index, arrangement) != kResultOk)
            arrangement = DefaultSpeakerArrangement(info.channelCount);
        defaults[static_cast<size_t>(bus)].arrangement = arrangement;
        if (info.flags & BusInfo::kDefaultActive)
        {
            defaults[static_cast<size_t>(bus)].active = true;
            (input ? lastIn : lastOut) = index;
        }
    }
    DSP::CIOConfiguration first;
    BuildConfiguration(component, first, lastIn + 1, lastOut + 1);
    std::string key;
    AppendSideKey(key, first.GetInputBusses(), first.GetInputs().GetCount());
    AppendSideKey(key, first.GetOutputBusses(), first.GetOutputs().GetCount());
    // Entering the default's key first keeps an accepted proposal with the same layout from being
    // listed a second time.
    m_known.insert(std::move(key));
    Append(first, std::move(defaults));
    const int probedIn = std::min(m_audioIn, kMaxProbedBuses);
    const int probedOut = std::min(m_audioOut, kMaxProbedBuses);

    // Groups: first input, other inputs, first output, other outputs.
    struct Group
    {
        int from, to; // record indexes
    };
    // Ranges are half open and count across both sides. Three inputs and two outputs give {0,1},
    // {1,3}, {3,4} and {4,5}. Buses beyond the probed ones belong to no group, so their proposal
    // stays 0.
    std::vector<Group> groups;
    if (m_audioIn > 0)
        groups.push_back({0, 1});
    if (m_audioIn > 1)
        groups.push_back({1, probedIn});
    if (m_audioOut > 0)
        groups.push_back({m_audioIn, m_audioIn + 1});
    if (m_audioOut > 1)
        groups.push_back({m_audioIn + 1, m_audioIn + probedOut});
    // Starts at 1 so that a plug-in without audio buses still gets one proposal, the empty one.
    int probes = 1;
    for (size_t g = 0; g < groups.size(); ++g)
        probes *= kProbeCandidateCount;

    std::vector<SpeakerArrangement> proposal(static_cast<size_t>(total));
    // The extra element keeps sent.data() + m_audioIn pointing at a real element when there are no
    // output buses, and the vector from being empty when there are no buses at all.
    std::vector<SpeakerArrangement> sent(static_cast<size_t>(total) + 1);
    int proposals = 0;
    auto done = [&] {
        return proposals >= kMaxProposals || m_records.size() >= static_cast<size_t>(kMaxConfigurations);
    };
    for (int p = 0; p < probes && !done(); ++p)
    {
        // p is read as a number with one digit per group, the first group changing fastest. With C
        // candidates, p = C gives candidate 0 to the first group and candidate 1 to the second.
        int digits = p;
        for (const Group& group : groups)
        {
            const SpeakerArrangement candidate = ProbeCandidate(digits % kProbeCandidateCount);
            digits /= kProbeCandidateCount;
            for (int bus = group.from; bus < group.to; ++bus)
                proposal[static_cast<size_t>(bus)] = candidate;
        }
        // A side that has buses starts at one active bus; a side without any runs once with 0. Two
        // inputs and one output give the pairs (1,1) and (2,1) for each p.
        for (int a = m_audioIn ? 1 : 0; a <= probedIn && !done(); ++a)
            for (int b = m_audioOut ? 1 : 0; b <= probedOut && !done(); ++b)
            {
                ++proposals;
                for (int bus = 0; bus < total; ++bus)
                {
                    const bool input = bus < m_audioIn;
                    const int index = input ? bus : bus - m_audioIn;
                    const bool empty = input ? index >= a : index >= b;
                    sent[static_cast<size_t>(bus)] = empty ? 0 : proposal[static_cast<size_t>(bus)];
                }
                // Copied before the call, because the plug-in gets a pointer into `sent` and might
                // write through it. For the same reason `sent` is filled anew for every proposal.
                std::vector<SpeakerArrangement> accepted(sent.begin(), sent.begin() + total);
                if (processor->setBusArrangements(sent.data(), m_audioIn, sent.data() + m_audioIn, m_audioOut) ==
                    kResultOk)
                    AddConfigurations(component, accepted, a, b);
            }
    }

    DSP::CIOConfigurations& list = m_processInfo.GetIOConfigurations();
    list.Resize(static_cast<int>(m_found.size()));
    for (size_t i = 0; i < m_found.size(); ++i)
        list.GetVector()[static_cast<int>(i)] = m_found[i];
    m_found.clear();
    m_found.shrink_to_fit();
    m_known.clear();
    m_answered.clear();
    m_processInfo.AlignMainConfiguration();
}

void CVST3IOConfigurations::AddConfigurations(IComponent* component, const std::vector<SpeakerArrangement>& proposal,
                                              int a, int b)
{
    // Because the plug-in has just accepted the proposal, its buses tell
    // the channels of the proposed arrangements; each is asked once.
    const std::vector<int32_t> inputs = SideChannels(component, kInput, a);
    const std::vector<int32_t> outputs = SideChannels(component, kOutput, b);
    // Buses that tell what an earlier proposal's told add nothing new.
    std::string answered;
    // The limit verdict is ignored here: an answer too wide as a whole may still contain smaller
    // configurations that fit.
    AppendSideKey(answered, inputs, a);
    AppendSideKey(answered, outputs, b);
    if (!m_answered.insert(std::move(answered)).second)
        return;
    // One acceptance stands for all smaller bus counts as well. With a = 2 and b = 1, all stereo,
    // it yields 2 in and 2 out, then 4 in and 2 out.
    for (int ni = a ? 1 : 0; ni <= a; ++ni)
        for (int no = b ? 1 : 0; no <= b; ++no)
        {
            if (m_records.size() >= static_cast<size_t>(kMaxConfigurations))
                return;
            std::string key;
            // Insertion comes last, so a configuration over the channel limit leaves no key
            // behind.
            if (!AppendSideKey(key, inputs, ni) || !AppendSideKey(key, outputs, no) ||
                !m_known.insert(std::move(key)).second)
                continue;
            DSP::CIOConfiguration configuration;
            BuildConfiguration(component, configuration, ni, no);
            Record record(static_cast<size_t>(m_audioIn + m_audioOut));
            // Buses from ni up to a are inactive but keep their accepted arrangement, so the
            // record repeats the proposal the plug-in said yes to. With a = 3 and ni = 1, bus 0 is
            // active, buses 1 and 2 are inactive with an arrangement, and bus 3 holds 0.
            for (int i = 0; i < m_audioIn; ++i)
                record[static_cast<size_t>(i)] = {i < ni, i < a ? proposal[static_cast<size_t>(i)] : 0};
            for (int j = 0; j < m_audioOut; ++j)
                record[static_cast<size_t>(m_audioIn + j)] = {j < no,
                                                              j < b ? proposal[static_cast<size_t>(m_audioIn + j)] : 0};
            Append(configuration, std::move(record));
        }
}

} // namespace Orrin::Audio::VST3Host
