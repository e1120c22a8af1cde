// The block processor of a plug-in as a host of plug-ins sees it, whatever
// the plug-in's format, with the two records that carry a processing set-up
// and one block of audio.
//
// Calling order: Setup before the first Process and again whenever the sample
// rate, the block size or the I/O configuration change; Process only between
// StartProcessing and StopProcessing (Setup leaves the processor started);
// SetBypass, IsBypassed, GetLatency and GetTailSize at any time.
#pragma once

#include <cstdint>

#include "audio/dsp/audio_stream.h"
#include "audio/dsp/io_configuration.h"
#include "audio/dsp/process_info.h"
#include "audio/dsp/transport_info.h"
#include "audio/midi/midi_event.h"
#include "audio/midi/midi_target.h"
#include "audio/plugin/plugin_gui_connections.h"
#include "core/containers/vector_views.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::Audio::Plugin {

struct AudioProcessorSetup
{
    // Not read by any processor.
    int32_t reserved0 = 0;
    // Below 1: the caller gives no maximum.
    int32_t maximumBlockSize = 0;
    // Not read by any processor.
    int32_t reserved2 = 0;
    // Into the processor's I/O configurations; negative or past the end lets
    // the processor pick the one that fits the channel counts.
    int32_t ioConfigurationIndex = -1;
    int32_t inputChannels = 0;
    int32_t outputChannels = 0;
    bool offline = false;
};

struct AudioProcessorData
{
    // One channel per stream; any pointer may be null.
    const Containers::IConstVector<DSP::IAudioStream>* inputs = nullptr;
    Containers::IVector<DSP::IAudioStream>* outputs = nullptr;
    int32_t sampleCount = 0;
    // Time stamps in samples from the block start.
    const Containers::IConstVector<MIDI::IConstMIDIEvent>* midiInput = nullptr;
    MIDI::IMIDITarget* midiOutput = nullptr;
    // Not const: a transport may ask its host lazily and keep the answers.
    DSP::ITransportInfo* transport = nullptr;
    bool offline = false;
};

class IAudioProcessor
{
public:
    using IParams = Containers::IVector<DataModel::ICaptureParam>;

    virtual const DSP::IProcessInfo& GetProcessInfo() const = 0;
    // The configuration in use since the last Setup.
    virtual const DSP::IIOConfiguration& GetCurrentIOConfiguration() const = 0;
    // In samples; -1 for infinite or not reported.
    virtual int GetTailSize() const = 0;
    virtual int GetLatency() const = 0;
    // Stops, applies the set-up, allocates, starts again.
    virtual void Setup(const AudioProcessorSetup& setup, double sampleRate) = 0;
    // Nothing when already started.
    virtual void StartProcessing() = 0;
    // Audio thread.
    virtual void Process(const AudioProcessorData& data) = 0;
    // Does nothing in every processor; wrappers forward it.
    virtual void Reserved() = 0;
    // Nothing when already stopped.
    virtual void StopProcessing() = 0;
    // Raises the bypass-changed event when the state changes.
    virtual void SetBypass(bool bypass) = 0;
    virtual bool IsBypassed() const = 0;
    // Null when the processor offers none: callers then poll IsBypassed.
    virtual Core::IEventProvider* GetBypassChangedEventProvider() = 0;
    // Index = the plug-in's parameter index.
    virtual IParams& GetParams() = 0;
    virtual const IParams& GetParams() const = 0;
    // The plug-in's texts as capture objects, or null.
    virtual IInputStrings* GetStrings() = 0;
    virtual const IInputStrings* GetStrings() const = 0;
    // In the units of the parameter's info, without a gesture; an index
    // outside the list is ignored.
    virtual void SetParamValue(int index, double value) = 0;
    virtual ~IAudioProcessor() = default;
};

} // namespace Orrin::Audio::Plugin
