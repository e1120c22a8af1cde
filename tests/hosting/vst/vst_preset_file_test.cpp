// The program and bank files of a hosted VST 2 plug-in: sizes and kinds of
// what is saved, the plug-in left as it was by a bank save, and files that
// are refused before the plug-in hears of them.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "core/system/message_box.h"
#include "hosting/vst/sanitize_utf8.h"
#include "hosting/vst/vst_plugin_calls.h"
#include "tests/hosting/vst/vst_plugin_adapter_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::VSTHost::CVSTPresetFile;

namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path)
{
    // Binary mode keeps each byte as it is. A file that cannot be opened reads as an empty vector,
    // so callers check the size before they index into the result.
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
    // Opening truncates an existing file, so a path can be reused for shorter contents. The stream
    // closes on return, which puts the bytes in the file before the next load reads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

uint32_t BigEndian(const std::vector<uint8_t>& bytes, size_t at)
{
    // The upper bytes are widened to uint32_t first, because a byte of 0x80 or more shifted left
    // by 24 does not fit an int. The bytes 00 00 03 E8 give 3 * 256 + 232 = 1000. Four bytes must
    // exist from at onwards; there is no range check.
    return (uint32_t(bytes[at]) << 24) | (uint32_t(bytes[at + 1]) << 16) | (uint32_t(bytes[at + 2]) << 8) |
           bytes[at + 3];
}

void PutBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    // Shifts by 24, 16, 8 and 0, keeping the low byte each time: 101 becomes 00 00 00 65 in hex.
    // The bytes are overwritten in place and the vector never grows, so the field must already
    // exist.
    for (int i = 0; i < 4; ++i)
        bytes[at + static_cast<size_t>(i)] = uint8_t(value >> (24 - 8 * i));
}

std::string Text(const std::vector<uint8_t>& bytes, size_t at)
{
    // Exactly four bytes, without looking for a null, which suits the four-letter marks at offsets
    // 0 and 8.
    return std::string(bytes.begin() + static_cast<long>(at), bytes.begin() + static_cast<long>(at) + 4);
}

