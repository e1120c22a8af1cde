/*
 * Publishes a plug-in's live values, objects and MIDI mappings in a skin model under fixed "dsp."
 * and "midi." identifiers. One short-lived exposer carries the model, the filter, the listeners
 * and the polling choice through the groups. The usual path is a filter check, a wrapper that
 * turns a getter and setter into a parameter, a description, and a timer proxy that is registered
 * with the model. Changes travel back from the proxies' events to the data listeners. Wrappers and
 * listener connections are handed to the model, while the sources behind them are borrowed and
 * have to outlive it.
 */
#include "audio/plugin/plugin_dsp_objects.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <climits>
#include <memory>

#include "audio/dsp/process_info.h"
#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "audio/midi/midi_cc_setting.h"
#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/cpu_meter.h"
#include "audio/plugin/custom_property_factory.h"
#include "audio/plugin/midi_controller.h"
#include "core/events/callback_helper.h"
#include "core/ownership.h"
#include "core/runtime/dynamic_object.h"
#include "core/serialization/value_serializable.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_object_timer_proxy.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/objects/capture_param_timer_proxy.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/object_metadata.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/param_rounding.h"
#include "datamodel/values/param_value_to_text.h"
#include "datamodel/wrappers/capture_value_wrapper.h"
#include "datamodel/wrappers/default_get_value_converter.h"
#include "datamodel/wrappers/timer_proxy_pause_switch.h"

namespace Orrin::Audio::Plugin {

namespace {

using AppEngine::ISkinModel;
using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::CConstCaptureParamTimerProxy;
using DataModel::Objects::CCaptureParamTimerProxy;
using DataModel::Objects::CParamInfo;
using DataModel::Objects::IConstParamInfo;
using DataModel::Objects::IParamValueToText;

// The model's parameters are doubles. G is the getter's own type, such as int for a MIDI channel
// or bool for a switch, and the converter bridges the two.
template <typename Target, typename G>
using TConstWrapper = DataModel::TConstCaptureValueWrapper<Target, IConstParamInfo, CParamInfo, G,
                                                           DataModel::DefaultGetValueConverter<G, double, G>>;
// The writable counterpart: the getter and the setter both use G, so a value written as a double
// reaches the source in the source's own type.
template <typename Target, typename G>
using TWrapper = DataModel::TCaptureValueWrapper<Target, IConstParamInfo, CParamInfo, G, G,
                                                 DataModel::DefaultGetValueConverter<G, double, G>>;

// Filled by position in the braces at the call sites, so the order of the fields has to stay.
// {"BPM", "bpm", 1, 400, 100, ...} means a range of 1 to 400 with the default 100. The texts are
// borrowed and need to last only for the call to Describe.
struct SParam
{
    const char* label;
    // Null for a value without a unit.
    const char* unit;
    double min;
    double max;
    double defaultValue;
    unsigned type;
};

constexpr unsigned kBoolean = DataModel::Objects::kParamTypeBoolean;
constexpr unsigned kInteger = DataModel::Objects::kParamTypeInteger;
constexpr unsigned kContinuous = DataModel::Objects::kParamTypeContinuous;
// Serves as the upper bound where no real limit is known. It is a double because the bounds in
// SParam are doubles, and an int variable would not be accepted there inside braces.
constexpr double kIntMax = INT_MAX;

// Shows 64 as "64" where the info's own text would show "64.00". The new object belongs to whoever
// receives it: Describe passes it on to the info, and the publishing helpers delete it when
// nothing is published.
IParamValueToText* WholeNumbers()
{
    return new DataModel::Objects::CParamValueToText("%.0f", false, "{value}");
}

// The texts are separated by semicolons and numbered upwards from `first`: "Off;On" from 0 gives 0
// for "Off" and 1 for "On". Ownership of the result passes on as for WholeNumbers.
IParamValueToText* Enumeration(const char* texts, int first)
{
    return new DataModel::Objects::CEnumToText(texts, first);
}

// The info starts as a continuous parameter, whose two-decimal text stays
// when the type changes; `text` (owned) replaces it when given.
void Describe(CParamInfo& info, const SParam& param, IParamValueToText* text = nullptr)
{
    CParamInfo built(kContinuous);
    built.SetName(param.label);
    built.SetUnit(param.unit);
    built.SetMin(param.min);
    built.SetMax(param.max);
    built.SetType(param.type);
    built.SetDefault(param.defaultValue);
    if (text)
        built.SetValueToText(text, true);
    // The info is filled in a separate object and assigned in one step, so nothing set on the
    // target earlier remains.
    info = built;
}

// The five mapping objects of one parameter read in the parameter's units.
void DescribeAs(CParamInfo& info, const IConstParamInfo& parameter, const char* label)
{
    // The copy has to come before the name, which it would otherwise overwrite. Range and unit
    // carry over: for a parameter of 20 to 20000 Hz, the mapping's "min" object also runs from 20
    // to 20000 Hz.
    info = parameter;
    info.SetName(label);
}

// Lives on the stack for one call of ExposePluginDspObjects and owns nothing itself. What has to
// last longer is given to the model, so no published object may keep a pointer to the exposer.
class CExposer
{
public:
    CExposer(ISkinModel& model, const AppEngine::ISkinModelExposure* filter, Core::INotify* dataChanged,
             Core::INotify* trackedChange, bool poll)
        : m_model(model), m_filter(filter), m_dataChanged(dataChanged), m_trackedChange(trackedChange), m_poll(poll),
          m_timer(model.GetTimerProvider())
    {
    }

