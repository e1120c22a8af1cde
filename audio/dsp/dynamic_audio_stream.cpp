/*
 * Keeps a sample buffer and its silent flag in step: asking to write drops the flag, and changing
 * the flag zeroes the samples.
 */
#include "audio/dsp/dynamic_audio_stream.h"

#include <algorithm>

namespace Orrin::Audio::DSP {

CDynamicAudioStream::CDynamicAudioStream(const CDynamicAudioStream& other) : IAudioStream()
{
    *this = other;
}

CDynamicAudioStream& CDynamicAudioStream::operator=(const CDynamicAudioStream& other)
{
    if (this != &other)
    {
        m_samples.SetItems(other.m_samples.GetCount(), other.m_samples.GetItems(), true);
        m_silent = other.m_silent;
    }
    return *this;
}

float* CDynamicAudioStream::GetWriteBuffer()
{
    m_silent = false;
    return m_samples.GetItems();
}

void CDynamicAudioStream::SetSilent(bool silent)
{
    // Without this return, clearing an already clear flag would wipe live audio.
    if (silent == m_silent)
        return;
    m_silent = silent;
    Clear();
}

void CDynamicAudioStream::SetLength(int32_t length, bool freeMemory)
{
    // Must precede SetSize, so that only the old samples are zeroed; shrinking keeps the flag.
    if (length > m_samples.GetCount())
        SetSilent(false);
    m_samples.SetSize(length, freeMemory);
}

void CDynamicAudioStream::Clear()
{
    std::fill_n(m_samples.GetItems(), m_samples.GetCount(), 0.0f);
}

} // namespace Orrin::Audio::DSP
