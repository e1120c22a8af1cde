// Plug-ins that lie about themselves and plug-in files that are not what they
// seem, loaded through the property loaders as a skin loads them and then
// driven as a host would. Each case runs in a process of its own (this
// binary, started again with the case's name), so that a case that hangs is
// killed at a bound and fails, and a case that crashes fails alone. The
// case's wall time and peak memory are printed.
//
// Every case first loads an ordinary plug-in into a "slot" value; whatever
// the case does, that plug-in keeps working and other bundles still load.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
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
#include <string>
#include <vector>

#include <utf8.h>

#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "gui/native_window.h"
#include "platform/cocoa/driver.h"
#include "tests/hosting/plugin_files_test_support.h"
#include "tests/hosting/plugins/vst2_test_plugin_control.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"
#include "tests/platform/cocoa/appkit_test_support.h"
#include "widgets/drop_down_dialog.h"

extern char** environ;

namespace {

using Orrin::Audio::Plugin::IAudioPlugin;
using Orrin::Audio::PluginHost::IAudioPluginPropertyValue;
using Orrin::DataModel::Objects::IDynamicPropertyValue;
using Orrin::DataModel::Objects::IDynamicPropertyValueLoader;
using PluginFilesTesting::CTempFolder;
using PluginFilesTesting::kVST2Bundles;
using PluginFilesTesting::kVST3Bundles;

constexpr const char* kVSTLoader = "{E7787AC0-ACF0-4D05-835B-2B2873E09513}";
constexpr const char* kVST3Loader = "{5B0B1FE2-600B-465C-8475-406D0F298701}";
constexpr const char* kCaseVariable = "ORRIN_HOSTILE_PLUGIN_CASE";
constexpr const char* kFolderVariable = "ORRIN_HOSTILE_PLUGIN_FOLDER";
// Far above what any case needs: only a hung case reaches it.
constexpr int kCaseBoundMilliseconds = 30000;

// The hostile modules' control blocks, reached through the module the loader
// will load (a module is loaded once per process).
VST2TestPlugin::CControl& VST2Control()
{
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
    replace(bundle + "/Contents/Info.plist");
    return bundle;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    std::stringstream content;
    content << file.rdbuf();
    return content.str();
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
    setup.maximumBlockSize = 256;
    setup.inputChannels = 2;
    setup.outputChannels = 2;
    processor.Setup(setup, 48000.0);
    Orrin::Audio::Plugin::AudioProcessorData data;
    data.sampleCount = 64;
    processor.Process(data);
    processor.StopProcessing();
    Orrin::Serialization::CMemDataObject state;
    plugin.Serialize(state);
    plugin.DeSerialize(state);
}

IAudioPlugin* PluginOf(IDynamicPropertyValue* value)
{
    auto* audio = dynamic_cast<IAudioPluginPropertyValue*>(value);
    return audio && audio->GetPlugin() ? audio->GetPlugin()->GetValue() : nullptr;
}

struct SCase
{
    const char* name;
    const char* loader;
    // Sets the hostile module's answers or makes the file in the folder;
    // answers the path to load.
    std::function<std::string(const std::string& folder)> prepare;
    bool loads;
    // The message boxes shown, in order: a text each must contain.
    std::vector<std::string> boxes;
    // More checks on the loaded plug-in, after it was driven.
    std::function<void(IAudioPlugin&)> check;
};

const std::string kVST2Error = "Please check that this is a compatible 64-bit Intel VST plug-in.";
const std::string kVST3Error = "Please check that this is a compatible 64-bit Intel VST3 plug-in.";

std::vector<SCase> Cases()
{
    using namespace VST2TestPlugin;
    return {
        // Faults mended.
        {"EndlessShell", kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.isShell = true;
             c.plugCategory = kPlugCategShell;
             c.shellCount = 1;
             c.shellIDs[0] = 0x41414141;
             c.shellNames[0].Set("First");
             c.shellAfterList = kShellEndless;
             return kHostileVST2;
         },
         false, {"lists more than 4096 plug-ins"}, {}},
        {"ShellRepeatingAnID", kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.isShell = true;
             c.plugCategory = kPlugCategShell;
             c.shellCount = 1;
             c.shellIDs[0] = 0x41414141;
             c.shellNames[0].Set("Again");
             c.shellAfterList = kShellRepeats;
             return kHostileVST2;
         },
         true, {"lists the plug-in 1094795585 twice"},
         [](IAudioPlugin& plugin) { EXPECT_STREQ(plugin.GetProductInfo().GetName(), "Again"); }},
        {"HostCalledFromTheEntry", kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.callHostFromEntry = true;
             c.entryResvd1 = 0x10;
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin&) {
             EXPECT_EQ(VST2Control().entryHostAnswers[0], 2400);
             EXPECT_EQ(VST2Control().entryHostAnswers[1], 44100);
             EXPECT_EQ(VST2Control().entryHostAnswers[2], 0);
         }},
        {"MostInputsAnInt32Holds", kVSTLoader,
         [](const std::string&) {
             VST2Control().numInputs = INT32_MAX;
             return kHostileVST2;
         },
         false, {kVST2Error + "\n\nThe plug-in has 2147483647 inputs and 2 outputs; at most 64 of each are supported."},
         {}},
        {"HundredThousandOutputs", kVSTLoader,
         [](const std::string&) {
             VST2Control().numOutputs = 100000;
             return kHostileVST2;
         },
         false, {"The plug-in has 2 inputs and 100000 outputs"}, {}},
        {"ProgramStateFromElsewhere", kVSTLoader,
         [](const std::string&) {
             CControl& c = VST2Control();
             c.numPrograms = 2;
             c.trustsProgramCalls = true;
             c.programNames[0].SetBytes("ab\xff\xfe", 5);
             return kHostileVST2;
         },
         true, {},
         [](IAudioPlugin& plugin) {
             Orrin::Serialization::CMemDataObject saved;
             plugin.Serialize(saved);
             char* name = nullptr;
             ASSERT_TRUE(saved.ReadString("programName", name));
             ExpectValidUTF8(name);
             delete[] name;

             int32_t id = 0;
             saved.ReadInt32("uniqueID", id);
             Orrin::Serialization::CMemDataObject state;
             state.WriteInt32("version", 2);
             state.WriteBool("bypassed", false);
             state.WriteInt32("uniqueID", id);
             state.WriteInt32("programNumber", 99);
             // 20 ASCII bytes, then two-byte characters across the cut.
             state.WriteString("programName", "abcdefghijklmnopqrs\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9 and more");
             plugin.DeSerialize(state);
             Orrin::Serialization::CMemDataObject again;
             plugin.Serialize(again);
             ASSERT_TRUE(again.ReadString("programName", name));
             EXPECT_STREQ(name, "abcdefghijklmnopqrs\xc3\xa9\xc3\xa9");
             delete[] name;
         }},
        {"PropertyListIsAFIFO", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithPropertyList(folder, "Fifo", [](const std::string& path) {
                 EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
             });
         },
         false, {"Could not load \"Fifo\""}, {}},
        {"PropertyListLinksToDevZero", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithPropertyList(folder, "Zero", [](const std::string& path) {
                 std::filesystem::create_symlink("/dev/zero", path);
             });
         },
         false, {"Could not load \"Zero\""}, {}},
        {"TruncatedLibrary", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Truncated", [](const std::string& path) {
                 const std::string bytes = ReadFile(kVST2Bundles + "/Gain.vst/Contents/MacOS/Gain");
                 // The headers whole, most of the segments gone.
                 WriteFile(path, bytes.substr(0, 8192));
             });
         },
         false, {"Could not load \"Truncated\""}, {}},
        {"VST3BusesWithoutEndAcceptingEverything", kVST3Loader,
         [](const std::string&) {
             VST3Control().audioBuses = 1000000;
             VST3Control().acceptsEveryArrangement = true;
             return kHostileVST3;
         },
         true, {}, {}},
        {"VST3BusOfABillionChannels", kVST3Loader,
         [](const std::string&) {
             VST3Control().busChannels = 1000000000;
             return kHostileVST3;
         },
         false, {kVST3Error + "\n\nThe plug-in has 1000000000 channels on a side; at most 64 are supported."}, {}},
        {"VST3BillionParameters", kVST3Loader,
         [](const std::string&) {
             VST3Control().parameterCount = 1000000000;
             return kHostileVST3;
         },
         true, {},
         [](IAudioPlugin& plugin) { EXPECT_EQ(plugin.GetAudioProcessor().GetParams().GetCount(), 65536); }},
        {"VST3StateOfAGibibyte", kVST3Loader,
         [](const std::string&) {
             VST3Control().stateBytes = int64_t(1) << 30;
             return kHostileVST3;
         },
         true, {}, {}},

        // Held already: they keep holding.
        {"OrdinaryVST2", kVSTLoader, [](const std::string&) { return kHostileVST2; }, true, {}, {}},
        {"OrdinaryVST3", kVST3Loader, [](const std::string&) { return kHostileVST3; }, true, {}, {}},
        {"WrongMagic", kVSTLoader,
         [](const std::string&) {
             VST2Control().wrongMagic = true;
             return kHostileVST2;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"EntryAnswersNull", kVSTLoader,
         [](const std::string&) {
             VST2Control().refuseEntry = true;
             return kHostileVST2;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"NonsenseCounts", kVSTLoader,
         [](const std::string&) {
             VST2Control().numPrograms = 1000000;
             VST2Control().numInputs = -5;
             return kHostileVST2;
         },
         true, {}, {}},
        {"HostCalledFromOpen", kVSTLoader,
         [](const std::string&) {
             VST2Control().AddTrigger(effOpen, audioMasterGetTime, 0, 0);
             VST2Control().AddTrigger(effOpen, audioMasterAutomate, 3, 0);
             VST2Control().AddTrigger(effOpen, audioMasterSizeWindow, -1, -1);
             return kHostileVST2;
         },
         true, {}, {}},
        {"NoEntry", kVSTLoader, [](const std::string&) { return kVST2Bundles + "/NoEntry.vst"; }, false,
         {"Could not load \"NoEntry\""}, {}},
        {"MissingBundle", kVSTLoader, [](const std::string& folder) { return folder + "/Missing.vst"; }, false,
         {"Could not load \"Missing\""}, {}},
        {"TextAsLibrary", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Text", [](const std::string& path) { WriteFile(path, "hello\n"); });
         },
         false, {"Could not load \"Text\""}, {}},
        {"EmptyLibrary", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Empty", [](const std::string& path) { WriteFile(path, ""); });
         },
         false, {"Could not load \"Empty\""}, {}},
        {"DirectoryAsLibrary", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Folder",
                                         [](const std::string& path) { std::filesystem::create_directory(path); });
         },
         false, {"Could not load \"Folder\""}, {}},
        {"FIFOAsLibrary", kVSTLoader,
         [](const std::string& folder) {
             return BundleWithExecutable(folder, "Pipe",
                                         [](const std::string& path) { EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0); });
         },
         false, {"Could not load \"Pipe\""}, {}},
        {"VST3WithoutFactory", kVST3Loader, [](const std::string&) { return kVST3Bundles + "/NoFactory.vst3"; },
         false, {"Could not load \"NoFactory\""}, {}},
        {"VST3RefusedInitialize", kVST3Loader,
         [](const std::string&) {
             VST3Control().refuseInitialize = true;
             return kHostileVST3;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"VST3NegativeClassCount", kVST3Loader,
         [](const std::string&) {
             VST3Control().classCount = -5;
             return kHostileVST3;
         },
         false, {"Could not load \"Hostile\""}, {}},
        {"VST3RefusedState", kVST3Loader,
         [](const std::string&) {
             VST3Control().componentState.refuse = true;
             return kHostileVST3;
         },
         true, {}, {}},
    };
}

