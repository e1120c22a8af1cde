/*
 * Checks which objects a plug-in publishes in its skin model under dsp and midi ids, and with what
 * label, range, unit, text and write access. The fixture owns the basic sources and points a
 * connections record at them; a test adds others, such as an engine, a CPU meter or a MIDI
 * controller, calls Expose and reads the objects back by id. A change in a source reaches its
 * object through a manual timer, so tests change the source, tick and then read. Two counters
 * passed along with the record tell which input changes are reported to listeners.
 */
#include "audio/plugin/plugin_dsp_objects.h"

#include <cfloat>
#include <climits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/process_info.h"
#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/cpu_meter.h"
#include "audio/plugin/gui_connections.h"
#include "audio/plugin/midi_controller.h"
#include "audio/plugin/mt_ref_count_capture_object_factory.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "core/containers/vector_adapters.h"
#include "core/events/value.h"
#include "core/files/mem_message_log.h"
#include "core/runtime/type_info.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "datamodel/values/param_rounding.h"
#include "skin/skin_model.h"
#include "tests/datamodel/objects/proxy_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::ICaptureParam;
using DataModel::IConstCaptureParam;
using DataModel::Objects::CCaptureParam;

// Accepts exactly the names it holds.
class CExactFilter : public AppEngine::ISkinModelExposure
{
public:
    explicit CExactFilter(std::set<std::string> names) : m_names(std::move(names)) {}
    void AddPattern(const char* pattern) override { m_names.insert(pattern); }
    bool Matches(const char* name) const override { return m_names.count(name) > 0; }
    // Matches alone decides with this filter; a walk over its patterns yields none.
    void ForEachPattern(ISkinModelExposure*, const char*, const char*) const override {}

private:
    std::set<std::string> m_names;
};

// Tells a listener that was left alone from one that was called, and how often. The count only
// grows, so a test that compares several changes sets it back to 0 in between.
class CCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

// Answers fixed values apart from the position, which a test may set. The change getters share one
// event that nothing here raises, so a changed value can reach the model by polling alone.
class CFakeTransport : public ITransportControl
{
public:
    bool IsPlaying() const override { return false; }
    void SetPlaying(bool) override {}
    Core::IEventProvider& GetPlayingChangedEvent() override { return event; }
    bool IsRecording() const override { return false; }
    void SetRecording(bool) override {}
    Core::IEventProvider& GetRecordingChangedEvent() override { return event; }
    int64_t GetPosition() const override { return position; }
    void SetPosition(int64_t p) override { position = p; }
    double GetTempo() const override { return 120; }
    void SetTempo(double) override {}
    Core::IEventProvider& GetTempoChangedEvent() override { return event; }
    int GetTimeSignatureTop() const override { return 4; }
    void SetTimeSignatureTop(int) override {}
    int GetTimeSignatureBottom() const override { return 4; }
    void SetTimeSignatureBottom(int) override {}
    Core::IEventProvider& GetTimeSignatureChangedEvent() override { return event; }
    bool IsRecordOnPlay() const override { return false; }
    void SetRecordOnPlay(bool) override {}
    Core::IEventProvider& GetRecordOnPlayChangedEvent() override { return event; }
    Core::CEventProvider event;
    int64_t position = 0;
};

// The transport is null until a test sets it, so the objects of the engine itself can be examined
// apart from those of the transport.
class CFakeEngine : public IAudioEngineControl
{
public:
    void SetRunning(bool r) override { running = r; }
    bool IsRunning() const override { return running; }
    Core::IEventProvider& GetRunningChangedEvent() override { return event; }
    ITransportControl* GetTransportControl() override { return transport; }
    void ReservedOperation0() override {}
    void ReservedOperation1() override {}
    void ReservedOperation2() override {}
    void ReservedOperation3() override {}
    void SetMTCSync(bool) override {}
    bool GetMTCSync() const override { return false; }
    void SetMIDIClockSync(bool) override {}
    bool GetMIDIClockSync() const override { return false; }
    void SetMTCOutput(bool) override {}
    bool GetMTCOutput() const override { return false; }
    void SetMIDIClockOutput(bool) override {}
    bool GetMIDIClockOutput() const override { return false; }
    Core::IEventProvider& GetSyncChangedEvent() override { return event; }
    bool running = false;
    ITransportControl* transport = nullptr;
    Core::CEventProvider event;
};

