/*
 * Checks what the plugin internals write into a saved state and what a load makes of it, mostly by
 * carrying XML text from one instance to another. The fixture builds connected instances, and its
 * Save and Load helpers turn an instance into a string and back under a chosen context. Several
 * tests edit the string between the two steps, so that it looks like an older, incomplete or
 * altered state. Values go in through the host parameters or the internals' own settings, and each
 * test picks numbers that tell a loaded value from a default and from one left alone.
 */
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "audio/plugin/audio_plugin_internals.h"
#include "core/containers/named_attributes.h"
#include "core/serialization/empty_data_object.h"
#include "core/serialization/type_serializer.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/values/object_metadata.h"
#include "math/constant.h"
#include "math/unary_functions.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/scoped_temp_directory.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::SFilterShape;

// One instance with its host parameters, connected.
struct SInstance
{
    // Returning or moving an SInstance leaves the three objects where they are on the heap, so the
    // raw pointers that Connect received still point at the host parameters.
    std::unique_ptr<CAudioPluginInternalsBase> internals;
    std::unique_ptr<CInputHostParams> inputs;
    std::unique_ptr<COutputHostParams> outputs;
};

// Gives each test two sibling preset folders in a temporary directory, plus helpers that save,
// edit and load states as text. Tests that check for a restored value usually load into a second
// instance, whose untouched settings cannot pass for restored ones.
class AudioPluginInternalsStateTest : public Testing::CInternalsTest
{
protected:
    void SetUp() override
    {
        // Both folders must be in the settings before a test makes its first instance. The strings
        // are members, so the pointers handed over here stay valid while the test runs.
        factory = temp.MakeDirectory("factory");
        user = temp.MakeDirectory("user");
        settings.GetPaths().SetPresetFolders(factory.c_str(), user.c_str());
    }

    // The internals come first because the host parameters are built from their parameter infos.
    // The last argument of Connect, the latency command, is null since no test here looks at
    // latency.
    SInstance MakeConnected(const SFilterShape& shape, const CAudioPluginOptions& options = CAudioPluginOptions())
    {
        SInstance instance;
        instance.internals = Make(shape, options);
        instance.inputs = std::make_unique<CInputHostParams>(instance.internals->GetInputParamsInfos());
        instance.outputs = std::make_unique<COutputHostParams>(instance.internals->GetOutputParamsInfos());
        instance.internals->Connect(instance.inputs.get(), instance.outputs.get(), nullptr, nullptr);
        return instance;
    }

    // The state written in `context` (null for the host's), as XML text.
    static std::string Save(CAudioPluginInternalsBase& internals, const char* context = nullptr)
    {
        // Declared ahead of the document, which is given a pointer to it, so that the attributes
        // are destroyed after the document.
        Containers::CNamedAttributes attributes;
        if (context)
            attributes.SetValue("ApplicativeContext", context);
        Serialization::CXmlDataObject document("Preset");
        document.SetContext(&attributes);
        EXPECT_TRUE(internals.Serialize(document));
        char* text = nullptr;
        EXPECT_TRUE(document.SaveToString(text));
        std::string result = text ? text : "";
        // SaveToString hands over a new[] buffer, which the caller has to release. The text is
        // copied into `result` first, and a null buffer gives an empty string.
        delete[] text;
        return result;
    }

    // Returns void because ASSERT_TRUE requires it. Text that does not parse ends only this
    // helper: the failure is recorded and the calling test goes on with an unchanged instance.
    static void Load(CAudioPluginInternalsBase& internals, const std::string& text, const char* context = nullptr,
                     bool hostControllerLocked = false)
    {
        Containers::CNamedAttributes attributes;
        if (context)
            attributes.SetValue("ApplicativeContext", context);
        // The lock travels as an attribute of the load's context, not as part of the state text,
        // so the same text can be loaded with or without it.
        if (hostControllerLocked)
            attributes.SetValue("host_controller_locked", "true");
        Serialization::CXmlDataObject document("Preset");
        ASSERT_TRUE(document.LoadFromString(text.c_str()));
        document.SetContext(&attributes);
        EXPECT_TRUE(internals.DeSerialize(document));
    }

