/*
 * Checks how a property value hosts a built-in plug-in: how it is made through the factory or the
 * installed creator, what it writes to a stream, and what it reads back. The plug-in's own state
 * travels as an XML text under a key derived from the plug-in's identifier, and the value holds
 * that text itself when a plug-in leaves and no other can be made. Most cases compare the
 * plug-in's integer state before and after such a change. Identifiers matter throughout: a
 * registered class can be made again from its identifier, while a free text such as "X" relies on
 * an instance handed in. The last fixture hosts the product inside itself and runs the same steps
 * through its custom property.
 */
#include "hosting/builtin_plugin_property_value.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_core_wrapper.h"
#include "audio/plugin/builtin_plugin_property_value_creator.h"
#include "core/containers/named_attributes.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "core/text/base64.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "hosting/audio_plugin_wrapper.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/hosting/builtin_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Testing::CFakePlugin;
using Testing::CImpulseTestPlugin;
using Testing::CRecordingStream;
using Testing::SImpulsePluginLog;

// The class GUID under which the factory can make the test plug-in, needed wherever a test expects
// a new instance from the identifier alone.
constexpr const char* kRegisteredID = CImpulseTestPlugin::kClassGUID;
constexpr const char* kUnknownID = "{00000000-0000-0000-0000-000000000001}";

// Gives "<missing>" for an absent key and "" for a null text, so a failed comparison tells the two
// apart.
std::string ReadString(const Serialization::IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<missing>";
    std::string result = text ? text : "";
    // The stream hands over an array that the caller must free, hence the copy into a std::string
    // first.
    delete[] text;
    return result;
}

// The installed plug-in as the registered test class.
CImpulseTestPlugin* Installed(const CBuiltInPluginPropertyValue& value)
{
    auto* holder = value.GetPlugin();
    // Null also when the holder has a plug-in of another class, such as the oversampling wrapper
    // around the test plug-in.
    return holder ? dynamic_cast<CImpulseTestPlugin*>(holder->GetValue()) : nullptr;
}

// A state document of the test plug-in holding `state`.
std::string StateText(int32_t state)
{
    // Goes through the plug-in's own Serialize, so the text can be read back by any instance. Some
    // tests compare it whole with the text a value holds, so the root name and the layout count as
    // well as the number.
    CImpulseTestPlugin plugin;
    plugin.state = state;
    Serialization::CXmlDataObject document("Root");
    EXPECT_TRUE(plugin.Serialize(document));
    char* text = nullptr;
    EXPECT_TRUE(document.SaveToString(text));
    std::string result = text;
    delete[] text;
    return result;
}

TEST(BuiltInPluginPropertyValue, TheFactoryMakesItUnderBothInterfaces)
{
    for (const char* iid : {"{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}", "{1CB9A905-C305-400d-8779-1D74B17255AB}"})
    {
        SCOPED_TRACE(iid);
        void* made = Runtime::CreateObject("{3E2902C6-FFDD-448D-8848-B2BE23C77690}", iid);
        ASSERT_NE(made, nullptr);
        // The factory returns a void pointer to the interface asked for. It must be cast back to
        // that same interface before anything else, as the two bases may lie at different
        // addresses in the object.
        if (std::strcmp(iid, "{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}") == 0)
        {
            std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
                static_cast<DataModel::Objects::IDynamicPropertyValue*>(made));
            auto* builtIn = dynamic_cast<CBuiltInPluginPropertyValue*>(value.get());
            ASSERT_NE(builtIn, nullptr);
            EXPECT_EQ(builtIn->GetPlugin(), nullptr);
            EXPECT_EQ(value->GetConstMember(CBuiltInPluginPropertyValue::kClassGUID), builtIn);
        }
        else
        {
            std::unique_ptr<IAudioPluginPropertyValue> value(static_cast<IAudioPluginPropertyValue*>(made));
            EXPECT_NE(dynamic_cast<CBuiltInPluginPropertyValue*>(value.get()), nullptr);
        }
    }
}

