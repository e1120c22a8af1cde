// The VST 2 plug-in property value against the test bundles: identity and
// object factory, the saved keys and state key, restoring states, a plug-in
// found nowhere, the folder preferences, relocation and the scaling flag.
#include "hosting/vst/vst_plugin_property_value.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/capture_string.h"
#include "hosting/plugin_folders.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/vst/vst_plugin_adapter_test_support.h"

namespace {

using Orrin::Audio::PluginHost::IAudioPluginPropertyValue;
using Orrin::Audio::PluginHost::IPluginEditorScaling;
using Orrin::Audio::VSTHost::CVSTPluginAdapter;
using Orrin::Audio::VSTHost::CVSTPluginPropertyValue;
using Orrin::Audio::VSTHost::CVSTStateData;
using Orrin::Core::CCharString;
using Orrin::DataModel::Objects::IDynamicPropertyValue;
using Orrin::Serialization::CMemDataObject;
using PluginFilesTesting::CTempFolder;
using VST2TestPlugin::Testing::BundlePath;
using VST2TestPlugin::Testing::CRecordingStream;
using VST2TestPlugin::Testing::CTestBundle;

// Offers the named texts as read-only strings and records what is asked.
class CPreferences : public Orrin::Runtime::INamedObjectsFactory
{
public:
    // The name is noted before the interface is checked, so refused requests count as asked too.
    // The result is cast to the interface before it becomes a void pointer, since the receiver can
    // only cast it back to that same type.
    void* CreateObject(const char* name, const char* interfaceGUID, Orrin::System::IThreadInvoker*) const override
    {
        asked.emplace_back(name);
        if (!Orrin::Core::CNameEqual{}(interfaceGUID,
                                       Orrin::Runtime::GetInterfaceGUID<Orrin::DataModel::IConstCaptureString>()))
            return nullptr;
        for (const auto& [key, text] : offered)
            if (key == name)
                return static_cast<Orrin::DataModel::IConstCaptureString*>(
                    new Orrin::DataModel::Objects::CCaptureString(text.c_str()));
        return nullptr;
    }
    bool DeleteObject(void*, const char*) const override { return false; }
    Orrin::Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override { return nullptr; }

    std::vector<std::pair<std::string, std::string>> offered;
    // Mutable because CreateObject is const and still has to record.
    mutable std::vector<std::string> asked;
};

// Records nested objects' keys too (their own keys go into the nested object).
class CKeyStream : public CRecordingStream
{
public:
    // Adds the object's own key among the plain ones, so a test can check where it falls, such as
    // "plugin42" between "savedState" and "pluginName".
    bool WriteObject(const char* name, const Orrin::Serialization::ISerialize& object) override
    {
        keys.push_back(name);
        return CMemDataObject::WriteObject(name, object);
    }
};

class VSTPluginValueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_gain.IsValid());
        m_gain.Control().numParams = 2;
        // A known starting value that the tests overwrite with others, such as 0.25 or 0.75, so a
        // restored value cannot be mistaken for an untouched one.
        m_gain.Control().initialValues[0] = 0.5f;
        // This id also ends up in the key of the saved state, which is why the tests look for
        // "plugin42".
        m_gain.Control().uniqueID = 42;
        // Points the plug-in folder at an empty temporary one, so results do not depend on what is
        // installed on the machine. The setting outlives the test, so TearDown takes it back.
        Orrin::Audio::PluginHost::SetVSTPluginsFolderForTesting(m_folder.Path().c_str());
    }
    void TearDown() override { Orrin::Audio::PluginHost::SetVSTPluginsFolderForTesting(nullptr); }

    // Null when the value holds no plug-in. Param and SetParam use the result directly, so they
    // need a loaded one.
    static CVSTPluginAdapter* Adapter(const CVSTPluginPropertyValue& value)
    {
        auto* holder = value.GetPlugin();
        return holder ? dynamic_cast<CVSTPluginAdapter*>(holder->GetValue()) : nullptr;
    }
    // Reads from the effect itself rather than from the adapter's parameter list, so a restored
    // state must really have reached the plug-in.
    static float Param(const CVSTPluginPropertyValue& value, int index)
    {
        AEffect* effect = Adapter(value)->GetPlugin();
        return effect->getParameter(effect, index);
    }
    static void SetParam(const CVSTPluginPropertyValue& value, int index, float v)
    {
        AEffect* effect = Adapter(value)->GetPlugin();
        effect->setParameter(effect, index, v);
    }
    // Reads the nested state stored under the key and takes one parameter out of it. The start
    // value of -1 matches none of the values the tests expect, so a missing parameter cannot pass
    // as a stored one.
    static float StateParam(const CMemDataObject& stream, const char* key, const char* param = "p0")
    {
        CVSTStateData state;
        EXPECT_TRUE(stream.ReadObject(key, state)) << key;
        double value = -1.0;
        EXPECT_TRUE(state.GetData().ReadDouble(param, value));
        return static_cast<float>(value);
    }

    const std::string m_gainPath = BundlePath("Gain");
    CTestBundle m_gain{"Gain"};
    CTempFolder m_folder;
};

