// The Audio Unit instance of the plug-in. It holds the format-independent
// internals (which own the player filter and the skin GUI the player's
// definition callbacks give) and stands them in front of the host: its buses
// and stream formats follow the filter's I/O configurations, its parameters
// are the internals' parameters through one adapter each, and Initialize
// picks the configuration that matches the formats the host set.
//
// The operations are spread over files by concern: construction, buses and
// formats here (au_plug.cpp) with the elements of layout-tag hosts
// (au_plug_elements.cpp); the audio road in au_plug_render.cpp; state,
// presets, properties and parameter descriptions in au_plug_state.cpp.
//
// Threads: construction, Initialize, format changes and destruction come from
// the host's main thread. The stream-resize command runs on the thread that
// raises the internals' configuration-changed event, the parameter-info
// notification on the internals' timer thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <memory>
#include <vector>

#include "audio/dsp/audio_stream.h"
#include "audio/midi/midi_event.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "core/command.h"
#include "core/containers/array.h"
#include "core/containers/item_converters.h"
#include "core/containers/vector_adapters.h"
#include "core/events/notify.h"
#include "core/system/critical_section.h"
#include "platform/audiounit/sdk/au_midi_effect_base.h"
#include "platform/audiounit/sdk/channel_layout.h"
#include "shells/au/au_parameter_event_queue.h"
#include "shells/au/au_parameter_schedule.h"
#include "shells/au/au_params_adapter.h"

namespace OrrinExt::AUPlugin {

class CAUPlug : public AUMIDIEffectBase
{
public:
    // Elements of hosts that ask for channel-layout tags: they answer the
    // instance's tag list and keep a layout of their own that follows the
    // element's channel count.
    template <typename Element>
    class TLayoutElement : public Element
    {
    public:
        TLayoutElement(AUBase& audioUnit, const std::vector<AudioChannelLayoutTag>* tags)
            : Element(audioUnit), m_tags(tags)
        {
        }

        UInt32 GetChannelLayoutTags(AudioChannelLayoutTag* outTags) override;
        UInt32 GetAudioChannelLayout(AudioChannelLayout* outLayout, bool& outWritable) override;
        // Refused with kAudioUnitErr_InvalidPropertyValue when the channel
        // count in the layout's tag is not the element's.
        OSStatus SetAudioChannelLayout(const AudioChannelLayout& layout) override;
        OSStatus RemoveAudioChannelLayout() override;

    private:
        const std::vector<AudioChannelLayoutTag>* m_tags;
        AUSDK::OwnedChannelLayout m_layout;
    };
    using CAUPlugInputElement = TLayoutElement<AUInputElement>;
    using CAUPlugOutputElement = TLayoutElement<AUOutputElement>;

    // Throws kAudioUnitErr_InvalidElement when a bus element is missing.
    explicit CAUPlug(AudioComponentInstance instance);
    ~CAUPlug() override;

    // The product's version text packed, computed once per process.
    OSStatus Version() override;
    // Checks the element formats against the published pairs, chooses the
    // I/O configuration and sets the internals up for it;
    // kAudioUnitErr_FormatNotSupported when no configuration matches.
    OSStatus Initialize() override;
    void Cleanup() override;
    // The filter's reset (under the internals' process lock), then the SDK's.
    OSStatus Reset(AudioUnitScope scope, AudioUnitElement element) override;

    // Stores, then hands the value to the parameter's adapter; events
    // scheduled before it for the parameter are dropped, as the host's later
    // call wins.
    OSStatus SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                          AudioUnitParameterValue value, UInt32 bufferOffsetInFrames) override;

    // Immediate and ramped events of the unit's parameters with values that
    // are numbers.
    OSStatus CheckParameterEvents(const AudioUnitParameterEvent* events, UInt32 count) override;
    // Queued for the render, which honours offsets and ramps; an immediate
    // value at frame 0 is also set at once, so that it reads back.
    // kAudio_MemFullError, taking none, when the queue has no room for all.
    // Any thread: the call and the render never wait for each other.
    OSStatus ScheduleParameterEvents(const AudioUnitParameterEvent* events, UInt32 count) override;