// Gives each test a folder of its own and a ready parameter plug-in. File() reaches the preset
// file through the current adapter, so a test must call Make() or MakeParameterPlugin() first.
class VSTPresetFileTest : public VSTAdapterTest
{
protected:
    void SetUp() override
    {
        VSTAdapterTest::SetUp();
        // The process ID and the test name keep parallel runs apart. The removal that follows
        // clears leftovers of a run that ended early with the same ID, and is no error when there
        // are none.
        m_folder = fs::temp_directory_path() /
                   ("orrin_vst_presets_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override
    {
        VSTAdapterTest::TearDown();
        fs::remove_all(m_folder);
    }

    // 10 parameters, 3 programs with values i/100 + p/10 and names "Prog p".
    Adapter& MakeParameterPlugin()
    {
        // Program 2, parameter 7 becomes 0.07 + 0.2 = 0.27, so a value taken from the wrong
        // program or the wrong slot shows up in the checks.
        Control().numParams = 10;
        Control().numPrograms = 3;
        for (int p = 0; p < 3; ++p)
        {
            Control().programNames[p].Set(("Prog " + std::to_string(p)).c_str());
            for (int i = 0; i < 10; ++i)
                Control().programValues[p][i] = 0.01f * i + 0.1f * p;
        }
        // The live values start equal to those of the initial program. A test that wants another
        // start program must set initialProgram before it calls this method.
        for (int i = 0; i < 10; ++i)
            Control().initialValues[i] = Control().programValues[Control().initialProgram][i];
        return Make();
    }

    // Asks m_adapter on each call, so after a second Make() it follows the new adapter. The cast
    // relies on the saver being a CVSTPresetFile; the first test checks that the loader is that
    // same object.
    CVSTPresetFile& File() { return *static_cast<CVSTPresetFile*>(m_adapter->GetPresetSaver()); }
    // Returns a string by value. A c_str() taken from it lives until the end of the full
    // expression, which is long enough for the call it is passed to.
    std::string Path(const char* name) { return (m_folder / name).string(); }

    fs::path m_folder;
};

} // namespace

TEST_F(VSTPresetFileTest, ProgramsAndBanksOfParametersHaveTheirSizes)
{
    Adapter& adapter = MakeParameterPlugin();
    // Loader and saver are two interfaces of one object, which is why the other tests use File()
    // for both directions.
    ASSERT_EQ(dynamic_cast<CVSTPresetFile*>(adapter.GetPresetLoader()), &File());
    struct Case
    {
        const char* name;
        size_t size;
        const char* kind;
    };
    // A program is a 56-byte header and 10 floats: 56 + 40 = 96. A bank is a 156-byte header and
    // three such programs: 156 + 3 * 96 = 444. Only the lower-case ending .fxb selects a bank;
    // .FXB and a name without an ending give a program.
    for (const Case& c : {Case{"a.fxb", 444, "FxBk"}, Case{"b.fxp", 96, "FxCk"}, Case{"c.FXB", 96, "FxCk"},
                          Case{"d", 96, "FxCk"}})
    {
        ASSERT_TRUE(File().SaveFile(Path(c.name).c_str())) << c.name;
        const auto bytes = ReadFile(Path(c.name));
        // Stops the test on a wrong size, since the reads below index straight into the vector.
        ASSERT_EQ(bytes.size(), c.size) << c.name;
        EXPECT_EQ(Text(bytes, 0), "CcnK");
        EXPECT_EQ(Text(bytes, 8), c.kind);
        // The field at 4 is written as 0 for programs and banks alike. The field at 12 is the
        // format version.
        EXPECT_EQ(BigEndian(bytes, 4), 0u);
        EXPECT_EQ(BigEndian(bytes, 12), 1u);
        EXPECT_EQ(static_cast<int32_t>(BigEndian(bytes, 16)), Effect()->uniqueID);
        EXPECT_EQ(static_cast<int32_t>(BigEndian(bytes, 20)), Effect()->version);
    }
    const auto bank = ReadFile(Path("a.fxb"));
    // In a bank the field at 24 counts the programs.
    EXPECT_EQ(BigEndian(bank, 24), 3u);
    // Program 2's record: its name and its value 7.
    const size_t record = 156 + 2 * 96;
    EXPECT_EQ(Text(bank, record + 8), "FxCk");
    EXPECT_STREQ(reinterpret_cast<const char*>(bank.data() + record + 28), "Prog 2");
    // Compared bit for bit with the sum the fixture stored. Doubling 0.1f is exact, so 0.2f here
    // equals the 0.1f * 2 used there.
    EXPECT_EQ(std::bit_cast<float>(BigEndian(bank, record + 56 + 4 * 7)), 0.01f * 7 + 0.2f);
}

TEST_F(VSTPresetFileTest, SavingABankLeavesTheCurrentProgramAsItWas)
{
    // Set before the plug-in is made, because MakeParameterPlugin copies the live values from this
    // program. Starting on 1 instead of 0 also shows that the save goes back to where it began and
    // not to the first program.
    Control().initialProgram = 1;
    Adapter& adapter = MakeParameterPlugin();
    auto& params = adapter.GetAudioProcessor().GetParams();
    // Edits of the current program the plug-in's own store does not hold.
    params.GetItem(4).SetValue(0.875);
    char name[] = "Edited";
    Control().clearLog();
    // Renames the current program directly in the plug-in, so the name has to survive the walk
    // through the programs just like the parameter edit.
    Orrin::Audio::VSTHost::Dispatch(Effect(), effSetProgramName, 0, 0, name);
    ASSERT_TRUE(File().SaveFile(Path("bank.fxb").c_str()));
    EXPECT_EQ(Orrin::Audio::VSTHost::Dispatch(Effect(), effGetProgram), 1);
    // Going back to program 1 alone would bring up its stored 0.14, so the edited value has to be
    // put back after the last program was read.
    EXPECT_EQ(params.GetItem(4).GetValue(), 0.875);
    // A parameter that was not edited keeps the program's own value: 0.09 + 0.1 = 0.19.
    EXPECT_FLOAT_EQ(static_cast<float>(params.GetItem(9).GetValue()), 0.19f);
    char current[96] = {};
    Orrin::Audio::VSTHost::Dispatch(Effect(), effGetProgramName, 0, 0, current);
    EXPECT_STREQ(current, "Edited");
    const auto bank = ReadFile(Path("bank.fxb"));
    // Program 1's record starts at 156 + 96, with its name 28 bytes in. The file holds the edited
    // name, not the "Prog 1" the fixture gave it.
    EXPECT_STREQ(reinterpret_cast<const char*>(bank.data() + 156 + 96 + 28), "Edited");
    EXPECT_STREQ(reinterpret_cast<const char*>(bank.data() + 156 + 28), "Prog 0");
}

TEST_F(VSTPresetFileTest, ChunksAreSavedBehindTheirHeaders)
{
    Control().flags |= effFlagsProgramChunks;
    Control().numPrograms = 4;
    Control().chunkSize = 1000;
    // The cast keeps the low byte of i * 7. As 7 is odd, the pattern repeats only after 256 bytes,
    // so a chunk stored a few bytes off is noticed.
    for (int i = 0; i < 1000; ++i)
        Control().chunk[i] = static_cast<unsigned char>(i * 7);
    // 30 characters, two more than the 28-byte name field holds.
    Control().programNames[0].Set("A name of thirty characters!!!");
    Make();
    ASSERT_TRUE(File().SaveFile(Path("p.fxp").c_str()));
    ASSERT_TRUE(File().SaveFile(Path("b.fxb").c_str()));
    const auto program = ReadFile(Path("p.fxp"));
    const auto bank = ReadFile(Path("b.fxb"));
    // Ahead of the chunk lie 60 bytes in a program (56 and a 4-byte size) and 160 in a bank (156
    // and the size). With 1000 bytes of chunk that makes 1060 and 1160.
    ASSERT_EQ(program.size(), 1060u);
    ASSERT_EQ(bank.size(), 1160u);
    EXPECT_EQ(Text(program, 8), "FPCh");
    EXPECT_EQ(BigEndian(program, 56), 1000u);
    // 27 characters are left and the last byte of the field is the null. Building the string up to
    // that null shows that the name does not run on into the chunk size at 56.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(program.data() + 28)), "A name of thirty characters");
    EXPECT_EQ(program[60 + 3], static_cast<uint8_t>(3 * 7));
    EXPECT_EQ(Text(bank, 8), "FBCh");
    EXPECT_EQ(BigEndian(bank, 24), 4u);
    EXPECT_EQ(BigEndian(bank, 156), 1000u);
    // The last byte of the chunk, 6993 cut to 81, shows that the data is complete to its end.
    EXPECT_EQ(bank[160 + 999], static_cast<uint8_t>(999 * 7));
    const auto chunkCalls = Dispatched(effGetChunk);
    ASSERT_EQ(chunkCalls.size(), 2u);
    // The program file asks for the chunk with index 1, the bank file with index 0. A load must
    // hand each back with the same index.
    EXPECT_EQ(chunkCalls[0].index, 1);
    EXPECT_EQ(chunkCalls[1].index, 0);
}

TEST_F(VSTPresetFileTest, FailedSavesAnswerFalse)
{
    Control().flags |= effFlagsProgramChunks;
    Control().chunkSize = 10;
    Control().chunkWithoutData = true;
    Make();
    // A refused save leaves the file it was saving over byte for byte, and
    // nothing beside it.
    const std::vector<uint8_t> before{'C', 'c', 'n', 'K', 1, 2, 3};
    WriteFile(Path("promise.fxp"), before);
    EXPECT_FALSE(File().SaveFile(Path("promise.fxp").c_str()));
    EXPECT_EQ(ReadFile(Path("promise.fxp")), before);
    // Counts the entries of the test's folder. One means the old file alone; a temporary file left
    // behind would make it two.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(Path("promise.fxp")).parent_path()),
                            fs::directory_iterator()),
              1);
    // The plug-in delivers its chunk again, so the failures below come from the path alone.
    Control().chunkWithoutData = false;
    // Missing folders are not created for the caller.
    EXPECT_FALSE(File().SaveFile(Path("missing/folder/x.fxp").c_str()));
    EXPECT_FALSE(File().SaveFile(nullptr));
    // A device that refuses every write: the failure shows at the close.
    if (fs::exists("/dev/full"))
    {
        // On Linux this device can be opened but answers each write with "no space left". Systems
        // without it skip the check.
        EXPECT_FALSE(File().SaveFile("/dev/full"));
    }
}

