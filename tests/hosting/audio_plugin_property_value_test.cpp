/*
 * Exercises CAudioPluginPropertyValue through a minimal concrete subclass that holds a fake
 * plug-in recording its setup calls. Tests install a plug-in with SetPlugin, send a processing
 * setup through the interface GetMember hands out or through ConnectPropertyValue, and then read
 * what reached the fake's processor. Requested and applied setups are compared separately, because
 * a configuration object from the metadata can make them differ. Installing a plug-in does not
 * configure it, so a setup, a changed channel map or ApplySetup has to follow before a call is
 * recorded. The later tests send the options through in-memory streams, full and partial, and
 * check which values are read, reset or kept.
 */
#include "hosting/audio_plugin_property_value.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/property_value_connection.h"
#include "core/serialization/mem_data_object.h"
#include "datamodel/objects/object_info.h"
#include "hosting/audio_plugin_wrapper.h"
#include "tests/hosting/fake_hosted_plugin.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Orrin::Testing::CFakePlugin;
using Plugin::PluginProcessingSetup;

// The least a concrete value adds: its reload makes a new fake plug-in.
class CTestValue : public CAudioPluginPropertyValue
{
public:
    static constexpr const char* kTypeGUID = "{3B0C51C2-7D14-4b6e-9E0A-5C2D8F1A7B34}";

    CTestValue() = default;
    // Clone relies on this copy, so the counters below are copied with the base state and a clone
    // starts from the original's reloads.
    CTestValue(const CTestValue&) = default;

    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CTestValue(*this); }
    Core::CCharString GetPluginName() const override { return Core::CCharString("Test"); }
    // Counts each request, also with nothing loaded, but replaces only an existing plug-in, so an
    // empty value stays empty. The new fake is passed bare: putting a wrapper around it for a
    // ratio other than 1 is left to the base class.
    void ReloadPlugin() override
    {
        ++reloads;
        if (GetPlugin())
            SetPlugin(new CFakePlugin(2, 2));
    }
    void ConnectPreferences(const Runtime::INamedObjectsFactory*) override {}
    void DisconnectPreferences() override {}
    const char* GetTypeGUID() const override { return kTypeGUID; }
    bool Serialize(Serialization::IWriteDataStream& stream) const override { return WriteOptions(stream); }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        // ReadOptions answers whether the options changed, not whether the read worked. The answer
        // is kept for the tests to inspect, while the method itself reports success in both cases.
        changedByRead = ReadOptions(stream);
        return true;
    }

    using CAudioPluginPropertyValue::ApplySetup;
    using CAudioPluginPropertyValue::SetPlugin;
    using CAudioPluginPropertyValue::WriteOptions;

    // The fake the value holds, seen through the wrapper when there is one.
    CFakePlugin& Fake() const
    {
        // Needs a loaded plug-in, since the holder is dereferenced straight away. The fake is
        // looked up on every call because a reload puts another one in its place; a reference kept
        // across SetPlugin or SetOversampling may point to a deleted fake.
        Plugin::IAudioPlugin* plugin = GetPlugin()->GetValue();
        if (auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(plugin))
            return dynamic_cast<CFakePlugin&>(wrapper->GetWrappedPlugin());
        // The reference form of dynamic_cast throws std::bad_cast for another type, so a test
        // stops here rather than reading a foreign object.
        return dynamic_cast<CFakePlugin&>(*plugin);
    }
    std::vector<Orrin::Testing::SSetupCall>& Setups() const { return Fake().processor.setups; }

    int reloads = 0;
    bool changedByRead = false;
};

// Whole records are compared with ==, so fields a test does not mention must match as well; the
// bus counts default to 0 on both sides of such a comparison.
PluginProcessingSetup Record(double rate, int32_t block, int32_t inputs, int32_t outputs, int32_t inputBusses = 0,
                             int32_t outputBusses = 0)
{
    PluginProcessingSetup setup;
    setup.sampleRate = rate;
    setup.maxBlockSize = block;
    setup.connectedInputs = inputs;
    setup.connectedOutputs = outputs;
    setup.inputBusses = inputBusses;
    setup.outputBusses = outputBusses;
    return setup;
}

