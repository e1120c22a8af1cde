/*
 * Builds the host-facing instance around the plug-in's filter and keeps buses, formats and
 * parameters in step with it. Construction lays out buses and parameters, connects the adapters to
 * the internals, starts them and only then attaches the listeners. Host formats pass
 * ChangeStreamFormat first and are checked together in Initialize, which picks the filter
 * configuration, sets processing up and sizes the streams. Parameter values go through the
 * adapter's rounding into the SDK's store and from there to the adapter. Scheduled events travel
 * through a queue stamped with set counts, so that a direct set by the host can override them.
 */
#include "shells/au/au_plug.h"

#include <algorithm>
#include <cmath>

#include "audio/dsp/process_info_utils.h"
#include "core/system/module_info.h"
#include "datamodel/values/object_metadata.h"
#include "platform/audiounit/stream_description.h"
#include "platform/corefoundation/cf_string.h"
#include "product/player/player_definition.h"
#include "product/player/player_package.h"
#include "shells/au/io_configuration_rules.h"
#include "shells/au/version_from_text.h"

namespace OrrinExt::AUPlugin {

namespace Utils = Orrin::Audio::DSP::ProcessInfoUtils;
using Orrin::Audio::Plugin::CAudioPluginDefinition;

namespace {

constexpr int kParameterInfoPeriod = 100;
// Room for the MIDI events of an ordinary block; a flood grows the list by
// doubling (20,000 events: four allocations), and the list keeps what it grew
// to for later blocks.
constexpr int32_t kBlockMIDIInputCapacity = 2048;
// Hosts schedule a few events per moving parameter and block.
constexpr size_t kParameterEventCapacity = 1024;

// Judged by the file name of the running executable, not by anything the host says through the
// unit, so the answer is the same for every instance in a process.
bool HostAsksForLayoutTags()
{
    Orrin::System::CModuleInfo executable;
    executable.InitForExecutable();
    return IsLayoutTagsHost(executable.GetFileName());
}

} // namespace

// Static because it runs in the constructor's initializer list, before the internals exist; it
// must not need an instance.
CAudioPluginDefinition CAUPlug::MakeDefinition()
{
    CAudioPluginDefinition definition;
    definition.filter = PluginsFilters::CreatePluginFilter();
    definition.gui = PluginsFilters::CreatePluginGUI();
    definition.productInfo = PluginsFilters::GetPluginProductInfo();
    definition.packageInfo = PluginsFilters::GetPluginPackageInfo();
    definition.packageModulePath = PluginsFilters::GetPackageModulePath();
    definition.defaultOutputDataRate = PluginsFilters::GetDefaultOutputDataRate();
    PluginsFilters::GetPluginOptions(definition.options);
    return definition;
}

// The order matters. CreateElement reads m_layoutTagsHost, so that member is set before
// CreateElements runs, and the internals must exist before the filter can be asked for its buses.
CAUPlug::CAUPlug(AudioComponentInstance instance)
    : AUMIDIEffectBase(instance, false), m_layoutTagsHost(HostAsksForLayoutTags()),
      m_internals(MakeDefinition(), "AU")
{
    // Made now so that the buses can be configured here.
    CreateElements();

    const Orrin::Audio::DSP::IProcessInfo& processInfo = Filter().GetProcessInfo();
    // Bus counts are settled here: BusCountWritable answers false, so the host cannot change them
    // afterwards.
    SetBusCount(kAudioUnitScope_Input, GetInstanceInputBusCount(processInfo));
    SetBusCount(kAudioUnitScope_Output, GetInstanceOutputBusCount(processInfo));

    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    int32_t inputs = 0;
    int32_t outputs = 0;
    GetMainBusChannelCounts(current, inputs, outputs);
    SetElementChannels(kAudioUnitScope_Input, 0, static_cast<UInt32>(inputs));
    SetElementChannels(kAudioUnitScope_Output, 0, static_cast<UInt32>(outputs));
    // Bus 0 got its channels from the main bus counts above, so the loops begin at 1. A
    // configuration bus without an element makes SetElementChannels throw, which ends
    // construction.
    for (int bus = 1; bus < current.GetInputBusses().GetCount(); ++bus)
        SetElementChannels(kAudioUnitScope_Input, static_cast<UInt32>(bus),
                           static_cast<UInt32>(Utils::GetInputBusChannelsCount(current, bus)));
    for (int bus = 1; bus < current.GetOutputBusses().GetCount(); ++bus)
        SetElementChannels(kAudioUnitScope_Output, static_cast<UInt32>(bus),
                           static_cast<UInt32>(Utils::GetOutputBusChannelsCount(current, bus)));

    // In-place rendering needs an input stream for each output stream to overwrite. One bus per
    // side with two streams in and two out qualifies; a second input bus or a mono-to-stereo
    // filter does not.
    SetProcessesInPlace(Inputs().GetNumberOfElements() == 1 && Outputs().GetNumberOfElements() == 1 &&
                        processInfo.GetInputs().GetCount() == processInfo.GetOutputs().GetCount());

    const auto& inputInfos = m_internals.GetInputParamsInfos();
    const auto& outputInfos = m_internals.GetOutputParamsInfos();
    for (int i = 0; i < inputInfos.GetCount(); ++i)
    {
        // One such parameter settles the flag, so the scan stops there. Output parameters are not
        // looked at.
        if (!Orrin::DataModel::IsObjectPersistent(inputInfos.GetItem(i)))
        {
            m_nonPersistentParameter = true;
            break;
        }
    }

    // Host ids run through the inputs first and then the outputs. With 10 inputs and 3 outputs the
    // ids are 0 to 12, and the first output parameter has id 10, the offset passed to its adapters
    // below. Changing this order would change the ids the host sees.
    const auto inputCount = static_cast<AudioUnitParameterID>(inputInfos.GetCount());
    const auto total = inputCount + static_cast<AudioUnitParameterID>(outputInfos.GetCount());
    Globals()->UseIndexedParameters(total);
    m_parameterSnapshot.assign(total, 0.0);

    Orrin::Audio::Plugin::CMIDIController& controller = m_internals.GetMIDIController();
    BuildParamAdapters(m_inputAdapters, instance, kAudioUnitScope_Global, 0, inputInfos,
                       controller.GetInputCCSettings(), 0);
    BuildParamAdapters(m_outputAdapters, instance, kAudioUnitScope_Global, 0, outputInfos,
                       controller.GetOutputCCSettings(), inputCount);
    // The SDK's store holds normalized values while defaults are plain ones, hence the conversion.
    // The lookup result is used unchecked because each id below total belongs to one of the two
    // lists.
    for (AudioUnitParameterID id = 0; id < total; ++id)
    {
        const CAUParamAdapter& adapter = *FindParamAdapter(m_inputAdapters, m_outputAdapters, id);
        Globals()->SetParameter(id, static_cast<AudioUnitParameterValue>(
                                        adapter.ToNormalized(adapter.GetInfo().GetDefault())));
    }

    // The internals receive the addresses of the adapters and the refresh command, so the adapters
    // have to be complete before this call and must stay in place until Shutdown.
    m_internals.Connect(&m_inputAdapters, &m_outputAdapters, nullptr, &m_refreshCommand);
    m_internals.Init();

    // A second pass, because Init may have moved values away from the defaults. The store gets the
    // normalized value, the snapshot the plain one.
    for (AudioUnitParameterID id = 0; id < total; ++id)
    {
        const CAUParamAdapter& adapter = *FindParamAdapter(m_inputAdapters, m_outputAdapters, id);
        const double value = adapter.GetValue();
        Globals()->SetParameter(id, static_cast<AudioUnitParameterValue>(adapter.ToNormalized(value)));
        m_parameterSnapshot[id] = value;
    }

    m_inputStreams.resize(static_cast<size_t>(processInfo.GetInputs().GetCount()));
    m_outputStreams.resize(static_cast<size_t>(processInfo.GetOutputs().GetCount()));
    m_pieceInputStreams.resize(m_inputStreams.size());
    m_pieceOutputStreams.resize(m_outputStreams.size());

    m_midiInEvent.SetSize(3);
    m_midiOutEvent.SetSize(3);
    m_blockMIDIInput.SetCapacity(kBlockMIDIInputCapacity);
    m_parameterSchedule.Reserve(kParameterEventCapacity);
    m_parameterEventQueue.Reserve(kParameterEventCapacity);
    // Until this line the count is 0, so a set arriving during construction skips the array that
    // is not there yet. make_unique starts the counters at zero.
    m_setSerialCount = total;
    m_setSerials = std::make_unique<std::atomic<uint32_t>[]>(total);

    m_channelInfos = BuildSupportedChannelConfigurations(
        processInfo, GetComponentDescription().componentType == kAudioUnitType_MusicDevice,
        PluginsFilters::HasExtraMonoConfiguration());

    if (m_layoutTagsHost)
    {
        // The elements made earlier hold the address of these vectors, not of their contents, so
        // filling them now still reaches the elements.
        m_inputLayoutTags.assign(1, 0);
        m_outputLayoutTags.assign(1, 0);
    }

    // A plug-in without input parameters has no adapter 0 to follow; the destructor repeats the
    // same test.
    if (m_inputAdapters.GetCount() > 0)
        m_inputAdapters.GetAdapter(0).GetValueChangedEvent().AddListener(&m_bypassFollowCommand);
    m_internals.GetIOConfigurationChangedEvent().AddListener(&m_streamResizeCommand);
    // Added last, as the timer thread may run the command from here on and needs a fully built
    // object.
    m_internals.GetTimerProvider().AddTimer(kParameterInfoPeriod, &m_parameterInfoCommand);
}

// Undoes the constructor's registrations before anything is destroyed. The adapters and commands
// are declared after m_internals and so die before it; without the removals and Shutdown, the
// internals could still call into them.
CAUPlug::~CAUPlug()
{
    m_internals.GetTimerProvider().RemoveTimer(&m_parameterInfoCommand, false);
    m_internals.GetIOConfigurationChangedEvent().RemoveListener(&m_streamResizeCommand);
    if (m_inputAdapters.GetCount() > 0)
        m_inputAdapters.GetAdapter(0).GetValueChangedEvent().RemoveListener(&m_bypassFollowCommand);
    m_internals.Shutdown();
    ReleasePresetRecords();
}

void CAUPlug::SetElementChannels(AudioUnitScope scope, AudioUnitElement element, UInt32 channels)
{
    // The cast gives null both for a missing element and for one that is not an input or output,
    // so one test covers both.
    auto* io = dynamic_cast<AUIOElement*>(GetElement(scope, element));
    if (!io)
        throw static_cast<OSStatus>(kAudioUnitErr_InvalidElement);
    AudioStreamBasicDescription format = io->GetStreamFormat();
    // Interleaving is read from the element's own format and handed back, so that only the channel
    // count and the sizes depending on it change.
    AUSDK::ChangeNumberChannels(format, channels, AUSDK::IsInterleaved(format));
    io->SetStreamFormat(format);
}

OSStatus CAUPlug::Version()
{
    // The first instance to ask supplies the text. Initialization of a local static is
    // thread-safe, so instances asking at the same time still compute it once.
    static const auto version = static_cast<OSStatus>(VersionFromText(m_internals.GetProductInfo().GetVersion()));
    return version;
}

OSStatus CAUPlug::Initialize()
{
    const OSStatus status = AUMIDIEffectBase::Initialize();
    if (status != noErr)
        return status;

    // A missing bus counts as 0 channels, so a unit without inputs is compared as 0 in rather than
    // failing.
    const auto channelsOf = [](AUScope& scope, UInt32 element) -> UInt32 {
        const auto* io = dynamic_cast<const AUIOElement*>(scope.GetElement(element));
        return io ? io->NumberChannels() : 0;
    };
    // Compares the main buses alone, and only if pairs were published; further buses are left to
    // ChooseIOConfiguration.
    if (!m_channelInfos.empty() &&
        !IsPublishedChannelPair(m_channelInfos, static_cast<int32_t>(channelsOf(Inputs(), 0)),
                                static_cast<int32_t>(channelsOf(Outputs(), 0))))
        return kAudioUnitErr_FormatNotSupported;

    // One entry per bus: a stereo main input with a mono second bus gives {2, 1}.
    std::vector<UInt32> inputChannels(Inputs().GetNumberOfElements());
    for (UInt32 i = 0; i < inputChannels.size(); ++i)
        inputChannels[i] = channelsOf(Inputs(), i);
    std::vector<UInt32> outputChannels(Outputs().GetNumberOfElements());
    for (UInt32 i = 0; i < outputChannels.size(); ++i)
        outputChannels[i] = channelsOf(Outputs(), i);

    const Orrin::Audio::DSP::IProcessInfo& processInfo = Filter().GetProcessInfo();
    const int32_t index = ChooseIOConfiguration(processInfo, inputChannels, outputChannels, !m_channelInfos.empty());
    if (index < 0)
        return kAudioUnitErr_FormatNotSupported;
    const Orrin::Audio::DSP::IIOConfiguration& chosen = Utils::GetIOConfiguration(processInfo, index);

    Orrin::Audio::DSP::FilterSetupData setup;
    setup.applyDefaults = false;
    // The same maximum sizes the scratch buffers in ResizeStreams; the two must agree, or a full
    // slice would not fit.
    setup.maximumBlockSize = static_cast<int32_t>(GetMaxFramesPerSlice());
    setup.maximumVariations = 1;
    setup.ioConfigurationIndex = index;
    setup.inputChannels = GetConfiguredInputChannels(chosen, Inputs().GetNumberOfElements());
    setup.outputChannels = GetConfiguredOutputChannels(chosen, Outputs().GetNumberOfElements());
    setup.offline = m_offline.load(std::memory_order_relaxed);
    m_internals.SetupProcessing(setup, GetOutput(0)->GetStreamFormat().mSampleRate);

    // Has to follow SetupProcessing, since it reads the configuration that call made current. The
    // change event alone would not do: a larger maximum slice with an unchanged configuration
    // still needs longer scratch buffers.
    ResizeStreams();
    m_latency.store(m_internals.GetBypassManager().GetLatency(), std::memory_order_relaxed);

    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    const auto name = [&current](AUScope& scope, bool input) {
        for (UInt32 i = 0; i < scope.GetNumberOfElements(); ++i)
        {
            // The text is ours to release under the Core Foundation create rule. A name that is
            // not valid UTF-8 gives null, which CFRelease must not receive.
            CFStringRef text = CFStringCreateWithCString(nullptr, GetBusName(current, input, i), kCFStringEncodingUTF8);
            scope.GetElement(i)->SetName(text);
            if (text)
                CFRelease(text);
        }
    };
    name(Inputs(), true);
    name(Outputs(), false);
    return noErr;
}

void CAUPlug::Cleanup()
{
    AUMIDIEffectBase::Cleanup();
}

OSStatus CAUPlug::Reset(AudioUnitScope scope, AudioUnitElement element)
{
    // Resets the whole filter whichever scope and element the host names.
    m_internals.ResetFilter();
    return AUMIDIEffectBase::Reset(scope, element);
}

OSStatus CAUPlug::SetParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                               AudioUnitParameterValue value, UInt32 /*bufferOffsetInFrames*/)
{
    // Raising the count is what overrides earlier events. An event queued at count 4 keeps the 4;
    // after this set the count is 5, and the render drops the event when it takes it from the
    // queue.
    if (scope == kAudioUnitScope_Global && id < m_setSerialCount)
        m_setSerials[id].fetch_add(1, std::memory_order_acq_rel);
    return SetScheduledParameter(id, scope, element, value);
}