TEST(BuiltInPluginPropertyValue, TheInstalledCreatorHostsThePluginUnderTheExtraText)
{
    auto create = Plugin::GetBuiltInPluginPropertyValueCreator();
    ASSERT_NE(create, nullptr);
    // The value takes over the raw plug-in pointer; the test does not delete it. The extra text
    // becomes the plug-in identifier.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(create(new CFakePlugin(2, 2), "self-id"));
    auto* builtIn = dynamic_cast<CBuiltInPluginPropertyValue*>(value.get());
    ASSERT_NE(builtIn, nullptr);
    EXPECT_STREQ(builtIn->GetPluginID(), "self-id");
    EXPECT_STREQ(builtIn->GetPluginName(), "Fake");
    ASSERT_NE(builtIn->GetPlugin(), nullptr);
}

// The key encodes "plugin" followed by the identifier, without padding: "plugin" gives the 8
// characters cGx1Z2lu, "abc" adds the 4 of YWJj and "ab" the 3 of YWI. The bytes FB FF BF split
// into the six-bit values 62, 63, 62, 63, written as "._._".
TEST(BuiltInPluginPropertyValue, StateKeysAreTheNameAlphabetBase64OfPluginAndTheIdentifier)
{
    // The encoder without the prefix, and "plugin" is 6 bytes (whole groups),
    // so the identifier's own encoding follows it in the key.
    EXPECT_STREQ(Core::CCharString(Core::Base64Encode("abc", 3), true), "YWJj");
    EXPECT_STREQ(Core::CCharString(Core::Base64Encode("ab", 2), true), "YWI");
    EXPECT_STREQ(CBuiltInPluginPropertyValue::MakeStateKey("abc"), "cGx1Z2luYWJj");
    EXPECT_STREQ(CBuiltInPluginPropertyValue::MakeStateKey("ab"), "cGx1Z2luYWI");
    EXPECT_STREQ(CBuiltInPluginPropertyValue::MakeStateKey(""), "cGx1Z2lu");
    // Bytes 0xFB 0xFF give the last two characters of the alphabet.
    EXPECT_STREQ(CBuiltInPluginPropertyValue::MakeStateKey("\xFB\xFF\xBF"), "cGx1Z2lu._._");
}

TEST(BuiltInPluginPropertyValue, WritesItsKeysInOrderWithTheStateUnderTheEncodedKey)
{
    CBuiltInPluginPropertyValue value;
    // The raw pointer stays usable while the value hosts the plug-in, which lets the test turn on
    // failSerialize later.
    auto* plugin = new CImpulseTestPlugin();
    plugin->state = 7;
    value.SetPluginInstance(plugin, "abc");
    CRecordingStream stream;
    EXPECT_TRUE(value.Serialize(stream));
    // Compares the whole list, so an added, missing or reordered key fails the test.
    EXPECT_EQ(stream.names, (std::vector<std::string>{"ioMap", "oversamplingRatio", "oversamplingQuality",
                                                      "infiniteTail", "latency", "type", "pluginID", "savedState",
                                                      "cGx1Z2luYWJj", "pluginName"}));
    EXPECT_EQ(ReadString(stream, "type"), "Builtin");
    EXPECT_EQ(ReadString(stream, "pluginID"), "abc");
    EXPECT_EQ(ReadString(stream, "pluginName"), "Impulse");
    Serialization::CXmlDataObject document("Root");
    // The state is a complete XML document stored as one string, so it is parsed again before the
    // number can be checked.
    ASSERT_TRUE(document.LoadFromString(ReadString(stream, "cGx1Z2luYWJj").c_str()));
    int32_t state = 0;
    EXPECT_TRUE(document.ReadInt32("fakeState", state));
    EXPECT_EQ(state, 7);

    // A plug-in that cannot write itself: no state key, "savedState" still true.
    plugin->failSerialize = true;
    // A second stream, since the first already recorded the state key.
    CRecordingStream failing;
    EXPECT_TRUE(value.Serialize(failing));
    EXPECT_EQ(std::count(failing.names.begin(), failing.names.end(), "cGx1Z2luYWJj"), 0);
    bool saved = false;
    EXPECT_TRUE(failing.ReadBool("savedState", saved));
    EXPECT_TRUE(saved);
}

