// The host's transport for one block: tempo, time signature, play state and
// position. Host shells answer it from their host callbacks; a filter may keep
// its own view of it (a cache, a shifted position) behind the same interface.
//
// The queries are not const: an implementation may ask its host lazily and
// remember the answers for the rest of the block. An object is valid for the
// block it was given with only.
#pragma once

#include <cstdint>

namespace Orrin::Audio::DSP {

class ITransportInfo
{
public:
    // Beats per minute.
    virtual double GetBpm() = 0;
    virtual uint32_t GetTimeSigTop() = 0;
    virtual uint32_t GetTimeSigBottom() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsRecording() = 0;
    virtual int64_t GetPositionInSamples() = 0;
    virtual double GetPositionInSeconds() = 0;
    virtual double GetPositionInQuarterNotes() = 0;
    // Start of the current bar, in quarter notes.
    virtual double GetCurrentMeasureDownBeat() = 0;
    // Loop bounds, in quarter notes.
    virtual double GetLoopStart() = 0;
    virtual double GetLoopEnd() = 0;
    // 0 without time code; otherwise the code of the host's frame rate.
    virtual int32_t GetSMPTEFrameRate() = 0;
    // The fraction of a frame.
    virtual double GetSMPTESubframePosition() = 0;
    virtual ~ITransportInfo() = default;
};

} // namespace Orrin::Audio::DSP
