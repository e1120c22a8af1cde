// The VST 3 plug-in adapter against the test module's bundles: names and
// categories, the three ways to a controller, connection, editor, programs,
// saved state, the bundle's entry and exit, and the class iterator.
//
// The fixture keeps the module resident with a dlopen of its own (never a
// bundle reference, which would keep the bundle's count above the last
// holder's), so its control block outlives the bundle's unloads.
#include "hosting/vst3/vst3_plugin_adapter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/serialization/mem_data_object.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst3/vst3_host_params_adapter.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"
#include "tests/platform/cocoa/appkit_test_support.h"

namespace {

using Orrin::Audio::VST3Host::CVST3PluginAdapter;
using Orrin::Audio::VST3Host::FUID;
using Orrin::Serialization::CMemDataObject;
using VST3TestModule::CControl;

// Runs the VST 3 adapter against bundles on disk and judges it by what the test module wrote down.
// The fixture opens the Kit binary, gets its control block and resets it; a test sets fields of
// that block to shape the plug-in, creates an adapter through Make, then compares the block's log
// and counters with what it expects. Settings must be in place before Make, because creation
// already makes calls under test. The log runs on from one adapter to the next, so tests zero
// logCount before the step they want to see alone.
const std::string kModules = ORRIN_VST3_TEST_MODULES;
const std::string kKit = kModules + "/Kit.vst3";

// Builds the class ID whose bytes all hold the given number. The same small numbers go to SetClass
// and into controllerClassId, so a test can name a class by one digit: 1 is the component, 2 the
// usual controller, 9 a class the factory does not have.
FUID ClassID(unsigned char id)
{
    OrrinVST3::TUID bytes;
    std::memset(bytes, id, sizeof(bytes));
    return FUID(bytes);
}

// Records the order in which keys are written.
class CRecordingStream : public CMemDataObject
{
public:
    // Each override adds its key before it calls the base class, so a key is listed whatever the
    // base write returns. A key written twice would be listed twice.
    std::vector<std::string> keys;
    // The base write still stores the value, so a recorded stream can later be handed to
    // DeSerialize like an ordinary one.
    bool WriteBool(const char* name, const bool& value) override
    {
        keys.push_back(name);
        return CMemDataObject::WriteBool(name, value);
    }
    bool WriteInt32(const char* name, const int32_t& value) override
    {
        keys.push_back(name);
        return CMemDataObject::WriteInt32(name, value);
    }
    bool WriteData(const char* name, const void* data, size_t size) override
    {
        keys.push_back(name);
        return CMemDataObject::WriteData(name, data, size);
    }
};

class VST3PluginAdapterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The system maps an image once per process, so this handle and the adapter's own load of
        // the bundle share one control block. That sharing is what lets the test steer a plug-in
        // that the adapter loads by itself. RTLD_LOCAL keeps the symbols out of the global lookup,
        // hence the dlsym through this handle.
        m_module = ::dlopen((kKit + "/Contents/MacOS/Kit").c_str(), RTLD_NOW | RTLD_LOCAL);
        // A fatal assert in SetUp skips the test body, so tests may use the control block without
        // checking it. TearDown still runs after such a failure, which is why it checks m_module
        // for null.
        ASSERT_NE(m_module, nullptr) << ::dlerror();
        auto control = reinterpret_cast<VST3TestModule::ControlProc>(::dlsym(m_module, "VST3TestModuleControl"));
        ASSERT_NE(control, nullptr);
        m_control = control();
        // The block belongs to the module and not to the fixture, so whatever an earlier test may
        // have left in it is cleared before this one sets anything.
        m_control->Reset();
    }
    void TearDown() override
    {
        // The adapter must go before the handle: its destruction calls into the plug-in and writes
        // to the log, and both the code and the log live in the module's image.
        m_adapter.reset();
        if (m_module)
            ::dlclose(m_module);
    }

    CControl& Control() { return *m_control; }
    // Copies the entries into strings, so a result taken earlier stays valid after logCount is set
    // back to zero or the module logs more.
    std::vector<std::string> Log() const
    {
        return std::vector<std::string>(m_control->log, m_control->log + m_control->logCount);
    }
    // Entries beginning with the text, in order.
    std::vector<std::string> LogOf(const std::string& prefix) const
    {
        // Searching backwards from position 0 can match at the very front only, so rfind works as
        // a prefix test here: "component initialize" also finds entries that go on with the
        // context after it.
        std::vector<std::string> found;
        for (const std::string& entry : Log())
            if (entry.rfind(prefix, 0) == 0)
                found.push_back(entry);
        return found;
    }
    // Gives the index of the first equal entry, or the log's length when there is none. A missing
    // entry on the left of an EXPECT_LT therefore fails, since no position lies beyond that
    // length.
    size_t Position(const std::string& entry) const
    {
        const auto log = Log();
        return static_cast<size_t>(std::find(log.begin(), log.end(), entry) - log.begin());
    }
    // Create runs before reset lets the old adapter go. A test that calls Make twice in a row thus
    // has two adapters for a moment, and the bundle is not exited in between; one that needs a
    // full unload must reset m_adapter first. When Create fails, m_adapter ends up null and so
    // does the result.
    CVST3PluginAdapter* Make(unsigned char id = 1)
    {
        m_adapter.reset(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(id)));
        return m_adapter.get();
    }
    // A component (ID 1) and its controller (ID 2), found through
    // getControllerClassId.
    void MakeSplit()
    {
        // To be called before Make. Class 0 stays the component that Reset set up, and index 1
        // receives ID 2, which has to equal the bytes put into controllerClassId below for the
        // adapter to find the controller.
        Control().singleComponent = false;
        Control().classCount = 2;
        Control().SetClass(1, 2, "Component Controller Class", "Kit Controller", "", VST3TestModule::kControllerClass);
        Control().answersControllerClassId = true;
        std::memset(Control().controllerClassId, 2, 16);
    }

    // Owned by the fixture and not by the test body, so that an ASSERT that leaves the body early
    // still has the adapter destroyed before the module is closed.
    std::unique_ptr<CVST3PluginAdapter> m_adapter;

