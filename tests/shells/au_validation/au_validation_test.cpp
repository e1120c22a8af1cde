// A validation run of the whole plug-in: instances of the Audio Unit shell
// opened through the host harness and driven as strict hosts and validators
// drive them, over the gain example and over packages of the run's own (a
// script and a native module with values of every kind and MIDI through, a
// skin with one of each kind of element). One table of checks runs over the
// table of packages; ORRIN_VALIDATE_LEVEL makes every check longer and more
// random, ORRIN_VALIDATE_SEED picks the random cases, and every failure says
// how to reproduce it.
#include <dirent.h>
#include <dlfcn.h>

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "product/player/kvx_player_project.h"
#include "core/files/mem_message_log.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/values/param_rounding.h"
#include "platform/audiounit/host/au_host.h"
#include "platform/cocoa/driver.h"
#include "platform/cocoa/ns_geometry.h"
#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_data.h"
#include "platform/corefoundation/cf_dictionary.h"
#include "platform/corefoundation/cf_number.h"
#include "platform/corefoundation/cf_run_loop.h"
#include "platform/corefoundation/cf_string.h"
#include "platform/objc/autorelease_pool.h"
#include "platform/objc/runtime.h"
#include "platform/objc/stand_in.h"
#include "product/player/package_writer.h"
#include "product/player/player_definition.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_plug_factory.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/shells/au_validation/allocation_watch.h"
#include "tests/shells/au_validation/broken_unit.h"
#include "tests/shells/au_validation/validation_run.h"
#include "tests/shells/au_validation/wait_watch.h"

// Fonts are found through fontconfig, which keeps what it reads in a form the
// leak checker cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its name and reads the text as suppressions, one to a
    // line; it needs C linkage and exactly this signature.
    return "leak:libfontconfig.so\n";
}

namespace OrrinExt::AUPlugin::Validation {
namespace {

using StandIn::AUHost;
using Channels = std::vector<std::vector<Float32>>;

constexpr UInt32 kChannels = 2;
// The subtype also goes into each project packed below, so that the host and the package speak of
// the same component. DamagedAndForeignStates derives its foreign codes from these.
constexpr AudioComponentDescription kDescription{kAudioUnitType_MusicEffect, 0x56616C69, 0x4F72726E, 0, 0};
// A render, a close or an editor that takes longer than this hangs.
constexpr auto kBound = std::chrono::seconds(60);
// How long a wait for the unit to play as expected lasts: the bound, or less
// for a unit broken on purpose, which never will.
std::atomic<int> g_waitSeconds{60};
// The bypass crossfades over this long.
constexpr double kBypassFadeSeconds = 0.010;

// ---- The packages ----------------------------------------------------------

struct Package
{
    const char* name;
    std::string script;  // the script or native module file
    std::string skins;   // a skins folder, or empty
    std::string project; // a project document: the script's own parameters
    // Parameter 1 scales every channel: the output is the input times it.
    bool gainAtParameterOne;
    // Every MIDI event in goes out again in the same block.
    bool echoesMIDI;
    // The latency in samples is parameter 2 times this, the tail parameter
    // 4 times this (endless below zero); 0: neither changes.
    int latencyStep = 0;
    // With the script's steps of 16 and 100, a mode of 2 is a latency of 32 samples and a trim of
    // 12 a tail of 1200 samples.
    int tailStep = 0;
};

// The order matters: the full table of checks takes the first three packages, and an entry's index
// becomes part of its bundle's name. The static list is made once, so references into it stay
// valid for the whole run.
const std::vector<Package>& Packages()
{
    static const std::vector<Package> packages{
        {"gain_example", ORRIN_EXAMPLES "/gain/gain.cxx", ORRIN_EXAMPLES "/gain/skin", ORRIN_EXAMPLES "/gain/project.xml",
         true, false},
        {"script", ORRIN_VALIDATION_FIXTURES "/validation_script.cxx", ORRIN_VALIDATION_FIXTURES "/skin",
         ORRIN_EXAMPLES "/gain/project.xml", true, true, 16, 100},
        {"native_module", ORRIN_VALIDATION_NATIVE_MODULE, "", ORRIN_EXAMPLES "/gain/project.xml", true, true},
        // Only for checking the checks: allocates in every block on the
        // script's thread.
        {"allocating_script", ORRIN_VALIDATION_FIXTURES "/allocating_script.cxx", "", ORRIN_EXAMPLES "/gain/project.xml",
         true, true},
    };
    return packages;
}

// ---- The plug-in modules -----------------------------------------------------

// What the run keeps for the process: a home folder (the plug-in's
// preferences and user presets) and, per package, a bundle with a copy of the
// plug-in module and the package packed beside it, loaded as hosts load
// plug-ins: once, for the life of the process.
class CModules
{
public:
    // Made at the first call, which is also when HOME starts to point into the run's own folder.
    static CModules& Get()
    {
        static CModules modules;
        return modules;
    }

    const std::string& Home() const { return m_root.Path(); }

    // What a loaded package leaves for the tests: the module's path, which InitPlayerPackage takes
    // for units made in this process; the data folder beside it, where FactoryPresets puts its
    // files; and the factory entry.
    struct Bundle
    {
        std::string modulePath;
        std::string dataFolder;
        AudioComponentFactoryFunction factory = nullptr;
    };

    // Null with a failure added when the package cannot be packed or loaded.
    const Bundle* Load(size_t index, const Package& package)
    {
        // Held for the whole load, so that a package is packed and loaded once even if two threads
        // ask for it together.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_bundles.size() <= index)
            m_bundles.resize(index + 1);
        // The factory is the last field to be set, so it tells a finished load from one that
        // stopped halfway.
        if (m_bundles[index].factory)
            return &m_bundles[index];
        Bundle& bundle = m_bundles[index];
        // Folder, binary and data folder share a name made from the index. Package 1 becomes
        // script/V1.component, with the binary at Contents/MacOS/V1 and its data in
        // Contents/Resources/V1 data.
        const std::string name = std::string("V") + std::to_string(index);
        const std::string contents = m_root.Path() + "/" + package.name + "/" + name + ".component/Contents";
        std::filesystem::create_directories(contents + "/MacOS");
        bundle.modulePath = contents + "/MacOS/" + name;
        bundle.dataFolder = contents + "/Resources/" + name + " data";
        std::error_code error;
        // A copy, not a link: the loader takes a link to a loaded file for
        // that module, and each package needs a module of its own.
        std::filesystem::copy_file(ORRIN_AU_PLUG_MODULE, bundle.modulePath, error);
        if (error)
        {
            ADD_FAILURE() << "cannot copy the module: " << error.message();
            return nullptr;
        }
        // The values below are set before the project document is read into the same object, so
        // what the document gives has the last word.
        PluginsFilters::CKvxPlayerProject project;
        project.metadata.packageInfo.SetManufacturer("Validation");
        project.metadata.packageInfo.SetName(package.name);
        project.metadata.productInfo.SetName(package.name);
        project.metadata.identification.identifier = kDescription.componentSubType;
        project.config.audioConfig = Orrin::Audio::DSP::CProcessInfo(kChannels, kChannels);
        if (!package.project.empty())
        {
            Orrin::Serialization::CXmlDataObject document("Root");
            if (!document.LoadFromFile(package.project.c_str()) || !project.DeSerialize(document))
            {
                ADD_FAILURE() << "cannot read " << package.project;
                return nullptr;
            }
        }
        std::string skins;
        if (!package.skins.empty())
        {
            // The skin is packed from a copy, so that the knob picture can be added without
            // writing into the source tree. A skin with a knob.png of its own keeps it.
            skins = m_root.Path() + "/" + package.name + "/skins";
            std::filesystem::copy(package.skins, skins, std::filesystem::copy_options::recursive);
            std::filesystem::copy_file(ORRIN_EXAMPLES "/gain/skin/knob.png", skins + "/knob.png",
                                       std::filesystem::copy_options::skip_existing);
        }
        Orrin::CoreUtilities::CMemMessageLog log;
        if (!PluginsFilters::WritePlayerPackage(project, bundle.modulePath.c_str(), package.script.c_str(),
                                                skins.empty() ? nullptr : skins.c_str(), false, &log))
        {
            ADD_FAILURE() << "cannot pack " << package.name;
            return nullptr;
        }
        // Resolving everything now makes a missing symbol fail here and not in the middle of a
        // check. The local scope keeps the copies of the module from binding to each other's
        // symbols. The handle is kept open, as the factory is used until the process ends.
        void* handle = ::dlopen(bundle.modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
        {
            ADD_FAILURE() << ::dlerror();
            return nullptr;
        }
        bundle.factory = reinterpret_cast<AudioComponentFactoryFunction>(::dlsym(handle, "AudioUnitPlugFactoryEntry"));
        if (!bundle.factory)
            ADD_FAILURE() << "the module has no factory entry";
        return bundle.factory ? &bundle : nullptr;
    }

private:
    // Uses m_root, which has to be declared before m_homeVariable: members are made in the order
    // of their declaration, and the folder must exist before its path is taken.
    CModules() : m_homeVariable("HOME", m_root.Path().c_str()) {}

    Orrin::Testing::CScopedTempDirectory m_root;
    Orrin::Testing::CScopedEnvironmentVariable m_homeVariable;
    std::mutex m_mutex;
    std::vector<Bundle> m_bundles;
};

// ---- Instances -------------------------------------------------------------

thread_local AudioComponentPlugInInterface* t_record = nullptr;

// The plug-in made in this process from the package of a bundle, for the
// checks that look inside it.
AudioComponentPlugInInterface* InProcessFactory(const AudioComponentDescription* description)
{
    // The factory's signature has no room for anything but its result, so the record is also left
    // in a variable for the CInstance::Open that led to this call. It is one per thread, so
    // instances opened side by side on several threads do not take each other's.
    t_record = CreateInstanceRecord<CAUPlug>(description, PluginsFilters::CheckPlayerPackage);
    return t_record;
}

struct ParameterInfo
{
    AudioUnitParameterID id;
    AudioUnitParameterInfo info;
    // One of the plug-in's outputs: writable as its inputs are, but the
    // plug-in writes it again.
    bool output;
};

// One instance of the plug-in in a host harness of its own.
class CInstance
{
public:
    explicit CInstance(AudioComponentFactoryFunction factory) : m_factory(factory) {}

    OSStatus Open()
    {
        // Cleared first, so that a factory which leaves no record, such as a loaded module's,
        // gives a null m_record and not the record of an earlier instance.
        t_record = nullptr;
        const OSStatus status = m_host.Open(kDescription, m_factory);
        m_record = t_record;
        if (status == noErr)
            ++CRun::Get().instances;
        return status;
    }

    AUHost& Host() { return m_host; }
    AudioUnit Unit() const { return m_host.GetUnit(); }
    // Only for an instance of the in-process factory.
    CAUPlug& Plug() const { return dynamic_cast<CAUPlug&>(*AudioComponentPlugInInstance::ObjectOf(m_record)); }

    // Formats, the maximum frames, the MIDI output and the input, then
    // initialized.
    ::testing::AssertionResult Prepare(Float64 sampleRate, UInt32 maximumFrames, UInt32 channels = kChannels,
                                       bool interleaved = false)
    {
        // Formats and maximum frames are taken only by a unit that is not initialized, so a caller
        // that prepares an instance a second time has to uninitialize it first.
        if (m_host.SetFormat(kAudioUnitScope_Input, 0, sampleRate, channels, interleaved) != noErr ||
            m_host.SetFormat(kAudioUnitScope_Output, 0, sampleRate, channels, interleaved) != noErr)
            return ::testing::AssertionFailure() << channels << (interleaved ? " interleaved" : " planar")
                                                 << " channels at " << sampleRate << " Hz refused";
        if (m_host.SetMaximumFramesPerSlice(maximumFrames) != noErr)
            return ::testing::AssertionFailure() << "maximum frames " << maximumFrames << " refused";
        m_host.InstallMIDIOutput();
        const OSStatus status = m_host.Initialize();
        if (status != noErr)
            return ::testing::AssertionFailure() << "initialize failed: " << status;
        // Kept only after everything succeeded; the checks take their block sizes and probe
        // channels from these two.
        m_maximumFrames = maximumFrames;
        m_channels = channels;
        return ::testing::AssertionSuccess();
    }

    // Renders `input` (one vector per channel) in one block, into the host's
    // buffers or the unit's own.
    ::testing::AssertionResult Render(const Channels& input, bool intoUnitBuffers = false)
    {
        // The first channel gives the block's length, so there must be at least one, and the
        // others must be as long.
        const auto frames = static_cast<UInt32>(input[0].size());
        if (m_host.SetInput(0, input) != noErr)
            return ::testing::AssertionFailure() << "the input was refused";
        return RenderConnected(frames, intoUnitBuffers);
    }

    // Renders from the input connected before.
    ::testing::AssertionResult RenderConnected(UInt32 frames, bool intoUnitBuffers = false)
    {
        OSStatus status = noErr;
        {
            // The scope encloses only the host's render call, so that neither the input set before
            // it nor the bookkeeping after it falls inside.
            CRenderingScope rendering;
            status = m_host.Render(frames, m_sampleTime, 0, intoUnitBuffers);
        }
        // Moves on after a failed block too, so that no two blocks carry the same sample time.
        m_sampleTime += frames;
        ++CRun::Get().blocks;
        if (status != noErr)
            return ::testing::AssertionFailure() << "render of " << frames << " frames failed: " << status;
        return ::testing::AssertionSuccess();
    }

    const Channels& Output() const { return m_host.GetOutput(); }
    // The sample time of the next block.
    Float64 SampleTime() const { return m_sampleTime; }

    // Asks for the size of the id list, then for the list, then for the description of each id. A
    // unit that refuses the first question gives an empty result, which callers that need
    // parameters assert against.
    std::vector<ParameterInfo> Parameters() const
    {
        UInt32 size = 0;
        Boolean writable = false;
        std::vector<ParameterInfo> parameters;
        if (AudioUnitGetPropertyInfo(Unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0, &size,
                                     &writable) != noErr)
            return parameters;
        std::vector<AudioUnitParameterID> ids(size / sizeof(AudioUnitParameterID));
        if (!ids.empty())
        {
            EXPECT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_ParameterList, kAudioUnitScope_Global, 0,
                                           ids.data(), &size),
                      noErr);
        }
        for (AudioUnitParameterID id : ids)
        {
            ParameterInfo parameter{id, {}, false};
            UInt32 infoSize = sizeof(parameter.info);
            EXPECT_EQ(AudioUnitGetProperty(Unit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id,
                                           &parameter.info, &infoSize),
                      noErr)
                << "parameter " << id;
            // The flag hands the strings to the caller. The name is released whenever there is
            // one, the unit name only with a custom unit. Both pointers are cleared afterwards so
            // that no check can touch a released string; the checks use the character array
            // instead.
            if (parameter.info.flags & kAudioUnitParameterFlag_CFNameRelease)
            {
                if (parameter.info.cfNameString)
                    CFRelease(parameter.info.cfNameString);
                if (parameter.info.unitName && parameter.info.unit == kAudioUnitParameterUnit_CustomUnit)
                    CFRelease(parameter.info.unitName);
            }
            parameter.info.cfNameString = nullptr;
            parameter.info.unitName = nullptr;
            // The prefix is all that tells an output from an input here, since both are described
            // as writable.
            parameter.output = std::strncmp(parameter.info.name, "OUT:", 4) == 0;
            parameters.push_back(parameter);
        }
        return parameters;
    }

    // The class-info state, owned by the caller.
    CFPropertyListRef Save()
    {
        // Stays null when the unit gives no state, which also fails the expectation; callers test
        // for null before they use or release it.
        CFPropertyListRef state = nullptr;
        EXPECT_EQ(m_host.SaveState(state), noErr);
        return state;
    }

    UInt32 MaximumFrames() const { return m_maximumFrames; }
    OSStatus SetMaximumFrames(UInt32 frames)
    {
        // The remembered maximum follows only what the unit took, so a refused change leaves the
        // block sizes of the check valid.
        const OSStatus status = m_host.SetMaximumFramesPerSlice(frames);
        if (status == noErr)
            m_maximumFrames = frames;
        return status;
    }
    UInt32 ChannelCount() const { return m_channels; }

private:
    AudioComponentFactoryFunction m_factory;
    AUHost m_host;
    AudioComponentPlugInInterface* m_record = nullptr;
    Float64 m_sampleTime = 0;
    UInt32 m_maximumFrames = 0;
    UInt32 m_channels = kChannels;
};

// Renders random blocks of up to 256 frames on a thread of its own until
// stopped, as a host's audio thread does while its other threads work on the
// unit.
class CBackgroundRenderer
{
public:
    CBackgroundRenderer(CInstance& instance, uint64_t seed);
    ~CBackgroundRenderer() { Stop(); }
    CBackgroundRenderer(const CBackgroundRenderer&) = delete;
    CBackgroundRenderer& operator=(const CBackgroundRenderer&) = delete;