TEST(BuiltInPluginPropertyValue, ReadingMakesThePluginNamedAndRestoresItsState)
{
    CBuiltInPluginPropertyValue source;
    auto* plugin = new CImpulseTestPlugin();
    plugin->state = 41;
    // The registered identifier is needed here: the target starts empty and has to make its
    // plug-in from what the stream names.
    source.SetPluginInstance(plugin, kRegisteredID);
    Serialization::CMemDataObject stream;
    ASSERT_TRUE(source.Serialize(stream));

    CBuiltInPluginPropertyValue target;
    EXPECT_TRUE(target.DeSerialize(stream));
    ASSERT_NE(Installed(target), nullptr);
    // Two separate instances, so the 41 can have come only through the stream. A new test plug-in
    // starts at 0.
    EXPECT_NE(Installed(target), Installed(source));
    EXPECT_EQ(Installed(target)->state, 41);
    EXPECT_STREQ(target.GetPluginID(), kRegisteredID);
    EXPECT_STREQ(target.GetPluginName(), "Impulse");
}

TEST(BuiltInPluginPropertyValue, AStreamWithoutPluginIDIsReadUnderTheCurrentIdentifier)
{
    CBuiltInPluginPropertyValue value;
    value.SetPluginInstance(new CImpulseTestPlugin(), "X");
    const std::string key = CBuiltInPluginPropertyValue::MakeStateKey("X").GetString();

    // The full pass writes 11 and the partial pass 12, so the second cannot succeed on the state
    // left by the first.
    for (bool partial : {false, true})
    {
        SCOPED_TRACE(partial);
        Serialization::CMemDataObject stream;
        stream.SetPartialData(partial);
        stream.WriteBool("savedState", true);
        stream.WriteString(key.c_str(), StateText(partial ? 12 : 11).c_str());
        stream.WriteString("pluginName", "Named");
        // The return value and the effect are separate: the full read reports false, yet the state
        // below is restored in both passes.
        EXPECT_EQ(value.DeSerialize(stream), partial) << "no pluginID: false unless partial";
        EXPECT_EQ(Installed(value)->state, partial ? 12 : 11);
        EXPECT_STREQ(value.GetPluginID(), "X");
    }
}

TEST(BuiltInPluginPropertyValue, AStateFromAPresetCarriesTheHostControllerLockOnlyWhenItIsSet)
{
    DataModel::Objects::CParamInfo info(DataModel::Objects::kParamTypeBoolean, "host_controller_locked", nullptr,
                                        nullptr, nullptr, 0.0, 1.0, 0.0);
    DataModel::Objects::CMTSharedMetadata metadata;
    // The parameter is kept so that each case can set the lock again in the one metadata object
    // they share.
    auto* lock = metadata.AddConstParam("host_controller_locked", info);
    Containers::CNamedAttributes preset;
    preset.SetValue("ApplicativeContext", "Preset");
    Containers::CNamedAttributes undo;
    undo.SetValue("ApplicativeContext", "Undo");

    struct SCase
    {
        const char* what;
        bool connected;
        double lockValue;
        const Containers::IConstNamedAttributes* context;
        // True in the first row alone: the stream's context must say "Preset", the metadata must
        // be connected and the lock must be set. Each other row breaks one of these conditions.
        bool expectLock;
    } cases[] = {
        {"preset, locked", true, 1.0, &preset, true},
        {"preset, unlocked", true, 0.0, &preset, false},
        {"host state (no context), locked", true, 1.0, nullptr, false},
        {"undo, locked", true, 1.0, &undo, false},
        {"preset, no metadata", false, 1.0, &preset, false},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CBuiltInPluginPropertyValue value;
        value.SetPluginInstance(new CImpulseTestPlugin(), "X");
        if (c.connected)
            value.ConnectMetadata(&metadata);
        lock->SetValue(c.lockValue);
        Serialization::CMemDataObject stream(c.context);
        stream.WriteString("pluginID", "X");
        stream.WriteBool("savedState", true);
        stream.WriteString(CBuiltInPluginPropertyValue::MakeStateKey("X"), StateText(5).c_str());
        // Starts the log at the opposite of the expected answer, so a read that never reaches the
        // plug-in fails the check instead of passing on an old value.
        SImpulsePluginLog::Get().lastReadHadLock = !c.expectLock;
        value.DeSerialize(stream);
        EXPECT_EQ(Installed(value)->state, 5);
        EXPECT_EQ(SImpulsePluginLog::Get().lastReadHadLock, c.expectLock);
        // Runs for the unconnected case too, and comes before the value ends, while the metadata
        // still exists.
        value.DisconnectMetadata();
    }
}