    // The render path (au_plug_render.cpp), on the host's render thread.
    // The first bus pulled in a cycle renders the whole cycle; every bus
    // ends in the internals' block bracket, failures included.
    OSStatus RenderBus(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames) override;
    // The worst block the MIDI input list is sized for: 131,072 events (a
    // 512 KB system-exclusive dump). Past it events are
    // refused with kAudio_MemFullError rather than grow the list without end.
    static constexpr int kBlockMIDIInputLimit = 1 << 17;
    // Queued for the next block.
    OSStatus HandleMidiEvent(UInt8 status, UInt8 channel, UInt8 data1, UInt8 data2, UInt32 inStartFrame) override;
    // Cut into events of four bytes, the last padded with zeros; a message
    // that would pass the limit is refused whole.
    OSStatus HandleSysEx(const UInt8* data, UInt32 length) override;

    bool BusCountWritable(AudioUnitScope) override { return false; }
    bool StreamFormatWritable(AudioUnitScope, AudioUnitElement) override { return !IsInitialized(); }
    UInt32 SupportedNumChannels(const AUChannelInfo** outInfo) override;
    // kAudioUnitErr_FormatNotSupported for a channel count no configuration
    // has; a new channel count drops the element's layout.
    OSStatus ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                const AudioStreamBasicDescription& previous,
                                const AudioStreamBasicDescription& format) override;
    std::unique_ptr<AUElement> CreateElement(AudioUnitScope scope, AudioUnitElement element) override;

    // State and presets (au_plug_state.cpp). The saved state carries the
    // internals' state as XML text under "QNA_PluginState"; state that cannot
    // be written or read is left out without failing the call.
    OSStatus SaveState(CFPropertyListRef* outData) override;
    OSStatus RestoreState(CFPropertyListRef data) override;
    OSStatus GetPresets(CFArrayRef* outData) const override;
    // kAudioUnitErr_InvalidProperty for a number outside the factory presets.
    OSStatus NewFactoryPresetSet(const AUPreset& preset) override;

    // The shell's own properties of the global scope: Cocoa view, value
    // texts, offline render, MIDI output, render context, GUI object.
    OSStatus GetPropertyInfo(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                             UInt32& outDataSize, bool& outWritable) override;
    OSStatus GetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         void* outData) override;
    OSStatus SetProperty(AudioUnitPropertyID id, AudioUnitScope scope, AudioUnitElement element,
                         const void* inData, UInt32 inDataSize) override;

    OSStatus GetParameterInfo(AudioUnitScope scope, AudioUnitParameterID id,
                              AudioUnitParameterInfo& outInfo) override;
    // Seconds at the sample rate of output 0; both throw
    // kAudioUnitErr_InvalidElement without that element.
    Float64 GetLatency() override;
    Float64 GetTailTime() override;
    bool SupportsTail() override { return true; }
    // The SDK's flag, then the bypass parameter, so that the plug-in and its
    // user interface follow the host.
    void SetBypassEffect(bool bypass) override;

    Orrin::Audio::Plugin::CAudioPluginInternals& GetInternals() { return m_internals; }
    CAUParamsAdapter& GetInputAdapters() { return m_inputAdapters; }
    CConstAUParamsAdapter& GetOutputAdapters() { return m_outputAdapters; }
    const std::vector<AUChannelInfo>& GetSupportedChannelConfigurations() const { return m_channelInfos; }
    int GetInputStreamCount() const { return static_cast<int>(m_inputStreams.size()); }
    int GetOutputStreamCount() const { return static_cast<int>(m_outputStreams.size()); }
    int32_t GetLatencySamples() const { return m_latency.load(std::memory_order_relaxed); }

