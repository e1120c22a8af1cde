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
// Render thread only. Reserve allocates; nothing else does. A block cut at
// every frame costs one sort of its events, not a pass over them per piece.
#pragma once

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

class CAUParameterSchedule
{
public:
    void Reserve(size_t capacity)
    {
        m_events.reserve(capacity);
        m_starts.reserve(capacity);
        m_ramps.reserve(capacity);
        m_edges.reserve(2 * capacity);
    }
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
        if (kept != m_events.size())
        {
            m_events.resize(kept);
            Changed();
        }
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
        Index();
        // Events that start at `from` and ramps under way, merged back into
        // the order they came in.
        const auto first = std::lower_bound(m_starts.begin(), m_starts.end(), std::make_pair(int64_t{from}, size_t{0}));
        auto start = first;
        auto ramp = m_ramps.begin();
        for (;;)
        {
            while (ramp != m_ramps.end() && !IsUnderWay(m_events[*ramp], from))
                ++ramp;
            const bool startLeft = start != m_starts.end() && start->first == int64_t{from};
            if (!startLeft && ramp == m_ramps.end())
                break;
            size_t index;
            if (startLeft && (ramp == m_ramps.end() || start->second <= *ramp))
            {
                index = start->second;
                if (ramp != m_ramps.end() && *ramp == index)
                    ++ramp;
                ++start;
            }
            else
                index = *ramp++;
            const Event& event = m_events[index];
            set(event.scope, event.element, event.id, event.ValueAt(to));
        }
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

    static bool IsUnderWay(const Event& event, int64_t frame)
    {
        return event.start <= frame && frame <= event.start + event.duration;
    }
    void Changed() { m_indexed = false; }
    // Sorts the events' starts and edges once after a change.
    void Index() const;

    std::vector<Event> m_events;
    // Events that came in an earlier block, which a new event of their
    // parameter replaces.
    size_t m_carried = 0;
    // By start, then by arrival: (start, index into m_events).
    mutable std::vector<std::pair<int64_t, size_t>> m_starts;
    // Indexes of ramps, by arrival.
    mutable std::vector<size_t> m_ramps;
    // Every frame where an event starts or a ramp ends, sorted, once each.
    mutable std::vector<int64_t> m_edges;
    mutable bool m_indexed = false;
};

} // namespace OrrinExt::AUPlugin