private:
    void* m_module = nullptr;
    // Points into the loaded module and is not owned; valid while m_module is open.
    CControl* m_control = nullptr;
};

TEST_F(VST3PluginAdapterTest, NamesAndCategoriesComeFromTheClassOrTheFactory)
{
    // Subcategory text and the kind expected for it. The first and third rows both begin with "Fx"
    // yet give 9 and 0, so the later parts count too; the empty text ends at the same 14 as
    // "Spatial|Fx".
    const std::pair<const char*, int32_t> cases[] = {
        {"Fx|Reverb|Stereo", 9}, {"Instrument|Synth", 1}, {"Fx|EQ", 0}, {"Spatial|Fx", 14}, {"", 14}};
    for (const auto& [subCategories, category] : cases)
    {
        // From the second row on, the previous adapter still holds the bundle while the next one
        // is created. The new subcategories must therefore be read from the factory at every load,
        // not kept from the module's first.
        Control().SetClass(0, 1, "Audio Module Class", "Kit Effect", subCategories, VST3TestModule::kComponentClass);
        ASSERT_NE(Make(), nullptr) << subCategories;
        const auto& info = m_adapter->GetProductInfo();
        EXPECT_EQ(info.GetKind(), category) << subCategories;
        EXPECT_STREQ(info.GetName(), "Kit Effect");
        EXPECT_STREQ(info.GetManufacturer(), "Class Vendor");
        EXPECT_STREQ(info.GetCopyright(), "Class Vendor");
        EXPECT_STREQ(info.GetVersion(), "1.2.3");
    }

    // Found only through getClassInfo: the name, category 13, the factory's
    // vendor.
    Control().factory2 = false;
    ASSERT_NE(Make(), nullptr);
    // The last row left the subcategories empty, which gave 14 a moment ago. Getting 13 shows that
    // the adapter took the other route and did not look at them.
    EXPECT_EQ(m_adapter->GetProductInfo().GetKind(), 13);
    EXPECT_STREQ(m_adapter->GetProductInfo().GetName(), "Kit Effect");
    EXPECT_STREQ(m_adapter->GetProductInfo().GetManufacturer(), "Factory Vendor");
    EXPECT_STREQ(m_adapter->GetProductInfo().GetCopyright(), "Factory Vendor");

    // An empty class vendor is filled by the factory's.
    Control().factory2 = true;
    // A terminator at the front makes the vendor an empty string. With factory2 on again the
    // class's own vendor field is read, and finding it empty is what brings in the factory's.
    Control().classes[0].vendor[0] = 0;
    ASSERT_NE(Make(), nullptr);
    EXPECT_STREQ(m_adapter->GetProductInfo().GetManufacturer(), "Factory Vendor");
    EXPECT_STREQ(m_adapter->GetProductInfo().GetCopyright(), "Factory Vendor");
}

