// The VST 2 plug-in adapter against the test plug-ins: the host callback's
// answers, creation from bundles (shells included), what construction asks
// and publishes, and the order of teardown.
#include <algorithm>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/system/dynamic_library.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/vst/vst_host_callback.h"
#include "hosting/vst/vst_plugin_calls.h"
#include "tests/hosting/vst/vst_plugin_adapter_test_support.h"
#include "tests/platform/cocoa/appkit_test_support.h"

using namespace VST2TestPlugin;
using namespace VST2TestPlugin::Testing;
using Orrin::Audio::VSTHost::CheckVSTPluginID;
using Orrin::Audio::VSTHost::CreateVSTPluginAdapter;
using Orrin::Audio::VSTHost::CVSTPluginAdapter;
using Orrin::Audio::VSTHost::VSTHostCallback;

namespace {

using VSTPluginAdapterTest = VSTAdapterTest;

// The ids that the "Shell" test bundle is expected to list, in that order. Each is one letter
// repeated in four bytes: 0x41 is 'A' and 0x42 is 'B'.
constexpr int32_t kAAAA = 0x41414141;
constexpr int32_t kBBBB = 0x42424242;

// The answers of the plug-in's logged calls to its host, in order.
std::vector<intptr_t> HostAnswers(const CControl& control)
{
    // Follows log order, so a test can compare a whole exchange with one literal vector. The log
    // must be cleared first, or answers from earlier calls come along.
    std::vector<intptr_t> answers;
    for (const CCall& call : CallsOf(control, CallKind::HostCall))
        answers.push_back(call.answer);
    return answers;
}

} // namespace

TEST_F(VSTPluginAdapterTest, TheCallbackAnswersTheHostsIdentity)
{
    Make();
    EXPECT_EQ(AskHost(audioMasterVersion), 2400);
    EXPECT_EQ(AskHost(audioMasterGetVendorVersion), 1000);
    EXPECT_EQ(AskHost(audioMasterGetLanguage), 1);
    for (const auto& [opcode, text] : {std::pair{audioMasterGetVendorString, "Quenlo Audio"},
                                       std::pair{audioMasterGetProductString, "Quenlo's VST Host"}})
    {
        // Filled with 'x' so that zeros written by the callback differ from bytes it left alone.
        // The answer must take exactly 64 bytes: "Quenlo Audio" has 12 characters, so bytes 12 to
        // 63 must be zero and byte 64 must still be 'x'.
        char buffer[80];
        std::memset(buffer, 'x', sizeof(buffer));
        EXPECT_EQ(AskHost(opcode, 0, 0, buffer), 0);
        EXPECT_STREQ(buffer, text);
        for (size_t i = std::strlen(text); i < 64; ++i)
            EXPECT_EQ(buffer[i], 0) << i;
        EXPECT_EQ(buffer[64], 'x');
        // The pointer defaults to null here: the callback has to answer 0 without writing
        // anywhere.
        EXPECT_EQ(AskHost(opcode), 0);
    }
    for (int32_t unknown : {3, 6, 99, -1, 1000})
        EXPECT_EQ(AskHost(unknown, 1, 1), 0) << unknown;
    // A plug-in without an adapter, or none at all.
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f), 2400);
    // Without an effect there is no adapter and no processor to ask, so the rate and block size
    // fall back to 44100 and 512, while the time request gives 0 and automation has nothing to
    // reach.
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 44100);
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 512);
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterGetTime, 0, 0, nullptr, 0.0f), 0);
    EXPECT_EQ(VSTHostCallback(nullptr, audioMasterAutomate, 0, 0, nullptr, 0.5f), 0);
}

TEST_F(VSTPluginAdapterTest, CanDoAnswersTheSevenTextsOnly)
{
    Make();
    for (const char* text : {"sendVstEvents", "sendVstMidiEvent", "receiveVstMidiEvent", "receiveVstEvents",
                             "shellCategory", "sendVstTimeInfo", "sizeWindow"})
    {
        // AskHost takes a non-const void pointer, so the literal is copied into a writable buffer
        // first.
        char copy[64];
        std::strcpy(copy, text);
        EXPECT_EQ(AskHost(audioMasterCanDo, 0, 0, copy), 1) << text;
    }
    // Near misses: the comparison is exact, so a lower-case 'w' in "sizewindow" or a trailing
    // space after "sendVstEvents" is enough for a 0. The empty text and, below, a null pointer
    // also give 0.
    for (const char* text : {"", "sizewindow", "offline", "sendVstEvents ", "supplyIdle"})
    {
        char copy[64];
        std::strcpy(copy, text);
        EXPECT_EQ(AskHost(audioMasterCanDo, 0, 0, copy), 0) << text;
    }
    EXPECT_EQ(AskHost(audioMasterCanDo), 0);
    // "sizeWindow" was answered with 1 above although this adapter has no editor, so that answer
    // does not depend on one being present.
    EXPECT_EQ(m_adapter->GetEditor(), nullptr);
}