TEST_F(VSTPresetFileTest, SavedFilesLoadBackAlsoWithReversedMagics)
{
    Adapter& adapter = MakeParameterPlugin();
    auto& params = adapter.GetAudioProcessor().GetParams();
    // 0.625 is exact in a float and so comes back from the file unchanged.
    params.GetItem(3).SetValue(0.625);
    ASSERT_TRUE(File().SaveFile(Path("p.fxp").c_str()));
    auto program = ReadFile(Path("p.fxp"));
    // Turns the marks at 0 and 8 around, CcnK into KncC and FxCk into kCxF. The numbers stay
    // big-endian, so the loader must accept the reversed marks without swapping the other fields.
    for (size_t at : {size_t{0}, size_t{8}})
        std::reverse(program.begin() + static_cast<long>(at), program.begin() + static_cast<long>(at) + 4);
    WriteFile(Path("r.fxp"), program);
    // Wipes the value so that 0.625 below can only come from the file.
    params.GetItem(3).SetValue(0.0);
    Control().clearLog();
    EXPECT_TRUE(File().LoadFile(Path("r.fxp").c_str()));
    EXPECT_EQ(params.GetItem(3).GetValue(), 0.625);
    ASSERT_EQ(Dispatched(effSetProgramName).size(), 1u);
    EXPECT_STREQ(Dispatched(effSetProgramName)[0].text, "Prog 0");
}