TEST(BuiltInPluginPropertyValue, SavedStateFalseReadsNoStateAndAMissingNameEmptiesIt)
{
    CBuiltInPluginPropertyValue value;
    value.SetPluginInstance(new CImpulseTestPlugin(), "X");
    Installed(value)->state = 3;
    Serialization::CMemDataObject stream;
    stream.WriteString("pluginID", "X");
    stream.WriteBool("savedState", false);
    // A valid state is present on purpose: "savedState" being false must be what keeps the 99 out
    // and leaves the 3 in place.
    stream.WriteString(CBuiltInPluginPropertyValue::MakeStateKey("X"), StateText(99).c_str());
    stream.WriteString("pluginName", "Read Name");
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_EQ(Installed(value)->state, 3);

    // The name read shows only without a plug-in.
    EXPECT_STREQ(value.GetPluginName(), "Impulse");
    value.SetPluginInstance(nullptr, "X");
    // The name read earlier was stored even though the plug-in's own name hid it, and it appears
    // once the plug-in is gone.
    EXPECT_STREQ(value.GetPluginName(), "Read Name");
    stream.RemoveValue("pluginName");
    // Succeeds with no plug-in installed and no name in the stream. The stored name is cleared,
    // not kept from the previous read.
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_STREQ(value.GetPluginName(), "");
}

TEST(BuiltInPluginPropertyValue, AStateThatIsNotXMLIsNotGivenToThePlugin)
{
    CBuiltInPluginPropertyValue value;
    value.SetPluginInstance(new CImpulseTestPlugin(), "X");
    Installed(value)->state = 3;
    for (bool partial : {false, true})
    {
        Serialization::CMemDataObject stream;
        stream.SetPartialData(partial);
        stream.WriteString("pluginID", "X");
        stream.WriteBool("savedState", true);
        stream.WriteString(CBuiltInPluginPropertyValue::MakeStateKey("X"), "<not xml");
        stream.WriteString("pluginName", "n");
        // A state that does not parse makes a full read return false, while a partial read
        // tolerates it. In both the plug-in keeps its 3.
        EXPECT_EQ(value.DeSerialize(stream), partial);
        EXPECT_EQ(Installed(value)->state, 3);
    }
}

TEST(BuiltInPluginPropertyValue, AnUnregisteredClassLeavesTheValueEmptyWithTheStateHeld)
{
    CBuiltInPluginPropertyValue value;
    auto* plugin = new CImpulseTestPlugin();
    plugin->state = 21;
    value.SetPluginInstance(plugin, kRegisteredID);

    // The call fails, yet it still has an effect: the old plug-in is gone and its state is kept as
    // text under the value.
    EXPECT_FALSE(value.SetPluginID(kUnknownID));
    EXPECT_EQ(value.GetPlugin(), nullptr);
    ASSERT_NE(value.GetSavedState(), nullptr);
    EXPECT_EQ(std::string(value.GetSavedState()->GetString()), StateText(21));
    EXPECT_STREQ(value.GetPluginName(), "");

    // Back to the registered class: the held state belongs to another plug-in.
    EXPECT_TRUE(value.SetPluginID(kRegisteredID));
    // The held 21 was not given to the new instance, which keeps its starting 0; the text is then
    // dropped, not kept for later.
    EXPECT_EQ(Installed(value)->state, 0);
    EXPECT_EQ(value.GetSavedState(), nullptr);
}

