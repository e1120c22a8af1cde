/*
 * Exercises CKorvaneFilter from the outside, through its parameter and string lists, and from the
 * inside, through a subclass that exposes its state. The fixture points HOME at a temporary
 * directory and writes a default script there; a test then adjusts the settings, builds a filter,
 * changes a property set and hands it to ApplyProperties. Loads run on the filter's script thread:
 * the first ApplyProperties returns after its load, later ones return at once. Tests therefore
 * call WaitForScriptThread before they judge a later load, and flush the script log before they
 * read its file.
 */
#include "product/filter/korvane_filter.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_properties.h"
#include "core/files/file_functions.h"
#include "core/ref_count.h"
#include "core/text/char_string.h"
#include "datamodel/objects/named_objects_factory.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/core/system/system_test_support.h"
#include "tests/product/filter/filter_properties_test_support.h"

namespace PluginsFilters {
namespace {

using Orrin::Audio::DSP::CFilterProperties;
using Orrin::DataModel::Objects::IConstParamInfo;
using Orrin::DataModel::Objects::IConstStringInfo;
using Orrin::Testing::CFlag;
using Orrin::Testing::CScopedEnvironmentVariable;
using Orrin::Testing::CScopedTempDirectory;
namespace DSP = Orrin::Audio::DSP;
using Testing::DefaultProperties;
using Testing::SetReload;
using Testing::SetScriptFile;

// The filter with its inner state in reach, and a load that can be held up
// and that records the thread it runs on.
class CTestFilter : public CKorvaneFilter
{
public:
    using CKorvaneFilter::CKorvaneFilter;
    // Copies the base part alone. The atomics below cannot be copied, so there would be no
    // implicit copy constructor; a copy starts with counters at 0 and no hold.
    CTestFilter(const CTestFilter& other) : CKorvaneFilter(other) {}
    // A load still running uses the override and the members of this class, which are gone by the
    // time the base destructor runs, so the wait has to happen here. A test that holds a load must
    // set release before the filter is destroyed.
    ~CTestFilter() override { WaitForScriptThread(); }

    // Virtual calls made while the base constructor runs do not reach this override, so a load
    // done by the constructor is neither counted nor held.
    void LoadScriptFile() override
    {
        // Counted on entry, before a possible hold, so a load that is held up or told to stop
        // counts as well.
        ++loads;
        if (!m_scriptInvoker.IsInvokerThread())
            ++loadsOffTheScriptThread;
        // Blocks the script thread, not the caller of ApplyProperties. The flag is read once per
        // load: clearing holdLoads affects later loads, while a load already waiting here needs
        // release.
        if (holdLoads)
            release.Wait();
        // The real load follows the hold, so while a load is held the filter still has its
        // previous script state.
        CKorvaneFilter::LoadScriptFile();
    }

    using CKorvaneFilter::IsLoading;
    using CKorvaneFilter::m_documentationFile;
    using CKorvaneFilter::m_factoryScriptsFolder;
    using CKorvaneFilter::m_firstOutputStringIndex;
    using CKorvaneFilter::m_guiFile;
    using CKorvaneFilter::m_hostData;
    using CKorvaneFilter::m_loadedScriptPath;
    using CKorvaneFilter::m_logFilePath;
    using CKorvaneFilter::m_outputStringsValues;
    using CKorvaneFilter::m_scriptImpl;
    using CKorvaneFilter::m_scriptLog;
    using CKorvaneFilter::m_scriptOK;
    using CKorvaneFilter::m_userScriptsFolder;
    using CKorvaneFilter::WaitForScriptThread;

    // The counters are written on the script thread and read by the test thread, hence atomic.
    std::atomic<int> loads{0};
    std::atomic<int> loadsOffTheScriptThread{0};
    // Set it after the first ApplyProperties: that call waits for its load, and a held load would
    // keep the test thread from reaching release.Set().
    std::atomic<bool> holdLoads{false};
    CFlag release;
};

// Gives each test a home directory of its own, so the log, the user scripts and the documents
// folder land in a place the test can inspect. Filters are locals of the test bodies and so are
// destroyed before the fixture's directory and settings.
class KorvaneFilterTest : public ::testing::Test
{
protected:
    // HOME has to be changed before a filter is built, because the filter derives its log path and
    // user folders from it during construction.
    KorvaneFilterTest() : m_homeVariable("HOME", m_home.Path().c_str())
    {
        // Kept as a member because the settings get a pointer to its characters below; changing
        // m_factory later could leave that pointer dangling.
        m_factory = m_home.MakeDirectory("factory");
        m_home.MakeDirectory("scripts");
        // The default value of the "Script File" string names default.cxx in the factory folder,
        // so a test that sets no script loads this one.
        m_home.WriteFile("factory/default.cxx", "void reset() {}\n");
        settings.scriptsFolder = m_factory.c_str();
    }

    // Reads the settings at the time of the call, so a test changes them first and then makes the
    // filter. The two counts decide how many level meters appear among the status values.
    std::unique_ptr<CTestFilter> MakeFilter(int meteredInputs = 2, int meteredOutputs = 2)
    {
        return std::make_unique<CTestFilter>(settings, meteredInputs, meteredOutputs);
    }


    // Builds the path as the filter should report it, with a single forward slash, so results can
    // be compared as plain text.
    std::string Factory(const std::string& name) const { return m_factory + "/" + name; }
    // Returns the full path, ready for SetScriptFile. These scripts lie outside the factory folder
    // and are reached without a placeholder.
    std::string WriteScript(const std::string& name, const std::string& source) const
    {
        return m_home.WriteFile("scripts/" + name, source);
    }
    // Holds for the default manufacturer and product names; a test that sets other names has to
    // build its own expected folder.
    std::string LogsFolder() const { return m_home.Path() + "/Documents/Quenlo Audio/Quenlo's Korvane/Logs"; }