    // A null filter accepts every identifier. Callers ask before they build a wrapper, since Own
    // gives the wrapper to the model whether or not the model then takes the identifier.
    bool Accepts(const char* id) const { return !m_filter || m_filter->Matches(id); }

    // The adapter gives objects of unrelated types one form in which the model can hold and
    // destroy them. After this call the caller may still use the object but must not delete it.
    template <typename T>
    void Own(T* object)
    {
        m_model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<T>(object));
    }

    void Listen(Core::IEventProvider& event, Core::INotify* listener)
    {
        // The connection belongs to the model and joins the event to the listener, so both have to
        // stay valid for as long as the model keeps it.
        if (listener)
            Own(new CoreUtilities::CCallbackHelper(&event, listener));
    }

    // The flags are independent, so a change can be reported to the data listener alone, to both
    // or to neither. A null listener is skipped by Listen.
    void ListenData(Core::IEventProvider& event, bool data, bool tracked)
    {
        if (data)
            Listen(event, m_dataChanged);
        if (tracked)
            Listen(event, m_trackedChange);
    }

    // The wrapper is owned by the model; a read-only timer proxy over it is
    // registered under the identifier.
    CConstCaptureParamTimerProxy* PublishConst(const char* id, IConstCaptureParam* wrapper, bool alwaysPolled)
    {
        // The proxy below only refers to the wrapper, so the wrapper needs an owner of its own
        // that lasts as long as the proxy.
        Own(wrapper);
        auto* proxy = new CConstCaptureParamTimerProxy(*wrapper, m_timer);
        // A source without a change event passes true here, because it would otherwise go stale
        // when general polling is off.
        proxy->SetPolling(m_poll || alwaysPolled);
        // The cast hands the object over as a timer proxy, not as a plain parameter, which is how
        // PublishPlain registers its wrapper.
        m_model.AddConstParam(id, static_cast<ISkinModel::TConstTimerProxy<double, IConstParamInfo>*>(proxy),
                              m_filter, 1);
        return proxy;
    }

    // The writable form of PublishConst: a write passes through the proxy and the wrapper to the
    // source's setter. Callers use the returned proxy to attach listeners to its change event.
    CCaptureParamTimerProxy* Publish(const char* id, ICaptureParam* wrapper, bool alwaysPolled)
    {
        Own(wrapper);
        auto* proxy = new CCaptureParamTimerProxy(*wrapper, m_timer);
        proxy->SetPolling(m_poll || alwaysPolled);
        m_model.AddParam(id, static_cast<ISkinModel::TTimerProxy<double, IConstParamInfo>*>(proxy), m_filter, 1);
        return proxy;
    }

    // A wrapper registered as it is (it refreshes through its own events).
    void PublishPlain(const char* id, IConstCaptureParam* wrapper)
    {
        m_model.AddConstParam(id, wrapper, m_filter, 1);
    }

    // "<id>.paused" over the proxy's pause flag; `label` null labels it with
    // its own identifier.
    template <typename Proxy>
    void AddPauseSwitch(const char* id, Proxy& proxy, const char* label)
    {
        Core::CCharString name(id);
        name.Append(".paused");
        // The filter is asked about the full name, so "dsp.input3" can be accepted while
        // "dsp.input3.paused" is not, and then no switch is made.
        if (!Accepts(name.GetString()))
            return;
        auto* pauseSwitch = DataModel::NewTimerProxyPauseSwitch(proxy);
        Describe(pauseSwitch->GetWritableInfo(), {label ? label : name.GetString(), nullptr, 0, 1, 0, kBoolean});
        m_model.AddParam(name.GetString(), static_cast<ISkinModel::TPlain<double, IConstParamInfo>*>(pauseSwitch),
                         m_filter, 1);
    }