    int Failures() const { return m_failures; }
    // Stops and joins; the blocks that failed or played what is no number.
    int Stop()
    {
        // May be called twice: the destructor calls it again after an explicit Stop, and the test
        // for joinable makes the second call a mere reading of the count.
        m_rendering = false;
        if (m_thread.joinable())
            m_thread.join();
        return m_failures;
    }

private:
    std::atomic<bool> m_rendering{true};
    std::atomic<int> m_failures{0};
    std::thread m_thread; // last: started once the flags exist
};

// ---- Signals and measures --------------------------------------------------

Channels Noise(std::mt19937_64& random, UInt32 frames, UInt32 count = kChannels)
{
    // The samples come from the caller's generator, so the same seed gives the same audio again.
    std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
    Channels channels(count, std::vector<Float32>(frames));
    for (auto& channel : channels)
        for (Float32& value : channel)
            value = sample(random);
    return channels;
}

// A constant input lets the gain be read from every single frame, as output divided by input.
Channels Constant(UInt32 frames, Float32 value, UInt32 count = kChannels)
{
    return Channels(count, std::vector<Float32>(frames, value));
}

::testing::AssertionResult AllFinite(const Channels& output, UInt32 frames)
{
    if (output.empty())
        return ::testing::AssertionFailure() << "no output channels";
    for (size_t c = 0; c < output.size(); ++c)
    {
        // A channel that is too short is reported and never read past its end.
        if (output[c].size() < frames)
            return ::testing::AssertionFailure() << "channel " << c << " has " << output[c].size() << " frames";
        for (UInt32 i = 0; i < frames; ++i)
            if (!std::isfinite(output[c][i]))
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << output[c][i];
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult Scaled(const Channels& output, const Channels& input, double gain)
{
    // The channel counts are compared first, as the loops below run over the input and index the
    // output with the same numbers.
    if (output.size() != input.size())
        return ::testing::AssertionFailure() << output.size() << " channels out, " << input.size() << " in";
    for (size_t c = 0; c < input.size(); ++c)
        for (size_t i = 0; i < input[c].size(); ++i)
        {
            // The tolerance is absolute and wide enough for single-precision rounding. A gain
            // wrong by 0.001 already moves a sample of 0.5 by 0.0005, fifty times the limit.
            const double expected = input[c][i] * gain;
            if (std::abs(output[c][i] - expected) > 1e-5)
                return ::testing::AssertionFailure() << "sample " << i << " of channel " << c << " is " << output[c][i]
                                                     << ", not " << expected << " (input " << input[c][i] << " times "
                                                     << gain << ")";
        }
    return ::testing::AssertionSuccess();
}

// What a parameter is, as the plug-in describes it inside: its kind and plain
// range.
struct HeldModel
{
    unsigned type;
    double min;
    double max;
};

// The normalized value the plug-in holds for `value` from a host: within the
// range, on the parameter's step.
AudioUnitParameterValue HeldValue(const HeldModel& model, AudioUnitParameterValue value)
{
    using namespace Orrin::DataModel::Objects;
    const double range = model.max - model.min;
    // The value goes from normalized to plain, onto its step and back. For an integer from -12 to
    // 12, 0.3 becomes -12 + 7.2 = -4.8, rounds to -5, and is held as 7 / 24, about 0.2917. Values
    // outside 0 to 1 are clamped first.
    double plain = model.min + std::clamp(static_cast<double>(value), 0.0, 1.0) * range;
    // A switch is on only above the middle of its range: with 0 to 1, exactly 0.5 stays off.
    // Integers round halves away from zero, so -2.5 becomes -3.
    if (model.type == kParamTypeBoolean || model.type == kParamTypeBooleanLike)
        plain = range * 0.5 < plain - model.min ? model.max : model.min;
    else if (model.type == kParamTypeInteger)
        plain = plain < 0 ? -std::floor(-plain + 0.5) : std::floor(plain + 0.5);
    // A range without extent cannot be divided by; its value is held as 0.
    return static_cast<AudioUnitParameterValue>(range > 0 ? (plain - model.min) / range : 0.0);
}

// The thread has a generator of its own, because one shared with the check would be used from two
// threads at once; the seed keeps its blocks repeatable. Blocks go up to 256 frames, so the
// instance must be prepared for at least that many, and it must outlive the renderer, which holds
// a reference to it.
CBackgroundRenderer::CBackgroundRenderer(CInstance& instance, uint64_t seed)
    : m_thread([this, &instance, seed] {
          std::mt19937_64 own(seed);
          while (m_rendering)
          {
              const Channels input = Noise(own, 1 + static_cast<UInt32>(own() % 256));
              if (!instance.Render(input) || !AllFinite(instance.Output(), static_cast<UInt32>(input[0].size())))
                  ++m_failures;
          }
      })
{
}

// Each entry of the folder is one thread, except the two that begin with a dot.
size_t CountThreads()
{
    size_t count = 0;
    if (DIR* tasks = ::opendir("/proc/self/task"))
    {
        while (const dirent* entry = ::readdir(tasks))
            count += entry->d_name[0] != '.';
        ::closedir(tasks);
    }
    return count;
}

// Counts the entries directly in the folder. One that cannot be read counts as empty.
size_t CountFiles(const std::string& folder)
{
    std::error_code error;
    size_t count = 0;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        ++count;
    return count;
}

// The plug-in's own document in a class-info state.
std::string StateText(CFPropertyListRef state)
{
    // Anything but a data object under this key gives an empty text. Zero bytes at the end are
    // taken off, so that the text can be written to a preset file as it is.
    const void* data = CFDictionaryGetValue(static_cast<CFDictionaryRef>(state), CFSTR("QNA_PluginState"));
    if (!data || CFGetTypeID(data) != CFDataGetTypeID())
        return {};
    const auto bytes = static_cast<CFDataRef>(data);
    std::string text(reinterpret_cast<const char*>(CFDataGetBytePtr(bytes)),
                     static_cast<size_t>(CFDataGetLength(bytes)));
    while (!text.empty() && text.back() == '\0')
        text.pop_back();
    return text;
}

// The keys of two class-info states whose values differ.
std::string DifferingKeys(CFPropertyListRef first, CFPropertyListRef second)
{
    // Serves the failure messages only; whether two states are equal is decided by CFEqual on the
    // whole dictionaries.
    std::string keys;
    for (const char* key : {"version", "type", "subtype", "manufacturer", "data", "name", "QNA_PluginState"})
    {
        CFStringRef name = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
        const void* a = CFDictionaryGetValue(static_cast<CFDictionaryRef>(first), name);
        const void* b = CFDictionaryGetValue(static_cast<CFDictionaryRef>(second), name);
        CFRelease(name);
        // A key missing from both states counts as equal, a key missing from one of them as
        // different.
        if (!(a == b || (a && b && CFEqual(a, b))))
            keys += std::string(keys.empty() ? "" : ", ") + key;
    }
    return keys;
}

// Waits for `done` with the run's bound; false when it never came.
bool WaitFor(const std::function<bool()>& done)
{
    // The time is looked at only between two calls of `done`, so `done` itself has to return. It
    // is called at least once, and a success that comes late in its last call still counts.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(g_waitSeconds.load());
    while (!done())
    {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// ---- The editor ------------------------------------------------------------

SEL Sel(const char* name)
{
    return sel_registerName(name);
}

// The editor as a host shows it: the factory class the unit names, its view
// put in the host's own view; closed by taking it out again.
class CEditor
{
public:
    explicit CEditor(AudioUnit unit)
    {
        AudioUnitCocoaViewInfo info{};
        UInt32 size = sizeof(info);
        // Each early return from here on leaves m_view nil, which callers see through IsOpen.
        if (AudioUnitGetProperty(unit, kAudioUnitProperty_CocoaUI, kAudioUnitScope_Global, 0, &info, &size) != noErr)
            return;
        char name[512] = {};
        CFStringGetCString(info.mCocoaAUViewClass[0], name, sizeof(name), kCFStringEncodingUTF8);
        // The property hands the location and the class name over to the caller. The name has been
        // copied into the buffer by now, so both can go.
        CFRelease(info.mCocoaAUViewBundleLocation);
        CFRelease(info.mCocoaAUViewClass[0]);
        Class factoryClass = objc_getClass(name);
        if (!factoryClass)
            return;
        // Remembered so that NewAlerts leaves out the alerts of editors opened before this one.
        m_alertsBefore = StandIn::Cocoa::GetShownAlerts().size();
        // The holder stands for the host's own view. Its reference from alloc belongs to this
        // object and is released in Close.
        m_holder = objc_msgSend<id, NSRect>(objc_msgSend<id>(reinterpret_cast<id>(objc_getClass("NSView")), Sel("alloc")),
                                            Sel("initWithFrame:"), NSMakeRect(0, 0, 800, 600));
        // The pool takes whatever the factory autoreleases, the view's own reference included.
        // Once it is emptied, the holder's reference from addSubview: should be the only one left,
        // and this is what Close measures.
        void* pool = objc_autoreleasePoolPush();
        id factory = objc_msgSend<id>(objc_msgSend<id>(reinterpret_cast<id>(factoryClass), Sel("alloc")), Sel("init"));
        m_view = objc_msgSend<id, AudioUnit, CGSize>(factory, Sel("uiViewForAudioUnit:withSize:"), unit, CGSize{0, 0});
        if (m_view)
            objc_msgSend<void, id>(m_holder, Sel("addSubview:"), m_view);
        objc_release(factory);
        objc_autoreleasePoolPop(pool);
        if (m_view)
            ++CRun::Get().editorOpenings;
    }
    ~CEditor() { Close(); }
    CEditor(const CEditor&) = delete;
    CEditor& operator=(const CEditor&) = delete;

    bool IsOpen() const { return m_view != nil; }

    // Alerts shown since the editor was asked for.
    std::vector<std::string> NewAlerts() const
    {
        std::vector<std::string> texts;
        const std::vector<StandIn::Cocoa::AlertRecord> alerts = StandIn::Cocoa::GetShownAlerts();
        for (size_t i = m_alertsBefore; i < alerts.size(); ++i)
            texts.push_back(alerts[i].messageText + ": " + alerts[i].informativeText);
        return texts;
    }

    // The view's picture as its bytes, with its size first.
    std::vector<unsigned char> Picture() const
    {
        // Stays empty when there is no view or no snapshot, so a check can ask for a picture
        // without asking for the view first.
        std::vector<unsigned char> bytes;
        void* pool = objc_autoreleasePoolPush();
        cairo_surface_t* picture = m_view ? StandIn::Cocoa::CopyViewSnapshot(m_view) : nullptr;
        objc_autoreleasePoolPop(pool);
        if (!picture)
            return bytes;
        // Cairo wants pending drawing flushed before the pixels are read directly.
        cairo_surface_flush(picture);
        const int width = cairo_image_surface_get_width(picture);
        const int height = cairo_image_surface_get_height(picture);
        const int stride = cairo_image_surface_get_stride(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        // Only the low byte of each size is kept, so a width of 800 gives 32. That is enough, as
        // pictures are compared whole and never decoded; the number of bytes that follow differs
        // with the size as well.
        bytes.push_back(static_cast<unsigned char>(width & 0xFF));
        bytes.push_back(static_cast<unsigned char>(height & 0xFF));
        if (data)
            bytes.insert(bytes.end(), data, data + static_cast<size_t>(stride) * static_cast<size_t>(height));
        cairo_surface_destroy(picture);
        return bytes;
    }

    // Inside a pool, as a host's event loop resizes.
    void Resize(double width, double height) const
    {
        if (!m_view)
            return;
        // References autoreleased during the resize go with this pool and so cannot hold the view
        // past its closing.
        void* pool = objc_autoreleasePoolPush();
        objc_msgSend<void, NSSize>(m_view, Sel("setFrameSize:"), NSSize{width, height});
        objc_autoreleasePoolPop(pool);
    }

    // True when the host's view held the editor's last reference: taking it
    // out frees the editor.
    bool Close()
    {
        // Read before the view is taken out, for afterwards it may no longer exist. One reference
        // means the holder's alone. Without a view the answer is true, so the destructor may call
        // this again after an explicit Close.
        const bool last = !m_view || StandIn::ObjC::GetRetainCount(m_view) == 1;
        void* pool = objc_autoreleasePoolPush();
        if (m_view)
            objc_msgSend<void>(m_view, Sel("removeFromSuperview"));
        objc_autoreleasePoolPop(pool);
        m_view = nil;
        // The holder exists even when the factory gave no view, so it is released separately.
        if (m_holder)
            objc_release(m_holder);
        m_holder = nil;
        return last;
    }

private:
    id m_holder = nil;
    id m_view = nil;
    size_t m_alertsBefore = 0;
};

// ---- The fixture -----------------------------------------------------------

// Each test loads its package's module (once for the process) and points the
// temporary folder at an empty one of its own. Its parameters: the package,
// the check, and the fault of a unit broken on purpose (none: the unit as it
// is, loaded from its bundle).
class AUValidationTest : public ::testing::TestWithParam<std::tuple<size_t, size_t, EFault>>
{
protected:
    void SetUp() override
    {
        const Package& package = GetPackage();
        ORRIN_VALIDATION_STEP(std::string("loading ") + package.name);
        m_bundle = CModules::Get().Load(std::get<0>(GetParam()), package);
        ASSERT_NE(m_bundle, nullptr);
        m_fault = std::get<2>(GetParam());
        g_waitSeconds = m_fault == EFault::kNone ? static_cast<int>(kBound.count()) : 2;
        // A broken unit is made in this process and not by the loaded module, so the package it
        // plays has to be set here first.
        if (m_fault != EFault::kNone)
            PluginsFilters::InitPlayerPackage(m_bundle->modulePath.c_str());
        m_temporaryVariable = std::make_unique<Orrin::Testing::CScopedEnvironmentVariable>(
            "TMPDIR", m_temporaryFolder.Path().c_str());
        m_temporary = m_temporaryFolder.Path();
        random = CRun::Get().MakeRandom();
        // Nobody sits at this host: a dialog is cancelled and recorded.
        StandIn::Cocoa::SetMissingAnswerHandler([this](const std::string& message) {
            std::lock_guard<std::mutex> lock(m_dialogsMutex);
            m_dialogs.push_back(message);
        });
        // Counted last, so that threads started by loading the module are not taken for ones the
        // check left behind.
        m_threadsBefore = CountThreads();
    }

    void TearDown() override
    {
        // Without a bundle SetUp stopped at its assertion, before it set any of what is checked
        // and undone below.
        if (!m_bundle)
            return;
        // Nothing an instance made outlives it.
        EXPECT_TRUE(WaitFor([this] { return CountFiles(m_temporary) == 0; }))
            << CountFiles(m_temporary) << " files left in the temporary folder";
        // Waited for, since a thread may end a little after its instance is closed. Fewer threads
        // than before are fine: one that ran at the start may have ended meanwhile.
        EXPECT_TRUE(WaitFor([this] { return CountThreads() <= m_threadsBefore; }))
            << CountThreads() << " threads, " << m_threadsBefore << " before the test";
        // The variable goes back to its old value before the handler is taken away and the dialogs
        // are looked at; the folder itself lives as long as the fixture.
        m_temporaryVariable.reset();
        StandIn::Cocoa::SetMissingAnswerHandler(nullptr);
        EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "dialogs the plug-in opened";
    }

    std::vector<std::string> TakeDialogs()
    {
        std::lock_guard<std::mutex> lock(m_dialogsMutex);
        // The list is emptied as it is read, so a dialog is reported once, at the step that opened
        // it.
        return std::exchange(m_dialogs, {});
    }

    // Runs a check, then counts the waits of its blocks: none, whatever the
    // check did on other threads meanwhile.
    void RunCheck(void (AUValidationTest::*check)())
    {
        ResetWaits();
        (this->*check)();
        // Reached even when the check stopped at a fatal assertion, because such an assertion
        // returns only from the check itself.
        ExpectNoWaitWhileRendering();
    }

    static void ExpectNoWaitWhileRendering()
    {
        const WaitCount count = CountedWaits();
        // Added to the run's figures before the expectation, so that the printed totals include
        // the tests that fail.
        CRun::Get().renderWaits += static_cast<long>(count.waits);
        CRun::Get().scriptHandOffs += static_cast<long>(count.handOffs);
        std::string where;
        for (const std::string& site : count.sites)
            where += "\n  " + site;
        // Only blocking waits fail the check. Calls handed to a script thread are counted beside
        // them and merely shown.
        EXPECT_EQ(count.waits, 0u) << "blocking waits while rendering (and " << count.handOffs
                                   << " for calls handed to a script thread); the first:" << where;
    }

    AudioComponentFactoryFunction Factory() const
    {
        // The unit as it is comes from the loaded module, a broken one from a factory in this
        // process, for which SetUp has set the package.
        return m_fault == EFault::kNone ? m_bundle->factory : BrokenFactory(m_fault);
    }

    static const Package& PackageOf(size_t index) { return Packages()[index]; }
    const Package& GetPackage() const { return PackageOf(std::get<0>(GetParam())); }

    // An open, prepared instance.
    void OpenPrepared(CInstance& instance, Float64 sampleRate = 48000, UInt32 maximumFrames = 512)
    {
        // A fatal assertion here returns only from this helper. Callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE so that they stop too and do not go on with an instance that is
        // not ready.
        ASSERT_EQ(instance.Open(), noErr);
        ASSERT_TRUE(instance.Prepare(sampleRate, maximumFrames));
    }

    // A valid random value of a parameter: whole for a switch.
    AudioUnitParameterValue RandomValue(const AudioUnitParameterInfo& info)
    {
        std::uniform_real_distribution<double> range(info.minValue, info.maxValue);
        double value = range(random);
        if (info.unit == kAudioUnitParameterUnit_Boolean)
            value = std::round(value);
        return static_cast<AudioUnitParameterValue>(value);
    }

    // Every writable parameter at a random value; the values kept.
    // Sets every writable parameter to a random value and answers the values
    // as the plug-in keeps them (on their steps). With `models`, each must be
    // the one set: a check that compares a unit with itself passes one that
    // ignores every set.
    std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> Randomize(
        CInstance& instance, const std::map<AudioUnitParameterID, HeldModel>* models = nullptr)
    {
        std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>> values;
        for (const ParameterInfo& parameter : instance.Parameters())
        {
            // Outputs are left out because the plug-in writes them again, and parameter 0, the
            // bypass, because a random bypass would change what the later blocks are compared
            // with.
            if (!(parameter.info.flags & kAudioUnitParameterFlag_IsWritable) || parameter.output || parameter.id == 0)
                continue;
            const AudioUnitParameterValue sent = RandomValue(parameter.info);
            EXPECT_EQ(instance.Host().SetParameter(parameter.id, sent), noErr) << "parameter " << parameter.id;
            ++CRun::Get().parameterChanges;
            // The value read back is kept, not the one sent. A parameter of 24 steps sent 0.3
            // holds about 0.2917, and only that value can come back exactly from a saved state.
            AudioUnitParameterValue value = 0;
            EXPECT_EQ(instance.Host().GetParameter(parameter.id, value), noErr);
            if (models)
                if (const auto model = models->find(parameter.id); model != models->end())
                    EXPECT_NEAR(value, HeldValue(model->second, sent), 1e-6)
                        << "parameter " << parameter.id << " does not keep the value set";
            values.emplace_back(parameter.id, value);
        }
        return values;
    }

    UInt32 RandomFrames(UInt32 maximum)
    {
        // The edges as often as the rest: one frame, odd sizes, the maximum.
        switch (std::uniform_int_distribution<int>(0, 3)(random))
        {
        case 0:
            return 1;
        case 1:
            return maximum;
        default:
            return std::uniform_int_distribution<UInt32>(1, maximum)(random);
        }
    }

    // Each parameter's model, read inside an instance made in this process
    // from the same package.
    std::map<AudioUnitParameterID, HeldModel> ReadHeldModels(const std::vector<ParameterInfo>& parameters)
    {
        std::map<AudioUnitParameterID, HeldModel> models;
        // Units made in this process take the package set last, so it is set again before each
        // use.
        PluginsFilters::InitPlayerPackage(m_bundle->modulePath.c_str());
        // Only opened, as the parameters' types and ranges can be read without initializing.
        CInstance model(InProcessFactory);
        if (model.Open() != noErr)
        {
            ADD_FAILURE() << "no instance to read the parameters from";
            return models;
        }
        CAUPlug& plug = model.Plug();
        // A parameter without an adapter gets no entry. Randomize then skips the comparison, while
        // ParameterValues asserts that the entry is there.
        for (const ParameterInfo& parameter : parameters)
            if (const CAUParamAdapter* adapter =
                    FindParamAdapter(plug.GetInputAdapters(), plug.GetOutputAdapters(), parameter.id))
                models[parameter.id] = {adapter->GetInfo().GetType(), adapter->GetInfo().GetMin(),
                                        adapter->GetInfo().GetMax()};
        return models;
    }

    // Sets parameter 1 and waits until the unit plays at that gain: after a
    // set-up the script is loaded on its own thread, and the input passes as
    // it is until then.
    static ::testing::AssertionResult PlaysAtGain(CInstance& instance, AudioUnitParameterValue gain)
    {
        if (instance.Host().SetParameter(1, gain) != noErr)
            return ::testing::AssertionFailure() << "gain " << gain << " refused";
        ++CRun::Get().parameterChanges;
        // At most 64 frames, and fewer where the unit was prepared for less, so that the probe is
        // never refused as too long. It has as many channels as the instance, since Scaled
        // compares them one by one.
        const Channels probe = Constant(std::min<UInt32>(64, instance.MaximumFrames()), 0.5f, instance.ChannelCount());
        ::testing::AssertionResult scaled = ::testing::AssertionFailure() << "no block rendered";
        // Each try renders one more block and compares the whole of it, so a block that still
        // glides from the old gain counts as not there yet. Only the last comparison is kept for
        // the message.
        const bool played = WaitFor([&]() -> bool {
            if (!instance.Render(probe))
                return false;
            scaled = Scaled(instance.Output(), probe, gain);
            return static_cast<bool>(scaled);
        });
        if (!played)
            return scaled << "; never played at gain " << gain << " within " << g_waitSeconds << " s";
        return ::testing::AssertionSuccess();
    }

    // A gain that differs from the input passing as it is.
    AudioUnitParameterValue RandomGain()
    {
        // Kept well away from 1, at which the input passes unchanged while the script loads, and
        // from 0, which a silent unit would match. At a probe of 0.5 even 0.875 is 0.0625 off the
        // input, far above the tolerance.
        return static_cast<AudioUnitParameterValue>(std::uniform_real_distribution<double>(0.125, 0.875)(random));
    }

    // Skips the rest of a check, and says so at the end of the run.
    void NoteSkipped(const std::string& why)
    {
        // Only makes the note. A caller that wants to stop has to return by itself; MIDIFloods and
        // LatencyAndTail go on with what can still be checked.
        CRun::Get().NoteSkipped(std::string(GetPackage().name) + ": " + why);
    }

public:
    // ---- The checks --------------------------------------------------------

    void OpenAndCloseInARow()
    {
        // Four instances at the first level; above it fifty, plus what the level adds.
        const int count = CRun::Get().GetLevel() == 1 ? 4 : CRun::Get().Scaled(0, 50) + 50;
        for (int i = 0; i < count; ++i)
        {
            ORRIN_VALIDATION_STEP("instance " + std::to_string(i) + " of " + std::to_string(count));
            CInstance instance(Factory());
            ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
            // A new gain for each instance, so one that kept the gain of the instance before it
            // would be noticed.
            const AudioUnitParameterValue gain = RandomGain();
            ASSERT_TRUE(PlaysAtGain(instance, gain));
            const Channels input = Noise(random, RandomFrames(instance.MaximumFrames()));
            ASSERT_TRUE(instance.Render(input));
            ASSERT_TRUE(Scaled(instance.Output(), input, gain));
            // Called here and not left to the destructor, so that the status of both calls is
            // checked.
            ASSERT_EQ(instance.Host().Uninitialize(), noErr);
            ASSERT_EQ(instance.Host().Close(), noErr);
            // The native module's copy is removed with its instance.
            ASSERT_EQ(CountFiles(m_temporary), 0u);
        }
    }

    void EightAtOnceOnThreads()
    {
        const int rounds = CRun::Get().Scaled(1, 2);
        for (int round = 0; round < rounds; ++round)
        {
            ORRIN_VALIDATION_STEP("round " + std::to_string(round));
            std::vector<std::thread> threads;
            std::mutex failuresMutex;
            std::vector<std::string> failures;
            std::vector<uint64_t> seeds;
            std::vector<AudioUnitParameterValue> gains;
            for (int t = 0; t < 8; ++t)
            {
                // Seeds and gains are drawn on this thread before any other starts. The generator
                // is not shared between threads, and the same run seed gives each instance the
                // same work again.
                seeds.push_back(random());
                gains.push_back(RandomGain());
            }
            const AudioComponentFactoryFunction factory = Factory();
            for (int t = 0; t < 8; ++t)
                threads.emplace_back([&, t] {
                    // Failures are collected under a lock and asserted after the threads have
                    // ended: a fatal assertion on one of them would leave only that thread's
                    // function.
                    auto fail = [&](const std::string& what) {
                        std::lock_guard<std::mutex> lock(failuresMutex);
                        failures.push_back("instance " + std::to_string(t) + ": " + what);
                    };
                    std::mt19937_64 own(seeds[static_cast<size_t>(t)]);
                    // Each at a gain of its own: an instance that plays
                    // another's, or nothing, is caught.
                    const AudioUnitParameterValue gain = gains[static_cast<size_t>(t)];
                    CInstance instance(factory);
                    if (instance.Open() != noErr || !instance.Prepare(48000, 256))
                        return fail("not opened");
                    if (const ::testing::AssertionResult played = PlaysAtGain(instance, gain); !played)
                        return fail(played.message());
                    for (int block = 0; block < 8; ++block)
                    {
                        const Channels input = Noise(own, 1 + static_cast<UInt32>(own() % 256));
                        const ::testing::AssertionResult rendered = instance.Render(input);
                        // A block that failed to render hands on its own message, and its output
                        // is not compared.
                        const ::testing::AssertionResult scaled =
                            rendered ? Scaled(instance.Output(), input, gain) : rendered;
                        if (!scaled)
                            return fail("block " + std::to_string(block) + ": " + scaled.message());
                    }
                    if (instance.Host().Close() != noErr)
                        fail("not closed");
                });
            // All threads are joined before the assertion, since returning with a joinable thread
            // would end the whole process.
            for (std::thread& thread : threads)
                thread.join();
            ASSERT_EQ(failures, std::vector<std::string>{});
        }
    }

    void BlockSizesAndSampleRates()
    {
        static const Float64 rates[] = {8000, 11025, 22050, 44100, 48000, 88200, 96000, 176400, 192000, 352800, 384000};
        const bool scales = GetPackage().gainAtParameterOne;
        CInstance instance(Factory());
        ASSERT_EQ(instance.Open(), noErr);
        const int cases = CRun::Get().Scaled(6, 10);
        for (int c = 0; c < cases; ++c)
        {
            // The first two cases take the ends of the table: c * 10 picks entry 0, 8000 Hz, and
            // entry 10, 384000 Hz. Later cases pick at random.
            const Float64 rate = c < 2 ? rates[c * 10] : rates[random() % std::size(rates)];
            // The first case allows a single frame per block, the smallest maximum there is.
            const UInt32 maximum = c == 0 ? 1 : std::uniform_int_distribution<UInt32>(1, 4096)(random);
            ORRIN_VALIDATION_STEP("case " + std::to_string(c) + ": " + std::to_string(rate) + " Hz, at most " +
                                  std::to_string(maximum) + " frames");
            // The maximum changes between renders, as hosts change it: while
            // the unit is not initialized.
            if (c > 0)
            {
                ASSERT_EQ(instance.Host().Uninitialize(), noErr);
            }
            ASSERT_TRUE(instance.Prepare(rate, maximum));
            // A reset between the set-up and the first block must leave the unit able to play; the
            // blocks below would show otherwise.
            ASSERT_EQ(AudioUnitReset(instance.Unit(), kAudioUnitScope_Global, 0), noErr);
            AudioUnitParameterValue gain = 1;
            if (scales)
            {
                gain = static_cast<AudioUnitParameterValue>(std::uniform_real_distribution<double>(0, 1)(random));
                ASSERT_EQ(instance.Host().SetParameter(1, gain), noErr);
                // After a new set-up the script is loaded again on its own
                // thread, and the input passes as it is until it is ready.
                const Channels probe = Constant(maximum, 0.5f);
                ASSERT_TRUE(WaitFor([&] {
                    return instance.Render(probe) && Scaled(instance.Output(), probe, gain);
                })) << "the gain never applied";
            }
            const int blocks = CRun::Get().Scaled(8, 16);
            for (int b = 0; b < blocks; ++b)
            {
                const UInt32 frames = RandomFrames(maximum);
                ORRIN_VALIDATION_STEP("block " + std::to_string(b) + " of " + std::to_string(frames) + " frames");
                // Each pair of blocks goes from silence straight to full noise, and the noise must
                // come out at the right gain from its first frame on.
                const Channels silence = Constant(frames, 0);
                ASSERT_TRUE(instance.Render(silence));
                ASSERT_TRUE(AllFinite(instance.Output(), frames));
                const Channels input = Noise(random, frames);
                ASSERT_TRUE(instance.Render(input));
                ASSERT_TRUE(AllFinite(instance.Output(), frames));
                if (scales)
                {
                    ASSERT_TRUE(Scaled(instance.Output(), input, gain));
                }
            }
            // More frames than the maximum are refused, not rendered.
            if (maximum < 4096)
            {
                // Goes to the harness and past CInstance::Render, so the refused block neither
                // counts as rendered nor moves the sample time.
                EXPECT_EQ(instance.Host().Render(maximum + 1, 0.0), kAudioUnitErr_TooManyFramesToProcess);
            }
        }
    }

    // Reads back what the plug-in holds for the value set (within the range,
    // on the parameter's step), refuses what is no number, and plays the gain
    // it holds.
    void ExpectSetAndReadBack(CInstance& instance, const ParameterInfo& parameter, const HeldModel& model,
                              double value, const char* what)
    {
        SCOPED_TRACE(std::string(what) + " " + std::to_string(value) + " on parameter " + std::to_string(parameter.id));
        // Read before the set, because a refused value has to leave exactly this one in place.
        AudioUnitParameterValue before = 0;
        ASSERT_EQ(instance.Host().GetParameter(parameter.id, before), noErr);
        // Converted first, and the test for a number is made on the converted value, as this is
        // what the unit receives.
        const auto sent = static_cast<AudioUnitParameterValue>(value);
        const OSStatus status = instance.Host().SetParameter(parameter.id, sent);
        ++CRun::Get().parameterChanges;
        AudioUnitParameterValue read = 0;
        ASSERT_EQ(instance.Host().GetParameter(parameter.id, read), noErr);
        if (!std::isfinite(sent))
        {
            EXPECT_NE(status, noErr);
            EXPECT_EQ(read, before) << "a value that is no number changed the parameter";
            return;
        }
        EXPECT_EQ(status, noErr);
        const AudioUnitParameterValue held = HeldValue(model, sent);
        EXPECT_NEAR(read, held, 1e-6) << "the value held (range " << model.min << " to " << model.max << ", type "
                                      << model.type << ")";
        if (parameter.id == 1 && GetPackage().gainAtParameterOne)
        {
            // The first block glides to the new gain, the next plays it; a
            // reload among the values passes the input as it is for a while.
            const Channels input = Noise(random, RandomFrames(instance.MaximumFrames()));
            ::testing::AssertionResult scaled = ::testing::AssertionFailure();
            EXPECT_TRUE(WaitFor([&]() -> bool {
                if (!instance.Render(input) || !instance.Render(input))
                    return false;
                scaled = Scaled(instance.Output(), input, held);
                return static_cast<bool>(scaled);
            })) << "the output does not follow the gain held: " << scaled.message();
        }
    }

    void ParameterValues()
    {
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
        const std::vector<ParameterInfo> parameters = instance.Parameters();
        ASSERT_FALSE(parameters.empty());
        const std::map<AudioUnitParameterID, HeldModel> models = ReadHeldModels(parameters);
        if (GetPackage().gainAtParameterOne)
        {
            // Waits until the script is loaded, so that the values below are tried on the unit at
            // work and not on one that still passes its input.
            ASSERT_TRUE(PlaysAtGain(instance, 0.5f));
        }
        const float inf = std::numeric_limits<float>::infinity();
        const int rounds = CRun::Get().Scaled(2, 4);
        for (int round = 0; round < rounds; ++round)
            for (const ParameterInfo& parameter : parameters)
            {
                if (!(parameter.info.flags & kAudioUnitParameterFlag_IsWritable) || parameter.output)
                    continue;
                ORRIN_VALIDATION_STEP("round " + std::to_string(round) + ", parameter " + std::to_string(parameter.id));
                const AudioUnitParameterInfo& info = parameter.info;
                const auto model = models.find(parameter.id);
                ASSERT_NE(model, models.end());
                // The order matters for parameter 0, the bypass: its last finite value lies below
                // the minimum and is held as 0, so the gain is heard processed afterwards. For a
                // range from 0 to 1 the two values outside are 3 and -1; both must be clamped,
                // while the last three must be refused.
                const std::pair<double, const char*> values[] = {
                    {info.minValue, "minimum"},
                    {info.maxValue, "maximum"},
                    {info.defaultValue, "default"},
                    {RandomValue(info), "random"},
                    {RandomValue(info), "random"},
                    {info.maxValue + 1 + std::abs(info.maxValue), "beyond the maximum"},
                    {info.minValue - 1 - std::abs(info.minValue), "below the minimum"},
                    {std::nan(""), "NaN"},
                    {inf, "infinity"},
                    {-inf, "minus infinity"},
                };
                for (const auto& [value, what] : values)
                    ExpectSetAndReadBack(instance, parameter, model->second, value, what);
                // From the render thread's own host calls, between blocks.
                const Channels input = Noise(random, RandomFrames(instance.MaximumFrames()));
                ASSERT_TRUE(instance.Render(input));
                ASSERT_TRUE(AllFinite(instance.Output(), static_cast<UInt32>(input[0].size())));
            }
        // From a second thread while the first renders.
        std::atomic<bool> rendering{true};
        std::atomic<int> refusals{0};
        const uint64_t writerSeed = random();
        // Sets every writable parameter again and again while this thread renders. It only counts
        // what went wrong and has a generator of its own, seeded before it starts.
        std::thread writer([&] {
            std::mt19937_64 own(writerSeed);
            while (rendering)
                for (const ParameterInfo& parameter : parameters)
                {
                    if (!(parameter.info.flags & kAudioUnitParameterFlag_IsWritable) || parameter.output)
                        continue;
                    std::uniform_real_distribution<double> range(parameter.info.minValue, parameter.info.maxValue);
                    // One call in eight sends a NaN, so that refusals and accepted values
                    // alternate on the same parameters while blocks render.
                    const double value = own() % 8 == 0 ? std::nan("") : range(own);
                    const OSStatus status =
                        instance.Host().SetParameter(parameter.id, static_cast<AudioUnitParameterValue>(value));
                    // Counts both mistakes at once: a number that was refused and a NaN that was
                    // taken.
                    if ((status == noErr) != std::isfinite(value))
                        ++refusals;
                    ++CRun::Get().parameterChanges;
                }
        });
        const int blocks = CRun::Get().Scaled(32, 200);
        for (int b = 0; b < blocks; ++b)
        {
            ORRIN_VALIDATION_STEP("block " + std::to_string(b) + " while another thread sets the parameters");
            const Channels input = Noise(random, RandomFrames(instance.MaximumFrames()));
            const ::testing::AssertionResult rendered = instance.Render(input);
            const ::testing::AssertionResult finite = AllFinite(instance.Output(), static_cast<UInt32>(input[0].size()));
            // The writer is stopped and joined before the assertions, since they return from the
            // check and a joinable thread must not be destroyed.
            if (!rendered || !finite)
            {
                rendering = false;
                writer.join();
                ASSERT_TRUE(rendered);
                ASSERT_TRUE(finite);
            }
        }
        rendering = false;
        writer.join();
        EXPECT_EQ(refusals.load(), 0) << "a number refused or a NaN taken";
        for (const ParameterInfo& parameter : parameters)
        {
            AudioUnitParameterValue value = 0;
            ASSERT_EQ(instance.Host().GetParameter(parameter.id, value), noErr);
            // A NaN fails both comparisons, so one that had slipped into a parameter is caught
            // here too.
            EXPECT_TRUE(value >= parameter.info.minValue && value <= parameter.info.maxValue)
                << "parameter " << parameter.id << " at " << value;
        }
    }

    void StateRoundTrips()
    {
        const int rounds = CRun::Get().Scaled(2, 6);
        for (int round = 0; round < rounds; ++round)
        {
            ORRIN_VALIDATION_STEP("round trip " + std::to_string(round));
            CInstance saving(Factory());
            ASSERT_NO_FATAL_FAILURE(OpenPrepared(saving));
            // With the models, Randomize insists that each set took effect. Otherwise a unit that
            // ignored every set would save and restore its defaults and look right.
            const auto models = ReadHeldModels(saving.Parameters());
            const auto values = Randomize(saving, &models);
            // A block is played before saving, so that the state comes from a unit that has
            // rendered with these values.
            ASSERT_TRUE(saving.Render(Constant(64, 0)));
            CFPropertyListRef first = saving.Save();
            ASSERT_NE(first, nullptr);

            CInstance restoring(Factory());
            ASSERT_NO_FATAL_FAILURE(OpenPrepared(restoring));
            EXPECT_EQ(restoring.Host().RestoreState(first), noErr);
            for (const auto& [id, value] : values)
            {
                AudioUnitParameterValue read = 0;
                EXPECT_EQ(restoring.Host().GetParameter(id, read), noErr);
                // Compared exactly, since the value was read from the plug-in and already lies on
                // its step; a round trip must not move it at all.
                EXPECT_EQ(read, value) << "parameter " << id << " restored";
            }
            CFPropertyListRef second = restoring.Save();
            ASSERT_NE(second, nullptr);
            // The second state is saved from the restored instance, so this also covers what no
            // parameter shows, such as the name and the plug-in's own document.
            EXPECT_TRUE(CFEqual(first, second)) << "the state saved again differs in " << DifferingKeys(first, second);
            ++CRun::Get().stateRoundTrips;
            CFRelease(first);
            CFRelease(second);

            // Both play the same from here on. A "Reload" among the random
            // values loads the script again, in either instance, which passes
            // its input as it is until the load ends.
            const Channels probe = Constant(64, 0.5f);
            // Both render one block per try and are compared with each other, not with a gain: the
            // random values are equal in both, but what they sound like is not known here.
            ASSERT_TRUE(WaitFor([&] {
                return saving.Render(probe) && restoring.Render(probe) && saving.Output() == restoring.Output();
            })) << "the two never played alike";
            for (int b = 0; b < 4; ++b)
            {
                const Channels input = Noise(random, RandomFrames(saving.MaximumFrames()));
                ASSERT_TRUE(saving.Render(input));
                ASSERT_TRUE(restoring.Render(input));
                // Exact equality is right here, as both instances run the same code over the same
                // input and values.
                for (size_t c = 0; c < kChannels; ++c)
                    ASSERT_EQ(saving.Output()[c], restoring.Output()[c]) << "block " << b << ", channel " << c;
            }
        }
    }

    void FactoryPresets()
    {
        // Presets saved at random values by one instance are the factory
        // presets of the next.
        const int count = CRun::Get().Scaled(3, 3);
        std::vector<std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>>> saved;
        // The folder lies in the bundle, which serves the whole process. It is emptied first, so
        // that files of an earlier repetition cannot add to the count asserted below.
        const std::string folder = m_bundle->dataFolder + "/Presets";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // The package's presets are made for this check alone.
        struct CRemover
        {
            std::string folder;
            // Runs however the check ends, a failed assertion included, and after the instance
            // declared below it has been closed.
            ~CRemover() { std::filesystem::remove_all(folder); }
        } remover{folder};
        {
            CInstance maker(Factory());
            ASSERT_NO_FATAL_FAILURE(OpenPrepared(maker));
            const auto models = ReadHeldModels(maker.Parameters());
            for (int i = 0; i < count; ++i)
            {
                // One instance makes all the presets, each from new random values, so two files
                // that got mixed up would give different parameters.
                saved.push_back(Randomize(maker, &models));
                // A preset file holds what the state's own document holds.
                CFPropertyListRef state = maker.Save();
                ASSERT_NE(state, nullptr);
                const std::string text = StateText(state);
                CFRelease(state);
                ASSERT_FALSE(text.empty());
                // Listed by name: numbered to sort as made.
                char name[32];
                // The zeros keep the order by name equal to the order of making: without them
                // "Preset 10" would come before "Preset 2".
                std::snprintf(name, sizeof(name), "/Preset %03d.preset", i);
                std::ofstream(folder + name, std::ios::binary) << text;
            }
        }
        // Opened after all the files are written, so it finds them however early it reads the
        // folder.
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
        CFArrayRef presets = nullptr;
        UInt32 size = sizeof(presets);
        ASSERT_EQ(AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                       &presets, &size),
                  noErr);
        ASSERT_NE(presets, nullptr);
        ASSERT_EQ(CFArrayGetCount(presets), count);
        for (int i = 0; i < count; ++i)
        {
            ORRIN_VALIDATION_STEP("factory preset " + std::to_string(i));
            const auto* preset = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
            ASSERT_NE(preset, nullptr);
            // The number has to equal the position, for this is what ties preset i to the values
            // in saved[i].
            ASSERT_EQ(preset->presetNumber, i);
            EXPECT_EQ(AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                           preset, sizeof(AUPreset)),
                      noErr);
            ++CRun::Get().presetLoads;
            // Compared with the values the first instance held, exactly, as the preset was saved
            // from them.
            for (const auto& [id, value] : saved[static_cast<size_t>(i)])
            {
                AudioUnitParameterValue read = 0;
                EXPECT_EQ(instance.Host().GetParameter(id, read), noErr);
                EXPECT_EQ(read, value) << "parameter " << id;
            }
            const Channels input = Noise(random, instance.MaximumFrames());
            ASSERT_TRUE(instance.Render(input));
            ASSERT_TRUE(AllFinite(instance.Output(), instance.MaximumFrames()));
        }
        // A number beyond the list is refused.
        const AUPreset beyond{static_cast<SInt32>(count), nullptr};
        // The presets are numbered from 0 to count - 1, so `count` is the first number that must
        // be refused.
        EXPECT_NE(AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                       &beyond, sizeof(beyond)),
                  noErr);
        // Released only now, because the presets taken from the array are used up to the end of
        // the loop.
        CFRelease(presets);
    }

    void BypassAtEveryBlock()
    {
        if (!GetPackage().gainAtParameterOne)
            return NoteSkipped("BypassAtEveryBlock: no gain to tell the processed signal from the dry one");
        const Float64 rate = 48000;
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, rate, 64));
        // Each channel a constant of its own at half gain: bypassed the output
        // is the input, processed half of it.
        const AudioUnitParameterValue gain = 0.5f;
        ASSERT_TRUE(PlaysAtGain(instance, gain));
        // 0.010 s at 48000 Hz are 480 frames, the length every limit below is measured against.
        const auto fade = static_cast<UInt32>(std::lround(kBypassFadeSeconds * rate));
        std::vector<Float32> levels;
        // Channel 0 stands at 1.0 and channel 1 at -0.75. Different sizes and signs make a swapped
        // or copied channel visible.
        for (size_t c = 0; c < kChannels; ++c)
            levels.push_back(c % 2 == 0 ? 1.0f - 0.25f * static_cast<Float32>(c) : -0.75f);
        std::vector<Float32> last;
        // The first switch starts from the processed signal, so the test for jumps begins at level
        // times gain: 0.5 and -0.375.
        for (Float32 level : levels)
            last.push_back(level * gain);
        const int switches = CRun::Get().Scaled(16, 64);
        for (int s = 0; s < switches; ++s)
        {
            // Even switches go to bypassed and odd ones back, so every fade starts where the one
            // before has ended.
            const bool bypassed = s % 2 == 0;
            ORRIN_VALIDATION_STEP(std::string("switch ") + std::to_string(s) + (bypassed ? " to bypassed" : " to processed"));
            ASSERT_EQ(instance.Host().SetParameter(0, bypassed ? 1.0f : 0.0f), noErr);
            // Held past the fade by a random number of frames, in blocks of
            // random sizes; the fade may start with the block after the set.
            const UInt32 held = fade + instance.MaximumFrames() + RandomFrames(4 * instance.MaximumFrames());
            for (UInt32 since = 0; since < held;)
            {
                const UInt32 frames = RandomFrames(instance.MaximumFrames());
                Channels input(kChannels);
                for (size_t c = 0; c < kChannels; ++c)
                    input[c].assign(frames, levels[c]);
                ASSERT_TRUE(instance.Render(input));
                for (size_t c = 0; c < kChannels; ++c)
                {
                    const double from = bypassed ? levels[c] * gain : levels[c];
                    const double to = bypassed ? levels[c] : levels[c] * gain;
                    // For an output between the two signals, its distances to both add up to
                    // exactly this; outside they add up to more. From 0.5 to 1.0, an output of
                    // 0.75 gives 0.25 + 0.25 = 0.5, while 1.1 gives 0.6 + 0.1 = 0.7 and fails.
                    const double difference = std::abs(to - from);
                    for (UInt32 i = 0; i < frames; ++i)
                    {
                        const double out = instance.Output()[c][i];
                        const UInt32 frame = since + i;
                        const std::string where = "frame " + std::to_string(frame) + " after the switch, channel " +
                                                  std::to_string(c) + ": " + std::to_string(out);
                        // Between the two signals, without a click.
                        ASSERT_LE(std::abs(out - from) + std::abs(out - to), difference + 1e-5) << where;
                        // A straight fade moves by difference / 480 per frame. The limit of 2.5
                        // times that leaves room for a curved one but not for a step, and it holds
                        // across block borders as well, since the last sample is carried over.
                        ASSERT_LE(std::abs(out - last[c]), 2.5 * difference / fade + 1e-5) << where << " jumps";
                        // Not there in the fade's first quarter, there after it.
                        if (frame < fade / 4)
                        {
                            // In the first 120 frames more than a quarter of the way must still be
                            // left, so a unit that switches at once or fades much too fast fails
                            // here.
                            ASSERT_GT(std::abs(out - to), 0.25 * difference) << where << ": faded too soon";
                        }
                        if (frame >= fade + instance.MaximumFrames())
                        {
                            // From frame 544 on, a fade that began one block late is over as well,
                            // and the output must be the new signal itself.
                            ASSERT_NEAR(out, to, 1e-5) << where << ": not " << (bypassed ? "the dry" : "the processed")
                                                       << " signal after the fade";
                        }
                        last[c] = static_cast<Float32>(out);
                    }
                }
                since += frames;
            }
        }
    }

    // Sends a block's flood as hosts send one, in time order: SysEx, short
    // and long, at the block's start, then channel messages at random
    // offsets. Keeps each event as the unit takes it: SysEx in chunks of four.
    struct SentEvent
    {
        UInt32 offset;
        std::vector<Byte> bytes;
    };
    void SendFlood(CInstance& instance, UInt32 frames, int events, const std::vector<size_t>& sysExLengths,
                   std::vector<SentEvent>& sent)
    {
        for (const size_t length : sysExLengths)
        {
            // The first and last bytes frame the message. The bytes between stay below 128, as a
            // set high bit would mark a status byte.
            std::vector<UInt8> sysex(length);
            for (size_t i = 1; i + 1 < length; ++i)
                sysex[i] = static_cast<UInt8>(random() % 128);
            sysex.front() = 0xF0;
            sysex.back() = 0xF7;
            ASSERT_EQ(instance.Host().SendSysEx(sysex), noErr);
            // Filled up with zeros to a multiple of four, as the echo comes back in such chunks: 6
            // bytes become 8 and are expected as two events, the second ending in two zeros.
            sysex.resize((length + 3) / 4 * 4, 0);
            for (size_t i = 0; i < sysex.size(); i += 4)
                sent.push_back({0, std::vector<Byte>(sysex.begin() + static_cast<long>(i),
                                                     sysex.begin() + static_cast<long>(i) + 4)});
        }
        std::vector<UInt32> offsets;
        for (int e = 0; e < events; ++e)
            offsets.push_back(static_cast<UInt32>(random() % frames));
        // Sorted because the events are sent in the order of time and the echo is compared place
        // by place.
        std::sort(offsets.begin(), offsets.end());
        for (const UInt32 offset : offsets)
        {
            // The kind is drawn from seven, giving 0x80 to 0xE0 with a channel of 0 to 15, so no
            // system message, 0xF0 and above, can arise here.
            const UInt32 status = 0x80 | (static_cast<UInt32>(random() % 7) << 4) | static_cast<UInt32>(random() % 16);
            const auto data1 = static_cast<Byte>(random() % 128);
            const auto data2 = static_cast<Byte>(random() % 128);
            ASSERT_EQ(instance.Host().SendMIDI(status, data1, data2, offset), noErr);
            sent.push_back({offset, {static_cast<Byte>(status), data1, data2}});
        }
        // Running status, a data byte without a status byte of its own, is
        // refused.
        EXPECT_NE(instance.Host().SendMIDI(0x40, 0x40, 0), noErr);
        // Each SysEx counts once in the run's figures, however many chunks are expected back.
        CRun::Get().midiEvents += static_cast<long>(events + sysExLengths.size());
    }

    void MIDIFloods()
    {
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 512));
        // A package that sends no MIDI still gets the floods, and its blocks must render and stay
        // finite; only the comparison is left out.
        const bool echoes = GetPackage().echoesMIDI;
        if (!echoes)
            NoteSkipped("MIDIFloods: the echo is not checked, the package sends no MIDI");
        const int blocks = CRun::Get().Scaled(4, 20);
        for (int b = 0; b < blocks; ++b)
        {
            ORRIN_VALIDATION_STEP("flooded block " + std::to_string(b));
            const UInt32 frames = RandomFrames(512);
            std::vector<SentEvent> sent;
            // Every other block floods past what a block holds without
            // growing: 20,000 events and a patch bank's 64 KB of SysEx.
            const bool beyond = b % 2 == 1;
            const size_t bank = 64 * 1024;
            // A SysEx of 6 bytes gives 2 events, one of 3000 gives 750 and one of 65536 gives
            // 16384. A plain block thus expects 1752 events back, and one that floods beyond
            // expects 36386.
            ASSERT_NO_FATAL_FAILURE(SendFlood(instance, frames, beyond ? 20000 : 1000,
                                              beyond ? std::vector<size_t>{6, bank} : std::vector<size_t>{6, 3000}, sent));
            // Read before the render, which moves it on. The echoed events carry absolute sample
            // times, and the offsets sent count from the start of this block.
            const Float64 start = instance.SampleTime();
            ASSERT_TRUE(instance.Render(Noise(random, frames)));
            ASSERT_TRUE(AllFinite(instance.Output(), frames));
            // Taken after every block, so that the next comparison begins with its own events.
            const std::vector<AUHost::MIDIOutput> output = instance.Host().TakeMIDIOutput();
            if (!echoes)
                continue;
            // Everything in, out again: content, order and offsets.
            ASSERT_EQ(output.size(), sent.size()) << "events echoed";
            for (size_t i = 0; i < sent.size(); ++i)
            {
                ASSERT_EQ(output[i].bytes, sent[i].bytes) << "event " << i << " of the block";
                ASSERT_EQ(output[i].sampleTime - start, sent[i].offset) << "offset of event " << i;
            }
        }
    }

    void EditorWhileRendering()
    {
        if (GetPackage().skins.empty())
        {
            NoteSkipped("EditorWhileRendering: the package has no skin");
            GTEST_SKIP() << "the package has no skin";
        }
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 256));
        // Renders through all the openings on its own thread. Being declared after the instance,
        // it is stopped before the instance is closed, also when the check returns early.
        CBackgroundRenderer renderer(instance, random());
        const int openings = CRun::Get().GetLevel() == 1 ? 5 : CRun::Get().Scaled(0, 25) + 25;
        // Ends at the first block that failed; the expectation after the loop then reports it.
        for (int i = 0; i < openings && renderer.Failures() == 0; ++i)
        {
            ORRIN_VALIDATION_STEP("editor opening " + std::to_string(i));
            CEditor editor(instance.Unit());
            EXPECT_EQ(editor.NewAlerts(), std::vector<std::string>{});
            if (!editor.IsOpen())
            {
                ADD_FAILURE() << "no editor";
                // Leaves the loop and not the check, so that the renderer is still stopped and its
                // failures reported.
                break;
            }
            EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "opened";
            EXPECT_FALSE(editor.Picture().empty());
            EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "drawn";
            editor.Resize(100 + static_cast<double>(random() % 600), 100 + static_cast<double>(random() % 400));
            EXPECT_FALSE(editor.Picture().empty());
            EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "resized";
            // Pictures and resizing ran inside pools of their own, so any reference left beside
            // the host's view belongs to the editor and would keep it alive.
            EXPECT_TRUE(editor.Close()) << "the editor's view outlives its closing";
            EXPECT_EQ(TakeDialogs(), std::vector<std::string>{}) << "closed";
        }
        EXPECT_EQ(renderer.Stop(), 0);
    }

    void EditorShowsARestoredState()
    {
        if (GetPackage().skins.empty())
        {
            NoteSkipped("EditorShowsARestoredState: the package has no skin");
            GTEST_SKIP() << "the package has no skin";
        }
        // The picture of an editor opened on the state saved at low gain.
        CInstance saving(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(saving));
        // Far from the gain a new instance starts with, so that the two pictures can be told
        // apart; the comparison below makes sure of it.
        ASSERT_EQ(saving.Host().SetParameter(1, 0.125f), noErr);
        CFPropertyListRef state = saving.Save();
        ASSERT_NE(state, nullptr);
        std::vector<unsigned char> expected;
        {
            // The scope closes this editor before the second instance opens its own.
            CEditor editor(saving.Unit());
            ASSERT_TRUE(editor.IsOpen());
            expected = editor.Picture();
        }

        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
        CEditor editor(instance.Unit());
        ASSERT_TRUE(editor.IsOpen());
        const std::vector<unsigned char> before = editor.Picture();
        // Guards the check itself: if the picture already looked as expected, the comparison at
        // the end would prove nothing.
        ASSERT_NE(before, expected) << "the two gains look the same";
        ASSERT_EQ(instance.Host().RestoreState(state), noErr);
        CFRelease(state);
        // A turn of the host's event loop comes between the restore and the
        // next drawing.
        CFRunLoopRunInMode(kCFRunLoopDefaultMode, 0, false);
        EXPECT_EQ(editor.Picture(), expected) << "the editor's next picture does not show the restored state";
    }

    void AudioThreadNeitherAllocatesNorWaits()
    {
        // Made in this process, from the same package, so that the probes
        // reach the locks inside.
        PluginsFilters::InitPlayerPackage(m_bundle->modulePath.c_str());
        // One instance kept open keeps the threads instances share (the
        // plug-in's timer loop) running, so that the threads the next one
        // starts are its own: its script's.
        CInstance keeper(InProcessFactory);
        ASSERT_EQ(keeper.Open(), noErr);
        const std::vector<pid_t> before = ThreadIds();
        CInstance instance(InProcessFactory);
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 256));
        // The long input connected below lasts for all that follows: 4 first blocks of 256 frames,
        // then `blocks` of at most 256, then 8 of 64 under the two locks. Its 8 extra blocks are
        // 2048 frames, and 1024 + 512 = 1536 of them are used.
        const int blocks = CRun::Get().Scaled(32, 200);
        // One long input, connected before the count starts.
        ASSERT_EQ(instance.Host().SetInput(0, Noise(random, 256 * static_cast<UInt32>(blocks + 8))), noErr);
        // The first blocks may size what the unit keeps for later ones.
        for (int b = 0; b < 4; ++b)
            ASSERT_TRUE(instance.RenderConnected(256));
        std::string unavailable;
        if (AllocationWatchAvailable(unavailable))
        {
            // The sizes are drawn before the watch starts, as a growing vector allocates on the
            // very thread that is watched.
            std::vector<UInt32> sizes;
            for (int b = 0; b < blocks; ++b)
                sizes.push_back(RandomFrames(256));
            // The host's thread and the instance's own are watched while a
            // block renders: the script works on its own thread while the
            // host's waits.
            std::vector<pid_t> own;
            for (const pid_t id : ThreadIds())
                if (std::find(before.begin(), before.end(), id) == before.end())
                    own.push_back(id);
            // Declared outside the watch's scope, so that the counts can be read after the watch
            // is gone.
            std::vector<CAllocationWatch::Thread> threads;
            {
                CAllocationWatch watch(own);
                for (UInt32 frames : sizes)
                {
                    // The watch runs only during the render call. What the check does between two
                    // blocks, on the same thread, is not the unit's.
                    watch.Resume();
                    const ::testing::AssertionResult rendered = instance.RenderConnected(frames);
                    watch.Pause();
                    ASSERT_TRUE(rendered);
                }
                // Taken inside the scope and turned into text outside, since making the message
                // allocates.
                threads = watch.Stop();
            }
            std::string allocating;
            for (const CAllocationWatch::Thread& thread : threads)
                allocating += "\n  thread " + std::to_string(thread.id) + " (" + ThreadName(thread.id) + "): " +
                              std::to_string(thread.allocations);
            EXPECT_TRUE(threads.empty()) << "allocations while rendering " << blocks << " blocks:" << allocating;
        }
        else
        {
            NoteSkipped("AudioThreadNeitherAllocatesNorWaits: allocations not counted, " + unavailable);
        }
        // Renders while another thread holds the locks the GUI side takes
        // with the values: the block must not wait for them.
        Orrin::Audio::Plugin::CAudioPluginInternals& internals = instance.Plug().GetInternals();
        // Each lock is held in turn, so a failure names the one the render waited for.
        for (Orrin::Core::ILock* lock : {&internals.GetInputObjectsLock(), &internals.GetOutputObjectsLock()})
        {
            ORRIN_VALIDATION_STEP(lock == &internals.GetInputObjectsLock() ? "input objects lock held"
                                                                           : "output objects lock held");
            Orrin::Audio::Plugin::Testing::CLockHolder holder(*lock);
            // A promise allows a wait with a bound. Joining the thread could not be given up if
            // the render hung on the lock.
            std::promise<bool> done;
            std::future<bool> rendered = done.get_future();
            std::thread renderer([&] {
                bool ok = true;
                for (int b = 0; b < 4; ++b)
                    ok = instance.RenderConnected(64) && ok;
                done.set_value(ok);
            });
            const bool finished = rendered.wait_for(kBound) == std::future_status::ready;
            // Released before the join, so that a render stuck on the lock can end and its thread
            // be joined. `finished` was settled before and still says whether it got through while
            // the lock was held.
            holder.Release();
            renderer.join();
            ASSERT_TRUE(finished) << "the render waited for a lock held by another thread";
            EXPECT_TRUE(rendered.get());
        }
    }

    // Every parameter's value as text and back: a text and the text of the
    // value read from it read as the same value. Value-string lists are not
    // offered.
    void ValueTexts()
    {
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
        const std::vector<ParameterInfo> parameters = instance.Parameters();
        ASSERT_FALSE(parameters.empty());
        // An error comes back as a text that begins with "error", so the result can be compared
        // with another text or tested by its beginning. The string in the answer belongs to the
        // caller and is released here.
        const auto text = [&](AudioUnitParameterID id, const AudioUnitParameterValue* value) {
            AudioUnitParameterStringFromValue request{id, value, nullptr};
            UInt32 size = sizeof(request);
            const OSStatus status = AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_ParameterStringFromValue,
                                                         kAudioUnitScope_Global, 0, &request, &size);
            std::string converted = status == noErr ? "" : "error " + std::to_string(status);
            if (request.outString)
            {
                char buffer[256] = {};
                CFStringGetCString(request.outString, buffer, sizeof(buffer), kCFStringEncodingUTF8);
                converted = buffer;
                CFRelease(request.outString);
            }
            return converted;
        };
        // Gives the status and writes the value in any case, so refusals can be checked without a
        // second helper.
        const auto value = [&](AudioUnitParameterID id, CFStringRef string, AudioUnitParameterValue& out) {
            AudioUnitParameterValueFromString request{id, string, 0};
            UInt32 size = sizeof(request);
            const OSStatus status = AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_ParameterValueFromString,
                                                         kAudioUnitScope_Global, 0, &request, &size);
            out = request.outValue;
            return status;
        };
        const int rounds = CRun::Get().Scaled(4, 8);
        for (const ParameterInfo& parameter : parameters)
        {
            ORRIN_VALIDATION_STEP("parameter " + std::to_string(parameter.id));
            UInt32 size = 0;
            Boolean writable = false;
            // The unit has to refuse the question for a list of value strings, for each parameter.
            EXPECT_NE(AudioUnitGetPropertyInfo(instance.Unit(), kAudioUnitProperty_ParameterValueStrings,
                                               kAudioUnitScope_Global, parameter.id, &size, &writable),
                      noErr);
            AudioUnitParameterValue current = 0;
            ASSERT_EQ(instance.Host().GetParameter(parameter.id, current), noErr);
            // Without a value: the parameter's own.
            EXPECT_EQ(text(parameter.id, nullptr), text(parameter.id, &current));
            AudioUnitParameterValue ignored = 0;
            EXPECT_NE(value(parameter.id, nullptr, ignored), noErr) << "a null text";
            for (int r = 0; r < rounds; ++r)
            {
                // The first two rounds take the ends of the range, the others random values.
                const AudioUnitParameterValue sent =
                    r == 0 ? parameter.info.minValue : r == 1 ? parameter.info.maxValue : RandomValue(parameter.info);
                const std::string shown = text(parameter.id, &sent);
                ASSERT_FALSE(shown.empty() || shown.rfind("error", 0) == 0) << sent << " has no text: " << shown;
                CFStringRef string = CFStringCreateWithCString(nullptr, shown.c_str(), kCFStringEncodingUTF8);
                AudioUnitParameterValue read = 0;
                const OSStatus status = value(parameter.id, string, read);
                CFRelease(string);
                ASSERT_EQ(status, noErr) << "\"" << shown << "\" read back";
                // Need not be the value sent, as a text may round it; it only has to lie in the
                // range.
                EXPECT_TRUE(read >= parameter.info.minValue && read <= parameter.info.maxValue) << read;
                // The text of that value reads back as it: a host shows what
                // it sets. (A value just below zero shows as "-0", whose value
                // shows as "0": the texts may differ where the values do not.)
                const std::string again = text(parameter.id, &read);
                string = CFStringCreateWithCString(nullptr, again.c_str(), kCFStringEncodingUTF8);
                AudioUnitParameterValue readAgain = -1;
                EXPECT_EQ(value(parameter.id, string, readAgain), noErr) << "\"" << again << "\" read back";
                CFRelease(string);
                // Exact, because a value that came from a text must keep its text. With two
                // decimals, 0.333 shows as "0.33" and reads as 0.33, which again shows as "0.33"
                // and reads as 0.33.
                EXPECT_EQ(readAgain, read) << "\"" << shown << "\" reads as " << read << ", shown as \"" << again
                                           << "\", which reads as " << readAgain;
            }
        }
        AudioUnitParameterValue beyond = 0;
        const auto last = parameters.back().id + 1;
        EXPECT_EQ(text(last, &beyond).rfind("error", 0), 0u) << "a parameter the unit has not";
    }

    // Latency and tail in seconds at every rate, following what the script
    // reports, announced to the host when they change.
    void LatencyAndTail()
    {
        const Package& package = GetPackage();
        // The check goes on after the note: such a package must still report no latency and a tail
        // that ends.
        if (package.latencyStep == 0)
            NoteSkipped("LatencyAndTail: latency and tail do not change, the package reports neither");
        CInstance instance(Factory());
        ASSERT_EQ(instance.Open(), noErr);
        // Registered right after opening, so that the change announced at the end cannot come
        // before anyone listens.
        ASSERT_EQ(instance.Host().ListenToProperty(kAudioUnitProperty_Latency), noErr);
        const auto read = [&](AudioUnitPropertyID id) {
            Float64 seconds = -1;
            UInt32 size = sizeof(seconds);
            EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), id, kAudioUnitScope_Global, 0, &seconds, &size), noErr);
            return seconds;
        };
        const int cases = CRun::Get().Scaled(3, 3);
        for (int c = 0; c < cases; ++c)
        {
            const Float64 rate = c % 2 == 0 ? 48000 : 96000;
            ORRIN_VALIDATION_STEP("case " + std::to_string(c) + " at " + std::to_string(rate) + " Hz");
            if (c > 0)
            {
                ASSERT_EQ(instance.Host().Uninitialize(), noErr);
            }
            ASSERT_TRUE(instance.Prepare(rate, 256));
            ASSERT_TRUE(PlaysAtGain(instance, 0.5f));
            const Channels probe = Constant(64, 0.5f);
            // The unit learns them after a block, off the render thread. The
            // plug-in's own tail (its meters') comes on top of the script's,
            // unless the script's is endless.
            const auto learns = [&](double latency, double leastTail, bool endless) {
                // Each try renders a block, as the unit learns the values only after one. Latency
                // must match; a tail that ends may be longer than the script's but must stay below
                // the 86401 s that stand for an endless one.
                return WaitFor([&] {
                    if (!instance.Render(probe))
                        return false;
                    const double tail = read(kAudioUnitProperty_TailTime);
                    return std::abs(read(kAudioUnitProperty_Latency) - latency) < 1e-9 &&
                           (endless ? tail == 86401.0 : tail >= leastTail - 1e-9 && tail < 86401.0);
                });
            };
            int mode = 0;
            int trim = 0;
            if (package.latencyStep != 0)
            {
                // The mode runs from 0 to 2 and the trim from -12 to 12. As normalized values they
                // are mode / 2 and (trim + 12) / 24, so a trim of 0 is sent as 0.5.
                mode = static_cast<int>(random() % 3);
                trim = static_cast<int>(random() % 25) - 12;
                ASSERT_EQ(instance.Host().SetParameter(2, static_cast<AudioUnitParameterValue>(mode / 2.0)), noErr);
                ASSERT_EQ(instance.Host().SetParameter(4, static_cast<AudioUnitParameterValue>((trim + 12) / 24.0)),
                          noErr);
            }
            // With the steps of the script package, mode 2 at 48000 Hz is 32 / 48000 s, about
            // 0.00067, and a trim of 5 is a tail of at least 500 / 48000 s, about 0.0104. A
            // negative trim is endless and has no least length.
            const double latency = mode * package.latencyStep / rate;
            const double leastTail = std::max(trim, 0) * package.tailStep / rate;
            EXPECT_TRUE(learns(latency, leastTail, trim < 0))
                << "latency " << read(kAudioUnitProperty_Latency) << " s, not " << latency << "; tail "
                << read(kAudioUnitProperty_TailTime) << " s, not " << (trim < 0 ? "endless" : "at least ") << leastTail
                << " (mode " << mode << ", trim " << trim << ")";
            if (package.latencyStep != 0)
            {
                // Mode 0 and, with 0.5, trim 0, so each case starts from no latency and a tail
                // that ends.
                ASSERT_EQ(instance.Host().SetParameter(2, 0.0f), noErr);
                ASSERT_EQ(instance.Host().SetParameter(4, 0.5f), noErr);
                EXPECT_TRUE(learns(0, 0, false)) << "back to no latency and a tail that ends";
            }
        }
        if (package.latencyStep != 0)
        {
            // A change is announced.
            ASSERT_EQ(instance.Host().SetParameter(2, 1.0f), noErr);
            // The loop left the mode at 0, so setting it to 2 is a change the unit has to
            // announce. Blocks are rendered meanwhile, because it notices the change only after
            // one.
            EXPECT_TRUE(WaitFor([&] {
                if (!instance.Render(Constant(64, 0.5f)))
                    return false;
                for (const AUHost::PropertyChange& change : instance.Host().TakePropertyChanges())
                    if (change.id == kAudioUnitProperty_Latency)
                        return true;
                return false;
            })) << "no latency change announced";
        }
    }

    // The host's bypass property and the bypass parameter follow each other,
    // and the output follows both.
    void HostBypassProperty()
    {
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 256));
        const AudioUnitParameterValue gain = RandomGain();
        ASSERT_TRUE(PlaysAtGain(instance, gain));
        const auto property = [&] {
            // Starts at 2, which is neither on nor off, so that an answer left unwritten is
            // noticed.
            UInt32 value = 2;
            UInt32 size = sizeof(value);
            EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                           &value, &size),
                      noErr);
            return value;
        };
        const int switches = CRun::Get().Scaled(6, 10);
        for (int s = 0; s < switches; ++s)
        {
            const bool bypassed = s % 2 == 0;
            // The way in is random, while both readings are checked each time, so either way has
            // to reach the other.
            const bool throughProperty = random() % 2 == 0;
            ORRIN_VALIDATION_STEP(std::string(bypassed ? "bypassed" : "processed") + " through the " +
                                  (throughProperty ? "property" : "parameter"));
            if (throughProperty)
            {
                const UInt32 value = bypassed;
                ASSERT_EQ(AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global,
                                               0, &value, sizeof(value)),
                          noErr);
            }
            else
            {
                ASSERT_EQ(instance.Host().SetParameter(0, bypassed ? 1.0f : 0.0f), noErr);
            }
            AudioUnitParameterValue parameter = -1;
            ASSERT_EQ(instance.Host().GetParameter(0, parameter), noErr);
            EXPECT_EQ(parameter, bypassed ? 1.0f : 0.0f) << "the bypass parameter";
            // Waited for, unlike the parameter, which has to show the new value as soon as the
            // call returns.
            EXPECT_TRUE(WaitFor([&] { return property() == static_cast<UInt32>(bypassed); })) << "the property";
            // Past the fade: the dry signal or the processed one.
            const Channels input = Noise(random, 256);
            // The fade takes 480 frames at this rate. Two blocks of 256 cover 512, so the third,
            // the only one compared, lies past it.
            ASSERT_TRUE(instance.Render(input));
            ASSERT_TRUE(instance.Render(input));
            ASSERT_TRUE(instance.Render(input));
            EXPECT_TRUE(Scaled(instance.Output(), input, bypassed ? 1.0 : gain));
        }
    }

    // Every channel pair the unit offers, planar and interleaved, into the
    // host's buffers and into the unit's own.
    void ChannelPairsAndBuffers()
    {
        CInstance instance(Factory());
        ASSERT_EQ(instance.Open(), noErr);
        UInt32 size = 0;
        Boolean writable = false;
        ASSERT_EQ(AudioUnitGetPropertyInfo(instance.Unit(), kAudioUnitProperty_SupportedNumChannels,
                                           kAudioUnitScope_Global, 0, &size, &writable),
                  noErr);
        // The size the unit reports gives the number of pairs.
        std::vector<AUChannelInfo> pairs(size / sizeof(AUChannelInfo));
        ASSERT_FALSE(pairs.empty());
        ASSERT_EQ(AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_SupportedNumChannels, kAudioUnitScope_Global,
                                       0, pairs.data(), &size),
                  noErr);
        bool first = true;
        for (const AUChannelInfo& pair : pairs)
        {
            // Scaled compares each output channel with the input channel of the same number, so
            // only pairs with equal, positive counts can be driven. The others are noted as
            // skipped.
            if (pair.inChannels != pair.outChannels || pair.inChannels <= 0)
            {
                NoteSkipped("ChannelPairsAndBuffers: pair " + std::to_string(pair.inChannels) + " in, " +
                            std::to_string(pair.outChannels) + " out not driven");
                continue;
            }
            const auto channels = static_cast<UInt32>(pair.inChannels);
            for (const bool interleaved : {false, true})
            {
                ORRIN_VALIDATION_STEP(std::to_string(channels) + (interleaved ? " interleaved" : " planar") +
                                      " channels");
                // Formats change only while the unit is not initialized. Before the very first
                // set-up it has never been, so there is nothing to undo.
                if (!first)
                {
                    ASSERT_EQ(instance.Host().Uninitialize(), noErr);
                }
                first = false;
                ASSERT_TRUE(instance.Prepare(48000, 256, channels, interleaved));
                const AudioUnitParameterValue gain = RandomGain();
                ASSERT_TRUE(PlaysAtGain(instance, gain));
                const int blocks = CRun::Get().Scaled(2, 2);
                // Blocks alternate: even ones go into the host's buffers and odd ones into the
                // unit's own, so both kinds follow each other without a new set-up.
                for (int b = 0; b < 2 * blocks; ++b)
                {
                    const bool own = b % 2 == 1;
                    const Channels input = Noise(random, RandomFrames(256), channels);
                    ASSERT_TRUE(instance.Render(input, own));
                    ASSERT_TRUE(Scaled(instance.Output(), input, gain))
                        << "block " << b << " into the " << (own ? "unit's" : "host's") << " buffers";
                }
            }
        }
    }

    // Initialize and uninitialize in every order, the formats and the
    // maximum frames changed between them: refused while initialized,
    // rendered by after the next initialize.
    void InitializeInEveryOrder()
    {
        CInstance instance(Factory());
        ASSERT_EQ(instance.Open(), noErr);
        instance.Host().InstallMIDIOutput();
        // Together with the rate and the maximum this mirrors what the unit should hold. Each is
        // changed only after the unit has taken the change, and every step's expected answer is
        // read from them.
        bool initialized = false;
        Float64 rate = 44100;
        UInt32 maximum = 512;
        ASSERT_EQ(instance.Host().SetFormat(kAudioUnitScope_Input, 0, rate, kChannels, false), noErr);
        ASSERT_EQ(instance.Host().SetFormat(kAudioUnitScope_Output, 0, rate, kChannels, false), noErr);
        // Goes through the instance and not the host, so that PlaysAtGain, which sizes its probe
        // by the instance's maximum, stays within it. Prepare is not used in this check.
        ASSERT_EQ(instance.SetMaximumFrames(maximum), noErr);
        const int steps = CRun::Get().Scaled(24, 24);
        for (int s = 0; s < steps; ++s)
        {
            const int step = static_cast<int>(random() % 5);
            static const char* const names[] = {"initialize", "uninitialize", "format", "maximum frames", "render"};
            ORRIN_VALIDATION_STEP("step " + std::to_string(s) + ": " + names[step] +
                                  (initialized ? " while initialized" : " while uninitialized"));
            switch (step)
            {
            case 0:
                // Asked whatever the state is: initializing a unit that is already initialized has
                // to succeed as well, as does uninitializing one that is not.
                ASSERT_EQ(instance.Host().Initialize(), noErr);
                initialized = true;
                break;
            case 1:
                ASSERT_EQ(instance.Host().Uninitialize(), noErr);
                initialized = false;
                break;
            case 2:
            {
                // Switches between two rates, so every accepted change is a real one.
                const Float64 next = rate == 44100 ? 96000 : 44100;
                const OSStatus input = instance.Host().SetFormat(kAudioUnitScope_Input, 0, next, kChannels, false);
                const OSStatus output = instance.Host().SetFormat(kAudioUnitScope_Output, 0, next, kChannels, false);
                if (initialized)
                {
                    // A refusal must leave the old rate in force; `rate` is therefore not touched
                    // here.
                    EXPECT_NE(input, noErr);
                    EXPECT_NE(output, noErr);
                }
                else
                {
                    ASSERT_EQ(input, noErr);
                    ASSERT_EQ(output, noErr);
                    rate = next;
                }
                break;
            }
            case 3:
            {
                const UInt32 next = 1 + static_cast<UInt32>(random() % 1024);
                const OSStatus status = instance.SetMaximumFrames(next);
                if (initialized)
                {
                    // The exact error is asked for, not just any refusal, and `maximum` keeps its
                    // old value.
                    EXPECT_EQ(status, kAudioUnitErr_Initialized);
                }
                else
                {
                    ASSERT_EQ(status, noErr);
                    maximum = next;
                }
                break;
            }
            default:
            {
                const UInt32 frames = RandomFrames(maximum);
                if (!initialized)
                {
                    // Sent directly to the harness, so a block that is meant to be refused is not
                    // counted as rendered.
                    EXPECT_EQ(instance.Host().Render(frames, 0.0), kAudioUnitErr_Uninitialized);
                    break;
                }
                // Waits first, as an initialize before this step may have loaded the script anew.
                ASSERT_TRUE(PlaysAtGain(instance, 0.25f));
                const Channels input = Noise(random, frames);
                ASSERT_TRUE(instance.Render(input));
                ASSERT_TRUE(Scaled(instance.Output(), input, 0.25f)) << "at " << rate << " Hz, at most " << maximum;
                // The limit must be the last maximum the unit accepted and not one it refused
                // while initialized.
                EXPECT_EQ(instance.Host().Render(maximum + 1, 0.0), kAudioUnitErr_TooManyFramesToProcess);
                break;
            }
            }
        }
    }

    // A state restored before the unit is initialized holds after it; one
    // restored while another thread renders holds once the restores end,
    // and no block fails meanwhile.
    void StateBeforeInitializeAndDuringRender()
    {
        CInstance saving(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(saving));
        std::vector<CFPropertyListRef> states;
        std::vector<std::vector<std::pair<AudioUnitParameterID, AudioUnitParameterValue>>> values;
        for (int i = 0; i < 2; ++i)
        {
            // Values and states are pushed in pairs, so values[i] always describes states[i].
            values.push_back(Randomize(saving));
            states.push_back(saving.Save());
            ASSERT_NE(states.back(), nullptr);
        }
        struct CReleaser
        {
            std::vector<CFPropertyListRef>& states;
            ~CReleaser()
            {
                // Released here, so that a failed assertion on the way does not leave the states
                // behind.
                for (CFPropertyListRef state : states)
                    CFRelease(state);
            }
        } releaser{states};
        const auto expectValues = [](CInstance& instance, const auto& expected, const char* when) {
            for (const auto& [id, value] : expected)
            {
                AudioUnitParameterValue read = 0;
                EXPECT_EQ(instance.Host().GetParameter(id, read), noErr);
                EXPECT_EQ(read, value) << "parameter " << id << " " << when;
            }
        };

        CInstance early(Factory());
        ASSERT_EQ(early.Open(), noErr);
        // The unit has been opened but has no format yet and was never initialized; the values
        // must survive both steps that follow.
        ASSERT_EQ(early.Host().RestoreState(states[0]), noErr);
        ++CRun::Get().stateRoundTrips;
        ASSERT_TRUE(early.Prepare(48000, 512));
        expectValues(early, values[0], "restored before initialize");

        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 256));
        CBackgroundRenderer renderer(instance, random());
        const int restores = CRun::Get().Scaled(8, 40);
        for (int r = 0; r < restores; ++r)
        {
            // The two states alternate, so every restore changes the parameters while blocks are
            // rendered.
            EXPECT_EQ(instance.Host().RestoreState(states[static_cast<size_t>(r % 2)]), noErr) << "restore " << r;
            ++CRun::Get().stateRoundTrips;
        }
        EXPECT_EQ(renderer.Stop(), 0) << "blocks that failed while states were restored";
        // The last state restored was number (restores - 1) % 2: after eight restores it is number
        // 1. Read once the renderer has stopped and no block can interfere.
        expectValues(instance, values[static_cast<size_t>((restores - 1) % 2)], "restored while rendering");
    }

    // States from another unit, or damaged, are refused and change nothing;
    // a plug-in document that cannot be read is passed over.
    void DamagedAndForeignStates()
    {
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance));
        // Random values first, so that a refused state which had reset the parameters to their
        // defaults would show as a change.
        Randomize(instance);
        CFPropertyListRef saved = instance.Save();
        ASSERT_NE(saved, nullptr);
        const auto original = static_cast<CFDictionaryRef>(saved);
        static const char* const keys[] = {"version", "type", "subtype", "manufacturer", "data", "name",
                                           "QNA_PluginState"};
        // A copy with `key` set to `value`, or taken out for null.
        const auto changed = [&](const char* key, CFTypeRef value) {
            // Put together key by key, which allows one to be replaced or left out. The dictionary
            // retains what it is given, and the caller releases the dictionary.
            CFMutableDictionaryRef copy = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                    &kCFTypeDictionaryValueCallBacks);
            for (const char* name : keys)
            {
                CFStringRef string = CFStringCreateWithCString(nullptr, name, kCFStringEncodingUTF8);
                if (std::strcmp(name, key) == 0)
                {
                    // A null value leaves the key out altogether; this is how the state without a
                    // type is made.
                    if (value)
                        CFDictionarySetValue(copy, string, value);
                }
                else if (const void* kept = CFDictionaryGetValue(original, string))
                {
                    CFDictionarySetValue(copy, string, kept);
                }
                CFRelease(string);
            }
            return static_cast<CFPropertyListRef>(copy);
        };
        const auto number = [](SInt32 value) {
            return static_cast<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        };
        const auto data = [](const std::string& bytes) {
            return static_cast<CFTypeRef>(
                CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), static_cast<CFIndex>(bytes.size())));
        };
        CFStringRef dataKey = CFStringCreateWithCString(nullptr, "data", kCFStringEncodingUTF8);
        const auto* parameters = static_cast<CFDataRef>(CFDictionaryGetValue(original, dataKey));
        CFRelease(dataKey);
        ASSERT_NE(parameters, nullptr);
        // Copied out of the saved state, so that shortened versions can be cut from it.
        const std::string parameterBytes(reinterpret_cast<const char*>(CFDataGetBytePtr(parameters)),
                                         static_cast<size_t>(CFDataGetLength(parameters)));
        struct Case
        {
            const char* what;
            const char* key;
            CFTypeRef value;
        };
        // Each row changes one key of a state that is otherwise the unit's own, so a refusal can
        // only come from that key. The values are made here and released in the loop.
        const Case refused[] = {
            {"another subtype", "subtype", number(static_cast<SInt32>(kDescription.componentSubType + 1))},
            {"another manufacturer", "manufacturer", number(static_cast<SInt32>(kDescription.componentManufacturer ^ 1))},
            {"another type", "type", number(static_cast<SInt32>(kAudioUnitType_Effect))},
            {"no type", "type", nullptr},
            {"parameters cut short", "data", data(parameterBytes.substr(0, parameterBytes.size() / 2 + 1))},
            {"parameters that are no data", "data", number(7)},
            {"a name that is no text", "name", number(7)},
        };
        for (const Case& c : refused)
        {
            ORRIN_VALIDATION_STEP(c.what);
            CFPropertyListRef state = changed(c.key, c.value);
            EXPECT_NE(instance.Host().RestoreState(state), noErr) << "restored";
            CFRelease(state);
            // The changed state held a reference of its own until it was released; this one is the
            // table's.
            if (c.value)
                CFRelease(c.value);
            // Saved again after every refusal, so that a state taken halfway is noticed at the row
            // that caused it.
            CFPropertyListRef after = instance.Save();
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(CFEqual(saved, after)) << "changed in " << DifferingKeys(saved, after);
            CFRelease(after);
        }
        {
            // The outermost object itself may be of the wrong type, which has to be refused before
            // any key is looked up.
            ORRIN_VALIDATION_STEP("not a dictionary");
            CFTypeRef state = number(1);
            EXPECT_NE(instance.Host().RestoreState(state), noErr);
            CFRelease(state);
        }
        for (const std::string& document : {std::string(), std::string("<Preset><unclosed"), std::string("\x01\x02 no text")})
        {
            ORRIN_VALIDATION_STEP("a plug-in document of " + std::to_string(document.size()) + " bytes that is no state");
            CFTypeRef bytes = data(document);
            CFPropertyListRef state = changed("QNA_PluginState", bytes);
            CFRelease(bytes);
            // Accepted, because everything but the plug-in's document is the unit's own saved
            // state. The comparison that follows shows that the unreadable document changed
            // nothing.
            EXPECT_EQ(instance.Host().RestoreState(state), noErr);
            CFRelease(state);
            CFPropertyListRef after = instance.Save();
            ASSERT_NE(after, nullptr);
            EXPECT_TRUE(CFEqual(saved, after)) << "changed in " << DifferingKeys(saved, after);
            CFRelease(after);
        }
        CFRelease(saved);
    }

    // Ramped and offset events on the gain, scheduled as strict hosts
    // schedule them: the output follows them frame by frame; a call with a
    // refused event changes nothing.
    void RampsAndOffsets()
    {
        if (!GetPackage().gainAtParameterOne)
            return NoteSkipped("RampsAndOffsets: no gain to follow");
        constexpr UInt32 kBlock = 512;
        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, kBlock));
        // The gain that the unit should hold after each case; the next event starts from it.
        double gain = 1;
        ASSERT_TRUE(PlaysAtGain(instance, static_cast<AudioUnitParameterValue>(gain)));
        // One block more at the same gain: the first may still glide.
        const Channels input = Constant(kBlock, 0.5f);
        ASSERT_TRUE(instance.Render(input));
        // An immediate event uses only `to`; `from` counts for ramps alone. All events go to
        // parameter 1.
        const auto event = [](UInt32 type, SInt32 start, UInt32 frames, double from, double to) {
            AudioUnitParameterEvent scheduled{};
            scheduled.scope = kAudioUnitScope_Global;
            scheduled.parameter = 1;
            scheduled.eventType = type;
            if (type == kParameterEvent_Ramped)
                scheduled.eventValues.ramp = {start, frames, static_cast<AudioUnitParameterValue>(from),
                                              static_cast<AudioUnitParameterValue>(to)};
            else
                scheduled.eventValues.immediate = {static_cast<UInt32>(start), static_cast<AudioUnitParameterValue>(to)};
            return scheduled;
        };
        // The straight line through two points, taken at x. On a ramp from 1 at frame 0 to 0 at
        // frame 512, frame 128 has 1 - 128 / 512 = 0.75.
        const auto line = [](double x, double x0, double y0, double x1, double y1) {
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0);
        };
        // Renders until `frames` frames after the event have played, checking
        // each against `expected` (null: between the two values).
        const auto follows = [&](UInt32 frames, double from, double to, const std::function<double(UInt32)>& expected) {
            // Only whole blocks are rendered, so the last one may go past `frames`; the expected
            // function has to answer for those frames as well.
            for (UInt32 played = 0; played < frames; played += kBlock)
            {
                ASSERT_TRUE(instance.Render(input));
                for (size_t c = 0; c < kChannels; ++c)
                    for (UInt32 i = 0; i < kBlock; ++i)
                    {
                        const UInt32 frame = played + i;
                        // The input is 0.5 everywhere, so this is the gain the unit applied to the
                        // frame.
                        const double out = instance.Output()[c][i] / 0.5;
                        if (expected)
                        {
                            ASSERT_NEAR(out, expected(frame), 1e-5) << "frame " << frame << ", channel " << c;
                        }
                        else
                        {
                            ASSERT_LE(std::abs(out - from) + std::abs(out - to), std::abs(to - from) + 1e-5)
                                << "frame " << frame << ", channel " << c;
                        }
                    }
            }
        };
        const int cases = CRun::Get().Scaled(6, 30);
        for (int c = 0; c < cases; ++c)
        {
            // The first case goes down to 0, so that it runs through the whole range; the later
            // ones end at random gains.
            const double next = c == 0 ? 0.0 : std::uniform_real_distribution<double>(0, 1)(random);
            // First a ramp over the block and a value at its middle, then
            // random ones.
            if (c == 0 || (c > 1 && random() % 2 == 0))
            {
                // A ramp, starting within the block, over up to three blocks.
                const UInt32 start = c == 0 ? 0 : static_cast<UInt32>(random() % kBlock);
                const UInt32 length = c == 0 ? kBlock : 1 + static_cast<UInt32>(random() % (3 * kBlock));
                ORRIN_VALIDATION_STEP("case " + std::to_string(c) + ": a ramp from " + std::to_string(gain) + " to " +
                                      std::to_string(next) + " at frame " + std::to_string(start) + " over " +
                                      std::to_string(length) + " frames");
                const AudioUnitParameterEvent ramp =
                    event(kParameterEvent_Ramped, static_cast<SInt32>(start), length, gain, next);
                ASSERT_EQ(AudioUnitScheduleParameters(instance.Unit(), &ramp, 1), noErr);
                const double from = gain;
                // Followed for one block past the ramp's end, to see that its last value holds. A
                // ramp that starts at 100 and lasts 1000 frames asks for 1612, which makes four
                // blocks.
                ASSERT_NO_FATAL_FAILURE(follows(start + length + kBlock, from, next, [&](UInt32 frame) {
                    return frame < start ? from : frame < start + length ? line(frame, start, from, start + length, next)
                                                                         : next;
                }));
            }
            else
            {
                // A value at a frame: the old one holds until then, then the
                // unit glides to it within the block.
                const UInt32 offset = c == 1 ? kBlock / 2 : 1 + static_cast<UInt32>(random() % (kBlock - 1));
                ORRIN_VALIDATION_STEP("case " + std::to_string(c) + ": " + std::to_string(next) + " at frame " +
                                      std::to_string(offset));
                const AudioUnitParameterEvent value = event(kParameterEvent_Immediate, static_cast<SInt32>(offset), 0, 0, next);
                ASSERT_EQ(AudioUnitScheduleParameters(instance.Unit(), &value, 1), noErr);
                const double from = gain;
                // With the event at frame 256 the old gain holds up to there, and frame 384 is
                // halfway to the new one, which is reached at the end of the block.
                ASSERT_NO_FATAL_FAILURE(follows(kBlock, from, next, [&](UInt32 frame) {
                    return frame < offset ? from : line(frame, offset, from, kBlock, next);
                }));
                // One block later the new gain must stand still from the first frame to the last.
                ASSERT_NO_FATAL_FAILURE(follows(kBlock, from, next, [&](UInt32) { return next; }));
            }
            gain = next;
            AudioUnitParameterValue stored = -1;
            ASSERT_EQ(instance.Host().GetParameter(1, stored), noErr);
            EXPECT_NEAR(stored, next, 1e-6) << "the value held after the events";
            // A call whose last event is refused takes none of them.
            const AudioUnitParameterEvent refused[] = {
                event(kParameterEvent_Immediate, 0, 0, 0, 1 - next),
                event(kParameterEvent_Ramped, 0, kBlock, 0, std::numeric_limits<double>::quiet_NaN()),
            };
            // The first event alone would be valid and would move the gain to 1 - next at frame 0;
            // the second ends in a NaN. The block after the call must play the old gain
            // throughout, which shows that the first was not taken either.
            EXPECT_NE(AudioUnitScheduleParameters(instance.Unit(), refused, 2), noErr);
            ASSERT_NO_FATAL_FAILURE(follows(kBlock, gain, gain, [&](UInt32) { return gain; }));
        }
    }

    // Every kind of call a host makes while it renders: parameter and
    // schedule calls from the render thread between its blocks, and
    // parameter (the reload included), property, preset, state and schedule
    // calls from another thread during them. The wait count after the check
    // says whether a block waited for one of them.
    void CallsWhileRendering()
    {
        CInstance saving(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(saving, 48000, 256));
        Randomize(saving);
        CFPropertyListRef state = saving.Save();
        ASSERT_NE(state, nullptr);
        struct CReleaser
        {
            CFPropertyListRef state;
            // Runs when the check ends, after the instance below is closed, because it is declared
            // before it.
            ~CReleaser() { CFRelease(state); }
        } releaser{state};

        CInstance instance(Factory());
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(instance, 48000, 256));
        std::vector<ParameterInfo> writable;
        for (const ParameterInfo& parameter : instance.Parameters())
            if ((parameter.info.flags & kAudioUnitParameterFlag_IsWritable) && !parameter.output)
                writable.push_back(parameter);
        ASSERT_FALSE(writable.empty());
        const auto valueOf = [](const AudioUnitParameterInfo& info, double unit) {
            // `unit` runs from 0 to 1 and is spread over the parameter's range; a switch is
            // rounded to one of its two ends.
            double value = info.minValue + unit * (info.maxValue - info.minValue);
            if (info.unit == kAudioUnitParameterUnit_Boolean)
                value = std::round(value);
            return static_cast<AudioUnitParameterValue>(value);
        };
        // Called from both threads, so each passes its own generator and nothing is shared. The
        // ramp may last 512 frames and so run on over later blocks.
        const auto schedule = [&](const ParameterInfo& parameter, std::mt19937_64& own) {
            std::uniform_real_distribution<double> unit(0, 1);
            AudioUnitParameterEvent events[2]{};
            for (AudioUnitParameterEvent& event : events)
            {
                event.scope = kAudioUnitScope_Global;
                event.parameter = parameter.id;
            }
            events[0].eventType = kParameterEvent_Immediate;
            events[0].eventValues.immediate = {static_cast<UInt32>(own() % 256), valueOf(parameter.info, unit(own))};
            events[1].eventType = kParameterEvent_Ramped;
            events[1].eventValues.ramp = {static_cast<SInt32>(own() % 256), 1 + static_cast<UInt32>(own() % 512),
                                          valueOf(parameter.info, unit(own)), valueOf(parameter.info, unit(own))};
            // A full queue may refuse; the call is made either way.
            AudioUnitScheduleParameters(instance.Unit(), events, 2);
        };

        const int rounds = CRun::Get().Scaled(3, 12);
        const int leastBlocks = CRun::Get().Scaled(64, 400);
        // The least blocks take at most 256 frames each, which leaves at least 64 * 256 = 16384
        // frames for the blocks of a single frame that follow them.
        ASSERT_EQ(instance.Host().SetInput(0, Noise(random, 256 * static_cast<UInt32>(leastBlocks + 64))), noErr);
        // Two flags keep the threads overlapping: the renderer goes on until `calling` is cleared,
        // and the calls go on until `rendered` is set. Each side thus does its own least amount of
        // work while the other is busy.
        std::atomic<bool> calling{true};
        std::atomic<bool> rendered{false};
        std::atomic<int> failures{0};
        std::atomic<int> blocks{0};
        // The seed is drawn on this thread as the lambda is made. From here to the join only
        // expectations may be used that do not return: leaving with the thread joinable would end
        // the process.
        std::thread renderer([&, seed = random()] {
            std::mt19937_64 own(seed);
            std::uniform_real_distribution<double> unit(0, 1);
            // The input is long enough for the least blocks; past them the
            // frames are few.
            for (int b = 0; b < leastBlocks || calling; ++b)
            {
                const ParameterInfo& parameter = writable[own() % writable.size()];
                AudioUnitParameterValue read = 0;
                // Counted and not asserted, as a failed assertion here would leave only the
                // thread's function.
                if (instance.Host().SetParameter(parameter.id, valueOf(parameter.info, unit(own))) != noErr ||
                    instance.Host().GetParameter(parameter.id, read) != noErr)
                    ++failures;
                schedule(writable[own() % writable.size()], own);
                const UInt32 frames = b < leastBlocks ? 1 + static_cast<UInt32>(own() % 256) : 1;
                if (!instance.RenderConnected(frames) || !AllFinite(instance.Output(), frames))
                    ++failures;
                ++blocks;
                // Set once, after the last of the least blocks; the other thread may then end its
                // rounds.
                if (b + 1 == leastBlocks)
                    rendered = true;
            }
        });
        std::uniform_real_distribution<double> unit(0, 1);
        // The calls go on while the least blocks render.
        for (int r = 0; r < rounds || !rendered; ++r)
        {
            ORRIN_VALIDATION_STEP("round " + std::to_string(r));
            for (const ParameterInfo& parameter : writable)
            {
                // May meet a set of the same parameter by the render thread, so only the status is
                // checked and not the value read afterwards.
                EXPECT_EQ(instance.Host().SetParameter(parameter.id, valueOf(parameter.info, unit(random))), noErr)
                    << "parameter " << parameter.id;
                AudioUnitParameterValue read = 0;
                EXPECT_EQ(instance.Host().GetParameter(parameter.id, read), noErr) << "parameter " << parameter.id;
                ++CRun::Get().parameterChanges;
                schedule(parameter, random);
            }
            EXPECT_FALSE(instance.Parameters().empty());
            for (const AudioUnitPropertyID id : {kAudioUnitProperty_Latency, kAudioUnitProperty_TailTime})
            {
                Float64 seconds = -1;
                UInt32 size = sizeof(seconds);
                EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), id, kAudioUnitScope_Global, 0, &seconds, &size), noErr)
                    << "property " << id;
            }
            UInt32 bypass = 1;
            UInt32 size = sizeof(bypass);
            EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                           &bypass, &size),
                      noErr);
            // Writes back the value just read; what counts is that the call is made while blocks
            // render.
            EXPECT_EQ(AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_BypassEffect, kAudioUnitScope_Global, 0,
                                           &bypass, sizeof(bypass)),
                      noErr);
            AUPreset present{};
            size = sizeof(present);
            EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_PresentPreset, kAudioUnitScope_Global, 0,
                                           &present, &size),
                      noErr);
            // The name in the answer belongs to the caller.
            if (present.presetName)
                CFRelease(present.presetName);
            CFArrayRef presets = nullptr;
            size = sizeof(presets);
            // A package without factory presets may refuse or give an empty list; neither is a
            // failure here.
            if (AudioUnitGetProperty(instance.Unit(), kAudioUnitProperty_FactoryPresets, kAudioUnitScope_Global, 0,
                                     &presets, &size) == noErr &&
                presets)
            {
                if (CFArrayGetCount(presets) > 0)
                {
                    const auto* preset = static_cast<const AUPreset*>(
                        CFArrayGetValueAtIndex(presets, static_cast<CFIndex>(random() % CFArrayGetCount(presets))));
                    EXPECT_EQ(AudioUnitSetProperty(instance.Unit(), kAudioUnitProperty_PresentPreset,
                                                   kAudioUnitScope_Global, 0, preset, sizeof(AUPreset)),
                              noErr);
                    ++CRun::Get().presetLoads;
                }
                // After the set above, as the chosen preset lies in this array.
                CFRelease(presets);
            }
            CFPropertyListRef saved = instance.Save();
            if (saved)
                CFRelease(saved);
            // The same state each time, saved from another instance of the same package.
            EXPECT_EQ(instance.Host().RestoreState(state), noErr);
            ++CRun::Get().stateRoundTrips;
        }
        calling = false;
        // Joined before the counters are read, so that the last block is among them.
        renderer.join();
        EXPECT_EQ(failures, 0) << "calls refused or blocks failed on the render thread, of " << blocks << " blocks";
    }

    std::mt19937_64 random;

