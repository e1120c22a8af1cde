// Ring storage of the delay lines. The size is always a power of two (or 0) so
// that a position p wraps to index p & mask; the buffer keeps no read or write
// positions of its own, its users do.
#pragma once

#include <cstdint>

#include "core/containers/vector_views.h"

namespace Orrin::Core {

template <typename T = float>
class TCircularBuffer : public Containers::ICount
{
public:
    TCircularBuffer() = default;
    explicit TCircularBuffer(int count) { SetCount(count); }
    TCircularBuffer(const TCircularBuffer&) = delete;
    TCircularBuffer& operator=(const TCircularBuffer&) = delete;
    ~TCircularBuffer() override { delete[] m_storage; }

    int GetCount() const override { return static_cast<int>(m_count); }

    // Rounds `count` up to a power of two of at least 2 (0 stays 0, and so does
    // a negative count). A new size replaces the storage with new storage whose
    // contents are not initialised; the same size keeps it.
    void SetCount(int count) override
    {
        const uint32_t rounded = RoundUp(count);
        if (rounded == m_count)
            return;
        delete[] m_storage;
        m_storage = rounded ? new T[rounded] : nullptr;
        m_count = rounded;
        m_mask = rounded ? rounded - 1 : 0;
    }

    uint32_t GetMask() const { return m_mask; }
    T* GetStorage() { return m_storage; }
    const T* GetStorage() const { return m_storage; }

    // Position p, wrapped. Not to be called on an empty buffer.
    T& operator[](uint32_t position) { return m_storage[position & m_mask]; }
    const T& operator[](uint32_t position) const { return m_storage[position & m_mask]; }

private:
    static uint32_t RoundUp(int count)
    {
        if (count <= 0)
            return 0;
        uint32_t size = 2;
        while (size < static_cast<uint32_t>(count))
            size <<= 1;
        return size;
    }

    T* m_storage = nullptr;
    uint32_t m_mask = 0;
    uint32_t m_count = 0;
};

} // namespace Orrin::Core
