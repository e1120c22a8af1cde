/*
 * Holds the events and parameter changes of a processing call in storage sized by the
 * constructors, so that adding to it allocates nothing. Each container keeps a count of the
 * entries in use, and reads beyond that count are refused. The parameter changes own a fixed set
 * of queues and assign one to each parameter ID as it first appears.
 */
#include "hosting/vst3/vst3_process_lists.h"

#include <algorithm>

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

// A negative capacity becomes 0, which gives a list that refuses every event.
CVST3EventList::CVST3EventList(int capacity) : m_events(static_cast<size_t>(std::max(capacity, 0))) {}

tresult CVST3EventList::getEvent(int32 index, Event& e)
{
    if (index < 0 || index >= m_count)
        return kInvalidArgument;
    e = m_events[static_cast<size_t>(index)];
    return kResultOk;
}

tresult CVST3EventList::addEvent(Event& e)
{
    if (m_count >= static_cast<int32>(m_events.size()))
        return kResultFalse;
    m_events[static_cast<size_t>(m_count++)] = e;
    return kResultOk;
}

// At least one point is kept, because a full queue overwrites its last point and needs one to
// exist.
CVST3ParamValueQueue::CVST3ParamValueQueue(int capacity) : m_points(static_cast<size_t>(std::max(capacity, 1))) {}

tresult CVST3ParamValueQueue::getPoint(int32 index, int32& sampleOffset, ParamValue& value)
{
    if (index < 0 || index >= m_count)
        return kInvalidArgument;
    sampleOffset = m_points[static_cast<size_t>(index)].offset;
    value = m_points[static_cast<size_t>(index)].value;
    return kResultOk;
}

// Keeps the points in rising offset order with one point per offset; a repeated offset replaces
// the value. With room for three and offsets 0, 10 and 20 stored, adding 30 puts its value on the
// point at 20, while adding 5 leaves 0, 5 and 10.
tresult CVST3ParamValueQueue::addPoint(int32 sampleOffset, ParamValue value, int32& index)
{
    int32 at = 0;
    while (at < m_count && m_points[static_cast<size_t>(at)].offset < sampleOffset)
        ++at;
    if (at < m_count && m_points[static_cast<size_t>(at)].offset == sampleOffset)
    {
        m_points[static_cast<size_t>(at)].value = value;
        index = at;
        return kResultOk;
    }
    const auto capacity = static_cast<int32>(m_points.size());
    if (m_count == capacity)
    {
        if (at == m_count)
        {
            // Full: the newest value still ends the slice.
            m_points[static_cast<size_t>(m_count - 1)].value = value;
            index = m_count - 1;
            return kResultOk;
        }
        --m_count; // an earlier point pushes the last one out
    }
    // Shifts from the back, so that no point is overwritten before it has been moved.
    for (int32 i = m_count; i > at; --i)
        m_points[static_cast<size_t>(i)] = m_points[static_cast<size_t>(i - 1)];
    m_points[static_cast<size_t>(at)] = {sampleOffset, value};
    ++m_count;
    index = at;
    return kResultOk;
}

CVST3ParameterChanges::CVST3ParameterChanges(int queueCount, int pointsPerQueue)
{
    m_queues.reserve(static_cast<size_t>(std::max(queueCount, 0)));
    for (int i = 0; i < queueCount; ++i)
        m_queues.push_back(std::make_unique<CVST3ParamValueQueue>(pointsPerQueue));
}

IParamValueQueue* CVST3ParameterChanges::getParameterData(int32 index)
{
    if (index < 0 || index >= m_count)
        return nullptr;
    return m_queues[static_cast<size_t>(index)].get();
}

// A parameter that already has a queue gets it back with its points intact. A new one takes the
// next slot, which is reset because it may hold points from earlier use. When all slots are taken
// the answer is null and `index` is left alone.
IParamValueQueue* CVST3ParameterChanges::addParameterData(const ParamID& id, int32& index)
{
    for (int32 i = 0; i < m_count; ++i)
        if (m_queues[static_cast<size_t>(i)]->getParameterId() == id)
        {
            index = i;
            return m_queues[static_cast<size_t>(i)].get();
        }
    if (m_count >= static_cast<int32>(m_queues.size()))
        return nullptr;
    index = m_count;
    CVST3ParamValueQueue* queue = m_queues[static_cast<size_t>(m_count++)].get();
    queue->Reset(id);
    return queue;
}

} // namespace Orrin::Audio::VST3Host
