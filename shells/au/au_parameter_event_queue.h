// The parameter events host threads hand to the render: a bounded ring that
// any number of threads fill and the render alone drains, without a lock
// either side could lose or wait on. A call's events go in whole or, when the
// ring has no room for all of them, not at all; nothing else refuses them.
//
// Each event carries the serial its parameter's host sets had when it was
// queued, so that a set made after the call wins over it.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

class CAUParameterEventQueue
{
public:
    struct Item
    {
        AudioUnitParameterEvent event;
        uint32_t serial;
    };

    // Allocates; before any other call.
    void Reserve(size_t capacity)
    {
        m_capacity = capacity;
        m_slots = std::make_unique<Slot[]>(capacity);
        for (size_t i = 0; i < capacity; ++i)
            m_slots[i].published.store(UINT64_MAX, std::memory_order_relaxed);
    }
    size_t GetCapacity() const { return m_capacity; }

    // Any thread. Places `count` items made by make(index) in the order of
    // their index; false, placing none, when the ring lacks room for all.
    template <typename Make>
    bool Push(size_t count, Make make)
    {
        uint64_t tail = m_tail.load(std::memory_order_relaxed);
        for (;;)
        {
            const uint64_t head = m_head.load(std::memory_order_acquire);
            if (count > m_capacity || tail - head > m_capacity - count)
                return false;
            if (m_tail.compare_exchange_weak(tail, tail + count, std::memory_order_acq_rel, std::memory_order_relaxed))
                break;
        }
        for (size_t i = 0; i < count; ++i)
        {
            Slot& slot = m_slots[(tail + i) % m_capacity];
            slot.item = make(i);
            slot.published.store(tail + i, std::memory_order_release);
        }
        return true;
    }

    // The render thread. Hands take(item) the items in the order they were
    // placed, while it answers true; stops at the first one a thread is still
    // writing, which the next drain takes.
    template <typename Take>
    void Drain(Take take)
    {
        if (m_capacity == 0)
            return;
        uint64_t head = m_head.load(std::memory_order_relaxed);
        for (;;)
        {
            const Slot& slot = m_slots[head % m_capacity];
            if (slot.published.load(std::memory_order_acquire) != head || !take(slot.item))
                break;
            ++head;
            m_head.store(head, std::memory_order_release);
        }
    }

    // Items placed and not drained; a moment's answer when threads push.
    size_t GetCount() const
    {
        return static_cast<size_t>(m_tail.load(std::memory_order_acquire) - m_head.load(std::memory_order_acquire));
    }

private:
    struct Slot
    {
        Item item{};
        // The position of the item it holds, once written.
        std::atomic<uint64_t> published{0};
    };

    size_t m_capacity = 0;
    std::unique_ptr<Slot[]> m_slots;
    std::atomic<uint64_t> m_head{0};
    std::atomic<uint64_t> m_tail{0};
};

} // namespace OrrinExt::AUPlugin
