/*
 * Implements the view over float samples and the array of such views. A view keeps the start of
 * its memory apart from the offset, because delete[] needs the former and the accessors return the
 * sum. Silence is state shared by several methods: SetSilent zeroes samples when it raises the
 * flag, GetWriteBuffer lowers it since the caller may write sound, and Bind takes it as given.
 */
#include "audio/dsp/audio_stream.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Orrin::Audio::DSP {

namespace {

// The floats a copy of an owned view needs. A stride of 0 still has its one
// value at the offset, which length * stride + offset would leave out.
int64_t OwnedFloatCount(int32_t length, int32_t offset, int32_t stride)
{
    if (stride == 0)
        return int64_t{offset} + 1;
    // Widened before multiplying, so a long stream with a large stride doesn't overflow 32 bits.
    return int64_t{length} * stride + offset;
}

} // namespace

CAudioStream::CAudioStream(float* buffer, int32_t length, int32_t offset, int32_t stride, bool ownsBuffer)
    : m_buffer(buffer), m_offset(offset), m_length(length), m_stride(stride), m_ownsBuffer(ownsBuffer)
{
}

CAudioStream::CAudioStream(const CAudioStream& other)
    : IAudioStream(),
      m_buffer(other.m_buffer),
      m_offset(other.m_offset),
      m_length(other.m_length),
      m_stride(other.m_stride),
      m_ownsBuffer(other.m_ownsBuffer),
      m_silent(other.m_silent)
{
    if (!m_ownsBuffer)
        return;
    // The members still name the other view's memory; letting go of it first keeps the early
    // returns below from leaving two owners, which would delete it twice.
    m_buffer = nullptr;
    m_ownsBuffer = false;
    if (!other.GetBuffer())
        return;
    const int64_t count = OwnedFloatCount(m_length, m_offset, m_stride);
    if (count <= 0)
        return;
    m_buffer = new float[static_cast<size_t>(count)];
    std::memcpy(m_buffer, other.m_buffer, sizeof(float) * static_cast<size_t>(count));
    m_ownsBuffer = true;
}

CAudioStream::~CAudioStream()
{
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_buffer = nullptr;
    m_offset = 0;
    m_length = 0;
    m_stride = 1;
    m_ownsBuffer = false;
    m_silent = false;
}

const float* CAudioStream::GetBuffer() const
{
    // A null buffer stays null instead of becoming a bare offset, so callers can test the result.
    return m_buffer ? m_buffer + m_offset : nullptr;
}

float* CAudioStream::GetWriteBuffer()
{
    m_silent = false;
    return m_buffer ? m_buffer + m_offset : nullptr;
}

void CAudioStream::SetSilent(bool silent)
{
    // A raised flag already means zeros, so repeating it costs nothing. This also means that
    // memory bound as silent is not zeroed here and must really hold zeros.
    if (silent == m_silent)
        return;
    m_silent = silent;
    if (!silent || !m_buffer || m_length <= 0)
        return;
    float* samples = m_buffer + m_offset;
    if (m_stride == 0)
        samples[0] = 0.0f;
    else if (m_stride == 1)
        std::fill_n(samples, m_length, 0.0f);
    else
        for (int32_t i = 0; i < m_length; ++i)
            samples[static_cast<std::ptrdiff_t>(i) * m_stride] = 0.0f;
}

void CAudioStream::Bind(float* buffer, int32_t length, int32_t offset, int32_t stride, bool silent)
{
    if (m_ownsBuffer)
        delete[] m_buffer;
    m_ownsBuffer = false;
    m_buffer = buffer;
    m_length = length;
    m_offset = offset;
    m_stride = stride;
    m_silent = silent;
}

// A null array counts as empty, so loops bounded by GetCount never index it.
CAudioStreams::CAudioStreams(int32_t count, CAudioStream* streams, bool owns)
    : m_streams(streams), m_owns(owns), m_count(streams ? count : 0)
{
}

CAudioStreams::~CAudioStreams()
{
    if (m_owns)
        delete[] m_streams;
}

} // namespace Orrin::Audio::DSP
