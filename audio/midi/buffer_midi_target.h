// Collects MIDI events from several producers (the host, the plug-in core,
// the user interface, a hosted plug-in) and hands a consumer those of one
// block at a time, in time order.
//
// Per block: producers receive events at any time; the consumer calls
// Sort(blockLength), reads GetEvents (the events before the block's end),
// then SortAndFlush(blockLength), which drops them and makes the time stamps
// of the rest count from the start of the next block. A consumer that takes
// everything calls Sort(-1), then Clear or SortAndFlush.
//
// No lock of its own: the owner serializes every access. Sorting allocates
// nothing and is skipped when nothing was received since the last sort;
// receiving allocates only beyond the capacity, so owners on the audio thread
// create the buffer with room for a block's worth of events.
#pragma once

#include "audio/midi/midi_target.h"
#include "core/containers/array.h"
#include "core/containers/item_converters.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::MIDI {

class CBufferMIDITarget : public IMIDITarget
{
public:
    using Events = Core::Array<CMIDIEvent>;

    // Allocates `capacity` events up front (none for 0 or below).
    explicit CBufferMIDITarget(int capacity);
    CBufferMIDITarget(const CBufferMIDITarget&) = delete;
    CBufferMIDITarget& operator=(const CBufferMIDITarget&) = delete;

    // Both copy the events, tags included, and always accept. Growing past the
    // capacity at least doubles it.
    bool ReceiveEvent(const IConstMIDIEvent& event) override;
    bool ReceiveEvents(const IConstMIDIEvents& events) override;

    // The events as limited by the last Sort (all of them before any).
    const IConstMIDIEvents& GetEvents() const { return m_view; }

    // Sorts when something arrived since the last sort, then limits the view
    // to the events before endTime; a negative endTime shows all of them.
    // The limit stays until the next Sort: call it again before reading.
    void Sort(double endTime);
    // Sorts when needed, drops the events before `time` and subtracts `time`
    // from the time stamps of the rest. The view's limit is not changed.
    void SortAndFlush(double time);
    // The same, subtracting `shift` rather than `time`: for a consumer whose
    // blocks end later than the point up to which it took events.
    void SortAndFlush(double time, double shift);
    // No events; the capacity stays.
    void Clear();
    // Room for at least `count` events, so that receiving up to that many
    // allocates nothing; receiving more still grows the buffer.
    void Reserve(int count);

    int GetCount() const { return m_events.GetCount(); }
    int GetCapacity() const { return m_events.GetCapacity(); }

private:
    void SortIfNeeded();
    // Index of the first event at `time` or later; the count when none is.
    int FirstEventFrom(double time) const;

    // Every allocated slot is a live event, so the view may be read up to
    // the capacity without touching unconstructed memory.
    Events m_events{false};
    bool m_sorted = true;
    Containers::TConstVectorAdapter<CMIDIEvent, IConstMIDIEvent, Events, Containers::TIdentityConverter> m_view;
};

} // namespace Orrin::Audio::MIDI
