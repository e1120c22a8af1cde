/*
 * Runs the script implementation end to end: a test loads AngelScript source, the load fills the
 * host's descriptions, and then parameters, strings, samples, MIDI events and the transport go
 * through the script's callbacks. Results come back in the script's outputParameters and
 * outputStrings, in the output streams and in the message log. The tests run in four set-ups,
 * native or generic calling convention, each interpreted and compiled. The switches for these are
 * global, so SetUp sets them before the first load and TearDown puts them back.
 */
#include "product/filter/as_impl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "product/filter/script_declarations.h"
#include "product/player/package_cipher.h"
#include "script/as_engine.h"
#include "script/jit/jit_installer.h"
#include "tests/product/filter/dsp_script_test_support.h"
#include "tests/support/allocation_counter.h"

namespace PluginsFilters {
namespace {

using Orrin::Core::IMessageLog;
using Testing::CScriptImplFixture;
using Testing::CTestBlock;
using Testing::CTestStreams;

// Every script runs interpreted and compiled, with the same expected output
// to the bit.
class ASImplTest : public ::testing::TestWithParam<std::tuple<bool, bool>>, public CScriptImplFixture
{
protected:
    void SetUp() override
    {
        // Chooses how the engine calls C++ functions. This has to be settled before the test loads
        // a script.
        Orrin::AngelScriptEngine::ForceGenericCallingConvention(std::get<0>(GetParam()));
        if (std::get<1>(GetParam()))
            jit::InstallJITCompiler();
    }
    void TearDown() override
    {
        // The implementation goes first, while the settings it was loaded under still hold; only
        // then are they put back.
        impl.reset();
        Orrin::AngelScriptEngine::ForceGenericCallingConvention(false);
        if (std::get<1>(GetParam())) {
            // Without this the interpreted tests that follow in the same process would be compiled
            // too.
            Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(nullptr);
            // Nothing stayed interpreted.
            EXPECT_EQ(Messages().find("JIT compiler"), std::string::npos) << Messages();
        }
    }

    // Starts at -1 so that a failed read does not pass for a script's 0. The failure is reported
    // with its index and the test goes on.
    double Output(int index)
    {
        double value = -1.0;
        EXPECT_TRUE(impl->GetOutputParameter(index, value)) << index;
        return value;
    }
};

// Two booleans combined give four runs of each test, with names such as NativeInterpreted or
// GenericCompiled. The names hold letters alone, as GoogleTest allows no spaces or punctuation in
// them.
INSTANTIATE_TEST_SUITE_P(CallingConventions, ASImplTest, ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<bool, bool>>& info) {
                             return std::string(std::get<0>(info.param) ? "Generic" : "Native") +
                                    (std::get<1>(info.param) ? "Compiled" : "Interpreted");
                         });

// --- Loading ----------------------------------------------------------------

// A list's steps are its number of values: any other count draws a list
// that does not match it, and the load says so.
TEST_P(ASImplTest, AListWhoseStepsAreNotItsNumberOfValuesIsWarnedOf)
{
    // The list "Soft;Hard" has two values, so just the 2 is quiet. Even 0, which stands for no
    // steps on the first parameter, draws the warning once a list is given.
    const struct
    {
        const char* steps;
        bool warned;
    } cases[] = {{"2", false}, {"1", true}, {"0", true}, {"3", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steps);
        // Cleared on each round because the line count below must cover this load alone.
        log.lines.clear();
        ASSERT_TRUE(Load(std::string("array<double> inputParameters(2);\n"
                                     "array<string> inputParametersNames = {\"Gain\", \"Mode\"};\n"
                                     "array<string> inputParametersEnums = {\"\", \"Soft;Hard\"};\n"
                                     "array<int> inputParametersSteps = {0, ") +
                         c.steps + "};\n"))
            << Messages();
        const std::string line = "Warning: input parameter 1 (\"Mode\") lists 2 values, but its "
                                 "inputParametersSteps is " + std::string(c.steps) +
                                 ": a list's steps are its number of values, 2";
        EXPECT_EQ(log.Has(IMessageLog::kWarning, line), c.warned) << Messages();
        // The first parameter has an empty list and 0 steps and must stay silent, so a mismatch
        // gives one line and not two.
        EXPECT_EQ(log.lines.size(), c.warned ? 1u : 0u) << Messages();
    }
}

TEST_P(ASImplTest, FindsCallbacksOnlyUnderTheirExactDeclarations)
{
    // Two of these functions have a known name but another result type: initialize returns int and
    // getLatency returns double. They must compile and yet be passed over.
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(1);
        int initialize() { outputParameters[0] = 1; return 1; }
        void processBlock(BlockData& data) {}
        void reset() {}
        void updateInputParameters() {}
        void updateInputParametersForBlock(const TransportInfo@ t) {}
        void computeOutputData() {}
        int getTailSize() { return 5; }
        double getLatency() { return 3; }
        bool wantSilence() { return true; }
    )")) << log.lines.size();
    EXPECT_EQ(Output(0), 0.0); // "int initialize()" is not a callback
    EXPECT_TRUE(impl->RunsOnSingleThread());
    EXPECT_TRUE(impl->HasProcessBlock());
    EXPECT_FALSE(impl->HasProcessSample());
    EXPECT_TRUE(impl->HasReset());
    EXPECT_TRUE(impl->HasUpdateInputParameters());
    EXPECT_TRUE(impl->HasUpdateInputParametersForBlock());
    EXPECT_TRUE(impl->HasComputeOutputData());
    EXPECT_TRUE(impl->HasGetTailSize());
    EXPECT_FALSE(impl->HasGetLatency()); // declared with a double result
    EXPECT_TRUE(impl->HasWantSilence());

    // The starting values differ from what the script returns. GetLatency succeeds without a
    // callback and leaves its argument alone, so a caller has to put its own default there first.
    int tail = 0, latency = -9;
    bool silence = false;
    EXPECT_TRUE(impl->GetTailSize(tail));
    EXPECT_TRUE(impl->GetLatency(latency));
    EXPECT_TRUE(impl->WantSilence(silence));
    EXPECT_EQ(tail, 5);
    EXPECT_EQ(latency, -9); // absent: untouched
    EXPECT_TRUE(silence);
}

TEST_P(ASImplTest, InitializeDecidesTheLoad)
{
    // false from "bool initialize()": no message of the implementation's own.
    EXPECT_FALSE(Load("bool initialize() { return false; }"));
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(Load("bool initialize() { return true; }"));
    EXPECT_TRUE(Load("array<double> outputParameters(1); void initialize() { outputParameters[0] = 2; }"));
    EXPECT_EQ(Output(0), 2.0);
    // Index 1 of an empty array raises an exception inside initialize. That fails the load just as
    // a false result does, but this time the log gets a message.
    EXPECT_FALSE(Load("void initialize() { array<int> a; a[1] = 0; }"));
    EXPECT_TRUE(HasException("Index out of bounds"));
    // A script without callbacks loads.
    EXPECT_TRUE(Load("int x;"));
    EXPECT_FALSE(impl->HasProcessBlock());
    EXPECT_FALSE(impl->HasProcessSample());
    // Calling an absent callback counts as success, so the host need not ask first whether the
    // script has one.
    EXPECT_TRUE(impl->Reset());
    EXPECT_TRUE(impl->ProcessBlock(CTestBlock(2, 4).data));
    // Compile errors come from the engine.
    EXPECT_FALSE(Load("void reset() { nonsense }"));
    EXPECT_NE(log.Find(IMessageLog::kError, "Error: "), nullptr);
}