private:
    // The definition the player's callbacks describe, asked in their order.
    static Orrin::Audio::Plugin::CAudioPluginDefinition MakeDefinition();

    Orrin::Audio::DSP::IFilter& Filter() const { return *m_internals.GetFilter(); }
    // Keeps the element's format but for its channel count.
    void SetElementChannels(AudioUnitScope scope, AudioUnitElement element, UInt32 channels);

    // The render path.
    void RenderCycle(UInt32 bus, UInt32 frames);
    void BindInputs(UInt32 frames);
    // False when in-place rendering does not apply or could not be set up.
    bool TakeInputBuffersForOutput(UInt32 bus, UInt32 frames);
    void BindOutputs(UInt32 bus, UInt32 frames);
    void PassInputThrough();
    void FinishRenderedBus(AudioUnitRenderActionFlags& ioActionFlags, UInt32 bus);
    void ProcessBlock(UInt32 frames);
    void SkipBusyBlock(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp, UInt32 bus,
                       UInt32 frames);
    void SilenceBus(AudioUnitRenderActionFlags& ioActionFlags, UInt32 bus);
    // Moves the events host threads queued into the schedule, dropping those
    // a later set overrode.
    void TakeScheduledParameterEvents();
    // Sets every parameter the schedule moves in the piece to its value at the
    // piece's end.
    void SetScheduledValues(UInt32 from, UInt32 to);
    // SetParameter without overriding scheduled events: the schedule's own.
    OSStatus SetScheduledParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                   AudioUnitParameterValue value);
    // The count of host sets of a global parameter, 0 for others.
    uint32_t SetSerial(AudioUnitScope scope, AudioUnitParameterID id) const;
    // The pieces the schedule cuts the block of m_cutBlockFrames into, each
    // after its values; run where the filter runs its block work.
    void ProcessPieces();
    // Frames [from, to) of the block, as a block of their own for the core.
    void ProcessPiece(UInt32 from, UInt32 to, UInt32 frames);
    // The streams of frames [from, to): the block's own for the whole block.
    Orrin::Audio::DSP::CAudioStream* PieceStreams(std::vector<Orrin::Audio::DSP::CAudioStream>& block,
                                                  std::vector<Orrin::Audio::DSP::CAudioStream>& piece,
                                                  UInt32 from, UInt32 to, UInt32 frames);
    // Shows the piece the block MIDI input events before `to` that earlier
    // pieces left, timed from `from`; the last piece takes all that remain.
    void ShowPieceMIDIInput(UInt32 from, UInt32 to, UInt32 frames);
    void TakeBufferedMIDIInput(UInt32 frames);
    // The block's MIDI input in time order (stable for equal times), times
    // past the block on its last frame.
    void ArrangeBlockMIDIInput(UInt32 frames);
    void PublishOutputParameters();
    void SendParameterMIDI();
    // The host's MIDI output at the render time, when it set a callback.
    void SendMIDI(const Orrin::Audio::MIDI::IConstMIDIEvent& event);
    void UpdateLatency(int32_t latency);

    // Commands.
    // Latency and output parameters after the filter's output data changed;
    // run by the internals' timer while the host is not rendering.
    void RefreshLatencyAndOutputs();
    // The SDK's bypass flag after parameter 0.
    void FollowBypass();
    // Streams and scratch buffers for the current configuration.
    void ResizeStreams();
    // Announces the parameters whose display name changed.
    void NotifyParameterInfo();
    // The display name a parameter was given, or null.
    const char* GetCustomParameterName(bool output, int index) const;
    void ReleasePresetRecords() const;

    using CCommand = Orrin::Core::TCommandListener<Orrin::Core::TCommand<CAUPlug>>;

    // Set before the elements are made: a host that asks them for layout
    // tags.
    bool m_layoutTagsHost;
    Orrin::Audio::Plugin::CAudioPluginInternals m_internals;
    std::vector<AUChannelInfo> m_channelInfos;
    std::vector<AudioChannelLayoutTag> m_inputLayoutTags;
    std::vector<AudioChannelLayoutTag> m_outputLayoutTags;
    CAUParamsAdapter m_inputAdapters;
    CConstAUParamsAdapter m_outputAdapters;
    // The buffer of every silent input stream.
    float m_zeroSample = 0.0f;
    // Each parameter's plain value right after construction: the host's
    // default.
    std::vector<double> m_parameterSnapshot;
    std::vector<Orrin::Audio::DSP::CAudioStream> m_inputStreams;
    std::vector<Orrin::Audio::DSP::CAudioStream> m_outputStreams;
    // Views of part of a block, when parameter events cut it into pieces.
    std::vector<Orrin::Audio::DSP::CAudioStream> m_pieceInputStreams;
    std::vector<Orrin::Audio::DSP::CAudioStream> m_pieceOutputStreams;
    // The render's own; host threads reach it through the queue.
    CAUParameterSchedule m_parameterSchedule;
    CAUParameterEventQueue m_parameterEventQueue;
    // Host sets per global parameter, counted so that events scheduled
    // before a set give way to it.
    std::unique_ptr<std::atomic<uint32_t>[]> m_setSerials;
    AudioUnitParameterID m_setSerialCount = 0;
    // Block MIDI input events that earlier pieces of the block took.
    int m_pieceMIDIInputTaken = 0;
    // ProcessPieces as the filter's block work, for a block of
    // m_cutBlockFrames; what it throws is thrown again on the render thread.
    Orrin::Core::TCommand<CAUPlug> m_processPiecesCommand{&CAUPlug::ProcessPieces, this};
    UInt32 m_cutBlockFrames = 0;
    std::exception_ptr m_cutBlockException;
    // The current render cycle was skipped: its other buses are silence too,
    // not what they held from the cycle before.
    bool m_cycleSkipped = false;
    std::vector<std::vector<float>> m_outputScratch;
    AudioTimeStamp m_renderTimeStamp{};
    AudioUnitRenderActionFlags m_renderFlags = 0;
    bool m_inputPulled = false;
    // Publishing the output objects found their lock busy: tried again after
    // the next block.
    bool m_publicationRetry = false;
    AUMIDIOutputCallbackStruct m_midiOutputCallback{};
    // Host events between cycles and the plug-in's own for the block.
    Orrin::Core::Array<Orrin::Audio::MIDI::CMIDIEvent> m_blockMIDIInput{false};
    Orrin::Containers::TConstVectorAdapter<Orrin::Audio::MIDI::CMIDIEvent, Orrin::Audio::MIDI::IConstMIDIEvent,
                                           Orrin::Core::Array<Orrin::Audio::MIDI::CMIDIEvent>,
                                           Orrin::Containers::TIdentityConverter>
        m_blockMIDIInputView{&m_blockMIDIInput};
    Orrin::Audio::MIDI::CMIDIEvent m_midiInEvent;
    Orrin::Audio::MIDI::CMIDIEvent m_midiOutEvent;
    // Samples; written after blocks and by the refresh, read by the host.
    std::atomic<int32_t> m_latency{0};
    std::atomic<int32_t> m_tail{0};
    CCommand m_refreshCommand{&CAUPlug::RefreshLatencyAndOutputs, this};
    CCommand m_bypassFollowCommand{&CAUPlug::FollowBypass, this};
    CCommand m_streamResizeCommand{&CAUPlug::ResizeStreams, this};
    CCommand m_parameterInfoCommand{&CAUPlug::NotifyParameterInfo, this};
    bool m_nonPersistentParameter = false;
    std::atomic<bool> m_offline{false};
    // What the array of the last GetPresets points into; the names are ours.
    mutable std::vector<AUPreset> m_presetRecords;
};

} // namespace OrrinExt::AUPlugin
