// An owned, variable-length AudioChannelLayout, for elements that keep a
// layout of their own.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/audiounit/core_audio_types.h"

namespace AUSDK {

// Bytes of a layout with `descriptions` channel descriptions (at least the
// fixed part).
UInt32 ChannelLayoutByteSize(UInt32 descriptions);

class OwnedChannelLayout
{
public:
    // A layout of `channels` channels described one by one, every
    // description zeroed.
    static OwnedChannelLayout WithChannels(UInt32 channels);
    // A copy of `layout`, whose descriptions must lie within `size` bytes;
    // empty when they do not.
    static OwnedChannelLayout CopyOf(const AudioChannelLayout& layout, UInt32 size);

    OwnedChannelLayout() = default;

    bool IsEmpty() const { return !m_bytes; }
    UInt32 Size() const { return m_size; }
    const AudioChannelLayout* Get() const { return reinterpret_cast<const AudioChannelLayout*>(m_bytes.get()); }
    // The channel count the layout stands for: from the tag, else the
    // bitmap's bits or the descriptions.
    UInt32 NumberChannels() const;

private:
    explicit OwnedChannelLayout(UInt32 size);

    std::unique_ptr<std::max_align_t[]> m_bytes;
    UInt32 m_size = 0;
};

} // namespace AUSDK
