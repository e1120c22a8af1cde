/*
 * Byte buffers that grow by doubling, and a list that owns a set of them. Every change of size
 * goes through SetSize, which alone allocates bytes, so Append and CopyFrom allocate only when the
 * capacity is too small.
 */
#include "hosting/sysex_buffer_list.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>

namespace Orrin::Audio::PluginHost {

void CSysExBuffer::SetSize(int32_t size)
{
    size = std::max(size, 0);
    if (size > m_capacity)
    {
        // Geometric growth: a long message arrives four bytes at a time, and
        // growing to the exact size each time would copy it over and over.
        const int64_t grown = std::max<int64_t>(size, std::min<int64_t>(int64_t{m_capacity} * 2, INT32_MAX));
        // From a capacity of 64, a size of 68 allocates 128 bytes and a size of 500 allocates 500.
        auto storage = std::make_unique<uint8_t[]>(static_cast<size_t>(grown));
        if (m_size > 0)
            std::memcpy(storage.get(), m_storage.get(), static_cast<size_t>(m_size));
        m_storage = std::move(storage);
        m_capacity = static_cast<int32_t>(grown);
    }
    m_size = size;
}

void CSysExBuffer::Empty()
{
    if (m_storage)
        std::memset(m_storage.get(), 0, static_cast<size_t>(m_capacity));
    m_size = 0;
}

void CSysExBuffer::Append(const uint8_t* bytes, int32_t count)
{
    // Written as a subtraction because m_size + count could overflow.
    if (!bytes || count <= 0 || m_size > INT32_MAX - count)
        return;
    const int32_t at = m_size;
    SetSize(m_size + count);
    std::memcpy(m_storage.get() + at, bytes, static_cast<size_t>(count));
}

void CSysExBuffer::CopyFrom(const CSysExBuffer& other)
{
    if (&other == this)
        return;
    // With size 0, growing does not first copy old bytes that are about to be overwritten.
    m_size = 0;
    SetSize(other.m_size);
    if (other.m_size > 0)
        std::memcpy(m_storage.get(), other.m_storage.get(), static_cast<size_t>(other.m_size));
}

void CSysExBuffer::Swap(CSysExBuffer& other)
{
    std::swap(m_storage, other.m_storage);
    std::swap(m_capacity, other.m_capacity);
    std::swap(m_size, other.m_size);
}

CSysExBufferList::CSysExBufferList(int count, int32_t bufferCapacity)
{
    count = std::max(count, 0);
    m_buffers.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        m_buffers.push_back(std::make_unique<CSysExBuffer>());
        // The first call allocates, the second keeps that storage at size 0.
        m_buffers.back()->SetSize(bufferCapacity);
        m_buffers.back()->SetSize(0);
    }
}

// A buffer that comes back within the capacity still has its former size and bytes.
void CSysExBufferList::SetCount(int count)
{
    count = std::max(count, 0);
    while (GetCapacity() < count)
        m_buffers.push_back(std::make_unique<CSysExBuffer>());
    m_count = count;
}

} // namespace Orrin::Audio::PluginHost