    // Must stay ahead of m_homeVariable: members are initialised in the order of their
    // declaration, and the variable takes its value from m_home.Path(). In the reverse order of
    // destruction, the variable goes before the directory.
    CScopedTempDirectory m_home;
    CScopedEnvironmentVariable m_homeVariable;
    std::string m_factory;
    CKorvaneFilter::Settings settings;
};

// Splits at line feeds. A final line feed adds no empty entry, while empty lines in between are
// kept: "a\n\nb\n" gives "a", "" and "b", and an empty text gives no lines at all.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size())
    {
        const size_t end = text.find('\n', start);
        // Without another line feed, end is npos and the length becomes huge; substr cuts it at
        // the end of the text, so an unfinished last line is still returned.
        lines.push_back(text.substr(start, end - start));
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// ValueToText hands back an array that the caller must free with delete[]. The text is copied into
// a string first, and a converter that sets nothing shows up as "<null>" instead of crashing the
// comparison.
std::string Text(const Orrin::DataModel::Objects::IParamValueToText& converter, double value)
{
    char* text = nullptr;
    converter.ValueToText(text, value);
    std::string result = text ? text : "<null>";
    delete[] text;
    return result;
}

// Pins down the order and number of all values, since hosts and the other tests address them by
// index. Inserting a value anywhere shifts those behind it.
TEST_F(KorvaneFilterTest, TheDefaultLimitsGiveTheFixedLayout)
{
    auto filter = MakeFilter();
    const auto& inputs = filter->GetInputParamsInfos();
    const auto& outputs = filter->GetOutputParamsInfos();
    const auto& strings = filter->GetInputStringsInfos();
    const auto& texts = filter->GetOutputStringsInfos();
    const auto& status = filter->GetMeterParamsInfos();
    // 7 reserved parameters, with Reload at 0 and Enable Meters at 1, then 48 for the script:
    // parameter k has index 7 + k.
    ASSERT_EQ(inputs.GetCount(), 55);
    ASSERT_EQ(outputs.GetCount(), 32);
    // The script file path at index 0, then 16 strings for the script.
    ASSERT_EQ(strings.GetCount(), 17);
    // 8 fixed texts, 4 descriptions for each of 48 inputs and 32 outputs, 16 input string names,
    // 16 output string names and 16 output string values: 8 + 192 + 128 + 16 + 16 + 16 = 376.
    ASSERT_EQ(texts.GetCount(), 376);
    // 3 leading values, 48 x 4 for the input ranges, 32 x 3 for the output ranges, 4 channels x 2
    // for the levels and 3 trailing values: 3 + 192 + 96 + 8 + 3 = 302.
    ASSERT_EQ(status.GetCount(), 302);
    // The script's own output strings are the last 16 entries, so they start at 376 - 16 = 360.
    EXPECT_EQ(filter->m_firstOutputStringIndex, 360);
    EXPECT_EQ(filter->GetOutputStringsValues().GetCount(), 376);
    EXPECT_EQ(filter->GetOutputStringsDirty().GetCount(), 376);
    EXPECT_EQ(filter->GetMaxInputParamsCount(), 48);
    EXPECT_EQ(filter->GetMaxOutputStringsCount(), 16);

    // One expected row. In these tables type 0 goes with on/off values, 1 with whole numbers and
    // named choices, 2 with continuous values and 3 with the Reload button.
    struct SParam
    {
        int index;
        const char* name;
        unsigned type;
        double min, max, defaultValue;
        const char* unit;
        double sample; // a value and its text
        // Null skips the text check; the sample of such a row is then an unused filler.
        const char* text;
    };
    const std::vector<SParam> inputCases = {
        {0, "Reload", 3, 0, 1, 0, "", -1, nullptr},
        {1, "Enable Meters", 0, 0, 1, 1, "", -1, nullptr},
        {2, "Reserved 2", 2, 0, 100, 0, "%", 12.34, "12.3"},
        {6, "Reserved 6", 2, 0, 100, 0, "%", -1, nullptr},
        {7, "Param 0", 2, 0, 100, 0, "%", 50, "50.0"},
        {54, "Param 47", 2, 0, 100, 0, "%", -1, nullptr},
    };
    // The rows sit at the edges of each block. The last input's steps are at 3 + 47 x 4 + 3 = 194,
    // the last output's default at 195 + 31 x 3 + 2 = 290. The text of 1.25 is "1.2" because 1.25
    // is an exact tie and rounds to the even digit. The level sample 0.5 lies above the maximum of
    // 0 and still prints as "+0.50", so the converter does not clamp.
    const std::vector<SParam> statusCases = {
        {0, "Status", 1, 0, 3, 0, "", 3, "Loading"},
        {1, "In Params Count", 1, 0, 48, 0, "", 48, "48"},
        {2, "Out Params Count", 1, 0, 32, 0, "", -1, nullptr},
        {3, "Input Min 0", 2, -99999999, 99999999, 0, "", 1.25, "1.2"},
        {4, "Input Max 0", 2, -99999999, 99999999, 1, "", -1, nullptr},
        {5, "Input Default 0", 2, -99999999, 99999999, 0, "", -1, nullptr},
        {6, "Input Steps 0", 1, -1, 999999999, -1, "", -1, nullptr},
        {194, "Input Steps 47", 1, -1, 999999999, -1, "", -1, nullptr},
        {195, "Output Min 0", 2, -99999999, 99999999, 0, "", -1, nullptr},
        {196, "Output Max 0", 2, -99999999, 99999999, 1, "", -1, nullptr},
        {290, "Output Default 31", 2, -99999999, 99999999, 0, "", -1, nullptr},
        {291, "Level", 2, -60, 0, -60, "dB", -3, "-3.00"},
        {292, "Level Hold", 2, -60, 0, -60, "dB", 0.5, "+0.50"},
        {297, "Level", 2, -60, 0, -60, "dB", -1, nullptr},
        {298, "Level Hold", 2, -60, 0, -60, "dB", -1, nullptr},
        {299, "In Strings Count", 1, 0, 16, 0, "", -1, nullptr},
        {300, "Out Strings Count", 1, 0, 16, 0, "", -1, nullptr},
        {301, "Source Type", 1, 0, 1, 0, "", 1, "binary"},
    };
    auto check = [](const Orrin::Containers::IConstVector<IConstParamInfo>& infos, const std::vector<SParam>& cases) {
        for (const SParam& expected : cases)
        {
            // Adds the index to failure messages, since the assertions in this shared loop would
            // otherwise not tell which row failed.
            SCOPED_TRACE(expected.index);
            const IConstParamInfo& info = infos.GetItem(expected.index);
            EXPECT_STREQ(info.GetName(), expected.name);
            EXPECT_EQ(info.GetType(), expected.type);
            EXPECT_EQ(info.GetMin(), expected.min);
            EXPECT_EQ(info.GetMax(), expected.max);
            EXPECT_EQ(info.GetDefault(), expected.defaultValue);
            EXPECT_STREQ(info.GetUnit(), expected.unit);
            if (expected.text)
            {
                EXPECT_EQ(Text(info.GetValueToText(), expected.sample), expected.text);
            }
        }
    };
    check(inputs, inputCases);
    check(status, statusCases);
    // Output parameters have no reserved ones ahead of them, so here the index equals the script's
    // own parameter number.
    check(outputs, {{0, "Param 0", 2, 0, 100, 0, "%", 7, "7.0"}, {31, "Param 31", 2, 0, 100, 0, "%", -1, nullptr}});
    EXPECT_EQ(Text(status.GetItem(0).GetValueToText(), 0), "Running");
    EXPECT_EQ(Text(status.GetItem(0).GetValueToText(), 2), "Error");

    // "Enable Meters" can be locked against presets, unlocked by default.
    {
        const auto* factory = inputs.GetItem(1).GetObjectsFactory();
        ASSERT_NE(factory, nullptr);
        auto* locked = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::IConstCaptureParam>(*factory, "locked");
        // Stops the test before a missing object is dereferenced. As nothing was created in that
        // case, leaving early skips no release.
        ASSERT_NE(locked, nullptr);
        EXPECT_EQ(locked->GetValue(), 0.0);
        // A named object goes back to the factory that created it; plain delete is not used for
        // these objects.
        Orrin::Runtime::ReleaseNamedObject(*factory, locked);
    }

    EXPECT_STREQ(strings.GetItem(0).GetName(), "Script File");
    EXPECT_STREQ(strings.GetItem(0).GetDescription(), "Location (path) of the script file");
    EXPECT_STREQ(strings.GetItem(0).GetDefaultValue(), "%FACTORY_SCRIPTS_PATH%/default.cxx");
    EXPECT_STREQ(strings.GetItem(16).GetName(), "Input String 15");
    // A script string is saved unless the script says otherwise; that switch
    // itself is never saved.
    {
        const auto* factory = strings.GetItem(1).GetObjectsFactory();
        ASSERT_NE(factory, nullptr);
        auto* persistent =
            Orrin::Runtime::CreateNamedObject<Orrin::DataModel::IConstCaptureParam>(*factory, "persistent");
        ASSERT_NE(persistent, nullptr);
        EXPECT_EQ(persistent->GetValue(), 1.0);
        // A reference obtained from the persistent object, so it is used only until that object is
        // released below.
        const IConstParamInfo& info = persistent->GetInfo();
        EXPECT_STREQ(info.GetName(), "Persistent");
        EXPECT_STREQ(info.GetDescription(), "Object not saved if false");
        EXPECT_EQ(info.GetType(), 0u);
        EXPECT_EQ(Text(info.GetValueToText(), 0), "No");
        EXPECT_EQ(Text(info.GetValueToText(), 1), "Yes");
        // The switch is itself described by a parameter info with its own factory, and that
        // factory answers the same name, "persistent", with 0.
        auto* own = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::IConstCaptureParam>(
            *info.GetObjectsFactory(), "persistent");
        ASSERT_NE(own, nullptr);
        EXPECT_EQ(own->GetValue(), 0.0);
        // The inner object goes first: its factory was reached through info, which was obtained
        // from persistent.
        Orrin::Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), own);
        Orrin::Runtime::ReleaseNamedObject(*factory, persistent);
    }