uint32_t CAUPlug::SetSerial(AudioUnitScope scope, AudioUnitParameterID id) const
{
    return scope == kAudioUnitScope_Global && id < m_setSerialCount ? m_setSerials[id].load(std::memory_order_acquire)
                                                                     : 0;
}

OSStatus CAUPlug::SetScheduledParameter(AudioUnitParameterID id, AudioUnitScope scope, AudioUnitElement element,
                                        AudioUnitParameterValue value)
{
    // The SDK stores what it is given, and hosts read it back and save it: a
    // value that is no number is refused, any other stored as the plug-in
    // holds it (within the range, on a step).
    if (scope == kAudioUnitScope_Global)
        if (const CAUParamAdapter* adapter = FindParamAdapter(m_inputAdapters, m_outputAdapters, id))
        {
            if (!std::isfinite(value))
                return kAudioUnitErr_InvalidParameterValue;
            // The held value replaces the host's, so the SDK's store and the adapter receive the
            // same number.
            value = adapter->HoldHostValue(value);
        }
    const OSStatus status = AUMIDIEffectBase::SetParameter(id, scope, element, value, 0);
    if (status != noErr)
        return status;
    // Reached only when the SDK accepted the value, so the adapter does not run ahead of what the
    // host reads back.
    PassHostValueToAdapter(m_inputAdapters, m_outputAdapters, scope, id, value);
    return noErr;
}

