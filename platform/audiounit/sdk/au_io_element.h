// An input or output element: its stream format, its buffer list and the
// buffers behind it, and its channel layout. An element that allocates its own
// buffers (the will-allocate flag, on by default) gets them when the unit
// initializes, sized for the maximum frames per slice; otherwise, or for
// buffers of the host's, the buffer list is pointed elsewhere
// (SetBufferList).
#pragma once

#include <memory>
#include <vector>

#include "platform/audiounit/sdk/au_element.h"

class AUIOElement : public AUElement
{
public:
    explicit AUIOElement(AUBase& audioUnit);

    const AudioStreamBasicDescription& GetStreamFormat() const { return m_format; }
    // Stores the format (the unit has checked it) and reshapes the buffer list
    // and any allocated buffers for it. Not while rendering.
    virtual OSStatus SetStreamFormat(const AudioStreamBasicDescription& format);
    UInt32 NumberChannels() const { return m_format.mChannelsPerFrame; }

    bool WillAllocateBuffer() const { return m_willAllocate; }
    // Takes effect at the next AllocateBuffer.
    void SetWillAllocateBuffer(bool willAllocate) { m_willAllocate = willAllocate; }
    // Own buffers for `maxFrames` frames when the element allocates, else none.
    void AllocateBuffer(UInt32 maxFrames);
    void DeallocateBuffer();

    // Points the buffer list at the element's own buffers, sized for `frames`.
    // Throws kAudioUnitErr_InvalidPropertyValue when the element has no own
    // buffers and kAudioUnitErr_TooManyFramesToProcess when they are too short.
    // Real-time safe.
    AudioBufferList& PrepareBuffer(UInt32 frames);
    // The buffer list with null data, sized for `frames`, for a source that
    // supplies buffers of its own. Real-time safe.
    AudioBufferList& PrepareNullBuffer(UInt32 frames);
    // Points the buffer list at another list's buffers (the host's, or another
    // element's); kAudio_ParamError when it has more buffers than the format
    // has. Real-time safe.
    OSStatus SetBufferList(const AudioBufferList& list);
    AudioBufferList& GetBufferList() { return *m_list; }
    const AudioBufferList& GetBufferList() const { return *m_list; }

    // Channel layouts. By default an element has none: no tags, no layout, and
    // setting one is refused.
    // The number of supported tags, written to outTags when it is not null.
    virtual UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags);
    // The size of the element's layout (0 for none), written to outLayout when
    // it is not null; outWritable tells whether the host may set one.
    virtual UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable);
    // `layout` carries all its descriptions.
    virtual OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout);
    virtual OSStatus RemoveAudioChannelLayout();

private:
    void ReshapeList();

    AudioStreamBasicDescription m_format;
    bool m_willAllocate = true;
    UInt32 m_maxFrames = 0;
    std::vector<Float32> m_samples;
    std::unique_ptr<std::max_align_t[]> m_listStorage;
    AudioBufferList* m_list = nullptr;
    UInt32 m_listCapacity = 0;
};
