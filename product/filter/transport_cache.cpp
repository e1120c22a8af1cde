#include "product/filter/transport_cache.h"

namespace PluginsFilters {

bool CKorvaneFilterScriptTypes::TransportCache::Update(Orrin::Audio::DSP::ITransportInfo* transport)
{
    const bool hadTransport = m_hadTransport;
    m_hadTransport = transport != nullptr;
    scriptTransport = nullptr;
    hostTransport = transport;
    if (!transport)
        return hadTransport;

    const double newBpm = transport->GetBpm();
    const uint32_t newTop = transport->GetTimeSigTop();
    const uint32_t newBottom = transport->GetTimeSigBottom();
    const bool newLooping = transport->IsLooping();
    const bool newPlaying = transport->IsPlaying();
    const bool newRecording = transport->IsRecording();

    // A NaN tempo on either side counts as unchanged, so a host that never
    // knows its tempo does not wake the script on every block.
    const bool sameBpm = !(newBpm < bpm || newBpm > bpm);
    bool changed = true;
    if (hadTransport && sameBpm && newTop == timeSigTop && newBottom == timeSigBottom && newLooping == isLooping &&
        newPlaying == isPlaying && newRecording == isRecording)
        changed = false;
    else
    {
        bpm = newBpm;
        timeSigTop = newTop;
        timeSigBottom = newBottom;
        isLooping = newLooping;
        isPlaying = newPlaying;
        isRecording = newRecording;
    }
    scriptTransport = this;
    return changed;
}

} // namespace PluginsFilters