void Init(CTestValue& value, const PluginProcessingSetup& setup)
{
    // GetMember returns a void pointer, so this cast is valid only while the identifier is
    // answered with exactly this interface's address.
    auto* init = static_cast<Plugin::IPropertyValueProcessingSetup*>(
        value.GetMember(Runtime::GetInterfaceGUID<Plugin::IPropertyValueProcessingSetup>()));
    // A fatal assertion leaves only this helper. The calling test goes on, and later checks on the
    // recorded setups may fail as a consequence.
    ASSERT_NE(init, nullptr);
    init->SetProcessingSetup(setup);
}

TEST(AudioPluginPropertyValue, AnswersItsIdentifiersWithItsFacetsAndThePluginOnlyWhenLoaded)
{
    CTestValue value;
    const CTestValue& constValue = value;
    struct SCase
    {
        const char* guid;
        void* expected;
    };
    // Each expected address is cast to its own base first. With several base classes these
    // addresses can differ, and a caller casts the void pointer back to the interface it asked
    // for, so answering with another base's address would give it the wrong object.
    const std::vector<SCase> cases = {
        {CAudioPluginPropertyValue::kClassGUID, static_cast<CAudioPluginPropertyValue*>(&value)},
        {"{1CB9A905-C305-400d-8779-1D74B17255AB}", static_cast<IAudioPluginPropertyValue*>(&value)},
        {"{8A9E5CCD-CA2F-4624-9AB6-BFC70768FEBE}", static_cast<Plugin::IPropertyValueProcessingSetup*>(&value)},
        {"{E00CA5A9-58FA-4e78-B724-556D1F9F9E2D}", static_cast<Plugin::IPropertyValueNamedObjectsConnection*>(&value)},
        {"{0C7CC0AC-17AF-464C-B487-4463DAC47516}", static_cast<Plugin::IPropertyValueOwnerConnection*>(&value)},
        {"{E900AD5C-B0A3-480f-A963-328411029EE6}", nullptr},
        {"{9CBE95AB-0FFA-4D53-BDC3-E36467C9CCC0}", const_cast<DSP::CProcessorIOMap*>(&value.GetIOMap())},
        {"{CCD5643C-6A94-401C-97AB-8FDC61E96F56}", static_cast<Plugin::IAudioProcessingOptions*>(&value)},
        {"{E900AD5C-B0A3-480F-A963-328411029EE6}", nullptr}, // identifiers compare exactly
        {"{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}", nullptr},
        {"", nullptr},
    };
    for (const SCase& c : cases)
    {
        EXPECT_EQ(value.GetMember(c.guid), c.expected) << c.guid;
        EXPECT_EQ(constValue.GetConstMember(c.guid), c.expected) << c.guid;
    }
    EXPECT_EQ(value.GetMember(nullptr), nullptr);

    auto* plugin = new CFakePlugin(2, 2);
    value.SetPlugin(plugin);
    // The ratio is still 1, so the plug-in is held without a wrapper and its own address comes
    // back.
    EXPECT_EQ(value.GetMember("{E900AD5C-B0A3-480f-A963-328411029EE6}"), static_cast<Plugin::IAudioPlugin*>(plugin));

    // The new ratio triggers a reload: another fake is installed inside a wrapper and the first
    // one is released. The local plugin pointer must not be used from here on.
    value.SetOversampling(2.0, 1);
    auto* answered = static_cast<Plugin::IAudioPlugin*>(value.GetMember("{E900AD5C-B0A3-480f-A963-328411029EE6}"));
    ASSERT_NE(dynamic_cast<CAudioPluginWrapper*>(answered), nullptr) << "the wrapper once the ratio is 2";
    EXPECT_EQ(answered, value.GetPlugin()->GetValue());
    EXPECT_EQ(constValue.GetConstMember("{E900AD5C-B0A3-480f-A963-328411029EE6}"), answered);
}

