// Constant streams: one value for every frame (stride 0), zero unless someone
// writes into it. The filter base hands a filter a CEmptyStreams as its
// inputs while the real inputs are silent.
#pragma once

#include "audio/dsp/audio_stream.h"

namespace Orrin::Audio::DSP {

class CEmptyStream : public IAudioStream
{
public:
    explicit CEmptyStream(int32_t length = 0) : m_length(length) {}

    const float* GetBuffer() const override { return &m_value; }
    float* GetWriteBuffer() override { return &m_value; }
    int32_t GetLength() const override { return m_length; }
    int32_t GetStride() const override { return 0; }
    bool IsSilent() const override { return m_value == 0.0f; }
    // Silent sets the value to 0; not silent changes nothing.
    void SetSilent(bool silent) override
    {
        if (silent)
            m_value = 0.0f;
    }

    void SetLength(int32_t length) { m_length = length; }

private:
    float m_value = 0.0f;
    int32_t m_length;
};

// `count` items that are all the same embedded stream: what is written into
// one is seen through every one.
class CEmptyStreams : public IAudioStreams
{
public:
    explicit CEmptyStreams(int count = 0, int32_t length = 0) : m_stream(length), m_count(count) {}

    int GetCount() const override { return m_count; }
    const IAudioStream& GetItem(int) const override { return m_stream; }
    IAudioStream& GetItem(int) override { return m_stream; }

    void SetCount(int count) { m_count = count; }
    void SetLength(int32_t length) { m_stream.SetLength(length); }

private:
    CEmptyStream m_stream;
    int m_count;
};

} // namespace Orrin::Audio::DSP