TEST_F(VSTPresetFileTest, ABankLoadsEveryProgramAndEndsOnTheCurrentOne)
{
    Adapter& adapter = MakeParameterPlugin();
    ASSERT_TRUE(File().SaveFile(Path("bank.fxb").c_str()));
    auto bank = ReadFile(Path("bank.fxb"));
    // Program 2 gets a value of its own, program 0 a name filling its field
    // (cut to what plug-ins take).
    PutBigEndian(bank, 156 + 2 * 96 + 56, std::bit_cast<uint32_t>(0.5f));
    // All 28 bytes are filled and no null is left, so a reader that looked for one would run on
    // into the parameter values behind the field.
    std::memset(bank.data() + 156 + 28, 'z', 28);
    WriteFile(Path("changed.fxb"), bank);
    Control().clearLog();
    EXPECT_TRUE(File().LoadFile(Path("changed.fxb").c_str()));
    const auto programs = Dispatched(effSetProgram);
    ASSERT_EQ(programs.size(), 3u);
    // The current program, 0, comes last, so the plug-in ends on it with its loaded values in
    // place.
    EXPECT_EQ(programs[0].value, 1);
    EXPECT_EQ(programs[1].value, 2);
    EXPECT_EQ(programs[2].value, 0);
    const auto names = Dispatched(effSetProgramName);
    ASSERT_EQ(names.size(), 3u);
    // names[2] belongs to program 0, the last one loaded.
    EXPECT_EQ(std::string(names[2].text), std::string(Orrin::Audio::VSTHost::kProgramNameLength, 'z'));
    const auto set = CallsOf(Control(), CallKind::SetParameter);
    // Three programs of ten parameters, each sent once.
    ASSERT_EQ(set.size(), 30u);
    // Calls 0 to 9 belong to program 1 and calls 10 to 19 to program 2, so number 10 is the
    // changed first value of program 2.
    EXPECT_EQ(set[10].parameter, 0.5f);
    // Parameter 9 of program 0 is 0.09. One of the other programs left active would show 0.19 or
    // 0.29.
    EXPECT_FLOAT_EQ(static_cast<float>(adapter.GetAudioProcessor().GetParams().GetItem(9).GetValue()), 0.09f);
}

TEST_F(VSTPresetFileTest, ABankOfMoreProgramsThanThePluginHasSelectsOnlyItsOwnAndSaysHowManyWereSkipped)
{
    Control().numParams = 2;
    Control().numPrograms = 2;
    Make();
    ASSERT_TRUE(File().SaveFile(Path("two.fxb").c_str()));
    const auto two = ReadFile(Path("two.fxb"));
    // Two parameters make a record of 56 + 8 = 64 bytes; the file is 156 + 128 = 284 bytes long.
    const size_t record = (two.size() - 156) / 2;
    std::vector<uint8_t> bank(two.begin(), two.begin() + 156);
    constexpr int kPrograms = 1000;
    // Repeats the first record 1000 times behind the old bank header. The count at 24 must then
    // match, so that the file is well formed and only too long for this plug-in.
    for (int i = 0; i < kPrograms; ++i)
        bank.insert(bank.end(), two.begin() + 156, two.begin() + 156 + static_cast<std::ptrdiff_t>(record));
    PutBigEndian(bank, 24, kPrograms);
    WriteFile(Path("many.fxb"), bank);
    // Taking the recorded boxes empties the list, so the single box counted below belongs to this
    // load.
    Orrin::GUI::TakeRecordedMessageBoxes();
    Control().clearLog();
    EXPECT_TRUE(File().LoadFile(Path("many.fxb").c_str()));
    intptr_t highest = -1;
    for (const auto& call : Dispatched(effSetProgram))
        highest = std::max<intptr_t>(highest, call.value);
    std::printf("[ figures  ] highest program selected by a bank of %d: %ld\n", kPrograms, static_cast<long>(highest));
    // The plug-in has programs 0 and 1; a selection above 1 would name a program it does not have.
    EXPECT_LE(highest, 1);
    const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    // 1000 programs in the file less the 2 that fit leave 998.
    EXPECT_NE(boxes[0].text.find("the last 998 were skipped"), std::string::npos) << boxes[0].text;
}