// When one object is both halves, the adapter still treats it as two: it is initialized,
// connected, disconnected and terminated once for each half, and the plug-in sees the calls in
// pairs.
TEST_F(VST3PluginAdapterTest, ASingleComponentIsInitializedTwiceWithOneContextAndConnectedToItself)
{
    Control().connectionPoints = true;
    Control().editController2 = true;
    ASSERT_NE(Make(), nullptr);
    const auto initialized = LogOf("component initialize");
    ASSERT_EQ(initialized.size(), 2u);
    // The entry ends with the context it was given, so equal entries mean that both calls received
    // the same host object.
    EXPECT_EQ(initialized[0], initialized[1]);
    // Component to controller and controller to component are two calls, and as both ends are this
    // object, both are logged under "component".
    EXPECT_EQ(LogOf("component connect").size(), 2u);
    EXPECT_EQ(LogOf("controller setKnobMode"), std::vector<std::string>{"controller setKnobMode 2"});
    EXPECT_EQ(m_adapter->GetEditor(), nullptr);

    Control().logCount = 0;
    m_adapter.reset();
    // Both connections are undone before the first terminate, and bundleExit comes last, when the
    // plug-in's objects are gone.
    EXPECT_EQ(Log(), (std::vector<std::string>{"component disconnect", "component disconnect",
                                               "component terminate", "component terminate", "bundleExit"}));
    EXPECT_EQ(Control().exitCalls, 1);
    EXPECT_EQ(Control().liveAtExit, 0);
}

TEST_F(VST3PluginAdapterTest, ASplitControllerComesThroughItsClassIdAndGetsTheComponentState)
{
    MakeSplit();
    Control().connectionPoints = true;
    // Set before Make, since the state is handed over during creation: the component's bytes turn
    // up again as the text after setComponentState.
    Control().componentState.Set("component bytes");
    ASSERT_NE(Make(), nullptr);
    const auto initialized = LogOf("component initialize");
    const auto controllerInitialized = LogOf("controller initialize");
    ASSERT_EQ(initialized.size(), 1u);
    ASSERT_EQ(controllerInitialized.size(), 1u);
    // The prefixes differ between the halves, so only the part from the last space on is compared.
    // That is the context, and both halves must have the same one.
    EXPECT_EQ(initialized[0].substr(initialized[0].rfind(' ')),
              controllerInitialized[0].substr(controllerInitialized[0].rfind(' ')));
    // Connected both ways; the halves talk through a message of the host.
    EXPECT_LT(Position("controller connect"), Position("component notify hello 42"));
    // The message arrives between the two connects: the controller may speak as soon as its own
    // connect is called, so the component has to cope with a notify before it is connected itself.
    // The state transfer waits until both directions stand.
    EXPECT_LT(Position("component notify hello 42"), Position("component connect"));
    EXPECT_LT(Position("component connect"), Position("controller setComponentState component bytes"));
    EXPECT_EQ(LogOf("controller setKnobMode").size(), 0u); // no IEditController2

    Control().logCount = 0;
    m_adapter.reset();
    // Both disconnects come before either terminate, and in each step the controller goes before
    // the component.
    EXPECT_EQ(Log(), (std::vector<std::string>{"controller disconnect", "component disconnect",
                                               "controller terminate", "component terminate", "bundleExit"}));
    EXPECT_EQ(Control().liveAtExit, 0);
}

TEST_F(VST3PluginAdapterTest, WithoutAControllerClassIdOnlyTheLastControllerClassIsMade)
{
    MakeSplit();
    // Takes away the direct route, so the adapter has to search the factory's class list. That
    // list now has controllers at index 1 and 2.
    Control().answersControllerClassId = false;
    Control().classCount = 3;
    Control().SetClass(2, 3, "Component Controller Class", "Other Controller", "", VST3TestModule::kControllerClass);
    ASSERT_NE(Make(), nullptr);
    // Two creations in all. "Kit Controller" must be absent, not created and thrown away, so the
    // adapter has to settle on a class before it makes an object.
    const std::vector<std::string> made = {"factory createInstance Kit Effect",
                                           "factory createInstance Other Controller"};
    EXPECT_EQ(LogOf("factory createInstance"), made);
    EXPECT_NE(m_adapter->GetController(), nullptr);
}