// The first bad event refuses the whole list. CheckParameterEvent comes before the value test
// because the event type decides which member of the union may be read; a ramp needs both of its
// ends finite.
OSStatus CAUPlug::CheckParameterEvents(const AudioUnitParameterEvent* events, UInt32 count)
{
    for (UInt32 i = 0; i < count; ++i)
    {
        const AudioUnitParameterEvent& event = events[i];
        const OSStatus status = CheckParameterEvent(event);
        if (status != noErr)
            return status;
        const bool finite = event.eventType == kParameterEvent_Immediate
                                ? std::isfinite(event.eventValues.immediate.value)
                                : std::isfinite(event.eventValues.ramp.startValue) &&
                                      std::isfinite(event.eventValues.ramp.endValue);
        if (!finite)
            return kAudioUnitErr_InvalidParameterValue;
    }
    return noErr;
}

OSStatus CAUPlug::ScheduleParameterEvents(const AudioUnitParameterEvent* events, UInt32 count)
{
    // A null list is accepted when the count is 0.
    if (!events && count > 0)
        return kAudio_ParamError;
    // Each item carries the set count of its parameter at the moment of queueing, for the render
    // to compare later.
    const bool taken = m_parameterEventQueue.Push(count, [this, events](size_t i) {
        return CAUParameterEventQueue::Item{events[i], SetSerial(events[i].scope, events[i].parameter)};
    });
    if (!taken)
        return kAudio_MemFullError;
    for (UInt32 i = 0; i < count; ++i)
    {
        const AudioUnitParameterEvent& event = events[i];
        // Goes through SetScheduledParameter, because SetParameter would raise the count just
        // stamped on the queued items. With a frame 0 value and a ramp both stamped 7, the count
        // would become 8 and the render would drop both. It comes after the push, so a full queue
        // changes no value.
        if (event.eventType == kParameterEvent_Immediate && event.eventValues.immediate.bufferOffset == 0)
            SetScheduledParameter(event.parameter, event.scope, event.element, event.eventValues.immediate.value);
    }
    return noErr;
}

