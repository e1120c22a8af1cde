// The parameter events a host scheduled for the coming render cycles:
// immediate values at a frame of the block and ramps, which may outlast the
// block they arrive in. The render cuts its block into pieces where an event
// starts or a ramp ends and, before each piece, sets every parameter that
// moves in it to its value at the piece's end; the plug-in core then ramps
// the parameter linearly across the piece, so a ramp is followed exactly and
// a value holds until its event's frame.
//
// Frames count from the start of the block about to be rendered; Advance
// moves them on by a block. A new event for a parameter drops what remains
// of that parameter's events from earlier blocks (hosts send the rest of a
// ramp again with every block).
//
// Render thread only. Reserve allocates; nothing else does.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

class CAUParameterSchedule
{
public:
    void Reserve(size_t capacity) { m_events.reserve(capacity); }
    bool HasRoomFor(size_t count) const { return count <= m_events.capacity() - m_events.size(); }
    bool IsEmpty() const { return m_events.empty(); }
    size_t GetCount() const { return m_events.size(); }

    // Immediate and ramped events; other types are ignored. Past the room
    // reserved the event is dropped: callers check HasRoomFor first. `serial`
    // is the one its parameter's host sets had when the host scheduled it.
    void Add(const AudioUnitParameterEvent& event, uint32_t serial = 0);

    // Drops the events that stale(scope, element, id, serial) finds a later
    // host set overrode.
    template <typename Stale>
    void DropStale(Stale stale)
    {
        size_t kept = 0;
        for (const Event& event : m_events)
            if (!stale(event.scope, event.element, event.id, event.serial))
                m_events[kept++] = event;
        m_events.resize(kept);
    }

    // The end of the piece that starts at `from` in a block of `frames`: the
    // first frame after `from` where an event starts or a ramp ends, else
    // the block's end.
    uint32_t PieceEnd(uint32_t from, uint32_t frames) const;

    // Calls set(scope, element, id, value) for every event under way at
    // `from` (started, and not a ramp that ended before), in the order the
    // events came, with its value at `to`.
    template <typename Set>
    void ForEachValueAt(uint32_t from, uint32_t to, Set set) const
    {
        for (const Event& event : m_events)
            if (event.start <= from && from <= event.start + event.duration)
                set(event.scope, event.element, event.id, event.ValueAt(to));
    }

    // The next block starts `frames` later: events that reached their end
    // are dropped, the others carried on.
    void Advance(uint32_t frames);

private:
    struct Event
    {
        AudioUnitScope scope;
        AudioUnitElement element;
        AudioUnitParameterID id;
        int64_t start;
        int64_t duration; // 0 for an immediate value
        double startValue;
        double endValue;
        bool carried; // came in an earlier block
        uint32_t serial;

        AudioUnitParameterValue ValueAt(int64_t frame) const;
    };

    std::vector<Event> m_events;
};

} // namespace OrrinExt::AUPlugin