protected:
    const CModules::Bundle* m_bundle = nullptr;

private:
    EFault m_fault = EFault::kNone;
    Orrin::Testing::CScopedTempDirectory m_temporaryFolder;
    std::string m_temporary;
    std::unique_ptr<Orrin::Testing::CScopedEnvironmentVariable> m_temporaryVariable;
    size_t m_threadsBefore = 0;
    std::mutex m_dialogsMutex;
    std::vector<std::string> m_dialogs;
};

// ---- The table of checks ---------------------------------------------------

struct Check
{
    const char* name;
    // A pointer to a member lets one test body run any check. The checks are public so that this
    // table, outside the class, can take their addresses.
    void (AUValidationTest::*run)();
};

// A check runs only if it is listed here. Its place is the test's second parameter, and its name
// is both part of the case's name and what the tables of broken units look it up by.
const Check kChecks[] = {
    {"OpenAndCloseInARow", &AUValidationTest::OpenAndCloseInARow},
    {"EightAtOnceOnThreads", &AUValidationTest::EightAtOnceOnThreads},
    {"BlockSizesAndSampleRates", &AUValidationTest::BlockSizesAndSampleRates},
    {"ParameterValues", &AUValidationTest::ParameterValues},
    {"StateRoundTrips", &AUValidationTest::StateRoundTrips},
    {"FactoryPresets", &AUValidationTest::FactoryPresets},
    {"BypassAtEveryBlock", &AUValidationTest::BypassAtEveryBlock},
    {"MIDIFloods", &AUValidationTest::MIDIFloods},
    {"EditorWhileRendering", &AUValidationTest::EditorWhileRendering},
    {"EditorShowsARestoredState", &AUValidationTest::EditorShowsARestoredState},
    {"AudioThreadNeitherAllocatesNorWaits", &AUValidationTest::AudioThreadNeitherAllocatesNorWaits},
    {"ValueTexts", &AUValidationTest::ValueTexts},
    {"LatencyAndTail", &AUValidationTest::LatencyAndTail},
    {"HostBypassProperty", &AUValidationTest::HostBypassProperty},
    {"ChannelPairsAndBuffers", &AUValidationTest::ChannelPairsAndBuffers},
    {"InitializeInEveryOrder", &AUValidationTest::InitializeInEveryOrder},
    {"StateBeforeInitializeAndDuringRender", &AUValidationTest::StateBeforeInitializeAndDuringRender},
    {"DamagedAndForeignStates", &AUValidationTest::DamagedAndForeignStates},
    {"RampsAndOffsets", &AUValidationTest::RampsAndOffsets},
    {"CallsWhileRendering", &AUValidationTest::CallsWhileRendering},
};