TEST_P(ASImplTest, SeesTheHostGlobalsLive)
{
    host.auxAudioInputsCount = 1;
    host.scriptDataPath = "/scripts/a-data";
    host.userDocumentsPath = "/docs/";
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(6);
        array<string> outputStrings(3);
        void computeOutputData() {
            outputParameters[0] = audioInputsCount; outputParameters[1] = auxAudioInputsCount;
            outputParameters[2] = audioOutputsCount; outputParameters[3] = auxAudioOutputsCount;
            outputParameters[4] = maxBlockSize; outputParameters[5] = sampleRate;
            outputStrings[0] = scriptFilePath; outputStrings[1] = scriptDataPath; outputStrings[2] = userDocumentsPath;
        })"));
    // Changed after the load, yet the script reads 96000 below: the script's sampleRate is tied to
    // the host's value and is not a copy taken at load time.
    host.sampleRate = 96000.0;
    ASSERT_TRUE(impl->ComputeOutputData());
    EXPECT_EQ(Output(0), 2.0);
    EXPECT_EQ(Output(1), 1.0);
    EXPECT_EQ(Output(2), 2.0);
    EXPECT_EQ(Output(3), 0.0);
    EXPECT_EQ(Output(4), 64.0);
    EXPECT_EQ(Output(5), 96000.0);
    const char* text = nullptr;
    ASSERT_TRUE(impl->GetOutputString(0, text));
    EXPECT_EQ(std::string(text), host.scriptFilePath);
    ASSERT_TRUE(impl->GetOutputString(2, text));
    EXPECT_STREQ(text, "/docs/");
    EXPECT_FALSE(impl->GetOutputString(3, text)); // index equal to the length
    EXPECT_FALSE(impl->GetOutputString(-1, text));
    double value = 0.0;
    // The array has six entries, so 6 is the first index past its end.
    EXPECT_FALSE(impl->GetOutputParameter(6, value));
}

TEST_P(ASImplTest, DeciphersOnlyTheExactExtension)
{
    const std::string source = "array<double> outputParameters = {42};";
    // One cipher block longer than the text, because padding can add up to a whole block.
    std::vector<uint8_t> enciphered(source.size() + kCipherBlockSize);
    CipherState state;
    CipherKey key;
    ASSERT_EQ(InitCipher(&state, kCipherModeCBC, nullptr), kCipherSuccess);
    ASSERT_EQ(MakeCipherKey(&key, kCipherEncrypt, 128, Testing::kTestKeyText.c_str()), kCipherSuccess);
    // Returns the length really written. The load below gets just that many bytes, since the rest
    // of the buffer is not part of the file.
    const int length = EncryptPadded(&state, &key, reinterpret_cast<const uint8_t*>(source.data()),
                                     static_cast<int32_t>(source.size()), enciphered.data());
    ASSERT_GT(length, 0);
    ASSERT_TRUE(Load(std::string(reinterpret_cast<const char*>(enciphered.data()), static_cast<size_t>(length)),
                     "good.czz"));
    EXPECT_EQ(Output(0), 42.0);

    // Text that does not decipher.
    EXPECT_FALSE(Load(source, "bad.czz"));
    EXPECT_TRUE(log.Has(IMessageLog::kError, "Failed to decrypt source file"));
    // The load before this one had one output parameter. After the failure the counts are 0, so
    // nothing of the earlier script is still visible.
    EXPECT_EQ(impl->GetInputParametersCount(), 0);
    EXPECT_EQ(impl->GetOutputParametersCount(), 0);
    EXPECT_EQ(impl->GetInputStringsCount(), 0);
    EXPECT_EQ(impl->GetOutputStringsCount(), 0);
    EXPECT_FALSE(impl->HasOutputParameters());
    // Empty and missing files.
    EXPECT_FALSE(Load("", "empty.czz"));
    EXPECT_TRUE(log.Has(IMessageLog::kError, "Failed to decrypt source file"));
    EXPECT_FALSE(LoadFile(directory / "missing.czz"));
    EXPECT_TRUE(log.Has(IMessageLog::kError, "Failed to decrypt source file"));

    // Capitals: script text.
    ASSERT_TRUE(Load(source, "plain.CZZ"));
    EXPECT_EQ(Output(0), 42.0);
}

// --- Descriptions ------------------------------------------------------------

TEST_P(ASImplTest, NamesUnnamedParametersUpToTheLimits)
{
    // String arrays are filled in initialize: the engine lays out string
    // initialisation lists unaligned, which the sanitizers reject.
    ASSERT_TRUE(Load("array<double> inputParameters(3); array<string> inputStrings(2);"
                     "array<string> outputStringsNames(1); void initialize() { outputStringsNames[0] = \"Out A\"; }"));
    // The descriptions fill the fixed layout, 48 inputs and 32 outputs, whatever the script
    // declares. Entries the script does not name get a letter and their index, so the last output
    // is "V 31".
    ASSERT_EQ(host.inputParameterInfos.GetCount(), 48);
    for (int i = 0; i < 48; ++i)
        EXPECT_STREQ(host.inputParameterInfos[i].name, ("C " + std::to_string(i)).c_str());
    ASSERT_EQ(host.outputParameterInfos.GetCount(), 32);
    EXPECT_STREQ(host.outputParameterInfos[31].name, "V 31");
    EXPECT_STREQ(host.inputStringNames[15], "S 15");
    EXPECT_STREQ(host.outputStringNames[0], "Out A");
    EXPECT_STREQ(host.outputStringNames[1], "S 1");
    // The counts follow the script's arrays, three values and two strings, and not the 48 and 16
    // entries of the layout.
    EXPECT_EQ(impl->GetInputParametersCount(), 3);
    EXPECT_EQ(impl->GetInputStringsCount(), 2);
}

