// Plug-ins that lie about themselves and plug-in files that are not what they
// seem, loaded through the property loaders as a skin loads them and then
// driven as a host would. A case that could hang or kill its host runs in a
// process of its own (this binary, started again on the case), so that it
// is killed at a bound and fails, or fails alone; the others run here. Each
// case's time and memory growth, from the load to the end of its checks, are
// printed.
//
// Every case first loads an ordinary plug-in into a "slot" value; whatever
// the case does, that plug-in keeps working and other bundles still load.
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <algorithm>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <utf8.h>

#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "gui/native_window.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst/sanitize_utf8.h"
#include "platform/cocoa/driver.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/plugins/vst2_test_plugin_control.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "widgets/drop_down_dialog.h"

// Runs a table of plug-in cases through one sequence: prepare a control block or a bundle, load
// it, compare the message boxes, then drive the plug-in that loaded and run the case's checks. The
// one test plays two parts. Without a case named in the environment it starts the isolated cases
// as child processes and runs the others itself; with one named it runs that case alone. Control
// blocks and recorded boxes are shared by the whole process, so RunCase resets them first, and a
// check has to take the boxes it causes.
extern char** environ;

namespace {

using Orrin::Audio::Plugin::IAudioPlugin;
using Orrin::Audio::PluginHost::IAudioPluginPropertyValue;
using Orrin::DataModel::Objects::IDynamicPropertyValue;
using Orrin::DataModel::Objects::IDynamicPropertyValueLoader;
using PluginFilesTesting::CTempFolder;
using PluginFilesTesting::kVST2Bundles;
using PluginFilesTesting::kVST3Bundles;

// Class identifiers that MakeLoader hands to the object registry to create the loader a row names.
constexpr const char* kVSTLoader = "{E7787AC0-ACF0-4D05-835B-2B2873E09513}";
constexpr const char* kVST3Loader = "{5B0B1FE2-600B-465C-8475-406D0F298701}";
// CChild sets both of these for the process it starts. Finding the first one in the environment is
// what turns the test into a run of a single case.
constexpr const char* kCaseVariable = "ORRIN_HOSTILE_PLUGIN_CASE";
constexpr const char* kFolderVariable = "ORRIN_HOSTILE_PLUGIN_FOLDER";
// Far above what any case needs, even on a loaded machine under the
// sanitizers (the large-state cases take about a minute each under the thread
// sanitizer, four at once): only a hung case reaches it.
constexpr int kCaseBoundMilliseconds = 360000;

// The hostile modules' control blocks, reached through the module the loader
// will load (a module is loaded once per process).
VST2TestPlugin::CControl& VST2Control()
{
    // Opening a module that is already loaded gives the same one again, so this block is the one
    // the loaded plug-in reads. The handle is not closed, which keeps the module and the returned
    // reference in place for the rest of the process.
    void* module = ::dlopen((kVST2Bundles + "/Hostile.vst/Contents/MacOS/Hostile").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto control = reinterpret_cast<VST2TestPlugin::ControlProc>(::dlsym(module, "VST2TestPluginControl"));
    return *control();
}

VST3TestModule::CControl& VST3Control()
{
    void* module = ::dlopen((kVST3Bundles + "/Hostile.vst3/Contents/MacOS/Hostile").c_str(), RTLD_NOW | RTLD_LOCAL);
    auto control = reinterpret_cast<VST3TestModule::ControlProc>(::dlsym(module, "VST3TestModuleControl"));
    return *control();
}

const std::string kHostileVST2 = kVST2Bundles + "/Hostile.vst";
const std::string kHostileVST3 = kVST3Bundles + "/Hostile.vst3";

// A copy of the ordinary plug-in in the case's folder, named `name`.vst, with
// its executable replaced by what `replace` makes of the path.
std::string BundleWithExecutable(const std::string& folder, const char* name,
                                 const std::function<void(const std::string&)>& replace)
{
    const std::string bundle = folder + "/" + name + ".vst";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    // The property list is copied unchanged and still belongs to the Gain plug-in, which is why
    // the replacement goes to MacOS/Gain whatever the bundle is called. Messages show the bundle's
    // name, so each case can be told apart by it.
    std::filesystem::copy_file(kVST2Bundles + "/Gain.vst/Contents/Info.plist", bundle + "/Contents/Info.plist");
    replace(bundle + "/Contents/MacOS/Gain");
    return bundle;
}

// A copy of the ordinary plug-in whose Info.plist is what `replace` makes.
std::string BundleWithPropertyList(const std::string& folder, const char* name,
                                   const std::function<void(const std::string&)>& replace)
{
    const std::string bundle = folder + "/" + name + ".vst";
    std::filesystem::create_directories(bundle + "/Contents/MacOS");
    std::filesystem::copy_file(kVST2Bundles + "/Gain.vst/Contents/MacOS/Gain", bundle + "/Contents/MacOS/Gain");
    // Nothing exists at this path yet. The replacement may be a FIFO or a symbolic link, and
    // making either fails on a path already taken.
    replace(bundle + "/Contents/Info.plist");
    return bundle;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, closed at the end of the statement, so the bytes are in the file
    // when this returns. An existing file is cut to nothing first.
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    // Reads until the stream ends instead of asking for a size, because files under /proc report a
    // size of zero. A missing file gives an empty string.
    content << file.rdbuf();
    return content.str();
}

// A field of /proc/self/status, in kB.
long StatusKilobytes(const char* field)
{
    std::istringstream status(ReadFile("/proc/self/status"));
    // The field is given with its colon. For a line "VmRSS:   20480 kB" and the field "VmRSS:",
    // strtol skips the blanks, reads 20480 and stops at the unit. A field that is not there gives
    // 0.
    for (std::string line; std::getline(status, line);)
        if (line.rfind(field, 0) == 0)
            return std::strtol(line.c_str() + std::strlen(field), nullptr, 10);
    return 0;
}

void ExpectValidUTF8(const std::string& text)
{
    EXPECT_TRUE(utf8::is_valid(text.begin(), text.end())) << text;
}

// Sets the block up, runs a block and stops, saves and restores the state.
void Drive(IAudioPlugin& plugin)
{
    EXPECT_NE(plugin.GetProductInfo().GetName(), nullptr);
    Orrin::Audio::Plugin::IAudioProcessor& processor = plugin.GetAudioProcessor();
    Orrin::Audio::Plugin::AudioProcessorSetup setup;
    // Set-up promises blocks of up to 256 samples, and the block sent below has 64, so it is
    // within what was announced.
    setup.maximumBlockSize = 256;
    setup.inputChannels = 2;
    setup.outputChannels = 2;
    processor.Setup(setup, 48000.0);
    Orrin::Audio::Plugin::AudioProcessorData data;
    data.sampleCount = 64;
    processor.Process(data);
    // Processing is stopped before the state is saved, and the state saved is the one handed back.
    processor.StopProcessing();
    Orrin::Serialization::CMemDataObject state;
    // The results are not checked here, because some cases refuse to save. Their checks run after
    // this and look for the box that the refusal left.
    plugin.Serialize(state);
    plugin.DeSerialize(state);
}

IAudioPlugin* PluginOf(IDynamicPropertyValue* value)
{
    // A null value passes through: the cast of a null pointer is null, so a failed load gives null
    // here, as does a value that holds no plug-in.
    auto* audio = dynamic_cast<IAudioPluginPropertyValue*>(value);
    return audio && audio->GetPlugin() ? audio->GetPlugin()->GetValue() : nullptr;
}

// One row of the table. Rows are filled in member order, so a field added in the middle shifts
// every row, while one added at the end with a default, like loadStackBytes, can be left out.
struct SCase
{
    // Also the key by which a child process finds its row. The first match is run, so names have
    // to be unique.
    const char* name;
    // Runs in a process of its own.
    bool isolated;
    const char* loader;
    // Sets the hostile module's answers or makes the file in the folder;
    // answers the path to load.
    std::function<std::string(const std::string& folder)> prepare;
    // Whether the load must give a value. This is independent of the boxes: ShellRepeatingAnID
    // loads and still shows one.
    bool loads;
    // The message boxes shown, in order: a text each must contain.
    std::vector<std::string> boxes;
    // More checks on the loaded plug-in and its value, after it was driven.
    std::function<void(IAudioPlugin&, IDynamicPropertyValue&)> check;
    // The load runs on a thread of this stack size (0: this thread).
    size_t loadStackBytes = 0;
};

// The ordinary plug-in's library with `count` program headers: its own, then
// empty ones, in a table appended to the file.
void WriteLibraryWithProgramHeaders(const std::string& path, int count)
{
    std::string bytes = ReadFile(kVST2Bundles + "/Gain.vst/Contents/MacOS/Gain");
    Elf64_Ehdr header{};
    // Copied out instead of read in place, since the bytes of a string need not be aligned for the
    // header.
    std::memcpy(&header, bytes.data(), sizeof(header));
    std::string table = bytes.substr(header.e_phoff, size_t{header.e_phnum} * sizeof(Elf64_Phdr));
    // The added entries are all zero, and type zero is PT_NULL, an entry a loader skips. The real
    // segments at the front stay described as before.
    table.resize(static_cast<size_t>(count) * sizeof(Elf64_Phdr), '\0');
    // Rounds the file's length up to the alignment of a program header, so the table starts on a
    // proper boundary. With an alignment of 8, a length of 8195 becomes (8195 + 7) / 8 * 8 = 8200.
    bytes.resize((bytes.size() + alignof(Elf64_Phdr) - 1) / alignof(Elf64_Phdr) * alignof(Elf64_Phdr), '\0');
    header.e_phoff = bytes.size();
    // The field is 16 bits wide, so 65535 is the largest count it can carry.
    header.e_phnum = static_cast<Elf64_Half>(count);
    std::memcpy(bytes.data(), &header, sizeof(header));
    WriteFile(path, bytes + table);
}

// A program file ("FxCk" of no parameters or "FPCh" of an empty chunk)
// whose 28-byte name field is all 0xFF.
std::string ProgramFileNamedFF(const std::string& kind)
{
    // The lengths are given because the fields contain zero bytes, at which a plain literal would
    // end. Header, fixed fields and name come to 16 + 12 + 28 = 56 bytes, and the chunk size makes
    // it 60 for "FPCh".
    std::string bytes = std::string("CcnK") + std::string(4, '\0') + kind + std::string("\0\0\0\1", 4);
    bytes += std::string(12, '\0'); // ID, version, parameter count
    // The byte 0xFF does not occur in valid UTF-8, and with all 28 bytes set the field has no
    // terminator either.
    bytes += std::string(28, '\xff');
    if (kind == "FPCh")
        bytes += std::string(4, '\0'); // chunk size
    return bytes;
}

// The last dispatcher call of the opcode the hostile plug-in logged, or null.
const VST2TestPlugin::CCall* LastDispatch(int32_t opcode)
{
    const VST2TestPlugin::CControl& c = VST2Control();
    // Walks back from the newest entry. The count is capped at the array's size, so a larger count
    // does not lead past its end. Clear the log first when null has to mean "not called since".
    for (int i = std::min(c.logCount, VST2TestPlugin::kMaxLogEntries) - 1; i >= 0; --i)
        if (c.log[i].kind == VST2TestPlugin::CallKind::Dispatcher && c.log[i].opcode == opcode)
            return &c.log[i];
    return nullptr;
}

// A set-up stopped the plug-in, saying why, before any block reached it.
void ExpectStoppedSaying(const std::string& text)
{
    // Runs after Drive, which has already asked for a set-up and a block, so the box comes from
    // that set-up and a process count of zero shows that the block was held back.
    const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find(text), std::string::npos) << boxes[0].text;
    EXPECT_EQ(VST2Control().processCount, 0);
}

// Takes the boxes shown; each must contain `text`, and there must be `count`.
void ExpectBoxesSaying(size_t count, const std::string& text)
{
    // Taking the boxes empties the record, so a second call sees just what was shown since the
    // first. A failed count ends this helper and not the check that called it.
    const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
    ASSERT_EQ(boxes.size(), count);
    for (const auto& box : boxes)
        EXPECT_NE(box.text.find(text), std::string::npos) << box.text;
}

// An oversampling change on a copy of the value, as the host makes it: the
// copy keeps sharing the running plug-in, with the reason left for the
// message, when the plug-in's state cannot be carried over.
void ExpectOversamplingChangeRefused(IDynamicPropertyValue& value)
{
    IAudioPlugin* running = PluginOf(&value);
    std::unique_ptr<IDynamicPropertyValue> copy(value.Clone());
    auto* reloaded = dynamic_cast<IAudioPluginPropertyValue*>(copy.get());
    ASSERT_NE(reloaded, nullptr);
    // Clears any reason left by an earlier load, so that the one taken below must come from this
    // change.
    Orrin::Audio::PluginHost::SetPluginLoadFailure(nullptr);
    reloaded->SetOversampling(2.0, reloaded->GetOversamplingQuality());
    // The same pointer as before means that the copy neither reloaded the plug-in nor lost it.
    EXPECT_EQ(PluginOf(copy.get()), running);
    EXPECT_NE(Orrin::Audio::PluginHost::TakePluginLoadFailure().find("state could not be saved"), std::string::npos);
}

// A preset file saved over an older one: refused, with the old bytes kept.
void ExpectPresetSaveKeepsThePreviousFile(IAudioPlugin& plugin, const char* name)
{
    CTempFolder folder;
    const std::string path = folder / name;
    // Short, known content: a save that truncated the file before it was refused would show as a
    // difference.
    WriteFile(path, "the previous save");
    EXPECT_FALSE(plugin.GetPresetSaver()->Save(path.c_str()));
    // Not printed when it differs: the new file may be hundreds of MiB.
    EXPECT_TRUE(ReadFile(path) == "the previous save");
}

// The opening paragraph of a refusal. Rows that test the reason as well append a blank line and
// the expected sentence.
const std::string kVST2Error = "Please check that this is a compatible 64-bit Intel VST plug-in.";
const std::string kVST3Error = "Please check that this is a compatible 64-bit Intel VST3 plug-in.";

// Building the table changes nothing: the control blocks are touched when a row's prepare function
// runs, in the process that does the load. That lets the parent and a child each build the whole
// table. Settings belong in prepare and not in the code around it, because RunCase resets the
// blocks just before calling it.
std::vector<SCase> Cases()
{
    using namespace VST2TestPlugin;
    return {
        // Faults mended.
        {"EndlessShell", true, kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.isShell = true;
             c.plugCategory = kPlugCategShell;
             c.shellCount = 1;
             c.shellIDs[0] = 0x41414141;
             c.shellNames[0].Set("First");
             // The list has one ordinary entry and then goes on without end, so the loader's own
             // limit of 4096 is what stops it.
             c.shellAfterList = kShellEndless;
             return kHostileVST2;
         },
         false, {"lists more than 4096 plug-ins"}, {}},
        {"ShellRepeatingAnID", true, kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.isShell = true;
             c.plugCategory = kPlugCategShell;
             c.shellCount = 1;
             c.shellIDs[0] = 0x41414141;
             c.shellNames[0].Set("Again");
             // After its one entry the shell gives the same ID again. 0x41414141 is 1094795585 in
             // decimal, the number expected in the box, and the plug-in still loads under its
             // listed name.
             c.shellAfterList = kShellRepeats;
             return kHostileVST2;
         },
         true, {"lists the plug-in 1094795585 twice"},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) { EXPECT_STREQ(plugin.GetProductInfo().GetName(), "Again"); }},
        {"HostCalledFromTheEntry", true, kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             // The plug-in calls back before its entry has returned, when the host has no effect
             // object yet to tie the call to. The answers it noted then are compared below.
             c.callHostFromEntry = true;
             c.entryResvd1 = 0x10;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue&) {
             EXPECT_EQ(VST2Control().entryHostAnswers[0], 2400);
             EXPECT_EQ(VST2Control().entryHostAnswers[1], 44100);
             EXPECT_EQ(VST2Control().entryHostAnswers[2], 0);
         }},
        {"MostInputsAnInt32Holds", true, kVSTLoader,
         [](const std::string&) {
             // Adding the two outputs to this count would overflow a 32-bit sum. The expected
             // message quotes both counts as the plug-in gave them.
             VST2Control().numInputs = INT32_MAX;
             return kHostileVST2;
         },
         false, {kVST2Error + "\n\nThe plug-in has 2147483647 inputs and 2 outputs; at most 64 of each are supported."},
         {}},
        {"HundredThousandOutputs", true, kVSTLoader,
         [](const std::string&) {
             VST2Control().numOutputs = 100000;
             return kHostileVST2;
         },
         false, {"The plug-in has 2 inputs and 100000 outputs"}, {}},
        {"ProgramStateFromElsewhere", true, kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.numPrograms = 2;
             c.trustsProgramCalls = true;
             // Five bytes: two letters, two bytes that are invalid in UTF-8, and the terminator.
             c.programNames[0].SetBytes("ab\xff\xfe", 5);
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) {
             Orrin::Serialization::CMemDataObject saved;
             plugin.Serialize(saved);
             char* name = nullptr;
             ASSERT_TRUE(saved.ReadString("programName", name));
             ExpectValidUTF8(name);
             // ReadString allocates the text with new[] and leaves it to the caller, here and
             // again below.
             delete[] name;

             int32_t id = 0;
             // The hand-made state borrows the real ID, so that it is taken as a state of this
             // very plug-in and its odd fields get read.
             saved.ReadInt32("uniqueID", id);
             Orrin::Serialization::CMemDataObject state;
             state.WriteInt32("version", 2);
             state.WriteBool("bypassed", false);
             state.WriteInt32("uniqueID", id);
             // Far outside the plug-in's two programs, whose numbers are 0 and 1.
             state.WriteInt32("programNumber", 99);
             // 20 ASCII bytes, then two-byte characters across the cut.
             state.WriteString("programName", "abcdefghijklmnopqrs\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 and more");
             plugin.DeSerialize(state);
             Orrin::Serialization::CMemDataObject again;
             plugin.Serialize(again);
             ASSERT_TRUE(again.ReadString("programName", name));
             // Nineteen letters and two characters of two bytes make 23 bytes. A third character
             // would take bytes 24 and 25, so a cut after 24 bytes would split it; the expected
             // name ends before it, as whole characters.
             EXPECT_STREQ(name, "abcdefghijklmnopqrs\xc3\xa9\xc3\xa9");
             delete[] name;
         }},
        {"PropertyListIsAFIFO", true, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithPropertyList(folder, "Fifo", [](const std::string& path) {
                 // Opening a FIFO for reading waits until somebody opens it for writing, and
                 // nobody does here. A loader that simply opened the list would hang, hence the
                 // separate process.
                 EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             });
         },
         false, {"Could not load \"Fifo\""}, {}},
        {"PropertyListLinksToDevZero", true, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithPropertyList(folder, "Zero", [](const std::string& path) {
                 // Reading /dev/zero never reaches an end, so reading the whole list would use up
                 // memory. The link itself looks like an ordinary entry in the bundle.
                 std::filesystem::create_symlink("/dev/zero", path);
             });
         },
         false, {"Could not load \"Zero\""}, {}},
        {"TruncatedLibrary", true, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Truncated", [](const std::string& path) {
                 // The program headers survive and still describe segments beyond the new end of
                 // the file. Touching a mapped page past the end raises a signal that kills the
                 // process, so this case has one of its own.
                 const std::string bytes = ReadFile(kVST2Bundles + "/Gain.vst/Contents/MacOS/Gain");
                 // The headers whole, most of the segments gone.
                 WriteFile(path, bytes.substr(0, 8192));
             });
         },
         false, {"Could not load \"Truncated\""}, {}},
        {"VST3BusesWithoutEndAcceptingEverything", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().audioBuses = 1000000;
             // The plug-in agrees to whatever arrangement it is offered, so its refusals cannot be
             // what limits the buses. The load and Drive must still end, without a box.
             VST3Control().acceptsEveryArrangement = true;
             return kHostileVST3;
         },
         true, {}, {}},
        {"VST3BusOfABillionChannels", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().busChannels = 1000000000;
             return kHostileVST3;
         },
         false, {kVST3Error + "\n\nThe plug-in has 1000000000 channels on a side; at most 64 are supported."}, {}},
        {"VST3BillionParameters", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().parameterCount = 1000000000;
             return kHostileVST3;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) {
             // The billion is cut down to 65536 parameters; unlike too many channels, it does not
             // make the load fail.
             EXPECT_EQ(plugin.GetAudioProcessor().GetParams().GetCount(), 65536);
         }},
        {"VST3StateOfAGibibyte", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().stateBytes = int64_t(1) << 30;
             return kHostileVST3;
         },
         true, {},
         // Drive's save was refused, with its box.
         [](IAudioPlugin&, IDynamicPropertyValue&) { ExpectBoxesSaying(1, "states above 256 MiB are not saved"); }},
        {"VST3StateOf40MiBWrittenWithoutLooking", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().stateBytes = int64_t{40} << 20;
             VST3Control().ignoresWriteResults = true;
             return kHostileVST3;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) {
             Orrin::Serialization::CMemDataObject state;
             EXPECT_TRUE(plugin.Serialize(state));
             // Drive has already restored a state once, so the count is cleared to measure this
             // restore alone. At 40 MiB the state is below the 256 MiB limit and must come back
             // whole.
             VST3Control().receivedStateBytes = 0;
             EXPECT_TRUE(plugin.DeSerialize(state));
             std::printf("[ figures  ] a 40 MiB VST 3 state comes back as %lld bytes\n",
                         static_cast<long long>(VST3Control().receivedStateBytes));
             EXPECT_EQ(VST3Control().receivedStateBytes, int64_t{40} << 20);
         }},
        {"VST3StateOf300MiBWrittenWithoutLooking", true, kVST3Loader,
         [](const std::string&) {
             VST3Control().stateBytes = int64_t{300} << 20;
             // The plug-in goes on writing whatever its writes return, so the save has to be
             // judged a failure on the host's side and not by the plug-in's answer.
             VST3Control().ignoresWriteResults = true;
             return kHostileVST3;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue& value) {
             // Drive's save was refused already; so are the value's and a
             // preset file's, each with its box.
             ExpectBoxesSaying(1, "is larger than 256 MiB; states above 256 MiB are not saved");
             Orrin::Serialization::CMemDataObject state;
             EXPECT_FALSE(value.Serialize(state));
             ExpectBoxesSaying(1, "states above 256 MiB are not saved, and the previous save is kept");
             ExpectPresetSaveKeepsThePreviousFile(plugin, "state.vstpreset");
             ExpectBoxesSaying(1, "states above 256 MiB are not saved");
             // Emptied so that the loop below looks just at the calls made during the oversampling
             // change; Drive made calls of its own before.
             VST3Control().logCount = 0;
             ExpectOversamplingChangeRefused(value);
             ExpectBoxesSaying(1, "states above 256 MiB are not saved");
             // The running plug-in was handed no state.
             for (int i = 0; i < VST3Control().logCount; ++i)
                 EXPECT_EQ(std::strstr(VST3Control().log[i], "setState"), nullptr) << VST3Control().log[i];
         }},
        {"VST2ChunkOf300MiB", true, kVSTLoader,
         [](const std::string&) {
             // Chunk support has to be announced in the flags, added here to those already set, or
             // the plug-in's state would not be asked for as a chunk.
             VST2Control().flags |= effFlagsProgramChunks;
             VST2Control().mappedChunkBytes = int64_t{300} << 20;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue& value) {
             // The first box comes from Drive's save. Each later step takes its own box at once,
             // so a step that shows none or two fails where it happens.
             ExpectBoxesSaying(1, "is 300 MiB; states above 256 MiB are not saved");
             // A program file and a bank file are refused as the state is.
             ExpectPresetSaveKeepsThePreviousFile(plugin, "state.fxp");
             ExpectBoxesSaying(1, "is 300 MiB; states above 256 MiB are not saved");
             ExpectPresetSaveKeepsThePreviousFile(plugin, "state.fxb");
             ExpectBoxesSaying(1, "is 300 MiB; states above 256 MiB are not saved");
             // Without this the two searches below could find calls from before the oversampling
             // change.
             VST2Control().clearLog();
             ExpectOversamplingChangeRefused(value);
             ExpectBoxesSaying(1, "is 300 MiB; states above 256 MiB are not saved");
             // The running plug-in was handed no state, and was not closed.
             EXPECT_EQ(LastDispatch(effSetChunk), nullptr);
             EXPECT_EQ(LastDispatch(effClose), nullptr);
         }},

        {"ChannelsGrowWhenStarted", true, kVSTLoader,
         [](const std::string&) {
             // The plug-in loads with ordinary counts and reports the larger one once started, so
             // the limit checked at load is not enough; the box comes from the set-up in Drive.
             VST2Control().grownInputs = INT32_MAX;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue&) {
             ExpectStoppedSaying("The plug-in has 2147483647 inputs and 2 outputs; at most 64 of each");
         }},
        {"HundredThousandOutputsWhenStarted", true, kVSTLoader,
         [](const std::string&) {
             VST2Control().grownOutputs = 100000;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue&) {
             ExpectStoppedSaying("The plug-in has 2 inputs and 100000 outputs");
         }},
        {"VST3BusesReportingMoreSpeakersThanChannels", false, kVST3Loader,
         [](const std::string&) {
             VST3TestModule::CControl& c = VST3Control();
             c.audioBuses = 64;
             c.busChannels = 1;
             c.acceptsEveryArrangement = true;
             // An arrangement has one bit for each speaker, so this claims 64 speakers on a bus of
             // one channel. Over 64 buses that is 4096 speakers against 64 channels, and the block
             // has to be sized by the channels.
             c.reportedArrangement = ~uint64_t{0};
             return kHostileVST3;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue&) {
             for (int64_t channels : VST3Control().processedChannels)
             {
                 EXPECT_GT(channels, 0);
                 EXPECT_LE(channels, 64);
             }
         }},
        {"LibraryMissingASymbol", true, kVSTLoader, [](const std::string&) { return kVST2Bundles + "/Unresolved.vst"; },
         false, {"undefined symbol: OrrinTestPluginFunctionDefinedNowhere"}, {}},
        {"LibraryOf65535ProgramHeadersOnASmallStack", true, kVSTLoader,
         [](const std::string& folder) {
             // At 56 bytes a header the table takes 65535 * 56 = 3669960 bytes, about 3.5 MiB,
             // while the load runs on a stack of 1 MiB. A copy of the table on the stack would not
             // fit.
             return BundleWithExecutable(folder, "Headers",
                                         [](const std::string& path) { WriteLibraryWithProgramHeaders(path, 65535); });
         },
         false, {"Could not load \"Headers\""}, {}, size_t{1} << 20},
        {"VST2ChunkOfAGibibyte", true, kVSTLoader,
         [](const std::string&) {
             VST2Control().flags |= effFlagsProgramChunks;
             VST2Control().mappedChunkBytes = int64_t{1} << 30;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue& value) {
             // Drive's save was refused already; so is the value's.
             Orrin::Serialization::CMemDataObject state;
             EXPECT_FALSE(value.Serialize(state));
             const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
             ASSERT_EQ(boxes.size(), 2u);
             for (const auto& box : boxes)
                 EXPECT_NE(box.text.find("is 1024 MiB; states above 256 MiB are not saved"), std::string::npos)
                     << box.text;
         }},
        {"VST2ChunkOf64MiBSavedAsADocument", true, kVSTLoader,
         [](const std::string&) {
             VST2Control().flags |= effFlagsProgramChunks;
             VST2Control().mappedChunkBytes = int64_t{64} << 20;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue& value) {
             // The chunk's pages are the plug-in's (and untouched here): what
             // grows is the save's own copies.
             CTempFolder folder;
             // Writing 5 sets the recorded peak back to the present size, so VmHWM below covers
             // this save and not the load before it. The growth that RunCase prints for this case
             // is then a peak from here on too.
             WriteFile("/proc/self/clear_refs", "5");
             const long before = StatusKilobytes("VmRSS:");
             {
                 Orrin::Serialization::CXmlDataObject document("state");
                 EXPECT_TRUE(value.Serialize(document));
                 EXPECT_TRUE(document.SaveToFile((folder / "state.xml").c_str()));
             }
             // Both figures are in kB, and 64 MiB is 65536 kB. A peak 196608 kB above the start
             // gives 3.00 copies. The document is gone by now, but the peak still includes it.
             const double copies = (StatusKilobytes("VmHWM:") - before) / double(64 * 1024);
             std::printf("[ figures  ] a 64 MiB chunk saved as a document peaks at %.2f times the chunk\n", copies);
#if !defined(__SANITIZE_THREAD__)
             // The thread sanitizer's shadow of every byte touched counts too.
             EXPECT_LT(copies, 4.0);
#endif
         }},
        {"VST2NegativeChunkSize", false, kVSTLoader,
         [](const std::string&) {
             VST2Control().flags |= effFlagsProgramChunks;
             // Read as an unsigned size, -1 would be an enormous length. The save has to fail
             // instead, and without a box, as RunCase finds none left at the end.
             VST2Control().chunkSize = -1;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) {
             Orrin::Serialization::CMemDataObject state;
             EXPECT_FALSE(plugin.Serialize(state));
         }},
        {"EntryOfThirtySeconds", true, kVSTLoader,
         [](const std::string&) {
             // Well inside the bound for a child, so a slow entry is waited for. The single
             // instance checked below shows that the load was not tried again meanwhile.
             VST2Control().entryMilliseconds = 30000;
             return kHostileVST2;
         },
         true, {}, [](IAudioPlugin&, IDynamicPropertyValue&) { EXPECT_EQ(VST2Control().instancesMade, 1); }},
        {"ProgramNameOfFFBytesInPresetFiles", true, kVSTLoader,
         [](const std::string&) {
             VST2Control().numPrograms = 2;
             VST2Control().trustsProgramCalls = true;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin& plugin, IDynamicPropertyValue&) {
             CTempFolder folder;
             for (const std::string kind : {"FxCk", "FPCh"})
             {
                 SCOPED_TRACE(kind);
                 const std::string path = folder / (kind + ".fxp");
                 WriteFile(path, ProgramFileNamedFF(kind));
                 // Cleared for each file, so that the name found below was set by this load and
                 // not by the one before.
                 VST2Control().clearLog();
                 ASSERT_TRUE(plugin.GetPresetLoader()->Load(path.c_str()));
                 const VST2TestPlugin::CCall* named = LastDispatch(effSetProgramName);
                 ASSERT_NE(named, nullptr);
                 // What the plug-in is handed must be a usable name: not empty, within the length
                 // limit and valid UTF-8, although not one byte of the file's name was.
                 EXPECT_GT(std::strlen(named->text), 0u);
                 EXPECT_LE(std::strlen(named->text), Orrin::Audio::VSTHost::kProgramNameLength);
                 ExpectValidUTF8(named->text);
             }
         }},
        {"SaveDuringReload", false, kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.flags |= effFlagsProgramChunks;
             c.chunkSize = 4;
             c.overlapWaitMilliseconds = 500;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&, IDynamicPropertyValue& value) {
             // The host saves the running value while an oversampling change
             // reloads the plug-in in a copy of it.
             std::thread save([&value] {
                 Orrin::Serialization::CMemDataObject state;
                 EXPECT_TRUE(value.Serialize(state));
             });
             std::unique_ptr<IDynamicPropertyValue> copy(value.Clone());
             auto* reloaded = dynamic_cast<IAudioPluginPropertyValue*>(copy.get());
             ASSERT_NE(reloaded, nullptr);
             reloaded->SetOversampling(2.0, reloaded->GetOversamplingQuality());
             // Joined before the counters are read, so that the save's calls are all counted and
             // the value is no longer in use.
             save.join();
             EXPECT_NE(PluginOf(copy.get()), nullptr);
             EXPECT_EQ(VST2Control().overlappingCalls, 0);
         }},

        // Held already: they keep holding.
        {"OrdinaryVST2", false, kVSTLoader, [](const std::string&) { return kHostileVST2; }, true, {},
         // The entry runs once per load.
         [](IAudioPlugin&, IDynamicPropertyValue&) { EXPECT_EQ(VST2Control().instancesMade, 1); }},
        {"OrdinaryVST3", false, kVST3Loader, [](const std::string&) { return kHostileVST3; }, true, {}, {}},
        {"WrongMagic", false, kVSTLoader,
         [](const std::string&) {
             VST2Control().wrongMagic = true;
             return kHostileVST2;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"EntryAnswersNull", false, kVSTLoader,
         [](const std::string&) {
             VST2Control().refuseEntry = true;
             return kHostileVST2;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"NonsenseCounts", false, kVSTLoader,
         [](const std::string&) {
             VST2Control().numPrograms = 1000000;
             // A negative count is not refused as a huge one is: the plug-in must load and get
             // through Drive.
             VST2Control().numInputs = -5;
             return kHostileVST2;
         },
         true, {}, {}},
        {"HostCalledFromOpen", false, kVSTLoader,
         [](const std::string&) {
             // The triggers fire while effOpen is still running, so the host is called back in the
             // middle of the load. The sizes of -1 in the last one are passed on as they are.
             VST2Control().AddTrigger(effOpen, audioMasterGetTime, 0, 0);
             VST2Control().AddTrigger(effOpen, audioMasterAutomate, 3, 0);
             VST2Control().AddTrigger(effOpen, audioMasterSizeWindow, -1, -1);
             return kHostileVST2;
         },
         true, {}, {}},
        {"NoEntry", false, kVSTLoader, [](const std::string&) { return kVST2Bundles + "/NoEntry.vst"; }, false,
         {"Could not load \"NoEntry\""}, {}},
        {"MissingBundle", false, kVSTLoader, [](const std::string& folder) { return folder + "/Missing.vst"; }, false,
         {"Could not load \"Missing\""}, {}},
        {"TextAsLibrary", false, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Text", [](const std::string& path) { WriteFile(path, "hello\n"); });
         },
         false, {"Could not load \"Text\""}, {}},
        {"EmptyLibrary", false, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Empty", [](const std::string& path) { WriteFile(path, ""); });
         },
         false, {"Could not load \"Empty\""}, {}},
        {"DirectoryAsLibrary", false, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Folder",
                                         [](const std::string& path) { std::filesystem::create_directory(path); });
         },
         false, {"Could not load \"Folder\""}, {}},
        {"FIFOAsLibrary", false, kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Pipe",
                                         [](const std::string& path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); });
         },
         false, {"Could not load \"Pipe\""}, {}},
        {"VST3WithoutFactory", false, kVST3Loader, [](const std::string&) { return kVST3Bundles + "/NoFactory.vst3"; },
         false, {"Could not load \"NoFactory\""}, {}},
        {"VST3RefusedInitialize", false, kVST3Loader,
         [](const std::string&) {
             VST3Control().refuseInitialize = true;
             return kHostileVST3;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"VST3NegativeClassCount", false, kVST3Loader,
         [](const std::string&) {
             VST3Control().classCount = -5;
             return kHostileVST3;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"VST3RefusedState", false, kVST3Loader,
         [](const std::string&) {
             // Refusing its state does not stop the plug-in from loading, and Drive's save and
             // restore must pass without a box.
             VST3Control().componentState.refuse = true;
             return kHostileVST3;
         },
         true, {}, {}},
    };
}