TEST_P(AUValidationTest, Passes)
{
    RunCheck(kChecks[std::get<1>(GetParam())].run);
}

// The packages every check runs over; those after them serve the broken
// units' table alone.
constexpr size_t kCheckedPackages = 3;

// Builds names such as script_MIDIFloods, with the fault's name added for a broken unit. The names
// must differ within a suite, which the three parts see to.
std::string CaseName(const ::testing::TestParamInfo<std::tuple<size_t, size_t, EFault>>& info)
{
    const auto& [package, check, fault] = info.param;
    std::string name = std::string(Packages()[package].name) + "_" + kChecks[check].name;
    if (fault != EFault::kNone)
        name += std::string("_") + FaultName(fault);
    return name;
}

// Every package of the first three with each of the twenty checks, on the unit as it is: sixty
// cases.
INSTANTIATE_TEST_SUITE_P(Plugin, AUValidationTest,
                         ::testing::Combine(::testing::Range<size_t>(0, kCheckedPackages),
                                            ::testing::Range<size_t>(0, std::size(kChecks)),
                                            ::testing::Values(EFault::kNone)),
                         CaseName);

// Each check fails on a unit that is wrong where the check looks: a check
// that passes it asserts less than it names.
class AUValidationBrokenUnitTest : public AUValidationTest
{
};

