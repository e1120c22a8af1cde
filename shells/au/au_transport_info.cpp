/*
 * Answers questions about the host's transport by calling the host only when a value is first
 * needed. Each getter goes through Ask, which runs CallHost once for its group of values and
 * remembers both the values and whether the call succeeded. Position getters then add the distance
 * given by Moved, so a later piece of a block reads a later position. The two SMPTE getters bypass
 * all this and read the render time stamp directly.
 */
#include "shells/au/au_transport_info.h"

#include <cmath>
#include <limits>

namespace OrrinExt::AUPlugin {

namespace {

// Rounds half away from zero. Hosts hand over floats: a NaN reads as 0 and a
// value beyond the integer's range as its nearest bound, where a plain cast
// would be undefined.
template <typename Int>
Int RoundToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    // The bounds as doubles: the upper one is 2^(bits-1), one past the
    // largest integer.
    const double upper = -static_cast<double>(std::numeric_limits<Int>::min());
    // For int32_t the upper bound is 2147483648.0, so 2147483647.6, which rounds to it, gives
    // 2147483647. Infinities are caught by these two tests as well, which leaves the final cast in
    // range.
    if (rounded >= upper)
        return std::numeric_limits<Int>::max();
    if (rounded < static_cast<double>(std::numeric_limits<Int>::min()))
        return std::numeric_limits<Int>::min();
    return static_cast<Int>(rounded);
}

} // namespace

// Makes no host call yet. The callbacks are copied, while the time stamp is kept by reference.
CAUTransportInfo::CAUTransportInfo(const HostCallbackInfo& hostCallbacks, Float64 sampleRate,
                                   const AudioTimeStamp& renderTimeStamp, UInt32 pieceOffset)
    : m_hostCallbacks(hostCallbacks),
      m_sampleRate(sampleRate),
      m_renderTimeStamp(renderTimeStamp),
      m_pieceOffset(pieceOffset)
{
}

double CAUTransportInfo::Moved()
{
    // Tested first so that an uncut block never calls the host's transport callback just to learn
    // that it has moved by 0.
    if (m_pieceOffset == 0)
        return 0.0;
    // Only a successful answer of "not playing" holds the position still. With an offset of 128, a
    // stopped transport gives 0, while a playing one, a missing callback or a failed call gives
    // 128.
    if (m_hostCallbacks.transportStateProc && Ask(kTransport) && !m_playing)
        return 0.0;
    return static_cast<double>(m_pieceOffset);
}

bool CAUTransportInfo::Ask(EGroup group)
{
    // The acquire pairs with the release store below: a thread that sees the flag set also sees
    // the plain members CallHost wrote before it.
    if (!m_asked[group].load(std::memory_order_acquire))
    {
        Orrin::System::CScopedLock lock(m_lock);
        // Another thread may have asked while this one waited.
        if (!m_asked[group].load(std::memory_order_relaxed))
        {
            // A failed call is remembered too, so the host is not asked again by the next getter.
            // The host runs with the lock held, which keeps two groups from being asked at once.
            m_answered[group] = CallHost(group);
            m_asked[group].store(true, std::memory_order_release);
        }
    }
    return m_answered[group];
}

// Fills one group's members, reading into locals first and storing them only after noErr, so a
// failed call leaves the zero defaults. Called by Ask under the lock.
bool CAUTransportInfo::CallHost(EGroup group)
{
    void* const userData = m_hostCallbacks.hostUserData;
    switch (group)
    {
    case kTempo:
    {
        if (!m_hostCallbacks.beatAndTempoProc)
            return false;
        Float64 beat = 0.0;
        Float64 tempo = 0.0;
        if (m_hostCallbacks.beatAndTempoProc(userData, &beat, &tempo) != noErr)
            return false;
        m_currentBeat = beat;
        m_tempo = tempo;
        return true;
    }
    case kMusicalTime:
    {
        if (!m_hostCallbacks.musicalTimeLocationProc)
            return false;
        UInt32 offsetToNextBeat = 0;
        Float32 numerator = 0.0f;
        UInt32 denominator = 0;
        Float64 downBeat = 0.0;
        if (m_hostCallbacks.musicalTimeLocationProc(userData, &offsetToNextBeat, &numerator, &denominator,
                                                    &downBeat) != noErr)
            return false;
        m_timeSigNumerator = RoundToInteger<int32_t>(numerator);
        m_timeSigDenominator = denominator;
        m_currentMeasureDownBeat = downBeat;
        return true;
    }
    case kTransport:
    {
        if (!m_hostCallbacks.transportStateProc)
            return false;
        Boolean playing = false;
        Boolean changed = false;
        Float64 sample = 0.0;
        Boolean cycling = false;
        Float64 cycleStart = 0.0;
        Float64 cycleEnd = 0.0;
        if (m_hostCallbacks.transportStateProc(userData, &playing, &changed, &sample, &cycling, &cycleStart,
                                               &cycleEnd) != noErr)
            return false;
        m_playing = playing != 0;
        m_looping = cycling != 0;
        // A fractional sample such as 1000.5 is stored as 1001 here.
        m_positionInSamples = RoundToInteger<int64_t>(sample);
        // Seconds from the unrounded position.
        if (m_sampleRate != 0.0)
            m_positionInSeconds = sample / m_sampleRate;
        m_loopStart = cycleStart;
        m_loopEnd = cycleEnd;
        return true;
    }
    default:
        return false;
    }
}