    // Changes the first occurrence only. If `from` is missing the text comes back unchanged, and
    // the recorded failure keeps a test from passing on a state that was never edited.
    static std::string Replace(std::string text, const std::string& from, const std::string& to)
    {
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        return text;
    }

    // Identifies a curve by its value at 0.5. The tests store constant functions, so the result is
    // the constant itself. CreateValue returns an object the caller owns, hence the unique_ptr.
    static double CurveAt(CAudioPluginInternalsBase& internals, int index, std::string* type = nullptr)
    {
        std::unique_ptr<Math::IFunction> curve(internals.GetInputCurves().GetVector()[index].CreateValue());
        if (type)
            *type = curve->GetTypeGUID();
        return curve->GetValue(0.5);
    }

    static std::string Text(CAudioPluginInternalsBase& internals, int index)
    {
        std::unique_ptr<char[]> text(internals.GetInputStrings().GetVector()[index].CreateValue());
        return text ? text.get() : "";
    }

    // Gives every MIDI setting the state writes a value other than its default.
    static void ChangeMIDISettings(CAudioPluginInternalsBase& internals)
    {
        internals.GetProgramChangeChannel().SetValue(5);
        internals.GetCycleNextPrevPresetInBank().SetValue(true);
        IMIDIActionTriggerSetting& next = internals.GetMIDIController().GetNextPresetSetting();
        next.SetChannel(3);
        next.SetNumber(7);
        next.SetMidiEnabled(true);
        internals.GetMIDIController().GetPreviousBankSetting().SetNumber(9);
        internals.GetMIDIController().SetMIDIOutForProgramChangeEnabled(true);
        internals.GetMIDIController().SetMIDIOutForBankSelectEnabled(true);
        // A fresh instance has this switched on, which the host controller lock test relies on
        // when it expects true after the load.
        internals.GetMIDIInputDefault().SetValue(false);
        // Item 1 belongs to host parameter 1, the filter's first. Host parameter 0 is not one of
        // the filter's, so filter parameter n sits at host index n + 1.
        internals.GetMIDIController().GetInputCCSettings().GetItem(1).SetNumber(42);
        internals.GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
        internals.GetMIDIOutputDefault().SetValue(false);
        internals.GetMIDIController().GetOutputCCSettings().GetItem(0).SetNumber(17);
    }

    Orrin::Testing::CScopedTempDirectory temp;
    std::string factory;
    std::string user;
};

// With `params` at 3 the filter's parameters are host parameters 1 to 3, and each starts at 1.0.
// The DSP state is switched on because its `reads` counter shows whether a load reached it.
SFilterShape Shape(int params = 3)
{
    SFilterShape shape;
    shape.inputParams = params;
    shape.inputStrings = 1;
    shape.inputCurves = 1;
    shape.outputParams = 1;
    shape.dspState = true;
    return shape;
}

