// ".vstpreset" files: the saved layout, states back in the order that keeps
// a separate controller in step, other classes and damaged files refused
// without calling the plug-in, the file types and the default folder.
#include "hosting/vst3/vst3_preset_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "tests/hosting/vst3/vst3_plugin_fakes.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"

namespace {

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::CVST3PresetFile;
using Orrin::Audio::VST3Host::FUID;
namespace Format = Orrin::Audio::VST3Host::VST3PresetFormat;
namespace fs = std::filesystem;

// Reads until a call fails or delivers no bytes. The small slice forces several reads: the 15
// bytes of "component state" arrive as 7, 7 and 1. A stream that ran on past its own chunk would
// show up as extra text in the log.
std::string ReadAll(IBStream* stream)
{
    std::string bytes;
    char slice[7];
    int32 read = 0;
    while (stream->read(slice, sizeof(slice), &read) == kResultOk && read > 0)
        bytes.append(slice, static_cast<size_t>(read));
    return bytes;
}

// The stream's write takes a pointer to non-const data, hence the cast.
bool WriteAll(IBStream* stream, const std::string& bytes)
{
    int32 written = 0;
    return stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written) == kResultOk;
}

// A component whose state the test chooses and which logs each state it is handed. It writes to
// the same log as the controller, so one list shows the order of calls across both objects.
class CStatefulComponent : public CFakeAudioPlugin
{
public:
    explicit CStatefulComponent(std::vector<std::string>& log) : m_log(log) {}
    std::string state = "component state";
    bool refuseGet = false;
    bool refuseSet = false;
    tresult getState(IBStream* stream) override
    {
        // When refusing, it returns before anything is written, so the stream stays empty.
        return !refuseGet && WriteAll(stream, state) ? kResultOk : kResultFalse;
    }
    tresult setState(IBStream* stream) override
    {
        // Logged before the refusal is decided, so a refused call still leaves its line.
        m_log.push_back("component setState " + ReadAll(stream));
        return refuseSet ? kResultFalse : kResultOk;
    }

private:
    std::vector<std::string>& m_log;
};

// Logs its own state and the component's state under different names, so a test can tell which of
// the two calls brought which bytes.
class CStatefulController : public CFakeController
{
public:
    explicit CStatefulController(std::vector<std::string>& log) : m_log(log) {}
    std::string state = "controller state";
    bool refuseGet = false;
    tresult getState(IBStream* stream) override
    {
        return !refuseGet && WriteAll(stream, state) ? kResultOk : kResultFalse;
    }
    tresult setState(IBStream* stream) override
    {
        m_log.push_back("controller setState " + ReadAll(stream));
        return kResultOk;
    }
    tresult setComponentState(IBStream* stream) override
    {
        m_log.push_back("controller setComponentState " + ReadAll(stream));
        return kResultOk;
    }

private:
    std::vector<std::string>& m_log;
};

// Four different words, so a swapped word or byte order would show in the 32 digits of the saved
// header.
const FUID kClass(0x01234567, 0x89ABCDEF, 0x0F1E2D3C, 0x4B5A6978);
const FUID kOtherClass(0x11111111, 0x22222222, 0x33333333, 0x44444444);

class VST3PresetFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process ID and the test name keep runs side by side out of each other's folders.
        m_folder = fs::temp_directory_path() /
                   ("orrin_vstpreset_" + std::to_string(::getpid()) + "_" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an aborted run with the same process ID may have left; one test counts the
        // files in this folder.
        fs::remove_all(m_folder);
        fs::create_directories(m_folder);
    }
    void TearDown() override { fs::remove_all(m_folder); }

    std::string Path(const char* name) const { return (m_folder / name).string(); }
    static std::string Bytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static void Put(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Copies the bytes because values in the file need not be aligned: with the default states the
    // chunk list starts at offset 79. Numbers are read in the byte order of the machine.
    template <typename T>
    static T At(const std::string& bytes, size_t offset)
    {
        T value{};
        std::memcpy(&value, bytes.data() + offset, sizeof(T));
        return value;
    }
    template <typename T>
    static void SetAt(std::string& bytes, size_t offset, T value)
    {
        std::memcpy(bytes.data() + offset, &value, sizeof(T));
    }

    // Has to be declared before the two fakes, which are initialised in declaration order and keep
    // a reference to it.
    std::vector<std::string> log;
    CStatefulComponent component{log};
    CStatefulController controller{log};

private:
    fs::path m_folder;
};

