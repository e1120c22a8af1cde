// The I/O configurations of a hosted VST 3 plug-in. The plug-in lists no
// layouts; it only accepts or refuses proposed speaker arrangements, so the
// host proposes a fixed family of them once and keeps, per accepted
// proposal, the configurations it yields together with a record of the
// arrangements and bus activations that set-up hands back later.
//
// Configuration 0 is the plug-in's default (its default-active buses). The
// probe then proposes, for up to four groups of buses (the first input bus,
// the other inputs, the first output bus, the other outputs), every
// combination of the layouts of 1 to 8 channels, with every number of
// active buses per side.
//
// A plug-in may answer yes to everything, with as many buses as it likes:
// only the first kMaxProbedBuses of a side take part in proposals, the probe
// stops after kMaxProposals proposals or kMaxConfigurations configurations,
// and a configuration with more than kMaxPluginChannels channels on a side is
// not kept.
//
// Runs once, on the thread that creates the plug-in.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "audio/dsp/process_info.h"
#include "platform/vst3/vst3_interface.h"

namespace Orrin::Audio::VST3Host {

class CVST3IOConfigurations
{
public:
    // Bus counts above this are taken as this many: a nonsense count must
    // neither exhaust memory nor make the probe endless.
    static constexpr int kMaxBuses = 64;
    static constexpr int kMaxProbedBuses = 8;
    static constexpr int kMaxProposals = 16384;
    static constexpr int kMaxConfigurations = 1024;

    struct BusEntry
    {
        bool active = false;
        OrrinVST3::Vst::SpeakerArrangement arrangement = 0;
    };
    // Input buses first, then output buses.
    using Record = std::vector<BusEntry>;

    CVST3IOConfigurations() = default;

    // Fills the bus counts, the configuration list and the records; nothing
    // without both interfaces.
    void Probe(OrrinVST3::Vst::IAudioProcessor* processor, OrrinVST3::Vst::IComponent* component);

    // Whether the component's default buses fit the host: no audio bus, and
    // no side of its default configuration, above kMaxPluginChannels. The
    // largest count found goes to `channels`.
    static bool FitsChannelLimit(OrrinVST3::Vst::IComponent* component, int64_t& channels);

    // The first ni input and no output buses as the component describes them.
    static void BuildConfiguration(OrrinVST3::Vst::IComponent* component, DSP::CIOConfiguration& configuration,
                                   int ni, int no);
    // Same channel and bus counts, bus by bus the same channels and first
    // channels; names do not count.
    static bool IsSameConfiguration(const DSP::IIOConfiguration& a, const DSP::IIOConfiguration& b);

    const DSP::CProcessInfo& GetProcessInfo() const { return m_processInfo; }
    DSP::CProcessInfo& GetProcessInfo() { return m_processInfo; }
    int GetConfigurationCount() const { return static_cast<int>(m_records.size()); }
    const Record& GetRecord(int index) const { return m_records[static_cast<size_t>(index)]; }

    int GetAudioInputBusCount() const { return m_audioIn; }
    int GetAudioOutputBusCount() const { return m_audioOut; }
    int GetEventInputBusCount() const { return m_eventIn; }
    int GetEventOutputBusCount() const { return m_eventOut; }

private:
    void AddConfigurations(OrrinVST3::Vst::IComponent* component,
                           const std::vector<OrrinVST3::Vst::SpeakerArrangement>& proposal, int a, int b);
    void Append(const DSP::CIOConfiguration& configuration, Record record);

    DSP::CProcessInfo m_processInfo;
    std::vector<Record> m_records;
    // While probing: the configurations found, moved into the process
    // information at the end, their keys, and the bus answers of the
    // accepted proposals.
    std::vector<DSP::CIOConfiguration> m_found;
    std::unordered_set<std::string> m_known;
    std::unordered_set<std::string> m_answered;
    int m_audioIn = 0;
    int m_audioOut = 0;
    int m_eventIn = 0;
    int m_eventOut = 0;
};

} // namespace Orrin::Audio::VST3Host