TEST(AudioPluginPropertyValue, IsNeverEqualNotEvenToItselfOrItsClone)
{
    // Equality is refused on every path: the same object, a copy seen from the original, and the
    // original seen from the copy. No plug-in is loaded, so a difference between plug-ins cannot
    // be the cause.
    CTestValue value;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(value.Clone());
    EXPECT_FALSE(value.IsEqual(value));
    EXPECT_FALSE(value.IsEqual(*clone));
    EXPECT_FALSE(clone->IsEqual(value));
}

TEST(AudioPluginPropertyValue, AClonesharesThePluginAndKeepsItWhenTheOriginalLoadsAnother)
{
    bool firstDeleted = false;
    bool secondDeleted = false;
    // Held by pointer so that the test can end the original's life at a chosen moment and watch
    // which plug-in goes with it.
    auto value = std::make_unique<CTestValue>();
    value->SetPlugin(new CFakePlugin(2, 2, &firstDeleted));
    value->SetLatency(7);
    std::unique_ptr<CTestValue> clone(dynamic_cast<CTestValue*>(value->Clone()));

    // Cloning copies a reference to the counted holder, not the plug-in, so both values see one
    // instance and the count is 2.
    ASSERT_EQ(clone->GetPlugin(), value->GetPlugin());
    EXPECT_EQ(value->GetPlugin()->GetRefCount(), 2);
    EXPECT_EQ(clone->GetLatency(), 7);

    // The new plug-in must come in a new holder. Changing the pointer inside the shared one would
    // switch the clone to the second instance too.
    value->SetPlugin(new CFakePlugin(2, 2, &secondDeleted));
    EXPECT_NE(clone->GetPlugin(), value->GetPlugin()) << "a new holder";
    EXPECT_FALSE(firstDeleted) << "the clone still holds the first instance";
    // The original gave up its share, which takes the count from 2 to 1.
    EXPECT_EQ(clone->GetPlugin()->GetRefCount(), 1);

    // The clone is now the sole owner of the first instance, so ending it deletes that one and
    // leaves the second, which belongs to the original alone.
    clone.reset();
    EXPECT_TRUE(firstDeleted);
    EXPECT_FALSE(secondDeleted);
    value.reset();
    EXPECT_TRUE(secondDeleted);
}

TEST(AudioPluginPropertyValue, TheSameSetupTwiceConfiguresTheProcessorOnce)
{
    CTestValue value;
    value.SetPlugin(new CFakePlugin(2, 2));
    const PluginProcessingSetup setup = Record(48000.0, 256, 1, 1);
    Init(value, setup);
    // The record equals the one already given, so it is dropped before it reaches the processor;
    // the size of 1 below depends on that.
    Init(value, setup);

    ASSERT_EQ(value.Setups().size(), 1u);
    const Orrin::Testing::SSetupCall& call = value.Setups()[0];
    EXPECT_EQ(call.sampleRate, 48000.0);
    EXPECT_EQ(call.setup.reserved0, 0);
    EXPECT_EQ(call.setup.maximumBlockSize, 256);
    EXPECT_EQ(call.setup.reserved2, 2);
    EXPECT_EQ(call.setup.ioConfigurationIndex, 0) << "the 1/1 configuration";
    EXPECT_EQ(call.setup.inputChannels, 1);
    EXPECT_EQ(call.setup.outputChannels, 1);
    EXPECT_FALSE(call.setup.offline);

    Init(value, Record(44100.0, 256, 1, 1));
    EXPECT_EQ(value.Setups().size(), 2u) << "a different rate configures again";
    // No new record is given here. ApplySetup sends the stored one again, and its argument shows
    // up as 1 in a field that was 0 in the first call.
    value.ApplySetup(true);
    EXPECT_EQ(value.Setups().back().setup.reserved0, 1) << "the flag travels in the first field";
}