    struct SText
    {
        int index;
        const char* name;
        const char* comment;
    };
    // The rows mark block edges: 8 + 47 x 4 + 3 = 199 is the last text of the input parameters,
    // 200 + 31 x 4 + 3 = 327 the last of the output parameters. Names of input strings begin at
    // 328, names of output strings at 344, and their values at 360.
    const std::vector<SText> textCases = {
        {0, "Status", "Last Error Message"},
        {1, "", ""},
        {2, "Description", "Script description"},
        {3, "Author", "Script author"},
        {4, "Script File", "Path to script file"},
        {5, "Log File", "Path to log file"},
        {6, "Documentation File", "Path to doc file for the script"},
        {7, "GUI File", "Path to GUI file for the script"},
        {8, "Input Param Name", ""},
        {9, "Input Param Unit", ""},
        {10, "Input Param Enum Values", ""},
        {11, "Input Param Value Format", ""},
        {199, "Input Param Value Format", ""},
        {200, "Output Param Name", ""},
        {327, "Output Param Value Format", ""},
        {328, "Input String Name", ""},
        {344, "Output String Name", ""},
        {359, "Output String Name", ""},
        {360, "Output String", ""},
        {375, "Output String", ""},
    };
    for (const SText& expected : textCases)
    {
        SCOPED_TRACE(expected.index);
        const IConstStringInfo& info = texts.GetItem(expected.index);
        EXPECT_STREQ(info.GetName(), expected.name);
        EXPECT_STREQ(info.GetDescription(), expected.comment);
    }
    // Room ahead of the audio thread.
    EXPECT_GE(filter->m_outputStringsValues.GetString(4).GetCapacity(), 1024);
    EXPECT_GE(filter->m_outputStringsValues.GetString(2).GetCapacity(), 512);
    EXPECT_GE(filter->m_outputStringsValues.GetString(3).GetCapacity(), 200);
    // The last string of the script, 360 + 15, stands for that block: 256 is also the room a
    // string gets when a script asks for no length.
    EXPECT_GE(filter->m_outputStringsValues.GetString(375).GetCapacity(), 256);
}

TEST_F(KorvaneFilterTest, StatusOutputsFollowTheMeteredChannels)
{
    // One input and three outputs make four channels, as two and two do, so the total stays the
    // same and the indices of the blocks can be compared directly.
    auto filter = MakeFilter(1, 3);
    const auto& status = filter->GetMeterParamsInfos();
    // The 6 are the 3 values ahead of the ranges and the 3 behind the meters; the 8 are a level
    // and a hold value for each of 1 + 3 channels.
    ASSERT_EQ(status.GetCount(), 6 + 192 + 96 + 8);
    EXPECT_STREQ(status.GetItem(291).GetName(), "Level");
    // Index 293 is the first output's level, right after the single input's pair at 291 and 292.
    // The last hold value is at 291 + 4 x 2 - 1 = 298.
    EXPECT_STREQ(status.GetItem(293).GetName(), "Level");
    EXPECT_STREQ(status.GetItem(298).GetName(), "Level Hold");
    EXPECT_STREQ(status.GetItem(299).GetName(), "In Strings Count");
}

TEST_F(KorvaneFilterTest, ProductAndProcessInformation)
{
    auto filter = MakeFilter();
    const DSP::IConstFilterProductInfo& product = filter->GetProductInfo();
    EXPECT_STREQ(product.GetManufacturer(), "Quenlo Audio");
    EXPECT_STREQ(product.GetName(), "Quenlo's Korvane");
    EXPECT_STREQ(product.GetVersion(), "2.0");
    EXPECT_STREQ(product.GetDescription(), "Scripting DSP Filter");
    EXPECT_EQ(product.GetKind(), 13);
    EXPECT_TRUE(filter->ProcessesMIDI());

    const DSP::IProcessInfo& process = filter->GetProcessInfo();
    EXPECT_STREQ(process.GetName(), "Main");
    // An index into the list checked below, where entry 1 is "Stereo" with two inputs and two
    // outputs.
    EXPECT_EQ(process.GetDefaultIOConfigurationIndex(), 1);
    struct SConfiguration
    {
        const char* name;
        int inputs;
        int outputs;
    };
    // Order matters as much as content, because the default is given by index; a new entry ahead
    // of "Stereo" would change what the default means.
    const std::vector<SConfiguration> expected = {{"Mono", 1, 1},     {"Stereo", 2, 2},   {"Surround", 3, 3},
                                                  {"Surround", 4, 4}, {"Surround", 5, 5}, {"Surround", 6, 6},
                                                  {"Surround", 7, 7}, {"Surround", 8, 8}, {"M2S", 1, 2}};
    const auto& configurations = process.GetIOConfigurations();
    // Fatal, since the loop below indexes the filter's list up to the expected size.
    ASSERT_EQ(configurations.GetCount(), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE(i);
        const auto& configuration = configurations.GetItem(static_cast<int>(i));
        EXPECT_STREQ(configuration.GetName(), expected[i].name);
        EXPECT_EQ(configuration.GetInputs().GetCount(), expected[i].inputs);
        EXPECT_EQ(configuration.GetOutputs().GetCount(), expected[i].outputs);
    }

    // A configuration list of the settings is the filter's own copy.
    DSP::CProcessInfo own(4);
    // The settings hold the address of a local object. It is declared before withOwn and therefore
    // outlives that filter.
    settings.processInfo = &own;
    auto withOwn = MakeFilter();
    // The cast turns the concrete object's address into the interface address, so both sides
    // compare the same kind of pointer. Different addresses show that the filter does not refer to
    // the caller's object.
    EXPECT_NE(&withOwn->GetProcessInfo(), static_cast<const DSP::IProcessInfo*>(&own));
    // 4 comes from own(4); the built-in list has 9 entries, so the count shows that the given list
    // was used.
    EXPECT_EQ(withOwn->GetProcessInfo().GetIOConfigurations().GetCount(), 4);
}

TEST_F(KorvaneFilterTest, TheLogLiesInTheProductFolderAndGoesWithTheFilter)
{
    std::string path;
    {
        // Lives in an inner scope so that the test can look for the file after the filter is gone;
        // path is declared outside to survive it.
        auto filter = MakeFilter();
        path = filter->m_logFilePath.GetString();
        const std::string prefix = LogsFolder() + "/dsplog-";
        ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
        // At least one character must stand between the prefix and the four of ".txt"; the substr
        // calls below rely on that length.
        ASSERT_GT(path.size(), prefix.size() + 4);
        EXPECT_EQ(path.substr(path.size() - 4), ".txt");
        // What is left after cutting the prefix and ".txt". Digits and minus signs are accepted,
        // so the number may consist of several joined parts.
        const std::string number = path.substr(prefix.size(), path.size() - prefix.size() - 4);
        EXPECT_EQ(number.find_first_not_of("0123456789-"), std::string::npos) << number;
        EXPECT_TRUE(Orrin::System::FileExists(path.c_str()));
        EXPECT_EQ(std::string(filter->GetOutputStringsValues().GetValue(5)), path);
        // The path is published at construction and marked dirty, so it can be picked up before
        // any script has loaded.
        EXPECT_TRUE(filter->GetOutputStringsDirty().GetItem(5).IsDirty());

        // Each filter and each copy has a log of its own; removing one
        // leaves the others.
        auto second = MakeFilter();
        // Clone returns a plain pointer that the caller owns, hence the unique_ptr.
        std::unique_ptr<Orrin::Audio::DSP::IFilter> copy(filter->Clone());
        const std::string secondPath = second->m_logFilePath.GetString();
        // The copy is known here just as an IFilter, without the exposed members, so its log path
        // is read from output string 5, "Log File".
        const std::string copyPath = copy->GetOutputStringsValues().GetValue(5);
        EXPECT_NE(secondPath, path);
        EXPECT_NE(copyPath, path);
        EXPECT_NE(copyPath, secondPath);
        EXPECT_TRUE(Orrin::System::FileExists(copyPath.c_str()));
        // Destroying one filter removes exactly its file; the check on the first path shows that
        // cleanup does not sweep the folder.
        second.reset();
        EXPECT_FALSE(Orrin::System::FileExists(secondPath.c_str()));
        EXPECT_TRUE(Orrin::System::FileExists(path.c_str()));
    }
    EXPECT_FALSE(Orrin::System::FileExists(path.c_str()));
}

TEST_F(KorvaneFilterTest, NamesUnfitAsFolderNamesLogUnderTheDefaultNames)
{
    struct SCase
    {
        const char* manufacturer;
        const char* product;
        std::string folder;
    };
    // Each name is judged by itself. "..", ".", and names with a slash or backslash are replaced
    // by the default, while the other name is kept: with ".." and "Thing" the folder is the
    // default manufacturer followed by Thing. Used as they stand, such names could lead out of the
    // Documents folder.
    const std::vector<SCase> cases = {
        {"Maker", "Thing", "/Documents/Maker/Thing/Logs/"},
        {"..", "Thing", "/Documents/Quenlo Audio/Thing/Logs/"},
        {"Maker", "../../escape", "/Documents/Maker/Quenlo's Korvane/Logs/"},
        {"a\\b", ".", "/Documents/Quenlo Audio/Quenlo's Korvane/Logs/"},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.folder);
        settings.manufacturer = test.manufacturer;
        settings.productName = test.product;
        auto filter = MakeFilter();
        const std::string path = filter->m_logFilePath.GetString();
        const std::string expected = m_home.Path() + test.folder;
        // Compares the beginning only, because the file name after the folder carries a number
        // that differs between filters.
        EXPECT_EQ(path.compare(0, expected.size(), expected), 0) << path;
    }
}