TEST_F(VSTPresetFileTest, DamagedFilesAreRefusedWithoutCallingThePlugin)
{
    Control().flags |= effFlagsProgramChunks;
    Control().numParams = 2;
    Control().numPrograms = 2;
    Control().chunkSize = 100;
    Make();
    ASSERT_TRUE(File().SaveFile(Path("p.fxp").c_str()));
    ASSERT_TRUE(File().SaveFile(Path("b.fxb").c_str()));
    const auto program = ReadFile(Path("p.fxp"));
    const auto bank = ReadFile(Path("b.fxb"));
    // A second plug-in without the chunk flag supplies a bank of plain parameters: 156 + 2 * 64 =
    // 284 bytes.
    Control().flags &= ~effFlagsProgramChunks;
    Make();
    ASSERT_TRUE(File().SaveFile(Path("params.fxb").c_str()));
    const auto params = ReadFile(Path("params.fxb"));

    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    // Takes the bytes by value, so each case damages its own copy and the good files stay as they
    // are for the next one.
    auto with = [&](std::string name, std::vector<uint8_t> bytes, auto change) {
        change(bytes);
        damaged.emplace_back(std::move(name), std::move(bytes));
    };
    with("version 2", bank, [](auto& b) { PutBigEndian(b, 12, 2); });
    with("20 bytes", std::vector<uint8_t>(program.begin(), program.begin() + 20), [](auto&) {});
    with("empty", std::vector<uint8_t>{}, [](auto&) {});
    // One byte more than the 100 that follow the size field.
    with("chunk past the end", program, [](auto& b) { PutBigEndian(b, 56, 101); });
    // Reads as -16 when taken as a signed 32-bit size.
    with("negative chunk", program, [](auto& b) { PutBigEndian(b, 56, 0xFFFFFFF0u); });
    // The largest positive 32-bit size; adding the 60 bytes in front of it in an int would
    // overflow, so a check of the form "offset + size" has to be made in a wider type.
    with("huge chunk", program, [](auto& b) { PutBigEndian(b, 56, 0x7FFFFFFFu); });
    with("bank chunk past the end", bank, [](auto& b) { PutBigEndian(b, 156, 101); });
    // Ends at 40, in the middle of the name and before the size field at 56.
    with("short chunk header", std::vector<uint8_t>(program.begin(), program.begin() + 40), [](auto&) {});
    with("bad magic", program, [](auto& b) { b[1] = 'X'; });
    with("bad kind", program, [](auto& b) { b[9] = 'X'; });
    with("negative programs", params, [](auto& b) { PutBigEndian(b, 24, 0xFFFFFFFFu); });
    // The file has room for two records while the count claims three.
    with("programs past the end", params, [](auto& b) { PutBigEndian(b, 24, 3); });
    // The count at 24 of the first record. 0x40000000 values of 4 bytes are 2^32 bytes, which
    // wraps to 0 in 32 bits and would then seem to fit.
    with("huge parameter count", params, [](auto& b) { PutBigEndian(b, 156 + 24, 0x40000000u); });
    // The first record is intact and the second, at 156 + 64, is not. All records must be checked
    // before the first one is sent, or the plug-in would end up with half a bank.
    with("record without magic", params, [](auto& b) { b[156 + 64 + 8] = 'Y'; });
    with("cut bank", std::vector<uint8_t>(params.begin(), params.end() - 1), [](auto&) {});
    // The first record alone, as a program file of 63 bytes: its last value lacks one byte.
    with("values past the end", std::vector<uint8_t>(params.begin() + 156, params.begin() + 156 + 63), [](auto&) {});
    for (const auto& [name, bytes] : damaged)
    {
        WriteFile(Path("damaged"), bytes);
        // Cleared for each case, so a logged call is reported under the name of the file that
        // caused it.
        Control().clearLog();
        EXPECT_FALSE(File().LoadFile(Path("damaged").c_str())) << name;
        // Stricter than finding nothing changed: not even a query may reach the plug-in while a
        // damaged file is examined.
        EXPECT_TRUE(CallsOf(Control(), CallKind::Dispatcher).empty()) << name;
        EXPECT_TRUE(CallsOf(Control(), CallKind::SetParameter).empty()) << name;
    }
    EXPECT_FALSE(File().LoadFile(Path("absent").c_str()));
    EXPECT_FALSE(File().LoadFile(nullptr));
}