TEST_F(VSTPluginValueTest, MadeByTheObjectFactoryWithTheScalingInterface)
{
    constexpr const char* kClass = "{37B3E375-2258-4189-8507-350088B68F4C}";
    std::unique_ptr<IDynamicPropertyValue> made(
        Orrin::Runtime::CreateObject<IDynamicPropertyValue>(kClass));
    ASSERT_NE(made, nullptr);
    std::unique_ptr<IAudioPluginPropertyValue> asPlugin(
        Orrin::Runtime::CreateObject<IAudioPluginPropertyValue>(kClass));
    ASSERT_NE(asPlugin, nullptr);
    // GetMember returns a void pointer, so the cast is right only if the class GUID yields the
    // concrete object. The type GUID check then confirms what it points at.
    auto* value = static_cast<CVSTPluginPropertyValue*>(made->GetMember(kClass));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetTypeGUID(), kClass);
    auto* scaling = static_cast<IPluginEditorScaling*>(made->GetMember("{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}"));
    // Comparing with a cast from the concrete object shows that the pointer is the interface's own
    // part of it, which may lie at another address than the object's start.
    ASSERT_EQ(scaling, static_cast<IPluginEditorScaling*>(value));
    EXPECT_EQ(made->GetConstMember("{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}"), static_cast<const void*>(scaling));
    // An interface the value does not offer gives null, and a newly made value has no plug-in yet.
    EXPECT_EQ(made->GetMember("{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}"), nullptr);
    EXPECT_EQ(value->GetPlugin(), nullptr);
}

TEST_F(VSTPluginValueTest, SavesItsKeysInOrderWithTheStateUnderTheID)
{
    CVSTPluginPropertyValue value;
    // An ordinary bundle is loaded with id 0; the value then reports the instance's own id, 42.
    ASSERT_TRUE(value.LoadPlugin(m_gainPath.c_str(), 0));
    EXPECT_EQ(value.GetPluginID(), 42);
    SetParam(value, 0, 0.25f);
    value.SetAutoScaleEditor(true);

    CKeyStream stream;
    EXPECT_TRUE(value.Serialize(stream));
    const std::vector<std::string> keys{"ioMap",      "oversamplingRatio", "oversamplingQuality",
                                        "infiniteTail", "latency",         "type",
                                        "path",       "pluginID",          "savedState",
                                        "plugin42",   "pluginName",        "autoScaleEditor"};
    EXPECT_EQ(stream.keys, keys);
    int32_t id = 0;
    EXPECT_TRUE(stream.ReadInt32("pluginID", id));
    EXPECT_EQ(id, 42);
    // ReadString hands over a new array each time, which the caller has to delete before the
    // pointer is reused.
    char* text = nullptr;
    ASSERT_TRUE(stream.ReadString("type", text));
    EXPECT_STREQ(text, "vst");
    delete[] text;
    // Outside the plug-in folder: absolute, without extension.
    ASSERT_TRUE(stream.ReadString("path", text));
    // Cuts the four characters of ".vst", so a path ending in "Gain.vst" is saved ending in
    // "Gain".
    EXPECT_EQ(std::string(text), m_gainPath.substr(0, m_gainPath.size() - 4));
    delete[] text;
    ASSERT_TRUE(stream.ReadString("pluginName", text));
    EXPECT_STREQ(text, "Gain");
    delete[] text;
    EXPECT_FLOAT_EQ(StateParam(stream, "plugin42"), 0.25f);
    // Ids are signed, so the key of a negative one contains the minus sign.
    EXPECT_EQ(CVSTPluginPropertyValue::MakeStateKey(-7), CCharString("plugin-7"));
}