TEST_F(KorvaneFilterTest, TheFirstApplyPropertiesLoadsTheDefaultScriptAndWaits)
{
    auto filter = MakeFilter();
    // Without custom parameters the constructor loads no script. The missing implementation is the
    // proof here; the counter alone would not notice a load from the constructor.
    EXPECT_EQ(filter->m_scriptImpl, nullptr);
    EXPECT_EQ(filter->loads.load(), 0);
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);

    // Checked without WaitForScriptThread on purpose: an extra wait would hide a first call that
    // returned too early.
    EXPECT_EQ(filter->loads.load(), 1);
    // The load still ran on the script thread; the caller merely waited for it.
    EXPECT_EQ(filter->loadsOffTheScriptThread.load(), 0);
    EXPECT_FALSE(filter->IsLoading());
    EXPECT_TRUE(filter->m_scriptOK);
    EXPECT_STREQ(filter->m_loadedScriptPath.GetString(), Factory("default.cxx").c_str());
    EXPECT_EQ(filter->m_hostData.scriptFilePath, Factory("default.cxx"));
    // The data folder is the script path with its extension replaced by "-data": default.cxx gives
    // default-data beside the script.
    EXPECT_EQ(filter->m_hostData.scriptDataPath, Factory("default-data"));
    EXPECT_STREQ(filter->m_hostData.name.GetString(), "default");
    EXPECT_EQ(filter->m_hostData.nativeModule, 0);
    EXPECT_EQ(filter->m_hostData.userDocumentsPath, m_home.Path() + "/Documents/");

    // Without the flush, lines still waiting to be written could be absent from the file.
    filter->m_scriptLog.Flush();
    EXPECT_EQ(Lines(CScopedTempDirectory::ReadFile(filter->m_logFilePath.GetString())),
              (std::vector<std::string>{"Loading script file: " + Factory("default.cxx"), "Script successfully loaded"}));

    // The same properties again: nothing is due.
    filter->ApplyProperties(*properties);
    EXPECT_EQ(filter->loads.load(), 1);
}