TEST_F(VSTPresetFileTest, ChunkFilesGoToThePluginAsProgramOrBank)
{
    Control().flags |= effFlagsProgramChunks;
    // 11 letters and the null, so the chunk received can be compared as a C string.
    Control().chunkSize = 12;
    std::memcpy(Control().chunk, "hello chunk", 12);
    Control().programNames[0].Set("Chunky");
    Make();
    ASSERT_TRUE(File().SaveFile(Path("p.fxp").c_str()));
    ASSERT_TRUE(File().SaveFile(Path("b.fxb").c_str()));
    Control().clearLog();
    EXPECT_TRUE(File().LoadFile(Path("p.fxp").c_str()));
    // A program file hands its chunk over with index 1 and then sends the name from its header.
    // The bank file below uses index 0.
    EXPECT_EQ(Control().setChunkIndex, 1);
    EXPECT_EQ(Control().setChunkSize, 12);
    EXPECT_STREQ(reinterpret_cast<const char*>(Control().setChunk), "hello chunk");
    EXPECT_STREQ(Dispatched(effSetProgramName)[0].text, "Chunky");
    EXPECT_TRUE(File().LoadFile(Path("b.fxb").c_str()));
    EXPECT_EQ(Control().setChunkIndex, 0);
    // One call for each of the two files.
    EXPECT_EQ(Control().setChunkCalls, 2);
}

TEST(VSTPresetFileFolderTest, TheDefaultFolderIsTheUsersAudioPresetsFolderOrItsParent)
{
    const fs::path home = fs::temp_directory_path() / ("orrin_vst_home_" + std::to_string(::getpid()));
    fs::remove_all(home);
    // The Presets folder is left out at first, so the answer falls back to its parent.
    fs::create_directories(home / "Library" / "Audio");
    const char* saved = std::getenv("HOME");
    // Copied before HOME is changed, because setenv may invalidate the text that getenv points to.
    // Afterwards saved serves only to tell whether the variable was set.
    const std::string previous = saved ? saved : "";
    ::setenv("HOME", home.c_str(), 1);
    {
        // Folder and file types need no plug-in, so a null one is enough. The object is made after
        // HOME was redirected.
        CVSTPresetFile file(nullptr);
        EXPECT_EQ(fs::path(file.GetDefaultFolder()), home / "Library" / "Audio");
        EXPECT_STREQ(file.GetFileTypes(), "*.fxp;*.fxb");
        // Both interfaces declare these methods, so each is asked through its own reference to
        // show that they give the same answers.
        const Orrin::DataModel::IFileLoader& loader = file;
        const Orrin::DataModel::IFileSaver& saver = file;
        EXPECT_STREQ(loader.GetFileTypes(), "*.fxp;*.fxb");
        EXPECT_STREQ(saver.GetDefaultFolder(), file.GetDefaultFolder());
    }
    fs::create_directories(home / "Library" / "Audio" / "Presets");
    // A new object, made once the folder exists. The temporary lives to the end of the expression,
    // and fs::path copies the text before that.
    EXPECT_EQ(fs::path(CVSTPresetFile(nullptr).GetDefaultFolder()), home / "Library" / "Audio" / "Presets");
    // An unset HOME is unset again and not left as an empty string, which later code in this
    // process could tell apart.
    if (saved)
        ::setenv("HOME", previous.c_str(), 1);
    else
        ::unsetenv("HOME");
    fs::remove_all(home);
}