TEST(AudioPluginPropertyValue, TheChannelMapAndTheConnectedCountsAreLoweredToTheProcessorsChannels)
{
    // For each side the map's count is taken if it is not negative, otherwise the connected count,
    // and the result is lowered to the fake's 2 channels. The index names the smaller
    // configuration when it has room for both sides: 1/0 goes to 1/1, which is index 0, while 2/1
    // needs 2/2, which is index 1.
    struct SCase
    {
        int32_t mapInputs, mapOutputs, connectedInputs, connectedOutputs;
        int32_t inputs, outputs, index;
    };
    // The fake's configurations are 1/1 and 2/2.
    const std::vector<SCase> cases = {
        {4, -1, 1, 1, 2, 1, 1},   // the map's 4 inputs lowered to 2
        {-1, -1, 4, 3, 2, 2, 1},  // no map: the connected counts, lowered the same way
        {1, 0, 2, 2, 1, 0, 0},    // the map's counts win over the connected ones
        {-1, -1, -1, -1, -1, -1, 1}, // nothing given stays -1: the main configuration fits
        {-1, 1, 2, 2, 2, 1, 1},   // a map of one side only
    };
    for (const SCase& c : cases)
    {
        CTestValue value;
        value.SetPlugin(new CFakePlugin(2, 2));
        // The setup goes in before the map, so a map that differs from the current one leads to a
        // second setup built from both.
        Init(value, Record(48000.0, 64, c.connectedInputs, c.connectedOutputs));
        DSP::CProcessorIOMap map;
        map.SetInputsCount(c.mapInputs);
        map.SetOutputsCount(c.mapOutputs);
        value.SetIOMap(map);
        // The last call is read rather than a fixed one, because a map equal to the current one
        // configures nothing; then the call caused by Init is still the newest.
        const Plugin::AudioProcessorSetup& setup = value.Setups().back().setup;
        const std::string label = std::to_string(c.mapInputs) + "/" + std::to_string(c.mapOutputs) + " " +
                                  std::to_string(c.connectedInputs) + "/" + std::to_string(c.connectedOutputs);
        EXPECT_EQ(setup.inputChannels, c.inputs) << label;
        EXPECT_EQ(setup.outputChannels, c.outputs) << label;
        EXPECT_EQ(setup.ioConfigurationIndex, c.index) << label;
    }
}

TEST(AudioPluginPropertyValue, SettingAnEqualMapConfiguresNothing)
{
    CTestValue value;
    value.SetPlugin(new CFakePlugin(2, 2));
    DSP::CProcessorIOMap map;
    map.SetInputsCount(1);
    // No processing setup was given before. A changed map is enough to configure the plug-in, from
    // the default record.
    value.SetIOMap(map);
    ASSERT_EQ(value.Setups().size(), 1u);
    // A separate copy is passed, so the comparison has to go by the map's contents and not by its
    // address.
    value.SetIOMap(DSP::CProcessorIOMap(map));
    EXPECT_EQ(value.Setups().size(), 1u);
    // The counts stay the same and a single channel assignment changes. That must count as a
    // difference, or the processor would go on with the old routing.
    map.SetInputMapping(0, 1);
    value.SetIOMap(map);
    EXPECT_EQ(value.Setups().size(), 2u);
    EXPECT_EQ(value.GetIOMap().GetInputMapping(0), 1);
}

TEST(AudioPluginPropertyValue, WithoutAPluginOnlyTheSetupsAreStoredAndApplyLater)
{
    CTestValue value;
    EXPECT_EQ(value.GetRequestedSetup().connectedInputs, -1) << "the counts start as not given";
    EXPECT_EQ(value.GetRequestedSetup().connectedOutputs, -1);
    const PluginProcessingSetup setup = Record(96000.0, 128, 2, 2);
    Init(value, setup);
    // With nothing loaded there is no processor to call and no process information to adjust by,
    // so the requested record becomes the applied one as it is.
    value.ApplySetup(false);
    EXPECT_EQ(value.GetPlugin(), nullptr);
    EXPECT_EQ(value.GetRequestedSetup(), setup);
    EXPECT_EQ(value.GetAppliedSetup(), setup);

    value.SetPlugin(new CFakePlugin(2, 2));
    EXPECT_TRUE(value.Setups().empty()) << "installing a plug-in does not configure it";
    // After installing a plug-in the caller has to apply the stored setup. The 96000 Hz and 128
    // frames given earlier arrive only now.
    value.ApplySetup(false);
    ASSERT_EQ(value.Setups().size(), 1u);
    EXPECT_EQ(value.Setups()[0].sampleRate, 96000.0);
    EXPECT_EQ(value.Setups()[0].setup.maximumBlockSize, 128);
}