TEST_P(AUValidationBrokenUnitTest, FailsTheCheck)
{
    ::testing::TestPartResultArray failures;
    {
        ::testing::ScopedFakeTestPartResultReporter reporter(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &failures);
        // Failures from any thread are caught in this scope and do not fail the test. The count of
        // waits is part of RunCheck, so a unit that only locks while it renders is caught as well.
        // SetUp and TearDown lie outside, so files, threads or dialogs left behind still fail.
        RunCheck(kChecks[std::get<1>(GetParam())].run);
    }
    // Any failure will do; which assertion found the fault is not asked.
    EXPECT_GT(failures.size(), 0) << "the check passed a unit that is wrong on purpose";
}

// An unknown name adds a failure and gives 0, so a misspelt row is reported and the table can
// still be built.
size_t CheckIndex(const char* name)
{
    for (size_t i = 0; i < std::size(kChecks); ++i)
        if (std::strcmp(kChecks[i].name, name) == 0)
            return i;
    ADD_FAILURE() << "no check " << name;
    return 0;
}

size_t PackageIndex(const char* name)
{
    for (size_t i = 0; i < Packages().size(); ++i)
        if (std::strcmp(Packages()[i].name, name) == 0)
            return i;
    ADD_FAILURE() << "no package " << name;
    return 0;
}