    ISkinModel& GetModel() { return m_model; }
    System::ITimerProvider* GetTimer() { return m_timer; }
    const AppEngine::ISkinModelExposure* GetFilter() const { return m_filter; }
    Core::INotify* GetDataChanged() const { return m_dataChanged; }
    Core::INotify* GetTrackedChange() const { return m_trackedChange; }
    bool GetPoll() const { return m_poll; }

private:
    ISkinModel& m_model;
    // Borrowed; null means that nothing is filtered out.
    const AppEngine::ISkinModelExposure* m_filter;
    // Either listener may be null, in which case no connection is made for it.
    Core::INotify* m_dataChanged;
    Core::INotify* m_trackedChange;
    // The general choice for parameter proxies. PublishConst and Publish can turn polling on for a
    // single value even when this is false.
    bool m_poll;
    System::ITimerProvider* m_timer;
};

Core::CCharString Format(const char* pattern, int n)
{
    // Room enough for the patterns used here: the longest, "dsp.output_property%d", has 19
    // characters before a number of at most 10 digits. snprintf would cut a longer result instead
    // of writing past the buffer.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, pattern, n);
    return Core::CCharString(buffer);
}

// ---- Processing values

template <typename T>
void PublishConstValue(CExposer& e, const char* id, const Core::TIConstValue<T>* value, const SParam& param,
                       IParamValueToText* text = nullptr)
{
    // The caller has already created the text by the time the value proves to be missing or
    // filtered out, so it is deleted here. Deleting a null text does nothing.
    if (!value || !e.Accepts(id))
    {
        delete text;
        return;
    }
    // The wrapper's target type is not const. It is given a getter and no setter, so the value is
    // not written through it.
    auto* target = const_cast<Core::TIConstValue<T>*>(value);
    auto* wrapper =
        new TConstWrapper<Core::TIConstValue<T>, T>(target, &Core::TIConstValue<T>::GetValue, &target->GetValueChangedEvent());
    Describe(wrapper->GetWritableInfo(), param, text);
    // The value has a change event, so it is polled only when the exposer polls in general.
    e.PublishConst(id, wrapper, false);
}

// The value's getter sits in a virtual base, out of reach of a member
// pointer of the writable interface.
class CIntValueTarget
{
public:
    explicit CIntValueTarget(Core::TIValue<int>& value) : m_value(value) {}
    int Get() const { return m_value.GetValue(); }
    void Set(int value) { m_value.SetValue(value); }

private:
    // Borrowed. The adapter itself is owned by the model, so the value has to outlive the model's
    // use of it.
    Core::TIValue<int>& m_value;
};

// Builds the list for Enumeration, for example "Auto;Stereo (2 in-2 out);1 in-1 out" for one named
// and one unnamed configuration. The order has to match the configuration indices, with "Auto" one
// place ahead of index 0. A name must not contain a semicolon, which would count as a further
// entry and shift those after it.
Core::CCharString IOConfigurationTexts(const DSP::IProcessInfo& processInfo)
{
    Core::CCharString texts("Auto");
    const auto& configurations = processInfo.GetIOConfigurations();
    for (int i = 0; i < configurations.GetCount(); ++i)
    {
        const DSP::IIOConfiguration& configuration = configurations.GetItem(i);
        char counts[64];
        std::snprintf(counts, sizeof counts, "%d in-%d out", configuration.GetInputs().GetCount(),
                      configuration.GetOutputs().GetCount());
        texts.Append(";");
        const char* name = configuration.GetName();
        // A null or empty name falls back to the counts alone, so the entry is still there and the
        // later ones keep their numbers.
        if (name && *name)
        {
            texts.Append(name);
            texts.Append(" (");
            texts.Append(counts);
            texts.Append(")");
        }
        else
            texts.Append(counts);
    }
    return texts;
}

void ExposeProcessingValues(CExposer& e, const IPluginGUIConnections& c)
{
    // The values in this function are optional: a null pointer leaves its identifier out. DBL_MAX
    // stands for no particular upper limit.
    PublishConstValue(e, "dsp.sample_rate", c.GetSampleRate(), {"Sample Rate", "Hz", 0, DBL_MAX, 0, kContinuous});
    PublishConstValue(e, "dsp.max_block_size", c.GetMaxBlockSize(),
                      {"Max Block Size", "samples", 0, DBL_MAX, 0, kContinuous});

    const DSP::IProcessInfo* processInfo = c.GetProcessInfo();
    Core::TIValue<int>* configuration = c.GetIOConfigurationValue();
    // The process info is needed as well as the value, because both the range and the texts come
    // from its list of configurations.
    if (configuration && processInfo && e.Accepts("dsp.audio_io_configuration"))
    {
        const int count = processInfo->GetIOConfigurations().GetCount();
        auto* target = new CIntValueTarget(*configuration);
        // The wrapper keeps a pointer to this adapter after the function has returned, so the
        // adapter goes to the model and not on the stack.
        e.Own(target);
        auto* wrapper = new TWrapper<CIntValueTarget, int>(target, &CIntValueTarget::Get, &CIntValueTarget::Set,
                                                           &configuration->GetValueChangedEvent());
        // Three configurations give the range -1 to 2, where -1 reads "Auto" and 0 is the first
        // configuration; with none, only -1 remains. Subtracting 1.0 makes the bound a double,
        // since an int variable would not be accepted inside the braces. The temporary string
        // lasts until the whole call has returned.
        Describe(wrapper->GetWritableInfo(), {"DSP Audio I/O Config", nullptr, -1, count - 1.0, -1, kInteger},
                 Enumeration(IOConfigurationTexts(*processInfo).GetString(), -1));
        CCaptureParamTimerProxy* proxy = e.Publish("dsp.audio_io_configuration", wrapper, false);
        // Integer, never of type 3: both listeners.
        e.ListenData(proxy->GetValueChangedEvent(), true, true);
    }

    // These bounds hold when there is no process info; otherwise the real counts replace them
    // below.
    double mainInputs = kIntMax;
    double mainOutputs = kIntMax;
    double inputBusses = kIntMax;
    double outputBusses = kIntMax;
    if (processInfo)
    {
        mainInputs = processInfo->GetInputs().GetCount();
        mainOutputs = processInfo->GetOutputs().GetCount();
        // The bus limits are the largest counts over the current layout and the configurations.
        // With 1 input bus now and configurations of 2 and 3, the limit is 3, so the range still
        // fits after a switch to another configuration.
        int mostInputBusses = processInfo->GetInputBusses().GetCount();
        int mostOutputBusses = processInfo->GetOutputBusses().GetCount();
        const auto& configurations = processInfo->GetIOConfigurations();
        for (int i = 0; i < configurations.GetCount(); ++i)
        {
            mostInputBusses = std::max(mostInputBusses, configurations.GetItem(i).GetInputBusses().GetCount());
            mostOutputBusses = std::max(mostOutputBusses, configurations.GetItem(i).GetOutputBusses().GetCount());
        }
        inputBusses = mostInputBusses;
        outputBusses = mostOutputBusses;
    }
    PublishConstValue(e, "dsp.connected_inputs_count", c.GetConnectedInputsCount(),
                      {"Connected Audio Inputs", nullptr, 0, mainInputs, 0, kInteger});
    PublishConstValue(e, "dsp.connected_outputs_count", c.GetConnectedOutputsCount(),
                      {"Connected Audio Outputs", nullptr, 0, mainOutputs, 0, kInteger});
    PublishConstValue(e, "dsp.input_busses_count", c.GetInputBussesCount(),
                      {"Audio Input Busses", nullptr, 0, inputBusses, 0, kInteger});
    PublishConstValue(e, "dsp.output_busses_count", c.GetOutputBussesCount(),
                      {"Audio Output Busses", nullptr, 0, outputBusses, 0, kInteger});
    PublishConstValue(e, "dsp.latency", c.GetLatency(), {"Latency", "spl", 0, kIntMax, 0, kInteger}, WholeNumbers());

    // The filter is asked before the factory, so no state object is created for a model that does
    // not want it. A factory that returns null leaves the identifier out.
    if (ICustomPropertyFactory* factory = c.GetCustomPropertyFactory(); factory && e.Accepts("dsp.state"))
        if (DataModel::Objects::CCaptureCustomProperty* state = factory->CreateCustomProperty())
            e.GetModel().AddProperty("dsp.state", state, e.GetFilter(), 1);
}

// ---- Host engine and transport

template <typename Target, typename G>
void PublishWritable(CExposer& e, const char* id, Target* target, G (Target::*getter)() const,
                     void (Target::*setter)(G), Core::IEventProvider* event, const SParam& param,
                     IParamValueToText* text = nullptr)
{
    // As in PublishConstValue, a text that finds no use is deleted here. The target is not tested:
    // callers pass a pointer they know to be valid, and it has to outlive the wrapper.
    if (!e.Accepts(id))
    {
        delete text;
        return;
    }
    auto* wrapper = new TWrapper<Target, G>(target, getter, setter, event);
    Describe(wrapper->GetWritableInfo(), param, text);
    // Without a change event only polling sees the source move.
    e.Publish(id, wrapper, event == nullptr);
}

void ExposeEngine(CExposer& e, IAudioEngineControl& engine)
{
    if (e.Accepts("dsp.running"))
    {
        // Wrapped with its setter, but published read-only: a skin may not
        // start or stop the engine.
        auto* wrapper = new TWrapper<IAudioEngineControl, bool>(&engine, &IAudioEngineControl::IsRunning,
                                                                &IAudioEngineControl::SetRunning,
                                                                &engine.GetRunningChangedEvent());
        Describe(wrapper->GetWritableInfo(), {"DSP Running", nullptr, 0, 1, 0, kBoolean});
        e.PublishConst("dsp.running", wrapper, false);
    }
    // The four sync settings share this event, so a change to one of them signals all four
    // parameters.
    Core::IEventProvider* sync = &engine.GetSyncChangedEvent();
    using E = IAudioEngineControl;
    PublishWritable<E, bool>(e, "dsp.transport.mtc_sync", &engine, &E::GetMTCSync, &E::SetMTCSync, sync,
                             {"MTC Sync", nullptr, 0, 1, 0, kBoolean});
    PublishWritable<E, bool>(e, "dsp.transport.midiclock_sync", &engine, &E::GetMIDIClockSync, &E::SetMIDIClockSync,
                             sync, {"MIDI Clock Sync", nullptr, 0, 1, 0, kBoolean});
    PublishWritable<E, bool>(e, "dsp.transport.mtc_output", &engine, &E::GetMTCOutput, &E::SetMTCOutput, sync,
                             {"MTC Output", nullptr, 0, 1, 0, kBoolean});
    PublishWritable<E, bool>(e, "dsp.transport.midiclock_output", &engine, &E::GetMIDIClockOutput,
                             &E::SetMIDIClockOutput, sync, {"MIDI Clock Output", nullptr, 0, 1, 0, kBoolean});

    ITransportControl* transport = engine.GetTransportControl();
    // An engine without a transport still gets its running state and sync settings; only the
    // entries below are left out.
    if (!transport)
        return;
    using T = ITransportControl;
    // Published as 0 or 1 with a text for each: 0 reads "Paused" and 1 reads "Playing".
    PublishWritable<T, bool>(e, "dsp.transport.playing", transport, &T::IsPlaying, &T::SetPlaying,
                             &transport->GetPlayingChangedEvent(), {"Play", nullptr, 0, 1, 0, kBoolean},
                             Enumeration("Paused;Playing", 0));
    PublishWritable<T, bool>(e, "dsp.transport.recording", transport, &T::IsRecording, &T::SetRecording,
                             &transport->GetRecordingChangedEvent(), {"Record", nullptr, 0, 1, 0, kBoolean},
                             Enumeration("Off;Recording", 0));
    PublishWritable<T, bool>(e, "dsp.transport.record_on_play", transport, &T::IsRecordOnPlay, &T::SetRecordOnPlay,
                             &transport->GetRecordOnPlayChangedEvent(), {"Record On Play", nullptr, 0, 1, 0, kBoolean},
                             Enumeration("Off;On", 0));
    // The null event makes this value polled even when the exposer does not poll in general. The
    // position is a 64-bit integer shown as a double, which is exact up to 2 to the power of 53
    // samples.
    PublishWritable<T, int64_t>(e, "dsp.transport.position", transport, &T::GetPosition, &T::SetPosition, nullptr,
                                {"Position", "spl", 0, DBL_MAX, 0, kInteger});
    PublishWritable<T, double>(e, "dsp.transport.bpm", transport, &T::GetTempo, &T::SetTempo,
                               &transport->GetTempoChangedEvent(), {"BPM", "bpm", 1, 400, 100, kInteger});
    // Both numbers keep the default 0, below their minimum.
    PublishWritable<T, int>(e, "dsp.transport.timesig.top", transport, &T::GetTimeSignatureTop,
                            &T::SetTimeSignatureTop, &transport->GetTimeSignatureChangedEvent(),
                            {"Time Signature Top", nullptr, 1, 32, 0, kInteger});
    // Top and bottom share one event, so a change from 4/4 to 3/4 signals the bottom number too,
    // although it stays the same.
    PublishWritable<T, int>(e, "dsp.transport.timesig.bottom", transport, &T::GetTimeSignatureBottom,
                            &T::SetTimeSignatureBottom, &transport->GetTimeSignatureChangedEvent(),
                            {"Time Signature Bottom", nullptr, 1, 32, 0, kInteger});
}

void ExposeCpuMeter(CExposer& e, ICpuMeter& meter)
{
    // Both loads differ only in name and getter, so a further reading of the meter needs just
    // another row here. Its getter has to be const and return a double.
    const struct
    {
        const char* id;
        const char* label;
        double (ICpuMeter::*getter)() const;
    } loads[] = {{"dsp.load", "DSP Load", &ICpuMeter::GetCpuLoad}, {"dsp.max_load", "Max DSP Load", &ICpuMeter::GetCpuPeak}};
    for (const auto& load : loads)
    {
        if (!e.Accepts(load.id))
            continue;
        // No change event: always polled.
        auto* wrapper = new TConstWrapper<ICpuMeter, double>(&meter, load.getter);
        Describe(wrapper->GetWritableInfo(), {load.label, nullptr, 0, 4, 0, kContinuous});
        e.PublishConst(load.id, wrapper, true);
    }
}

// ---- The filter's objects

template <typename List, typename Each>
void ForEachItem(CExposer& e, List* list, const char* pattern, Each each)
{
    // A missing list publishes nothing and is not an error.
    if (!list)
        return;
    // The number in the identifier is the item's place in the list, not a count of accepted items.
    // If the filter takes only "dsp.input2", the callback runs once, for the third item, and the
    // name stays "dsp.input2".
    for (int n = 0; n < list->GetCount(); ++n)
    {
        Core::CCharString id = Format(pattern, n);
        // The identifier's text lives only for this turn of the loop, so the callback must not
        // keep the pointer.
        if (e.Accepts(id.GetString()))
            each(id.GetString(), list->GetItem(n));
    }
}

// Writable objects that persist notify both data listeners, and their
// metadata changes do too.
void ListenPersistent(CExposer& e, Core::IEventProvider& event, const DataModel::IConstObjectInfo& info)
{
    const bool persistent = DataModel::IsObjectPersistent(info);
    e.ListenData(event, persistent, persistent);
    // This runs for objects that do not persist as well; only the value listeners above depend on
    // persistence.
    AttachMetadataListeners(e.GetModel(), info, e.GetDataChanged(), e.GetTrackedChange());
}

// Holds the steps that curves, strings and surfaces have in common, while `add` makes the one call
// that differs by type. Callers name T and IInfo themselves, and `add` must register the proxy
// with the model, since nothing here deletes it.
template <typename T, typename IInfo, typename Add>
void ExposeInputObjects(CExposer& e, Containers::IVector<DataModel::TICaptureObjectFactory<T, IInfo>>* list,
                        const char* pattern, Add add)
{
    ForEachItem(e, list, pattern, [&](const char* id, DataModel::TICaptureObjectFactory<T, IInfo>& item) {
        auto* proxy = new DataModel::TCaptureObjectTimerProxy<T, IInfo>(item, e.GetTimer());
        add(id, proxy);
        // The cast goes to the read-only base, the same type that ExposeOutputObjects passes, so
        // both directions share one form of the switch.
        e.AddPauseSwitch(id, static_cast<DataModel::TConstCaptureObjectTimerProxy<T, IInfo>&>(*proxy), nullptr);
        ListenPersistent(e, proxy->GetValueChangedEvent(), proxy->GetObjectInfo());
    });
}

// The read-only counterpart of ExposeInputObjects. It attaches no data listeners, so an output
// that moves during processing is not reported as changed data.
template <typename T, typename IInfo, typename Add>
void ExposeOutputObjects(CExposer& e, Containers::IVector<DataModel::TIConstCaptureObjectFactory<T, IInfo>>* list,
                         const char* pattern, Add add)
{
    ForEachItem(e, list, pattern, [&](const char* id, DataModel::TIConstCaptureObjectFactory<T, IInfo>& item) {
        auto* proxy = new DataModel::TConstCaptureObjectTimerProxy<T, IInfo>(item, e.GetTimer());
        add(id, proxy);
        e.AddPauseSwitch(id, *proxy, nullptr);
    });
}

void ExposeOutputParams(CExposer& e, const IOutputParams* list, const char* pattern)
{
    ForEachItem(e, list, pattern, [&](const char* id, const IConstCaptureParam& item) {
        auto* proxy = new CConstCaptureParamTimerProxy(item, e.GetTimer());
        proxy->SetPolling(e.GetPoll());
        e.GetModel().AddConstParam(id, static_cast<ISkinModel::TConstTimerProxy<double, IConstParamInfo>*>(proxy),
                                   e.GetFilter(), 1);
        // Passing the identifier as the label names the switch after its parameter:
        // "dsp.output2.paused" is labelled "dsp.output2". The inputs pass null, so theirs is
        // labelled with the full "dsp.input2.paused".
        e.AddPauseSwitch(id, *proxy, id);
    });
}

void ExposeFilterObjects(CExposer& e, const IPluginGUIConnections& c)
{
    using namespace DataModel::Objects;
    ISkinModel& m = e.GetModel();
    const AppEngine::ISkinModelExposure* f = e.GetFilter();

    ForEachItem(e, c.GetInputParams(), "dsp.input%d", [&](const char* id, ICaptureParam& item) {
        // The item is already a parameter, so the proxy reads it directly and needs no wrapper or
        // description of its own.
        auto* proxy = new CCaptureParamTimerProxy(item, e.GetTimer());
        proxy->SetPolling(e.GetPoll());
        m.AddParam(id, static_cast<ISkinModel::TTimerProxy<double, IConstParamInfo>*>(proxy), f, 1);
        e.AddPauseSwitch(id, static_cast<CConstCaptureParamTimerProxy&>(*proxy), nullptr);
        const bool persistent = DataModel::IsObjectPersistent(proxy->GetObjectInfo());
        // A persistent parameter of the boolean-like type tells the data listener only, any other
        // persistent one tells both listeners, and one that does not persist tells neither.
        e.ListenData(proxy->GetValueChangedEvent(), persistent,
                     persistent && proxy->GetInfo().GetType() != DataModel::Objects::kParamTypeBooleanLike);
        AttachMetadataListeners(m, proxy->GetObjectInfo(), e.GetDataChanged(), e.GetTrackedChange());
    });
    ExposeOutputParams(e, c.GetOutputParams(), "dsp.output%d");
    ExposeOutputParams(e, c.GetPrivateOutputParams(), "dsp.private_output%d");

    using Fn = ISkinModel::Function;
    using BFn = ISkinModel::BinaryFunction;
    using PV = ISkinModel::PropertyValue;
    using CurveInfo = ISkinModel::CurveInfo;
    using StringInfo = ISkinModel::StringInfo;
    using SurfaceInfo = ISkinModel::SurfaceInfo;
    using PropertyInfo = ISkinModel::PropertyInfo;

    // The callbacks here capture locals by reference. That works because ForEachItem calls them
    // before it returns and does not store them.
    ExposeInputObjects<Fn, CurveInfo>(e, c.GetInputCurves(), "dsp.input_curve%d", [&](const char* id, auto* proxy) {
        m.AddCurve(id, static_cast<ISkinModel::TTimerProxy<Fn, CurveInfo>*>(proxy), f, 1);
    });
    ExposeOutputObjects<Fn, CurveInfo>(e, c.GetOutputCurves(), "dsp.output_curve%d", [&](const char* id, auto* proxy) {
        m.AddConstCurve(id, static_cast<ISkinModel::TConstTimerProxy<Fn, CurveInfo>*>(proxy), f, 1);
    });
    ExposeInputObjects<const char*, StringInfo>(e, c.GetInputStrings(), "dsp.input_string%d",
                                                [&](const char* id, auto* proxy) {
                                                    m.AddString(id,
                                                                static_cast<ISkinModel::TTimerProxy<const char*, StringInfo>*>(proxy),
                                                                f, 1);
                                                });
    ExposeOutputObjects<const char*, StringInfo>(
        e, c.GetOutputStrings(), "dsp.output_string%d", [&](const char* id, auto* proxy) {
            m.AddConstString(id, static_cast<ISkinModel::TConstTimerProxy<const char*, StringInfo>*>(proxy), f, 1);
        });
    ExposeInputObjects<BFn, SurfaceInfo>(e, c.GetInputSurfaces(), "dsp.input_surface%d",
                                         [&](const char* id, auto* proxy) {
                                             m.AddSurface(id, static_cast<ISkinModel::TTimerProxy<BFn, SurfaceInfo>*>(proxy),
                                                          f, 1);
                                         });
    ExposeOutputObjects<BFn, SurfaceInfo>(
        e, c.GetOutputSurfaces(), "dsp.output_surface%d", [&](const char* id, auto* proxy) {
            m.AddConstSurface(id, static_cast<ISkinModel::TConstTimerProxy<BFn, SurfaceInfo>*>(proxy), f, 1);
        });

    // A read-only input property is published read-only under its name and
    // writable under "<name>.rw"; the switch and listeners use the writable one.
    using PropertyFactory = DataModel::TICaptureObjectFactory<PV, PropertyInfo>;
    ForEachItem(e, c.GetInputCustomProperties(), "dsp.input_property%d", [&](const char* id, PropertyFactory& item) {
        System::ITimerProvider* timer = e.GetTimer();
        Core::CCharString writableId(id);
        // A read-only item 1 appears twice, as "dsp.input_property1" and "dsp.input_property1.rw";
        // an ordinary one appears once, writable under the plain name. Both proxies are built over
        // the same item.
        if (DataModel::IsObjectReadOnly(item.GetObjectInfo()))
        {
            auto* readOnly = new DataModel::TConstCaptureObjectTimerProxy<PV, PropertyInfo>(item, timer);
            m.AddConstProperty(id, static_cast<ISkinModel::TConstTimerProxy<PV, PropertyInfo>*>(readOnly), f, 1);
            writableId.Append(".rw");
        }
        auto* proxy = new DataModel::TCaptureObjectTimerProxy<PV, PropertyInfo>(item, timer);
        m.AddProperty(writableId.GetString(), static_cast<ISkinModel::TTimerProxy<PV, PropertyInfo>*>(proxy), f, 1);
        // The switch is named after the plain identifier, "dsp.input_property1.paused", even where
        // the proxy it pauses carries the ".rw" name.
        e.AddPauseSwitch(id, static_cast<DataModel::TConstCaptureObjectTimerProxy<PV, PropertyInfo>&>(*proxy), nullptr);
        ListenPersistent(e, proxy->GetValueChangedEvent(), proxy->GetObjectInfo());
    });
    ExposeOutputObjects<PV, PropertyInfo>(
        e, c.GetOutputCustomProperties(), "dsp.output_property%d", [&](const char* id, auto* proxy) {
            m.AddConstProperty(id, static_cast<ISkinModel::TConstTimerProxy<PV, PropertyInfo>*>(proxy), f, 1);
        });
}

// ---- MIDI

template <typename ParamList>
void ExposeCCMappings(CExposer& e, Containers::IVector<IMIDICCSetting>& settings, const ParamList* params,
                      const char* direction, Core::INotify* ccChanged)
{
    // Setting n belongs to parameter n, so the settings and the parameter list have to be in the
    // same order.
    for (int n = 0; n < settings.GetCount(); ++n)
    {
        // The controller keeps one mapping per parameter; a shorter list
        // leaves the extra mappings out rather than reading past it.
        if (!params || n >= params->GetCount())
            return;
        IMIDICCSetting& setting = settings.GetItem(n);
        const IConstParamInfo& parameter = params->GetItem(n).GetInfo();
        // A null name becomes empty text, so the labels of an unnamed parameter are the bare
        // suffixes, such as " CC".
        const char* name = parameter.GetName() ? parameter.GetName() : "";
        // The fields of a mapping share this event, so a new channel also signals the number, the
        // limits and the enabled flag.
        Core::IEventProvider* changed = &setting.GetChangedEvent();
        // Registers one field under a name such as "midi.input3.cc". A change always goes to both
        // data listeners, and also to the CC listener of this direction if there is one.
        auto publish = [&](const char* field, ICaptureParam* wrapper) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "midi.%s%d.%s", direction, n, field);
            CCaptureParamTimerProxy* proxy = e.Publish(buffer, wrapper, false);
            e.ListenData(proxy->GetValueChangedEvent(), true, true);
            e.Listen(proxy->GetValueChangedEvent(), ccChanged);
        };
        // Returns the string by value. The pointer taken from the result at the call sites is
        // valid until that statement ends, which covers the call to Describe; it must not be
        // stored for later.
        auto label = [&](const char* suffix) {
            Core::CCharString text(name);
            text.Append(suffix);
            return text;
        };
        // Has to build exactly the same name as `publish`. If the two patterns differed, the
        // filter would be asked about one identifier and the field registered under another.
        auto accepts = [&](const char* field) {
            char buffer[96];
            std::snprintf(buffer, sizeof buffer, "midi.%s%d.%s", direction, n, field);
            return e.Accepts(buffer);
        };
        using S = IMIDICCSetting;
        if (accepts("channel"))
        {
            auto* w = new TWrapper<S, int>(&setting, &S::GetChannel, &S::SetChannel, changed);
            // A mapping's channel can be 0, unlike the channel of the last message, which runs
            // from 1 to 16.
            Describe(w->GetWritableInfo(), {label(" Channel").GetString(), nullptr, 0, 16, 0, kInteger}, WholeNumbers());
            publish("channel", w);
        }
        if (accepts("cc"))
        {
            auto* w = new TWrapper<S, int>(&setting, &S::GetNumber, &S::SetNumber, changed);
            Describe(w->GetWritableInfo(), {label(" CC").GetString(), nullptr, 0, 127, 65, kInteger}, WholeNumbers());
            publish("cc", w);
        }
        if (accepts("min"))
        {
            auto* w = new TWrapper<S, double>(&setting, &S::GetMin, &S::SetMin, changed);
            // The limit is described like the mapped parameter itself, so it is set in that
            // parameter's units and not in the 0 to 127 of a MIDI controller.
            DescribeAs(w->GetWritableInfo(), parameter, label(" min").GetString());
            publish("min", w);
        }
        if (accepts("max"))
        {
            auto* w = new TWrapper<S, double>(&setting, &S::GetMax, &S::SetMax, changed);
            DescribeAs(w->GetWritableInfo(), parameter, label(" max").GetString());
            publish("max", w);
        }
        if (accepts("enabled"))
        {
            auto* w = new TWrapper<S, bool>(&setting, &S::IsMidiEnabled, &S::SetMidiEnabled, changed);
            Describe(w->GetWritableInfo(), {label(" Enabled").GetString(), nullptr, 0, 1, 0, kBoolean},
                     Enumeration("Off;On", 0));
            publish("enabled", w);
        }
    }
}