// The metadata object a skin may give: it halves the rate and feeds one input.
class CHalvingConfig : public DSP::IAudioInitConfig
{
public:
    // Just the address of the counter is kept, so the counter has to outlive every holder of this
    // object. The tests declare it before the values and the metadata.
    explicit CHalvingConfig(int* destroyed) : m_destroyed(destroyed) {}
    ~CHalvingConfig() override { ++*m_destroyed; }
    PluginProcessingSetup AdjustParams(const DSP::IProcessInfo& processInfo,
                                       const PluginProcessingSetup& requested) override
    {
        PluginProcessingSetup adjusted = requested;
        adjusted.sampleRate = requested.sampleRate / 2;
        adjusted.connectedInputs = 1;
        // Taken from the process information, so the result shows that the loaded plug-in's own
        // description was handed in: 2 outputs give 200.
        adjusted.maxBlockSize = processInfo.GetOutputs().GetCount() * 100;
        return adjusted;
    }

private:
    int* m_destroyed;
};

class CConfigMetadata : public Runtime::IClonableNamedObjectsFactory
{
public:
    explicit CConfigMetadata(int* destroyed) : m_destroyed(destroyed) {}
    // Answers only this exact pair of name and interface and makes a new object on each call.
    // Ownership passes to the caller.
    void* CreateObject(const char* name, const char* interfaceGUID, System::IThreadInvoker*) const override
    {
        if (std::strcmp(name, "AudioInitConfig") != 0 ||
            std::strcmp(interfaceGUID, "{A0BE585B-1E48-4115-926B-735420DD2024}") != 0)
            return nullptr;
        // The cast to the interface comes before the type is lost in the void pointer, since the
        // receiver casts back to that interface.
        return static_cast<DSP::IAudioInitConfig*>(new CHalvingConfig(m_destroyed));
    }
    // Nothing is deleted here and false says so; the last holder of a created object has to
    // destroy it.
    bool DeleteObject(void*, const char*) const override { return false; }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }
    // The copy shares the counter, so objects made by a clone of the metadata are counted together
    // with the others.
    Runtime::IClonableNamedObjectsFactory* Clone() const override { return new CConfigMetadata(m_destroyed); }

private:
    int* m_destroyed;
};

TEST(AudioPluginPropertyValue, AnAudioInitConfigurationInTheMetadataAdjustsTheAppliedSetup)
{
    int configsDestroyed = 0;
    auto value = std::make_unique<CTestValue>();
    value->SetPlugin(new CFakePlugin(2, 2));
    const CConfigMetadata metadata(&configsDestroyed);
    const DataModel::CObjectInfo owner("plugin", nullptr, &metadata);
    const PluginProcessingSetup requested = Record(48000.0, 512, 2, 2);
    // Connects the owner with its metadata and delivers the setup in one call. The configuration
    // object must be in place before the setup goes out: the other order would send an unadjusted
    // 48000 Hz to the fake first, and more than one setup would be recorded.
    Plugin::ConnectPropertyValue(*value, &owner, nullptr, &requested);

    EXPECT_EQ(value->GetRequestedSetup(), requested);
    // The rate is halved from 48000 to 24000, 2 outputs times 100 give a block of 200, the inputs
    // become 1, and the 2 outputs stay as requested.
    EXPECT_EQ(value->GetAppliedSetup(), Record(24000.0, 200, 1, 2));
    ASSERT_EQ(value->Setups().size(), 1u);
    EXPECT_EQ(value->Setups()[0].sampleRate, 24000.0);
    EXPECT_EQ(value->Setups()[0].setup.maximumBlockSize, 200);
    EXPECT_EQ(value->Setups()[0].setup.inputChannels, 1);

    // A clone shares the configuration; the last holder deletes it.
    std::unique_ptr<CTestValue> clone(dynamic_cast<CTestValue*>(value->Clone()));
    // Disconnecting the original gives up only its own share of the configuration, so the object
    // lives on in the clone.
    value->DisconnectMetadata();
    EXPECT_EQ(configsDestroyed, 0);
    value.reset();
    EXPECT_EQ(configsDestroyed, 0);
    clone.reset();
    EXPECT_EQ(configsDestroyed, 1);
}