TEST_F(KorvaneFilterTest, LaterLoadsRunWhileTheCallerGoesOn)
{
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);

    filter->holdLoads = true;
    // The script is different from the loaded one, since the same path would not cause a load.
    SetScriptFile(*properties, WriteScript("other.cxx", "void reset() {}"));
    filter->ApplyProperties(*properties);
    EXPECT_TRUE(filter->IsLoading()); // returned while the load is held up
    filter->release.Set();
    // The counter, the path and the loading state are settled once this returns; before that the
    // released load may still be running.
    filter->WaitForScriptThread();
    EXPECT_FALSE(filter->IsLoading());
    EXPECT_EQ(filter->loads.load(), 2);
    EXPECT_EQ(filter->loadsOffTheScriptThread.load(), 0);
    EXPECT_STREQ(filter->m_loadedScriptPath.GetString(), (m_home.Path() + "/scripts/other.cxx").c_str());
}

TEST_F(KorvaneFilterTest, ReloadButtonAndScriptFileDecideTheLoads)
{
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);
    ASSERT_EQ(filter->loads.load(), 1);

    // Every change of the button's state loads, pressed being any value
    // above 0.
    struct SStep
    {
        double value;
        int loads;
    };
    // Starting from 0 and one load: 1.0 presses (2), 0.0 releases (3), 0.25 presses again (4), 1.0
    // is still pressed and loads nothing (4), 0.0 releases (5).
    for (const SStep& step : {SStep{1.0, 2}, SStep{0.0, 3}, SStep{0.25, 4}, SStep{1.0, 4}, SStep{0.0, 5}})
    {
        SCOPED_TRACE(step.value);
        SetReload(*properties, step.value);
        filter->ApplyProperties(*properties);
        // Each load must end before the next step, or several requests could merge into one and
        // the counts would come out lower.
        filter->WaitForScriptThread();
        EXPECT_EQ(filter->loads.load(), step.loads);
    }

    // The same text with its dirty flag set: nothing.
    SetScriptFile(*properties, "%FACTORY_SCRIPTS_PATH%/default.cxx");
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(filter->loads.load(), 5);

    // Without any dirty flag nothing is even looked at.
    properties->ClearAllDirty();
    // Index 0 is Reload, released at this point. Writing 1.0 straight into the values leaves the
    // dirty flags clear, so a change that would otherwise load goes unseen.
    properties->GetParamsValues().SetValue(0, 1.0);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(filter->loads.load(), 5);
}

TEST_F(KorvaneFilterTest, ReloadsScheduledWhileALoadRunsNeverWaitForIt)
{
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);
    ASSERT_EQ(filter->loads.load(), 1);

    // 1,024 alternating values in one block, as the render thread applies
    // them, while the first load they ask for is held up throughout.
    filter->holdLoads = true;
    CFlag applied;
    std::chrono::steady_clock::duration took{};
    // Runs on a thread of its own so that, if ApplyProperties did wait for the held load, the test
    // thread could still release it and report the failure.
    std::thread render([&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < 1024; ++i)
        {
            // Starts at 1.0 while the button is at 0, so each of the 1,024 values is a change that
            // asks for a load; the last one, i = 1023, leaves it at 0.
            SetReload(*properties, i % 2 == 0 ? 1.0 : 0.0);
            filter->ApplyProperties(*properties);
        }
        took = std::chrono::steady_clock::now() - start;
        applied.Set();
    });
    const bool returned = applied.Wait();
    // Cleared before the release, so that a load started right afterwards does not hold again.
    filter->holdLoads = false;
    filter->release.Set();
    // The join must come before the assertion below: a failed ASSERT leaves the function, and
    // destroying a thread that is still joinable ends the program. It also makes took readable
    // without a race.
    render.join();
    ASSERT_TRUE(returned) << "the render thread waited for the load";
    std::printf("1,024 reloads applied in %.3f ms\n", std::chrono::duration<double, std::milli>(took).count());
    // No call waits, not even for a short time-out: 1,024 calls that each
    // waited 5 ms would take this long; a sanitizer on a loaded machine
    // takes a fraction of it.
    EXPECT_LT(took, std::chrono::seconds(5));

    // The held load was asked to stop; the last request is posted by the
    // first call after it ended, and loads.
    filter->WaitForScriptThread();
    // The default load and the held one. The other 1,023 requests have merged into one that is
    // still pending and not yet posted.
    EXPECT_EQ(filter->loads.load(), 2);
    // With all flags clear, the load that follows can come only from the request the filter
    // remembered, not from a newly seen change.
    properties->ClearAllDirty();
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(filter->loads.load(), 3);
    EXPECT_TRUE(filter->m_scriptOK);
    EXPECT_FALSE(filter->IsLoading());
}

// 300,000 elements added one by one in initialize() load in linear time,
// whichever way each is appended: the table grows geometrically.
TEST_F(KorvaneFilterTest, EveryWayOfAppendingOneElementLoadsInLinearTime)
{
    struct SCase
    {
        const char* name;
        const char* append;
    };
    const SCase cases[] = {
        {"insertLast", "table.insertLast(i);"},
        {"insertAt the end", "table.insertAt(table.length(), i);"},
        {"resize by one", "table.resize(table.length() + 1); table[table.length() - 1] = i;"},
        {"insertAt an array at the end", "array<int> one = {i}; table.insertAt(table.length(), one);"},
    };
    // If the table grew by one element and copied itself each time, 300,000 additions would move
    // about 300,000 x 300,000 / 2 = 45 billion elements, far beyond the time limit below.
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The statement under test is placed in the loop body. The script checks its own result: a
        // wrong length or last element makes initialize() return false, and the load then fails.
        const std::string script = WriteScript("appended.cxx", std::string(R"(
array<int> table;
bool initialize()
{
    for (int i = 0; i < 300000; ++i)
    {
        )") + c.append + R"(
    }
    return table.length() == 300000 && table[299999] == 299999;
}
)");
        // A new filter for each case, so that the script is loaded by the first ApplyProperties,
        // which waits; the measured time covers the whole load.
        auto filter = MakeFilter();
        auto properties = DefaultProperties(*filter);
        SetScriptFile(*properties, script);
        const auto start = std::chrono::steady_clock::now();
        filter->ApplyProperties(*properties);
        filter->WaitForScriptThread();
        const auto took = std::chrono::steady_clock::now() - start;
        std::printf("300,000 x %s in initialize(): %.3f s\n", c.name, std::chrono::duration<double>(took).count());
        EXPECT_TRUE(filter->m_scriptOK);
        EXPECT_LT(took, std::chrono::seconds(5)); // a hang guard; the load limit is twice that
    }
}