TEST_F(AudioPluginInternalsStateTest, AHostStateRestoresPresetIdentityMIDISettingsAndInputsInAFreshInstance)
{
    // The file has to exist before the path is set, as the index is looked up among the presets
    // found. It is the only preset in the two folders, so its index is 0.
    temp.WriteFile("user/Lead.preset", "<Preset/>");
    SInstance a = MakeConnected(Shape());
    a.internals->SetCurrentPresetPath((user + "/Lead.preset").c_str());
    ASSERT_EQ(a.internals->GetCurrentPresetIndex(), 0);
    ChangeMIDISettings(*a.internals);
    a.inputs->At(1).SetValue(7.5);
    a.inputs->At(3).SetValue(2.0);
    a.internals->GetInputStrings().GetVector()[0].SetValue("hello");
    a.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(3.0));
    const std::string state = Save(*a.internals);
    // The path is stored relative to its preset folder, with the folder kept as a separate number,
    // 1 for the user folder. The absolute path is put together again on loading.
    EXPECT_NE(state.find("currentPresetFilePath=\"Lead.preset\""), std::string::npos) << state;
    EXPECT_NE(state.find("currentPresetFileRoot=\"1\""), std::string::npos);

    SInstance b = MakeConnected(Shape());
    Load(*b.internals, state);
    CAudioPluginInternalsBase& r = *b.internals;
    std::unique_ptr<char[]> name(r.GetCurrentPresetName());
    std::unique_ptr<char[]> path(r.GetCurrentPresetPath());
    EXPECT_STREQ(name.get(), "Lead");
    EXPECT_EQ(std::string(path.get()), user + "/Lead.preset");
    EXPECT_EQ(r.GetCurrentPresetIndex(), 0);
    EXPECT_EQ(r.GetProgramChangeChannel().GetValue(), 5);
    EXPECT_TRUE(r.GetCycleNextPrevPresetInBank().GetValue());
    EXPECT_EQ(r.GetMIDIController().GetNextPresetSetting().GetChannel(), 3);
    EXPECT_EQ(r.GetMIDIController().GetNextPresetSetting().GetNumber(), 7);
    EXPECT_TRUE(r.GetMIDIController().GetNextPresetSetting().IsMidiEnabled());
    EXPECT_EQ(r.GetMIDIController().GetPreviousBankSetting().GetNumber(), 9);
    EXPECT_TRUE(r.GetMIDIController().GetMIDIOutForProgramChangeEnabled());
    EXPECT_TRUE(r.GetMIDIController().GetMIDIOutForBankSelectEnabled());
    EXPECT_FALSE(r.GetMIDIInputDefault().GetValue());
    EXPECT_EQ(r.GetMIDIController().GetInputCCSettings().GetItem(1).GetNumber(), 42);
    EXPECT_TRUE(r.GetMIDIController().GetMIDIOutForInputParamsEnabled());
    EXPECT_FALSE(r.GetMIDIOutputDefault().GetValue());
    EXPECT_EQ(r.GetMIDIController().GetOutputCCSettings().GetItem(0).GetNumber(), 17);
    EXPECT_DOUBLE_EQ(b.inputs->At(1).GetValue(), 7.5);
    EXPECT_DOUBLE_EQ(b.inputs->At(3).GetValue(), 2.0);
    EXPECT_EQ(Text(r, 0), "hello");
    EXPECT_DOUBLE_EQ(CurveAt(r, 0), 3.0);
    // One gesture around the whole load.
    EXPECT_EQ(b.inputs->At(1).gestures, (std::vector<std::string>{"begin", "end"}));
    // `filter` belongs to the instance made last, which is b here. A filter without a DSP state
    // counts as 0 reads and fails the check.
    EXPECT_EQ(filter->GetInternalDSPState() ? static_cast<Testing::CNoState*>(filter->GetInternalDSPState())->reads : 0,
              1);
}

TEST_F(AudioPluginInternalsStateTest, PresetDocumentsLeaveOutIdentityProgramChangeBlockAndIOConfiguration)
{
    CAudioPluginOptions options;
    // Needed for the host's state to contain selectedIOConfig at all. Without it, the checks that
    // the name is absent from the other contexts would prove nothing.
    options.selectableIOConfiguration = true;
    SInstance a = MakeConnected(Shape(), options);
    ChangeMIDISettings(*a.internals);
    const std::string preset = Save(*a.internals, "Preset");
    for (const char* name : {"progName", "currentPresetFilePath", "currentPresetFileRoot", "selectedIOConfig",
                             "MIDIProgramChangeChannel", "MIDINextPresetSetting", "MIDIPrevPresetSetting",
                             "MIDINextBankSetting", "MIDIPrevBankSetting", "cycleNextPrevPresetInBank",
                             "midiOutForProgramChangeEnabled", "midiOutForBankSelectEnabled"})
        EXPECT_EQ(preset.find(name), std::string::npos) << name;
    EXPECT_NE(preset.find("MIDIInputSettings"), std::string::npos);
    // "Init" lies between the two: it writes the name as the host's state does, but leaves out the
    // I/O configuration as a preset does.
    const std::string init = Save(*a.internals, "Init");
    EXPECT_NE(init.find("progName"), std::string::npos);
    EXPECT_EQ(init.find("selectedIOConfig"), std::string::npos);
    EXPECT_NE(Save(*a.internals).find("selectedIOConfig"), std::string::npos);

    // Loading a preset keeps the channel and the triggers.
    SInstance b = MakeConnected(Shape(), options);
    b.internals->GetProgramChangeChannel().SetValue(2);
    b.internals->GetMIDIController().GetNextBankSetting().SetNumber(11);
    // The text is a host state, so it does hold a's channel 5 and trigger number 7. The "Preset"
    // context of the load alone makes b pass over them and keep 2, 11 and the default 0.
    Load(*b.internals, Save(*a.internals), "Preset");
    EXPECT_EQ(b.internals->GetProgramChangeChannel().GetValue(), 2);
    EXPECT_EQ(b.internals->GetMIDIController().GetNextBankSetting().GetNumber(), 11);
    EXPECT_EQ(b.internals->GetMIDIController().GetNextPresetSetting().GetNumber(), 0);

    // "Init" writes the name but never reads it.
    a.internals->SetCurrentPresetPath((factory + "/Other.preset").c_str());
    Load(*b.internals, Save(*a.internals), "Init");
    std::unique_ptr<char[]> name(b.internals->GetCurrentPresetName());
    EXPECT_STREQ(name.get(), "Default Settings");
}