TEST(AudioPluginPropertyValue, WithoutAPluginTheConfigurationIsNotAsked)
{
    int configsDestroyed = 0;
    CTestValue value;
    CConfigMetadata metadata(&configsDestroyed);
    value.ConnectMetadata(&metadata);
    const PluginProcessingSetup requested = Record(48000.0, 512, 2, 2);
    // The configuration is already connected, yet adjusting needs a plug-in's process information.
    // Without one the record is applied unadjusted.
    Init(value, requested);
    EXPECT_EQ(value.GetAppliedSetup(), requested);

    // Connecting the same metadata again still asks it for a fresh object, and the earlier one is
    // released.
    value.ConnectMetadata(&metadata);
    EXPECT_EQ(configsDestroyed, 1) << "a new connection replaces the configuration";
    // Null metadata supplies no replacement, so the second object goes as well and the value is
    // left without one.
    value.ConnectMetadata(nullptr);
    EXPECT_EQ(configsDestroyed, 2);
}

TEST(AudioPluginPropertyValue, OversamplingChangesReloadOnlyForAWholeRatioThatDiffers)
{
    struct SCase
    {
        double ratio;
        int quality;
        bool reloads;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The first row repeats the defaults, so nothing changes. A new quality reloads even at ratio
    // 1, and 16 is the highest ratio accepted. Zero, negative, not finite, fractional and larger
    // ratios are refused and leave the old one.
    const std::vector<SCase> cases = {
        {1.0, 1, false}, {2.0, 1, true}, {1.0, 2, true}, {16.0, 0, true},
        {0.0, 1, false}, {-2.0, 1, false}, {nan, 1, false}, {inf, 1, false},
        {1.5, 1, false}, {17.0, 1, false}, {0.5, 1, false},
    };
    for (const SCase& c : cases)
    {
        CTestValue value;
        // A loaded plug-in is needed for the check on the wrapper further down, which goes through
        // the holder.
        value.SetPlugin(new CFakePlugin(2, 2));
        value.SetOversampling(c.ratio, c.quality);
        EXPECT_EQ(value.reloads, c.reloads ? 1 : 0) << c.ratio << " " << c.quality;
        EXPECT_EQ(value.GetOversamplingRatio(), c.reloads ? c.ratio : 1.0) << c.ratio;
        EXPECT_EQ(value.GetOversamplingQuality(), c.reloads ? c.quality : 1) << c.ratio;
        const bool wrapped = dynamic_cast<CAudioPluginWrapper*>(value.GetPlugin()->GetValue()) != nullptr;
        // A reload alone does not mean a wrapper. The row with ratio 1 and quality 2 reloads, but
        // its plug-in is held directly.
        EXPECT_EQ(wrapped, c.reloads && c.ratio != 1.0) << c.ratio;
    }

    CTestValue value;
    value.SetPlugin(new CFakePlugin(2, 2));
    value.SetOversampling(4.0, 2);
    // Both numbers equal the current ones, so the second call is no change and the reload count
    // stays at 1.
    value.SetOversampling(4.0, 2);
    EXPECT_EQ(value.reloads, 1);
    auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(value.GetPlugin()->GetValue());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(wrapper->GetProcessorWrapper().GetRatio(), 4.0);
    EXPECT_EQ(wrapper->GetProcessorWrapper().GetQuality(), 2);
}

// Records the names written, in order.
class CRecordingStream : public Serialization::CMemDataObject
{
public:
    bool WriteBool(const char* name, const bool& value) override { return Note(name, CMemDataObject::WriteBool(name, value)); }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        return Note(name, CMemDataObject::WriteInt32(name, value));
    }
    bool WriteDouble(const char* name, const double& value) override
    {
        return Note(name, CMemDataObject::WriteDouble(name, value));
    }
    // The object's own fields must not come back through these overrides. They would add their
    // names, and the list expected below holds only the name of the object itself.
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        return Note(name, CMemDataObject::WriteObject(name, object));
    }

    std::vector<std::string> names;

