// The types a DSP script in source form exchanges with the filter: MIDI
// events, the host's MIDI queues and the block record, as registered with the
// script engine (TransportInfo is registered over the framework's transport
// interface itself).
//
// Queue records have the layout of a MidiEvent so that a script can hold one
// by handle. Such a handle must never free or outlive the memory it points
// into: a record in a queue is never deleted by a release, and an array that
// a script still refers to when the queue reallocates is kept until the queue
// is destroyed, which its owner does only after the script engine is gone.
//
// Everything here belongs to the script thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/dsp/transport_info.h"

namespace AngelScript {
class asIScriptEngine;
class CScriptArray;
} // namespace AngelScript

namespace PluginsFilters::DSPScript {

struct MidiEvent
{
    // Four zero bytes, time stamp 0.0, count 1.
    static MidiEvent* Create();
    static MidiEvent* CreateCopy(const MidiEvent& other);

    void AddRef() { ++refCount; }
    // Deletes an event of its own at 0; a queue record is never deleted.
    void Release();
    // Copies the bytes and the time stamp only.
    MidiEvent& Assign(const MidiEvent& other);
    void SetEmpty();

    uint8_t byte0 = 0;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    uint8_t byte3 = 0;
    // In the padding before the double, so the layout scripts see is kept.
    uint32_t inQueue = 0;
    double timeStamp = 0.0;
    int32_t refCount = 1;
};

static_assert(offsetof(MidiEvent, byte0) == 0 && offsetof(MidiEvent, byte3) == 3);
static_assert(offsetof(MidiEvent, timeStamp) == 8);
static_assert(offsetof(MidiEvent, refCount) == 16);

// A growable array of events that the host owns; scripts cannot create one.
class MidiQueue
{
public:
    // With `emptyNewEvents`, records that enter the array by growth start
    // empty; the host's queues are made so.
    explicit MidiQueue(bool emptyNewEvents = true);
    ~MidiQueue();
    MidiQueue(const MidiQueue&) = delete;
    MidiQueue& operator=(const MidiQueue&) = delete;

    uint32_t GetLength() const { return m_length; }
    uint32_t GetCapacity() const { return m_capacity; }
    const MidiEvent* GetEvents() const { return m_events; }

    // Growth past the capacity at least doubles it.
    void SetLength(uint32_t length);
    // Room for `capacity` records without changing the length.
    void Reserve(uint32_t capacity);
    // The record, or null for an index at or past the length; inside a
    // script run that also raises "Index out of bounds".
    MidiEvent* At(uint32_t index);
    const MidiEvent* At(uint32_t index) const;
    // Appends a copy; `event` may be a record of this queue.
    void Push(const MidiEvent& event);
    void Push(const uint8_t bytes[4], double timeStamp);
    MidiQueue& Assign(const MidiQueue& other);

private:
    void Reallocate(uint32_t capacity);

    MidiEvent* m_events = nullptr;
    uint32_t m_length = 0;
    uint32_t m_capacity = 0;
    bool m_emptyNewEvents;
    // Arrays replaced while a script held a record of theirs.
    std::vector<MidiEvent*> m_retired;
};

// The block record scripts receive in processBlock. The host keeps its own
// references to the objects behind the handles and puts them back after the
// script ran, since scripts may assign the handle fields.
struct BlockData
{
    AngelScript::CScriptArray* samples = nullptr;
    uint32_t samplesToProcess = 0;
    MidiQueue* inputMidiEvents = nullptr;
    MidiQueue* outputMidiEvents = nullptr;
    AngelScript::CScriptArray* beginParamValues = nullptr;
    AngelScript::CScriptArray* endParamValues = nullptr;
    Orrin::Audio::DSP::ITransportInfo* transport = nullptr;
    bool offlineRenderingMode = false;
};

static_assert(sizeof(BlockData) == 64);
static_assert(offsetof(BlockData, samplesToProcess) == 8 && offsetof(BlockData, inputMidiEvents) == 16 &&
              offsetof(BlockData, outputMidiEvents) == 24 && offsetof(BlockData, beginParamValues) == 32 &&
              offsetof(BlockData, endParamValues) == 40 && offsetof(BlockData, transport) == 48 &&
              offsetof(BlockData, offlineRenderingMode) == 56);

// Registers "MidiEvent", "MidiQueue", "TransportInfo" and "BlockData", in this
// order, in native or generic form as the engine library allows. Results are
// not checked: a failed registration shows when the script is built.
void RegisterDSPScriptTypes(AngelScript::asIScriptEngine* engine);

} // namespace PluginsFilters::DSPScript