TEST_F(VSTPluginValueTest, PathInsideThePluginFolderIsSavedRelative)
{
    // The copy's path differs from the bundle's own in folder and in name, so the saved text can
    // only come from where the file lies.
    m_folder.Copy("Gain.vst", "Sub/Delay.vst");
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin((m_folder / "Sub/Delay.vst").c_str(), 0));
    CMemDataObject stream;
    value.Serialize(stream);
    char* text = nullptr;
    ASSERT_TRUE(stream.ReadString("path", text));
    EXPECT_STREQ(text, "Sub/Delay");
    delete[] text;
    // The load error box names the path in the form it is saved.
    EXPECT_EQ(std::string(value.GetSavedPluginPath()), "Sub/Delay");

    // Read back into an empty value: resolved in the folder.
    CVSTPluginPropertyValue read;
    EXPECT_TRUE(read.DeSerialize(stream));
    // Reading does the reverse of saving: the folder goes in front and the extension is put back.
    EXPECT_EQ(std::string(read.GetPath()), m_folder / "Sub/Delay.vst");
    EXPECT_NE(read.GetPlugin(), nullptr);
}

TEST_F(VSTPluginValueTest, StateStoredOnlyUnderPluginStillRestores)
{
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_gainPath.c_str(), 0));
    SetParam(value, 0, 0.75f);
    CMemDataObject stream;
    value.Serialize(stream);
    CVSTStateData state;
    // The state is read out and written again under "plugin", so the content is the same and just
    // the key differs.
    ASSERT_TRUE(stream.ReadObject("plugin42", state));
    ASSERT_TRUE(stream.RemoveValue("plugin42"));
    stream.WriteObject("plugin", state);

    CVSTPluginPropertyValue read;
    EXPECT_TRUE(read.DeSerialize(stream));
    ASSERT_NE(read.GetPlugin(), nullptr);
    EXPECT_FLOAT_EQ(Param(read, 0), 0.75f);

    // Under neither key: a full stream answers false, the plug-in stays.
    stream.RemoveValue("plugin");
    CVSTPluginPropertyValue missing;
    EXPECT_FALSE(missing.DeSerialize(stream));
    EXPECT_NE(missing.GetPlugin(), nullptr);
}

TEST_F(VSTPluginValueTest, SamePathAndIDMakeNoNewAdapter)
{
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_gainPath.c_str(), 0));
    SetParam(value, 0, 0.125f);
    CMemDataObject stream;
    value.Serialize(stream);
    // Changed after saving, so that 0.125 at the end can only come from the stream.
    SetParam(value, 0, 0.9f);
    auto* holder = value.GetPlugin();
    const int32_t made = m_gain.Control().instancesMade;

    EXPECT_TRUE(value.DeSerialize(stream));
    // No new instance and the same holder: reading a stream with the path and id already loaded
    // only applies the state, and pointers to the plug-in held elsewhere stay valid.
    EXPECT_EQ(m_gain.Control().instancesMade, made);
    EXPECT_EQ(value.GetPlugin(), holder);
    EXPECT_FLOAT_EQ(Param(value, 0), 0.125f);
}

