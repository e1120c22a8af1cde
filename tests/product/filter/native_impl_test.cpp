/*
 * Runs CNativeImpl against small native test modules, checking how it loads a library, hands it
 * host data and runs its callbacks. The fixture prepares the host data, and Load passes it with a
 * library path to a new CNativeImpl, whose Init fills the host's names and parameter infos. Tests
 * then drive updates, blocks or sample frames, and read back what the module saw through its own
 * output parameters and strings. Host fields that the module reads at initialization must be set
 * before Load. The temporary folder is redirected for each test, so the library copies made by a
 * load can be counted and their removal checked.
 */
#include "product/filter/native_impl.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/ref_count.h"
#include "datamodel/values/param_value_to_text.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/product/filter/dsp_script_test_support.h"
#include "tests/product/filter/native_modules/test_module.h"
#include "tests/support/allocation_counter.h"

namespace PluginsFilters {
namespace {

namespace Module = Testing::NativeModule;
using Orrin::Core::IMessageLog;
using Orrin::Testing::CScopedEnvironmentVariable;
using Orrin::Testing::CScopedTempDirectory;
using Testing::CLinesLog;
using Testing::CTestBlock;
using Testing::CTestTransport;
using Line = CLinesLog::Line;

// The paths come from macros and go to Init unchanged. Each module exports a different set of
// names, so a test picks the one whose exports, or lack of them, it is about.
const char* const kFullModule = ORRIN_NATIVE_MODULE_FULL;
const char* const kBlockOnlyModule = ORRIN_NATIVE_MODULE_BLOCK_ONLY;
const char* const kFailingInitializeModule = ORRIN_NATIVE_MODULE_FAILING_INITIALIZE;
const char* const kSampleModule = ORRIN_NATIVE_MODULE_SAMPLE;

// Holds the host data, the log and one loaded module. Member order matters: members are destroyed
// in reverse, so impl goes first, while the host, the log and the temporary folder it works with
// still exist.
class NativeImplTest : public ::testing::Test
{
protected:
    using CNativeImpl = CKorvaneFilter::CNativeImpl;

    // These values form the baseline for each test. A test that needs others changes host before
    // calling Load, since the module sees them in its initialize.
    NativeImplTest()
    {
        host.audioInputsCount = 2;
        host.audioOutputsCount = 2;
        host.maxBlockSize = 64;
        host.blockBufferLength = 64;
        host.sampleRate = 48000.0;
        host.scriptDataPath = "/scripts/module-data";
        host.userDocumentsPath = "/documents/";
        // As the filter names a script before its load.
        host.name.Set("module");
    }

    // Returns what Init returned, but leaves impl set even on failure, so tests can query an
    // object whose load failed. The host is not restored between loads: a second Load starts from
    // whatever the first one wrote there.
    bool Load(const std::string& path)
    {
        // The old object goes before the log is cleared, because its destruction can still write a
        // line, as the full module's "shutting down" does. In the other order that line would
        // appear to belong to the new load.
        impl.reset();
        log.lines.clear();
        host.scriptFilePath = path;
        impl = std::make_unique<CNativeImpl>(&host);
        return impl->Init(path.c_str(), &log);
    }

