/*
 * Manages the stream format, the AudioBufferList and the sample memory of an input or output
 * element. The format decides the shape of the list, and AllocateBuffer sizes one block of samples
 * for all channels. The list does not own what it points at: before a render it is aimed at that
 * block, at null data or at another list's buffers. An empty m_samples marks an element without
 * own buffers.
 */
#include "platform/audiounit/sdk/au_io_element.h"

#include <algorithm>
#include <cstddef>

#include "platform/audiounit/sdk/au_exception.h"
#include "platform/audiounit/stream_description.h"

namespace {

constexpr Float64 kDefaultSampleRate = 44100;
constexpr UInt32 kDefaultChannels = 2;

} // namespace

AUIOElement::AUIOElement(AUBase& audioUnit)
    : AUElement(audioUnit), m_format(AUSDK::MakeFloat32Format(kDefaultSampleRate, kDefaultChannels, false))
{
    ReshapeList();
}

OSStatus AUIOElement::SetStreamFormat(const AudioStreamBasicDescription& format)
{
    m_format = format;
    ReshapeList();
    // Existing buffers are sized again for the new channel count, with the frame maximum of the
    // last AllocateBuffer; an element without any stays without.
    if (!m_samples.empty())
        AllocateBuffer(m_maxFrames);
    return noErr;
}

void AUIOElement::ReshapeList()
{
    const UInt32 buffers = AUSDK::NumberBuffers(m_format);
    // The storage only grows: a format with fewer buffers reuses it, and m_listCapacity keeps the
    // larger count.
    if (buffers > m_listCapacity || !m_list)
    {
        // AudioBufferList declares one entry but is followed by as many as needed, so the size is
        // computed by hand and rounded up to whole aligned units. With 8 bytes before the entries
        // and 16 per entry, two buffers take 40 bytes, or three units of 16.
        const size_t bytes = offsetof(AudioBufferList, mBuffers) + buffers * sizeof(AudioBuffer);
        const size_t words = (std::max(bytes, sizeof(AudioBufferList)) + sizeof(std::max_align_t) - 1) /
                             sizeof(std::max_align_t);
        m_listStorage.reset(new std::max_align_t[words]());
        m_list = reinterpret_cast<AudioBufferList*>(m_listStorage.get());
        m_listCapacity = buffers;
    }
    m_list->mNumberBuffers = buffers;
    AudioBuffer* entries = m_list->mBuffers;
    // Null data drops pointers laid out for the previous format; PrepareBuffer sets them again.
    for (UInt32 i = 0; i < buffers; ++i)
        entries[i] = {AUSDK::ChannelsPerBuffer(m_format), 0, nullptr};
}

void AUIOElement::AllocateBuffer(UInt32 maxFrames)
{
    m_maxFrames = maxFrames;
    if (!m_willAllocate)
    {
        DeallocateBuffer();
        return;
    }
    m_samples.assign(static_cast<size_t>(maxFrames) * m_format.mChannelsPerFrame, 0.0f);
}

void AUIOElement::DeallocateBuffer()
{
    // Clearing alone would keep the capacity; shrink_to_fit asks for the memory back.
    m_samples.clear();
    m_samples.shrink_to_fit();
}

AudioBufferList& AUIOElement::PrepareBuffer(UInt32 frames)
{
    if (m_samples.empty())
        throw AUException(kAudioUnitErr_InvalidPropertyValue);
    if (frames > m_maxFrames)
        throw AUException(kAudioUnitErr_TooManyFramesToProcess);
    const UInt32 perBuffer = AUSDK::ChannelsPerBuffer(m_format);
    const UInt32 buffers = AUSDK::NumberBuffers(m_format);
    // Set anew each time, because SetBufferList may have left a different count in the list.
    m_list->mNumberBuffers = buffers;
    AudioBuffer* entries = m_list->mBuffers;
    // Buffers lie m_maxFrames apart, however few frames are asked for. With a maximum of 512, one
    // channel per buffer and 256 frames, buffer 1 starts at sample 512 and each byte size is 256 *
    // 4 = 1024.
    for (UInt32 i = 0; i < buffers; ++i)
        entries[i] = {perBuffer, static_cast<UInt32>(frames * perBuffer * sizeof(Float32)),
                      m_samples.data() + static_cast<size_t>(i) * m_maxFrames * perBuffer};
    return *m_list;
}

AudioBufferList& AUIOElement::PrepareNullBuffer(UInt32 frames)
{
    const UInt32 perBuffer = AUSDK::ChannelsPerBuffer(m_format);
    const UInt32 buffers = AUSDK::NumberBuffers(m_format);
    m_list->mNumberBuffers = buffers;
    AudioBuffer* entries = m_list->mBuffers;
    for (UInt32 i = 0; i < buffers; ++i)
        entries[i] = {perBuffer, static_cast<UInt32>(frames * perBuffer * sizeof(Float32)), nullptr};
    return *m_list;
}

OSStatus AUIOElement::SetBufferList(const AudioBufferList& list)
{
    // Entries past the capacity would be written beyond the list's storage. The loop below copies
    // pointers and sizes, not samples, so the other list's memory must outlive their use here.
    if (list.mNumberBuffers > m_listCapacity)
        return kAudio_ParamError;
    m_list->mNumberBuffers = list.mNumberBuffers;
    const AudioBuffer* from = list.mBuffers;
    AudioBuffer* to = m_list->mBuffers;
    for (UInt32 i = 0; i < list.mNumberBuffers; ++i)
        to[i] = from[i];
    return noErr;
}

UInt32 AUIOElement::GetChannelLayoutTags(AudioChannelLayoutTag*)
{
    return 0;
}

UInt32 AUIOElement::GetAudioChannelLayout(AudioChannelLayout*, bool& outWritable)
{
    outWritable = false;
    return 0;
}

OSStatus AUIOElement::SetAudioChannelLayout(const AudioChannelLayout&)
{
    return kAudioUnitErr_InvalidProperty;
}

OSStatus AUIOElement::RemoveAudioChannelLayout()
{
    return noErr;
}