UInt32 CAUPlug::SupportedNumChannels(const AUChannelInfo** outInfo)
{
    // The host may pass null to learn the count alone. Without published pairs the pointer is left
    // untouched and the answer is 0. The array remains the instance's own.
    if (outInfo && !m_channelInfos.empty())
        *outInfo = m_channelInfos.data();
    return static_cast<UInt32>(m_channelInfos.size());
}

OSStatus CAUPlug::ChangeStreamFormat(AudioUnitScope scope, AudioUnitElement element,
                                     const AudioStreamBasicDescription& previous,
                                     const AudioStreamBasicDescription& format)
{
    if (scope == kAudioUnitScope_Input || scope == kAudioUnitScope_Output)
    {
        if (!IsChannelCountAccepted(m_channelInfos, Filter().GetCurrentIOConfiguration(),
                                    scope == kAudioUnitScope_Input, element, format.mChannelsPerFrame))
            return kAudioUnitErr_FormatNotSupported;
        // A layout describes a fixed number of channels, so going from 2 to 1 makes it wrong,
        // while a change of sample rate alone keeps it. Other scopes go straight to the SDK.
        if (format.mChannelsPerFrame != previous.mChannelsPerFrame)
            GetIOElement(scope, element)->RemoveAudioChannelLayout();
    }
    return AUMIDIEffectBase::ChangeStreamFormat(scope, element, previous, format);
}