TEST_F(VSTPluginAdapterTest, AutomationAndEditsReachOnlyExistingParameters)
{
    // Set before Make, because the instance is created there. The valid indices are then 0 and 1.
    Control().numParams = 2;
    Adapter& adapter = Make();
    auto& params = adapter.GetAudioProcessor().GetParams();
    CNotifyCounter changed, begun, ended;
    for (int i = 0; i < 2; ++i)
    {
        changed.Listen(params.GetItem(i).GetValueChangedEvent());
        begun.Listen(params.GetItem(i).GetBeginCaptureEvent());
        ended.Listen(params.GetItem(i).GetEndCaptureEvent());
    }
    // Values on both sides of the valid range: -1 is just below it, 2 equals the parameter count
    // and so is the first index past the end, and the other two lie far out.
    for (int32_t index : {-1, 2, 1000, INT32_MIN})
    {
        AskHost(audioMasterAutomate, index);
        AskHost(audioMasterBeginEdit, index);
        AskHost(audioMasterEndEdit, index);
    }
    // The three counts are summed because none of them may have moved; one stray event on either
    // parameter makes the sum nonzero.
    EXPECT_EQ(changed.count + begun.count + ended.count, 0);
    AskHost(audioMasterBeginEdit, 1);
    // Sent through the plug-in's own automate helper because AskHost passes 0.0f as its float
    // argument and cannot carry a value. 0.25 is exact in binary, so the float arrives unchanged
    // in the double compared below.
    Control().automate(Effect(), 1, 0.25f);
    AskHost(audioMasterEndEdit, 1);
    EXPECT_EQ(begun.count, 1);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(ended.count, 1);
    EXPECT_DOUBLE_EQ(params.GetItem(1).GetValue(), 0.25);
}

TEST_F(VSTPluginAdapterTest, RateAndBlockSizeAreTheDefaultsUntilLoadedThenTheProcessors)
{
    // A trigger makes the plug-in question its host from inside the given dispatcher call. effOpen
    // catches an early moment of construction and effGetEffectName a later one, so the log shows
    // what the host answers at each stage.
    Control().AddTrigger(effOpen, audioMasterGetSampleRate, 0, 0);
    Control().AddTrigger(effOpen, audioMasterGetBlockSize, 0, 0);
    Control().AddTrigger(effGetEffectName, audioMasterGetSampleRate, 0, 0);
    Control().AddTrigger(effGetEffectName, audioMasterGetBlockSize, 0, 0);
    Control().clearLog();
    // Created directly rather than through Make, which clears the log when it is done and would
    // drop the answers given during construction.
    std::unique_ptr<CVSTPluginAdapter> adapter(CreateVSTPluginAdapter(BundlePath("Gain").c_str(), 0));
    ASSERT_NE(adapter, nullptr);
    // The first pair comes from effOpen and is the fixed default, 44100 and 512. The second comes
    // from effGetEffectName, when the block size is already the processor's 1024.
    EXPECT_EQ(HostAnswers(Control()), (std::vector<intptr_t>{44100, 512, 44100, 1024}));

    Orrin::Audio::Plugin::AudioProcessorSetup setup;
    // Neither 333 nor the rate 22050 matches a default, so seeing them in the host's answers shows
    // that they come from the processor's setup.
    setup.maximumBlockSize = 333;
    setup.inputChannels = setup.outputChannels = 2;
    adapter->GetAudioProcessor().Setup(setup, 22050.0);
    AEffect* effect = adapter->GetPlugin();
    EXPECT_EQ(Control().callHost(effect, audioMasterGetSampleRate, 0, 0, nullptr, 0.0f), 22050);
    EXPECT_EQ(Control().callHost(effect, audioMasterGetBlockSize, 0, 0, nullptr, 0.0f), 333);
    // The order matters: the flag has to be false before the request and true after it, since
    // asking for the time is what turns on the sending of time info.
    EXPECT_FALSE(adapter->GetProcessor().SendsTimeInfo());
    EXPECT_EQ(Control().callHost(effect, audioMasterGetTime, 0, 0, nullptr, 0.0f),
              reinterpret_cast<intptr_t>(adapter->GetProcessor().GetTimeInfo()));
    EXPECT_TRUE(adapter->GetProcessor().SendsTimeInfo());
    adapter->GetAudioProcessor().StopProcessing();
}