// Every call the host makes into the plug-in outside the audio thread passes
// one gate: two threads driving all of them at once never find each other
// inside the plug-in.
TEST_F(VSTPresetFileTest, TwoThreadsDrivingEveryNonAudioEntryPointNeverOverlapInThePlugin)
{
    // Announces that the plug-in handles bypass itself, for the entry that sends effSetBypass. It
    // is set before the adapter is made.
    Control().AddCanDo("bypass", 1);
    Adapter& adapter = MakeParameterPlugin();
    // The load and restore entries need something to read, so both files and the state are made
    // before the second thread starts.
    ASSERT_TRUE(File().SaveFile(Path("start.fxp").c_str()));
    ASSERT_TRUE(File().SaveFile(Path("start.fxb").c_str()));
    Orrin::Serialization::CMemDataObject saved;
    ASSERT_TRUE(adapter.Serialize(saved));

    // Entry point, and the opcodes it sends.
    struct SEntry
    {
        const char* name;
        // 0 is the test's own thread and 1 the second one. Entries that write files put the number
        // in the name, so the two threads do not write over each other.
        std::function<void(int thread)> call;
    };
    const std::vector<SEntry> entries = {
        {"program name (effGetProgramNameIndexed)", [&](int) { adapter.GetPresets().GetItem(1).GetName(); }},
        {"program change (effSetProgram)", [&](int t) { adapter.GetPresets().GetItem(t).Load(); }},
        {"state save (effGetProgram, effGetProgramName)",
         [&](int) {
             // A local object for each call, so the threads share the adapter but not the state
             // they write into.
             Orrin::Serialization::CMemDataObject state;
             adapter.Serialize(state);
         }},
        {"state restore (effSetProgram, effSetProgramName)", [&](int) { adapter.DeSerialize(saved); }},
        {"program file save (effGetProgram, effGetProgramName)",
         [&](int t) { File().SaveFile(Path(("p" + std::to_string(t) + ".fxp").c_str()).c_str()); }},
        {"bank file save (effGetProgram, effSetProgram, effGetProgramName)",
         [&](int t) { File().SaveFile(Path(("b" + std::to_string(t) + ".fxb").c_str()).c_str()); }},
        {"program file load (effSetProgramName)", [&](int) { File().LoadFile(Path("start.fxp").c_str()); }},
        {"bank file load (effSetProgram, effSetProgramName)", [&](int) { File().LoadFile(Path("start.fxb").c_str()); }},
        {"set-up (effMainsChanged, effSetSampleRate, effSetBlockSize, effSetSpeakerArrangement)",
         [&](int t) { adapter.GetProcessor().Setup(Orrin::Audio::Plugin::AudioProcessorSetup{}, 44100.0 + t); }},
        {"stop (effMainsChanged)", [&](int) { adapter.GetProcessor().StopProcessing(); }},
        {"start (effMainsChanged)", [&](int) { adapter.GetProcessor().StartProcessing(); }},
        // Bypass and tail are also the audio thread's: only the main thread's
        // calls pass the gate.
        {"bypass switched on the main thread (effSetBypass)",
         [&](int t) {
             // Thread 0 runs on the test's main thread; on thread 1 this entry does nothing.
             if (t == 0)
                 adapter.GetProcessor().SetBypass(!adapter.GetProcessor().IsBypassed());
         }},
        {"tail asked on the main thread (effGetTailSize)",
         [&](int t) {
             if (t == 0)
                 adapter.GetProcessor().GetTailSize();
         }},
        {"editor idle (effEditIdle)",
         [&](int) {
             // Without an editor there is nothing to call, and the entry does nothing.
             if (auto* editor = adapter.GetEditorAdapter())
                 editor->Idle();
         }},
    };

    // Starts the count after the single-threaded preparation.
    Control().overlappingCalls = 0;
    constexpr int kRounds = 1000;
    // Thread 0 walks the 14 entries forwards and thread 1 backwards, so in round 0 the first meets
    // the last. Different entries then run against each other, not just each entry against itself.
    auto drive = [&](int thread) {
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < entries.size(); ++i)
                entries[thread == 0 ? i : entries.size() - 1 - i].call(thread);
    };
    std::thread other(drive, 1);
    drive(0);
    // Joined before the counter is read, and before the locals that the entries hold by reference
    // go away.
    other.join();
    std::printf("[ figures  ] overlapping calls in %d rounds of %zu entry points on two threads: %d\n", kRounds,
                entries.size(), Control().overlappingCalls);
    EXPECT_EQ(Control().overlappingCalls, 0);
}
