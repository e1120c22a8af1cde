// A stream that owns a growable, contiguous buffer (stride 1): the delay and
// crossfade buffers of the bypass manager. Resized off the audio thread when
// the block size or the latency changes; processing then never allocates.
#pragma once

#include "audio/dsp/audio_stream.h"
#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::DSP {

class CDynamicAudioStream : public IAudioStream
{
public:
    CDynamicAudioStream() = default;
    CDynamicAudioStream(const CDynamicAudioStream& other);
    // Copies the samples and the silent flag; the buffer is reallocated when
    // too small or more than a step too large.
    CDynamicAudioStream& operator=(const CDynamicAudioStream& other);

    // Null while nothing was ever allocated.
    const float* GetBuffer() const override { return m_samples.GetItems(); }
    float* GetWriteBuffer() override;
    int32_t GetLength() const override { return m_samples.GetCount(); }
    int32_t GetStride() const override { return 1; }
    bool IsSilent() const override { return m_silent; }
    // Changing the flag either way zeroes the samples: a stream whose flag is
    // cleared reads zeros until something is written.
    void SetSilent(bool silent) override;

    // Growing first clears the silent flag, so a silent stream is zeroed
    // before it grows. Samples past the old length are not initialised. The
    // memory shrinks only with `freeMemory`, and only when more than a step
    // would be free.
    void SetLength(int32_t length, bool freeMemory = false);
    // Zeroes the samples; the silent flag is left as it is.
    void Clear();

private:
    Core::TDynamicVector<float, Core::CStepGrowthStrategy, Core::TMemoryCopier> m_samples;
    bool m_silent = false;
};

// Resized with Resize: new streams are empty and not silent.
using CDynamicAudioStreams = CoreUtilities::TDynamicCollection<CDynamicAudioStream, IAudioStream>;

} // namespace Orrin::Audio::DSP
