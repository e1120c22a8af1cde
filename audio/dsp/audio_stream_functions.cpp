/*
 * Copies, adds, clears, measures, compares and crossfades blocks of audio streams, honouring
 * strides and the silent flag. Work on several streams goes through ForEachPair, which matches
 * sources to destinations and hands each pair to CopyTo or AddTo. Asking a stream for its write
 * buffer lowers its silent flag, so the functions settle the cases that need no writing first.
 * Frame counts are not clamped to the stream lengths in the copy, add, clear and fade loops, so
 * the caller must keep them in range.
 */
#include "audio/dsp/audio_stream_functions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace Orrin::Audio::DSP {

namespace {

// What the functions need of a source, read once per stream so that a source
// reused for several destinations is not asked again.
struct CSource
{
    explicit CSource(const IAudioStream& stream)
        : stream(&stream),
          buffer(stream.GetBuffer()),
          length(stream.GetLength()),
          stride(stream.GetStride()),
          silent(stream.IsSilent())
    {
    }

    // Kept only to recognise a stream that is copied onto itself.
    const IAudioStream* stream;
    const float* buffer;
    int32_t length;
    int32_t stride;
    bool silent;
};

inline std::ptrdiff_t At(int i, int32_t stride)
{
    // Widened first: frame 1,500,000,000 at stride 2 is position 3,000,000,000, which doesn't fit
    // in 32 bits.
    return static_cast<std::ptrdiff_t>(i) * stride;
}

void ZeroSamples(float* target, int32_t stride, int count)
{
    if (stride == 1)
        std::fill_n(target, count, 0.0f);
    else
        for (int i = 0; i < count; ++i)
            target[At(i, stride)] = 0.0f;
}

// A null source reads as zeros.
void CopySamples(const float* source, int32_t sourceStride, float* target, int32_t targetStride, int count)
{
    // The contiguous case uses memmove because source and target may overlap. A source stride of 0
    // goes through the loop, which spreads its one value over the target.
    if (!source)
        ZeroSamples(target, targetStride, count);
    else if (sourceStride == 1 && targetStride == 1)
        std::memmove(target, source, sizeof(float) * static_cast<size_t>(count));
    else
        for (int i = 0; i < count; ++i)
            target[At(i, targetStride)] = source[At(i, sourceStride)];
}

void CopyTo(const CSource& source, IAudioStream& destination, int n)
{
    if (source.stream == &destination)
        return;
    const int32_t stride = destination.GetStride();
    // The samples are already in place; leaving before GetWriteBuffer also preserves the
    // destination's silent flag.
    if (destination.GetBuffer() == source.buffer && stride == source.stride)
        return;
    // The flag speaks for the whole stream, so it may replace the copy only when n covers the
    // whole destination. With n at 256 and a destination of 512 frames, the other 256 may hold
    // sound, so samples are written instead.
    if (source.silent && source.length >= n && destination.GetLength() == n)
    {
        destination.SetSilent(true);
        return;
    }
    float* target = destination.GetWriteBuffer();
    // Checked again because a stream may hand out a different pointer for writing than for
    // reading.
    if (!target || (target == source.buffer && stride == source.stride) || n <= 0)
        return;
    // A constant destination has room for one value and takes the source's first frame.
    CopySamples(source.buffer, source.stride, target, stride, stride == 0 ? 1 : n);
}

void AddTo(const CSource& source, IAudioStream& destination, int n)
{
    // Adding silence changes nothing, and returning here keeps a silent destination flagged. A
    // silent destination needs no case of its own: it holds zeros, so the sums below come out
    // right.
    if (source.silent)
        return;
    const int32_t stride = destination.GetStride();
    float* target = destination.GetWriteBuffer();
    if (!target || !source.buffer)
        return;
    // A constant destination holds one value: summing every frame into it
    // would multiply the source by the frame count.
    const int count = stride == 0 ? 1 : n;
    if (stride == 1 && source.stride == 1)
        for (int i = 0; i < count; ++i)
            target[i] += source.buffer[i];
    else
        for (int i = 0; i < count; ++i)
            target[At(i, stride)] += source.buffer[At(i, source.stride)];
}

// Pairs stream i with stream i and, with `extendLast`, every further
// destination with the last source, which is read once for all of them.
// Returns how many destinations had a source of their own.
template <typename Apply>
int ForEachPair(const IConstAudioStreams& sources, IAudioStreams& destinations, bool extendLast, Apply apply)
{
    const int sourceCount = sources.GetCount();
    const int destinationCount = destinations.GetCount();
    // With no sources nothing is applied: CopyAudioStreams then leaves its destinations as they
    // were, while CopyAudioStreamsOrClear clears them all.
    if (sourceCount <= 0)
        return 0;
    const int pairs = std::min(sourceCount, destinationCount);
    int i = 0;
    // Stops short of the last source, which is read once below. Two sources and five destinations:
    // pair 0 is handled here, then source 1 serves destinations 1 to 4 if extending, or only 1 if
    // not, and the result is 2 either way.
    for (; i < pairs && i < sourceCount - 1; ++i)
        apply(CSource(sources.GetItem(i)), destinations.GetItem(i));
    // There are fewer destinations than sources, so the last source isn't needed.
    if (i == pairs)
        return pairs;
    const CSource last(sources.GetItem(i));
    for (const int end = extendLast ? destinationCount : pairs; i < end; ++i)
        apply(last, destinations.GetItem(i));
    return pairs;
}

bool IsDenormalOrZero(float value)
{
    // All exponent bits clear means zero or a denormal of either sign. Infinities and NaN have
    // them all set and don't match.
    return (std::bit_cast<uint32_t>(value) & 0x7F800000u) == 0;
}

} // namespace