TEST_F(VST3PluginAdapterTest, AnEditorOnlyForAViewThatOpensInAnNSView)
{
    // The last column is the result: an editor needs both a view and its consent to an NSView, so
    // it is true in the first row alone.
    const struct
    {
        bool view;
        bool accepts;
        bool editor;
    } cases[] = {{true, true, true}, {true, false, false}, {false, false, false}};
    for (const auto& c : cases)
    {
        Control().view = c.view;
        Control().viewAcceptsNSView = c.accepts;
        ASSERT_NE(Make(), nullptr);
        EXPECT_EQ(m_adapter->GetEditor() != nullptr, c.editor);
        // One createView is expected in each row, also where the plug-in has no view to give. The
        // adapter finds out by asking once, and does not ask again when GetEditor is called.
        EXPECT_EQ(LogOf("controller createView"), std::vector<std::string>{"controller createView editor"});
        // Dropped within the row so that a view that was made but turned down is shown to be
        // released as well. The log is cleared after this, which keeps the teardown's entries out
        // of the next row.
        m_adapter.reset();
        EXPECT_EQ(Control().liveObjects, 0);
        Control().logCount = 0;
    }
}

TEST_F(VST3PluginAdapterTest, TheEditorOpensInANativeView)
{
    Control().view = true;
    Control().viewAcceptsNSView = true;
    ASSERT_NE(Make(), nullptr);
    // The test owns this view and releases it at the end, after the adapter has gone, so the
    // plug-in's view does not outlive its parent.
    id parent = StandIn::Cocoa::Testing::MakeView(NSRect{{0, 0}, {800, 600}});
    ASSERT_NE(parent, nil);
    auto* editor = m_adapter->GetEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->Open(parent));
    // The editor keeps its own 300 by 200 and does not take over the parent's 800 by 600.
    EXPECT_EQ(editor->GetSize(), Orrin::Core::C2DSize(300, 200));
    // The editor is still open here. Destroying the adapter must close it and release the view
    // without a call to Close.
    m_adapter.reset();
    EXPECT_EQ(Control().liveObjects, 0);
    objc_release(parent);
}

TEST_F(VST3PluginAdapterTest, PresetFilesOfTheAdapterCarryBothStates)
{
    MakeSplit();
    Control().componentState.Set("abc");
    Control().controllerState.Set("view");
    ASSERT_NE(Make(), nullptr);
    // The process ID keeps test runs side by side from writing to the same file.
    const std::string name = "orrin_vst3_adapter_" + std::to_string(::getpid()) + ".vstpreset";
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    ASSERT_NE(m_adapter->GetPresetSaver(), nullptr);
    EXPECT_STREQ(m_adapter->GetPresetSaver()->GetFileTypes(), "*.vstpreset");
    ASSERT_TRUE(m_adapter->GetPresetSaver()->Save(path.c_str()));
    Control().logCount = 0;
    ASSERT_TRUE(m_adapter->GetPresetLoader()->Load(path.c_str()));
    // The component's bytes go to both halves, to the component first. The controller's own state
    // comes last, so that setComponentState cannot overwrite what it restores.
    EXPECT_EQ(Log(), (std::vector<std::string>{"component setState abc", "controller setComponentState abc",
                                               "controller setState view"}));
    std::filesystem::remove(path);
}

TEST_F(VST3PluginAdapterTest, ProgramsBecomePresetsThatSelectThroughControllerAndHandler)
{
    Control().programCount = 3;
    Control().namePrograms = true;
    ASSERT_NE(Make(), nullptr);
    auto& presets = m_adapter->GetPresets();
    ASSERT_EQ(presets.GetCount(), 3);
    EXPECT_STREQ(presets.GetItem(2).GetName(), "Program 2");
    Control().logCount = 0;
    ASSERT_TRUE(presets.GetItem(1).Load());
    // Programs are spread evenly over the range from 0 to 1: index 1 of three programs is 1 / (3 -
    // 1) = 0.5. Loading a preset sends this value to the controller and makes no other logged
    // call.
    EXPECT_EQ(Log(), std::vector<std::string>{"controller setParamNormalized 100 0.5"});
    // The handler took the edit to the processor's side.
    auto& params = m_adapter->GetProcessor().GetParamsAdapter();
    EXPECT_EQ(params.GetNormalizedValue(1), 0.5);

    Control().programCount = 1;
    Control().namePrograms = false;
    ASSERT_NE(Make(), nullptr);
    ASSERT_EQ(m_adapter->GetPresets().GetCount(), 1);
    // The module gives no name in this case, so the adapter makes one from the index.
    EXPECT_STREQ(m_adapter->GetPresets().GetItem(0).GetName(), "Preset 0");

    Control().programCount = 0;
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(m_adapter->GetPresets().GetCount(), 0);
}

