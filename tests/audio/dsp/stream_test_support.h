// Test support for the stream functions: a stream that counts every call of
// its virtual operations, and a stream vector over streams the test owns.
#pragma once

#include <algorithm>
#include <array>
#include <initializer_list>
#include <vector>

#include "audio/dsp/audio_stream.h"

namespace Orrin::Audio::DSP::Testing {

// Up to 16 contiguous or strided samples in its own storage, zeroed when
// flagged silent like a view.
class CCountingStream : public IAudioStream
{
public:
    enum EOperation { kGetBuffer, kGetWriteBuffer, kGetLength, kGetStride, kIsSilent, kSetSilent, kOperationCount };

    explicit CCountingStream(int32_t length = 4, int32_t stride = 1) : m_length(length), m_stride(stride) {}
    CCountingStream(std::initializer_list<float> samples) : m_length(static_cast<int32_t>(samples.size()))
    {
        std::copy(samples.begin(), samples.end(), m_samples.begin());
    }

    const float* GetBuffer() const override
    {
        ++m_calls[kGetBuffer];
        return m_samples.data();
    }
    float* GetWriteBuffer() override
    {
        ++m_calls[kGetWriteBuffer];
        m_silent = false;
        return m_samples.data();
    }
    int32_t GetLength() const override
    {
        ++m_calls[kGetLength];
        return m_length;
    }
    int32_t GetStride() const override
    {
        ++m_calls[kGetStride];
        return m_stride;
    }
    bool IsSilent() const override
    {
        ++m_calls[kIsSilent];
        return m_silent;
    }
    void SetSilent(bool silent) override
    {
        ++m_calls[kSetSilent];
        if (silent && !m_silent)
            m_samples.fill(0.0f);
        m_silent = silent;
    }

    int Calls(EOperation operation) const { return m_calls[operation]; }
    int MostCallsOfOneOperation() const { return *std::max_element(m_calls.begin(), m_calls.end()); }
    void ResetCalls() { m_calls.fill(0); }
    float Sample(int index) const { return m_samples[index]; }
    bool Silent() const { return m_silent; }
    void Fill(float value) { m_samples.fill(value); }

private:
    std::array<float, 16> m_samples{};
    int32_t m_length;
    int32_t m_stride = 1;
    bool m_silent = false;
    mutable std::array<int, kOperationCount> m_calls{};
};

// A stream vector over streams owned elsewhere.
class CStreamList : public IAudioStreams
{
public:
    CStreamList() = default;
    CStreamList(std::initializer_list<IAudioStream*> streams) : m_streams(streams) {}

    int GetCount() const override { return static_cast<int>(m_streams.size()); }
    const IAudioStream& GetItem(int index) const override { return *m_streams[index]; }
    IAudioStream& GetItem(int index) override { return *m_streams[index]; }

private:
    std::vector<IAudioStream*> m_streams;
};

} // namespace Orrin::Audio::DSP::Testing
