/*
 * Drives an audio unit through a test host and compares what the host sees with what the plug-in's
 * adapters and internals hold: saved state, factory presets, value texts, the shell's own
 * properties and parameter names. Most tests share a fixture whose set-up opens the unit, so their
 * bodies begin with an open instance that is not yet initialized. The rename test opens its own
 * instance instead, because its script has to be packed first. Out-values are often preset to
 * something the unit would not answer, which shows that the call wrote them. Core Foundation
 * objects handed out by a property belong to the test and are released here.
 */
#include <chrono>
#include <cstring>
#include <set>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/corefoundation/cf_array.h"
#include "platform/corefoundation/cf_data.h"
#include "core/command.h"
#include "core/system/thread_invoker.h"
#include "core/system/worker_threads_pool.h"
#include "platform/workgroup/os_workgroup.h"
#include "platform/workgroup/stand_in.h"
#include "shells/au/au_cocoa_view_factory.h"
#include "tests/shells/au/au_plug_test_support.h"

namespace {

using namespace OrrinExt::AUPlugin;
using namespace OrrinExt::AUPlugin::Testing;

constexpr AudioUnitPropertyID kPluginGUIProperty = 64000;

CFStringRef StateKey()
{
    return CFSTR("QNA_PluginState");
}

std::string Text(CFStringRef string)
{
    char text[256] = {};
    if (!string || !CFStringGetCString(string, text, sizeof(text), kCFStringEncodingUTF8))
        return "<none>";
    return text;
}

class AUPlugStateTest : public AUPlugTest
{
protected:
    // A fatal failure in SetUp keeps GoogleTest from running the test body, so the bodies may use
    // Plug() without checking that the unit opened.
    void SetUp() override { ASSERT_EQ(Open(), noErr); }

    // The caller owns the dictionary and releases it. The const is cast away because tests replace
    // the entry under StateKey() before restoring, which needs the saved state to be a mutable
    // dictionary.
    CFMutableDictionaryRef Save()
    {
        CFPropertyListRef state = nullptr;
        // ASSERT_EQ returns without a value and so cannot be used in a function that returns one;
        // a failure is recorded here and the caller goes on.
        EXPECT_EQ(host.SaveState(state), noErr);
        return reinterpret_cast<CFMutableDictionaryRef>(const_cast<void*>(state));
    }

    // Input adapter 0 and the host's parameter 0 are the same switch, so tests set it through the
    // host and read it here.
    CAUParamAdapter& Bypass() { return Plug().GetInputAdapters().GetAdapter(0); }
    // Tests compare the count before and after a step, so snapshots taken while opening do not
    // matter.
    int Snapshots() { return Plug().GetInternals().GetHistoryManager().GetCount(); }
};

TEST_F(AUPlugStateTest, TheSavedStateHoldsThePresetTextAndItsNul)
{
    CFMutableDictionaryRef state = Save();
    // The data is borrowed from the dictionary and stays valid only while the entry is there, so
    // it is not released.
    const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(state, StateKey()));
    ASSERT_NE(data, nullptr);
    const auto* bytes = reinterpret_cast<const char*>(CFDataGetBytePtr(data));
    const CFIndex length = CFDataGetLength(data);
    ASSERT_GT(length, 1);
    EXPECT_EQ(bytes[length - 1], '\0');
    // strlen stops at the first NUL, so equality shows there is none inside the text: 100 stored
    // bytes must give a length of 99.
    EXPECT_EQ(std::strlen(bytes), static_cast<size_t>(length - 1));
    EXPECT_NE(std::string(bytes).find("<Preset"), std::string::npos) << bytes;
    CFRelease(state);
}