void ExposeMIDI(CExposer& e, const IPluginGUIConnections& c, IMIDIController& controller,
                Core::INotify* inputCCChanged, Core::INotify* outputCCChanged)
{
    ISkinModel& m = e.GetModel();
    // This entry carries metadata only, taken from the info's factory; no value proxy is made for
    // it.
    if (const DataModel::IConstObjectInfo* info = c.GetMIDIControllerInfo(); info && e.Accepts("dsp.controller"))
        m.AddMetadata("dsp.controller", info->GetObjectsFactory(), e.GetFilter());

    // Whatever the filter says: the message proxy refreshes itself.
    auto* message = new CConstMIDICCMessageTimerProxy(controller.GetLastCCMessage(), e.GetTimer());
    e.Own(message);
    auto* object = new Runtime::CDynamicObject(1);
    // The object only offers the proxy's refresh interface and does not own the proxy. The model
    // already does through Own, and a second owner would destroy it twice.
    object->AddMember(new Core::TOwnership<Core::IRefreshTime>(message, false),
                      Runtime::GetInterfaceGUID<Core::IRefreshTime>());
    // Added straight to the model's dictionary and not through a filtered call. The last argument
    // hands the dynamic object over to the model.
    m.GetAllObjects()->Add("midi.last_message", object, true);

    using M = IConstMIDICCMessage;
    if (e.Accepts("midi.last_message.channel"))
    {
        // Reads through the message proxy, not the controller, and takes its event from there too.
        // The value therefore moves when that proxy refreshes, and a second timer proxy around
        // this wrapper is not needed.
        auto* w = new TConstWrapper<M, int>(message, &M::GetChannel, &message->GetChangedEvent());
        Describe(w->GetWritableInfo(), {"Channel", nullptr, 1, 16, 1, kInteger});
        e.PublishPlain("midi.last_message.channel", w);
    }
    if (e.Accepts("midi.last_message.cc"))
    {
        auto* w = new TConstWrapper<M, int>(message, &M::GetNumber, &message->GetChangedEvent());
        Describe(w->GetWritableInfo(), {"CC", nullptr, 0, 127, 0, kInteger});
        e.PublishPlain("midi.last_message.cc", w);
    }
    // The two directions differ in their settings, parameter list, name part and CC listener.
    // Private output parameters get no mappings here.
    ExposeCCMappings(e, controller.GetInputCCSettings(), c.GetInputParams(), "input", inputCCChanged);
    ExposeCCMappings(e, controller.GetOutputCCSettings(), c.GetOutputParams(), "output", outputCCChanged);
}