struct BrokenUnitRow
{
    const char* package;
    const char* check;
    EFault fault;
};

// Turns names into the indices the fixture works with, so rows stay right when the tables are
// reordered.
std::vector<std::tuple<size_t, size_t, EFault>> Cases(std::initializer_list<BrokenUnitRow> rows)
{
    std::vector<std::tuple<size_t, size_t, EFault>> cases;
    for (const BrokenUnitRow& row : rows)
        cases.emplace_back(PackageIndex(row.package), CheckIndex(row.check), row.fault);
    return cases;
}

std::vector<std::tuple<size_t, size_t, EFault>> BrokenUnits()
{
    // The row with the allocating script has no fault: there the package is wrong, and the unit is
    // the one loaded from its bundle. The other rows use units broken in this process.
    return Cases({
        {"script", "ParameterValues", EFault::kIgnoresSets},
        {"script", "ParameterValues", EFault::kWrongStep},
        {"script", "StateRoundTrips", EFault::kIgnoresSets},
        {"native_module", "FactoryPresets", EFault::kIgnoresSets},
        {"gain_example", "BypassAtEveryBlock", EFault::kBypassDoesNothing},
        {"script", "MIDIFloods", EFault::kMIDIData},
        {"native_module", "MIDIFloods", EFault::kMIDIOffsets},
        {"script", "MIDIFloods", EFault::kSysExDropped},
        {"gain_example", "EightAtOnceOnThreads", EFault::kSilent},
        {"native_module", "OpenAndCloseInARow", EFault::kSilent},
        {"allocating_script", "AudioThreadNeitherAllocatesNorWaits", EFault::kNone},
        {"gain_example", "CallsWhileRendering", EFault::kLocksWhileRendering},
    });
}