void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int n)
{
    if (&source == &destination)
        return;
    CopyTo(CSource(source), destination, n);
}

void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    ForEachPair(sources, destinations, true,
                [n](const CSource& source, IAudioStream& destination) { CopyTo(source, destination, n); });
}

void CopyAudioStreamsOrClear(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    const int pairs = ForEachPair(sources, destinations, false,
                                  [n](const CSource& source, IAudioStream& destination) { CopyTo(source, destination, n); });
    // The pair count is also the index of the first destination without a source: one source and
    // four destinations clears 1 to 3.
    for (int i = pairs; i < destinations.GetCount(); ++i)
        ClearAudioStream(destinations.GetItem(i), n);
}

void AddAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n)
{
    // AddTo asks for the write buffer before it looks at n, so an empty block would lower silent
    // flags for nothing.
    if (n <= 0)
        return;
    ForEachPair(sources, destinations, true,
                [n](const CSource& source, IAudioStream& destination) { AddTo(source, destination, n); });
}

void ClearAudioStream(IAudioStream& stream, int n)
{
    // Clearing the full length is left to the stream, which can do it through its flag. A partial
    // clear writes zeros and leaves the flag down, since the remaining frames may hold sound.
    if (n == stream.GetLength())
    {
        stream.SetSilent(true);
        return;
    }
    if (n <= 0)
        return;
    const int32_t stride = stream.GetStride();
    if (float* target = stream.GetWriteBuffer())
        ZeroSamples(target, stride, stride == 0 ? 1 : n);
}

void ClearAudioStreams(IAudioStreams& streams, int n)
{
    for (int i = 0; i < streams.GetCount(); ++i)
        ClearAudioStream(streams.GetItem(i), n);
}

void SilenceAudioStream(IAudioStream& stream)
{
    const int32_t length = stream.GetLength();
    const int32_t stride = stream.GetStride();
    // Fetching the write buffer lowers the flag, so SetSilent has to come last. Zeros are written
    // here even if the stream was already flagged, a case in which SetSilent alone may write
    // nothing.
    float* target = stream.GetWriteBuffer();
    if (target && length > 0)
        ZeroSamples(target, stride, stride == 0 ? 1 : length);
    stream.SetSilent(true);
}

void SilenceAudioStreams(IAudioStreams& streams)
{
    for (int i = 0; i < streams.GetCount(); ++i)
        SilenceAudioStream(streams.GetItem(i));
}

namespace {

// Frames up to and including the stream's last audible sample. Comparisons are
// written so that NaN is never audible; a constant stream is audible from the
// threshold on, a varying one only above it.
int AudibleLength(const IAudioStream& stream, float threshold, bool constantFromThreshold = true)
{
    if (stream.IsSilent())
        return 0;
    const int32_t length = stream.GetLength();
    if (length <= 0)
        return 0;
    const float* samples = stream.GetBuffer();
    if (!samples)
        return 0;
    const int32_t stride = stream.GetStride();
    if (stride == 0)
    {
        const float magnitude = std::fabs(samples[0]);
        // The two comparisons differ only at the threshold itself: a constant 0.0 with threshold 0
        // is audible for its full length in the first and not at all in the second.
        return (constantFromThreshold ? magnitude >= threshold : magnitude > threshold) ? length : 0;
    }
    // Searching from the end stops at the last audible sample: for 0, 0.9, 0.5, 0 and threshold
    // 0.5 the result is 2, as 0.5 isn't above the threshold.
    for (int i = length - 1; i >= 0; --i)
        if (std::fabs(samples[At(i, stride)]) > threshold)
            return i + 1;
    return 0;
}

} // namespace

bool AreStreamsSilent(const IConstAudioStreams& streams, float threshold)
{
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i)
        if (AudibleLength(streams.GetItem(i), threshold) > 0)
            return false;
    return true;
}

// The longest stream decides, so cutting all of them at the result loses no audible sample.
int GetAudibleLength(const IConstAudioStreams& streams, float threshold)
{
    int result = 0;
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i)
        result = std::max(result, AudibleLength(streams.GetItem(i), threshold));
    return result;
}