TEST_F(KorvaneFilterTest, AFailingInitializeIsLoggedAfterTheEngineLinesAndASecondLoadEmptiesTheLog)
{
    // Prints before it fails, so the log holds a line from the script as well as those of the
    // filter.
    const std::string failing = WriteScript("failing.cxx", "bool initialize() { print(\"not today\"); return false; }");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    // Set before the first ApplyProperties, so the failing script takes the place of the default
    // one and no earlier load fills the log.
    SetScriptFile(*properties, failing);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_FALSE(filter->m_scriptOK);
    EXPECT_NE(filter->m_scriptImpl, nullptr); // kept until the next load
    filter->m_scriptLog.Flush();
    const std::string path = filter->m_logFilePath.GetString();
    const auto lines = Lines(CScopedTempDirectory::ReadFile(path));
    // The loading line, the printed line and the error are the least expected. Being fatal, the
    // check also protects front() and back() on an empty list.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "Loading script file: " + failing);
    // Only presence is checked, since other lines may stand between the first and the last.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "not today"), lines.end());
    EXPECT_EQ(lines.back(), "Error: failed to initialize script");
    Orrin::Core::CCharString last;
    // The last message is also kept in memory, so the error text can be shown without reading the
    // file.
    filter->m_scriptLog.CopyLastMessage(last);
    EXPECT_STREQ(last.GetString(), "Error: failed to initialize script");

    const std::string good = WriteScript("good.cxx", "void reset() {}");
    SetScriptFile(*properties, good);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    filter->m_scriptLog.Flush();
    EXPECT_TRUE(filter->m_scriptOK);
    // path was taken before the second load, so this is the same file. Comparing the whole list
    // shows that none of the failed load's lines remain.
    EXPECT_EQ(Lines(CScopedTempDirectory::ReadFile(path)),
              (std::vector<std::string>{"Loading script file: " + good, "Script successfully loaded"}));
}

TEST_F(KorvaneFilterTest, TheExtensionChoosesTheImplementationExactly)
{
    // The extension is compared with regard to case: ".X64" is treated as script source and ".x64"
    // as a native module. Both files are unusable, so both loads fail, and the first log line and
    // nativeModule tell which way was taken.
    const std::string upper = WriteScript("module.X64", "not a script at all");
    const std::string lower = WriteScript("module.x64", "");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    struct SCase
    {
        std::string path;
        std::string firstLine;
        int native;
    };
    // Both cases use the same filter. The first line of the log still belongs to the current case
    // because each load empties the log.
    for (const SCase& test : {SCase{upper, "Loading script file: " + upper, 0},
                              SCase{lower, "Loading native script file: " + lower, 1}})
    {
        SCOPED_TRACE(test.path);
        SetScriptFile(*properties, test.path);
        filter->ApplyProperties(*properties);
        filter->WaitForScriptThread();
        EXPECT_FALSE(filter->m_scriptOK);
        EXPECT_EQ(filter->m_hostData.nativeModule, test.native);
        filter->m_scriptLog.Flush();
        const auto lines = Lines(CScopedTempDirectory::ReadFile(filter->m_logFilePath.GetString()));
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), test.firstLine);
        EXPECT_EQ(lines.back(), "Error: failed to initialize script");
    }
}

TEST_F(KorvaneFilterTest, NativeModulesLoadThroughTheirOwnImplementation)
{
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    struct SCase
    {
        std::string path;
        bool loads;
        std::vector<std::string> lines;
    };
    const std::string good = ORRIN_NATIVE_MODULE_BLOCK_ONLY;
    const std::string failing = ORRIN_NATIVE_MODULE_FAILING_INITIALIZE;
    // The failing module loads as a library but its initialize function reports false, which adds
    // a line of its own ahead of the general error.
    const std::vector<SCase> cases = {
        {good, true, {"Loading native script file: " + good, "Script successfully loaded"}},
        {failing,
         false,
         {"Loading native script file: " + failing, "'initialize' function returned false",
          "Error: failed to initialize script"}},
    };
    for (const SCase& test : cases)
    {
        SCOPED_TRACE(test.path);
        SetScriptFile(*properties, test.path);
        filter->ApplyProperties(*properties);
        filter->WaitForScriptThread();
        EXPECT_EQ(filter->m_scriptOK, test.loads);
        EXPECT_EQ(filter->m_hostData.nativeModule, 1);
        // Valid for the failing module too, because a failed load keeps its implementation until
        // the next one.
        EXPECT_FALSE(filter->m_scriptImpl->RunsOnSingleThread());
        filter->m_scriptLog.Flush();
        EXPECT_EQ(Lines(CScopedTempDirectory::ReadFile(filter->m_logFilePath.GetString())), test.lines);
    }
}

TEST_F(KorvaneFilterTest, PlaceholdersAndCompanionsOfTheScript)
{
    // Script a has both a .pdf and a .html beside it, so the result shows which is preferred; b
    // has just the .pdf and no GUI file.
    m_home.WriteFile("factory/a.cxx", "void reset() {}");
    m_home.WriteFile("factory/a.pdf", "");
    m_home.WriteFile("factory/a.html", "");
    m_home.WriteFile("factory/a.ouiml", "");
    m_home.WriteFile("factory/b.cxx", "void reset() {}");
    m_home.WriteFile("factory/b.pdf", "");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);

    // No folder "sub" is ever created in the factory folder, so the path has to be shortened as
    // text; handed to the file system as it stands, it could not be opened there.
    SetScriptFile(*properties, "%FACTORY_SCRIPTS_PATH%/sub/../a.cxx");
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_STREQ(filter->m_loadedScriptPath.GetString(), Factory("a.cxx").c_str());
    // The .html wins although the .pdf exists as well.
    EXPECT_STREQ(filter->m_documentationFile.GetString(), Factory("a.html").c_str());
    EXPECT_STREQ(filter->m_guiFile.GetString(), Factory("a.ouiml").c_str());
    EXPECT_EQ(filter->m_hostData.scriptDataPath, Factory("a-data"));

    // Backslashes count as separators here too: sub\..\b.cxx comes down to b.cxx.
    SetScriptFile(*properties, "%FACTORY_SCRIPTS_PATH%/sub\\..\\b.cxx");
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_STREQ(filter->m_loadedScriptPath.GetString(), Factory("b.cxx").c_str());
    EXPECT_STREQ(filter->m_documentationFile.GetString(), Factory("b.pdf").c_str());
    // Emptied by the load of b; otherwise the GUI file of script a would still be shown for it.
    EXPECT_STREQ(filter->m_guiFile.GetString(), "");

    // The user scripts folder always has the default names.
    EXPECT_STREQ(filter->m_userScriptsFolder.GetString(),
                 (m_home.Path() + "/Documents/Quenlo Audio/Quenlo's Korvane/Scripts/").c_str());
    // The folder is made after the filter, so the filter must not need it at construction; the
    // script is looked for when the load runs.
    m_home.MakeDirectory("Documents/Quenlo Audio/Quenlo's Korvane/Scripts");
    m_home.WriteFile("Documents/Quenlo Audio/Quenlo's Korvane/Scripts/mine.cxx", "void reset() {}");
    SetScriptFile(*properties, "%USER_SCRIPTS_PATH%/mine.cxx");
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_TRUE(filter->m_scriptOK);
    // The folder ends in a slash and the placeholder is followed by one, yet the loaded path has a
    // single slash between folder and name.
    EXPECT_STREQ(filter->m_loadedScriptPath.GetString(), (filter->m_userScriptsFolder.GetString() + std::string("mine.cxx")).c_str());
}