// Walks the metadata depth first. For each name it asks the factory for up to three interfaces:
// one as a test, one to listen to and one to go a level deeper.
void AttachMetadataListenersTo(ISkinModel& model, const Runtime::INamedObjectsFactory& factory,
                               Core::INotify* dataChanged, Core::INotify* trackedChange, int depth)
{
    // Metadata nests as deep as it was built; a bound keeps a cycle of
    // infos from recursing without end.
    if (depth > 32)
        return;
    System::IThreadInvoker* invoker = model.GetThreadInvoker();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(factory.CreateNamesIterator());
    if (!names)
        return;
    for (names->First(); !names->IsEnd(); names->Next())
    {
        const char* name = names->GetValue();
        // Serves only as a test and is released again below. A name that cannot be serialized is
        // skipped together with whatever is nested beneath it.
        auto* serializable = static_cast<Serialization::IValueSerializable*>(
            factory.CreateObject(name, Runtime::GetInterfaceGUID<Serialization::IValueSerializable>(), invoker));
        if (!serializable)
            continue;
        Runtime::ReleaseNamedObject(factory, serializable);
        if (auto* events = static_cast<Core::IValueChangedEventProvider*>(
                factory.CreateObject(name, Runtime::GetInterfaceGUID<Core::IValueChangedEventProvider>(), invoker)))
        {
            // Unlike the test object, this one is kept, because the connections made below hang on
            // its event.
            model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<Core::IValueChangedEventProvider>(events));
            for (Core::INotify* listener : {dataChanged, trackedChange})
                if (listener)
                    model.AddOwnedObject(new CoreUtilities::TDestroyAdapter<CoreUtilities::CCallbackHelper>(
                        new CoreUtilities::CCallbackHelper(&events->GetValueChangedEvent(), listener)));
        }
        if (auto* info = static_cast<DataModel::IConstObjectInfo*>(
                factory.CreateObject(name, Runtime::GetInterfaceGUID<DataModel::IConstObjectInfo>(), invoker)))
        {
            if (const Runtime::INamedObjectsFactory* nested = info->GetObjectsFactory())
                AttachMetadataListenersTo(model, *nested, dataChanged, trackedChange, depth + 1);
            // Released only after the recursion, which still reads the nested factory obtained
            // from this info.
            Runtime::ReleaseNamedObject(factory, info);
        }
    }
}

} // namespace