TEST_F(AUPlugStateTest, RestoringReadsThePluginStateBackAndTakesASnapshot)
{
    // Bypass is 1 when saved and 0 when restored, so a restore that did nothing would be noticed.
    ASSERT_EQ(host.SetParameter(0, 1.0f), noErr);
    CFMutableDictionaryRef state = Save();
    ASSERT_EQ(host.SetParameter(0, 0.0f), noErr);
    ASSERT_EQ(Bypass().GetValue(), 0.0);

    // Without its NUL the text is read within its length.
    const auto data = static_cast<CFDataRef>(CFDictionaryGetValue(state, StateKey()));
    ASSERT_NE(data, nullptr);
    // CFDataCreate copies the bytes, which has to happen before the entry is replaced: replacing
    // it may free the data they are read from.
    CFDataRef unterminated = CFDataCreate(kCFAllocatorDefault, CFDataGetBytePtr(data), CFDataGetLength(data) - 1);
    CFDictionarySetValue(state, StateKey(), unterminated);
    CFRelease(unterminated);

    // Counted after the last parameter change, so the difference belongs to the restore alone.
    const int before = Snapshots();
    EXPECT_EQ(host.RestoreState(state), noErr);
    EXPECT_EQ(Bypass().GetValue(), 1.0);
    EXPECT_EQ(Snapshots(), before + 1);
    CFRelease(state);
}

// The saved state has two parts: the SDK's own parameter values and the plug-in's text. With an
// unreadable text the first is still restored and the call succeeds, so the host reads 1 while the
// adapter stays at 0 and no snapshot is taken.
TEST_F(AUPlugStateTest, StateThatDoesNotReadRestoresTheSDKPartOnly)
{
    ASSERT_EQ(host.SetParameter(0, 1.0f), noErr);
    CFMutableDictionaryRef state = Save();
    // An empty text, one without markup and one cut off inside its first tag. strlen leaves out
    // the NUL, so the first makes data of length zero.
    for (const char* text : {"", "not XML at all", "<Preset"})
    {
        SCOPED_TRACE(text);
        CFDataRef data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const UInt8*>(text),
                                      static_cast<CFIndex>(std::strlen(text)));
        CFDictionarySetValue(state, StateKey(), data);
        CFRelease(data);
        // Needed in each round, since the restore of the round before left the SDK's value at 1.
        ASSERT_EQ(host.SetParameter(0, 0.0f), noErr);

        const int before = Snapshots();
        EXPECT_EQ(host.RestoreState(state), noErr);
        AudioUnitParameterValue stored = -1;
        ASSERT_EQ(host.GetParameter(0, stored), noErr);
        EXPECT_EQ(stored, 1.0f) << "the SDK's parameter values";
        EXPECT_EQ(Bypass().GetValue(), 0.0) << "the plug-in's state";
        EXPECT_EQ(Snapshots(), before);
    }
    CFRelease(state);
}