TEST_F(VST3PluginAdapterTest, StateIsSavedInKeyOrderAndRestoredToBothHalves)
{
    MakeSplit();
    Control().componentState.Set("abc");
    Control().controllerState.Set("view");
    ASSERT_NE(Make(), nullptr);
    CRecordingStream saved;
    EXPECT_TRUE(m_adapter->Serialize(saved));
    // Equality of the lists checks both the set of keys and their order, which a look at the
    // stored values could not tell.
    EXPECT_EQ(saved.keys, (std::vector<std::string>{"version", "bypassed", "chunk", "controllerChunk"}));
    int32_t version = 0;
    EXPECT_TRUE(saved.ReadInt32("version", version));
    EXPECT_EQ(version, 1);

    Control().componentState.refuse = true;
    CRecordingStream refused;
    // A missing component state makes the whole save report failure, yet the controller's chunk is
    // still written. The "chunk" key is left out, not written empty, and so a later load can tell
    // the two cases apart.
    EXPECT_FALSE(m_adapter->Serialize(refused));
    EXPECT_EQ(refused.keys, (std::vector<std::string>{"version", "bypassed", "controllerChunk"}));
    // A controller that refuses writes nothing and fails nothing.
    Control().componentState.refuse = false;
    Control().controllerState.refuse = true;
    CRecordingStream withoutController;
    EXPECT_TRUE(m_adapter->Serialize(withoutController));
    EXPECT_EQ(withoutController.keys, (std::vector<std::string>{"version", "bypassed", "chunk"}));

    Control().logCount = 0;
    // This stream was filled before either half was told to refuse, so it holds both chunks.
    EXPECT_TRUE(m_adapter->DeSerialize(saved));
    EXPECT_EQ(Log(), (std::vector<std::string>{"component setState abc", "controller setComponentState abc",
                                               "controller setState view"}));

    // An empty chunk reaches nothing and still succeeds.
    CMemDataObject empty;
    empty.WriteInt32("version", 1);
    empty.WriteBool("bypassed", true);
    // The key exists but has no bytes. That counts as success, unlike the missing key tested
    // further down.
    empty.WriteData("chunk", "", 0);
    Control().logCount = 0;
    EXPECT_TRUE(m_adapter->DeSerialize(empty));
    EXPECT_TRUE(Log().empty());
    EXPECT_TRUE(m_adapter->GetAudioProcessor().IsBypassed());

    // Without "chunk": false, bypass still applied.
    CMemDataObject withoutChunk;
    // Bypass is on from the step before, so reading false below shows that this stream's value was
    // applied although the call as a whole fails.
    withoutChunk.WriteBool("bypassed", false);
    EXPECT_FALSE(m_adapter->DeSerialize(withoutChunk));
    EXPECT_FALSE(m_adapter->GetAudioProcessor().IsBypassed());
}

