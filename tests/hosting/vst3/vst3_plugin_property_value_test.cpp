// The VST 3 plug-in property value against the test module: identity, the
// class ID as saved text, state keys, a plug-in found nowhere, and
// relocation to any bundle that holds the class.
#include "hosting/vst3/vst3_plugin_property_value.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "hosting/plugin_folders.h"
#include "hosting/vst3/vst3_state_data.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"

namespace {

using Orrin::Audio::PluginHost::IAudioPluginPropertyValue;
using Orrin::Audio::PluginHost::IPluginEditorScaling;
using Orrin::Audio::VST3Host::CVST3PluginPropertyValue;
using Orrin::Audio::VST3Host::CVST3StateData;
using Orrin::Audio::VST3Host::FUID;
using Orrin::DataModel::Objects::IDynamicPropertyValue;
using Orrin::Serialization::CMemDataObject;
using PluginFilesTesting::CTempFolder;

// The text of ClassID(1): sixteen bytes of 0x01, two digits each, make these 32 digits.
constexpr const char* kKitIDText = "01010101010101010101010101010101";

// Every byte gets the same value, so the ID reads alike in whatever order its bytes are grouped,
// and ClassID(1) and kKitIDText agree without a layout rule.
FUID ClassID(unsigned char id)
{
    OrrinVST3::TUID bytes;
    std::memset(bytes, id, sizeof(bytes));
    return FUID(bytes);
}

// A failed read gives "(missing)", so a comparison tells an absent key from an empty text.
// ReadString hands over an array that the caller must delete with delete[].
std::string ReadText(const CMemDataObject& stream, const char* key)
{
    char* text = nullptr;
    if (!stream.ReadString(key, text))
        return "(missing)";
    std::string result(text ? text : "");
    delete[] text;
    return result;
}

class VST3PluginValueTest : public ::testing::Test
{
protected:
    // A failed ASSERT here skips the test body, but TearDown still runs, so it has to cope with a
    // module that was never opened.
    void SetUp() override
    {
        // Opening the bundle's own binary gives the image that LoadPlugin(m_kit) uses too, so
        // m_control steers and records that same plug-in.
        m_module = ::dlopen((m_kit + "/Contents/MacOS/Kit").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_module, nullptr) << ::dlerror();
        auto control = reinterpret_cast<VST3TestModule::ControlProc>(::dlsym(m_module, "VST3TestModuleControl"));
        ASSERT_NE(control, nullptr);
        m_control = control();
        // A module that stays loaded keeps its control block, and a setting such as
        // componentState.refuse would otherwise carry over into the next test.
        m_control->Reset();
        m_control->componentState.Set("saved bytes");
        // The search folder becomes the test's own temporary folder, so plug-ins installed on the
        // machine cannot be found by accident.
        Orrin::Audio::PluginHost::SetVST3PluginsFolderForTesting(m_folder.Path().c_str());
    }
    void TearDown() override
    {
        // The override has to go before m_folder is destroyed with the fixture, which happens
        // after TearDown.
        Orrin::Audio::PluginHost::SetVST3PluginsFolderForTesting(nullptr);
        if (m_module)
            ::dlclose(m_module);
    }
    // Matches a whole line anywhere in the log; the order and number of the calls are not checked.
    bool Logged(const std::string& line) const
    {
        for (int i = 0; i < m_control->logCount; ++i)
            if (line == m_control->log[i])
                return true;
        return false;
    }

