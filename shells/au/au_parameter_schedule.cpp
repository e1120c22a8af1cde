/*
 * Turns scheduled events into the pieces and values a render block needs. Add collects events in
 * arrival order, PieceEnd and ForEachValueAt read them through an index built on demand, and
 * Advance shifts what is left into the next block's frames. The index holds positions in the event
 * list, so whatever alters that list must call Changed, or the next read would follow stale
 * positions.
 */
#include "shells/au/au_parameter_schedule.h"

#include <algorithm>

namespace OrrinExt::AUPlugin {

AudioUnitParameterValue CAUParameterSchedule::Event::ValueAt(int64_t frame) const
{
    // Tested first, which also keeps a zero duration out of the division below. A carried ramp has
    // a negative start: from 0 to 1 with start -64 and duration 128, frame 0 gives 64/128, or 0.5.
    if (duration <= 0 || frame >= start + duration)
        return static_cast<AudioUnitParameterValue>(endValue);
    if (frame <= start)
        return static_cast<AudioUnitParameterValue>(startValue);
    const double position = static_cast<double>(frame - start) / static_cast<double>(duration);
    return static_cast<AudioUnitParameterValue>(startValue + (endValue - startValue) * position);
}

void CAUParameterSchedule::Add(const AudioUnitParameterEvent& event, uint32_t serial)
{
    const auto sameParameter = [&event](const Event& queued) {
        return queued.carried && queued.id == event.parameter && queued.scope == event.scope &&
               queued.element == event.element;
    };
    // Only carried events are replaced: none is the common case, and a pass
    // per event would make a flood of events quadratic.
    if (m_carried > 0)
    {
        const size_t before = m_events.size();
        m_events.erase(std::remove_if(m_events.begin(), m_events.end(), sameParameter), m_events.end());
        m_carried -= before - m_events.size();
        Changed();
    }
    // A push beyond the capacity would allocate on the render thread.
    if (m_events.size() == m_events.capacity())
        return;

    Event queued{event.scope, event.element, event.parameter, 0, 0, 0.0, 0.0, false, serial};
    if (event.eventType == kParameterEvent_Immediate)
    {
        queued.start = event.eventValues.immediate.bufferOffset;
        queued.startValue = queued.endValue = event.eventValues.immediate.value;
    }
    else if (event.eventType == kParameterEvent_Ramped)
    {
        // The offset can be negative: start -64 with duration 64 sums to 0 and becomes an
        // immediate value at frame 0, while duration 65 stays a ramp.
        queued.start = event.eventValues.ramp.startBufferOffset;
        queued.duration = event.eventValues.ramp.durationInFrames;
        queued.startValue = event.eventValues.ramp.startValue;
        queued.endValue = event.eventValues.ramp.endValue;
        // A ramp that ended before this block leaves its end value.
        if (queued.start + queued.duration <= 0)
            queued.start = queued.duration = 0;
    }
    else
        return;
    m_events.push_back(queued);
    Changed();
}

void CAUParameterSchedule::Index() const
{
    if (m_indexed)
        return;
    // Clearing keeps the reserved storage, and an event adds at most two edges, so refilling does
    // not allocate.
    m_starts.clear();
    m_ramps.clear();
    m_edges.clear();
    for (size_t i = 0; i < m_events.size(); ++i)
    {
        const Event& event = m_events[i];
        m_starts.emplace_back(event.start, i);
        m_edges.push_back(event.start);
        if (event.duration > 0)
        {
            // A ramp is listed here as well as among the starts, so that later pieces still find
            // it; ForEachValueAt skips the double at its first frame.
            m_ramps.push_back(i);
            m_edges.push_back(event.start + event.duration);
        }
    }
    // In place: std::sort takes no buffer, and the index makes it stable.
    std::sort(m_starts.begin(), m_starts.end());
    std::sort(m_edges.begin(), m_edges.end());
    m_edges.erase(std::unique(m_edges.begin(), m_edges.end()), m_edges.end());
    m_indexed = true;
}

uint32_t CAUParameterSchedule::PieceEnd(uint32_t from, uint32_t frames) const
{
    Index();
    // Strictly after `from`, so a piece is never empty. With edges 0, 128 and 300 in a block of
    // 256, the pieces end at 128 and 256.
    const auto next = std::upper_bound(m_edges.begin(), m_edges.end(), int64_t{from});
    if (next == m_edges.end() || *next >= frames)
        return frames;
    return static_cast<uint32_t>(*next);
}

void CAUParameterSchedule::Advance(uint32_t frames)
{
    // The first test keeps an immediate value at exactly `frames`, which belongs to frame 0 of the
    // next block. For 256 frames, a ramp from 128 to 256 is dropped, its end value having been due
    // at the last piece's end; one from 200 to 300 stays, with start -56.
    const auto finished = [frames](const Event& event) {
        return event.start < frames && event.start + event.duration <= frames;
    };
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(), finished), m_events.end());
    for (Event& event : m_events)
    {
        event.start -= frames;
        event.carried = true;
    }
    m_carried = m_events.size();
    Changed();
}

} // namespace OrrinExt::AUPlugin