class HostilePluginFilesTest : public StandIn::Cocoa::Testing::AppKitTest
{
protected:
    static std::unique_ptr<IDynamicPropertyValueLoader> MakeLoader(const char* guid)
    {
        return std::unique_ptr<IDynamicPropertyValueLoader>(
            Orrin::Runtime::CreateObject<IDynamicPropertyValueLoader>(guid));
    }

    // A shell's choice, when one is offered, is cancelled.
    static void CancelAnyChoice()
    {
        StandIn::Cocoa::QueueModalResponder([](id window) {
            auto* dialog =
                dynamic_cast<Orrin::GUI::Dialogs::CDropDownDialog*>(Orrin::GUI::GetWindowFromNativeHandle(window));
            ASSERT_NE(dialog, nullptr);
            StandIn::Cocoa::QueueModalTimeAdvance(1);
            StandIn::Cocoa::QueueModalResponder([dialog](id w) {
                const Orrin::Core::C2DPoint position = dialog->GetCancelButton().GetPosition();
                const Orrin::Core::C2DSize size = dialog->GetCancelButton().GetSize();
                StandIn::Cocoa::Click(w, NSMakePoint(position.x + size.width / 2.0, position.y + size.height / 2.0));
            });
        });
    }

    // The child's side: runs one case in this process.
    void RunCase(const SCase& c, const std::string& folder)
    {
        Orrin::GUI::TakeRecordedMessageBoxes();
        std::unique_ptr<IDynamicPropertyValue> slot(MakeLoader(kVSTLoader)->Load((kVST2Bundles + "/Gain.vst").c_str()));
        ASSERT_NE(PluginOf(slot.get()), nullptr);

        const std::string path = c.prepare(folder);
        if (std::strcmp(c.name, "EndlessShell") == 0)
            CancelAnyChoice();
        std::unique_ptr<IDynamicPropertyValue> value(MakeLoader(c.loader)->Load(path.c_str()));
        const auto boxes = Orrin::GUI::TakeRecordedMessageBoxes();
        ASSERT_EQ(boxes.size(), c.boxes.size());
        for (size_t i = 0; i < boxes.size(); ++i)
            EXPECT_NE(boxes[i].text.find(c.boxes[i]), std::string::npos) << boxes[i].text;
        ASSERT_EQ(value != nullptr, c.loads);
        if (value)
        {
            IAudioPlugin* plugin = PluginOf(value.get());
            ASSERT_NE(plugin, nullptr);
            Drive(*plugin);
            if (c.check)
                c.check(*plugin);
            value.reset();
        }

        // The slot keeps its plug-in, which still works, and bundles still load.
        ASSERT_NE(PluginOf(slot.get()), nullptr);
        Drive(*PluginOf(slot.get()));
        std::unique_ptr<IDynamicPropertyValue> other(MakeLoader(kVSTLoader)->Load((kVST2Bundles + "/Twin.vst").c_str()));
        EXPECT_NE(PluginOf(other.get()), nullptr);
        EXPECT_TRUE(Orrin::GUI::TakeRecordedMessageBoxes().empty());
    }
};