TEST_F(KorvaneFilterTest, OutputStringsGetTheRoomTheScriptAsksFor)
{
    // Three strings but two lengths: 2000 is honoured, while 0 and the missing third entry both
    // fall back to 256.
    const std::string withLengths = WriteScript(
        "lengths.cxx", "array<string> outputStrings(3); array<int> outputStringsMaxLengths = {2000, 0};");
    const std::string without = WriteScript("plain.cxx", "array<string> outputStrings(2);");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    SetScriptFile(*properties, withLengths);
    filter->ApplyProperties(*properties);
    ASSERT_TRUE(filter->m_scriptOK);
    const int first = filter->m_firstOutputStringIndex;
    EXPECT_GE(filter->m_outputStringsValues.GetString(first).GetCapacity(), 2000);
    EXPECT_GE(filter->m_outputStringsValues.GetString(first + 1).GetCapacity(), 256);
    EXPECT_GE(filter->m_outputStringsValues.GetString(first + 2).GetCapacity(), 256);
    // Making room changes the capacity alone; the string itself stays empty.
    EXPECT_STREQ(filter->GetOutputStringsValues().GetValue(first), "");

    // This script gives no lengths at all, so both of its strings must have at least the fallback
    // room after the load.
    SetScriptFile(*properties, without);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    ASSERT_TRUE(filter->m_scriptOK);
    for (int k = 0; k < 2; ++k)
        EXPECT_GE(filter->m_outputStringsValues.GetString(first + k).GetCapacity(), 256);
}

TEST_F(KorvaneFilterTest, ALoadPublishesDisplayNamesAndPersistency)
{
    // Each list is shorter than the number of values it describes, so the test covers given and
    // missing entries together.
    const std::string script = WriteScript("named.cxx", R"(
        array<double> inputParameters(2);
        array<string> inputParametersNames = {"Gain"};
        array<double> outputParameters(1);
        array<string> outputParametersNames = {"Level"};
        array<string> inputStrings(2);
        array<int> inputStringsPersistency = {0};
    )");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    SetScriptFile(*properties, script);
    filter->ApplyProperties(*properties);
    ASSERT_TRUE(filter->m_scriptOK);

    auto read = [](const Orrin::DataModel::IConstObjectInfo& info, const char* name) {
        auto* value = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::IConstCaptureString>(
            *info.GetObjectsFactory(), name);
        std::string text = value && value->GetValue() ? value->GetValue() : "<none>";
        Orrin::Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), value);
        return text;
    };
    auto persistent = [](const Orrin::DataModel::IConstObjectInfo& info) {
        auto* value = Orrin::Runtime::CreateNamedObject<Orrin::DataModel::IConstCaptureParam>(
            *info.GetObjectsFactory(), "persistent");
        // -1 is neither of the switch's two states, so a missing object cannot pass for 0 or 1.
        const double result = value ? value->GetValue() : -1;
        Orrin::Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), value);
        return result;
    };
    const auto& inputs = filter->GetInputParamsInfos();
    // Index 7 is the script's parameter 0, named in its list; 8 is its parameter 1, which has no
    // name; 9 lies past its two parameters and keeps the fixed name.
    EXPECT_EQ(read(inputs.GetItem(7), "display_name"), "Gain");
    EXPECT_EQ(read(inputs.GetItem(8), "display_name"), "C 1");
    EXPECT_EQ(read(inputs.GetItem(9), "display_name"), "Param 2"); // beyond the script's parameters
    EXPECT_EQ(read(filter->GetOutputParamsInfos().GetItem(0), "display_name"), "Level");
    // Index 0 is the script file, so 1 and 2 are the script's strings: the first is given as 0,
    // the second has no entry and counts as saved.
    EXPECT_EQ(persistent(filter->GetInputStringsInfos().GetItem(1)), 0.0);
    EXPECT_EQ(persistent(filter->GetInputStringsInfos().GetItem(2)), 1.0);

    // Another script: the display names fall back, persistency of strings
    // beyond the new script's stays.
    SetScriptFile(*properties, WriteScript("bare.cxx", "array<string> inputStrings(1);"));
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(read(inputs.GetItem(7), "display_name"), "Param 0");
    EXPECT_EQ(read(filter->GetOutputParamsInfos().GetItem(0), "display_name"), "Param 0");
    EXPECT_EQ(persistent(filter->GetInputStringsInfos().GetItem(1)), 1.0);
}