// RunCase is the one path for a case, in the parent and in a child alike, so isolated cases meet
// the same checks as the others.
class HostilePluginFilesTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    static std::unique_ptr<IDynamicPropertyValueLoader> MakeLoader(const char* guid)
    {
        // The caller owns the loader. RunCase uses it as a temporary that is gone once the load
        // returns, so a loaded value has to live on without its loader.
        return std::unique_ptr<IDynamicPropertyValueLoader>(
            Orrin::Runtime::CreateObject<IDynamicPropertyValueLoader>(guid));
    }

    // A shell's choice, when one is offered, is cancelled.
    static void CancelAnyChoice()
    {
        // Queued before the load, because the dialog runs its own modal loop inside it. The
        // responder is called with the window once that loop is running.
        StandIn::Cocoa::QueueModalResponder([](id window) {
            auto* dialog =
                dynamic_cast<Orrin::GUI::Dialogs::CDropDownDialog*>(Orrin::GUI::GetWindowFromNativeHandle(window));
            ASSERT_NE(dialog, nullptr);
            // The click is queued behind a step of time instead of being made at once, so the
            // dialog's loop goes round before Cancel is pressed.
            StandIn::Cocoa::QueueModalTimeAdvance(1);
            StandIn::Cocoa::QueueModalResponder([dialog](id w) {
                const Orrin::Core::C2DPoint position = dialog->GetCancelButton().GetPosition();
                const Orrin::Core::C2DSize size = dialog->GetCancelButton().GetSize();
                // Aims at the middle of the button: at position (200, 100) with size 80 by 24, the
                // click lands on (240, 112).
                StandIn::Cocoa::Click(w, NSMakePoint(position.x + size.width / 2.0, position.y + size.height / 2.0));
            });
        });
    }

    // Runs one case in this process.
    void RunCase(const SCase& c, const std::string& folder)
    {
        // Cases that are not isolated follow one another in this process, so the answers set by
        // the last one are cleared before prepare sets new ones.
        VST2Control().reset();
        VST3Control().Reset();
        Orrin::GUI::TakeRecordedMessageBoxes();
        // Loaded before the case is prepared, so an ordinary plug-in is already running when the
        // hostile one arrives.
        std::unique_ptr<IDynamicPropertyValue> slot(MakeLoader(kVSTLoader)->Load((kVST2Bundles + "/Gain.vst").c_str()));
        ASSERT_NE(PluginOf(slot.get()), nullptr);

        const std::string path = c.prepare(folder);
        // Queued for this row alone. The row is isolated, so if no choice is offered the unused
        // responder ends with the child and cannot answer another case's dialog.
        if (std::strcmp(c.name, "EndlessShell") == 0)
            CancelAnyChoice();
        // The process's peak memory starts again from here.
        WriteFile("/proc/self/clear_refs", "5");
        const long before = StatusKilobytes("VmRSS:");
        const double cpuBefore = CPUSeconds();
        const auto start = std::chrono::steady_clock::now();
        {
            // Lives in a block of its own, so the plug-in has been closed when the figures are
            // printed and the slot is driven again. The printed time therefore includes the
            // closing.
            std::unique_ptr<IDynamicPropertyValue> value;
            // Captures by reference, which works on the other thread too because RunOnStack joins
            // it before returning.
            const std::function<void()> load = [&] { value.reset(MakeLoader(c.loader)->Load(path.c_str())); };
            if (c.loadStackBytes > 0)
                RunOnStack(c.loadStackBytes, load);
            else
                load();
            // Taken before Drive, so these are the boxes of the load itself. The count must match
            // before the loop, which indexes the expected texts by the same number.
            const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
            ASSERT_EQ(boxes.size(), c.boxes.size()) << (boxes.empty() ? "" : boxes[0].text);
            for (size_t i = 0; i < boxes.size(); ++i)
                EXPECT_NE(boxes[i].text.find(c.boxes[i]), std::string::npos) << boxes[i].text;
            ASSERT_EQ(value != nullptr, c.loads);
            if (value)
            {
                IAudioPlugin* plugin = PluginOf(value.get());
                ASSERT_NE(plugin, nullptr);
                Drive(*plugin);
                if (c.check)
                    c.check(*plugin, *value);
            }
        }
        // CChild::Finish passes on the lines that begin with this same bracketed prefix, so the
        // two have to change together.
        std::printf("[ figures  ] %-40s %6.3f s (CPU %6.3f s), %+8.1f MB\n", c.name,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                    CPUSeconds() - cpuBefore, (StatusKilobytes("VmHWM:") - before) / 1024.0);
        // A child writes to a file, where output is held back in a buffer. Flushing now keeps the
        // figures even if the process is killed in what follows.
        std::fflush(stdout);

        // The slot keeps its plug-in, which still works, and bundles still load.
        ASSERT_NE(PluginOf(slot.get()), nullptr);
        // Shows that the hostile case left the earlier plug-in able to set up, process and save.
        Drive(*PluginOf(slot.get()));
        std::unique_ptr<IDynamicPropertyValue> other(MakeLoader(kVSTLoader)->Load((kVST2Bundles + "/Twin.vst").c_str()));
        EXPECT_NE(PluginOf(other.get()), nullptr);
        // Also catches boxes left over from the case: when Drive shows one, the row's check has to
        // take it, or the case fails here.
        EXPECT_TRUE(Orrin::GUI::TakeRecordedMessageBoxes().empty());
    }

    // Runs `call` on a thread of its own with a stack of `bytes`.
    static void RunOnStack(size_t bytes, const std::function<void()>& call)
    {
        pthread_attr_t attributes;
        ASSERT_EQ(::pthread_attr_init(&attributes), 0);
        // The reason for using pthreads directly: std::thread has no way to ask for a stack size.
        ASSERT_EQ(::pthread_attr_setstacksize(&attributes, bytes), 0);
        pthread_t thread;
        const auto run = [](void* argument) -> void* {
            (*static_cast<const std::function<void()>*>(argument))();
            return nullptr;
        };
        // The thread gets the address of the caller's function object, which stays valid because
        // this function waits for the thread. The cast is needed as the argument is a plain void
        // pointer; it is turned back to const before use.
        const int made = ::pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&call));
        ::pthread_attr_destroy(&attributes);
        // Checked after the attributes are given back and before the join, which needs a thread
        // that was really made.
        ASSERT_EQ(made, 0);
        ::pthread_join(thread, nullptr);
    }

    static double CPUSeconds()
    {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        // User and system time of the whole process, across its threads. With 1 s and 500000 µs of
        // user time and 250000 µs of system time this gives 1.75.
        return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
               (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    }
};

