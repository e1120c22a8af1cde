#include "shells/au/au_parameter_schedule.h"

#include <algorithm>

namespace OrrinExt::AUPlugin {

AudioUnitParameterValue CAUParameterSchedule::Event::ValueAt(int64_t frame) const
{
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
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(), sameParameter), m_events.end());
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
}

uint32_t CAUParameterSchedule::PieceEnd(uint32_t from, uint32_t frames) const
{
    int64_t end = frames;
    for (const Event& event : m_events)
        for (const int64_t edge : {event.start, event.start + event.duration})
            if (edge > from && edge < end)
                end = edge;
    return static_cast<uint32_t>(end);
}

void CAUParameterSchedule::Advance(uint32_t frames)
{
    const auto finished = [frames](const Event& event) {
        return event.start < frames && event.start + event.duration <= frames;
    };
    m_events.erase(std::remove_if(m_events.begin(), m_events.end(), finished), m_events.end());
    for (Event& event : m_events)
    {
        event.start -= frames;
        event.carried = true;
    }
}

} // namespace OrrinExt::AUPlugin
