// TCollectionSlots: the slots of a collection's items, each empty until its
// item is built. Items fill the slots from the first: the slots past the last
// one filled (those a spent budget refused) are counted, not stored. Stored,
// 4,000 collections of 65,536 refused slots took 2 GB.
//
// The items are not owned: what Put and Take hand back, the caller deletes.
#pragma once

#include <cstddef>
#include <vector>

namespace Orrin::AppEngine {

template <typename T>
class TCollectionSlots
{
public:
    int GetCount() const { return m_count; }
    // The slots from this index on are empty.
    int GetFilledCount() const { return static_cast<int>(m_items.size()); }

    // `delta` more empty slots when it is 1 or more, else nothing.
    void Grow(int delta)
    {
        if (delta >= 1)
            m_count += delta;
    }
    // `-delta` fewer trailing slots when `delta` is negative, else nothing.
    void Shrink(int delta)
    {
        if (delta >= 0 || -delta > m_count)
            return;
        m_count += delta;
        if (m_items.size() > static_cast<size_t>(m_count))
            m_items.resize(static_cast<size_t>(m_count));
    }

    T* Get(int index) const { return index >= 0 && index < GetFilledCount() ? m_items[index] : nullptr; }
    // Puts `item` in slot `index` (a slot there is) and hands back what it
    // held; an empty slot past the filled ones stays unstored.
    T* Put(int index, T* item)
    {
        if (index < 0 || index >= m_count)
            return item;
        if (index >= GetFilledCount())
        {
            if (item == nullptr)
                return nullptr;
            m_items.resize(static_cast<size_t>(index) + 1, nullptr);
        }
        T* held = m_items[index];
        m_items[index] = item;
        // An item taken from the end leaves the slots after the last filled
        // one unstored.
        while (!m_items.empty() && m_items.back() == nullptr)
            m_items.pop_back();
        return held;
    }
    // Empties the slot and hands its item back; null for an empty slot.
    T* Take(int index) { return Put(index, nullptr); }

private:
    std::vector<T*> m_items;
    int m_count = 0;
};

} // namespace Orrin::AppEngine
