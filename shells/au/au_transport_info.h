// The host's musical position for one block, as the filter and its script
// read it: tempo, time signature, play state, position and loop, asked of the
// host's callbacks lazily, each callback at most once per block and only when
// one of its values is read, plus the time code of the block's render time
// stamp. A piece of a block cut by parameter events reads the positions the
// callbacks give for the block's start moved on by the piece's offset, while
// the transport plays.
//
// One object per block, made on the stack by the block's processing and
// dropped after it; nothing carries over to the next block. The filter may
// read it from its script thread while the render thread waits, so asking a
// group is guarded by a lock and the stored answers are published through
// the group's flags.
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/dsp/transport_info.h"
#include "core/system/critical_section.h"
#include "platform/audiounit/audio_unit_properties.h"

namespace OrrinExt::AUPlugin {

class CAUTransportInfo : public Orrin::Audio::DSP::ITransportInfo
{
public:
    // The host's callbacks as the instance holds them, the sample rate of
    // output 0 and the block's render time stamp; the time stamp must outlive
    // the object; `pieceOffset` is the frame of the block the piece starts at.
    CAUTransportInfo(const HostCallbackInfo& hostCallbacks, Float64 sampleRate, const AudioTimeStamp& renderTimeStamp,
                     UInt32 pieceOffset = 0);
    CAUTransportInfo(const CAUTransportInfo&) = delete;
    CAUTransportInfo& operator=(const CAUTransportInfo&) = delete;

    // A value of a group whose callback is missing or failed reads 0 (false).
    double GetBpm() override;
    // The host's numerator rounded half away from zero, as a signed number
    // carried in the unsigned result (-2.5 reads as -3).
    uint32_t GetTimeSigTop() override;
    uint32_t GetTimeSigBottom() override;
    bool IsPlaying() override;
    bool IsLooping() override;
    // Hosts do not tell: always false.
    bool IsRecording() override;
    int64_t GetPositionInSamples() override;
    double GetPositionInSeconds() override;
    double GetPositionInQuarterNotes() override;
    double GetCurrentMeasureDownBeat() override;
    double GetLoopStart() override;
    double GetLoopEnd() override;
    // From the render time stamp; 0 unless it carries a valid SMPTE time.
    int32_t GetSMPTEFrameRate() override;
    double GetSMPTESubframePosition() override;

private:
    enum EGroup
    {
        kTempo,
        kMusicalTime,
        kTransport,
        kGroupCount
    };

    // True when the group's callback answered successfully in this block.
    bool Ask(EGroup group);
    bool CallHost(EGroup group);
    // The frames the positions move on by: the piece's offset while the
    // transport plays (or the host does not say), else 0.
    double Moved();

    HostCallbackInfo m_hostCallbacks;
    Float64 m_sampleRate;
    const AudioTimeStamp& m_renderTimeStamp;
    UInt32 m_pieceOffset;

    // Per group: asked in this block, and whether the answer was a success.
    // The values are written before `asked` is released.
    std::atomic<bool> m_asked[kGroupCount] = {};
    bool m_answered[kGroupCount] = {};
    Orrin::System::CCriticalSection m_lock;

    double m_currentBeat = 0.0;
    double m_tempo = 0.0;
    int32_t m_timeSigNumerator = 0;
    uint32_t m_timeSigDenominator = 0;
    double m_currentMeasureDownBeat = 0.0;
    bool m_playing = false;
    bool m_looping = false;
    int64_t m_positionInSamples = 0;
    double m_positionInSeconds = 0.0;
    double m_loopStart = 0.0;
    double m_loopEnd = 0.0;
};

} // namespace OrrinExt::AUPlugin