TEST_P(ASImplTest, ReadsRanges)
{
    struct Case
    {
        const char* arrays;
        double min, max, defaultValue;
        bool customRange;
        const char* unit;
    };
    // Equal limits such as 5 and 5 give no range and fall back to 0 to 1 with "%". A NaN maximum
    // also falls back, and takes the script's default of 3 with it. A minimum of 2 alone leaves
    // the maximum at 1 and still counts as a custom range, as the two differ. In a custom range
    // the default becomes the minimum, here -12 or 1, unless the script gives one, and the unit is
    // empty unless it is named.
    const Case cases[] = {
        {"array<double> inputParametersMin = {5}; array<double> inputParametersMax = {5};", 0, 1, 0, false, "%"},
        // The engine reads some decimal literals a unit in the last place off:
        // values come from arithmetic on integers instead.
        {"array<double> inputParametersDefault(1); void initialize() { inputParametersDefault[0] = 7.0 / 10; }", 0,
         1, 0.7, false, "%"},
        {"array<double> inputParametersMin = {-12}; array<double> inputParametersMax = {12};", -12, 12, -12, true, ""},
        {"array<double> inputParametersMin = {2}; array<double> inputParametersDefault = {3};", 2, 1, 3, true, ""},
        {"array<double> inputParametersMax(1); array<double> inputParametersDefault = {3};"
         "void initialize() { inputParametersMax[0] = sqrt(-1.0); }",
         0, 1, 0, false, "%"},
        {"array<double> inputParametersMin = {1}; array<double> inputParametersMax = {4};"
         "array<string> inputParametersUnits(1); void initialize() { inputParametersUnits[0] = \"dB\"; }",
         1, 4, 1, true, "dB"},
    };
    for (const Case& c : cases)
    {
        // Two parameters, but each description array holds one entry, so parameter 1 shows what
        // happens past an array's end.
        ASSERT_TRUE(Load(std::string("array<double> inputParameters(2);") + c.arrays)) << c.arrays;
        const auto& info = host.inputParameterInfos[0];
        EXPECT_EQ(info.min, c.min) << c.arrays;
        EXPECT_EQ(info.max, c.max) << c.arrays;
        EXPECT_EQ(info.defaultValue, c.defaultValue) << c.arrays;
        EXPECT_EQ(info.customRange, c.customRange) << c.arrays;
        EXPECT_STREQ(info.unit, c.unit) << c.arrays;
        // Entries past the script's arrays take the defaults.
        const auto& next = host.inputParameterInfos[1];
        EXPECT_EQ(next.min, 0.0);
        EXPECT_EQ(next.max, 1.0);
        EXPECT_FALSE(next.customRange);
        EXPECT_STREQ(next.unit, "%");
    }
}