TEST_F(VSTPluginAdapterTest, ConstructionPublishesNamesCategoryEditorAndPrograms)
{
    Control().effectName.Set("Big Gain");
    Control().vendorString.Set("Vendor \xC3");
    Control().productString.Set("Gain Product");
    Control().numPrograms = 3;
    Control().programNames[0].Set("Soft");
    Control().programNames[2].Set("Loud");
    Control().flags |= effFlagsHasEditor;
    Adapter& adapter = Make();
    const auto& info = adapter.GetProductInfo();
    EXPECT_STREQ(info.GetName(), "Big Gain");
    EXPECT_STREQ(info.GetManufacturer(), "Vendor \xEF\xBF\xBD");
    EXPECT_STREQ(info.GetCopyright(), "Vendor \xEF\xBF\xBD");
    EXPECT_STREQ(info.GetDescription(), "Gain Product");
    EXPECT_EQ(info.GetKind(), 0);
    EXPECT_NE(adapter.GetEditor(), nullptr);
    EXPECT_EQ(adapter.GetPresetsManager(), nullptr);
    ASSERT_EQ(adapter.GetPresets().GetCount(), 3);
    EXPECT_STREQ(adapter.GetPresets().GetItem(2).GetName(), "Loud");
    EXPECT_STREQ(adapter.GetPresets().GetItem(1).GetName(), "");
    // Make emptied the log, so these two calls come from the GetName checks just above: program
    // names are fetched when asked for, item 2 first and then item 1.
    const auto indexed = Dispatched(effGetProgramNameIndexed);
    ASSERT_EQ(indexed.size(), 2u);
    EXPECT_EQ(indexed[0].index, 2);
    // Loading a preset selects the program with the same index, which effSetProgram carries in its
    // value argument.
    EXPECT_TRUE(adapter.GetPresets().GetItem(1).Load());
    ASSERT_EQ(Dispatched(effSetProgram).size(), 1u);
    EXPECT_EQ(Dispatched(effSetProgram)[0].value, 1);
    // The effect's first reserved field points back to its adapter, which ties an effect to the
    // adapter that owns it. The second one stays zero.
    EXPECT_EQ(Effect()->resvd1, reinterpret_cast<intptr_t>(&adapter));
    EXPECT_EQ(Effect()->resvd2, 0);

    // A name filled to its last byte is cut there.
    char full[96];
    // All 96 bytes are 'n' with no terminator. The name must come out as 95 characters, the last
    // byte giving way to the terminating zero, instead of running on past the buffer.
    std::memset(full, 'n', sizeof(full));
    Control().programNames[0].SetBytes(full, sizeof(full));
    EXPECT_EQ(std::string(Make().GetPresets().GetItem(0).GetName()), std::string(95, 'n'));
}

TEST_F(VSTPluginAdapterTest, CategoriesFollowTheTableAndSynthsAreInstruments)
{
    struct Case
    {
        int32_t category;
        bool synth;
        int32_t expected;
    };
    // The synth flag wins over the category: 1 gives 0 without it and 1 with it, and 11 gives 12
    // or 1 in the same way. Values outside the table, such as 99 and -3, share the result 14 with
    // 5, 7, 8, 9 and 10.
    for (const Case& c : {Case{0, false, 13}, Case{1, false, 0}, Case{1, true, 1}, Case{2, false, 1},
                          Case{3, false, 3}, Case{4, false, 4}, Case{5, false, 14}, Case{6, false, 9},
                          Case{7, false, 14}, Case{8, false, 14}, Case{9, false, 14}, Case{10, false, 14},
                          Case{11, false, 12}, Case{11, true, 1}, Case{99, false, 14}, Case{-3, false, 14}})
    {
        // Start each case from a fresh control. The synth flag is OR-ed in below, so a flag left
        // from one case would turn the next one into an instrument.
        Control().reset();
        Control().plugCategory = c.category;
        if (c.synth)
            Control().flags |= effFlagsIsSynth;
        EXPECT_EQ(Make().GetProductInfo().GetKind(), c.expected) << c.category << " " << c.synth;
    }
}