INSTANTIATE_TEST_SUITE_P(Plugin, AUValidationBrokenUnitTest, ::testing::ValuesIn(BrokenUnits()), CaseName);

// A broken unit passes the checks that do not look where it is wrong: the
// matrix above fails each for its fault, not for what it lacks beside it (its
// factory presets, its state, its instances).
class AUValidationBrokenUnitElsewhereTest : public AUValidationTest
{
};

TEST_P(AUValidationBrokenUnitElsewhereTest, PassesTheCheck)
{
    // Nothing is intercepted here: a single failure, or a wait while rendering, fails the test.
    RunCheck(kChecks[std::get<1>(GetParam())].run);
}

std::vector<std::tuple<size_t, size_t, EFault>> BrokenUnitsElsewhere()
{
    return Cases({
        {"script", "FactoryPresets", EFault::kMIDIData},
        {"native_module", "FactoryPresets", EFault::kSysExDropped},
        {"script", "StateRoundTrips", EFault::kMIDIOffsets},
        {"gain_example", "StateRoundTrips", EFault::kSysExDropped},
        {"native_module", "ParameterValues", EFault::kMIDIData},
    });
}

INSTANTIATE_TEST_SUITE_P(Plugin, AUValidationBrokenUnitElsewhereTest, ::testing::ValuesIn(BrokenUnitsElsewhere()),
                         CaseName);