double CAUTransportInfo::GetBpm()
{
    return Ask(kTempo) ? m_tempo : 0.0;
}

uint32_t CAUTransportInfo::GetTimeSigTop()
{
    return Ask(kMusicalTime) ? static_cast<uint32_t>(m_timeSigNumerator) : 0;
}

uint32_t CAUTransportInfo::GetTimeSigBottom()
{
    return Ask(kMusicalTime) ? m_timeSigDenominator : 0;
}

bool CAUTransportInfo::IsPlaying()
{
    return Ask(kTransport) && m_playing;
}

bool CAUTransportInfo::IsLooping()
{
    return Ask(kTransport) && m_looping;
}

bool CAUTransportInfo::IsRecording()
{
    return false;
}

int64_t CAUTransportInfo::GetPositionInSamples()
{
    if (!Ask(kTransport))
        return 0;
    // The offset is unsigned, so the distance is never negative and subtracting it from the
    // maximum below cannot overflow, as adding it to the position could.
    const auto moved = static_cast<int64_t>(Moved());
    // Saturates rather than wraps at the far end of the range.
    return m_positionInSamples > std::numeric_limits<int64_t>::max() - moved ? std::numeric_limits<int64_t>::max()
                                                                             : m_positionInSamples + moved;
}

double CAUTransportInfo::GetPositionInSeconds()
{
    if (!Ask(kTransport))
        return 0.0;
    // With a zero rate CallHost has stored no seconds, so this reads 0.
    return m_sampleRate != 0.0 ? m_positionInSeconds + Moved() / m_sampleRate : m_positionInSeconds;
}

double CAUTransportInfo::GetPositionInQuarterNotes()
{
    if (!Ask(kTempo))
        return 0.0;
    if (m_sampleRate == 0.0 || !std::isfinite(m_tempo))
        return m_currentBeat;
    // Frames to seconds to quarter notes: 24000 frames at 48000 Hz are 0.5 s, which at 120 BPM is
    // 1 quarter note.
    return m_currentBeat + Moved() / m_sampleRate * m_tempo / 60.0;
}

double CAUTransportInfo::GetCurrentMeasureDownBeat()
{
    if (!Ask(kMusicalTime))
        return 0.0;
    // A piece past the next bar line reads that bar's down beat.
    const double bar = m_timeSigDenominator != 0 ? m_timeSigNumerator * 4.0 / m_timeSigDenominator : 0.0;
    // The bar length is in quarter notes, so 6/8 gives 6 * 4 / 8 = 3. A zero or negative length
    // cannot divide the distance below, and an unmoved piece keeps the host's own value.
    if (Moved() == 0.0 || !(bar > 0.0) || !Ask(kTempo))
        return m_currentMeasureDownBeat;
    const double beat = GetPositionInQuarterNotes();
    // In 4/4 with a down beat at 8, a piece at 12.5 is floor(4.5 / 4) = 1 bar further and reads
    // 12.
    const double bars = std::floor((beat - m_currentMeasureDownBeat) / bar);
    if (!std::isfinite(bars) || bars <= 0.0)
        return m_currentMeasureDownBeat;
    return m_currentMeasureDownBeat + bars * bar;
}

double CAUTransportInfo::GetLoopStart()
{
    return Ask(kTransport) ? m_loopStart : 0.0;
}

double CAUTransportInfo::GetLoopEnd()
{
    return Ask(kTransport) ? m_loopEnd : 0.0;
}

// Returns a code and not frames per second: 25 fps gives 2. Drop and non-drop share a code at 60
// and 59.94 but differ at 30 and 29.97. The 0 for 50 fps or an unlisted type is the same as for a
// stamp without SMPTE time.
int32_t CAUTransportInfo::GetSMPTEFrameRate()
{
    if (!(m_renderTimeStamp.mFlags & kAudioTimeStampSMPTETimeValid))
        return 0;
    switch (m_renderTimeStamp.mSMPTETime.mType)
    {
    case kSMPTETimeType24:
        return 1;
    case kSMPTETimeType25:
        return 2;
    case kSMPTETimeType30Drop:
        return 6;
    case kSMPTETimeType30:
        return 5;
    case kSMPTETimeType2997:
        return 3;
    case kSMPTETimeType2997Drop:
        return 4;
    case kSMPTETimeType60:
    case kSMPTETimeType60Drop:
        return 10;
    case kSMPTETimeType5994:
    case kSMPTETimeType5994Drop:
        return 9;
    case kSMPTETimeType2398:
        return 7;
    case kSMPTETimeType50:
    default:
        return 0;
    }
}

double CAUTransportInfo::GetSMPTESubframePosition()
{
    if (!(m_renderTimeStamp.mFlags & kAudioTimeStampSMPTETimeValid))
        return 0.0;
    const SMPTETime& time = m_renderTimeStamp.mSMPTETime;
    if (time.mSubframeDivisor == 0)
        return 0.0;
    // The cast keeps the fraction that integer division would lose: 40 subframes of 80 give 0.5.
    return static_cast<double>(time.mSubframes) / time.mSubframeDivisor;
}

} // namespace OrrinExt::AUPlugin