// Every call the host makes into the component or the controller outside the
// audio thread passes one gate: two threads driving all of them at once never
// find each other inside the plug-in.
TEST_F(VST3PluginAdapterTest, TwoThreadsDrivingEveryNonAudioEntryPointNeverOverlapInThePlugin)
{
    MakeSplit();
    Control().programCount = 2;
    Control().componentState.Set("abc");
    Control().controllerState.Set("view");
    Control().view = true;
    Control().viewAcceptsNSView = true;
    ASSERT_NE(Make(), nullptr);
    CVST3PluginAdapter& adapter = *m_adapter;
    ASSERT_NE(adapter.GetEditor(), nullptr);
    int parentView = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("orrin_vst3_gate_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    // Written before the second thread starts and only read afterwards, so both threads can load
    // it at once. Saving goes to separate files, p0 and p1, by thread number.
    const std::string start = (folder / "start.vstpreset").string();
    ASSERT_TRUE(adapter.GetPresetSaver()->Save(start.c_str()));
    CMemDataObject saved;
    ASSERT_TRUE(adapter.Serialize(saved));

    // Entry point, and the methods it calls.
    struct SEntry
    {
        const char* name;
        // The argument is 0 on the test's own thread and 1 on the other. Entries use it to pick a
        // program or file of their own, or to leave a call to the main thread.
        std::function<void(int thread)> call;
    };
    // The lambdas hold references to locals of this test, so the other thread must be joined
    // before any of them goes out of scope.
    const std::vector<SEntry> entries = {
        {"program change (setParamNormalized)", [&](int t) { adapter.GetPresets().GetItem(t).Load(); }},
        {"state save (getState of both halves)",
         [&](int) {
             CMemDataObject state;
             adapter.Serialize(state);
         }},
        {"state restore (setState, setComponentState)", [&](int) { adapter.DeSerialize(saved); }},
        {"preset file save (getState of both halves)",
         [&](int t) {
             const std::string path = (folder / ("p" + std::to_string(t) + ".vstpreset")).string();
             adapter.GetPresetSaver()->Save(path.c_str());
         }},
        {"preset file load (setState, setComponentState)",
         [&](int) { adapter.GetPresetLoader()->Load(start.c_str()); }},
        {"set-up (setActive, setupProcessing, setBusArrangements, getBusArrangement, activateBus, setProcessing)",
         [&](int) {
             Orrin::Audio::Plugin::AudioProcessorSetup setup;
             setup.maximumBlockSize = 256;
             adapter.GetAudioProcessor().Setup(setup, 48000.0);
         }},
        {"processing stopped and started (setProcessing)",
         [&](int) {
             adapter.GetAudioProcessor().StopProcessing();
             adapter.GetAudioProcessor().StartProcessing();
         }},
        {"editor opened and closed (isPlatformTypeSupported, getSize, attached, removed)",
         [&](int) {
             // Both threads open and close the same editor, so one may find it already open or
             // already closed. Results are not checked: overlap inside the plug-in is what counts
             // here.
             adapter.GetEditor()->Open(&parentView);
             adapter.GetEditor()->Close();
         }},
        {"latency asked (getLatencySamples, answered from the last set-up)",
         [&](int) { adapter.GetAudioProcessor().GetLatency(); }},
        // The tail is asked on the audio thread too: only the main thread's
        // question passes the gate.
        {"tail asked on the main thread (getTailSamples)",
         [&](int t) {
             if (t == 0)
                 adapter.GetAudioProcessor().GetTailSize();
         }},
        {"parameter value read and shown (getParamNormalized, normalizedParamToPlain, getParamStringByValue)",
         [&](int) {
             auto& parameter = adapter.GetProcessor().GetParamsAdapter().GetAdapter(0);
             parameter.GetValue();
             // The text comes as an array that the caller owns and must free with delete[].
             delete[] parameter.GetValueAsText();
         }},
        // Values set on any other thread wait for the main thread's flush.
        {"parameter set on the main thread (setParamNormalized)",
         [&](int t) {
             // Switches between 1 and 0 from call to call, starting with 1, so that each set
             // changes the value. Being static it survives the rounds, and only thread 0 touches
             // it.
             static double value = 0.0;
             if (t == 0)
                 adapter.GetProcessor().GetParamsAdapter().GetAdapter(0).SetValue(value = 1.0 - value);
         }},
    };

    // Creation and the first save lie behind, so the count covers the two threads' work alone.
    Control().overlappingCalls = 0;
    constexpr int kRounds = 1000;
    auto drive = [&](int thread) {
        for (int round = 0; round < kRounds; ++round)
            for (size_t i = 0; i < entries.size(); ++i)
                entries[thread == 0 ? i : entries.size() - 1 - i].call(thread);
    };
    std::thread other(drive, 1);
    // Thread 0's share runs on the test's own thread, because some entries are meant for the main
    // thread.
    drive(0);
    other.join();
    std::printf("[ figures  ] overlapping calls in %d rounds of %zu entry points on two threads: %d\n", kRounds,
                entries.size(), Control().overlappingCalls);
    EXPECT_EQ(Control().overlappingCalls, 0);
    std::filesystem::remove_all(folder);
}

// A factory that keeps a single instance hands the component a slot already
// runs to the next slot: it is refused with a message, and the running
// component is neither initialized again nor terminated.
TEST_F(VST3PluginAdapterTest, AComponentAnotherAdapterRunsIsRefused)
{
    Control().oneComponent = true;
    ASSERT_NE(Make(), nullptr);
    // The result is dropped on purpose: a message left from earlier must not be taken for the one
    // the second load is to leave.
    Orrin::Audio::PluginHost::TakePluginLoadFailure();
    Control().logCount = 0;
    std::unique_ptr<CVST3PluginAdapter> second(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(1)));
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(Orrin::Audio::PluginHost::TakePluginLoadFailure().find("already in use"), std::string::npos);
    second.reset();
    // Checked while the first adapter still runs, and after the log was cleared, so an entry here
    // could come from the refused load alone.
    EXPECT_TRUE(LogOf("component initialize").empty());
    EXPECT_TRUE(LogOf("component terminate").empty());
    m_adapter.reset();
    EXPECT_EQ(Control().liveObjects, 0);
    // The refused load must leave the shared component's reference count as it found it. Then the
    // first adapter's end brings the live objects to zero and the exit comes once.
    EXPECT_EQ(Control().exitCalls, 1);
}

