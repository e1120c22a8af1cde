// The filter's copy of the host transport, refreshed once per block. It tells
// the filter whether scripts must hear of a change (tempo, signature, play,
// loop or record state, or the host starting or stopping to give a transport;
// the position alone does not count) and stands for the transport towards
// scripts: the cached values, with the position queries forwarded to the
// block's host transport.
//
// Lives in the script host block as long as the filter; audio or script
// thread, one block at a time.
#pragma once

#include <cstdint>

#include "audio/dsp/transport_info.h"
#include "product/filter/korvane_filter_script_types.h"

namespace PluginsFilters {

class CKorvaneFilterScriptTypes::TransportCache : public virtual Orrin::Audio::DSP::ITransportInfo
{
public:
    TransportCache() = default;
    TransportCache(const TransportCache&) = delete;
    TransportCache& operator=(const TransportCache&) = delete;

    // Takes the block's host transport (or null); true when scripts must be
    // told. Allocates nothing.
    bool Update(Orrin::Audio::DSP::ITransportInfo* transport);
    // The block is over: its host transport may go. A script that kept the
    // handle reads the cached values and a position of 0 until the next block;
    // the next Update still compares against this block.
    void EndBlock() { hostTransport = nullptr; }

    double GetBpm() override { return bpm; }
    uint32_t GetTimeSigTop() override { return timeSigTop; }
    uint32_t GetTimeSigBottom() override { return timeSigBottom; }
    bool IsPlaying() override { return isPlaying; }
    bool IsLooping() override { return isLooping; }
    bool IsRecording() override { return isRecording; }
    // Forwarded to the block's host transport; 0 outside a block.
    int64_t GetPositionInSamples() override { return hostTransport ? hostTransport->GetPositionInSamples() : 0; }
    double GetPositionInSeconds() override { return hostTransport ? hostTransport->GetPositionInSeconds() : 0.0; }
    double GetPositionInQuarterNotes() override
    {
        return hostTransport ? hostTransport->GetPositionInQuarterNotes() : 0.0;
    }
    double GetCurrentMeasureDownBeat() override
    {
        return hostTransport ? hostTransport->GetCurrentMeasureDownBeat() : 0.0;
    }
    double GetLoopStart() override { return hostTransport ? hostTransport->GetLoopStart() : 0.0; }
    double GetLoopEnd() override { return hostTransport ? hostTransport->GetLoopEnd() : 0.0; }
    int32_t GetSMPTEFrameRate() override { return hostTransport ? hostTransport->GetSMPTEFrameRate() : 0; }
    double GetSMPTESubframePosition() override
    {
        return hostTransport ? hostTransport->GetSMPTESubframePosition() : 0.0;
    }

    double bpm = 0.0;
    uint32_t timeSigTop = 0;
    uint32_t timeSigBottom = 0;
    bool isPlaying = false;
    bool isLooping = false;
    bool isRecording = false;
    // The cache itself while the host gives a transport, else null: what
    // scripts receive. Bound by address to a script global.
    Orrin::Audio::DSP::ITransportInfo* scriptTransport = nullptr;
    Orrin::Audio::DSP::ITransportInfo* hostTransport = nullptr;

private:
    // Whether the last Update had a host transport; outlives EndBlock.
    bool m_hadTransport = false;
};

} // namespace PluginsFilters