TEST_F(VSTPluginAdapterTest, AnEmptyNameGivesTheBundlesFileNameAndIDsAreChecked)
{
    Control().effectName.Set("");
    EXPECT_STREQ(Make().GetProductInfo().GetName(), "Gain");
    // The id is taken from the live instance so the test does not depend on a fixed number. One
    // more than it must fail, and so must a path with no bundle behind it.
    const int32_t own = Effect()->uniqueID;
    EXPECT_TRUE(CheckVSTPluginID(BundlePath("Gain").c_str(), own));
    EXPECT_FALSE(CheckVSTPluginID(BundlePath("Gain").c_str(), own + 1));
    EXPECT_FALSE(CheckVSTPluginID(BundlePath("Missing").c_str(), own));
}

TEST_F(VSTPluginAdapterTest, ABundleWithoutAUsableEntryGivesNothingAndStaysUnloaded)
{
    // The fixture holds the bundle itself, so the absolute count means little. Failed attempts are
    // judged by whether the count returns to this starting value.
    const long references = Orrin::System::GetBundleRetainCount(m_bundle.Get());
    Control().refuseEntry = true;
    EXPECT_EQ(CreateVSTPluginAdapter(BundlePath("Gain").c_str(), 0), nullptr);
    EXPECT_EQ(Orrin::System::GetBundleRetainCount(m_bundle.Get()), references);
    // Listing goes through the same refused entry: First must land directly on the end, with no
    // reference to the bundle kept.
    CVSTPluginAdapter::CVSTShellIterator refused(BundlePath("Gain").c_str());
    refused.First();
    EXPECT_TRUE(refused.IsEnd());
    EXPECT_EQ(Orrin::System::GetBundleRetainCount(m_bundle.Get()), references);
    Control().refuseEntry = false;

    EXPECT_EQ(CreateVSTPluginAdapter(BundlePath("NoEntry").c_str(), 0), nullptr);
    CVSTPluginAdapter::CVSTShellIterator none(BundlePath("NoEntry").c_str());
    none.First();
    EXPECT_TRUE(none.IsEnd());
    bool wasNotLoaded = false;
    // The flag reports whether the bundle was unloaded before this call. True shows that the
    // failed creation and the failed listing above left nothing loaded.
    CFBundleRef bundle = Orrin::System::LoadBundle(BundlePath("NoEntry").c_str(), &wasNotLoaded);
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(wasNotLoaded);
    Orrin::System::ReleaseBundle(bundle);
    Orrin::System::ReleaseBundle(bundle);
    EXPECT_EQ(CreateVSTPluginAdapter(nullptr, 0), nullptr);

    // An instance that is not a VST 2 plug-in, or cannot be called.
    for (bool* refusal : {&Control().wrongMagic, &Control().noDispatcher})
    {
        *refusal = true;
        EXPECT_EQ(CreateVSTPluginAdapter(BundlePath("Gain").c_str(), 0), nullptr);
        CVSTPluginAdapter::CVSTShellIterator iterator(BundlePath("Gain").c_str());
        iterator.First();
        EXPECT_TRUE(iterator.IsEnd());
        EXPECT_EQ(Orrin::System::GetBundleRetainCount(m_bundle.Get()), references);
        // The instance is rejected before its dispatcher is used, so not even effClose reaches it.
        EXPECT_TRUE(CallsOf(Control(), CallKind::Dispatcher).empty());
        *refusal = false;
        // Instances rejected without an effClose are still around, so they are freed here before
        // the next refusal is tried.
        Control().freeUnclosable();
    }
}

