// How an Audio Unit instance follows its filter's I/O configurations: how
// many buses it has, which channel counts its main buses start with, which
// channel pairs it tells the host it supports, which format changes it
// accepts, which configuration Initialize picks for the formats the host set,
// how many channels that configuration hands the filter and what the buses
// are called. Pure functions over the process information, so the instance
// and its tests share one set of rules.
//
// A configuration without declared buses counts as one bus of all its
// channels on each side that has channels.
#pragma once

#include <cstdint>
#include <vector>

#include "audio/dsp/process_info.h"
#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

using Orrin::Audio::DSP::IIOConfiguration;
using Orrin::Audio::DSP::IProcessInfo;

// Bus counts of the instance: the most buses any configuration declares on
// the side (the main one included), at least 1.
UInt32 GetInstanceInputBusCount(const IProcessInfo& processInfo);
UInt32 GetInstanceOutputBusCount(const IProcessInfo& processInfo);

// The channel counts of input and output element 0 at construction: the
// configuration's first bus on each side (its plain count without buses),
// paired.
void GetMainBusChannelCounts(const IIOConfiguration& configuration, int32_t& inputs, int32_t& outputs);

// The pairs reported to the host: one per configuration (the configuration's
// counts paired, then its first buses' counts where it declares buses), plus
// {1, 1} when the player asks for an extra mono configuration; none for an
// instrument with a single configuration and no extra mono one.
std::vector<AUChannelInfo> BuildSupportedChannelConfigurations(const IProcessInfo& processInfo, bool instrument,
                                                               bool extraMonoConfiguration);

// Whether a pair of channel counts is one of the published pairs.
bool IsPublishedChannelPair(const std::vector<AUChannelInfo>& published, int32_t inputs, int32_t outputs);

// Whether a new channel count for an input (or output) element can be taken:
// with published pairs, some pair must have that count on the side, whatever
// the element; without, the element must be a bus of the current
// configuration with that count.
bool IsChannelCountAccepted(const std::vector<AUChannelInfo>& published, const IIOConfiguration& current,
                            bool input, UInt32 element, UInt32 channels);

// The configuration Initialize uses for the instance's elements (the channel
// count of each input and output element), or -1 for none. Configurations
// are scored from the last to the first: a match of the first input bus
// (paired with the first output bus) with element 0 weighs 1,000,000, as
// does one of the first output bus; equal bus and element counts 10,000 per
// side; each further matching bus 10. The highest non-zero score wins, the
// lower index on a tie; without published pairs it must also match every
// compared channel count.
int32_t ChooseIOConfiguration(const IProcessInfo& processInfo, const std::vector<UInt32>& inputElementChannels,
                              const std::vector<UInt32>& outputElementChannels, bool channelPairsPublished);

// The channels a configuration hands the filter with this many elements: the
// channels of its buses that exist as elements, at most its channel count.
int32_t GetConfiguredInputChannels(const IIOConfiguration& configuration, UInt32 inputElements);
int32_t GetConfiguredOutputChannels(const IIOConfiguration& configuration, UInt32 outputElements);

// The name of an element: its bus's name in the configuration, else "Main"
// for element 0 and "Not Used" for the others.
const char* GetBusName(const IIOConfiguration& configuration, bool input, UInt32 element);

// Hosts whose executable's file name begins with "live" or "Live" get
// elements that answer channel-layout tags.
bool IsLayoutTagsHost(const char* executableFileName);

} // namespace OrrinExt::AUPlugin