// One case in a process of its own, killed at the bound.
class CChild
{
public:
    // Starts the process and returns at once, so several can run side by side. Finish has to be
    // called for each, since it does the waiting, the killing and the reaping; the destructor
    // closes a descriptor and does none of that.
    CChild(const char* caseName) : m_name(caseName)
    {
        const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
        const std::string filter = "--gtest_filter=HostilePluginFilesTest.EveryCaseEndsInAMessageOrAWorkingPlugin";
        std::vector<std::string> environment;
        for (char** e = environ; *e; ++e)
            environment.emplace_back(*e);
        // Cannot clash with an inherited entry: a process that has this variable set runs its one
        // case and does not start children.
        environment.push_back(std::string(kCaseVariable) + "=" + caseName);
        environment.push_back(std::string(kFolderVariable) + "=" + m_folder.Path());
        std::vector<char*> envp;
        // The pointers are taken once the list is complete. Adding a string could move the others,
        // and short strings keep their characters inside the object, so earlier pointers would
        // dangle.
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to a file and not a pipe, so a child that prints a lot does not stall while
        // the parent is waiting for another. Standard output is redirected first because standard
        // error is then made a copy of it.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, OutputPath().c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        // posix_spawn gives its error as the return value. The pid is set to -1 then, which Finish
        // tests for.
        if (posix_spawn(&m_pid, self.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        // A descriptor for the process becomes readable when it ends, which lets Finish wait with
        // a time limit; waitpid has none.
        m_pidfd = m_pid > 0 ? static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0)) : -1;
        // Counted from the start and not from Finish. If the first child of a group takes 100 s,
        // one started with it has 260 s left when its turn comes.
        m_deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kCaseBoundMilliseconds);
    }
    ~CChild()
    {
        if (m_pidfd >= 0)
            ::close(m_pidfd);
    }

    // Waits for the end or the bound; checks how the case went.
    void Finish()
    {
        // Must stop here when nothing was started: with a pid of -1, kill would signal every
        // process it may reach and waitpid would wait for any child.
        ASSERT_GT(m_pid, 0) << m_name;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - std::chrono::steady_clock::now());
        pollfd wait{m_pidfd, POLLIN, 0};
        // The time left is held at zero or above because a negative timeout makes poll wait for
        // ever. Without a descriptor the child counts as not ended and is killed below.
        const bool ended = m_pidfd >= 0 && ::poll(&wait, 1, std::max<int>(0, static_cast<int>(left.count()))) == 1;
        if (!ended)
            ::kill(m_pid, SIGKILL);
        // Waited for in both cases, as a killed child also has to be reaped. The output is read
        // after that, when nothing more can be added by the child.
        int status = 0;
        ::waitpid(m_pid, &status, 0);
        const std::string output = ReadFile(OutputPath());
        std::istringstream lines(output);
        for (std::string line; std::getline(lines, line);)
            if (line.rfind("[ figures  ]", 0) == 0)
                std::printf("%s\n", line.c_str());
        EXPECT_TRUE(ended) << m_name << " did not end within the bound\n" << output;
        // A crash ends the process by a signal, so WIFEXITED is false, and a failed check gives a
        // non-zero exit code; either one fails the case and prints its whole output.
        EXPECT_TRUE(ended && WIFEXITED(status) && WEXITSTATUS(status) == 0) << m_name << " failed\n" << output;
    }