TEST_P(ASImplTest, ReadsNamesStepsEnumsAndFormats)
{
    // The script declares names, steps, enums and formats but no inputParameters array: the
    // descriptions are read from their own arrays and do not depend on it.
    ASSERT_TRUE(Load(R"(
        string name = "Gain"; string description = "Makes it louder"; string author = "Someone";
        array<string> inputParametersNames(2);
        array<int> inputParametersSteps = {0, 5};
        array<string> inputParametersEnums(2);
        array<string> inputParametersFormats(6);
        array<double> outputParametersMin = {-1};
        array<string> outputParametersNames(1);
        array<string> outputParametersFormats(1);
        void initialize() {
            inputParametersNames[0] = "A"; inputParametersNames[1] = "B";
            inputParametersEnums[1] = "a;b;c;d;e";
            inputParametersFormats[0] = "%d"; inputParametersFormats[1] = ".2"; inputParametersFormats[2] = "3";
            inputParametersFormats[3] = "+.1f"; inputParametersFormats[4] = "x"; inputParametersFormats[5] = "";
            outputParametersNames[0] = "Level";
            outputParametersFormats[0] = "%";
        }
    )"));
    const auto& in = host.inputParameterInfos;
    EXPECT_STREQ(in[0].name, "A");
    EXPECT_STREQ(in[1].name, "B");
    EXPECT_STREQ(in[2].name, "C 2");
    EXPECT_EQ(in[0].steps, 0);
    EXPECT_EQ(in[1].steps, 5);
    EXPECT_STREQ(in[0].enums, "");
    EXPECT_STREQ(in[1].enums, "a;b;c;d;e");
    // A printf start stays; anything else becomes empty.
    const char* formats[] = {"", ".2", "3", "+.1f", "", "", ""};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(in[i].format, formats[i]) << i;
    const auto& out = host.outputParameterInfos;
    EXPECT_STREQ(out[0].name, "Level");
    EXPECT_STREQ(out[1].name, "V 1");
    // A minimum of -1 is enough for a custom range: the maximum stays at 1, the default follows
    // the minimum, and the unit is empty, not "%".
    EXPECT_TRUE(out[0].customRange);
    EXPECT_EQ(out[0].min, -1.0);
    EXPECT_EQ(out[0].max, 1.0);
    EXPECT_EQ(out[0].defaultValue, -1.0);
    EXPECT_STREQ(out[0].unit, "");
    EXPECT_STREQ(out[0].format, "");
    EXPECT_STREQ(host.name, "Gain");
    EXPECT_STREQ(host.description, "Makes it louder");
    EXPECT_STREQ(host.author, "Someone");
}

TEST_P(ASImplTest, TakesTheDefaultsForWhatIsMissingOrMistyped)
{
    // Both fields hold text before the load, to show that they are treated differently: a script
    // without a usable name keeps the host's, while a missing description is cleared.
    host.name.Set("script");
    host.description.Set("old");
    ASSERT_TRUE(Load("array<float> inputParameters(4); double name = 1;"
                     "array<int> inputStringsPersistency = {0}; array<string> inputStrings(4);"));
    // An array of float does not stand in for one of double, so the script counts as having no
    // input parameters, although its array has four entries.
    EXPECT_EQ(impl->GetInputParametersCount(), 0);
    EXPECT_STREQ(host.name, "script");
    EXPECT_STREQ(host.description, "");
    EXPECT_STREQ(host.inputParameterInfos[0].unit, "%");
    // The script gives one entry, 0, which turns persistence off for the first string. The strings
    // after it take the default, true.
    const bool expected[] = {false, true, true, true};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(host.inputStringPersistency[i], expected[i]) << i;
    EXPECT_EQ(host.inputStringPersistency.GetCount(), 16);

    // A failed build leaves every description at its default.
    host.inputParameterInfos[2].name.Set("stale");
    EXPECT_FALSE(Load("array<string> inputParametersNames(1); void f() { x }"));
    EXPECT_STREQ(host.inputParameterInfos[0].name, "C 0");
    EXPECT_STREQ(host.inputParameterInfos[2].name, "C 2");
}

// Every global the host reads, declared under another type: one line each
// names it and the declaration the host reads; declared right, none.
TEST_P(ASImplTest, NamesEveryGlobalTheHostReadsDeclaredWithAnotherType)
{
    // What the script writes, and how the engine names it.
    const struct
    {
        std::string type;
        std::string other;
        std::string otherAsNamed;
    } otherTypes[] = {
        {"string", "double", "double"},
        {"array<double>", "array<float>", "float[]"},
        {"array<int>", "array<double>", "double[]"},
        {"array<string>", "array<int>", "int[]"},
    };
    std::string mistyped;
    std::string right;
    std::vector<std::string> expected;
    // Builds two scripts from the host's own list of globals, one with each type replaced and one
    // as declared, so a global added to that list is covered without a change here.
    for (const SScriptDeclaration& global : GetScriptGlobals())
    {
        const std::string declaration = global.declaration;
        const std::string name = GetDeclaredName(global.declaration);
        // What is left once the name and the blank before it are cut off. For "string name" that
        // is 11 - 4 - 1 = 6 characters, "string".
        const std::string type = declaration.substr(0, declaration.size() - name.size() - 1);
        const auto other = std::find_if(std::begin(otherTypes), std::end(otherTypes),
                                        [&](const auto& types) { return types.type == type; });
        // Stops the test when a global has a type without a row in the table above; such a type
        // needs a row of its own.
        ASSERT_NE(other, std::end(otherTypes)) << type;
        mistyped += other->other + " " + name + ";\n";
        right += declaration + ";\n";
        expected.push_back("Warning: the global \"" + other->otherAsNamed + " " + name +
                           "\" is not read by the host, which reads \"" + declaration + "\"");
    }
    ASSERT_TRUE(Load(mistyped)) << Messages();
    for (const std::string& line : expected)
        EXPECT_TRUE(log.Has(IMessageLog::kWarning, line)) << line << " in:\n" << Messages();
    // Together with the loop above this means one line for each global and no others.
    EXPECT_EQ(log.lines.size(), expected.size()) << Messages();

    ASSERT_TRUE(Load(right)) << Messages();
    EXPECT_EQ(Messages(), "");
}

TEST_P(ASImplTest, CustomLayoutTakesTheScriptsSizes)
{
    // With custom parameters and none reserved, the descriptions shrink to the script's array
    // sizes: 2, 1, 3 and 0. The persistence flags alone keep their 16 entries.
    host.customParameters = true;
    host.reservedParametersCount = 0;
    ASSERT_TRUE(Load("array<double> inputParameters(2); array<double> outputParameters(1);"
                     "array<string> inputStrings(3); array<string> outputStrings;"));
    EXPECT_EQ(host.inputParameterInfos.GetCount(), 2);
    EXPECT_EQ(host.outputParameterInfos.GetCount(), 1);
    EXPECT_EQ(host.inputStringNames.GetCount(), 3);
    EXPECT_EQ(host.outputStringNames.GetCount(), 0);
    EXPECT_EQ(host.inputStringPersistency.GetCount(), 16);
    EXPECT_STREQ(host.inputParameterInfos[1].name, "C 1");

    // With reserved parameters the limits stay.
    host.reservedParametersCount = 7;
    ASSERT_TRUE(Load("array<double> inputParameters(2);"));
    EXPECT_EQ(host.inputParameterInfos.GetCount(), 2); // sizes change only in the custom layout
}

// --- Inputs ------------------------------------------------------------------

TEST_P(ASImplTest, HandsInputsToTheScript)
{
    // Three host values meet a script with two parameters: the third is left out, and the sum
    // below is 0.5 + 1.5 = 2.
    const double values[] = {0.5, 1.5, 2.5};
    host.inputParameterValues = values;
    using Item = Orrin::Core::RefCountItem<const char*>;
    // One counted text is shared by two slots. The test gives up its own reference right after, so
    // the slots keep the text alive. Slot 1 stays null, and slot 2 lies past the script's two
    // strings.
    Item* first = new Item("first");
    host.SetInputStringObject(0, first);
    host.SetInputStringObject(2, first);
    first->Release();
    ASSERT_TRUE(Load(R"(
        array<double> inputParameters(2);
        array<string> inputStrings(2);
        array<double> outputParameters(4);
        array<string> outputStrings(2);
        void updateInputParameters() { outputParameters[0] = inputParameters[0] + inputParameters[1]; }
        void updateInputParametersForBlock(const TransportInfo@ t) { outputParameters[1] += 1; }
        void computeOutputData() { outputStrings[0] = inputStrings[0]; outputStrings[1] = inputStrings[1]; }
    )"));
    ASSERT_TRUE(impl->UpdateInputs());
    // The update also tells the host how many parameters the script takes.
    EXPECT_EQ(host.scriptInputParametersCount, 2);
    EXPECT_EQ(Output(0), 2.0);
    EXPECT_EQ(Output(1), 1.0);
    ASSERT_TRUE(impl->ComputeOutputData());
    const char* text = nullptr;
    ASSERT_TRUE(impl->GetOutputString(0, text));
    EXPECT_STREQ(text, "first");
    ASSERT_TRUE(impl->GetOutputString(1, text));
    EXPECT_STREQ(text, ""); // null object

    // A failing step fails the whole update, though the later steps still run.
    ASSERT_TRUE(Load(R"(
        array<double> inputParameters(1);
        array<double> outputParameters(1);
        void updateInputParameters() { array<int> a; a[3] = 1; }
        void updateInputParametersForBlock(const TransportInfo@ t) { outputParameters[0] = 9; }
    )"));
    EXPECT_FALSE(impl->UpdateInputs());
    // The first callback raised an exception, yet the block callback after it ran and left its 9.
    EXPECT_EQ(Output(0), 9.0);
}

// --- Per-sample path ---------------------------------------------------------

TEST_P(ASImplTest, RunsSampleFramesThroughABufferForEveryChannel)
{
    // One auxiliary output joins the two main ones. With two inputs and three outputs the script's
    // buffer needs three entries, the larger of the two counts, and io[2] has no input behind it.
    host.auxAudioOutputsCount = 1;
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(1);
        void processSample(array<double>& io) {
            outputParameters[0] = io.length();
            io[0] = io[0] * 2; io[1] = io[1] + io[2]; io[2] = 1e-40;
        }
        void processBlock(BlockData& data) { outputParameters[0] = -1; }
    )")) << Messages();
    EXPECT_TRUE(impl->HasProcessSample());
    EXPECT_FALSE(impl->HasProcessBlock()); // both defined: only processSample

    float in0[] = {0.5f, 0.25f}, in1[] = {0.125f, 1.0f};
    float out0[2] = {}, out1[2] = {}, out2[2] = {};
    const float* inputs[] = {in0, in1};
    float* outputs[] = {out0, out1, out2};
    // Each channel has a position of its own. Input 0 is read at 1 and gives 0.25, input 1 at 0
    // and gives 0.125. The script doubles the first, so out0[0] becomes 0.5, and out1[1] becomes
    // 0.125 plus the still empty io[2].
    int32_t inputPositions[] = {1, 0}, outputPositions[] = {0, 1, 1}, strides[] = {1, 1, 1};
    SampleFrame frame;
    frame.inputs = inputs;
    frame.inputsCount = 2;
    frame.inputStrides = strides;
    frame.inputPositions = inputPositions;
    frame.outputs = outputs;
    frame.outputsCount = 3;
    frame.outputStrides = strides;
    frame.outputPositions = outputPositions;

    // Brings the buffer to zero, so that io[2], which no input fills, adds nothing to the first
    // frame.
    ASSERT_TRUE(impl->ClearSampleBuffer());
    ASSERT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(Output(0), 3.0);
    EXPECT_EQ(out0[0], 0.5f);
    EXPECT_EQ(out1[1], 0.125f);
    EXPECT_EQ(out2[1], 0.0f); // a denormal is written as 0
    // The entry past the inputs keeps what the script left in it.
    ASSERT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(out1[1], 0.125f + 1e-40f);
    ASSERT_TRUE(impl->ClearSampleBuffer());
    ASSERT_TRUE(impl->ProcessSample(frame));
    EXPECT_EQ(out1[1], 0.125f);
    EXPECT_TRUE(impl->ProcessBlock(CTestBlock(2, 4).data)); // no block record: nothing runs
    // Had the script's processBlock run, this would be -1.
    EXPECT_EQ(Output(0), 3.0);
}

// --- Blocks --------------------------------------------------------------------

TEST_P(ASImplTest, PassesSamplesTheScriptLeavesAlone)
{
    // The script touches channel 0 only. Channel 1 has to arrive at the output as it came in,
    // including the 0.75 placed in the middle of it.
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(4);
        void processBlock(BlockData& data) {
            for (uint i = 0; i < data.samplesToProcess; i++)
                data.samples[0][i] = -data.samples[0][i];
            outputParameters[0] = data.samples.length();
            outputParameters[1] = data.samples[1].length();
            outputParameters[2] = data.offlineRenderingMode ? 1 : 0;
            outputParameters[3] = data.transport is null ? 0 : data.transport.bpm;
        }
    )")) << Messages();
    CTestBlock block(2, 16);
    block.inputs.Channel(1)[3] = 0.75f;
    block.data.offline = true;
    Testing::CTestTransport transport;
    transport.bpm = 97.5;
    block.data.transport = &transport;
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(block.outputs.Channel(0)[0], -0.25f);
    EXPECT_EQ(block.outputs.Channel(1)[0], 0.25f);
    EXPECT_EQ(block.outputs.Channel(1)[3], 0.75f);
    EXPECT_EQ(Output(0), 2.0);
    EXPECT_EQ(Output(1), 16.0);
    EXPECT_EQ(Output(2), 1.0);
    EXPECT_EQ(Output(3), 97.5);

    // Channels past the host's streams are only sized; missing samples are written as 0.
    ASSERT_TRUE(Load(R"(
        void processBlock(BlockData& data) { data.samples[1].resize(2); }
    )"));
    CTestBlock mono(2, 4);
    block.data.transport = nullptr;
    // One input channel for a block of two. Channel 0 passes through with its 0.5, while channel 1
    // has no host samples and is also cut to two by the script, so its four outputs are zeros.
    CTestStreams oneInput(1, 4, 0.5f);
    mono.data.inputs = &oneInput;
    ASSERT_TRUE(impl->ProcessBlock(mono.data));
    EXPECT_EQ(mono.outputs.Channel(0), std::vector<float>(4, 0.5f));
    EXPECT_EQ(mono.outputs.Channel(1), (std::vector<float>{0, 0, 0, 0}));
}

TEST_P(ASImplTest, ConvertsOutputSamples)
{
    ASSERT_TRUE(Load(R"(
        void processBlock(BlockData& data) {
            data.samples[0][0] = 1e-40; data.samples[0][1] = 1e39; data.samples[0][2] = -1e39;
            data.samples[0][3] = sqrt(-1.0); data.samples[1][0] = 1e-30; data.samples[1][1] = -0.5;
        }
    )"));
    CTestBlock block(2, 4);
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    // 1e-40 is below the smallest normal float, about 1.18e-38, and 1e39 is above the largest,
    // about 3.4e38. As floats they would be a denormal and an infinity, and both are written as 0.
    // NaN is passed on, and 1e-30 is still a normal float.
    EXPECT_EQ(block.outputs.Channel(0)[0], 0.0f);
    EXPECT_EQ(block.outputs.Channel(0)[1], 0.0f);
    EXPECT_EQ(block.outputs.Channel(0)[2], 0.0f);
    EXPECT_TRUE(std::isnan(block.outputs.Channel(0)[3]));
    EXPECT_EQ(block.outputs.Channel(1)[0], 1e-30f);
    EXPECT_EQ(block.outputs.Channel(1)[1], -0.5f);
}

// Every lane of the block's conversion loops and their tails: each special
// value lands on every position of blocks whose lengths are no multiple of
// the vector width, and a channel the script shortened ends in zeros.
TEST_P(ASImplTest, ConvertsEverySampleOfLongBlocksAlike)
{
    const float tiny = std::numeric_limits<float>::denorm_min();
    const float infinity = std::numeric_limits<float>::infinity();
    // Nine values here against ten written by the script. The ten shifts below bring each value of
    // both lists to each position in the block.
    const std::vector<float> inputs = {0.5f, -0.0f, tiny, -tiny, infinity, -infinity, std::nanf(""), 3e38f, -1.25f};
    // Written by the script: zero, denormal and infinite floats reach the
    // host as +0, and so do doubles too large for a float; NaN stays NaN.
    const std::vector<std::string> written = {"0.5",   "-0.0",  "1e-320", "-1e-40",      "1e39",
                                              "-1e300", "1e-38", "3e38",  "sqrt(-1.0)", "-1.25"};
    // The same ten values as the strings above, in the same order. The checks look them up by
    // index, so a change to one list needs the same change in the other.
    const std::vector<double> writtenValues = {0.5, -0.0, 1e-320, -1e-40, 1e39, -1e300, 1e-38, 3e38, std::nan(""), -1.25};
    // The rule for a sample on its way out: NaN and normal floats stay, the rest becomes +0. So
    // -0.0 loses its sign, -1e300 turns infinite and then 0, and 1e-38, though a normal double, is
    // a denormal float and becomes 0.
    const auto hostFloat = [](double value) {
        const float sample = static_cast<float>(value);
        return std::isnan(sample) || std::fpclassify(sample) == FP_NORMAL ? sample : 0.0f;
    };
    // Compares bit patterns because 0.0 == -0.0 holds and would hide a lost or kept sign. The word
    // starts at zero, so the upper half is defined when a float fills just four of its eight
    // bytes.
    const auto bits = [](auto value) {
        uint64_t word = 0;
        std::memcpy(&word, &value, sizeof value);
        return word;
    };
    std::string list;
    for (const std::string& value : written)
        list += (list.empty() ? "" : ", ") + value;
    ASSERT_TRUE(Load("array<double> values = {" + list + R"(};
        uint shift = 0;
        void processBlock(BlockData& data) {
            for (uint i = 0; i < data.samplesToProcess; i++)
                data.samples[0][i] = values[(i + shift) % values.length()];
            data.samples[1].resize(data.samplesToProcess - 11);
            shift++;
        }
    )")) << Messages();
    // The script cuts channel 1 to frames - 11 samples: 26, 53 and 1. The last length leaves a
    // single sample before the zeros begin.
    for (const int frames : {37, 64, 12})
    {
        // The script counts its own shift on through all 30 blocks, while this loop starts again
        // at 0 for each length. They agree because ten shifts are one full turn through the ten
        // values.
        for (size_t shift = 0; shift < written.size(); ++shift)
        {
            SCOPED_TRACE("frames " + std::to_string(frames) + ", shift " + std::to_string(shift));
            CTestBlock block(2, frames);
            for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
                block.inputs.Channel(1)[i] = inputs[(i + shift) % inputs.size()];
            ASSERT_TRUE(impl->ProcessBlock(block.data)) << Messages();
            int length = 0;
            // The script's own copy of channel 1, before anything is converted for the host. It
            // must hold the input exactly, denormals, infinities and -0 included; the cleaning
            // happens on the way out.
            const double* kept = impl->GetBlockSamples(1, length);
            ASSERT_EQ(length, frames - 11);
            for (size_t i = 0; i < static_cast<size_t>(frames); ++i)
            {
                const size_t index = (i + shift) % written.size();
                const float written0 = block.outputs.Channel(0)[i];
                if (std::isnan(writtenValues[index]))
                    EXPECT_TRUE(std::isnan(written0)) << i; // the script's NaN has its own sign
                else
                    EXPECT_EQ(bits(written0), bits(hostFloat(writtenValues[index]))) << i;
                const float input = block.inputs.Channel(1)[i];
                // Past the length the script left, the host gets +0 and there is no script sample
                // to compare with.
                if (i >= static_cast<size_t>(length))
                {
                    EXPECT_EQ(bits(block.outputs.Channel(1)[i]), bits(0.0f)) << i;
                    continue;
                }
                EXPECT_EQ(bits(kept[i]), bits(static_cast<double>(input))) << i;
                EXPECT_EQ(bits(block.outputs.Channel(1)[i]), bits(hostFloat(input))) << i;
            }
        }
    }
}

TEST_P(ASImplTest, ExchangesMIDIEvents)
{
    ASSERT_TRUE(Load(R"(
        void processBlock(BlockData& data) {
            for (uint i = 0; i < data.inputMidiEvents.length; i++) {
                MidiEvent e(data.inputMidiEvents[i]);
                e.byte2 = e.byte2 + 1;
                e.timeStamp = e.timeStamp * 2;
                data.outputMidiEvents.push(e);
            }
            MidiEvent sysex;
            sysex.byte0 = 0xF0; sysex.byte1 = 0x7E; sysex.byte2 = 0x01; sysex.byte3 = 0xF7;
            data.outputMidiEvents.push(sysex);
        }
    )"));
    CTestBlock block(2, 8);
    // The script adds 1 to the third byte and doubles the time, so 0x63 at 3 comes back as 0x64 at
    // 6.
    block.midiInput.Add(0x90, 0x3C, 0x63, 3.0);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    ASSERT_EQ(block.midiOutput.events.size(), 2u);
    const auto& note = block.midiOutput.events[0];
    EXPECT_EQ(note.GetSize(), 3);
    // The note has three bytes, and the fourth one read here is the unused last byte of the
    // record, which must be 0.
    EXPECT_EQ(std::vector<uint8_t>(note.GetData(), note.GetData() + 4), (std::vector<uint8_t>{0x90, 0x3C, 0x64, 0}));
    EXPECT_EQ(note.GetTimeStamp(), 6.0);
    // A message from 0xF0 to 0xF7 keeps all four bytes, where the note above counts three.
    EXPECT_EQ(block.midiOutput.events[1].GetSize(), 4);

    // Both queues are emptied after the block.
    block.midiOutput.events.clear();
    // Without input this block sends the system-exclusive message alone. More than one event would
    // mean that a queue kept something from the block before.
    block.data.midiInput = nullptr;
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(block.midiOutput.events.size(), 1u);
}

TEST_P(ASImplTest, AFailedBlockWritesNoAudioButSendsItsEvents)
{
    // The last line reads one past the end of the queue, after a sample has been written and an
    // event pushed. The exception thus comes when both kinds of output are already waiting.
    ASSERT_TRUE(Load(R"(
        void processBlock(BlockData& data) {
            data.samples[0][0] = 1;
            MidiEvent e; e.byte0 = 0x80;
            data.outputMidiEvents.push(e);
            MidiEvent f = data.outputMidiEvents[data.outputMidiEvents.length];
        }
    )"));
    CTestBlock block(2, 4);
    block.data.midiOutput = &block.midiOutput;
    EXPECT_FALSE(impl->ProcessBlock(block.data));
    EXPECT_TRUE(HasException("Index out of bounds"));
    // -7 is what the output streams held before the call: the sample the script set to 1 is not
    // handed on, and the two channels stay untouched.
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(4, -7.0f));
    EXPECT_EQ(block.outputs.Channel(1), std::vector<float>(4, -7.0f));
    ASSERT_EQ(block.midiOutput.events.size(), 1u);
    EXPECT_EQ(block.midiOutput.events[0].GetData()[0], 0x80);
}

// Endless recursion fails the block with the stack-overflow exception, logged
// where it was raised, and the next block runs.
TEST_P(ASImplTest, EndlessRecursionFailsTheBlockAndTheNextOneRuns)
{
    ASSERT_TRUE(Load(R"(
        int blocks = 0;
        int down(int n) { return down(n + 1) + 1; }
        void processBlock(BlockData& data) {
            blocks++;
            if (blocks == 1) down(0);
            data.samples[0][0] = blocks;
        }
    )"));
    // The same block runs twice. The script recurses on the first call and not on the second,
    // where its counter has reached 2: the globals keep their values through the failed call.
    CTestBlock block(2, 4);
    EXPECT_FALSE(impl->ProcessBlock(block.data));
    EXPECT_NE(log.Find(IMessageLog::kError, "Exception: Stack overflow in ", ")"), nullptr) << Messages();
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(block.outputs.Channel(0)[0], 2.0f);
}

// The audio callbacks run without a script line of their own around them:
// a report names the script's line that raised the exception, as it always
// did, and nothing else.
TEST_P(ASImplTest, ReportsCallbackExceptionsAtTheRaisingLine)
{
    const struct
    {
        const char* source;
        const char* position;
    } cases[] = {
        {"void processBlock(BlockData& data) {\n"
         "    data.samples[5][0] = 1;\n"
         "}\n",
         "(2:5)"},
        {"void fill(array<double>& s) {\n"
         "  s[s.length()] = 0;\n"
         "}\n"
         "void processBlock(BlockData& data) { fill(data.samples[1]); }\n",
         "(2:3)"},
        {"void processSample(array<double>& io) {\n"
         "   io[9] = 0;\n"
         "}\n",
         "(2:4)"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(Load(c.source)) << c.source << Messages();
        // An empty frame will do, since the callback fails on its own at io[9], beyond the
        // buffer's end.
        if (impl->HasProcessSample())
            EXPECT_FALSE(impl->ProcessSample(SampleFrame()));
        else
            EXPECT_FALSE(impl->ProcessBlock(CTestBlock(2, 4).data));
        std::vector<std::string> errors;
        // Other kinds of message may be in the log as well. The errors are gathered and compared
        // as a whole, so a second report of the same exception would fail the test.
        for (const auto& line : log.lines)
            if (line.type == IMessageLog::kError)
                errors.push_back(line.text);
        EXPECT_EQ(errors, std::vector<std::string>{"Exception: Index out of bounds in " + host.scriptFilePath +
                                                   c.position})
            << c.source;
    }
}

// A script that catches its own exceptions has not failed: nothing of them
// reaches the log, whose last line is the plug-in's status.
TEST_P(ASImplTest, ExceptionsTheScriptCatchesAreNotLogged)
{
    ASSERT_TRUE(Load("int caught = 0;\n"
                     "void processBlock(BlockData& data) {\n"
                     "  int zero = 0;\n"
                     "  try { caught += 1 / zero; } catch { caught++; }\n"
                     "}\n"))
        << Messages();
    // Taken after the load, so whatever the load logged does not count; the block with its caught
    // division by zero must add nothing.
    const size_t lines = log.lines.size();
    EXPECT_TRUE(impl->ProcessBlock(CTestBlock(2, 4).data));
    EXPECT_EQ(log.lines.size(), lines) << Messages();
}

TEST_P(ASImplTest, MapsBlockParameterValuesIntoTheScriptsRanges)
{
    ASSERT_TRUE(Load(R"(
        array<double> inputParameters;
        array<double> inputParametersMin = {-12, 0};
        array<double> inputParametersMax = {12, 10};
        array<double> outputParameters(5);
        void initialize() { inputParameters.resize(4); inputParameters[3] = 0.5; }
        void processBlock(BlockData& data) {
            outputParameters[0] = data.beginParamValues.length();
            outputParameters[1] = data.endParamValues.length();
            outputParameters[2] = data.beginParamValues[0];
            outputParameters[3] = data.endParamValues[1];
            outputParameters[4] = data.endParamValues[3];
        }
    )"));
    // The array starts empty and is resized in initialize, so the size is taken after that
    // callback has run.
    EXPECT_EQ(impl->GetInputParametersCount(), 4);
    CTestBlock block(2, 4);
    // Seven reserved filter parameters come first.
    block.SetParams({0, 0, 0, 0, 0, 0, 0, 50, 20, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 3.0, 25, 0, 100});
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(Output(0), 4.0);
    EXPECT_EQ(Output(1), 4.0);
    // The factor is the single-precision 0.01, taken in this order.
    EXPECT_EQ(Output(2), -12.0 + 24.0 * (50.0 * 0.009999999776482582));
    // With an exact 0.01 the result would be 0. The single-precision factor is slightly smaller,
    // and the small rest it leaves must stay.
    EXPECT_NE(Output(2), 0.0);
    EXPECT_EQ(Output(3), 0.0 + 10.0 * (25.0 * 0.009999999776482582));
    EXPECT_EQ(Output(4), 0.0 + 1.0 * (100.0 * 0.009999999776482582));

    // Custom parameters pass values of a custom range unchanged.
    host.customParameters = true;
    // The script is not loaded again: the flag is read for each block, so the same values now give
    // 50 and 25.
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(Output(2), 50.0);
    EXPECT_EQ(Output(3), 25.0);
    EXPECT_EQ(Output(4), 0.0 + 1.0 * (100.0 * 0.009999999776482582)); // no custom range

    block.SetParams({0, 0, 0, 0, 0, 0, 0, 3.0}, {0, 0, 0, 0, 0, 0, 0, 3.0});
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(Output(2), 3.0);

    // Without parameter values the script's own values are used.
    block.data.propertiesVariations = nullptr;
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    EXPECT_EQ(Output(2), 0.0);
    EXPECT_EQ(Output(4), 0.5);
}

TEST_P(ASImplTest, HandsTheTransportCacheToTheBlockCallback)
{
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(4);
        void updateInputParametersForBlock(const TransportInfo@ t) {
            outputParameters[0] = t is null ? -1.0 : t.bpm;
            if (t !is null) {
                outputParameters[1] = t.timeSigTop * 10 + t.timeSigBottom;
                outputParameters[2] = t.positionInSamples;
                outputParameters[3] = (t.isPlaying ? 1 : 0) + (t.isRecording ? 2 : 0) + (t.isLooping ? 4 : 0)
                    + t.positionInQuarterNotes + t.positionInSeconds + t.currentMeasureDownBeat + t.loopStart
                    + t.loopEnd;
            }
        }
    )")) << Messages();
    // The transport goes into the host's cache with Update, and the callback gets the cached
    // state. A change to this object alone is not passed on until the next Update.
    Testing::CTestTransport transport;
    transport.bpm = 140.0;
    transport.top = 7;
    transport.bottom = 8;
    transport.playing = true;
    transport.positionInSamples = 12345;
    EXPECT_TRUE(host.transport.Update(&transport));
    ASSERT_TRUE(impl->UpdateInputParametersForBlock());
    EXPECT_EQ(Output(0), 140.0);
    // Both halves of the 7/8 time signature in one number: 7 * 10 + 8.
    EXPECT_EQ(Output(1), 78.0);
    EXPECT_EQ(Output(2), 12345.0);
    // The leading 1 stands for playing; recording would add 2 and looping 4. The remaining terms
    // are the positions and loop points of the test transport, and the total is 34.75.
    EXPECT_EQ(Output(3), 1 + 4.25 + 1.5 + 4.0 + 8.0 + 16.0);
    // Losing the transport also counts as an update, and the script then gets a null handle, which
    // it reports as -1.
    EXPECT_TRUE(host.transport.Update(nullptr));
    ASSERT_TRUE(impl->UpdateInputParametersForBlock());
    EXPECT_EQ(Output(0), -1.0);
}

// --- Faults mended -----------------------------------------------------------

TEST_P(ASImplTest, QueueRecordsHeldByTheScriptOutliveGrowthAndDestruction)
{
    // The script keeps handles to one record of each queue across blocks and reads them again on
    // every call. A record that moved or was freed when its queue grew would be read after its
    // end.
    ASSERT_TRUE(Load(R"(
        const MidiEvent@ keptInput;
        MidiEvent@ keptOutput;
        array<double> outputParameters(2);
        void processBlock(BlockData& data) {
            if (keptInput is null && data.inputMidiEvents.length > 0)
                @keptInput = data.inputMidiEvents[0];
            MidiEvent e; e.byte0 = 0x90;
            if (keptOutput is null) {
                data.outputMidiEvents.push(e);
                @keptOutput = data.outputMidiEvents[0];
            } else {
                // Regrows the array that holds the kept record.
                for (uint i = 0; i < 2100; i++)
                    data.outputMidiEvents.push(keptOutput);
            }
            outputParameters[0] = keptInput is null ? -1.0 : double(keptInput.byte0);
            outputParameters[1] = keptOutput.byte0;
        }
    )")) << Messages();
    CTestBlock block(2, 4);
    block.midiInput.Add(0x91, 1, 2, 0.0);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    ASSERT_TRUE(impl->ProcessBlock(block.data)) << Messages();
    EXPECT_EQ(Output(0), 0x91);
    // The host's input grows past its reserve while the script holds a record.
    for (int i = 0; i < 2100; ++i)
        block.midiInput.Add(0x92, 1, 2, i);
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    ASSERT_TRUE(impl->ProcessBlock(block.data));
    // One event from the first block and 2100 from each of the two that follow.
    EXPECT_EQ(block.midiOutput.events.size(), 1u + 2100u + 2100u);
    EXPECT_EQ(block.midiOutput.events.back().GetData()[0], 0x90);
    impl.reset(); // the script's handles go with the engine, before the queues
}

TEST_P(ASImplTest, ClosingEndsAScriptThreadThatPollsForever)
{
    // The engine's tear-down aborts the thread's context; a compiled loop
    // must notice that as the interpreter does, or the close never returns.
    ASSERT_TRUE(Load(R"(
        Thread@ poller;
        int polls = 0;
        void poll() { while (true) { Thread::Receive(100); ++polls; } }
        void initialize() { @poller = Thread::CreateThread(poll); poller.run(); }
        void processBlock(BlockData& data) {}
    )")) << Messages();
    CTestBlock block(2, 4);
    // A block is run while the script's own thread is polling. The reset after it has to stop that
    // thread, and the test would hang there if the loop did not end.
    EXPECT_TRUE(impl->ProcessBlock(block.data));
    impl.reset();
}

TEST_P(ASImplTest, ScriptsCannotUnhookTheBlockRecord)
{
    // Call 1 sets the record's handles to null, call 2 puts arrays of the script's own there, and
    // reset clears the samples by way of exec. After each of these the next call finds two
    // channels again. Call 4 is different: it resizes the host's own array, and that lasts.
    ASSERT_TRUE(Load(R"(
        array<double> outputParameters(1);
        int calls = 0;
        // The record is a global of the engine only, registered after the
        // build: compiled script text reaches it.
        void reset() { exec("@__ioBlockData.samples = null;"); }
        void processBlock(BlockData& data) {
            calls++;
            data.samples[0][0] = calls;
            outputParameters[0] = data.samples.length();
            if (calls == 1) {
                @data.samples = null;
                @data.outputMidiEvents = null;
                @data.beginParamValues = null;
            } else if (calls == 2) {
                @data.samples = array<array<double>>(1, array<double>(4, 9));
                @data.endParamValues = array<double>(2);
            } else if (calls == 4) {
                data.samples.resize(1);
            }
        }
    )")) << Messages();
    CTestBlock block(2, 4);
    for (int call = 1; call <= 5; ++call)
    {
        if (call == 3)
        {
            // Runs the script's reset between two blocks, so call 3 starts with a record whose
            // samples were just cleared.
            ASSERT_TRUE(impl->Reset());
        }
        // Marks channel 1 so that one the host leaves out can be told from one it wrote. Channel 0
        // needs no mark, as each call writes its own number there.
        std::fill(block.outputs.Channel(1).begin(), block.outputs.Channel(1).end(), -7.0f);
        ASSERT_TRUE(impl->ProcessBlock(block.data)) << call << Messages();
        // In call 2 the script leaves an array full of nines in the record, yet 2 comes out: the
        // samples are taken from the host's array and not from what the record points to at the
        // end.
        EXPECT_EQ(block.outputs.Channel(0)[0], static_cast<float>(call)) << call;
        // Once the script shrank the host's array, its lost channel is not written.
        EXPECT_EQ(block.outputs.Channel(1)[0], call < 4 ? 0.25f : -7.0f) << call;
        EXPECT_EQ(Output(0), call < 5 ? 2.0 : 1.0) << call;
    }
}

TEST_P(ASImplTest, BlocksWithinTheReservedSizesAllocateNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "no allocation hooks in this build";
    ASSERT_TRUE(Load(R"(
        array<double> inputParameters(2);
        array<string> inputStrings(1);
        void processBlock(BlockData& data) {
            for (uint c = 0; c < data.samples.length(); c++)
                for (uint i = 0; i < data.samplesToProcess; i++)
                    data.samples[c][i] = data.samples[c][i] * data.endParamValues[0];
            for (uint i = 0; i < data.inputMidiEvents.length; i++)
                data.outputMidiEvents.push(data.inputMidiEvents[i]);
        }
    )"));
    using Item = Orrin::Core::RefCountItem<const char*>;
    // A long text of 500 characters, far more than a std::string stores in itself, so copying it
    // into the script without reserved room would allocate.
    Item* text = new Item(std::string(500, 'x').c_str());
    host.SetInputStringObject(0, text);
    text->Release();
    const double values[] = {0.5, 0.25};
    host.inputParameterValues = values;
    CTestBlock block(2, 64);
    for (int i = 0; i < 2048; ++i)
        block.midiInput.Add(0x90, 60, 100, i % 64);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    // Nine values: seven reserved and two for the script. The 100 makes the gain about 1.
    block.SetParams(std::vector<double>(9, 50.0), std::vector<double>(9, 100.0));
    // The test's own event list must not allocate during the count either. Two blocks send 4096
    // events, and there is room for 6144.
    block.midiOutput.events.reserve(3 * 2048);
    ASSERT_TRUE(impl->UpdateInputs());
    ASSERT_TRUE(impl->ProcessBlock(block.data)); // warm-up

    Orrin::Testing::CAllocationCount count;
    // The results are kept and checked after the count has stopped, since the checks may allocate
    // and would spoil it.
    const bool inputs = impl->UpdateInputs();
    const bool processed = impl->ProcessBlock(block.data);
    const std::size_t allocations = count.Stop();
    EXPECT_TRUE(inputs);
    EXPECT_TRUE(processed);
    EXPECT_EQ(allocations, 0u);
    // The warm-up block and the counted one, each passing on its 2048 events.
    EXPECT_EQ(block.midiOutput.events.size(), 2u * 2048u);
}

// The filter asks the counts on the script's thread around every block that
// publishes output data.
TEST_P(ASImplTest, TheArrayCountsAllocateNothing)
{
    if (!Orrin::Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "no allocation hooks in this build";
    ASSERT_TRUE(Load(R"(
        array<double> inputParameters(3);
        array<string> inputStrings(1);
        array<double> outputParameters(2);
        array<string> outputStrings(4);
    )"));
    Orrin::Testing::CAllocationCount count;
    // A plain array, because a vector would allocate inside the counted part. The vectors used for
    // the comparison are built after Stop.
    const int counts[] = {impl->GetInputParametersCount(), impl->GetInputStringsCount(),
                          impl->GetOutputParametersCount(), impl->GetOutputStringsCount()};
    EXPECT_EQ(count.Stop(), 0u);
    EXPECT_EQ(std::vector<int>(std::begin(counts), std::end(counts)), (std::vector<int>{3, 1, 2, 4}));
}

} // namespace
} // namespace PluginsFilters