TEST(BuiltInPluginPropertyValue, AHeldStateIsRestoredIntoTheNextPluginOfTheSameIdentifier)
{
    CBuiltInPluginPropertyValue value;
    auto* plugin = new CImpulseTestPlugin();
    plugin->state = 8;
    value.SetPluginInstance(plugin, kRegisteredID);
    // Removes the plug-in but keeps the identifier, which is what lets the held state go to the
    // next instance.
    value.SetPluginInstance(nullptr, kRegisteredID);
    ASSERT_NE(value.GetSavedState(), nullptr);
    // The identifier is unchanged, but with no plug-in installed the call still makes one. It
    // receives the 8, and the held text is cleared once used.
    EXPECT_TRUE(value.SetPluginID(kRegisteredID));
    EXPECT_EQ(Installed(value)->state, 8);
    EXPECT_EQ(value.GetSavedState(), nullptr);
}

TEST(BuiltInPluginPropertyValue, OversamplingTheCoreWrapperLeavesTheValueEmptyAndSavesTheStateUnchanged)
{
    CBuiltInPluginPropertyValue value;
    value.SetPluginInstance(new CImpulseTestPlugin(), "self");
    Installed(value)->state = 17;
    // Changing the oversampling makes the plug-in again from its identifier. "self" names no
    // registered class, so the value ends up empty and holds the state as text.
    value.SetOversampling(2.0, 1);
    EXPECT_EQ(value.GetPlugin(), nullptr) << "nothing is registered under the product's own identifier";
    ASSERT_NE(value.GetSavedState(), nullptr);
    const std::string held = value.GetSavedState()->GetString();
    EXPECT_EQ(held, StateText(17));

    CRecordingStream stream;
    // With no plug-in to ask, the value writes the held text as it is, so a save made in this
    // condition does not lose the state.
    value.Serialize(stream);
    bool saved = false;
    EXPECT_TRUE(stream.ReadBool("savedState", saved));
    EXPECT_TRUE(saved);
    EXPECT_EQ(ReadString(stream, CBuiltInPluginPropertyValue::MakeStateKey("self")), held);
    // Read back into an empty value of the same identifier: still held unchanged.
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_EQ(std::string(value.GetSavedState()->GetString()), held);

    // So does a core wrapper without an instance behind it.
    CBuiltInPluginPropertyValue self;
    self.SetPluginInstance(new Plugin::CAudioPluginCoreWrapper(nullptr), "self");
    self.SetOversampling(2.0, 1);
    EXPECT_EQ(self.GetPlugin(), nullptr);
    EXPECT_NE(self.GetSavedState(), nullptr);
}

// The product hosting itself through a property marked "self_plugin".
class BuiltInSelfHostingTest : public Plugin::Testing::CInternalsTest
{
protected:
    void SetUp() override
    {
        DataModel::Objects::CParamInfo flagInfo(DataModel::Objects::kParamTypeBoolean, "self_plugin", nullptr,
                                                nullptr, nullptr, 0.0, 1.0, 0.0);
        // The flag is set in the metadata before Make builds the instance, and the prepare hook
        // hands that metadata to custom input 0 of the filter.
        m_metadata.AddConstParam("self_plugin", flagInfo)->SetValue(1.0);
        prepare = [this](Plugin::Testing::CScriptableFilter& f) { f.SetInputCustomPropertyMetadata(0, m_metadata); };
        Plugin::Testing::SFilterShape shape;
        shape.inputCustomProperties = 1;
        internals = Make(shape);
        inputs = std::make_unique<Plugin::Testing::CInputHostParams>(internals->GetInputParamsInfos());
        outputs = std::make_unique<Plugin::Testing::COutputHostParams>(internals->GetOutputParamsInfos());
        internals->Connect(inputs.get(), outputs.get(), nullptr, nullptr);
    }
    // Copies of the value share the wrapper, which must go before the instance.
    void TearDown() override
    {
        m_value.reset();
        // Done by hand because members end in reverse order of declaration: the metadata and both
        // parameter sets would otherwise go before the instance connected to them.
        internals.reset();
    }