TEST_F(KorvaneFilterTest, CustomParametersTakeTheScriptsLayout)
{
    // The steps choose the type: 5 over the range 0 to 4 gives whole numbers (type 1), 2 gives a
    // switch (0), and 0 gives a continuous value (2).
    m_home.WriteFile("factory/custom.cxx", R"(
        array<double> inputParameters(3);
        array<string> inputParametersNames = {"Mode", "Switch", "Amount"};
        array<string> inputParametersUnits = {"", "", "dB"};
        array<string> inputParametersFormats = {"", "", ".1f%n"};
        array<double> inputParametersMin = {0, 0, -12};
        array<double> inputParametersMax = {4, 1, 12};
        array<double> inputParametersDefault = {2, 1, 0};
        array<int> inputParametersSteps = {5, 2, 0};
        array<double> outputParameters(1);
        array<string> outputParametersEnums = {"Off;On"};
        array<double> outputParametersMax = {1};
        array<string> inputStrings(1);
        array<string> inputStringsNames = {"Preset Name"};
        array<string> outputStrings(2);
        array<string> outputStringsNames = {"", "Result"};
    )");
    settings.defaultScriptName = "custom.cxx";
    // The parameter lists are built from the script's descriptions, so the script has to be loaded
    // while the filter is constructed; these settings must be in place before MakeFilter.
    settings.useCustomParameters = true;
    settings.hideUnusedParameters = true;
    auto filter = MakeFilter(2, 2);
    // The script was loaded by the constructor.
    ASSERT_TRUE(filter->m_scriptOK);
    EXPECT_EQ(filter->m_hostData.reservedParametersCount, 0);

    const auto& inputs = filter->GetInputParamsInfos();
    // The 7 reserved parameters are gone along with the unused ones, so the script's parameters
    // start at index 0 instead of 7.
    ASSERT_EQ(inputs.GetCount(), 3);
    EXPECT_STREQ(inputs.GetItem(0).GetName(), "Mode");
    EXPECT_EQ(inputs.GetItem(0).GetType(), 1u);
    EXPECT_EQ(inputs.GetItem(0).GetMin(), 0.0);
    EXPECT_EQ(inputs.GetItem(0).GetMax(), 4.0);
    EXPECT_EQ(inputs.GetItem(0).GetDefault(), 2.0);
    EXPECT_EQ(inputs.GetItem(1).GetType(), 0u);
    EXPECT_EQ(inputs.GetItem(2).GetType(), 2u);
    EXPECT_STREQ(inputs.GetItem(2).GetUnit(), "dB");
    // The script's format is no single number conversion: the safe one.
    EXPECT_EQ(Text(inputs.GetItem(2).GetValueToText(), 0.25), "0.2");
    const auto& outputs = filter->GetOutputParamsInfos();
    ASSERT_EQ(outputs.GetCount(), 1);
    // The choices are separated by semicolons and counted from 0, so the value 1 selects the
    // second, "On".
    EXPECT_EQ(Text(outputs.GetItem(0).GetValueToText(), 1), "On");
    // The script file string stays at index 0 even when unused values are hidden; the script's
    // single string follows it.
    ASSERT_EQ(filter->GetInputStringsInfos().GetCount(), 2);
    EXPECT_STREQ(filter->GetInputStringsInfos().GetItem(1).GetName(), "Preset Name");
    const auto& texts = filter->GetOutputStringsInfos();
    // 8 fixed texts, 3 inputs x 4, 1 output x 4, 1 input string name, then 2 names and 2 values
    // for the output strings: 29 in all.
    ASSERT_EQ(texts.GetCount(), 8 + 12 + 4 + 1 + 4);
    // 8 + 12 + 4 + 1 + 2 = 27. The first string has an empty name in the script and keeps the
    // general one.
    EXPECT_EQ(filter->m_firstOutputStringIndex, 27);
    EXPECT_STREQ(texts.GetItem(27).GetName(), "Output String");
    EXPECT_STREQ(texts.GetItem(28).GetName(), "Result");
    // 3 input ranges x 4 = 12 and 1 output range x 3 = 3; the 6 fixed values and the 8 for four
    // metered channels do not depend on the script.
    EXPECT_EQ(filter->GetMeterParamsInfos().GetCount(), 6 + 12 + 3 + 8);

    // Without hiding, the reserved parameters and the limits stay; the
    // script's descriptions still name and range the parameters.
    settings.hideUnusedParameters = false;
    auto kept = MakeFilter(2, 2);
    ASSERT_EQ(kept->GetInputParamsInfos().GetCount(), 55);
    EXPECT_STREQ(kept->GetInputParamsInfos().GetItem(7).GetName(), "Mode");
    EXPECT_EQ(kept->GetInputParamsInfos().GetItem(7).GetType(), 1u);
    // Index 10 is parameter 3, the first one past the script's three; it exists because the limit
    // of 48 is kept, and has the default 0.
    EXPECT_STREQ(kept->GetInputParamsInfos().GetItem(10).GetName(), "C 3");
    EXPECT_EQ(kept->GetInputParamsInfos().GetItem(10).GetDefault(), 0.0);
}

TEST_F(KorvaneFilterTest, AClonesStartsWithoutAScriptAndLoadsAtItsFirstApplyProperties)
{
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    filter->ApplyProperties(*properties);
    ASSERT_TRUE(filter->m_scriptOK);

    // Uses the copy constructor directly instead of Clone, so that the result is a CTestFilter
    // with its counters and inner state in reach.
    std::unique_ptr<CTestFilter> clone(new CTestFilter(*filter));
    EXPECT_EQ(clone->m_scriptImpl, nullptr);
    EXPECT_FALSE(clone->m_scriptOK);
    EXPECT_FALSE(clone->IsLoading());
    EXPECT_NE(std::string(clone->m_logFilePath.GetString()), std::string(filter->m_logFilePath.GetString()));
    EXPECT_EQ(clone->GetInputParamsInfos().GetCount(), 55);
    EXPECT_EQ(clone->GetOutputStringsValues().GetCount(), 376);
    // The text is replaced in the copy; taken over unchanged, string 5 would name the log of the
    // original.
    EXPECT_EQ(std::string(clone->GetOutputStringsValues().GetValue(5)), clone->m_logFilePath.GetString());

    clone->ApplyProperties(*properties);
    // No wait is needed, as this is the clone's own first call. Its counter started at 0, so the
    // load of the original is not included.
    EXPECT_EQ(clone->loads.load(), 1);
    EXPECT_TRUE(clone->m_scriptOK);
    EXPECT_STREQ(clone->m_loadedScriptPath.GetString(), Factory("default.cxx").c_str());
}

TEST_F(KorvaneFilterTest, TheKeyTextNeverReachesTheLog)
{
    // 32 hexadecimal characters and 96 times "k", 128 in all. The two parts look different so that
    // each can be searched for in the log.
    const std::string key = "0123456789ABCDEF0123456789ABCDEF" + std::string(96, 'k');
    // Copies the 128 characters and the terminating zero, so cipherKeyText must have room for 129
    // bytes.
    std::memcpy(settings.cipherKeyText, key.c_str(), key.size() + 1);
    // The content does not fit the key, so the load fails, and the messages written on failure are
    // what is searched below.
    const std::string enciphered = WriteScript("secret.czz", "not enciphered with anything");
    auto filter = MakeFilter();
    auto properties = DefaultProperties(*filter);
    SetScriptFile(*properties, enciphered);
    filter->ApplyProperties(*properties);
    EXPECT_FALSE(filter->m_scriptOK);
    filter->m_scriptLog.Flush();
    const std::string log = CScopedTempDirectory::ReadFile(filter->m_logFilePath.GetString());
    // The first 32 characters and a run of 8 from the rest are looked for separately, so a log
    // with just one part of the key is noticed too.
    EXPECT_EQ(log.find(key.substr(0, 32)), std::string::npos) << log;
    EXPECT_EQ(log.find("kkkkkkkk"), std::string::npos) << log;
}

} // namespace
} // namespace PluginsFilters