TEST_F(AUPlugStateTest, FactoryPresetsLoadByNumberWithinTheirCount)
{
    CAUPlug& first = Plug();
    const int count = first.GetInternals().GetFactoryPresets().GetCount();
    // The two numbers next to the valid range 0 to count - 1. With no presets at all these are -1
    // and 0.
    for (SInt32 number : {-1, count})
        EXPECT_EQ(first.NewFactoryPresetSet({number, nullptr}), kAudioUnitErr_InvalidProperty) << number;

    // A preset in the factory folder (the process's, beside this binary),
    // removed again with the folders made for it.
    const std::filesystem::path folder = first.GetInternals().GetDataPath().GetFactoryPresetsFolder();
    // Will hold the topmost folder that does not exist yet, or stay empty if nothing has to be
    // made. With only /a present and the folder /a/b/c/, the loop visits /a/b/c and /a/b, stops at
    // /a and leaves /a/b here.
    std::filesystem::path made;
    for (std::filesystem::path p = folder.parent_path(); !p.empty() && !std::filesystem::exists(p); p = p.parent_path())
        made = p;
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "Saved.preset").string();
    // Cleans up in a destructor because a failing ASSERT returns from the test early. It is set up
    // before the preset is saved, so a partly written file goes as well.
    struct CCleanUp
    {
        std::filesystem::path file, folders;
        ~CCleanUp()
        {
            std::filesystem::remove(file);
            // An empty path means that the folder was there before the test, and then its other
            // contents have to stay.
            if (!folders.empty())
                std::filesystem::remove_all(folders);
        }
    } cleanUp{path, made};
    ASSERT_TRUE(first.GetInternals().SavePresetFile(path.c_str(), nullptr));
    // Factory presets are found when an instance is made.
    ASSERT_EQ(host.Close(), noErr);
    // From here on the reference first belongs to the closed instance; of what was read through
    // it, only copies such as count are still used.
    ASSERT_EQ(Open(), noErr);

    CFArrayRef presets = nullptr;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_FactoryPresets, presets), noErr);
    // Kept in a variable because the array is released before the count is checked.
    const CFIndex listed = CFArrayGetCount(presets);
    int found = -1;
    for (CFIndex i = 0; i < CFArrayGetCount(presets); ++i)
    {
        const auto* record = static_cast<const AUPreset*>(CFArrayGetValueAtIndex(presets, i));
        // A preset's number is its place in the list, which is why the index found here can be
        // used as the number to select.
        EXPECT_EQ(record->presetNumber, i);
        if (Text(record->presetName) == "Saved")
            found = static_cast<int>(i);
    }
    // Released before the assertions, which could leave the test early. The records and their
    // names are not used after this.
    CFRelease(presets);
    ASSERT_EQ(listed, count + 1);
    ASSERT_GE(found, 0);

    const int before = Snapshots();
    // The name is left null: the preset is chosen by its number, and the name read back below
    // comes from the unit.
    const AUPreset chosen{found, nullptr};
    EXPECT_EQ(SetGlobal(kAudioUnitProperty_PresentPreset, chosen), noErr);
    EXPECT_EQ(Snapshots(), before + 1);
    AUPreset current{};
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_PresentPreset, current), noErr);
    EXPECT_EQ(current.presetNumber, found);
    EXPECT_EQ(Text(current.presetName), "Saved");
    // The name read back is the test's to release, and CFRelease must not be given null.
    if (current.presetName)
        CFRelease(current.presetName);
}

TEST_F(AUPlugStateTest, ValueTextsAndTheirErrors)
{
    // Parameter ids count the inputs first and then the outputs, so total - 1 is the last valid id
    // and total the first invalid one.
    const UInt32 total = static_cast<UInt32>(Plug().GetInputAdapters().GetCount() + Plug().GetOutputAdapters().GetCount());
    const AudioUnitParameterValue on = 1.0f;
    AudioUnitParameterStringFromValue text{0, &on, nullptr};
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_ParameterStringFromValue, text), noErr);
    // Bypass has no unit: no blank after the value.
    EXPECT_EQ(Text(text.outString), "On");
    CFRelease(text.outString);

    // The out-value starts at -1, so the 1 expected for "On" must have been written by the call.
    AudioUnitParameterValueFromString value{0, CFSTR("On"), -1};
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_ParameterValueFromString, value), noErr);
    EXPECT_EQ(value.outValue, 1.0f);
    value.inString = CFSTR("sideways");
    EXPECT_EQ(GetGlobal(kAudioUnitProperty_ParameterValueFromString, value), kAudioUnitErr_InvalidPropertyValue);

    for (AudioUnitPropertyID id : {kAudioUnitProperty_ParameterStringFromValue,
                                   kAudioUnitProperty_ParameterValueFromString})
    {
        UInt32 size = 0;
        // Starts as true so that the false expected below has to come from the unit.
        Boolean writable = true;
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.GetUnit(), id, kAudioUnitScope_Global, total - 1, &size, &writable),
                  noErr);
        EXPECT_FALSE(writable);
        EXPECT_EQ(AudioUnitGetPropertyInfo(host.GetUnit(), id, kAudioUnitScope_Global, total, &size, &writable),
                  kAudioUnitErr_InvalidElement);
    }
    // The invalid id is carried in the structure here, whereas the loop above passed it as the
    // element.
    AudioUnitParameterStringFromValue beyond{total, nullptr, nullptr};
    EXPECT_EQ(GetGlobal(kAudioUnitProperty_ParameterStringFromValue, beyond), kAudioUnitErr_InvalidElement);
    AudioUnitParameterValueFromString beyondText{total, CFSTR("On"), 0};
    EXPECT_EQ(GetGlobal(kAudioUnitProperty_ParameterValueFromString, beyondText), kAudioUnitErr_InvalidElement);
}