    // Each call makes a new copy of the property's value and ends the previous one, so a pointer
    // from an earlier call must not be kept. Callers ask again after each change.
    DataModel::Objects::IDynamicPropertyValue* Value()
    {
        m_value.reset(internals->GetInputCustomProperties().GetVector()[0].CreateValue());
        return m_value.get();
    }
    CBuiltInPluginPropertyValue* Hosting() { return dynamic_cast<CBuiltInPluginPropertyValue*>(Value()); }
    // The product's parameter `index` as the hosted plug-in shows it.
    double Hosted(int index)
    {
        CBuiltInPluginPropertyValue* value = Hosting();
        // The -1.0 stands for "nothing hosted" and differs from the 0.25 and 0.75 the test
        // expects, so an empty value shows up as a failed comparison.
        if (!value || !value->GetPlugin())
            return -1.0;
        return value->GetPlugin()->GetValue()->GetAudioProcessor().GetParams().GetItem(index).GetValue();
    }
    void SetValue(const DataModel::Objects::IDynamicPropertyValue& value)
    {
        internals->GetInputCustomProperties().GetVector()[0].SetValue(value);
    }

    std::unique_ptr<Plugin::CAudioPluginInternalsBase> internals;
    std::unique_ptr<Plugin::Testing::CInputHostParams> inputs;
    std::unique_ptr<Plugin::Testing::COutputHostParams> outputs;

private:
    DataModel::Objects::CMTSharedMetadata m_metadata;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> m_value;
};

TEST_F(BuiltInSelfHostingTest, SavesAndRestoresItsStateAndItsCommandsKeepHostingIt)
{
    ASSERT_NE(Hosting(), nullptr);
    ASSERT_NE(Hosting()->GetPlugin(), nullptr);
    inputs->At(1).SetValue(0.25);

    // The host's save holds the hosted copy's state, which holds no copy of
    // the property hosting it.
    Serialization::CXmlDataObject state("Preset");
    ASSERT_TRUE(internals->Serialize(state));
    char* text = nullptr;
    ASSERT_TRUE(state.SaveToString(text));
    const std::string saved(text);
    delete[] text;
    // Built from the identifier the property really uses, so the test does not need to know the
    // product's own.
    const std::string key = CBuiltInPluginPropertyValue::MakeStateKey(Hosting()->GetPluginID()).GetString();
    ASSERT_NE(saved.find(key), std::string::npos) << saved;
    EXPECT_EQ(saved.find(key), saved.rfind(key)) << "the hosted state does not nest again";

    // Both levels' parameters come back, and the property still hosts it.
    inputs->At(1).SetValue(0.75);
    // The hosted copy follows the host's parameter to 0.75, so the 0.25 seen after reading comes
    // from the saved state and is not left over.
    EXPECT_EQ(Hosted(1), 0.75);
    EXPECT_TRUE(internals->DeSerialize(state));
    EXPECT_EQ(inputs->At(1).GetValue(), 0.25);
    EXPECT_EQ(Hosted(1), 0.25);

    // Oversampling (a copy, set back) hosts it again behind the wrapper.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(Value()->Clone());
    // Acts on a clone, so the property keeps its own value until SetValue below. The checks then
    // go through Hosting(), which looks at what the property took, not at the clone.
    dynamic_cast<CBuiltInPluginPropertyValue&>(*copy).SetOversampling(2.0, 1);
    SetValue(*copy);
    ASSERT_NE(Hosting()->GetPlugin(), nullptr);
    EXPECT_NE(dynamic_cast<CAudioPluginWrapper*>(Hosting()->GetPlugin()->GetValue()), nullptr);
    EXPECT_EQ(Hosted(1), 0.25);

    // The audio I/O command saves the value into memory to recreate it.
    DSP::CProcessorIOMap map;
    map.SetInputsCount(1);
    copy.reset(Value()->Clone());
    Serialization::CMemDataObject memory;
    EXPECT_TRUE(copy->Serialize(memory));
    dynamic_cast<CBuiltInPluginPropertyValue&>(*copy).SetIOMap(map);
    SetValue(*copy);
    EXPECT_EQ(Hosting()->GetIOMap(), map);
    Serialization::CXmlDataObject again("Preset");
    EXPECT_TRUE(internals->Serialize(again));
    EXPECT_TRUE(internals->DeSerialize(again));
    ASSERT_NE(Hosting()->GetPlugin(), nullptr);
    // Both settings were made on clones in separate steps; the map and the ratio of 2.0 must each
    // survive the later clone and the trip through the document.
    EXPECT_EQ(Hosting()->GetIOMap(), map);
    EXPECT_EQ(Hosting()->GetOversamplingRatio(), 2.0);
}