// Only the version number in the text is changed. The strings, curves and DSP state are still
// there, so the results show that the number decides what is read.
TEST_F(AudioPluginInternalsStateTest, OlderVersionsResetOrSkipWhatTheyDidNotStore)
{
    SInstance a = MakeConnected(Shape());
    a.internals->GetInputStrings().GetVector()[0].SetValue("stored");
    a.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(3.0));
    const std::string state = Save(*a.internals);

    struct SCase
    {
        const char* version;
        const char* text;
        double curve;
        int dspReads;
    };
    // Version 2 puts strings and curves back to their defaults, version 3 reads both but not the
    // DSP state, and version 4 reads all three. The values set before each load, "changed" and
    // 8.0, must not survive in any case.
    for (const SCase& c : {SCase{"2", "default", 0.0, 0}, SCase{"3", "stored", 3.0, 0}, SCase{"4", "stored", 3.0, 1}})
    {
        SInstance b = MakeConnected(Shape());
        b.internals->GetInputStrings().GetVector()[0].SetValue("changed");
        b.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(8.0));
        Load(*b.internals, Replace(state, "version=\"4\"", std::string("version=\"") + c.version + "\""));
        EXPECT_EQ(Text(*b.internals, 0), c.text) << c.version;
        EXPECT_DOUBLE_EQ(CurveAt(*b.internals, 0), c.curve) << c.version;
        // Each round makes a new b and with it a new filter, so the count starts at 0 and covers
        // this one load.
        EXPECT_EQ(static_cast<Testing::CNoState*>(filter->GetInternalDSPState())->reads, c.dspReads) << c.version;
    }
}

TEST_F(AudioPluginInternalsStateTest, ParametersMissingFromAnOlderStateTakeTheirDefaults)
{
    // The state holds host parameters 1 to 7, while b has 1 to 9. Three values keep the outcomes
    // apart: 4.0 was loaded, 6.0 was left alone and 1.0 is the default.
    SInstance a = MakeConnected(Shape(7));
    for (int i = 1; i < 8; ++i)
        a.inputs->At(i).SetValue(4.0);
    const std::string state = Save(*a.internals);

    SInstance b = MakeConnected(Shape(9));
    for (int i = 1; i < 10; ++i)
        b.inputs->At(i).SetValue(6.0);
    Load(*b.internals, state);
    for (int i = 1; i < 8; ++i)
        EXPECT_DOUBLE_EQ(b.inputs->At(i).GetValue(), 4.0) << i;
    // Host parameters 8 and 9 are filter parameters p7 and p8 ... whose
    // default is 1.
    EXPECT_DOUBLE_EQ(b.inputs->At(8).GetValue(), 1.0);
    EXPECT_DOUBLE_EQ(b.inputs->At(9).GetValue(), 1.0);
}

