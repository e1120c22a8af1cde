// Copy, mix, clear, compare, measure and crossfade audio streams.
//
// All of these run on the audio thread: they allocate nothing and call each
// stream's virtual operations once per stream and call, never per sample.
// Sources are read through GetBuffer, destinations written through
// GetWriteBuffer; n is the number of frames, which must not exceed the
// lengths of the streams the samples are read from or written to.
#pragma once

#include "audio/dsp/audio_stream.h"

namespace Orrin::Audio::DSP {

// Copies n frames. A silent source whose length is at least n flags a
// destination of exactly n frames silent instead of writing; a destination of
// stride 0 receives one value; a null source buffer reads as zeros.
void CopyAudioStream(const IAudioStream& source, IAudioStream& destination, int n);
// Stream i to stream i; destinations beyond the sources receive the last source.
void CopyAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);
// Stream i to stream i; destinations beyond the sources are cleared.
void CopyAudioStreamsOrClear(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);
// Adds source samples into destination samples, skipping silent sources;
// destinations beyond the sources receive the last source.
void AddAudioStreams(const IConstAudioStreams& sources, IAudioStreams& destinations, int n);

// Clears n frames: a stream of exactly n frames is flagged silent, otherwise
// the values are zeroed and the stream is no longer flagged silent.
void ClearAudioStream(IAudioStream& stream, int n);
void ClearAudioStreams(IAudioStreams& streams, int n);
// Zeroes the whole stream, then flags it silent.
void SilenceAudioStream(IAudioStream& stream);
void SilenceAudioStreams(IAudioStreams& streams);

// True when every stream is flagged silent or has no sample whose magnitude
// exceeds the threshold; a constant stream is audible from the threshold on.
// NaN is never audible. The host shell asks with 1e-10.
bool AreStreamsSilent(const IConstAudioStreams& streams, float threshold);
// Frames up to and including the last audible sample over all streams (same
// line as AreStreamsSilent).
int GetAudibleLength(const IConstAudioStreams& streams, float threshold);
// The position just after the last sample whose magnitude exceeds the
// threshold, the largest over the streams (constant streams included: only
// above it); 0 for a stream flagged silent or without such a sample.
int GetSignificantLength(const IConstAudioStreams& streams, float threshold);
// Compares n frames; a negative n means the longer length, and an n beyond
// exactly one of the two lengths is unequal.
bool AreAudioStreamsEqual(const IAudioStream& a, const IAudioStream& b, int n = -1);

// Writes from + (to - from) * g into each output (at most `maximum` of them
// when it is not negative), g starting at `gain` for each output and moving
// by `step` per frame within [0, 1]; a missing from or to stream reads as
// zeros. Zero and denormal results are written as 0. `gain` receives the g
// reached; the result is whether the fade is still under way (0 < g < 1).
bool CrossfadeAudioStreams(const IConstAudioStreams& from, const IConstAudioStreams& to, IAudioStreams& outputs,
                           int n, float& gain, int maximum, float step);
// The same over every output with from * (1 - g^2) + to * g: the bypass fade
// from the dry signal into the filter's, which holds the level up better than
// a linear fade where the two are uncorrelated.
bool CrossfadeAudioStreamsSquared(const IConstAudioStreams& from, const IConstAudioStreams& to,
                                  IAudioStreams& outputs, int n, float& gain, float step);

} // namespace Orrin::Audio::DSP