TEST_F(VSTPluginValueTest, PluginFoundNowhereKeepsItsState)
{
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_gainPath.c_str(), 0));
    SetParam(value, 0, 0.375f);
    CMemDataObject stream;
    value.Serialize(stream);
    // A path that leads nowhere, and no name to search by, so nothing can be found in its place.
    stream.WriteString("path", "Gone/Missing Gain");
    stream.RemoveValue("pluginName");

    CVSTPluginPropertyValue read;
    const int32_t made = m_gain.Control().instancesMade;
    // A missing plug-in is not a failed read. The value keeps the state, the id and the path, and
    // takes its name from the last part of the path.
    EXPECT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(read.GetPlugin(), nullptr);
    EXPECT_EQ(m_gain.Control().instancesMade, made);
    ASSERT_NE(read.GetSavedState(), nullptr);
    EXPECT_EQ(read.GetPluginID(), 42);
    EXPECT_STREQ(read.GetPluginName(), "Missing Gain");

    // Saving again without the plug-in must pass on what was read, so a project opened where the
    // plug-in is absent loses nothing.
    CRecordingStream again;
    read.Serialize(again);
    bool savedState = false;
    EXPECT_TRUE(again.ReadBool("savedState", savedState));
    EXPECT_TRUE(savedState);
    EXPECT_FLOAT_EQ(StateParam(again, "plugin42"), 0.375f);
    char* text = nullptr;
    ASSERT_TRUE(again.ReadString("path", text));
    EXPECT_STREQ(text, "Gone/Missing Gain");
    delete[] text;

    // A copy keeps its own copy of the state.
    std::unique_ptr<IDynamicPropertyValue> copy(read.Clone());
    CMemDataObject copied;
    dynamic_cast<CVSTPluginPropertyValue&>(*copy).Serialize(copied);
    EXPECT_FLOAT_EQ(StateParam(copied, "plugin42"), 0.375f);

    // Relocated: the held state goes to the plug-in.
    EXPECT_TRUE(read.RelocatePlugin(m_gainPath.c_str()));
    ASSERT_NE(read.GetPlugin(), nullptr);
    EXPECT_EQ(read.GetSavedState(), nullptr);
    EXPECT_FLOAT_EQ(Param(read, 0), 0.375f);
}

TEST_F(VSTPluginValueTest, MissingPluginFoundAgainByName)
{
    // The copy lies in another folder than the stored path says; just the file name "Delay"
    // agrees, and that is what it is found by.
    const std::string moved = m_folder.Copy("Gain.vst", "Old/Delay.vst");
    CMemDataObject stream;
    stream.WriteString("path", "/nowhere/Delay");
    // Packs four characters into the id from the highest byte down, giving 0x4761696E, rather than
    // the 42 that SetUp sets on the fixture's own bundle.
    stream.WriteInt32("pluginID", ('G' << 24) | ('a' << 16) | ('i' << 8) | 'n');
    stream.WriteBool("savedState", false);
    CVSTPluginPropertyValue value;
    value.DeSerialize(stream);
    EXPECT_EQ(std::string(value.GetPath()), moved);
    EXPECT_NE(value.GetPlugin(), nullptr);
}

TEST_F(VSTPluginValueTest, NameFallsBackToTheFileName)
{
    CMemDataObject stream;
    // Nothing named Comp exists in the temporary folder, so the plug-in stays missing and its name
    // has to come from the stream or the path.
    stream.WriteString("path", "/nowhere/Comp");
    stream.WriteInt32("pluginID", 7);
    stream.WriteBool("savedState", false);
    CVSTPluginPropertyValue value;
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_STREQ(value.GetPluginName(), "Comp");
    // A stored name takes precedence over the file name, also when the value has already been read
    // once.
    stream.WriteString("pluginName", "Compressor");
    EXPECT_TRUE(value.DeSerialize(stream));
    EXPECT_STREQ(value.GetPluginName(), "Compressor");
}