TEST(BuiltInPluginPropertyValue, OversamplingARegisteredPluginReloadsItBehindTheWrapperWithItsState)
{
    CBuiltInPluginPropertyValue value;
    auto* plugin = new CImpulseTestPlugin();
    plugin->state = 4;
    value.SetPluginInstance(plugin, kRegisteredID);
    // Unlike the "self" case above, the identifier is registered, so the plug-in can be made again
    // and gets its 4 back.
    value.SetOversampling(2.0, 1);
    ASSERT_NE(value.GetPlugin(), nullptr);
    // The outer plug-in is now the wrapper, so the test class has to be looked for inside it;
    // Installed() would give null here.
    auto* wrapper = dynamic_cast<CAudioPluginWrapper*>(value.GetPlugin()->GetValue());
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(dynamic_cast<CImpulseTestPlugin&>(wrapper->GetWrappedPlugin()).state, 4);
}

TEST(BuiltInPluginPropertyValue, CopiesShareOnePluginThatOutlivesEachCopy)
{
    // Declared before the values so that it still exists when the plug-in's end sets it.
    bool deleted = false;
    auto value = std::make_unique<CBuiltInPluginPropertyValue>();
    value->SetPluginInstance(new CFakePlugin(2, 2, &deleted), "X");
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(value->Clone());
    auto* builtInCopy = dynamic_cast<CBuiltInPluginPropertyValue*>(copy.get());
    ASSERT_NE(builtInCopy, nullptr);
    // Clone shares the holder itself, so a change to the plug-in through one copy is seen by the
    // other.
    EXPECT_EQ(builtInCopy->GetPlugin(), value->GetPlugin());
    EXPECT_STREQ(builtInCopy->GetPluginID(), "X");
    value.reset();
    EXPECT_FALSE(deleted);
    EXPECT_STREQ(builtInCopy->GetPluginName(), "Fake");
    copy.reset();
    // The last copy to go ends the plug-in; ending the original above left it alive.
    EXPECT_TRUE(deleted);
}

TEST(BuiltInPluginPropertyValue, AnswersItsClassGUIDAndTheBaseTable)
{
    CBuiltInPluginPropertyValue value;
    EXPECT_EQ(value.GetMember(CBuiltInPluginPropertyValue::kClassGUID), &value);
    // Compared as the interface pointer, since the member returned is that base, whose address may
    // differ from the object's own.
    EXPECT_EQ(value.GetConstMember("{1CB9A905-C305-400d-8779-1D74B17255AB}"),
              static_cast<IAudioPluginPropertyValue*>(&value));
    // An unknown GUID and a null one both give null, so callers can ask without checking first.
    EXPECT_EQ(value.GetConstMember("{E900AD5C-B0A3-480f-A963-328411029EE6}"), nullptr);
    EXPECT_EQ(value.GetConstMember(nullptr), nullptr);
    EXPECT_STREQ(value.GetTypeGUID(), "{3E2902C6-FFDD-448D-8848-B2BE23C77690}");
}

} // namespace
} // namespace Orrin::Audio::PluginHost