// Differs from GetAudibleLength only for constant streams exactly at the threshold, which count as
// length 0 here.
int GetSignificantLength(const IConstAudioStreams& streams, float threshold)
{
    int result = 0;
    const int count = streams.GetCount();
    for (int i = 0; i < count; ++i)
        result = std::max(result, AudibleLength(streams.GetItem(i), threshold, false));
    return result;
}

bool AreAudioStreamsEqual(const IAudioStream& a, const IAudioStream& b, int n)
{
    const int32_t lengthA = a.GetLength();
    const int32_t lengthB = b.GetLength();
    if (n < 0)
        n = std::max(lengthA, lengthB);
    // Streams differ if n reaches past the end of just one. Lengths 100 and 200 with a negative n
    // compare as 200 and differ; with n at 300 both are too short, and the first 100 frames
    // decide.
    if ((n > lengthA) != (n > lengthB))
        return false;
    n = std::min({n, lengthA, lengthB});
    const float* samplesA = a.GetBuffer();
    const float* samplesB = b.GetBuffer();
    const int32_t strideA = a.GetStride();
    const int32_t strideB = b.GetStride();
    if ((samplesA == samplesB && strideA == strideB) || !samplesA || !samplesB || n <= 0)
        return true;
    // NaN is unequal even to itself, so it makes separate buffers differ.
    for (int i = 0; i < n; ++i)
        if (samplesA[At(i, strideA)] != samplesB[At(i, strideB)])
            return false;
    return true;
}

namespace {

// The crossfade loop shared by the linear and the squared fade; `mix` makes an
// output value from a (from), b (to) and the gain.
template <typename Mix>
bool Crossfade(const IConstAudioStreams& from, const IConstAudioStreams& to, IAudioStreams& outputs, int n,
               float& gain, int maximum, float step, Mix mix)
{
    // Stands in for a missing stream or buffer: read with stride 0, it gives silence for every
    // frame.
    static constexpr float kZero = 0.0f;
    int count = outputs.GetCount();
    // A negative maximum means no limit.
    if (maximum >= 0)
        count = std::min(count, maximum);
    const int fromCount = from.GetCount();
    const int toCount = to.GetCount();
    // With no outputs to write, the gain stays as it came in.
    float reached = gain;
    for (int i = 0; i < count; ++i)
    {
        const float* a = &kZero;
        int32_t strideA = 0;
        if (i < fromCount)
        {
            const IAudioStream& stream = from.GetItem(i);
            if (const float* samples = stream.GetBuffer())
            {
                a = samples;
                strideA = stream.GetStride();
            }
        }
        const float* b = &kZero;
        int32_t strideB = 0;
        if (i < toCount)
        {
            const IAudioStream& stream = to.GetItem(i);
            if (const float* samples = stream.GetBuffer())
            {
                b = samples;
                strideB = stream.GetStride();
            }
        }
        IAudioStream& output = outputs.GetItem(i);
        const int32_t strideOut = output.GetStride();
        float* target = output.GetWriteBuffer();
        // Each output starts from the same gain so that all channels fade in step; the caller's
        // value is updated only after the last one.
        float g = gain;
        for (int frame = 0; frame < n; ++frame)
        {
            float value = mix(a[At(frame, strideA)], b[At(frame, strideB)], g);
            // Arithmetic on denormals is slow on many processors, so a fading tail is cut to exact
            // zero before later stages see it.
            if (IsDenormalOrZero(value))
                value = 0.0f;
            // A missing output is skipped but the gain still advances, so the fade ends where it
            // should.
            if (target)
                target[At(frame, strideOut)] = value;
            // From 0.5 with step 0.25, four frames use 0.5, 0.75, 1 and 1. A negative step fades
            // back and stops at 0.
            g = std::clamp(g + step, 0.0f, 1.0f);
        }
        reached = g;
    }
    gain = reached;
    // True while the gain lies strictly between the ends, so the caller can carry it into the next
    // block. A gain still at 0 also gives false.
    return reached > 0.0f && reached < 1.0f;
}

} // namespace

bool CrossfadeAudioStreams(const IConstAudioStreams& from, const IConstAudioStreams& to, IAudioStreams& outputs,
                           int n, float& gain, int maximum, float step)
{
    // The weights sum to 1: at gain 0.25 the result is three quarters of a and one quarter of b.
    return Crossfade(from, to, outputs, n, gain, maximum, step,
                     [](float a, float b, float g) { return a + (b - a) * g; });
}

bool CrossfadeAudioStreamsSquared(const IConstAudioStreams& from, const IConstAudioStreams& to,
                                  IAudioStreams& outputs, int n, float& gain, float step)
{
    // Only the weight of a uses the square, so it falls slowly at first: at gain 0.5 the result is
    // 0.75 of a plus 0.5 of b. The -1 lets the fade cover every output.
    return Crossfade(from, to, outputs, n, gain, -1, step,
                     [](float a, float b, float g) { return a * (1.0f - g * g) + b * g; });
}

} // namespace Orrin::Audio::DSP
