// Stands between the plug-in core and a DSP filter on the block path: passes
// each block to the filter or, while bypassed, the input to the output (the
// dry signal), switching between the two with a short crossfade.
//
// The dry signal is delayed by the filter's latency so that it lines up with
// the processed one; while bypassed the filter keeps running on silence so
// its state decays, and a filter may ask for that tail to be heard on top of
// the dry signal. A filter that handles bypass itself only gets its blocks.
//
// Set up off the audio thread (Setup, SetFadeTime) under the plug-in core's
// set-up locks; SetBypass, Process and ProcessSilence run on the audio
// thread and allocate nothing while blocks stay within the set-up block size
// and the latency does not grow. The manager takes no lock.
#pragma once

#include <cstdint>

#include "audio/dsp/dynamic_audio_stream.h"
#include "audio/dsp/empty_stream.h"
#include "audio/dsp/filter.h"
#include "audio/midi/dummy_midi_target.h"
#include "core/containers/vector_adapters.h"
#include "core/ownership.h"

namespace Orrin::Audio::DSP {

class CFilterBypassManagerBase
{
public:
    // The work streams (the filter's scratch streams while fading or
    // bypassed) belong to the caller and must outlive the manager.
    explicit CFilterBypassManagerBase(CDynamicAudioStreams& workStreams);
    CFilterBypassManagerBase(const CFilterBypassManagerBase&) = delete;
    CFilterBypassManagerBase& operator=(const CFilterBypassManagerBase&) = delete;
    virtual ~CFilterBypassManagerBase() = default;

    // Takes the filter (not owned) with its configuration and latency, sizes
    // every buffer for blocks of up to maximumBlockSize frames and leaves the
    // manager steady in its current bypass state.
    void Setup(IFilter* filter, int maximumBlockSize, double sampleRate);
    void SetFadeTime(double milliseconds);
    // Audio thread, before every block. Fades when a block with frames has
    // passed since the set-up and a fade time is set, else switches at once;
    // a switch during a fade reverses it from the current gain.
    void SetBypass(bool bypassed);
    // Audio thread: a block whose inputs are not all silent.
    void Process(const FilterProcessData& data);
    // Audio thread: a block whose inputs are all silent; true when the filter
    // ran.
    bool ProcessSilence(const FilterProcessData& data);

    int32_t GetLatency() const { return m_latency; }
    // Gain change per frame of a fade: positive towards the filter, negative
    // towards the dry signal, 0 when switches are immediate.
    float GetStep() const { return m_step; }
    bool IsFading() const { return m_steady == 0; }

private:
    void ComputeStep();
    void BecomeSteady();
    // The streams the dry signal is read from for this block: the inputs, or
    // the delay streams when there is latency, mapped onto the main buses.
    const IConstAudioStreams& ComputeDry(const IConstAudioStreams& source, int frames);
    void UpdateDelayStreams(const IConstAudioStreams& source, int frames);
    // The MIDI redirection of a bypassed block; fills `copy` from `data`.
    void PrepareBlockData(const FilterProcessData& data, FilterProcessData& copy);
    // Sizes the first `count` work streams to `frames` without allocating
    // while within the set-up sizes.
    void SizeWorkStreams(int count, int frames);
    // Steady and bypassed: dry signal out, filter on silence, its tail added
    // when it keeps one.
    void ProcessBypassed(const FilterProcessData& copy, const IConstAudioStreams& dry, IAudioStreams& outputs,
                         int frames, bool keepTail);
    // Mixes the dry signal and the work streams into the outputs and moves the
    // gain; the fade ends when it reaches 0 or 1.
    void FinishFade(const IConstAudioStreams& dry, IAudioStreams& outputs, int frames, bool keepTail);
    void CheckLatency();

    bool m_hadAudio = false;
    CDynamicAudioStreams& m_workStreams;
    double m_sampleRate = 0.0;
    int32_t m_steady = 1;
    float m_gain = 0.0f;
    float m_step = 0.0f;
    double m_fadeTime = 0.0;
    bool m_active = true;
    IFilter* m_filter = nullptr;
    CEmptyStreams m_emptyStreams{1, 1};
    CDynamicAudioStreams m_delayStreams;
    Containers::TVectorMapper<IAudioStream, IConstAudioStreams> m_dryMap;
    int32_t m_latency = 0;
    bool m_filterRan = false;

    // Stands for a null stream vector of a block.
    CEmptyStreams m_noStreams{0, 0};
    // What a bypassed MIDI filter sees in place of the block's MIDI.
    CoreUtilities::TCollection<MIDI::CMIDIEvent, MIDI::IConstMIDIEvent, MIDI::IConstMIDIEvents> m_noMIDIEvents;
    CDummyMidiTarget m_dummyMIDITarget;
};

// The manager with its own work streams.
class CFilterBypassManager : public Core::THolder<CDynamicAudioStreams>, public CFilterBypassManagerBase
{
public:
    CFilterBypassManager() : CFilterBypassManagerBase(Get()) {}
};

} // namespace Orrin::Audio::DSP