TEST_F(VST3PresetFileTest, SavedLayoutHoldsBothStatesUnderTheClassID)
{
    CVST3PresetFile file(kClass, &component, &controller);
    ASSERT_TRUE(file.SaveFile(Path("a.vstpreset").c_str()));
    const std::string bytes = Bytes(Path("a.vstpreset"));
    const std::string componentState = "component state";
    const std::string controllerState = "controller state";
    // A header of 48 bytes, states of 15 and 16, then 8 for the list's mark and count and 20 for
    // each of two entries: 127 bytes in all.
    ASSERT_EQ(bytes.size(), 48 + componentState.size() + controllerState.size() + 8 + 2 * 20);
    EXPECT_EQ(bytes.substr(0, 4), "VST3");
    EXPECT_EQ(At<int32_t>(bytes, 4), 1);
    EXPECT_EQ(bytes.substr(8, 32), "0123456789ABCDEF0F1E2D3C4B5A6978");
    // The list follows the states directly: 48 + 15 + 16 = 79.
    const int64_t list = At<int64_t>(bytes, offsetof(Format::Header, listOffset));
    EXPECT_EQ(list, static_cast<int64_t>(48 + componentState.size() + controllerState.size()));
    EXPECT_EQ(bytes.substr(48, componentState.size()), componentState);
    EXPECT_EQ(bytes.substr(list, 4), "List");
    EXPECT_EQ(At<int32_t>(bytes, list + 4), 2);
    // An entry is a four-character ID, an 8-byte offset and an 8-byte size. The first starts at
    // list + 8, the second 20 bytes later at list + 28.
    EXPECT_EQ(bytes.substr(list + 8, 4), "Comp");
    EXPECT_EQ(At<int64_t>(bytes, list + 12), 48);
    EXPECT_EQ(At<int64_t>(bytes, list + 20), static_cast<int64_t>(componentState.size()));
    EXPECT_EQ(bytes.substr(list + 28, 4), "Cont");
    // The controller's state begins where the component's ends: 48 + 15 = 63.
    EXPECT_EQ(At<int64_t>(bytes, list + 32), static_cast<int64_t>(48 + componentState.size()));
    EXPECT_EQ(At<int64_t>(bytes, list + 40), static_cast<int64_t>(controllerState.size()));
    // Only the calls that set a state are logged, so an empty log shows that saving changes
    // nothing in the plug-in.
    EXPECT_TRUE(log.empty());
}

TEST_F(VST3PresetFileTest, SaveThenLoadRestoresComponentAndControllerInStep)
{
    CVST3PresetFile file(kClass, &component, &controller);
    ASSERT_TRUE(file.SaveFile(Path("a.vstpreset").c_str()));
    // Changed after the save, so the old texts in the log can only have come from the file.
    component.state = "changed";
    controller.state = "changed too";
    ASSERT_TRUE(file.LoadFile(Path("a.vstpreset").c_str()));
    // The controller first receives the component's state and then its own. In the other order the
    // component's state could overwrite what the controller had just restored.
    EXPECT_EQ(log, (std::vector<std::string>{"component setState component state",
                                             "controller setComponentState component state",
                                             "controller setState controller state"}));

    // A controller that refuses its state is left out of the file.
    log.clear();
    controller.refuseGet = true;
    // The save still succeeds. Only the component's state is required, so the log below has no
    // "controller setState" line.
    ASSERT_TRUE(file.SaveFile(Path("b.vstpreset").c_str()));
    ASSERT_TRUE(file.LoadFile(Path("b.vstpreset").c_str()));
    EXPECT_EQ(log, (std::vector<std::string>{"component setState changed", "controller setComponentState changed"}));
}

TEST_F(VST3PresetFileTest, WithoutAControllerOnlyTheComponentStateTravels)
{
    CVST3PresetFile file(kClass, &component, nullptr);
    ASSERT_TRUE(file.SaveFile(Path("a.vstpreset").c_str()));
    const std::string bytes = Bytes(Path("a.vstpreset"));
    // Offset 40 of the header holds the position of the list, and the count follows its
    // four-character mark.
    EXPECT_EQ(At<int32_t>(bytes, At<int64_t>(bytes, 40) + 4), 1);
    ASSERT_TRUE(file.LoadFile(Path("a.vstpreset").c_str()));
    EXPECT_EQ(log, (std::vector<std::string>{"component setState component state"}));
}

