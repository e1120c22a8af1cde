/*
 * Gathers events in one array, sorts it lazily and exposes a leading part of it through a view.
 * Receiving only appends and clears the sorted flag; Sort and SortAndFlush restore the order
 * first, since both find their cut by binary search.
 */
#include "audio/midi/buffer_midi_target.h"

#include "audio/midi/sort_events_by_time.h"

namespace Orrin::Audio::MIDI {

CBufferMIDITarget::CBufferMIDITarget(int capacity)
{
    if (capacity > 0)
        m_events.SetCapacity(capacity);
    m_view.Set(&m_events);
}

bool CBufferMIDITarget::ReceiveEvent(const IConstMIDIEvent& event)
{
    m_events.Add(CMIDIEvent(event));
    m_sorted = false;
    return true;
}

bool CBufferMIDITarget::ReceiveEvents(const IConstMIDIEvents& events)
{
    const int n = events.GetCount();
    // An empty batch returns before the sorted flag is cleared, so it causes no new sort.
    if (n <= 0)
        return true;
    const int count = m_events.GetCount();
    m_events.SetCount(count + n);
    for (int i = 0; i < n; ++i)
        m_events[count + i] = events.GetItem(i);
    m_sorted = false;
    return true;
}

void CBufferMIDITarget::SortIfNeeded()
{
    if (!m_sorted)
        SortEventsByTime(m_events.GetItems(), m_events.GetCount());
    m_sorted = true;
}

int CBufferMIDITarget::FirstEventFrom(double time) const
{
    // The events are sorted, so the first one at `time` or later bounds all
    // that are earlier.
    int low = 0;
    int high = m_events.GetCount();
    // Events below `low` are earlier than `time`, those from `high` on are not; the loop ends when
    // both meet.
    while (low < high)
    {
        const int probe = low + (high - low) / 2;
        if (m_events[probe].GetTimeStamp() < time)
            low = probe + 1;
        else
            high = probe;
    }
    return low;
}

void CBufferMIDITarget::Sort(double endTime)
{
    SortIfNeeded();
    int limit = -1;
    if (endTime >= 0)
    {
        const int first = FirstEventFrom(endTime);
        // A limit of 0 shows nothing, whereas -1 stays when every event is earlier and leaves the
        // view unbounded.
        if (first < m_events.GetCount())
            limit = first;
    }
    m_view.Set(&m_events, 0, limit);
}

void CBufferMIDITarget::SortAndFlush(double time)
{
    SortAndFlush(time, time);
}

void CBufferMIDITarget::SortAndFlush(double time, double shift)
{
    SortIfNeeded();
    const int first = FirstEventFrom(time);
    const int remaining = m_events.GetCount() - first;
    // Copying forward in place never overwrites an unread event. With stamps 10 and 100,
    // SortAndFlush(64) leaves one event at 36.
    for (int i = 0; i < remaining; ++i)
    {
        m_events[i] = m_events[first + i];
        m_events[i].SetTimeStamp(m_events[i].GetTimeStamp() - shift);
    }
    m_events.SetCount(remaining);
}

void CBufferMIDITarget::Reserve(int count)
{
    if (count > m_events.GetCapacity())
        m_events.SetCapacity(count);
}

void CBufferMIDITarget::Clear()
{
    m_events.SetCount(0);
    m_sorted = true;
}

} // namespace Orrin::Audio::MIDI