    // The module copies in the temporary folder.
    std::vector<std::string> Copies() const
    {
        // Bare file names, in the unspecified order of directory_iterator, so callers may rely on
        // the count but not on which load a name belongs to.
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(temporary.Path()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    double Output(int index)
    {
        // NaN compares unequal to everything, itself included, so if the read fails without
        // setting a value, the caller's EXPECT_EQ fails too instead of matching a leftover number.
        double value = std::numeric_limits<double>::quiet_NaN();
        EXPECT_TRUE(impl->GetOutputParameter(index, value)) << index;
        return value;
    }

    std::string OutputString(int index)
    {
        const char* text = nullptr;
        EXPECT_TRUE(impl->GetOutputString(index, text)) << index;
        // Building a std::string from a null pointer is undefined, so a null text becomes a
        // visible marker that a comparison can report.
        return text ? text : "<null>";
    }

    // Input parameter values for the full module: its mode and gain.
    void SetInputs(Module::EMode mode, double gain = 0.0)
    {
        inputValues[0] = mode;
        inputValues[1] = gain;
        // The host keeps a pointer to the fixture's array, not a copy of the values, so the array
        // has to be a member that outlives this call.
        host.inputParameterValues = inputValues;
        // A fatal failure here leaves only this helper; the calling test goes on with its next
        // line.
        ASSERT_TRUE(impl->UpdateInputs());
    }

    // Kept apart from the temporary folder, so that files a test writes itself never show up in
    // Copies().
    CScopedTempDirectory files;
    // The folder that stands for the temporary folder, and its variable.
    CScopedTempDirectory temporary;
    // Must be declared after temporary, whose path it reads while being initialized.
    CScopedEnvironmentVariable environment{"TMPDIR", temporary.Path().c_str()};
    // The first two numbers are the limits for input and output parameters: without the custom
    // layout the info arrays keep 48 and 32 entries however few the module declares.
    CKorvaneFilter::ScriptHostData host{48, 32, 16, 16};
    CLinesLog log;
    // Three entries, matching the input parameter count of the full module. The third stays 0.
    double inputValues[3] = {};
    // Declared last so that it is destroyed first; unloading the module can still write to log.
    std::unique_ptr<CNativeImpl> impl;
};

// --- Loading ------------------------------------------------------------------

TEST_F(NativeImplTest, WritesTheHostGlobalsBeforeInitializeAndBindsEveryExport)
{
    // One auxiliary input against two main ones and no auxiliary output: the counts differ, so
    // values written to the wrong global would be noticed.
    host.auxAudioInputsCount = 1;
    ASSERT_TRUE(Load(kFullModule));
    EXPECT_FALSE(impl->RunsOnSingleThread());

    EXPECT_EQ(Output(Module::kAudioInputsCount), 2.0);
    EXPECT_EQ(Output(Module::kAuxAudioInputsCount), 1.0);
    EXPECT_EQ(Output(Module::kAudioOutputsCount), 2.0);
    EXPECT_EQ(Output(Module::kAuxAudioOutputsCount), 0.0);
    EXPECT_EQ(Output(Module::kMaxBlockSize), 64.0);
    EXPECT_EQ(Output(Module::kSampleRate), 48000.0);
    // The module is told the original path, although the library that was loaded is a copy with
    // another name in the temporary folder.
    EXPECT_EQ(OutputString(Module::kScriptFilePath), kFullModule);
    EXPECT_EQ(OutputString(Module::kScriptDataPath), "/scripts/module-data");
    EXPECT_EQ(OutputString(Module::kUserDocumentsPath), "/documents/");
    // The module records its calls in this string. After a load it holds a single entry, so
    // loading by itself runs none of the other recorded callbacks.
    EXPECT_EQ(OutputString(Module::kCalls), "initialize;");
    // hostPrint writes info lines; given a null host it does nothing.
    EXPECT_EQ(log.lines, (std::vector<Line>{{IMessageLog::kInfo, "initialized"}}));

    EXPECT_TRUE(impl->HasProcessBlock());
    EXPECT_FALSE(impl->HasProcessSample());
    EXPECT_TRUE(impl->HasReset());
    EXPECT_TRUE(impl->HasUpdateInputParameters());
    EXPECT_TRUE(impl->HasUpdateInputParametersForBlock());
    EXPECT_TRUE(impl->HasComputeOutputData());
    EXPECT_TRUE(impl->HasGetTailSize());
    EXPECT_TRUE(impl->HasGetLatency());
    EXPECT_TRUE(impl->HasWantSilence());
    EXPECT_TRUE(impl->HasOutputParameters());
    EXPECT_TRUE(impl->HasOutputStrings());
    EXPECT_EQ(impl->GetInputParametersCount(), 3);
    EXPECT_EQ(impl->GetInputStringsCount(), 2);
    EXPECT_EQ(impl->GetOutputParametersCount(), Module::kOutputCount);
    EXPECT_EQ(impl->GetOutputStringsCount(), Module::kOutputStringCount);

    // The results start at values that differ from the module's answers, so 1234, 56 and true can
    // only have come from its callbacks.
    int tail = 0, latency = 0, maxLength = 0;
    bool silence = false;
    EXPECT_TRUE(impl->GetTailSize(tail));
    EXPECT_TRUE(impl->GetLatency(latency));
    EXPECT_TRUE(impl->WantSilence(silence));
    EXPECT_TRUE(impl->GetOutputStringMaxLength(Module::kCalls, maxLength));
    EXPECT_EQ(tail, 1234);
    EXPECT_EQ(latency, 56);
    EXPECT_TRUE(silence);
    EXPECT_EQ(maxLength, 1024);

    EXPECT_TRUE(impl->Reset());
    EXPECT_TRUE(impl->ComputeOutputData());
    // The queries for tail, latency and silence made above leave no entry in this record; reset
    // and computeOutputData do, in the order of the calls.
    EXPECT_EQ(OutputString(Module::kCalls), "initialize;reset;computeOutputData;");

    // Indexes outside the module's arrays are refused rather than read.
    double value = 0.0;
    const char* text = nullptr;
    // The count itself is the first index past the end, and -1 is the nearest one before the
    // start.
    EXPECT_FALSE(impl->GetOutputParameter(Module::kOutputCount, value));
    EXPECT_FALSE(impl->GetOutputParameter(-1, value));
    EXPECT_FALSE(impl->GetOutputString(Module::kOutputStringCount, text));
    EXPECT_FALSE(impl->GetOutputStringMaxLength(Module::kOutputStringCount, maxLength));

    // Destroying the object lets the module shut down, and its last message still reaches the log,
    // which therefore has to outlive impl.
    impl.reset();
    EXPECT_EQ(log.lines.back(), (Line{IMessageLog::kInfo, "shutting down"}));
}

TEST_F(NativeImplTest, ReadsTheModulesDescriptionsWithTheirDefaults)
{
    ASSERT_TRUE(Load(kFullModule));
    EXPECT_STREQ(host.name, "Full Module");
    EXPECT_STREQ(host.description, "Exports every name");
    EXPECT_STREQ(host.author, "Native Tests");

    // Without the custom layout the host arrays keep the limits.
    ASSERT_EQ(host.inputParameterInfos.GetCount(), 48);
    ASSERT_EQ(host.outputParameterInfos.GetCount(), 32);
    const auto& mode = host.inputParameterInfos[0];
    EXPECT_STREQ(mode.name, "Mode");
    EXPECT_EQ(mode.min, 0.0);
    EXPECT_EQ(mode.max, 3.0);
    // Four steps over the range 0 to 3 give the values 0, 1, 2 and 3, one for each of the four
    // names in enums.
    EXPECT_EQ(mode.steps, 4);
    EXPECT_TRUE(mode.customRange);
    EXPECT_STREQ(mode.unit, "");
    EXPECT_STREQ(mode.enums, "pass;many;length;extremes");
    EXPECT_STREQ(mode.format, "s");
    const auto& gain = host.inputParameterInfos[1];
    EXPECT_STREQ(gain.name, "Gain");
    EXPECT_EQ(gain.min, -12.0);
    EXPECT_EQ(gain.defaultValue, 3.0);
    EXPECT_STREQ(gain.unit, "dB");
    EXPECT_STREQ(gain.format, ".2f");
    // Index 2 is the last of the module's three inputs, 47 the last of the host's 48 slots and far
    // beyond the module. Both end up with the same defaults, with the index as part of the name.
    for (int i : {2, 47})
    {
        const auto& unnamed = host.inputParameterInfos[i];
        EXPECT_STREQ(unnamed.name, ("C " + std::to_string(i)).c_str());
        EXPECT_EQ(unnamed.max, 1.0);
        EXPECT_FALSE(unnamed.customRange);
        EXPECT_STREQ(unnamed.unit, "%");
        EXPECT_STREQ(unnamed.format, "");
    }
    EXPECT_STREQ(host.outputParameterInfos[0].name, "Inputs Seen");
    EXPECT_EQ(host.outputParameterInfos[0].max, 8.0);
    EXPECT_STREQ(host.outputParameterInfos[1].name, ""); // a null text of the module
    EXPECT_STREQ(host.outputParameterInfos[2].name, "V 2");
    EXPECT_STREQ(host.inputStringNames[0], "First");
    EXPECT_STREQ(host.inputStringNames[1], "S 1");
    EXPECT_FALSE(host.inputStringPersistency[0]);
    // True is the default: the module without any strings gets it as well, so only the false above
    // shows a value that the module chose.
    EXPECT_TRUE(host.inputStringPersistency[1]);
    EXPECT_STREQ(host.outputStringNames[0], "File Path");
    EXPECT_STREQ(host.outputStringNames[15], "S 15");
}

TEST_F(NativeImplTest, InTheCustomLayoutANonNumberFormatIsKeptAndTheFormattingFallsBack)
{
    // Both fields must be set before Load, which then sizes the host arrays to the module's own
    // counts: 3 input infos instead of the 48 seen without the custom layout.
    host.customParameters = true;
    host.reservedParametersCount = 0;
    ASSERT_TRUE(Load(kFullModule));
    EXPECT_EQ(host.inputParameterInfos.GetCount(), 3);
    EXPECT_EQ(host.outputParameterInfos.GetCount(), Module::kOutputCount);
    EXPECT_EQ(host.inputStringNames.GetCount(), 2);
    EXPECT_EQ(host.outputStringNames.GetCount(), Module::kOutputStringCount);
    ASSERT_STREQ(host.inputParameterInfos[0].format, "s");

    // What the filter makes of a script's format: "%" + format + "f".
    const std::string format = std::string("%") + host.inputParameterInfos[0].format.GetString() + "f";
    // With the format "s" the string becomes "%sf", which in printf terms asks for a text, not a
    // number. The converter replaces it with "%.1f", so 1.5 is written as "1.5" and the double is
    // never taken for a pointer.
    Orrin::DataModel::Objects::CParamValueToText converter(format.c_str());
    EXPECT_STREQ(converter.GetFormat(), "%.1f");
    char* text = nullptr;
    converter.ValueToText(text, 1.5);
    // ValueToText hands back an array that the caller owns; the holder frees it with delete[] even
    // if a check fails.
    std::unique_ptr<char[]> holder(text);
    EXPECT_STREQ(text, "1.5");
}

TEST_F(NativeImplTest, AModuleWithOnlyProcessBlockLoadsWithEveryDefault)
{
    ASSERT_TRUE(Load(kBlockOnlyModule));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(impl->HasProcessBlock());
    EXPECT_FALSE(impl->HasProcessSample());
    EXPECT_FALSE(impl->HasReset());
    EXPECT_FALSE(impl->HasComputeOutputData());
    EXPECT_FALSE(impl->HasOutputParameters());
    EXPECT_FALSE(impl->HasOutputStrings());
    EXPECT_EQ(impl->GetInputParametersCount(), 0);
    EXPECT_EQ(impl->GetInputStringsCount(), 0);
    EXPECT_EQ(impl->GetOutputParametersCount(), 0);
    EXPECT_EQ(impl->GetOutputStringsCount(), 0);
    // The name set by the fixture survives, because this module supplies none to replace it.
    EXPECT_STREQ(host.name, "module");
    EXPECT_STREQ(host.description, "");

    // The module declares no parameters, so every slot up to the host's limit must carry the
    // defaults, not just those after a module's last one.
    for (int i = 0; i < host.inputParameterInfos.GetCount(); ++i)
    {
        const auto& info = host.inputParameterInfos[i];
        EXPECT_STREQ(info.name, ("C " + std::to_string(i)).c_str());
        EXPECT_EQ(info.min, 0.0);
        EXPECT_EQ(info.max, 1.0);
        EXPECT_EQ(info.defaultValue, 0.0);
        EXPECT_STREQ(info.unit, "%");
    }
    EXPECT_STREQ(host.outputParameterInfos[31].name, "V 31");
    EXPECT_STREQ(host.inputStringNames[3], "S 3");
    EXPECT_TRUE(host.inputStringPersistency[0]);

    // Missing callbacks succeed and leave their outputs alone.
    int tail = -3;
    bool silence = false;
    EXPECT_TRUE(impl->Reset());
    EXPECT_TRUE(impl->UpdateInputs());
    EXPECT_TRUE(impl->GetTailSize(tail));
    EXPECT_TRUE(impl->WantSilence(silence));
    // Starting from -3 instead of 0 shows that the caller's value is left alone; a default of 0
    // written by the call would be caught.
    EXPECT_EQ(tail, -3);
    EXPECT_FALSE(silence);
    EXPECT_EQ(host.scriptInputParametersCount, 0);

    // Channel 0 is halved; channel 1 goes back as it came in.
    CTestBlock block(2, 8, 0.5f);
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    // The input is 0.5 on both channels, so halving gives 0.25 here. The module does not change
    // channel 1, whose output must then hold the input and not stale data.
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(8, 0.25f));
    EXPECT_EQ(block.outputs.Channel(1), std::vector<float>(8, 0.5f));
}

// Init fails in the middle: the parameter arrays are already usable and described, while each
// callback counts as absent, even those that the library exports.
TEST_F(NativeImplTest, AFalseInitializeIsLoggedAndBindsTheArraysButNoCallback)
{
    EXPECT_FALSE(Load(kFailingInitializeModule));
    EXPECT_EQ(log.lines, (std::vector<Line>{{IMessageLog::kError, "'initialize' function returned false"}}));
    EXPECT_FALSE(impl->HasProcessBlock()); // exported all the same
    EXPECT_FALSE(impl->HasReset());
    EXPECT_EQ(impl->GetInputParametersCount(), 2);
    EXPECT_STREQ(host.inputParameterInfos[0].name, "Left");
    // The module has two inputs, so index 2 is the first slot to fall back to a default name.
    EXPECT_STREQ(host.inputParameterInfos[2].name, "C 2");
    // Texts are not read: the name stays the one the filter gave.
    EXPECT_STREQ(host.name, "module");
    // With no callback bound the call still succeeds. The unnamed block lives until the end of the
    // full expression, so its data stays valid during the call.
    EXPECT_TRUE(impl->ProcessBlock(CTestBlock(2, 4).data));
}

TEST_F(NativeImplTest, AFileThatIsNoLibraryLogsTheLoadersText)
{
    const std::string path = files.WriteFile("broken.bin", "not a library");
    EXPECT_FALSE(Load(path));
    // Fatal on a mismatch, because the lines below index both entries.
    ASSERT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(log.lines[0], (Line{IMessageLog::kError, "Error: Failed to load module:"}));
    EXPECT_EQ(log.lines[1].type, IMessageLog::kError);
    // The system's loader words this text, and the wording varies between platforms, so the test
    // asks only that there is some.
    EXPECT_FALSE(log.lines[1].text.empty());
    EXPECT_FALSE(impl->HasProcessBlock());
    EXPECT_EQ(impl->GetInputParametersCount(), 0);
    // The defaults are filled in even though nothing could be loaded, so the host never shows
    // empty slots after a failure.
    EXPECT_STREQ(host.inputParameterInfos[0].name, "C 0");
    // The copy stays until destruction.
    EXPECT_EQ(Copies().size(), 1u);
    impl.reset();
    EXPECT_TRUE(Copies().empty());

    // A missing file fails without a message.
    EXPECT_FALSE(Load(files / "missing.bin"));
    EXPECT_TRUE(log.lines.empty());
    impl.reset();
    EXPECT_TRUE(Copies().empty());
}

// --- Temporary copies -----------------------------------------------------------

TEST_F(NativeImplTest, EachLoadHasAPrivateCopyOfItsOwnDeletedAtDestruction)
{
    // Load keeps one object at a time and would destroy the first, so this test creates both
    // itself and has them loaded together.
    auto first = std::make_unique<CNativeImpl>(&host);
    ASSERT_TRUE(first->Init(kFullModule, &log));
    // Changed between the two loads, so that the modules' globals can be told apart further down.
    host.sampleRate = 96000.0;
    auto second = std::make_unique<CNativeImpl>(&host);
    ASSERT_TRUE(second->Init(kFullModule, &log));

    const std::vector<std::string> copies = Copies();
    ASSERT_EQ(copies.size(), 2u);
    EXPECT_NE(copies[0], copies[1]);
    const std::string module = CScopedTempDirectory::ReadFile(kFullModule);
    for (const std::string& name : copies)
    {
        // Three fixed characters and sixteen that differ between the copies, 19 in all.
        EXPECT_EQ(name.size(), 3u + 16u) << name;
        EXPECT_EQ(name.substr(0, 3), "Kvx") << name;
        const std::string path = temporary / name;
        struct stat info {};
        // lstat does not follow links, so a symbolic link in place of a real file would fail the
        // S_ISREG check; stat would report on its target.
        ASSERT_EQ(::lstat(path.c_str(), &info), 0);
        EXPECT_TRUE(S_ISREG(info.st_mode));
        // The mask leaves the permission bits alone, and 0600 lets only the owner read and write.
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(CScopedTempDirectory::ReadFile(path), module);
    }

    // Two loaded copies: each has globals of its own.
    double rate = 0.0;
    // Loading the same file twice with dlopen yields one library with one set of globals, and the
    // second load would have overwritten this rate with 96000. Separate files keep the two apart.
    ASSERT_TRUE(first->GetOutputParameter(Module::kSampleRate, rate));
    EXPECT_EQ(rate, 48000.0);
    ASSERT_TRUE(second->GetOutputParameter(Module::kSampleRate, rate));
    EXPECT_EQ(rate, 96000.0);

    // Each object removes just its own copy: the count goes from 2 to 1, then to 0.
    first.reset();
    EXPECT_EQ(Copies().size(), 1u);
    second.reset();
    EXPECT_TRUE(Copies().empty());
}

// --- Inputs ---------------------------------------------------------------------

TEST_F(NativeImplTest, HandsInputStringsAndParametersToTheModule)
{
    using Item = Orrin::Core::RefCountItem<const char*>;
    Item* first = new Item("first text");
    host.SetInputStringObject(0, first);
    // Gives up the test's own reference. The module reads the text later, so from here on the item
    // depends on the reference that the host holds.
    first->Release();
    // Longer than the room reserved for it.
    Item* second = new Item(std::string(600, 'y').c_str());
    host.SetInputStringObject(1, second);
    second->Release();
    ASSERT_TRUE(Load(kFullModule));

    SetInputs(Module::kModePass, 0.75);
    EXPECT_EQ(host.scriptInputParametersCount, 3);
    EXPECT_EQ(Output(Module::kParam1), 0.75);
    // The module joins its two strings with "|". All 600 characters arrive, so a text longer than
    // the reserved room is not cut off.
    EXPECT_EQ(OutputString(Module::kInputStrings), "first text|" + std::string(600, 'y'));
    // A single UpdateInputs runs both callbacks, the general one first and the one for the block
    // after it.
    EXPECT_EQ(OutputString(Module::kCalls), "initialize;updateInputParameters;updateInputParametersForBlock;");
    // The module reports -1 when it is given no transport, which no real tempo could be mistaken
    // for.
    EXPECT_EQ(Output(Module::kTransportBpm), -1.0);

    host.SetInputStringObject(1, nullptr);
    EXPECT_TRUE(impl->UpdateInputs());
    // A removed string object reaches the module as an empty text, so nothing of the 600
    // characters remains after the separator.
    EXPECT_EQ(OutputString(Module::kInputStrings), "first text|");
}

TEST_F(NativeImplTest, GivesTheCachedTransportToUpdateInputParametersForBlock)
{
    ASSERT_TRUE(Load(kFullModule));
    CTestTransport transport;
    // Differs from the 120 that the test transport has by default, so the value read back must be
    // the one set here.
    transport.bpm = 133.0;
    host.transport.Update(&transport);
    EXPECT_TRUE(impl->UpdateInputParametersForBlock());
    EXPECT_EQ(Output(Module::kTransportBpm), 133.0);
    EXPECT_EQ(Output(Module::kTransportPositionInSeconds), 1.5);
    // Updating with null empties the cached transport; the earlier tempo must not linger, and the
    // module reports -1 again.
    host.transport.Update(nullptr);
    EXPECT_TRUE(impl->UpdateInputParametersForBlock());
    EXPECT_EQ(Output(Module::kTransportBpm), -1.0);
}

// --- Blocks -------------------------------------------------------------------

TEST_F(NativeImplTest, ProcessesABlockWithParametersMIDIAndTransport)
{
    ASSERT_TRUE(Load(kFullModule));
    SetInputs(Module::kModePass, 0.5);

    CTestBlock block(2, 16, 0.25f);
    block.midiInput.Add(0x90, 60, 100, 3.0);
    block.midiInput.Add(0x80, 61, 0, 9.0);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    CTestTransport transport;
    transport.positionInSamples = 4410;
    block.data.transport = &transport;
    block.data.offline = true;
    // Filter parameter 8 is the script's "Gain" (-12..12), as a percentage.
    std::vector<double> begin(10, 0.0), end(10, 0.0);
    // A percentage is mapped onto the range of 24 between -12 and 12: 25 gives -12 + 0.25 * 24 =
    // -6 at the start of the block, and 75 gives -12 + 0.75 * 24 = 6 at its end.
    begin[8] = 25.0;
    end[8] = 75.0;
    block.SetParams(begin, end);

    EXPECT_TRUE(impl->ProcessBlock(block.data));
    // In this mode the module returns twice the input, so 0.25 comes out as 0.5.
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(16, 0.5f));
    EXPECT_EQ(block.outputs.Channel(1), std::vector<float>(16, 0.5f));
    EXPECT_EQ(Output(Module::kSamplesToProcess), 16.0);
    EXPECT_EQ(Output(Module::kInputQueueLength), 2.0);
    EXPECT_EQ(Output(Module::kFirstEventByte1), 60.0);
    EXPECT_EQ(Output(Module::kFirstEventTimeStamp), 3.0);
    // Compared with a tolerance, as the mapping from percentages may round.
    EXPECT_NEAR(Output(Module::kBeginParam1), -6.0, 1e-5);
    EXPECT_NEAR(Output(Module::kEndParam1), 6.0, 1e-5);
    EXPECT_EQ(Output(Module::kBlockBpm), 120.0);
    EXPECT_EQ(Output(Module::kBlockPositionInSamples), 4410.0);
    EXPECT_EQ(Output(Module::kOffline), 1.0);