private:
    std::string OutputPath() const { return m_folder / "output.txt"; }

    std::string m_name;
    // Serves twice: the child builds its bundles here, through the folder variable, and its output
    // file lies beside them. It has to last until Finish has read that file.
    CTempFolder m_folder;
    pid_t m_pid = -1;
    int m_pidfd = -1;
    std::chrono::steady_clock::time_point m_deadline;
};

#if defined(__SANITIZE_THREAD__)
constexpr bool kUnderThreadSanitizer = true;
#else
constexpr bool kUnderThreadSanitizer = false;
#endif

// Cases that move hundreds of MiB: under the thread sanitizer each takes
// minutes on a loaded machine, and none runs threads of its own; they run in
// the other builds.
bool MovesHundredsOfMiB(const std::string& name)
{
    // These must match the names in the table. A case renamed there and not here would quietly
    // come back into the thread sanitizer's run.
    static const std::set<std::string> kLarge = {
        "VST3BillionParameters",   "VST3StateOfAGibibyte", "VST3StateOf40MiBWrittenWithoutLooking",
        "VST3StateOf300MiBWrittenWithoutLooking", "VST2ChunkOf64MiBSavedAsADocument"};
    return kLarge.count(name) != 0;
}

// CChild repeats this test's full name in its filter, so renaming the test without changing the
// filter would leave the children with no case to run.
TEST_F(HostilePluginFilesTest, EveryCaseEndsInAMessageOrAWorkingPlugin)
{
    std::vector<SCase> cases = Cases();
    if (kUnderThreadSanitizer)
        cases.erase(std::remove_if(cases.begin(), cases.end(),
                                   [](const SCase& c) { return MovesHundredsOfMiB(c.name); }),
                    cases.end());
    // Looked up after the large cases are removed. Parent and child are the same binary and remove
    // the same rows, so a name the parent passes on is found here.
    if (const char* only = std::getenv(kCaseVariable))
    {
        for (const SCase& c : cases)
            if (c.name == std::string(only))
                return RunCase(c, std::getenv(kFolderVariable));
        // A name that matches no row must fail, or the child would end well without having tested
        // anything.
        FAIL() << "no case " << only;
    }
    // A few processes at a time.
    constexpr size_t kAtOnce = 4;
    std::vector<std::unique_ptr<CChild>> running;
    for (const SCase& c : cases)
        if (c.isolated)
        {
            running.push_back(std::make_unique<CChild>(c.name));
            // Works in groups: once four are running, all four are finished before the next one
            // starts. Clearing the list then destroys them together with their folders.
            if (running.size() == kAtOnce)
            {
                for (auto& child : running)
                    child->Finish();
                running.clear();
            }
        }
    // The last group may have fewer than four and so has not been waited for yet.
    for (auto& child : running)
        child->Finish();
    // Begins once the children have ended, so the figures of these cases are not disturbed by
    // them.
    for (const SCase& c : cases)
        if (!c.isolated)
        {
            // Names the case in any failure message, since the checks in RunCase are the same
            // lines for every row.
            SCOPED_TRACE(c.name);
            CTempFolder folder;
            RunCase(c, folder.Path());
        }
}

} // namespace