TEST_F(VSTPluginValueTest, FolderPreferencesAskedInOrder)
{
    const std::vector<std::string> all{"vst_plugins_paths", "vst_plugins_paths_x64", "vst_plugins_path",
                                       "vst_plugins_path_x64"};
    // The number is how many names are asked before the search stops: at the first one that gives
    // a text, so "vst_plugins_paths_x64" ends it after two, or after four when nothing is offered.
    const struct
    {
        const char* offered;
        size_t asked;
    } cases[] = {{nullptr, 4}, {"vst_plugins_paths", 1}, {"vst_plugins_paths_x64", 2}, {"vst_plugins_path", 3},
                 {"vst_plugins_path_x64", 4}};
    for (const auto& c : cases)
    {
        CPreferences preferences;
        if (c.offered)
            preferences.offered.emplace_back(c.offered, ";/A;;/B/");
        CVSTPluginPropertyValue value;
        static_cast<Orrin::Audio::Plugin::IPropertyValueNamedObjectsConnection&>(value).Connect(&preferences);
        EXPECT_EQ(preferences.asked, std::vector<std::string>(all.begin(), all.begin() + c.asked))
            << (c.offered ? c.offered : "none");
        CMemDataObject stream;
        value.Serialize(stream);
        std::vector<std::string> folders;
        for (const CCharString& folder : value.GetFolders())
            folders.emplace_back(folder.GetString());
        // The offered text ";/A;;/B/" must split into /A and /B: the empty parts around the
        // semicolons are skipped and the trailing slash is cut. Without a preference the folder
        // set in SetUp is used.
        if (c.offered)
            EXPECT_EQ(folders, (std::vector<std::string>{"/A", "/B"}));
        else
            EXPECT_EQ(folders, std::vector<std::string>{m_folder.Path()});

        // Held already: not asked again; copies share it.
        preferences.asked.clear();
        static_cast<Orrin::Audio::Plugin::IPropertyValueNamedObjectsConnection&>(value).Connect(&preferences);
        // When no preference was found there is nothing to hold, so connecting again asks for the
        // four names once more.
        EXPECT_EQ(preferences.asked.size(), c.offered ? 0u : 4u);
        static_cast<Orrin::Audio::Plugin::IPropertyValueNamedObjectsConnection&>(value).Disconnect();
    }
}

TEST_F(VSTPluginValueTest, RelocationToAnotherUniqueIDChangesNothing)
{
    // A different plug-in whose id is not the 42 the value expects.
    CTestBundle twin("Twin");
    CVSTPluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_gainPath.c_str(), 0));
    auto* holder = value.GetPlugin();
    // The refusal has to come before anything is replaced: the holder, path and id are as they
    // were, and no instance of the other bundle stays alive afterwards.
    EXPECT_FALSE(value.RelocatePlugin(BundlePath("Twin").c_str()));
    EXPECT_EQ(value.GetPlugin(), holder);
    EXPECT_EQ(std::string(value.GetPath()), m_gainPath);
    EXPECT_EQ(value.GetPluginID(), 42);
    EXPECT_EQ(twin.Control().instancesAlive, 0);
    // A path without a bundle is refused in the same way.
    EXPECT_FALSE(value.RelocatePlugin((m_folder / "none.vst").c_str()));
}

TEST_F(VSTPluginValueTest, ScalingFlagSurvivesCloneSaveAndLoad)
{
    CVSTPluginPropertyValue value;
    EXPECT_FALSE(value.GetAutoScaleEditor());
    value.SetAutoScaleEditor(true);
    // The clone is what gets saved below, so a flag lost in copying would show up in the read
    // value too.
    std::unique_ptr<IDynamicPropertyValue> copy(value.Clone());
    auto& cloned = dynamic_cast<CVSTPluginPropertyValue&>(*copy);
    EXPECT_TRUE(cloned.GetAutoScaleEditor());
    CMemDataObject stream;
    cloned.Serialize(stream);
    CVSTPluginPropertyValue read;
    read.DeSerialize(stream);
    EXPECT_TRUE(read.GetAutoScaleEditor());
    // Missing from a full stream: false; from a partial one: kept.
    stream.RemoveValue("autoScaleEditor");
    // The value is already true from the first read. A partial stream leaves what it does not
    // mention alone, while the full one below puts the missing flag back to false.
    stream.SetPartialData(true);
    read.DeSerialize(stream);
    EXPECT_TRUE(read.GetAutoScaleEditor());
    stream.SetPartialData(false);
    read.DeSerialize(stream);
    EXPECT_FALSE(read.GetAutoScaleEditor());
}

} // namespace