TEST_F(AudioPluginInternalsStateTest, AHostControllerLockKeepsTheControllerItsLockTheChannelAndTheTriggers)
{
    SInstance a = MakeConnected(Shape());
    ChangeMIDISettings(*a.internals);
    const std::string state = Save(*a.internals);

    SInstance b = MakeConnected(Shape());
    CAudioPluginInternalsBase& r = *b.internals;
    const Runtime::INamedObjectsFactory* metadata = r.GetMIDIControllerInfo().GetObjectsFactory();
    // The lock parameter is reached through the controller's metadata. The object obtained here
    // has to be given back with ReleaseNamedObject and the same factory once its value has been
    // checked.
    DataModel::ICaptureParam* locked = DataModel::CreateLockedObject(metadata);
    ASSERT_NE(locked, nullptr);
    locked->SetValue(1.0);
    r.GetProgramChangeChannel().SetValue(2);
    Load(r, state, nullptr, true);
    EXPECT_DOUBLE_EQ(locked->GetValue(), 1.0);
    Runtime::ReleaseNamedObject(*metadata, locked);
    EXPECT_TRUE(r.GetMIDIInputDefault().GetValue());
    EXPECT_NE(r.GetMIDIController().GetInputCCSettings().GetItem(1).GetNumber(), 42);
    EXPECT_EQ(r.GetProgramChangeChannel().GetValue(), 2);
    // The state carries 7 here, and channel 5 above. Seeing 0 and 2 means that the lock kept b's
    // own values, whether they were defaults or had been set.
    EXPECT_EQ(r.GetMIDIController().GetNextPresetSetting().GetNumber(), 0);
    EXPECT_FALSE(r.GetCycleNextPrevPresetInBank().GetValue());
}

// Writes one curve input as a stored null.
class CNullCurves : public Serialization::ISerialize
{
public:
    // Follows the layout of a stored list, a count and then obj0, obj1 and so on, so the load
    // finds one entry and meets the null inside it.
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        stream.WriteInt32("count", 1);
        return stream.WriteObject("obj0", Serialization::CTypeSerializer(nullptr));
    }
};

TEST_F(AudioPluginInternalsStateTest, StoredCurvesKeepOnNullReplaceOnAnotherClassAndReadEitherContentName)
{
    SInstance a = MakeConnected(Shape());
    a.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(3.0));
    const std::string state = Save(*a.internals);
    // The element name under which a curve's content is stored is derived from its class GUID. The
    // test needs the exact name in order to find it in the text and swap it further down.
    std::unique_ptr<char[]> contentName(Serialization::CreateTypeContentName(Math::CConstantFunction::kClassGUID));
    EXPECT_EQ(std::strlen(contentName.get()), 60u);
    EXPECT_NE(state.find(contentName.get()), std::string::npos);

    SInstance b = MakeConnected(Shape());
    // Exp gives about 1.65 at 0.5 and is of another class, so both the value 3.0 and the type show
    // that the load replaced the object instead of filling in the old one.
    b.internals->GetInputCurves().GetVector()[0].SetValue(
        *Math::GetSharedFunction<&Math::FunctionsLibrary::Exp>());
    Load(*b.internals, state);
    std::string type;
    EXPECT_DOUBLE_EQ(CurveAt(*b.internals, 0, &type), 3.0);
    EXPECT_EQ(type, Math::CConstantFunction::kClassGUID);

    // The plain name "content" is read too.
    b.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(5.0));
    std::string plain = state;
    // Each pass removes one occurrence, and the 7 letters of "content" cannot contain the
    // 60-character name, so the loop comes to an end.
    for (size_t at = plain.find(contentName.get()); at != std::string::npos; at = plain.find(contentName.get()))
        plain.replace(at, std::strlen(contentName.get()), "content");
    Load(*b.internals, plain);
    EXPECT_DOUBLE_EQ(CurveAt(*b.internals, 0), 3.0);

    // A stored null keeps the current curve.
    Containers::CNamedAttributes attributes;
    Serialization::CXmlDataObject document("Preset");
    ASSERT_TRUE(document.LoadFromString(state.c_str()));
    document.WriteObject("inputCurves", CNullCurves());
    // 6.0 differs from the 3.0 in the original text and from the default 0.0, so neither a load of
    // the old curve nor a reset would pass.
    b.internals->GetInputCurves().GetVector()[0].SetValue(Math::CConstantFunction(6.0));
    EXPECT_TRUE(b.internals->DeSerialize(document));
    EXPECT_DOUBLE_EQ(CurveAt(*b.internals, 0), 6.0);
}