std::unique_ptr<AUElement> CAUPlug::CreateElement(AudioUnitScope scope, AudioUnitElement element)
{
    // Called from CreateElements in the constructor's body, when the tag vectors already exist but
    // are still empty. Scopes other than input and output get the SDK's elements.
    if (m_layoutTagsHost)
    {
        if (scope == kAudioUnitScope_Input)
            return std::make_unique<CAUPlugInputElement>(*this, &m_inputLayoutTags);
        if (scope == kAudioUnitScope_Output)
            return std::make_unique<CAUPlugOutputElement>(*this, &m_outputLayoutTags);
    }
    return AUMIDIEffectBase::CreateElement(scope, element);
}

void CAUPlug::ResizeStreams()
{
    const Orrin::Audio::DSP::IIOConfiguration& current = Filter().GetCurrentIOConfiguration();
    // Counts streams, not buses, and those of the current configuration, which can differ from the
    // totals the constructor used. The piece vectors follow the block's so that one index fits
    // both.
    m_inputStreams.resize(static_cast<size_t>(current.GetInputs().GetCount()));
    m_outputStreams.resize(static_cast<size_t>(current.GetOutputs().GetCount()));
    m_pieceInputStreams.resize(m_inputStreams.size());
    m_pieceOutputStreams.resize(m_outputStreams.size());
    m_outputScratch.resize(m_outputStreams.size());
    // One buffer per output stream, each as long as the largest slice: two streams at 512 frames
    // give two buffers of 512 samples. Added samples start at zero; existing ones keep their
    // values.
    for (std::vector<float>& buffer : m_outputScratch)
        buffer.resize(GetMaxFramesPerSlice(), 0.0f);
}

} // namespace OrrinExt::AUPlugin