class CFakeCpuMeter : public ICpuMeter
{
public:
    double GetCpuLoad() const override { return load; }
    // Twice the load, so that load and peak cannot be mixed up unnoticed: a load of 0.25 gives a
    // peak of 0.5.
    double GetCpuPeak() const override { return 2 * load; }
    double load = 0;
};

using CParams = CoreUtilities::TCollection<CCaptureParam, ICaptureParam>;
using COutputParams =
    CoreUtilities::TCollection<CCaptureParam, IConstCaptureParam, Containers::IConstVector<IConstCaptureParam>>;

// Holds a full set of plain sources and the model they are published in. Engine, CPU meter, MIDI
// controller and process information stay unset, so each test shows what one of them adds.
class PluginDspObjectsTest : public testing::Test
{
protected:
    PluginDspObjectsTest()
    {
        for (int i = 0; i < 4; ++i)
        {
            auto* param = new CCaptureParam();
            // The first input has a name of its own because the MIDI test looks for it in the
            // labels built from it.
            param->GetWritableInfo().SetName(i == 0 ? "Gain" : "Other");
            param->GetWritableInfo().SetUnit("dB");
            param->GetWritableInfo().SetMin(-60);
            param->GetWritableInfo().SetMax(6);
            inputs.Add(param);
            // Kept beside the collection so that a test can reach the concrete parameter. The
            // output collection hands out const interfaces, through which no value could be set.
            inputParams.push_back(param);
            outputParams.push_back(new CCaptureParam());
            outputParams.back()->GetWritableInfo().SetMax(1);
            outputs.Add(outputParams.back());
        }
        connections.sampleRate = &sampleRate;
        connections.maxBlockSize = &blockSize;
        // One value of 2 feeds the connected counts, the bus counts and the latency, so their
        // objects differ in label, range and text but not in value.
        connections.connectedInputs = &count;
        connections.connectedOutputs = &count;
        connections.inputBusses = &count;
        connections.outputBusses = &count;
        connections.latency = &count;
        connections.ioConfiguration = &configuration;
        connections.inputParams = &inputs;
        connections.outputParams = &outputs;
    }

    // Runs before the members are destroyed, so the model gives up its objects while the sources
    // and counters they were made from still exist.
    ~PluginDspObjectsTest() override { model.Clear(); }

    // Passes the two counters as listeners. Sources have to be in the record before the call,
    // since an object is made just for what is found there.
    void Expose(const AppEngine::ISkinModelExposure* filter = nullptr, bool poll = false)
    {
        ExposePluginDspObjects(connections, model, filter, &dataChanged, &trackedChange, nullptr, nullptr, poll);
    }

    Runtime::IDynamicObject* Find(const char* id) { return model.GetAllObjects()->Find(id); }
    // Gives null for an unknown id and also for an object that does not answer the const
    // interface, so a test asserts on the result before using it where either may happen.
    const IConstCaptureParam* Param(const char* id)
    {
        Runtime::IDynamicObject* object = Find(id);
        return object ? static_cast<const IConstCaptureParam*>(
                            object->GetConstMember(Runtime::GetInterfaceGUID<IConstCaptureParam>()))
                      : nullptr;
    }
    // Write access shows in the interfaces an object answers: a read-only one gives null for
    // ICaptureParam. An unknown id gives false as well, so a false result proves something only if
    // the object is known to exist.
    bool IsWritable(const char* id)
    {
        Runtime::IDynamicObject* object = Find(id);
        return object && object->GetConstMember(Runtime::GetInterfaceGUID<ICaptureParam>());
    }
    // ValueToText hands back an array that the caller has to free with delete[]. The text is
    // copied into the result first, and a null text becomes an empty string.
    static std::string Text(const IConstCaptureParam& param, double value)
    {
        char* text = nullptr;
        param.GetInfo().GetValueToText().ValueToText(text, value);
        std::string result = text ? text : "";
        delete[] text;
        return result;
    }

