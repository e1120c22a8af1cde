// The stored form of a process information and the questions every host
// format asks of one: bus and configuration counts and the configuration that
// best fits a wanted layout.
//
// Stored form, one object under the caller's name, in one of two forms:
//   without configurations, the main configuration's keys: "name" (text),
//   "inputs" and "outputs" (int32 channel counts), "input_busses" and
//   "output_busses" (lists of busses, elements "bus");
//   with configurations: "configs" (list, elements "config", each with the
//   five keys above) and "default_config" (int32, -1 for none).
// A list is an object with "count" (int32) and its items "bus0", "bus1", ...;
// a bus is "name" (text) and "channels" (int32). First channels are not
// stored: the reader lays the busses out.
//
// Counts read from a stream (channels, busses, configurations) above
// kMaxStoredCount or below 0 are treated as missing, so a damaged document
// can neither crash the reader nor exhaust memory.
#pragma once

#include "audio/dsp/process_info.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::DSP::ProcessInfoUtils {

inline constexpr int32_t kMaxStoredCount = 1024;

// True when every value was written; a failed write does not stop the others.
bool WriteProcessInfo(Serialization::IWriteDataStream& stream, const char* name, const IProcessInfo& processInfo);
// Reads the single form into the main configuration first; when that succeeds
// the list is emptied (the default index is kept) and the read succeeds.
// Otherwise reads the list form, "default_config" becoming -1 when it is
// missing from a full stream, aligns the main configuration and reports
// whether "configs" was read. Values that were read stay applied on failure.
bool ReadProcessInfo(const Serialization::IReadDataStream& stream, const char* name, CProcessInfo& processInfo);

// Busses of a side; a side without busses counts 1 when it has channels.
int32_t GetInputsCount(const IIOConfiguration& configuration);
int32_t GetOutputsCount(const IIOConfiguration& configuration);
// For bus 0 of a side without busses, the side's channel count; 0 for any
// other index outside the list.
int32_t GetInputBusChannelsCount(const IIOConfiguration& configuration, int32_t bus);
int32_t GetOutputBusChannelsCount(const IIOConfiguration& configuration, int32_t bus);
// The longest bus list of the side among the main configuration and the list.
int32_t GetMaxInputBussesCount(const IProcessInfo& processInfo);
int32_t GetMaxOutputBussesCount(const IProcessInfo& processInfo);
// Leading busses needed to hold `channels`; when the busses never reach it
// (or there are none), 1 for a side with channels, 0 for none or a wanted 0.
int32_t GetInputBussesCountForChannels(const IIOConfiguration& configuration, int32_t channels);
int32_t GetOutputBussesCountForChannels(const IIOConfiguration& configuration, int32_t channels);

// At least 1: the main configuration counts when the list is empty.
int32_t GetIOConfigurationsCount(const IProcessInfo& processInfo);
// The main configuration for an index outside the list.
const IIOConfiguration& GetIOConfiguration(const IProcessInfo& processInfo, int32_t index);
const IIOConfiguration& GetDefaultIOConfiguration(const IProcessInfo& processInfo);

// The index of the configuration that best fits; negative or too large
// channel counts mean the main configuration's, bus counts of 0 mean any.
// An exact match wins at once; otherwise the configuration with enough
// channels on both sides and the smallest channel surplus, ties going to the
// closer bus counts, never to one with fewer busses than wanted over one
// with enough. -1 without configurations or when none has enough channels.
int32_t FindBestIOConfiguration(const IProcessInfo& processInfo, int32_t inputChannels, int32_t outputChannels,
                                int32_t inputBusses, int32_t outputBusses);

} // namespace Orrin::Audio::DSP::ProcessInfoUtils
