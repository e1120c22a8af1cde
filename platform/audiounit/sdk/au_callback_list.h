// A short list of callback records (render notifications, property listeners)
// that a render thread reads without ever waiting, while other threads add and
// remove records. Writers take a mutex and move a sequence counter around each
// change; a reader copies the records and copies again when the counter moved
// meanwhile (a sequence lock). Records are kept as atomic words and every
// access is sequentially consistent, so a reader that sees any word of a
// change also sees the counter moved: a copy racing a change is retried,
// never torn.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <type_traits>

template <typename Entry, size_t Capacity>
class AUCallbackList
{
    static_assert(std::is_trivially_copyable_v<Entry>);

public:
    using Snapshot = std::array<Entry, Capacity>;

    // False when the list is full.
    bool Add(const Entry& entry)
    {
        std::lock_guard<std::mutex> lock(m_writer);
        const size_t count = m_count.load();
        if (count == Capacity)
            return false;
        BeginChange();
        Store(count, entry);
        m_count.store(count + 1);
        EndChange();
        return true;
    }

    // Removes the first record the predicate accepts; false when none does.
    template <typename Predicate>
    bool Remove(Predicate predicate)
    {
        std::lock_guard<std::mutex> lock(m_writer);
        const size_t count = m_count.load();
        for (size_t i = 0; i < count; ++i)
        {
            if (!predicate(Load(i)))
                continue;
            BeginChange();
            for (size_t j = i + 1; j < count; ++j)
                Store(j - 1, Load(j));
            m_count.store(count - 1);
            EndChange();
            return true;
        }
        return false;
    }

    // Copies the records into `out` and returns their number. Real-time safe.
    size_t Read(Snapshot& out) const
    {
        for (;;)
        {
            const unsigned before = m_sequence.load();
            if (before & 1)
                continue;
            const size_t count = m_count.load();
            for (size_t i = 0; i < count && i < Capacity; ++i)
                out[i] = Load(i);
            if (m_sequence.load() == before)
                return count;
        }
    }

private:
    static constexpr size_t kWords = (sizeof(Entry) + sizeof(uintptr_t) - 1) / sizeof(uintptr_t);

    void BeginChange() { m_sequence.fetch_add(1); }
    void EndChange() { m_sequence.fetch_add(1); }

    void Store(size_t index, const Entry& entry)
    {
        uintptr_t words[kWords] = {};
        std::memcpy(words, &entry, sizeof(Entry));
        for (size_t w = 0; w < kWords; ++w)
            m_slots[index][w].store(words[w]);
    }

    Entry Load(size_t index) const
    {
        uintptr_t words[kWords];
        for (size_t w = 0; w < kWords; ++w)
            words[w] = m_slots[index][w].load();
        Entry entry;
        std::memcpy(&entry, words, sizeof(Entry));
        return entry;
    }

    std::mutex m_writer;
    std::atomic<unsigned> m_sequence{0};
    std::atomic<size_t> m_count{0};
    std::array<std::array<std::atomic<uintptr_t>, kWords>, Capacity> m_slots{};
};