    const std::string m_kit = PluginFilesTesting::kVST3Bundles + "/Kit.vst3";
    void* m_module = nullptr;
    VST3TestModule::CControl* m_control = nullptr;
    CTempFolder m_folder;
};

TEST_F(VST3PluginValueTest, MadeByTheObjectFactoryWithTheScalingInterface)
{
    constexpr const char* kClass = "{F3E2022D-A285-4F68-9D9A-9BD01C3C1479}";
    std::unique_ptr<IDynamicPropertyValue> made(Orrin::Runtime::CreateObject<IDynamicPropertyValue>(kClass));
    ASSERT_NE(made, nullptr);
    // The same class ID must be creatable through the plug-in interface as well, not only through
    // the general value interface.
    std::unique_ptr<IAudioPluginPropertyValue> asPlugin(
        Orrin::Runtime::CreateObject<IAudioPluginPropertyValue>(kClass));
    ASSERT_NE(asPlugin, nullptr);
    // GetMember returns an untyped pointer, so this cast is valid only if the class's own ID
    // answers with the address of the complete CVST3PluginPropertyValue.
    auto* value = static_cast<CVST3PluginPropertyValue*>(made->GetMember(kClass));
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->GetTypeGUID(), kClass);
    // A base class can lie at another address than the object itself. The expected pointer is
    // therefore cast to the interface first and to void* last.
    EXPECT_EQ(made->GetMember("{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}"),
              static_cast<void*>(static_cast<IPluginEditorScaling*>(value)));
}

TEST_F(VST3PluginValueTest, SavesTheClassIDAsHexDigitsAndTheStateUnderIt)
{
    // The built bundle itself, whose control block the test holds.
    Orrin::Audio::PluginHost::SetVST3PluginsFolderForTesting(PluginFilesTesting::kVST3Bundles.c_str());
    CVST3PluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_kit.c_str(), ClassID(1)));
    value.SetAutoScaleEditor(true);
    CMemDataObject stream;
    EXPECT_TRUE(value.Serialize(stream));
    EXPECT_EQ(ReadText(stream, "type"), "vst3");
    // A bundle inside the plug-ins folder is saved relative to it and without ".vst3", which is
    // why the folder was pointed at the test bundles above.
    EXPECT_EQ(ReadText(stream, "path"), "Kit");
    EXPECT_EQ(ReadText(stream, "pluginID"), kKitIDText);
    EXPECT_EQ(ReadText(stream, "pluginName"), "Kit Effect");
    CVST3StateData state;
    // The key of the state is "plugin" followed by the ID text, so the ID has to be written in the
    // same form each time for the state to be found again.
    EXPECT_TRUE(stream.ReadObject((std::string("plugin") + kKitIDText).c_str(), state));
    // Each 32-bit word becomes eight upper-case digits with its leading zeros kept: 0x0A0B0C0D
    // gives "0A0B0C0D" and 0 gives "00000000".
    EXPECT_EQ(CVST3PluginPropertyValue::MakeIDText(FUID(0x0A0B0C0D, 0xF0000000, 0, 0xFFFFFFFF)),
              Orrin::Core::CCharString("0A0B0C0DF000000000000000FFFFFFFF"));

    // Read into an empty value: the folder's bundle, the class, the state.
    CVST3PluginPropertyValue read;
    EXPECT_TRUE(read.DeSerialize(stream));
    ASSERT_NE(read.GetPlugin(), nullptr);
    EXPECT_EQ(std::string(read.GetPath()), m_kit);
    EXPECT_EQ(read.GetPluginID(), ClassID(1));
    EXPECT_TRUE(read.GetAutoScaleEditor());
    // The bytes set in SetUp were fetched by Serialize and have now come back to the component
    // through the stream.
    EXPECT_TRUE(Logged("component setState saved bytes"));

    // A state the plug-in refuses to give is a failed save.
    m_control->componentState.refuse = true;
    Orrin::Serialization::CXmlDataObject document("Preset");
    EXPECT_FALSE(value.Serialize(document));
}