    Testing::CManualTimerProvider timer;
    Testing::CImmediateInvoker invoker;
    CoreUtilities::CMemMessageLog log;
    CGUIConnections connections;
    Core::TValue<double> sampleRate{44100.0};
    Core::TValue<double> blockSize{512.0};
    Core::TValue<int> count{2};
    // -1 is the automatic choice, shown as Auto; values from 0 up are indexes into the
    // configurations.
    Core::TValue<int> configuration{-1};
    CParams inputs;
    COutputParams outputs;
    std::vector<CCaptureParam*> inputParams;
    std::vector<CCaptureParam*> outputParams;
    CCounter dataChanged;
    CCounter trackedChange;
    // Declared last and therefore destroyed first, before the timer, invoker and log whose
    // addresses it is given here.
    AppEngine::CSkinModel model{&timer, &invoker, nullptr, &log};
};

TEST_F(PluginDspObjectsTest, ProcessingValuesAsTheTableHasThem)
{
    // Two entries give the parameter the range -1 to 1, with -1 for automatic and 0 and 1 as
    // indexes. The wider entry has two channels each way, the same 2 that ends the range of the
    // connected counts.
    DSP::CIOConfiguration configurations[] = {DSP::CIOConfiguration(1, 1, "Mono"), DSP::CIOConfiguration(2, 2)};
    DSP::CProcessInfo processInfo(2, configurations, 0);
    connections.processInfo = &processInfo;
    Expose();

    struct SCase
    {
        const char* id;
        const char* label;
        const char* unit;
        double min, max, defaultValue;
        double value;
        const char* text;
    };
    // The sample rate and block size have no practical limit, so their max is DBL_MAX. Latency is
    // an int: its max is INT_MAX and its text has no decimals, 2 and not 2.00.
    const SCase cases[] = {
        {"dsp.sample_rate", "Sample Rate", "Hz", 0, DBL_MAX, 0, 44100, "44100.00"},
        {"dsp.max_block_size", "Max Block Size", "samples", 0, DBL_MAX, 0, 512, "512.00"},
        {"dsp.audio_io_configuration", "DSP Audio I/O Config", "", -1, 1, -1, -1, "Auto"},
        {"dsp.connected_inputs_count", "Connected Audio Inputs", "", 0, 2, 0, 2, "2.00"},
        {"dsp.connected_outputs_count", "Connected Audio Outputs", "", 0, 2, 0, 2, "2.00"},
        {"dsp.latency", "Latency", "spl", 0, 2147483647, 0, 2, "2"},
    };
    for (const SCase& c : cases)
    {
        // Adds the id to the message of a failed check, which would otherwise not tell the row.
        SCOPED_TRACE(c.id);
        const IConstCaptureParam* param = Param(c.id);
        ASSERT_NE(param, nullptr);
        EXPECT_STREQ(param->GetInfo().GetName(), c.label);
        // A null unit and an empty one count as the same here; comparing the null pointer directly
        // with an empty text would fail.
        EXPECT_STREQ(param->GetInfo().GetUnit() ? param->GetInfo().GetUnit() : "", c.unit);
        EXPECT_EQ(param->GetInfo().GetMin(), c.min);
        EXPECT_EQ(param->GetInfo().GetMax(), c.max);
        EXPECT_EQ(param->GetInfo().GetDefault(), c.defaultValue);
        EXPECT_EQ(Text(*param, c.value), c.text);
        // Read-only but the configuration.
        EXPECT_EQ(IsWritable(c.id), std::string(c.id) == "dsp.audio_io_configuration");
    }
    const IConstCaptureParam* io = Param("dsp.audio_io_configuration");
    // A named configuration shows its name with the channel counts in brackets; one without a name
    // shows the counts alone.
    EXPECT_EQ(Text(*io, 0), "Mono (1 in-1 out)");
    EXPECT_EQ(Text(*io, 1), "2 in-2 out");
}