private:
    // The write has already run as an argument when this is called. The name is recorded for a
    // failed write too, and the result goes back unaltered.
    bool Note(const char* name, bool result)
    {
        names.emplace_back(name);
        return result;
    }
};

TEST(AudioPluginPropertyValue, WritesItsFiveOptionsInOrder)
{
    CTestValue value;
    CRecordingStream stream;
    // No plug-in is loaded, as the options belong to the value and can be written without one.
    EXPECT_TRUE(value.WriteOptions(stream));
    EXPECT_EQ(stream.names,
              (std::vector<std::string>{"ioMap", "oversamplingRatio", "oversamplingQuality", "infiniteTail", "latency"}));
}

TEST(AudioPluginPropertyValue, OptionsWrittenAreReadBackIntoAnotherValue)
{
    CTestValue source;
    source.SetPlugin(new CFakePlugin(2, 2));
    source.SetOversampling(4.0, 2);
    source.SetInfiniteTail(true);
    source.SetLatency(12);
    DSP::CProcessorIOMap map;
    map.SetInputsCount(2);
    // An assignment that differs from its channel number, so the comparison after reading covers
    // the mapping and not just the count.
    map.SetInputMapping(1, 0);
    source.SetIOMap(map);

    Serialization::CMemDataObject stream;
    ASSERT_TRUE(source.Serialize(stream));
    CTestValue target;
    ASSERT_TRUE(target.DeSerialize(stream));
    EXPECT_TRUE(target.changedByRead);
    // The ratio goes from 1 to 4 here, a change that would reload through SetOversampling. Reading
    // only stores it and reports the change through its result.
    EXPECT_EQ(target.reloads, 0) << "reading never reloads by itself";
    EXPECT_EQ(target.GetOversamplingRatio(), 4.0);
    EXPECT_EQ(target.GetOversamplingQuality(), 2);
    EXPECT_TRUE(target.GetInfiniteTail());
    EXPECT_EQ(target.GetLatency(), 12);
    EXPECT_EQ(target.GetIOMap(), map);

    // The second read finds each option already equal, so the result must go by comparison and not
    // by the mere presence of a name in the stream.
    target.DeSerialize(stream);
    EXPECT_FALSE(target.changedByRead) << "the same options again change nothing";
}

// Writes a nested map that cannot be read: a count without its channel list.
class CBrokenMap : public Serialization::ISerialize
{
public:
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        // The write itself succeeds, so the stream does contain the entry. The failure appears
        // only when the map is read back.
        return stream.WriteInt32("inputsCount", 3);
    }
};