TEST_F(VST3PluginValueTest, PluginIDTextThatIsNotThirtyTwoHexDigitsLeavesTheIDAsStarted)
{
    // One text has the right length but ends in a G, one is too short, and one has 33 digits.
    for (const char* text : {"0101010101010101010101010101010G", "0101", "010101010101010101010101010101010"})
    {
        CMemDataObject stream;
        // Dropping the five characters of ".vst3" gives the form in which paths are saved.
        stream.WriteString("path", m_kit.substr(0, m_kit.size() - 5).c_str());
        stream.WriteString("pluginID", text);
        // Says that the stream carries no state object, as none is written here.
        stream.WriteBool("savedState", false);
        CVST3PluginPropertyValue value;
        // The ID stays all zero (no class of the bundle has it), and the key
        // counts as read.
        EXPECT_TRUE(value.DeSerialize(stream)) << text;
        EXPECT_EQ(value.GetPluginID(), FUID()) << text;
        EXPECT_EQ(value.GetPlugin(), nullptr) << text;
    }
    // Lower case is read.
    CMemDataObject stream;
    stream.WriteString("path", m_kit.substr(0, m_kit.size() - 5).c_str());
    stream.WriteString("pluginID", "0101010101010101010101010101010a");
    stream.WriteBool("savedState", false);
    CVST3PluginPropertyValue value;
    EXPECT_TRUE(value.DeSerialize(stream));
    // The last two digits, "0a", are byte 15 of the ID.
    EXPECT_EQ(value.GetPluginID().toTUID()[15], 0x0a);
}

TEST_F(VST3PluginValueTest, FoundNowhereKeepsTheStateAndRelocatesToAnyBundleWithTheClass)
{
    CVST3PluginPropertyValue value;
    ASSERT_TRUE(value.LoadPlugin(m_kit.c_str(), ClassID(1)));
    CMemDataObject stream;
    value.Serialize(stream);
    // Replaces the saved path with one that leads to no bundle, while the class ID and the state
    // stay as saved.
    stream.WriteString("path", "Gone/Missing");
    // Without a saved name, the name has to come from the last part of the path, "Missing".
    stream.RemoveValue("pluginName");

    CVST3PluginPropertyValue read;
    // A plug-in that is not found does not fail the read; the value keeps what it needs for a
    // later relocation.
    EXPECT_TRUE(read.DeSerialize(stream));
    EXPECT_EQ(read.GetPlugin(), nullptr);
    ASSERT_NE(read.GetSavedState(), nullptr);
    EXPECT_STREQ(read.GetPluginName(), "Missing");
    CMemDataObject again;
    // Saving while the plug-in is absent writes the kept state back under the same key, so a round
    // trip loses nothing.
    read.Serialize(again);
    bool savedState = false;
    EXPECT_TRUE(again.ReadBool("savedState", savedState));
    EXPECT_TRUE(savedState);
    CVST3StateData state;
    EXPECT_TRUE(again.ReadObject((std::string("plugin") + kKitIDText).c_str(), state));

    // Any bundle holding the class, whatever its name.
    const std::string renamed = m_folder.Copy("Kit.vst3", "Another Name.vst3");
    EXPECT_TRUE(read.RelocatePlugin(renamed.c_str()));
    EXPECT_NE(read.GetPlugin(), nullptr);
    // The kept state is let go once a plug-in is loaded; from then on the plug-in holds it.
    EXPECT_EQ(read.GetSavedState(), nullptr);
    EXPECT_EQ(std::string(read.GetPath()), renamed);

    // A bundle without the class: nothing changes.
    CVST3PluginPropertyValue other;
    // The load finds no file, yet the path and class ID are remembered, and the failed relocation
    // below must leave that path alone.
    other.LoadPlugin((m_folder / "none.vst3").c_str(), ClassID(7));
    // The copied bundle does hold class 1, but this value asks for class 7.
    EXPECT_FALSE(other.RelocatePlugin(renamed.c_str()));
    EXPECT_EQ(other.GetPlugin(), nullptr);
    EXPECT_EQ(std::string(other.GetPath()), m_folder / "none.vst3");
}

TEST_F(VST3PluginValueTest, ScalingFlagSurvivesClone)
{
    CVST3PluginPropertyValue value;
    value.SetAutoScaleEditor(true);
    std::unique_ptr<IDynamicPropertyValue> copy(value.Clone());
    // The cast to a reference throws if the clone has another type, so a wrong class cannot pass
    // unnoticed.
    EXPECT_TRUE(dynamic_cast<CVST3PluginPropertyValue&>(*copy).GetAutoScaleEditor());
}

} // namespace