void AttachMetadataListeners(AppEngine::ISkinModel& model, const DataModel::IConstObjectInfo& info,
                             Core::INotify* dataChanged, Core::INotify* trackedChange)
{
    const Runtime::INamedObjectsFactory* factory = info.GetObjectsFactory();
    // Without metadata or without any listener there is nothing to connect, so the walk, which
    // creates objects for each name, is not started.
    if (!factory || (!dataChanged && !trackedChange))
        return;
    // Counting from 0 with the bound in the helper, levels 0 to 32 are visited, 33 at most.
    AttachMetadataListenersTo(model, *factory, dataChanged, trackedChange, 0);
}

void ExposePluginDspObjects(const IPluginGUIConnections& connections, AppEngine::ISkinModel& model,
                            const AppEngine::ISkinModelExposure* filter, Core::INotify* dataChanged,
                            Core::INotify* trackedChange, Core::INotify* inputCCChanged,
                            Core::INotify* outputCCChanged, bool poll)
{
    // The published objects refer to the model's timer, the listeners and the plug-in's sources,
    // not to this exposer, so it may end with the function.
    CExposer exposer(model, filter, dataChanged, trackedChange, poll);
    ExposeProcessingValues(exposer, connections);
    // Engine, meter and MIDI controller are optional, and a missing one leaves its whole group
    // out. The filter's own objects are handled in every case, since their lists are tested one by
    // one.
    if (IAudioEngineControl* engine = connections.GetEngineControl())
        ExposeEngine(exposer, *engine);
    if (ICpuMeter* meter = connections.GetCpuMeter())
        ExposeCpuMeter(exposer, *meter);
    ExposeFilterObjects(exposer, connections);
    if (IMIDIController* controller = connections.GetMIDIController())
        ExposeMIDI(exposer, connections, *controller, inputCCChanged, outputCCChanged);
}

} // namespace Orrin::Audio::Plugin