TEST_F(AudioPluginInternalsStateTest, UndoAndRedoAcrossAKnobMoveKeepTheCycleOption)
{
    SInstance a = MakeConnected(Shape());
    Serialization::CIncrementalHistoryManager& history = a.internals->GetHistoryManager();
    // Set before the first snapshot, so the option is on in both snapshots and only the knob
    // differs between them.
    a.internals->GetCycleNextPrevPresetInBank().SetValue(true);
    history.TakeSnapshot();
    a.inputs->At(1).SetValue(7.0);
    history.TakeSnapshot();

    // The second round undoes from a state that Redo produced, so a loss that shows up only after
    // a redo is caught too.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(history.CanUndo());
        history.Undo();
        EXPECT_DOUBLE_EQ(a.inputs->At(1).GetValue(), 1.0) << round;
        EXPECT_TRUE(a.internals->GetCycleNextPrevPresetInBank().GetValue()) << round;
        ASSERT_TRUE(history.CanRedo());
        history.Redo();
        EXPECT_DOUBLE_EQ(a.inputs->At(1).GetValue(), 7.0) << round;
        EXPECT_TRUE(a.internals->GetCycleNextPrevPresetInBank().GetValue()) << round;
    }
}

TEST_F(AudioPluginInternalsStateTest, AnAbsentCycleOptionTurnsOffOnlyInCompleteData)
{
    SInstance a = MakeConnected(Shape());
    for (const bool partial : {false, true})
    {
        // Set again in each round, because the complete data of the first round turns the option
        // off.
        a.internals->GetCycleNextPrevPresetInBank().SetValue(true);
        const Serialization::CEmptyDataObject empty(partial);
        EXPECT_TRUE(a.internals->DeSerialize(empty));
        // Expected is `partial` itself: in complete data a missing entry means off, while in
        // partial data it means unchanged, so the option stays on.
        EXPECT_EQ(a.internals->GetCycleNextPrevPresetInBank().GetValue(), partial) << partial;
    }
}

// A stored relative path is joined to its root and normalized as a whole; one
// that climbs out of both preset folders is not taken.
TEST_F(AudioPluginInternalsStateTest, AStoredPresetPathStaysInsideThePresetFolders)
{
    temp.WriteFile("user/C.preset", "<Preset/>");
    temp.WriteFile("factory/A.preset", "<Preset/>");
    SInstance a = MakeConnected(Shape());
    a.internals->SetCurrentPresetPath((user + "/C.preset").c_str());
    const std::string state = Save(*a.internals);
    // Indexes count the factory preset first, so A is 0 and C is 1. In the last case
    // user/X/../../factory/A.preset becomes factory/A.preset, which is inside the other folder and
    // is taken. The second case passes through the factory folder but ends above both folders, so
    // it is refused.
    const struct
    {
        const char* stored;
        int root;
        std::string path;
        int index;
        const char* name;
    } cases[] = {
        {"../../../etc/passwd", 1, "", -1, "Stored"},
        {"../factory/../../x.preset", 0, "", -1, "Stored"},
        {"../user/C.preset", 1, user + "/C.preset", 1, "C"},
        {"X/../../factory/A.preset", 1, factory + "/A.preset", 0, "A"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.stored);
        SInstance b = MakeConnected(Shape());
        std::string stored = Replace(state, "currentPresetFilePath=\"C.preset\"",
                                     std::string("currentPresetFilePath=\"") + c.stored + "\"");
        stored = Replace(stored, "currentPresetFileRoot=\"1\"",
                         "currentPresetFileRoot=\"" + std::to_string(c.root) + "\"");
        // Makes the stored name differ from the file's name. A refused path leaves "Stored" as the
        // name, while an accepted one gives the name of the file it leads to.
        stored = Replace(stored, "progName=\"C\"", "progName=\"Stored\"");
        Load(*b.internals, stored);
        std::unique_ptr<char[]> path(b.internals->GetCurrentPresetPath());
        std::unique_ptr<char[]> name(b.internals->GetCurrentPresetName());
        EXPECT_EQ(std::string(path ? path.get() : ""), c.path);
        EXPECT_EQ(b.internals->GetCurrentPresetIndex(), c.index);
        EXPECT_STREQ(name.get(), c.name);
    }
}

