// The types a DSP script compiled as a native module exchanges with the
// filter, as plain structures with a fixed binary layout: modules built
// elsewhere depend on every size and offset below.
#pragma once

#include <cstddef>
#include <cstdint>

namespace PluginsFilters::DSPNative {

// A module's exported array: the first element and the count.
template <typename T>
struct NativeArray
{
    T* items;
    uint32_t length;
};

struct MidiEvent
{
    uint8_t byte0;
    uint8_t byte1;
    uint8_t byte2;
    uint8_t byte3;
    double timeStamp;
};

struct MidiQueue;
// Appends a copy of the event, then updates `events` and `length`; a null
// queue does nothing.
using PushMidiEventFunction = void (*)(MidiQueue* queue, const MidiEvent* event);

// The module sees these three fields; host storage follows them. `events`
// is valid only until the next pushEvent on the same queue.
struct MidiQueue
{
    MidiEvent* events;
    uint32_t length;
    PushMidiEventFunction pushEvent;
};

struct TransportInfo
{
    double bpm;
    uint32_t timeSigTop;
    uint32_t timeSigBottom;
    bool isPlaying;
    bool isLooping;
    bool isRecording;
    int64_t positionInSamples;
    double positionInQuarterNotes;
    double positionInSeconds;
    double currentMeasureDownBeat;
    double loopStart;
    double loopEnd;
};

struct BlockData
{
    double** samples;
    uint32_t samplesToProcess;
    MidiQueue* inputMidiEvents;
    MidiQueue* outputMidiEvents;
    const double* beginParamValues;
    const double* endParamValues;
    // Null when the host gives no transport.
    const TransportInfo* transport;
    bool offlineRenderingMode;
};

static_assert(sizeof(MidiEvent) == 16 && offsetof(MidiEvent, byte3) == 3 && offsetof(MidiEvent, timeStamp) == 8);
static_assert(offsetof(MidiQueue, events) == 0 && offsetof(MidiQueue, length) == 8 &&
              offsetof(MidiQueue, pushEvent) == 16);
static_assert(sizeof(TransportInfo) == 72 && offsetof(TransportInfo, timeSigTop) == 8 &&
              offsetof(TransportInfo, timeSigBottom) == 12 && offsetof(TransportInfo, isPlaying) == 16 &&
              offsetof(TransportInfo, isLooping) == 17 && offsetof(TransportInfo, isRecording) == 18 &&
              offsetof(TransportInfo, positionInSamples) == 24 &&
              offsetof(TransportInfo, positionInQuarterNotes) == 32 &&
              offsetof(TransportInfo, positionInSeconds) == 40 &&
              offsetof(TransportInfo, currentMeasureDownBeat) == 48 &&
              offsetof(TransportInfo, loopStart) == 56 && offsetof(TransportInfo, loopEnd) == 64);
static_assert(sizeof(BlockData) == 64 && offsetof(BlockData, samplesToProcess) == 8 &&
              offsetof(BlockData, inputMidiEvents) == 16 && offsetof(BlockData, outputMidiEvents) == 24 &&
              offsetof(BlockData, beginParamValues) == 32 && offsetof(BlockData, endParamValues) == 40 &&
              offsetof(BlockData, transport) == 48 && offsetof(BlockData, offlineRenderingMode) == 56);
static_assert(sizeof(NativeArray<double>) == 16 && offsetof(NativeArray<double>, length) == 8);

} // namespace PluginsFilters::DSPNative