TEST_F(AUPlugStateTest, TheShellsOwnProperties)
{
    // Offline render, read back and handed to the set-up.
    UInt32 offline = 7;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_OfflineRender, offline), noErr);
    EXPECT_EQ(offline, 0u);
    // The property behaves as a flag: the 2 set here reads back as 1.
    ASSERT_EQ(SetGlobal(kAudioUnitProperty_OfflineRender, UInt32{2}), noErr);
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_OfflineRender, offline), noErr);
    EXPECT_EQ(offline, 1u);
    // The stored set-up is looked at after Initialize, which is where the flag is handed over.
    ASSERT_EQ(host.Initialize(), noErr);
    EXPECT_TRUE(Plug().GetInternals().GetStoredSetup().offline);

    CFArrayRef outputs = nullptr;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_MIDIOutputCallbackInfo, outputs), noErr);
    ASSERT_EQ(CFArrayGetCount(outputs), 1);
    EXPECT_EQ(Text(static_cast<CFStringRef>(CFArrayGetValueAtIndex(outputs, 0))), "MIDI Out");
    CFRelease(outputs);

    const AUMIDIOutputCallbackStruct callback{nullptr, nullptr};
    EXPECT_EQ(SetGlobal(kAudioUnitProperty_MIDIOutputCallback, callback), noErr);
    EXPECT_EQ(SetGlobal(kAudioUnitProperty_MIDIOutputCallback, callback, 8), kAudioUnitErr_InvalidParameter);

    // Starts at an address that is neither null nor a GUI, so the comparison also holds when there
    // is no GUI and null is expected.
    void* gui = reinterpret_cast<void*>(1);
    ASSERT_EQ(GetGlobal(kPluginGUIProperty, gui), noErr);
    EXPECT_EQ(gui, static_cast<void*>(Plug().GetInternals().GetGUI()));

    // The view factory of this binary, named until the bundle cannot be found.
    AudioUnitCocoaViewInfo view{};
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_CocoaUI, view), noErr);
    EXPECT_NE(view.mCocoaAUViewBundleLocation, nullptr);
    EXPECT_NE(view.mCocoaAUViewClass[0], nullptr);
    CFRelease(view.mCocoaAUViewBundleLocation);
    CFRelease(view.mCocoaAUViewClass[0]);
    // Replaces the lookup so that the path cannot be found. The previous one must be put back, or
    // later tests would miss the bundle too; the check between uses EXPECT, which does not return
    // early.
    const BundlePathLookup previous = SetBundlePathLookup([](Class) -> char* { return nullptr; });
    EXPECT_EQ(GetGlobal(kAudioUnitProperty_CocoaUI, view), kAudio_FileNotFoundError);
    SetBundlePathLookup(previous);
}