TEST_F(PluginDspObjectsTest, WithoutProcessInformationNoConfigurationAndUnboundedCounts)
{
    // With no process information there is no channel count to end the range, so the counts fall
    // back to INT_MAX. The configuration object is left out, as there is nothing to choose from.
    Expose();
    EXPECT_EQ(Find("dsp.audio_io_configuration"), nullptr);
    for (const char* id : {"dsp.connected_inputs_count", "dsp.connected_outputs_count", "dsp.input_busses_count",
                           "dsp.output_busses_count"})
        EXPECT_EQ(Param(id)->GetInfo().GetMax(), 2147483647.0) << id;
}

TEST_F(PluginDspObjectsTest, FilterAndPauseSwitches)
{
    // Names the switch of input 0 but not input 0 itself. For input 3 and output 3 both the object
    // and its switch are named.
    CExactFilter filter({"dsp.input0.paused", "dsp.input3", "dsp.input3.paused", "dsp.output3", "dsp.output3.paused"});
    Expose(&filter);
    EXPECT_EQ(Find("dsp.input0"), nullptr);
    // Accepted by the filter but still missing: a pause switch is made only along with the object
    // it pauses.
    EXPECT_EQ(Find("dsp.input0.paused"), nullptr);
    EXPECT_EQ(Find("dsp.sample_rate"), nullptr);
    // The two switches are labelled differently: the input's label is its full id, the output's is
    // the id of the output without the ending.
    EXPECT_STREQ(Param("dsp.input3.paused")->GetInfo().GetName(), "dsp.input3.paused");
    EXPECT_STREQ(Param("dsp.output3.paused")->GetInfo().GetName(), "dsp.output3");
    EXPECT_TRUE(IsWritable("dsp.input3"));
    EXPECT_FALSE(IsWritable("dsp.output3"));

    // Pausing holds the proxy's refreshes: the object keeps its last value.
    auto* pause = const_cast<ICaptureParam*>(static_cast<const ICaptureParam*>(
        Find("dsp.output3.paused")->GetConstMember(Runtime::GetInterfaceGUID<ICaptureParam>())));
    // Nonzero pauses. The source then moves to 0.5, but the tick leaves the object at its 0.
    pause->SetValue(1);
    outputParams[3]->SetValue(0.5);
    timer.Tick();
    EXPECT_EQ(Param("dsp.output3")->GetValue(), 0);
    // Once released, the next tick picks up the 0.5 that was set during the pause; the source does
    // not have to change again.
    pause->SetValue(0);
    timer.Tick();
    EXPECT_EQ(Param("dsp.output3")->GetValue(), 0.5);
}

