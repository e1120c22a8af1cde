#include "audio/midi/sort_events_by_time.h"

#include <algorithm>

namespace Orrin::Audio::MIDI {

namespace {

// A merge sort: short runs by insertion, then bottom-up merges of
// neighbouring runs. A merge whose shorter side fits the cache goes through
// the cache in one pass; a longer one is split by the symmetric in-place
// merge (rotations around the middle) until its parts fit. The split halves
// the range at every level, so the recursion is at most about log2(n) deep
// and the stack stays bounded; the cache lives once, on the caller's stack.
constexpr int kRunLength = 16;
constexpr int kCacheSize = 512;

// Every loop below is bounded by indexes, never by what the comparisons say,
// so inconsistent comparisons (NaN time stamps) cannot lead out of the range.
inline bool Earlier(const CMIDIEvent& a, const CMIDIEvent& b)
{
    return a.GetTimeStamp() < b.GetTimeStamp();
}

class CSorter
{
public:
    CSorter(CMIDIEvent* events, int count) : m_events(events), m_count(count) {}

    void Sort()
    {
        for (int first = 0; first < m_count; first += kRunLength)
            InsertionSort(first, std::min(first + kRunLength, m_count));
        for (long long width = kRunLength; width < m_count; width *= 2)
            for (long long first = 0; first + width < m_count; first += 2 * width)
                Merge(static_cast<int>(first), static_cast<int>(first + width),
                      static_cast<int>(std::min<long long>(first + 2 * width, m_count)));
    }

private:
    void InsertionSort(int first, int last)
    {
        for (int i = first + 1; i < last; ++i)
        {
            if (!Earlier(m_events[i], m_events[i - 1]))
                continue;
            m_cache[0] = m_events[i];
            int j = i;
            for (; j > first && Earlier(m_cache[0], m_events[j - 1]); --j)
                m_events[j] = m_events[j - 1];
            m_events[j] = m_cache[0];
        }
    }

    // Merges the sorted ranges [first, middle) and [middle, last).
    void Merge(int first, int middle, int last)
    {
        if (first >= middle || middle >= last)
            return;
        // Already in order: the common case for events that arrive sorted.
        if (!Earlier(m_events[middle], m_events[middle - 1]))
            return;
        if (middle - first <= kCacheSize)
            MergeForward(first, middle, last);
        else if (last - middle <= kCacheSize)
            MergeBackward(first, middle, last);
        else
            SymmetricMerge(first, middle, last);
    }

    // The left range goes into the cache and is merged back from the front.
    void MergeForward(int first, int middle, int last)
    {
        const int leftCount = middle - first;
        std::copy(m_events + first, m_events + middle, m_cache);
        int left = 0;
        int right = middle;
        int out = first;
        while (left < leftCount && right < last)
        {
            // Only a strictly earlier right event passes a left one.
            if (Earlier(m_events[right], m_cache[left]))
                m_events[out++] = m_events[right++];
            else
                m_events[out++] = m_cache[left++];
        }
        while (left < leftCount)
            m_events[out++] = m_cache[left++];
    }

    // The right range goes into the cache and is merged back from the end.
    void MergeBackward(int first, int middle, int last)
    {
        const int rightCount = last - middle;
        std::copy(m_events + middle, m_events + last, m_cache);
        int left = middle - 1;
        int right = rightCount - 1;
        int out = last - 1;
        while (left >= first && right >= 0)
        {
            // A left event goes last only when it is strictly later.
            if (Earlier(m_cache[right], m_events[left]))
                m_events[out--] = m_events[left--];
            else
                m_events[out--] = m_cache[right--];
        }
        while (right >= 0)
            m_events[out--] = m_cache[right--];
    }

    // Splits the merge around the middle of [first, last): the tail of the
    // left range that must follow the head of the right range is swapped
    // with it by one rotation, leaving two independent merges of at most
    // half the length each.
    void SymmetricMerge(int first, int middle, int last)
    {
        const int half = first + (last - first) / 2;
        const int mirror = half + middle; // positions i and mirror - 1 - i face each other
        int low = middle > half ? mirror - last : first;
        int high = middle > half ? half : middle;
        while (low < high)
        {
            const int probe = low + (high - low) / 2;
            if (!Earlier(m_events[mirror - 1 - probe], m_events[probe]))
                low = probe + 1;
            else
                high = probe;
        }
        const int start = low;
        const int end = mirror - start;
        if (start < middle && middle < end)
            Rotate(start, middle, end);
        Merge(first, start, half);
        Merge(half, end, last);
    }

    // Moves [middle, last) in front of [first, middle), through the cache when
    // one side fits in it.
    void Rotate(int first, int middle, int last)
    {
        const int leftCount = middle - first;
        const int rightCount = last - middle;
        if (leftCount <= kCacheSize && leftCount <= rightCount)
        {
            std::copy(m_events + first, m_events + middle, m_cache);
            std::copy(m_events + middle, m_events + last, m_events + first);
            std::copy(m_cache, m_cache + leftCount, m_events + first + rightCount);
        }
        else if (rightCount <= kCacheSize)
        {
            std::copy(m_events + middle, m_events + last, m_cache);
            std::copy_backward(m_events + first, m_events + middle, m_events + last);
            std::copy(m_cache, m_cache + rightCount, m_events + first);
        }
        else
        {
            std::reverse(m_events + first, m_events + middle);
            std::reverse(m_events + middle, m_events + last);
            std::reverse(m_events + first, m_events + last);
        }
    }

    CMIDIEvent* m_events;
    int m_count;
    CMIDIEvent m_cache[kCacheSize];
};

void SortFew(CMIDIEvent* events, int count)
{
    const auto order = [events](int a, int b) {
        if (Earlier(events[b], events[a]))
            std::swap(events[a], events[b]);
    };
    if (count == 2)
        order(0, 1);
    else if (count == 3)
    {
        // Each exchange is of neighbours, so equal time stamps never pass
        // each other.
        order(0, 1);
        order(1, 2);
        order(0, 1);
    }
}

} // namespace

void SortEventsByTime(CMIDIEvent* events, int count)
{
    if (!events || count < 2)
        return;
    if (count < 4)
    {
        SortFew(events, count);
        return;
    }
    CSorter sorter(events, count);
    sorter.Sort();
}

} // namespace Orrin::Audio::MIDI