TEST_F(VST3PresetFileTest, RefusalsAnotherClassAndAClearedPluginAnswerFalse)
{
    CVST3PresetFile file(kClass, &component, &controller);
    ASSERT_TRUE(file.SaveFile(Path("a.vstpreset").c_str()));

    // Same plug-in objects but another class ID: the ID in the header alone decides, before a
    // state is handed over.
    CVST3PresetFile other(kOtherClass, &component, &controller);
    EXPECT_FALSE(other.LoadFile(Path("a.vstpreset").c_str()));
    EXPECT_TRUE(log.empty());

    component.refuseSet = true;
    EXPECT_FALSE(file.LoadFile(Path("a.vstpreset").c_str()));
    EXPECT_EQ(log.size(), 1u); // the controller was not reached
    component.refuseSet = false;

    // A refused save leaves the file it was saving over byte for byte, and
    // nothing beside it.
    std::ifstream saved(Path("a.vstpreset"), std::ios::binary);
    const std::string before{std::istreambuf_iterator<char>(saved), std::istreambuf_iterator<char>()};
    saved.close();
    // The refusal is tried both on a new name and on an existing file, since both must leave the
    // folder as it was.
    component.refuseGet = true;
    EXPECT_FALSE(file.SaveFile(Path("refused.vstpreset").c_str()));
    EXPECT_FALSE(file.SaveFile(Path("a.vstpreset").c_str()));
    component.refuseGet = false;
    std::ifstream after(Path("a.vstpreset"), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()), before);
    // The one entry is a.vstpreset itself, so neither refused.vstpreset nor a temporary file has
    // stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::path(Path("a.vstpreset")).parent_path()),
                            fs::directory_iterator()),
              1);
    // Saving does not create a missing parent folder.
    EXPECT_FALSE(file.SaveFile(Path("missing/folder.vstpreset").c_str()));
    EXPECT_FALSE(file.LoadFile(Path("none.vstpreset").c_str()));

    // Drops the line left by the refused setState above, so that the check at the end sees only
    // calls made after ClearPlugin.
    log.clear();
    // After this the file object no longer reaches the component or controller. Loading a good
    // file and saving both answer false, and the save creates no file.
    file.ClearPlugin();
    EXPECT_FALSE(file.LoadFile(Path("a.vstpreset").c_str()));
    EXPECT_FALSE(file.SaveFile(Path("c.vstpreset").c_str()));
    EXPECT_FALSE(fs::exists(Path("c.vstpreset")));
    EXPECT_TRUE(log.empty());
}