TEST_F(VST3PluginAdapterTest, TheModuleHearsOfTheFirstLoadAndOfTheLastHolderOnly)
{
    ASSERT_NE(Make(), nullptr);
    EXPECT_EQ(Control().entryCalls, 1);
    CVST3PluginAdapter::CVST3ShellIterator iterator(kKit.c_str());
    // From First until SetEnd the iterator holds the bundle just as an adapter does, which makes
    // it one of the holders counted below.
    iterator.First();
    ASSERT_FALSE(iterator.IsEnd());
    auto second = std::unique_ptr<CVST3PluginAdapter>(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(1)));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(1)));
    EXPECT_EQ(Control().entryCalls, 1);

    m_adapter.reset();
    iterator.SetEnd();
    // Two of three holders have gone, but the second adapter remains, so the exit must wait for
    // it.
    EXPECT_EQ(Control().exitCalls, 0);
    second.reset();
    EXPECT_EQ(Control().exitCalls, 1);
    EXPECT_EQ(Control().liveAtExit, 0);
    EXPECT_EQ(Log().back(), "bundleExit");

    // A later load finds the module unloaded and tells it again.
    EXPECT_TRUE(CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(1)));
    // HasClass loads, looks and lets go on its own, which takes both counters from 1 to 2.
    EXPECT_EQ(Control().entryCalls, 2);
    EXPECT_EQ(Control().exitCalls, 2);
}

// Slots of a project opening at once load and let go of one bundle on many
// threads, some of them failing: the module is entered once before any use,
// told of its exit once after the last, and its module calls never overlap.
TEST_F(VST3PluginAdapterTest, ManyThreadsLoadingOneBundleEnterAndExitTheModuleInTurn)
{
    constexpr int kThreads = 8;
    constexpr int kRounds = 200;
    // Each thread's round, by the thread's number.
    const std::function<void()> rounds[] = {
        [] { std::unique_ptr<CVST3PluginAdapter>(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(1))); },
        [] { CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(1)); },
        // No such class: the load fails after the factory was asked.
        [] { std::unique_ptr<CVST3PluginAdapter>(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(9))); },
        [] {
            // SetEnd is not called, so the iterator's destructor has to let the bundle go.
            CVST3PluginAdapter::CVST3ShellIterator iterator(kKit.c_str());
            iterator.First();
        },
    };
    // A starting gate: each thread counts itself in and then yields until all eight are there.
    // Without it the first threads could be finished before the last are created.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int i = 0; i < kRounds; ++i)
                rounds[(t + i) % std::size(rounds)]();
        });
    for (auto& thread : threads)
        thread.join();
    std::printf("[ figures  ] %d threads x %d loads: %d entries, %d exits, %d entries while entered, %d factories "
                "asked while exited, %d overlapping module calls\n",
                kThreads, kRounds, Control().entryCalls, Control().exitCalls, Control().entriesWhileEntered,
                Control().factoriesWhileExited, Control().overlappingModuleCalls);
    // The number of entries varies from run to run, as it depends on how often the last holder
    // leaves before another comes. What must hold is that entries and exits match.
    EXPECT_EQ(Control().entryCalls, Control().exitCalls);
    EXPECT_EQ(Control().entriesWhileEntered, 0);
    EXPECT_EQ(Control().factoriesWhileExited, 0);
    EXPECT_EQ(Control().overlappingModuleCalls, 0);
    EXPECT_EQ(Control().liveObjects, 0);
}

TEST_F(VST3PluginAdapterTest, WhicheverHolderGoesLastTellsTheModule)
{
    // Holders: 0 and 1 adapters, 2 an iterator; every order of letting go.
    std::vector<int> order = {0, 1, 2};
    do
    {
        // The previous order ended with no holder left, so the counters can start from zero
        // without a live object being forgotten.
        Control().Reset();
        std::unique_ptr<CVST3PluginAdapter> adapters[2];
        for (auto& adapter : adapters)
        {
            adapter.reset(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(1)));
            ASSERT_NE(adapter, nullptr);
        }
        CVST3PluginAdapter::CVST3ShellIterator iterator(kKit.c_str());
        iterator.First();
        for (size_t i = 0; i < order.size(); ++i)
        {
            // Asked before each letting go, when at least one holder remains, so the exit must not
            // have come yet. The check after the loop covers the last one.
            EXPECT_EQ(Control().exitCalls, 0) << "after " << i << " of order " << order[0] << order[1] << order[2];
            if (order[i] == 2)
                iterator.SetEnd();
            else
                adapters[order[i]].reset();
        }
        EXPECT_EQ(Control().entryCalls, 1);
        EXPECT_EQ(Control().exitCalls, 1);
        EXPECT_EQ(Control().liveAtExit, 0);
    } while (std::next_permutation(order.begin(), order.end()));
}