// A plug-in that keeps a single instance hands the one a slot already runs
// to the next slot: it is refused with a message, and the running slot keeps
// it, its calls, its gate and its callbacks.
TEST_F(VSTPluginAdapterTest, AnInstanceAnotherAdapterOwnsIsRefused)
{
    Control().oneInstance = true;
    Adapter& first = Make();
    // Discards any message left from earlier, so that the one read below can only come from the
    // second creation.
    Orrin::Audio::PluginHost::TakePluginLoadFailure();
    std::unique_ptr<Adapter> second(CreateVSTPluginAdapter(BundlePath("Gain").c_str(), 0));
    EXPECT_EQ(second, nullptr);
    EXPECT_NE(Orrin::Audio::PluginHost::TakePluginLoadFailure().find("already in use"), std::string::npos);
    second.reset();
    // Effect() still belongs to the first adapter. Had the refused creation written its own
    // address into the shared effect, or cleared it on the way out, callbacks would no longer find
    // the first.
    EXPECT_EQ(reinterpret_cast<Adapter*>(Effect()->resvd1), &first);
    EXPECT_EQ(Orrin::Audio::VSTHost::PluginCallGate(Effect()), &first.CallGate());
    // Both creations were handed the same effect, so closing it for the refused one would end the
    // plug-in the first adapter is still running.
    EXPECT_TRUE(Dispatched(effClose).empty());
    EXPECT_EQ(Control().instancesAlive, 1);
    EXPECT_EQ(AskHost(audioMasterGetBlockSize), first.GetProcessor().GetBlockSize());
}

TEST_F(VSTPluginAdapterTest, AnOrdinaryBundleIsOneEntryWithIDZero)
{
    Control().effectName.Set("Gain Deluxe");
    CVSTPluginAdapter::CVSTShellIterator iterator(BundlePath("Gain").c_str());
    iterator.First();
    ASSERT_FALSE(iterator.IsEnd());
    EXPECT_EQ(iterator.currentID, 0);
    EXPECT_STREQ(iterator.currentName.GetString(), "Gain Deluxe");
    // Opened once and kept for the load, which takes it rather than run the
    // entry again; let go when the iterator moves on.
    const std::vector<int32_t> opcodes = DispatcherOpcodes(Control());
    ASSERT_GE(opcodes.size(), 2u);
    // The category is asked before effOpen, which leaves room to recognise a shell first: the next
    // test expects that a shell instance is never opened.
    EXPECT_EQ(opcodes[0], effGetPlugCategory);
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effOpen), 1);
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effClose), 0);
    // currentAdapter points to the pointer that holds the adapter, so the holder and its content
    // are checked separately.
    ASSERT_NE(iterator.currentAdapter, nullptr);
    EXPECT_NE(*iterator.currentAdapter, nullptr);
    EXPECT_EQ(Control().instancesAlive, 1);
    iterator.Next();
    EXPECT_TRUE(iterator.IsEnd());
    EXPECT_EQ(Control().instancesAlive, 0);

    Control().effectName.Set("");
    // An iterator that has ended can start again with First, which makes a new instance. With an
    // empty effect name the entry takes the bundle's file name, and SetEnd then closes the
    // instance just as Next did above.
    iterator.First();
    EXPECT_STREQ(iterator.currentName.GetString(), "Gain");
    iterator.SetEnd();
    EXPECT_EQ(Control().instancesAlive, 0);
}

TEST_F(VSTPluginAdapterTest, AShellListsItsPluginsAndMakesTheOneAsked)
{
    // A second bundle with its own control and log, separate from the fixture's "Gain".
    CTestBundle shell("Shell");
    ASSERT_TRUE(shell.IsValid());
    CControl& control = shell.Control();
    {
        CVSTPluginAdapter::CVSTShellIterator iterator(BundlePath("Shell").c_str());
        iterator.First();
        ASSERT_FALSE(iterator.IsEnd());
        EXPECT_EQ(iterator.currentID, kAAAA);
        EXPECT_STREQ(iterator.currentName.GetString(), "Shell A");
        iterator.Next();
        EXPECT_EQ(iterator.currentID, kBBBB);
        EXPECT_STREQ(iterator.currentName.GetString(), "Shell B");
        iterator.Next();
        EXPECT_TRUE(iterator.IsEnd());
        // The shell instance was never opened, and is closed at the end.
        EXPECT_TRUE(CallsOf(control, CallKind::Dispatcher).size() >= 1);
        for (const CCall& call : CallsOf(control, CallKind::Dispatcher))
            EXPECT_NE(call.opcode, effOpen);
        // Running past the last entry reaches the end but leaves the shell instance alive; it is
        // SetEnd that closes it.
        EXPECT_EQ(control.instancesAlive, 1);
        iterator.SetEnd();
        EXPECT_EQ(control.instancesAlive, 0);
        EXPECT_EQ(DispatcherOpcodes(control).back(), effClose);
        // The whole listing ran the entry once, and the id current at that time was 0, meaning no
        // particular plug-in was asked for.
        ASSERT_EQ(control.entryCalls, 1);
        EXPECT_EQ(control.entryCurrentIds[0], 0);
    }

    std::unique_ptr<CVSTPluginAdapter> adapter(CreateVSTPluginAdapter(BundlePath("Shell").c_str(), kBBBB));
    ASSERT_NE(adapter, nullptr);
    ASSERT_EQ(control.entryCalls, 2);
    // While the entry runs for a creation, the current id is the wanted plug-in's, which is how
    // the shell knows which one to make.
    EXPECT_EQ(control.entryCurrentIds[1], kBBBB);
    EXPECT_EQ(adapter->GetUniqueID(), kBBBB);
    EXPECT_STREQ(adapter->GetProductInfo().GetName(), "Shell B");
    // The current id holds only for the entry call. Once the adapter exists the host answers 0
    // again, so a later creation does not inherit it.
    EXPECT_EQ(control.callHost(adapter->GetPlugin(), audioMasterCurrentId, 0, 0, nullptr, 0.0f), 0);
    EXPECT_TRUE(CheckVSTPluginID(BundlePath("Shell").c_str(), kAAAA));
}