TEST_F(PluginDspObjectsTest, EngineAndTransportObjects)
{
    Expose();
    EXPECT_EQ(Find("dsp.running"), nullptr);

    CFakeEngine engine;
    connections.engineControl = &engine;
    // A second model, so that the names counted below come from this one call.
    AppEngine::CSkinModel withEngine{&timer, &invoker, nullptr, &log};
    // Filter and listeners may both be null.
    ExposePluginDspObjects(connections, withEngine, nullptr, nullptr, nullptr, nullptr, nullptr, false);
    int engineObjects = 0;
    // The caller owns the iterator, hence the unique_ptr.
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(withEngine.GetAllObjects()->NewNamesIterator());
    for (names->First(); !names->IsEnd(); names->Next())
    {
        std::string name = names->GetValue();
        // Searching backwards from position 0 can match at the very start only, so this is a test
        // for a prefix.
        if (name.rfind("dsp.transport.", 0) == 0 || name.rfind("dsp.running", 0) == 0)
            if (name.find('.', name.rfind("dsp.transport.", 0) == 0 ? 14 : 4) == std::string::npos)
                ++engineObjects;
    }
    // The transport is still null, so these five come from the engine control alone.
    EXPECT_EQ(engineObjects, 5);
    // Read-only to the skin, although its wrapper could set it.
    Runtime::IDynamicObject* running = withEngine.GetAllObjects()->Find("dsp.running");
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->GetConstMember(Runtime::GetInterfaceGUID<ICaptureParam>()), nullptr);
    withEngine.Clear();

    CFakeTransport transport;
    engine.transport = &transport;
    // The fixture's model already holds the objects of the first call. This one adds those of the
    // engine and transport, whose ids are still free.
    Expose();
    const IConstCaptureParam* top = Param("dsp.transport.timesig.top");
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->GetInfo().GetMin(), 1);
    EXPECT_EQ(top->GetInfo().GetMax(), 32);
    // The default of 0 lies below the min of 1: it is kept as given and not pulled into the range.
    EXPECT_EQ(top->GetInfo().GetDefault(), 0);
    // The position has no change event: it is polled.
    transport.position = 4800;
    timer.Tick();
    EXPECT_EQ(Param("dsp.transport.position")->GetValue(), 4800);
    // The engine and transport are locals and end before the fixture does, so the objects made
    // from them have to go now.
    model.Clear();
}

TEST_F(PluginDspObjectsTest, CpuLoadIsPolledWithoutAnEvent)
{
    CFakeCpuMeter meter;
    connections.cpuMeter = &meter;
    Expose();
    for (const char* id : {"dsp.load", "dsp.max_load"})
    {
        EXPECT_EQ(Param(id)->GetInfo().GetMin(), 0) << id;
        EXPECT_EQ(Param(id)->GetInfo().GetMax(), 4) << id;
    }
    EXPECT_EQ(timer.GetPeriod(), -1); // several timers
    // The meter has no event to announce a new load, so both objects keep their old value until
    // the tick.
    meter.load = 0.25;
    timer.Tick();
    EXPECT_EQ(Param("dsp.load")->GetValue(), 0.25);
    EXPECT_EQ(Param("dsp.max_load")->GetValue(), 0.5);
    // The meter is a local of this test and must outlive the objects that read it.
    model.Clear();
}

TEST_F(PluginDspObjectsTest, ListenersFollowPersistence)
{
    DataModel::Objects::CMTSharedMetadata notPersistent;
    DataModel::Objects::AddPersistentProperty(notPersistent, false);
    // Input 0 is marked as not persistent and input 1 as boolean-like; input 2 stays plain and
    // serves as the reference.
    inputParams[0]->GetWritableInfo().SetObjectsFactory(&notPersistent);
    inputParams[1]->GetWritableInfo().SetType(DataModel::Objects::kParamTypeBooleanLike);
    Expose();

    struct SCase
    {
        int input;
        int data;
        int tracked;
    };
    // A change that is not persistent reaches neither listener, a boolean-like one counts as
    // changed data but is not tracked, and a plain one reaches both.
    for (const SCase c : {SCase{0, 0, 0}, SCase{1, 1, 0}, SCase{2, 1, 1}})
    {
        SCOPED_TRACE(c.input);
        // The inputs share the two counters, so without the reset a later row would include the
        // calls of earlier ones.
        dataChanged.count = trackedChange.count = 0;
        // Gives 0.5, 1.5 and 2.5, each within the range of -60 to 6.
        inputParams[c.input]->SetValue(0.5 + c.input);
        timer.Tick();
        EXPECT_EQ(dataChanged.count, c.data);
        EXPECT_EQ(trackedChange.count, c.tracked);
    }
}