TEST_F(AudioPluginInternalsStateTest, AStateWithoutInputParamsSetsEveryLoadableParameterToItsDefault)
{
    // Host parameter 2 is kept out of saved data, and so out of loading.
    DataModel::Objects::CMTSharedMetadata notSaved;
    DataModel::Objects::AddPersistentProperty(notSaved, false);
    // Must be set before the instance is made, since it adjusts the filter during that step.
    // Filter parameter 1 is host parameter 2.
    prepare = [&](Testing::CScriptableFilter& f) { f.SetInputParamMetadata(1, notSaved); };
    SInstance a = MakeConnected(Shape());
    const std::string saved = Save(*a.internals);
    const size_t begin = saved.find("<inputParams");
    ASSERT_NE(begin, std::string::npos) << saved;
    const size_t selfClosed = saved.find("/>", begin);
    const size_t closing = saved.find("</inputParams>", begin);
    const size_t open = saved.find('>', begin);
    // The element is self-closed when its first '>' directly follows a '/'. For "<inputParams/>"
    // starting at 0, selfClosed is 12, open is 13 and the cut ends at 14. Otherwise the "/>" found
    // belongs to something later, and the cut runs to the end of the closing tag.
    const size_t end = open == selfClosed + 1 ? selfClosed + 2 : closing + std::strlen("</inputParams>");
    const std::string state = saved.substr(0, begin) + saved.substr(end);
    ASSERT_EQ(state.find("inputParams"), std::string::npos) << state;

    for (int i = 1; i < 4; ++i)
        a.inputs->At(i).SetValue(6.0);
    Load(*a.internals, state);
    EXPECT_DOUBLE_EQ(a.inputs->At(1).GetValue(), 1.0);
    // The parameter kept out of saved data is not reset either: it stays at 6.0 while its
    // neighbours return to 1.0.
    EXPECT_DOUBLE_EQ(a.inputs->At(2).GetValue(), 6.0);
    EXPECT_DOUBLE_EQ(a.inputs->At(3).GetValue(), 1.0);
}

// A stream that refuses the values of one name wherever it occurs.
class CRefusingStream : public Serialization::IWriteDataStream
{
public:
    explicit CRefusingStream(std::string refused) : m_refused(std::move(refused)) {}
    bool WriteBool(const char* name, const bool&) override { return Take(name); }
    bool WriteInt32(const char* name, const int32_t&) override { return Take(name); }
    bool WriteInt64(const char* name, const int64_t&) override { return Take(name); }
    bool WriteFloat(const char* name, const float&) override { return Take(name); }
    bool WriteDouble(const char* name, const double&) override { return Take(name); }
    bool WriteString(const char* name, const char*) override { return Take(name); }
    bool WriteData(const char* name, const void*, size_t) override { return Take(name); }
    bool WriteObject(const char* name, const Serialization::ISerialize& object) override
    {
        // The object writes into this same stream first, so a refused name deep inside it is met
        // as well. Its failure reaches the top only if every object on the way passes it on.
        return object.Serialize(*this) && Take(name);
    }
    const Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

private:
    bool Take(const char* name) const { return m_refused != name; }
    std::string m_refused;
};

TEST_F(AudioPluginInternalsStateTest, SerializeReportsTheWritesThatCountAndOnlyThose)
{
    SInstance a = MakeConnected(Shape());
    a.internals->GetMIDIInputDefault().SetValue(false);
    // A result of false marks a write whose failure Serialize must report, including nested ones
    // such as "p1" and "count". A result of true marks a name whose refusal must leave the outcome
    // unchanged.
    const struct
    {
        const char* refused;
        bool result;
    } cases[] = {
        {"", true},           {"version", false},         {"progName", false},
        {"p1", false},        {"count", false},           {"MIDIInputSettings", false},
        {"model", false},     {"internalDSPState", false}, {"selectedIOConfig", true},
        {"MIDIProgramChangeChannel", true}, {"currentPresetFilePath", true}, {"cycleNextPrevPresetInBank", true},
    };
    for (const auto& c : cases)
    {
        CRefusingStream stream(c.refused);
        EXPECT_EQ(a.internals->Serialize(stream), c.result) << c.refused;
    }
}

} // namespace
} // namespace Orrin::Audio::Plugin