TEST_F(VSTPluginAdapterTest, TeardownClosesTheEditorThenThePluginDetachedThenLetsTheBundleGo)
{
    Control().flags |= effFlagsHasEditor;
    Control().hasRect = true;
    Control().rect = ERect{0, 0, 100, 200};
    Control().editOpenAnswer = 1;
    // Makes the plug-in call its host from inside effClose, which shows what the host can still
    // answer at that point of teardown.
    Control().AddTrigger(effClose, audioMasterGetBlockSize, 0, 0);
    const long references = Orrin::System::GetBundleRetainCount(m_bundle.Get());
    Adapter& adapter = Make();
    // A live adapter accounts for two references to the bundle, and destroying it must give both
    // back.
    EXPECT_EQ(Orrin::System::GetBundleRetainCount(m_bundle.Get()), references + 2);
    id parent = StandIn::Cocoa::Testing::MakeView(NSRect{{0, 0}, {500, 500}});
    ASSERT_TRUE(adapter.GetEditor()->Open(parent));
    // Leaves only the calls of the teardown itself in the log.
    Control().clearLog();
    m_adapter.reset();
    EXPECT_EQ(DispatcherOpcodes(Control()), (std::vector<int32_t>{effEditClose, effClose}));
    // 512 is the default for an effect without an adapter; an attached one would have answered
    // with its processor's block size. The adapter is therefore detached before effClose is sent.
    EXPECT_EQ(HostAnswers(Control()), std::vector<intptr_t>{512});
    EXPECT_EQ(Orrin::System::GetBundleRetainCount(m_bundle.Get()), references);
    objc_release(parent);
}

TEST_F(VSTPluginAdapterTest, MIDIFromThePluginsOwnThreadReachesTheBlocksThroughTheHostCallback)
{
    constexpr int kNotes = 200;
    Adapter& adapter = Make();
    Orrin::Audio::Plugin::AudioProcessorSetup setup;
    setup.maximumBlockSize = 64;
    setup.inputChannels = setup.outputChannels = 2;
    adapter.GetAudioProcessor().Setup(setup, 48000.0);
    // Room for exactly the number of notes sent, so the count checked at the end leaves no space
    // for duplicates.
    Orrin::Audio::MIDI::CBufferMIDITarget out(kNotes);
    Orrin::Audio::Plugin::AudioProcessorData data;
    data.sampleCount = 64;
    data.midiOutput = &out;
    // From here the plug-in's thread sends notes through the host callback while this thread
    // processes blocks, so the two sides really overlap.
    Control().startOutputThread(Effect(), kNotes);
    for (int b = 0; b < 100; ++b)
        adapter.GetAudioProcessor().Process(data);
    Control().joinOutputThread();
    // Notes accepted after the loop's last block are still waiting when the thread is joined. This
    // extra block collects them; without it the count could fall short.
    adapter.GetAudioProcessor().Process(data);
    adapter.GetAudioProcessor().StopProcessing();
    EXPECT_EQ(Control().threadAccepted, kNotes);
    ASSERT_EQ(out.GetCount(), kNotes);
    // Checks order as well as number. A MIDI data byte has seven bits, so the index wraps: event
    // 130 must carry 2.
    for (int k = 0; k < kNotes; ++k)
        EXPECT_EQ(out.GetEvents().GetItem(k).GetData()[1], k & 0x7F) << k;
}
