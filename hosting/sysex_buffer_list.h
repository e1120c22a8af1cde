// Buffers in which a MIDI target assembles system-exclusive messages that
// arrive in pieces of at most four bytes, until the plug-in has read them at
// the end of the block.
//
// The list keeps its buffers allocated when its count goes down, so the
// targets prepare a few large ones once and reuse them block after block.
// Buffers never move: a message handed to a plug-in stays where it is while
// the list grows, and only a buffer that must hold more than its capacity
// gets new storage (its bytes kept).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Orrin::Audio::PluginHost {

class CSysExBuffer
{
public:
    CSysExBuffer() = default;
    CSysExBuffer(const CSysExBuffer&) = delete;
    CSysExBuffer& operator=(const CSysExBuffer&) = delete;

    int32_t GetSize() const { return m_size; }
    int32_t GetCapacity() const { return m_capacity; }
    uint8_t* GetData() { return m_storage.get(); }
    const uint8_t* GetData() const { return m_storage.get(); }

    // Grows the storage when `size` exceeds the capacity; the bytes stay.
    void SetSize(int32_t size);
    // Size 0, every byte of the storage zeroed.
    void Empty();
    // Appends `count` bytes, growing as SetSize does.
    void Append(const uint8_t* bytes, int32_t count);
    // The other buffer's size and bytes.
    void CopyFrom(const CSysExBuffer& other);
    void Swap(CSysExBuffer& other);

private:
    std::unique_ptr<uint8_t[]> m_storage;
    int32_t m_capacity = 0;
    int32_t m_size = 0;
};

class CSysExBufferList
{
public:
    // `count` buffers of `bufferCapacity` bytes each, then a count of 0: the
    // buffers stay for reuse.
    CSysExBufferList(int count, int32_t bufferCapacity);
    CSysExBufferList(const CSysExBufferList&) = delete;
    CSysExBufferList& operator=(const CSysExBufferList&) = delete;

    int GetCount() const { return m_count; }
    int GetCapacity() const { return static_cast<int>(m_buffers.size()); }
    // Within the capacity only the count changes; beyond it new, empty
    // buffers are added (this allocates).
    void SetCount(int count);

    CSysExBuffer& GetItem(int index) { return *m_buffers[static_cast<size_t>(index)]; }
    const CSysExBuffer& GetItem(int index) const { return *m_buffers[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<CSysExBuffer>> m_buffers;
    int m_count = 0;
};

} // namespace Orrin::Audio::PluginHost