// Follows a workgroup from the render thread into the worker pool by its retain count: the count
// stays the same after a null context and rises once a context names the workgroup.
TEST_F(AUPlugStateTest, TheRenderContextObserverHandsTheRenderThreadsWorkgroupToTheWorkerPool)
{
    AURenderContextObserver observer = nullptr;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_RenderContextObserver, observer), noErr);
    ASSERT_NE(observer, nullptr);
    os_workgroup_t workgroup = StandIn::Workgroup::Create("render");
    const long retained = StandIn::Workgroup::GetRetainCount(workgroup);
    // The observer is called on a thread of its own, with the workgroup set as that thread's
    // current one, as on a host's render thread.
    std::thread render([&] {
        StandIn::Workgroup::SetCurrentThreadWorkgroup(workgroup);
        (*observer)(nullptr);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(workgroup), retained) << "a null context does nothing";
        AURenderContext context{};
        context.workgroup = workgroup;
        (*observer)(&context);
        StandIn::Workgroup::SetCurrentThreadWorkgroup(nullptr);
    });
    // The thread uses the test's locals by reference, so it has to end before they are read or
    // released.
    render.join();
    EXPECT_GT(StandIn::Workgroup::GetRetainCount(workgroup), retained) << "the pool keeps it";
    // The pool is shared by the whole process, so it has to let go of the workgroup before the
    // test gives up its own reference.
    Orrin::System::CWorkerThreadsPool::GetInstance().SetWorkgroup(nullptr);
    delete observer;
    os_release(workgroup);
}

TEST_F(AUPlugStateTest, ParameterDescriptionsAndTheHostsBypass)
{
    AudioUnitParameterInfo info{};
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_ParameterInfo, info, 0), noErr);
    EXPECT_STREQ(info.name, "Bypass");
    EXPECT_EQ(Text(info.cfNameString), "Bypass");
    CFRelease(info.cfNameString);
    EXPECT_EQ(info.unit, kAudioUnitParameterUnit_Boolean);
    EXPECT_EQ(info.defaultValue, 0.0f);

    const UInt32 total = static_cast<UInt32>(Plug().GetInputAdapters().GetCount() + Plug().GetOutputAdapters().GetCount());
    // One past the last id is refused; the next line refuses the valid id 0 because the scope is
    // not the global one.
    EXPECT_EQ(Plug().GetParameterInfo(kAudioUnitScope_Global, total, info), kAudioUnitErr_InvalidParameter);
    EXPECT_EQ(Plug().GetParameterInfo(kAudioUnitScope_Input, 0, info), kAudioUnitErr_InvalidParameter);

    // The host's bypass drives the bypass parameter.
    ASSERT_EQ(SetGlobal(kAudioUnitProperty_BypassEffect, UInt32{1}), noErr);
    // The adapter and the value stored by the SDK must both follow, or the host would show another
    // bypass than the one in use.
    EXPECT_EQ(Bypass().GetValue(), 1.0);
    AudioUnitParameterValue stored = 0;
    ASSERT_EQ(host.GetParameter(0, stored), noErr);
    EXPECT_EQ(stored, 1.0f);
    ASSERT_EQ(SetGlobal(kAudioUnitProperty_BypassEffect, UInt32{0}), noErr);
    EXPECT_EQ(Bypass().GetValue(), 0.0);
}