struct SOutcome
{
    bool ended = false;
    int status = 0;
    double seconds = 0.0;
    long peakKilobytes = 0;
    std::string output;
};

// Runs this binary again on one case, killed at the bound.
SOutcome RunInChild(const std::string& caseName, const std::string& folder)
{
    SOutcome outcome;
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    const std::string filter = "--gtest_filter=HostilePluginFilesTest.EveryCaseEndsInAMessageOrAWorkingPlugin";
    const std::string outputPath = folder + "/output.txt";
    std::vector<std::string> environment;
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    environment.push_back(std::string(kCaseVariable) + "=" + caseName);
    environment.push_back(std::string(kFolderVariable) + "=" + folder);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv = {const_cast<char*>(self.c_str()), const_cast<char*>(filter.c_str()), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    const int spawned = posix_spawn(&pid, self.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return outcome;

    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    pollfd wait{pidfd, POLLIN, 0};
    outcome.ended = pidfd >= 0 && ::poll(&wait, 1, kCaseBoundMilliseconds) == 1;
    if (!outcome.ended)
        ::kill(pid, SIGKILL);
    rusage usage{};
    ::wait4(pid, &outcome.status, 0, &usage);
    if (pidfd >= 0)
        ::close(pidfd);
    outcome.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    outcome.peakKilobytes = usage.ru_maxrss;
    outcome.output = ReadFile(outputPath);
    return outcome;
}

TEST_F(HostilePluginFilesTest, EveryCaseEndsInAMessageOrAWorkingPlugin)
{
    const std::vector<SCase> cases = Cases();
    if (const char* only = std::getenv(kCaseVariable))
    {
        for (const SCase& c : cases)
            if (c.name == std::string(only))
                return RunCase(c, std::getenv(kFolderVariable));
        FAIL() << "no case " << only;
    }
    for (const SCase& c : cases)
    {
        CTempFolder folder;
        const SOutcome outcome = RunInChild(c.name, folder.Path());
        std::printf("[ case     ] %-40s %6.2f s, peak %7.1f MB\n", c.name, outcome.seconds,
                    outcome.peakKilobytes / 1024.0);
        EXPECT_TRUE(outcome.ended) << c.name << " did not end within the bound\n" << outcome.output;
        EXPECT_TRUE(outcome.ended && WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == 0)
            << c.name << " failed\n"
            << outcome.output;
    }
}

} // namespace
