// One channel of audio as it passes between the host shell, the plug-in core,
// the bypass manager and a filter: 32-bit float samples with a length, a stride
// and a silent flag. A block is a vector of streams, an IConstVector for
// inputs and an IVector for outputs.
//
// Sample i of a stream lies at buffer[i * stride]. A stride of 0 makes a
// constant stream: one value stands for every frame, so writers that honour
// the stride write a single value and readers read it for every frame.
//
// The silent flag carries silence cheaply: a stream flagged silent holds
// zeros, and the stream functions flag destinations silent rather than write
// zeros where a whole stream would be zeroed.
#pragma once

#include <cstdint>

#include "core/containers/vector_views.h"

namespace Orrin::Audio::DSP {

class IAudioStream
{
public:
    // The first sample, for reading; may be null.
    virtual const float* GetBuffer() const = 0;
    // The first sample, for writing; clears the silent flag.
    virtual float* GetWriteBuffer() = 0;
    virtual int32_t GetLength() const = 0;
    // Distance in floats between the samples of consecutive frames.
    virtual int32_t GetStride() const = 0;
    virtual bool IsSilent() const = 0;
    virtual void SetSilent(bool silent) = 0;
    virtual ~IAudioStream() = default;
};

using IConstAudioStreams = Containers::IConstVector<IAudioStream>;
using IAudioStreams = Containers::IVector<IAudioStream>;

// A view over float memory that someone else owns, unless told to own it
// (then deleted with delete[]). Host shells build one per channel and block;
// interleaved host buffers become views with an offset and a stride.
class CAudioStream : public IAudioStream
{
public:
    CAudioStream(float* buffer = nullptr, int32_t length = 0, int32_t offset = 0, int32_t stride = 1,
                 bool ownsBuffer = false);
    // A view that owns its memory is copied into memory of the copy's own,
    // offset included; a view that does not is shared, not owned.
    CAudioStream(const CAudioStream& other);
    CAudioStream& operator=(const CAudioStream&) = delete;
    ~CAudioStream() override;

    const float* GetBuffer() const override;
    float* GetWriteBuffer() override;
    int32_t GetLength() const override { return m_length; }
    int32_t GetStride() const override { return m_stride; }
    bool IsSilent() const override { return m_silent; }
    // Setting the flag zeroes the samples at once; clearing it leaves them.
    void SetSilent(bool silent) override;
    // Points a view that owns nothing at other memory, taking the silent flag
    // as the memory's owner states it: nothing is written. Real-time safe.
    void Bind(float* buffer, int32_t length, int32_t offset, int32_t stride, bool silent);

private:
    float* m_buffer;
    int32_t m_offset;
    int32_t m_length;
    int32_t m_stride;
    bool m_ownsBuffer;
    bool m_silent = false;
};

// An array of views seen as a stream vector. Indexes are not checked.
class CAudioStreams : public IAudioStreams
{
public:
    // `streams` comes from new[]; when owned it is deleted as a whole.
    CAudioStreams(int32_t count, CAudioStream* streams, bool owns);
    CAudioStreams(const CAudioStreams&) = delete;
    CAudioStreams& operator=(const CAudioStreams&) = delete;
    ~CAudioStreams() override;

    int GetCount() const override { return m_count; }
    const IAudioStream& GetItem(int index) const override { return m_streams[index]; }
    IAudioStream& GetItem(int index) override { return m_streams[index]; }

private:
    CAudioStream* m_streams;
    bool m_owns;
    int32_t m_count;
};

} // namespace Orrin::Audio::DSP