TEST(AudioPluginPropertyValue, MissingOptionsTakeTheirDefaultsFromAFullStreamAndStayFromAPartialOne)
{
    // Moves each option away from its default, so that a value reset to the default can be told
    // from one that was kept.
    auto prepared = [](CTestValue& value) {
        value.SetPlugin(new CFakePlugin(2, 2));
        value.SetOversampling(2.0, 0);
        value.SetInfiniteTail(true);
        value.SetLatency(5);
        DSP::CProcessorIOMap map;
        map.SetOutputsCount(2);
        value.SetIOMap(map);
    };

    CTestValue full;
    prepared(full);
    Serialization::CMemDataObject empty;
    // A full stream describes the whole state, so a missing name means the default: ratio 2 goes
    // back to 1, quality 0 to 1, and latency 5 to -1.
    full.DeSerialize(empty);
    EXPECT_TRUE(full.changedByRead);
    EXPECT_EQ(full.GetOversamplingRatio(), 1.0);
    EXPECT_EQ(full.GetOversamplingQuality(), 1);
    EXPECT_FALSE(full.GetInfiniteTail());
    EXPECT_EQ(full.GetLatency(), -1);
    EXPECT_EQ(full.GetIOMap(), DSP::CProcessorIOMap());

    CTestValue partial;
    prepared(partial);
    Serialization::CMemDataObject partialStream;
    // The flag turns a missing name from "use the default" into "leave as it is". Without it this
    // stream would reset all options but the latency.
    partialStream.SetPartialData(true);
    partialStream.WriteInt32("latency", 9);
    partial.DeSerialize(partialStream);
    // The latency goes from 5 to 9 and the result is still false, so a new latency does not count
    // as a change here.
    EXPECT_FALSE(partial.changedByRead);
    EXPECT_EQ(partial.GetOversamplingRatio(), 2.0);
    EXPECT_EQ(partial.GetOversamplingQuality(), 0);
    EXPECT_TRUE(partial.GetInfiniteTail());
    EXPECT_EQ(partial.GetLatency(), 9);
    EXPECT_EQ(partial.GetIOMap().GetOutputsCount(), 2);

    // Without "oversamplingRatio" a ratio of 1 stays 1 and is no change.
    CTestValue plain;
    Serialization::CMemDataObject latencyOnly;
    latencyOnly.WriteInt32("latency", 3);
    plain.DeSerialize(latencyOnly);
    EXPECT_FALSE(plain.changedByRead);
    EXPECT_EQ(plain.GetLatency(), 3);
}

TEST(AudioPluginPropertyValue, AFailingMapResetsItInAFullStreamAndKeepsItInAPartialOne)
{
    for (const bool partial : {false, true})
    {
        CTestValue value;
        DSP::CProcessorIOMap map;
        map.SetInputsCount(1);
        map.SetOutputsCount(1);
        // A map unlike the default, so resetting it and keeping it give different results below.
        value.SetIOMap(map);
        Serialization::CMemDataObject stream;
        stream.SetPartialData(partial);
        stream.WriteObject("ioMap", CBrokenMap());
        value.DeSerialize(stream);
        if (partial)
            EXPECT_EQ(value.GetIOMap(), map);
        else
            EXPECT_EQ(value.GetIOMap(), DSP::CProcessorIOMap());
        // In the full stream the failed read turns the 1/1 map into an empty one, which is a
        // change. In the partial one the map stays and nothing has changed.
        EXPECT_EQ(value.changedByRead, !partial);
    }
}

TEST(AudioPluginPropertyValue, ASavedRatioThatIsNotAWholeNumberFromOneToSixteenReadsAsOne)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value 1e300 is a whole number but far outside the range of an int, so the range has to
    // be checked before any conversion. NaN compares false with everything and would pass a test
    // that looks only for values too low or too high. The row with 3 shows that powers of two are
    // not required.
    const std::vector<std::pair<double, double>> cases = {
        {0.0, 1.0}, {-4.0, 1.0}, {nan, 1.0}, {1.5, 1.0}, {1e300, 1.0}, {32.0, 1.0},
        {0.25, 1.0}, {2.0, 2.0}, {8.0, 8.0}, {16.0, 16.0}, {3.0, 3.0},
    };
    for (const auto& [saved, read] : cases)
    {
        CTestValue value;
        Serialization::CMemDataObject stream;
        stream.WriteDouble("oversamplingRatio", saved);
        value.DeSerialize(stream);
        EXPECT_EQ(value.GetOversamplingRatio(), read) << saved;
    }
}

} // namespace
} // namespace Orrin::Audio::PluginHost