TEST_F(PluginDspObjectsTest, MIDIObjects)
{
    CMIDIController controller(4, 4);
    connections.midiController = &controller;
    CExactFilter filter({"midi.input0.cc", "midi.input0.min"});
    Expose(&filter);
    // Present although the filter does not name it, whereas its channel object, checked at the
    // end, is filtered out.
    EXPECT_NE(Find("midi.last_message"), nullptr);

    const IConstCaptureParam* cc = Param("midi.input0.cc");
    ASSERT_NE(cc, nullptr);
    // The label is the input's own name, Gain, followed by the role of the object.
    EXPECT_STREQ(cc->GetInfo().GetName(), "Gain CC");
    EXPECT_EQ(cc->GetInfo().GetMin(), 0);
    EXPECT_EQ(cc->GetInfo().GetMax(), 127);
    EXPECT_EQ(cc->GetInfo().GetDefault(), 65);
    const IConstCaptureParam* min = Param("midi.input0.min");
    ASSERT_NE(min, nullptr);
    EXPECT_STREQ(min->GetInfo().GetName(), "Gain min");
    // The limit is a value of the input itself, so it takes over that input's range, unit and text
    // conversion, while the controller number above runs from 0 to 127.
    EXPECT_EQ(min->GetInfo().GetMin(), -60);
    EXPECT_EQ(min->GetInfo().GetMax(), 6);
    EXPECT_STREQ(min->GetInfo().GetUnit(), "dB");
    EXPECT_EQ(Text(*min, -6), Text(inputs.GetItem(0), -6));
    EXPECT_EQ(Find("midi.input0.max"), nullptr);
    EXPECT_EQ(Find("midi.last_message.channel"), nullptr);
    model.Clear();
}

} // namespace
} // namespace Orrin::Audio::Plugin

namespace Orrin::Audio::Plugin {
namespace {

using CCustomFactory = TMTRefCountCaptureObjectFactory<const DataModel::Objects::IDynamicPropertyValue&,
                                                       DataModel::Objects::IConstCustomPropertyInfo,
                                                       DataModel::Objects::CCustomPropertyInfo>;

// The read_only entry in the property's metadata leads to two objects: one under the plain id that
// can only be read, and one with the ending .rw that can also be written.
TEST_F(PluginDspObjectsTest, AReadOnlyInputPropertyIsPublishedTwice)
{
    DataModel::Objects::CMTSharedMetadata readOnly;
    readOnly.AddConstParam("read_only", DataModel::Objects::CParamInfo(2, "read_only", "", "", nullptr, 0, 1, 1));
    DataModel::Objects::CCustomPropertyInfo info;
    info.SetObjectsFactory(&readOnly);
    auto* factory = new CCustomFactory();
    // Gives the factory the metadata through info, before it is added and exposed.
    factory->CopyInfo(info);
    CoreUtilities::TCollection<CCustomFactory, DataModel::TICaptureObjectFactory<
                                                   const DataModel::Objects::IDynamicPropertyValue&,
                                                   DataModel::Objects::IConstCustomPropertyInfo>>
        properties;
    properties.Add(factory);
    connections.inputCustomProperties = &properties;
    Expose();

    using IConstProperty = DataModel::IConstCaptureCustomProperty;
    using IProperty = DataModel::ICaptureCustomProperty;
    Runtime::IDynamicObject* plain = Find("dsp.input_property0");
    Runtime::IDynamicObject* writable = Find("dsp.input_property0.rw");
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(writable, nullptr);
    EXPECT_NE(plain->GetConstMember(Runtime::GetInterfaceGUID<IConstProperty>()), nullptr);
    // Checking the const interface alone would not be enough, as the writable object could answer
    // it too; this null is what proves the plain object read-only.
    EXPECT_EQ(plain->GetConstMember(Runtime::GetInterfaceGUID<IProperty>()), nullptr);
    EXPECT_NE(writable->GetConstMember(Runtime::GetInterfaceGUID<IProperty>()), nullptr);
    // The factory, its collection and the metadata are locals, so the model drops its objects
    // before they end.
    model.Clear();
}

} // namespace
} // namespace Orrin::Audio::Plugin