    ASSERT_EQ(block.midiOutput.events.size(), 2u);
    // The module sends each event back with its second byte raised by one, 60 to 61 and 61 to 62,
    // so an echo can be told from the input. Size and time stamp stay as they were.
    EXPECT_EQ(block.midiOutput.events[0].GetData()[1], 61);
    EXPECT_EQ(block.midiOutput.events[0].GetSize(), 3);
    EXPECT_EQ(block.midiOutput.events[0].GetTimeStamp(), 3.0);
    EXPECT_EQ(block.midiOutput.events[1].GetData()[1], 62);

    // Without values in the block both ends take the module's own value.
    CTestBlock plain(2, 4);
    EXPECT_TRUE(impl->ProcessBlock(plain.data));
    // This is the 0.5 from SetInputs, taken as it is and not mapped as a percentage. The remaining
    // checks show that MIDI, transport and the offline flag of the earlier block do not carry
    // over.
    EXPECT_EQ(Output(Module::kBeginParam1), 0.5);
    EXPECT_EQ(Output(Module::kEndParam1), 0.5);
    EXPECT_EQ(Output(Module::kInputQueueLength), 0.0);
    EXPECT_EQ(Output(Module::kBlockBpm), -1.0);
    EXPECT_EQ(Output(Module::kOffline), 0.0);
}

TEST_F(NativeImplTest, SendsEveryPushedEventInPushOrderAndStartsTheNextBlockEmpty)
{
    ASSERT_TRUE(Load(kFullModule));
    SetInputs(Module::kModeManyEvents);
    CTestBlock block(2, 8);
    block.data.midiOutput = &block.midiOutput;
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    ASSERT_EQ(block.midiOutput.events.size(), static_cast<size_t>(Module::kManyEvents));
    for (int i = 0; i < Module::kManyEvents; ++i)
    {
        const auto& event = block.midiOutput.events[static_cast<size_t>(i)];
        // Two 7-bit data bytes carry the push index, low part first: index 130 would give 130 %
        // 128 = 2 here and 130 / 128 = 1 in the next byte. A lost, repeated or swapped event
        // therefore shows up at its own index.
        ASSERT_EQ(event.GetData()[1], i % 128) << i;
        ASSERT_EQ(event.GetData()[2], i / 128) << i;
        ASSERT_EQ(event.GetTimeStamp(), static_cast<double>(i)) << i;
    }

    SetInputs(Module::kModePass);
    // The test's receiver collects events across blocks, so it is emptied to show what the second
    // block sends by itself.
    block.midiOutput.events.clear();
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    // The module notes its output queue length on entry, so 0 shows that the queue was emptied
    // between the blocks and not merely left unsent.
    EXPECT_EQ(Output(Module::kOutputQueueLengthAtStart), 0.0);
    EXPECT_TRUE(block.midiOutput.events.empty());
}

TEST_F(NativeImplTest, OnlyPushedEventsAreSent)
{
    ASSERT_TRUE(Load(kFullModule));
    SetInputs(Module::kModeLengthOnly);
    CTestBlock block(2, 8);
    block.data.midiOutput = &block.midiOutput;
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_TRUE(block.midiOutput.events.empty());

    SetInputs(Module::kModePass);
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    // Whatever the previous mode left in the queue must be gone as well, or the next block would
    // start with entries nobody pushed.
    EXPECT_EQ(Output(Module::kOutputQueueLengthAtStart), 0.0);
}

TEST_F(NativeImplTest, InfinitiesPassAndDenormalsBecomeZero)
{
    ASSERT_TRUE(Load(kFullModule));
    SetInputs(Module::kModeExtremes);
    CTestBlock block(2, 8, 0.25f);
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    const std::vector<float>& out = block.outputs.Channel(0);
    EXPECT_EQ(out[0], std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[1], 0.0f);
    // Needed besides the comparison above, because -0.0f equals 0.0f; the result has to be
    // positive zero.
    EXPECT_FALSE(std::signbit(out[1]));
    // NaN is unequal even to itself, so it takes isnan to see that it passes through.
    EXPECT_TRUE(std::isnan(out[2]));
    EXPECT_EQ(out[3], -std::numeric_limits<float>::infinity());
    EXPECT_EQ(out[4], std::numeric_limits<float>::infinity()); // 1e39 overflows a float
    EXPECT_EQ(out[5], 0.25f);
}

TEST_F(NativeImplTest, ProcessesSampleFramesWhenTheModuleHasProcessSample)
{
    // Set before Load; with the two main outputs it makes the three that the frame below provides.
    host.auxAudioOutputsCount = 1;
    ASSERT_TRUE(Load(kSampleModule));
    EXPECT_TRUE(impl->HasProcessSample());
    EXPECT_FALSE(impl->HasProcessBlock());

    // Two inputs, three outputs (one of them aux), one frame position each.
    float in0 = 0.5f, in1 = 0.25f;
    float out[3] = {};
    const float* inputs[] = {&in0, &in1};
    float* outputs[] = {&out[0], &out[1], &out[2]};
    const int32_t strides[] = {1, 1, 1};
    const int32_t positions[] = {0, 0, 0};
    // The stride and position arrays serve both sides; the inputs need just their first two
    // entries. Position 0 makes each channel pointer address its one sample directly.
    SampleFrame frame{inputs, 2, strides, positions, outputs, 3, strides, positions};

    // Run before the first frame, so the entry past the two inputs starts from zero and the counts
    // below are predictable.
    EXPECT_TRUE(impl->ClearSampleBuffer());
    EXPECT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(out[0], -0.5f);
    EXPECT_EQ(out[1], std::numeric_limits<float>::infinity());
    // The module adds 1 to this entry for every frame: 0 becomes 1, the next frame makes it 2, and
    // after a clear it is 1 again.
    EXPECT_EQ(out[2], 1.0f);
    // The entry beyond the inputs keeps its value from frame to frame.
    EXPECT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(out[2], 2.0f);
    EXPECT_TRUE(impl->ClearSampleBuffer());
    EXPECT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(out[2], 1.0f);
    // processBlock is not called.
    CTestBlock block(2, 4, 0.25f);
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    // The outputs hold -7 and not the 0.25 of the input: the call reports success without writing
    // the block, not even by copying the input across.
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(4, -7.0f));
}

TEST_F(NativeImplTest, BlocksWithinTheReservedSizesAllocateNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "no allocation hooks in this build";
    ASSERT_TRUE(Load(kFullModule));
    SetInputs(Module::kModePass);
    CTestBlock block(2, 64);
    // Time stamps wrap at 64 and so stay within the block, from 0 to 63.
    for (int i = 0; i < 2048; ++i)
        block.midiInput.Add(0x90, 60, 100, i % 64);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    block.SetParams(std::vector<double>(10, 50.0), std::vector<double>(10, 100.0));
    // The receiver belongs to the test, and its growth would be counted too, so it gets its room
    // before counting starts.
    block.midiOutput.events.reserve(2 * 2048);

    Orrin::Testing::CAllocationCount count;
    // Only this call lies between the start and the stop of the count. The result is kept and
    // checked afterwards, because the test macros may allocate.
    const bool processed = impl->ProcessBlock(block.data);
    const std::size_t allocations = count.Stop();
    EXPECT_TRUE(processed);
    EXPECT_EQ(allocations, 0u);
    // Shows that the block really passed on all its events; a call that did nothing would also
    // allocate nothing.
    EXPECT_EQ(block.midiOutput.events.size(), 2048u);
}

} // namespace
} // namespace PluginsFilters