TEST_F(VST3PluginAdapterTest, EveryFailedCreateLeavesNoLiveModuleObject)
{
    struct Case
    {
        const char* name;
        std::function<void(CControl&)> setUp;
        // The class asked for: 9 is unknown to the factory, and 2 exists as a controller class,
        // which must not pass for a component.
        unsigned char id;
        int exits; // a refused entry is never answered by an exit
    };
    const Case cases[] = {
        {"entry refused", [](CControl& c) { c.entryAnswer = false; }, 1, 0},
        {"unknown class", [](CControl&) {}, 9, 1},
        {"a controller class is no component",
         [](CControl& c) {
             c.classCount = 2;
             c.SetClass(1, 2, "Component Controller Class", "Ctrl", "", VST3TestModule::kControllerClass);
         },
         2, 1},
        {"initialization refused", [](CControl& c) { c.refuseInitialize = true; }, 1, 1},
    };
    for (const Case& c : cases)
    {
        Control().Reset();
        c.setUp(Control());
        EXPECT_EQ(Make(c.id), nullptr) << c.name;
        // A failed Create returns nothing through which a caller could clean up, so it has to
        // release its objects and its hold on the bundle by itself.
        EXPECT_EQ(Control().liveObjects, 0) << c.name;
        EXPECT_EQ(Control().exitCalls, c.exits) << c.name;
        EXPECT_EQ(Control().entryCalls, 1) << c.name;
    }
    // These loads go to other paths than the Kit bundle, whose counters therefore say nothing
    // about them; the result alone is checked.
    EXPECT_EQ(CVST3PluginAdapter::Create((kModules + "/NoFactory.vst3").c_str(), ClassID(1)), nullptr);
    EXPECT_EQ(CVST3PluginAdapter::Create((kModules + "/Missing.vst3").c_str(), ClassID(1)), nullptr);
    EXPECT_EQ(CVST3PluginAdapter::Create("", ClassID(1)), nullptr);
    EXPECT_FALSE(CVST3PluginAdapter::HasClass((kModules + "/NoFactory.vst3").c_str(), ClassID(1)));
}

TEST_F(VST3PluginAdapterTest, TheIteratorListsAudioClassesAndLoadsAgainAfterItsEnd)
{
    // Audio classes stand at index 0 and 2, with a controller at 1 and another category at 3. The
    // iterator has to step over the gap and also end properly when the last class is not an audio
    // one.
    Control().classCount = 4;
    Control().SetClass(1, 2, "Component Controller Class", "Ctrl", "", VST3TestModule::kControllerClass);
    Control().SetClass(2, 3, "Audio Module Class", "Second", "Instrument", VST3TestModule::kComponentClass);
    Control().SetClass(3, 4, "Other Class", "Other", "", VST3TestModule::kComponentClass);
    CVST3PluginAdapter::CVST3ShellIterator iterator(kKit.c_str());
    EXPECT_TRUE(iterator.IsEnd());
    std::vector<std::string> names;
    for (iterator.First(); !iterator.IsEnd(); iterator.Next())
        names.push_back(iterator.GetClassName().GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"Kit Effect", "Second"}));
    iterator.First();
    EXPECT_EQ(iterator.GetClassID(), ClassID(1));
    iterator.SetEnd();
    // One exit, though the iterator reached its end twice. Running off the list through Next keeps
    // the bundle loaded; SetEnd is what lets it go, and the next First then has to enter the
    // module anew.
    EXPECT_EQ(Control().exitCalls, 1);
    iterator.First();
    EXPECT_EQ(Control().entryCalls, 2);
    EXPECT_FALSE(iterator.IsEnd());
    iterator.SetEnd();

    // HasClass finds a class of any category.
    EXPECT_TRUE(CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(2)));
    EXPECT_TRUE(CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(4)));
    EXPECT_FALSE(CVST3PluginAdapter::HasClass(kKit.c_str(), ClassID(9)));

    // Without any audio class the iterator stays at the end.
    Control().classCount = 2;
    // Class 0 loses its audio category, and a count of 2 puts "Second" at index 2 out of the list.
    // What remains is one class of another category and one controller.
    Control().SetClass(0, 1, "Other Class", "Other", "", VST3TestModule::kComponentClass);
    CVST3PluginAdapter::CVST3ShellIterator empty(kKit.c_str());
    empty.First();
    EXPECT_TRUE(empty.IsEnd());
}

} // namespace