// Units of different packages made in one process share nothing: a
// package's unit made after the gain example's shows every value, latency
// and tail it shows when made alone (from its own module, which has made no
// other package's unit).
class AUValidationInstancesTest : public AUValidationTest
{
protected:
    // Every parameter's range and value, after each of a table of sets, and
    // the latency and tail after each setting of those that move them.
    std::vector<std::string> Look(AudioComponentFactoryFunction factory)
    {
        // What is seen is written down as lines of text, so that two looks can be compared in one
        // step and a difference can be read in the message.
        std::vector<std::string> seen;
        CInstance instance(factory);
        OpenPrepared(instance, 48000, 256);
        // This function returns a value, so the fatal assertions cannot be used in it. A failure
        // inside OpenPrepared is asked for here instead.
        if (::testing::Test::HasFatalFailure())
            return seen;
        EXPECT_TRUE(PlaysAtGain(instance, 0.5f));
        const auto read = [&](AudioUnitParameterID id) {
            AudioUnitParameterValue value = -1;
            EXPECT_EQ(instance.Host().GetParameter(id, value), noErr);
            return std::to_string(value);
        };
        const std::vector<ParameterInfo> parameters = instance.Parameters();
        for (const ParameterInfo& parameter : parameters)
        {
            const AudioUnitParameterInfo& info = parameter.info;
            seen.push_back("parameter " + std::to_string(parameter.id) + " '" + info.name + "' from " +
                           std::to_string(info.minValue) + " to " + std::to_string(info.maxValue) + ", default " +
                           std::to_string(info.defaultValue) + ", flags " + std::to_string(info.flags) + ", reads " +
                           read(parameter.id));
        }
        for (const ParameterInfo& parameter : parameters)
        {
            const AudioUnitParameterInfo& info = parameter.info;
            // The bypass and the gain are left alone; the gain stays at the 0.5 set above.
            if (!(info.flags & kAudioUnitParameterFlag_IsWritable) || parameter.output || parameter.id <= 1)
                continue;
            // A third of the way, for a range from 0 to 1, seldom lies on a step, so the value
            // read shows how the unit rounds. The default comes last and leaves the parameter
            // there.
            for (const AudioUnitParameterValue value :
                 {info.minValue, info.maxValue, (info.minValue + info.maxValue) / 3, info.defaultValue})
            {
                EXPECT_EQ(instance.Host().SetParameter(parameter.id, value), noErr);
                seen.push_back("parameter " + std::to_string(parameter.id) + " set " + std::to_string(value) +
                               " reads " + read(parameter.id));
            }
        }
        const Package& package = GetPackage();
        if (package.latencyStep == 0)
            return seen;
        const auto property = [&](AudioUnitPropertyID id) {
            Float64 seconds = -1;
            UInt32 size = sizeof(seconds);
            EXPECT_EQ(AudioUnitGetProperty(instance.Unit(), id, kAudioUnitScope_Global, 0, &seconds, &size), noErr);
            return seconds;
        };
        // The settings of the parameters that move them: the unit learns
        // them after a block, off the render thread.
        for (const std::pair<int, int>& setting : {std::pair{0, 0}, {1, 3}, {2, 12}, {1, -1}, {0, 0}})
        {
            // Plain names: a lambda cannot take a structured binding in every compiler.
            const int mode = setting.first;
            // With the setting {2, 12} the script package has a latency of 32 / 48000 s and a tail
            // of at least 1200 / 48000 = 0.025 s; {1, -1} makes the tail endless.
            const int trim = setting.second;
            EXPECT_EQ(instance.Host().SetParameter(2, static_cast<AudioUnitParameterValue>(mode / 2.0)), noErr);
            EXPECT_EQ(instance.Host().SetParameter(4, static_cast<AudioUnitParameterValue>((trim + 12) / 24.0)),
                      noErr);
            const double latency = mode * package.latencyStep / 48000.0;
            const double leastTail = std::max(trim, 0) * package.tailStep / 48000.0;
            // The answer is not used: a unit that never learns the setting is written down with
            // what it does report, and the comparison of the two looks shows the difference.
            WaitFor([&] {
                if (!instance.Render(Constant(64, 0.5f)))
                    return false;
                const double tail = property(kAudioUnitProperty_TailTime);
                return std::abs(property(kAudioUnitProperty_Latency) - latency) < 1e-9 &&
                       (trim < 0 ? tail == 86401.0 : tail >= leastTail - 1e-9 && tail < 86401.0);
            });
            // The plug-in's own tail (its meters') comes on top of the
            // script's: a tail that ends is seen as the least it must be.
            const double tail = property(kAudioUnitProperty_TailTime);
            // An ending tail is written as its least length, because the part the plug-in adds may
            // differ between two looks. Any other tail is written as it was read.
            const bool endsAfterTheLeast = trim >= 0 && tail >= leastTail - 1e-9 && tail < 86401.0;
            seen.push_back("mode " + std::to_string(mode) + ", trim " + std::to_string(trim) + ": latency " +
                           std::to_string(property(kAudioUnitProperty_Latency)) + " s, tail " +
                           (endsAfterTheLeast ? "at least " + std::to_string(leastTail) : std::to_string(tail)));
        }
        return seen;
    }
};

TEST_P(AUValidationInstancesTest, AfterTheGainExamplesUnitAsAlone)
{
    // This test does not go through RunCheck, so it resets the waits and checks them at the end by
    // itself.
    ResetWaits();
    // A unit that never learns what it should fails in seconds, not the bound.
    g_waitSeconds = 5;
    // Seen first through the module's own copy of the code, whose static data is separate from
    // that of this process.
    const std::vector<std::string> alone = Look(m_bundle->factory);
    ASSERT_FALSE(alone.empty());
    const size_t gainIndex = PackageIndex("gain_example");
    // Loads the gain example's bundle if no test has done so yet; only its path is needed here.
    const CModules::Bundle* gain = CModules::Get().Load(gainIndex, PackageOf(gainIndex));
    ASSERT_NE(gain, nullptr);
    // Both made in this process from its own code, each after its package
    // is set, as the broken units are.
    PluginsFilters::InitPlayerPackage(gain->modulePath.c_str());
    {
        // Played and closed within this scope. What it might leave in the process's static data is
        // what the second look would show.
        CInstance first(InProcessFactory);
        ASSERT_NO_FATAL_FAILURE(OpenPrepared(first, 48000, 256));
        ASSERT_TRUE(PlaysAtGain(first, 0.25f));
    }
    // The package is switched only after the first unit is gone, and before the next one is made.
    PluginsFilters::InitPlayerPackage(m_bundle->modulePath.c_str());
    EXPECT_EQ(Look(InProcessFactory), alone);
    ExpectNoWaitWhileRendering();
}

// The check's index is not used by this test, so 0 merely fills the place. The gain example is
// missing from the list, being the unit that comes first.
INSTANTIATE_TEST_SUITE_P(Plugin, AUValidationInstancesTest,
                         ::testing::Values(std::tuple{PackageIndex("script"), size_t{0}, EFault::kNone},
                                           std::tuple{PackageIndex("native_module"), size_t{0}, EFault::kNone}),
                         [](const auto& info) { return std::string(Packages()[std::get<0>(info.param)].name); });

// Each repetition runs a new seed; the run's figures are printed at its end.
class CFiguresEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The environment is set up again for each repetition; the first time must not move the
        // seed on, or the seed given for the run would never be used.
        if (m_started)
            CRun::Get().NextRepetition();
        // ThreadSanitizer starts a thread of its own with a program's first
        // one: started here, it is no thread a check leaves behind.
        std::thread([] {}).join();
        m_started = true;
        std::printf("[ validation ] level %d, seed %llu\n", CRun::Get().GetLevel(),
                    static_cast<unsigned long long>(CRun::Get().GetSeed()));
    }
    void TearDown() override
    {
        const CRun& run = CRun::Get();
        // Each reason is printed once with the number of times it came up, so that a run which
        // left something out says so.
        for (const auto& [what, times] : run.Skipped())
            std::printf("[ validation ] skipped %ld times: %s\n", times, what.c_str());
        std::printf("[ validation ] instances %ld, blocks %ld, state round trips %ld, factory presets %ld, "
                    "editor openings %ld, parameter changes %ld, MIDI events %ld, waits while rendering %ld, for script calls %ld\n",
                    run.instances.load(), run.blocks.load(), run.stateRoundTrips.load(), run.presetLoads.load(),
                    run.editorOpenings.load(), run.parameterChanges.load(), run.midiEvents.load(),
                    run.renderWaits.load(), run.scriptHandOffs.load());
        // Written out at once, so that the figures do not wait in the buffer until the process
        // ends.
        std::fflush(stdout);
    }

private:
    bool m_started = false;
};

// The registration happens while the program's globals are made, before the tests run. The test
// framework owns the object and deletes it; the pointer is only there to have the call made.
const auto* const g_figures = ::testing::AddGlobalTestEnvironment(new CFiguresEnvironment);

} // namespace
} // namespace OrrinExt::AUPlugin::Validation