// Script parameters are shown by the names the script gives them; a name
// that changes later is announced to the host.
TEST_F(AUPlugTest, ParametersAreShownByTheirDisplayNamesAndRenamesAreAnnounced)
{
    // The script is packed before the unit is opened, so the instance finds it when it is made.
    Pack("array<double> inputParameters(1);\narray<string> inputParametersNames = {\"Drive\"};\n"
         "array<double> outputParameters(1);\narray<string> outputParametersNames = {\"Level\"};\n"
         "void processBlock(BlockData& data) {}\n");
    const AudioComponentDescription description{kAudioUnitType_Effect, 0x54657374, 0x4F72726E, 0, 0};
    ASSERT_EQ(host.Open(description, Factory), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    CAUPlug& plug = Plug();
    const int inputs = plug.GetInputAdapters().GetCount();
    const int total = inputs + plug.GetOutputAdapters().GetCount();

    // Asks the unit again on each call, so it can be used both before and after the rename. The
    // name returned is read from the array inside the structure, which does not depend on the
    // released strings.
    const auto name = [&](int id) {
        AudioUnitParameterInfo info{};
        EXPECT_EQ(plug.GetParameterInfo(kAudioUnitScope_Global, static_cast<AudioUnitParameterID>(id), info), noErr);
        // The host releases the strings.
        if (info.cfNameString)
            CFRelease(info.cfNameString);
        if (info.unitName)
            CFRelease(info.unitName);
        return std::string(info.name);
    };
    int drive = -1;
    int level = -1;
    for (int id = 0; id < total; ++id)
    {
        const std::string shown = name(id);
        // An input is shown by its script name as it is, an output with "OUT:" before it.
        if (shown == "Drive")
            drive = id;
        if (shown == "OUT:Level")
            level = id;
    }
    // Id 0 is Bypass, so a script input has to come after it; -1 would mean that the name was not
    // found.
    ASSERT_GT(drive, 0);
    // The adapter's own name differs, so "Drive" can only have come from the display name.
    EXPECT_STRNE(plug.GetInputAdapters().GetAdapter(drive).GetInfo().GetName(), "Drive");
    ASSERT_GE(level, inputs);
    EXPECT_EQ(name(0), "Bypass");

    ASSERT_EQ(host.ListenToProperty(kAudioUnitProperty_ParameterInfo), noErr);
    auto* displayName = const_cast<Orrin::DataModel::ICaptureString*>(
        plug.GetInternals().GetParamDisplayName(false, drive));
    ASSERT_NE(displayName, nullptr);
    // The name's proxy is used on the internals' loop thread, where it
    // delivers its events, as the internals use it.
    struct CRename : Orrin::Core::ICommand
    {
        explicit CRename(Orrin::DataModel::ICaptureString& name) : name(name) {}
        void Execute() override { name.SetValue("Gain"); }
        Orrin::DataModel::ICaptureString& name;
    } rename(*displayName);
    // The cast to a reference throws if the timer provider is not also a thread invoker, so no
    // null check is needed.
    auto& loop = dynamic_cast<Orrin::System::IThreadInvoker&>(plug.GetInternals().GetTimerProvider());
    ASSERT_TRUE(loop.Invoke(&rename, false));
    // The announcements come from the internals' timer, the two renames
    // possibly at different ticks.
    std::set<AudioUnitElement> announced;
    // Limits the wait to five seconds. The loop ends as soon as both ids have arrived; otherwise
    // the checks after it fail instead of the test hanging.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((!announced.count(static_cast<AudioUnitElement>(drive)) ||
            !announced.count(static_cast<AudioUnitElement>(level))) &&
           std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        for (const AUHost::PropertyChange& change : host.TakePropertyChanges())
        {
            EXPECT_EQ(change.id, kAudioUnitProperty_ParameterInfo);
            EXPECT_EQ(change.scope, kAudioUnitScope_Global);
            announced.insert(change.element);
        }
    }
    EXPECT_TRUE(announced.count(static_cast<AudioUnitElement>(drive)));
    EXPECT_TRUE(announced.count(static_cast<AudioUnitElement>(level)));
    EXPECT_FALSE(announced.count(0)) << "Bypass has no display name";
    // Read again only after the announcement, when the host would ask for the new name.
    EXPECT_EQ(name(drive), "Gain");
}

TEST_F(AUPlugStateTest, LatencyAndTailInSeconds)
{
    // A latency of zero must be written over the -1. The unit is open but not initialized, so both
    // properties have to answer in that state.
    Float64 seconds = -1;
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_Latency, seconds), noErr);
    EXPECT_EQ(seconds, 0.0);
    ASSERT_EQ(GetGlobal(kAudioUnitProperty_TailTime, seconds), noErr);
    EXPECT_EQ(seconds, 0.0);
}

} // namespace