TEST_F(VST3PresetFileTest, DamagedFilesAreRefusedWithoutCallingThePlugin)
{
    CVST3PresetFile file(kClass, &component, &controller);
    ASSERT_TRUE(file.SaveFile(Path("good.vstpreset").c_str()));
    const std::string good = Bytes(Path("good.vstpreset"));
    // Offset 79 with the default states; the first entry then starts at 87.
    const size_t list = static_cast<size_t>(At<int64_t>(good, 40));
    const size_t firstEntry = list + 8;

    // Each damage works on a fresh copy of the good bytes, so a case contains only its own change.
    struct Case
    {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    // In the first entry, +4 is the chunk's offset and +12 its size. A count of 3 needs 79 + 8 +
    // 60 = 147 bytes where the file has 127, and a chunk at 48 with a size of 127 would end at
    // 175. A file cut to 40 bytes still has its class ID but lacks the list offset.
    const Case cases[] = {
        {"empty", [](std::string& b) { b.clear(); }},
        {"truncated header", [](std::string& b) { b.resize(40); }},
        {"truncated list", [](std::string& b) { b.resize(b.size() - 1); }},
        {"other magic", [](std::string& b) { b[3] = '2'; }},
        {"version 0", [](std::string& b) { SetAt<int32_t>(b, 4, 0); }},
        {"class text not hexadecimal", [](std::string& b) { b[20] = 'G'; }},
        {"list before the data", [](std::string& b) { SetAt<int64_t>(b, 40, 8); }},
        {"list past the end", [&](std::string& b) { SetAt<int64_t>(b, 40, int64_t(b.size())); }},
        {"list offset negative", [](std::string& b) { SetAt<int64_t>(b, 40, -1); }},
        {"list magic", [&](std::string& b) { b[list] = 'l'; }},
        {"count past the end", [&](std::string& b) { SetAt<int32_t>(b, list + 4, 3); }},
        {"count huge", [&](std::string& b) { SetAt<int32_t>(b, list + 4, INT32_MAX); }},
        {"count negative", [&](std::string& b) { SetAt<int32_t>(b, list + 4, -1); }},
        {"chunk past the end", [&](std::string& b) { SetAt<int64_t>(b, firstEntry + 12, int64_t(b.size())); }},
        {"chunk offset negative", [&](std::string& b) { SetAt<int64_t>(b, firstEntry + 4, -8); }},
        {"chunk size negative", [&](std::string& b) { SetAt<int64_t>(b, firstEntry + 12, -1); }},
        {"chunk offset and size overflow",
         [&](std::string& b) {
             // The sum of 48 and INT64_MAX does not fit in 64 bits, so a check that simply adds
             // offset and size could be passed by a wrapped, negative end.
             SetAt<int64_t>(b, firstEntry + 4, 48);
             SetAt<int64_t>(b, firstEntry + 12, INT64_MAX);
         }},
        {"no component state", [&](std::string& b) { b[firstEntry] = 'X'; }},
    };
    for (const Case& c : cases)
    {
        std::string bytes = good;
        c.damage(bytes);
        Put(Path("bad.vstpreset"), bytes);
        EXPECT_FALSE(file.LoadFile(Path("bad.vstpreset").c_str())) << c.name;
        // The refusal has to come before the first call: a plug-in that had already taken one
        // state could not be put back.
        EXPECT_TRUE(log.empty()) << c.name;
        // Keeps a failing case from making the ones after it fail as well.
        log.clear();
    }
    // The undamaged bytes, written the same way to the same name, do load, so the refusals above
    // are due to the damage and not to the way the file was made.
    Put(Path("bad.vstpreset"), good);
    EXPECT_TRUE(file.LoadFile(Path("bad.vstpreset").c_str()));
}

TEST(VST3PresetFileFolderTest, TypesAndTheDefaultFolderOnBothSides)
{
    // A home folder of the test's own, so the result does not depend on which folders the user
    // has.
    const fs::path home = fs::temp_directory_path() / ("orrin_vst3_home_" + std::to_string(::getpid()));
    fs::remove_all(home);
    fs::create_directories(home / "Library" / "Audio");
    const char* saved = std::getenv("HOME");
    // Copied because setenv may invalidate the pointer from getenv. Afterwards that pointer only
    // tells whether HOME was set at all.
    const std::string previous = saved ? saved : "";
    ::setenv("HOME", home.c_str(), 1);
    {
        // File types and the default folder need no plug-in, so null pointers will do.
        CVST3PresetFile file(kClass, nullptr, nullptr);
        // Loader and saver are separate interfaces that both declare these methods, so each is
        // asked through its own type.
        const Orrin::DataModel::IFileLoader& loader = file;
        const Orrin::DataModel::IFileSaver& saver = file;
        EXPECT_STREQ(loader.GetFileTypes(), "*.vstpreset");
        EXPECT_STREQ(saver.GetFileTypes(), "*.vstpreset");
        // "Presets" does not exist yet, so the answer is its nearest existing parent.
        EXPECT_EQ(fs::path(loader.GetDefaultFolder()), home / "Library" / "Audio");
        EXPECT_STREQ(saver.GetDefaultFolder(), loader.GetDefaultFolder());
    }
    // Once the folder exists, a newly made file object answers with it.
    fs::create_directories(home / "Library" / "Audio" / "Presets");
    EXPECT_EQ(fs::path(CVST3PresetFile(kClass, nullptr, nullptr).GetDefaultFolder()),
              home / "Library" / "Audio" / "Presets");
    // An unset HOME is unset again rather than left as an empty text, which other code could read
    // differently.
    if (saved)
        ::setenv("HOME", previous.c_str(), 1);
    else
        ::unsetenv("HOME");
    fs::remove_all(home);
}

} // namespace
