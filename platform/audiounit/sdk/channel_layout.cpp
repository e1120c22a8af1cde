/*
 * Stores an AudioChannelLayout, whose description array varies in length, in one zeroed heap
 * block. Both factories size the block with ChannelLayoutByteSize before filling it, and
 * NumberChannels reads the same bytes back as a layout.
 */
#include "platform/audiounit/sdk/channel_layout.h"

#include <bit>
#include <cstddef>
#include <cstring>

namespace AUSDK {

UInt32 ChannelLayoutByteSize(UInt32 descriptions)
{
    const size_t size = offsetof(AudioChannelLayout, mChannelDescriptions) +
                        static_cast<size_t>(descriptions) * sizeof(AudioChannelDescription);
    // With 0 descriptions the sum is only the header, which is less than the struct, so the
    // struct's own size is the floor.
    return static_cast<UInt32>(size < sizeof(AudioChannelLayout) ? sizeof(AudioChannelLayout) : size);
}

// Rounds up to whole max_align_t units, which keeps the block aligned for a layout: with 16-byte
// units, 52 bytes take 4 units while m_size stays 52.
OwnedChannelLayout::OwnedChannelLayout(UInt32 size)
    : m_bytes(new std::max_align_t[(size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)]()),
      m_size(size)
{
}

OwnedChannelLayout OwnedChannelLayout::WithChannels(UInt32 channels)
{
    OwnedChannelLayout layout(ChannelLayoutByteSize(channels));
    auto* data = reinterpret_cast<AudioChannelLayout*>(layout.m_bytes.get());
    data->mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
    data->mNumberChannelDescriptions = channels;
    return layout;
}

OwnedChannelLayout OwnedChannelLayout::CopyOf(const AudioChannelLayout& layout, UInt32 size)
{
    // The header size is tested first because the unsigned subtraction would wrap below it.
    // Dividing the remaining bytes, not multiplying the count, keeps a huge count from
    // overflowing.
    if (size < offsetof(AudioChannelLayout, mChannelDescriptions) ||
        layout.mNumberChannelDescriptions > (size - offsetof(AudioChannelLayout, mChannelDescriptions)) /
                                                sizeof(AudioChannelDescription))
        return {};
    const UInt32 used = ChannelLayoutByteSize(layout.mNumberChannelDescriptions);
    OwnedChannelLayout copy(used);
    // With 0 descriptions `size` may be less than `used`; the bytes not copied stay zero.
    std::memcpy(copy.m_bytes.get(), &layout, used < size ? used : size);
    return copy;
}

UInt32 OwnedChannelLayout::NumberChannels() const
{
    const AudioChannelLayout* layout = Get();
    if (!layout)
        return 0;
    if (layout->mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelDescriptions)
        return layout->mNumberChannelDescriptions;
    if (layout->mChannelLayoutTag == kAudioChannelLayoutTag_UseChannelBitmap)
        return static_cast<UInt32>(std::popcount(layout->mChannelBitmap));
    return AudioChannelLayoutTag_GetNumberOfChannels(layout->mChannelLayoutTag);
}

} // namespace AUSDK
