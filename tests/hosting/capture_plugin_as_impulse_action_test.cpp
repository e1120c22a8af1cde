/*
 * Runs the capture of a hosted plug-in's impulse response from the model down to the WAV file it
 * leaves. The fixture puts the plug-in property, sample rate and block size in a fake model and
 * points HOME at a temporary directory, in whose Documents folder the files appear. A test hosts
 * an impulse plug-in, connects and executes the action, then reads the file back with libsndfile.
 * The action processes a copy rebuilt from the saved state, so blocks are counted in the
 * process-wide log, not in the hosted instance. That log and the capture counter outlive a test,
 * which is why SetUp resets both.
 */
#include "hosting/capture_plugin_as_impulse_action.h"

#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/runtime/dynamic_object.h"
#include "core/serialization/mem_data_object.h"
#include "datamodel/objects/app_model_connect.h"
#include "datamodel/objects/capture_custom_property.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/capture_string.h"
#include "datamodel/values/model_object_context.h"
#include "datamodel/values/model_objects.h"
#include "hosting/builtin_plugin_property_value.h"
#include "tests/datamodel/wrappers/lookup_test_support.h"
#include "tests/hosting/builtin_test_support.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Testing::CImpulseTestPlugin;
using Testing::SImpulsePluginLog;

// The objects of a model, found by identifier.
class CFakeModel : public AppEngine::IAppModelConnect
{
public:
    // A null identifier is looked up as the empty string. The model keeps ownership, so a pointer
    // answered here is valid only until its entry is replaced or erased.
    Runtime::IDynamicObject* FindObject(const char* identifier) override
    {
        auto found = objects.find(identifier ? identifier : "");
        return found == objects.end() ? nullptr : found->second.get();
    }
    System::IThreadInvoker* GetThreadInvoker() override { return nullptr; }
    System::ITimerProvider* GetTimerProvider() override { return nullptr; }

    std::map<std::string, std::unique_ptr<Runtime::IDynamicObject>> objects;
};

struct SWavFile
{
    bool exists = false;
    int channels = 0;
    int rate = 0;
    int format = 0;
    std::vector<float> samples; // interleaved
};

// A file that cannot be opened as audio leaves `exists` false, while a valid file without frames
// gives `exists` true and no samples; the test of a silent response relies on that difference.
SWavFile ReadWav(const std::string& path)
{
    SWavFile file;
    SF_INFO info{};
    SNDFILE* handle = sf_open(path.c_str(), SFM_READ, &info);
    if (!handle)
        return file;
    file.exists = true;
    file.channels = info.channels;
    file.rate = info.samplerate;
    file.format = info.format;
    file.samples.resize(static_cast<size_t>(info.frames * info.channels));
    sf_readf_float(handle, file.samples.data(), info.frames);
    sf_close(handle);
    return file;
}

class CapturePluginAsImpulseActionTest : public ::testing::Test
{
protected:
    // HOME is saved before the first assertion because TearDown also runs after a failed SetUp and
    // then restores it.
    void SetUp() override
    {
        const char* home = std::getenv("HOME");
        m_savedHome = home ? home : "";
        m_hadHome = home != nullptr;
        // mkdtemp writes the name it made over the X characters, so this must be a writable array
        // and is read only after the call.
        char pattern[] = "/tmp/orrin_capture_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_home = pattern;
        documents = m_home + "/Documents";
        ASSERT_EQ(::mkdir(documents.c_str(), 0700), 0);
        ::setenv("HOME", m_home.c_str(), 1);
        CCapturePluginAsImpulseAction::ResetCaptureCounterForTesting();
        SImpulsePluginLog::Reset();

        // Clipping goes off before the value is set, so that a range of the parameter cannot alter
        // 48000; the same holds for the block size.
        sampleRate.SetClipValue(false);
        sampleRate.SetValue(48000.0);
        blockSize.SetClipValue(false);
        blockSize.SetValue(512.0);
        // Tests call Host after this, so the object has to show what the property holds later, not
        // what it holds now.
        Add("plugin", DataModel::MakeConstCustomPropertyObject(context, property, false));
        Add("dsp.sample_rate", DataModel::MakeConstParamObject(context, sampleRate, false));
        Add("dsp.max_block_size", DataModel::MakeConstParamObject(context, blockSize, false));
        action.SetPluginPropertyID("plugin");
    }

    // The action lets go of the model's objects while they still exist. An unset HOME is unset
    // again rather than left empty, which is why m_hadHome is kept beside the saved text.
    void TearDown() override
    {
        action.Disconnect();
        if (m_hadHome)
            ::setenv("HOME", m_savedHome.c_str(), 1);
        else
            ::unsetenv("HOME");
        std::filesystem::remove_all(m_home);
    }

    // Takes ownership of the object and deletes the one stored before under the same identifier.
    void Add(const char* id, Runtime::IDynamicObject* object) { model.objects[id].reset(object); }

    // Hosts a new test plug-in in the property; answers the running instance.
    CImpulseTestPlugin* Host(int32_t tail, double rightGain = 1.0, int latency = 0)
    {
        auto* plugin = new CImpulseTestPlugin();
        plugin->tail = tail;
        plugin->rightGain = rightGain;
        plugin->processor.latency = latency;
        // A value other than the default 0, so that a copy made without the saved state would be
        // noticed.
        plugin->state = 31;
        CBuiltInPluginPropertyValue value;
        value.SetPluginInstance(plugin, CImpulseTestPlugin::kClassGUID);
        property.SetValue(value);
        return plugin;
    }

    // Connects on each call, since tests change the model's objects between captures. The answer
    // is the growth of the process-wide count, so it includes the blocks of the rebuilt copy and
    // leaves out those of earlier captures.
    int Capture()
    {
        EXPECT_TRUE(action.Connect(model));
        const int before = SImpulsePluginLog::Get().processCalls;
        action.Execute();
        return SImpulsePluginLog::Get().processCalls - before;
    }

    std::string File(int n) const { return documents + "/IRCapture" + std::to_string(n) + ".wav"; }

    std::string documents;
    DataModel::CModelObjectContext context;
    DataModel::Objects::CCaptureCustomProperty property;
    DataModel::Objects::CCaptureParam sampleRate;
    DataModel::Objects::CCaptureParam blockSize;
    CFakeModel model;
    CCapturePluginAsImpulseAction action;

private:
    std::string m_home;
    std::string m_savedHome;
    bool m_hadHome = false;
};

// One second is int(48000 / 512 + 0.5) = int(94.25) = 94 blocks. The tail of 300 samples ends
// inside the impulse block, so the count of silent blocks starts with the very next one.
TEST_F(CapturePluginAsImpulseActionTest, APluginSilentAtOnceStopsAfterTheImpulseAndOneSecondOfSilence)
{
    Host(300);
    // 94 blocks to settle, the impulse block, 94 silent blocks.
    EXPECT_EQ(Capture(), 94 + 1 + 94);
    EXPECT_EQ(SImpulsePluginLog::Get().lastSampleCount, 512);
    const SWavFile wav = ReadWav(File(1));
    ASSERT_TRUE(wav.exists);
    EXPECT_EQ(wav.format, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    EXPECT_EQ(wav.rate, 48000);
    EXPECT_EQ(wav.channels, 1) << "equal channels give a mono file";
    ASSERT_EQ(wav.samples.size(), 300u) << "ends after the last sample above 1e-10";
    EXPECT_EQ(wav.samples.front(), 0.5f);
    EXPECT_EQ(wav.samples.back(), 0.5f);
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), 2);
}

// The limit is 30 seconds: (30 x 48000) / 512 + 0.5 = 2813 blocks. With 1000 samples of latency,
// 1441000 / 512 + 0.5 = 2814.95 agrees with the 2814 expected. As the output never falls silent,
// the file is as long as all these blocks together.
TEST_F(CapturePluginAsImpulseActionTest, ATailThatNeverFallsBelowTheThresholdStopsAfterTheMostBlocks)
{
    struct SCase
    {
        int latency;
        int maxBlocks;
    } cases[] = {{0, 2813}, {1000, 2814}};
    int file = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.latency);
        Host(-1, 1.0, c.latency);
        EXPECT_EQ(Capture(), 94 + c.maxBlocks);
        const SWavFile wav = ReadWav(File(file++));
        ASSERT_TRUE(wav.exists);
        EXPECT_EQ(wav.samples.size(), static_cast<size_t>(512 * c.maxBlocks));
    }
}

// The block size parameter is optional: Capture still expects Connect to succeed without it.
TEST_F(CapturePluginAsImpulseActionTest, WithoutABlockSizeParameterBlocksHold4096Samples)
{
    model.objects.erase("dsp.max_block_size");
    Host(10);
    // int(48000 / 4096 + 0.5) = 12 settling blocks and 12 silent ones.
    EXPECT_EQ(Capture(), 12 + 1 + 12);
    EXPECT_EQ(SImpulsePluginLog::Get().lastSampleCount, 4096);
    EXPECT_EQ(ReadWav(File(1)).samples.size(), 10u);
}

// The right channel is 0.5 x 0.25 = 0.125, so the two cannot be folded into a mono file. Four
// frames give eight interleaved values, left first.
TEST_F(CapturePluginAsImpulseActionTest, DifferentChannelsKeepBothInTheFile)
{
    Host(4, 0.25);
    Capture();
    const SWavFile wav = ReadWav(File(1));
    ASSERT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.samples, (std::vector<float>{0.5f, 0.125f, 0.5f, 0.125f, 0.5f, 0.125f, 0.5f, 0.125f}));
}

// With a tail of 0 the plug-in never outputs anything but 0. The file is written but the counter
// stays at 1, so the second capture replaces it although it exists by then.
TEST_F(CapturePluginAsImpulseActionTest, ASilentResponseWritesAnEmptyFileAndKeepsTheNumber)
{
    Host(0);
    Capture();
    SWavFile wav = ReadWav(File(1));
    ASSERT_TRUE(wav.exists);
    EXPECT_TRUE(wav.samples.empty());
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), 1);

    // The next capture takes the failed one's name.
    Host(2);
    Capture();
    wav = ReadWav(File(1));
    EXPECT_EQ(wav.samples.size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(File(2)));
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), 2);
}

// Numbers 1 and 2 are taken, so the capture goes to 3 and the counter moves on to 4, past the
// number used and not just one step from 1.
TEST_F(CapturePluginAsImpulseActionTest, AnEarlierCaptureOfTheUserIsNeverOverwritten)
{
    // Left by an earlier run of the host: the counter starts at 1 again.
    for (int n : {1, 2})
        std::ofstream(File(n)) << "the user's response " << n;
    Host(3);
    Capture();
    EXPECT_EQ(ReadWav(File(3)).samples.size(), 3u);
    std::ifstream first(File(1));
    std::string text;
    std::getline(first, text);
    EXPECT_EQ(text, "the user's response 1");
    EXPECT_EQ(CCapturePluginAsImpulseAction::GetCaptureCounter(), 4);
}

TEST_F(CapturePluginAsImpulseActionTest, TheRunningInstanceIsNotTouched)
{
    CImpulseTestPlugin* running = Host(300);
    Serialization::CMemDataObject before;
    ASSERT_TRUE(running->Serialize(before));
    Capture();
    // This count belongs to the one instance; the log would also include the blocks of the copy.
    EXPECT_EQ(running->processCalls, 0);
    EXPECT_EQ(running->processor.starts, 0);
    EXPECT_EQ(running->state, 31);
    EXPECT_EQ(SImpulsePluginLog::Get().lastStateRead, 31) << "the copy was made with the running state";
    auto* held = static_cast<const Plugin::IAudioPlugin*>(
        property.GetValue().GetConstMember("{E900AD5C-B0A3-480f-A963-328411029EE6}"));
    EXPECT_EQ(held, running);
}

// First the objects are there but no plug-in is hosted, then a plug-in is hosted but the sample
// rate is gone. Unlike the block size, the sample rate is required: Connect fails and Execute must
// then do nothing.
TEST_F(CapturePluginAsImpulseActionTest, NothingIsCapturedWithoutAHostedPluginOrTheObjectsItNeeds)
{
    action.Connect(model);
    action.Execute(); // the property holds an empty value
    EXPECT_EQ(SImpulsePluginLog::Get().processCalls, 0);

    Host(3);
    model.objects.erase("dsp.sample_rate");
    EXPECT_FALSE(action.Connect(model));
    action.Execute();
    EXPECT_EQ(SImpulsePluginLog::Get().processCalls, 0);
    EXPECT_TRUE(std::filesystem::is_empty(documents));
}

TEST_F(CapturePluginAsImpulseActionTest, NoRoomForOneBlockGivesNoFile)
{
    CImpulseTestPlugin plugin;
    plugin.tail = 3;
    const std::string path = File(1);
    // (30 x 1 Hz) / 4096 + 0.5 is below 1.
    EXPECT_FALSE(CCapturePluginAsImpulseAction::CaptureImpulseResponse(plugin.processor, 0, path.c_str(), 1.0));
    EXPECT_FALSE(std::filesystem::exists(path));
    // Block counts derived from NaN or 1e300 do not fit an integer, and converting them would be
    // undefined behaviour, so such rates have to be turned down before any block is processed.
    for (double rate : {0.0, -48000.0, std::nan(""), 1e300})
        EXPECT_FALSE(CCapturePluginAsImpulseAction::CaptureImpulseResponse(plugin.processor, 512, path.c_str(), rate));
    EXPECT_EQ(plugin.processCalls, 0);
}

TEST_F(CapturePluginAsImpulseActionTest, ConnectReportsEachObjectThatIsMissingOrOfTheWrongKind)
{
    Testing::CRecordingLog log;
    action.SetLog(&log);
    DataModel::Objects::CCaptureString text;
    Add("plugin", DataModel::MakeConstStringObject(context, text, false));
    EXPECT_FALSE(action.Connect(model));
    EXPECT_EQ(log.messages, (std::vector<std::string>{
                                "plugin: Unknown object identifier (wrong object type).",
                                "dsp.connected_inputs_count: Unknown identifier (object does not exist).",
                                "dsp.connected_outputs_count: Unknown identifier (object does not exist).",
                                "dsp.input_busses_count: Unknown identifier (object does not exist).",
                                "dsp.output_busses_count: Unknown identifier (object does not exist).",
                                "global: Unknown identifier (object does not exist).",
                            }));
    EXPECT_EQ(log.types, std::vector<int>(log.types.size(), 0));

    Add("plugin", DataModel::MakeConstCustomPropertyObject(context, property, false));
    log.messages.clear();
    // The five other identifiers are still absent here, so they are reported but do not make
    // Connect fail.
    EXPECT_TRUE(action.Connect(model));
    action.SetSampleRateParamID("rate");
    log.messages.clear();
    EXPECT_FALSE(action.Connect(model));
    // Only the first message is compared, as the optional objects that are absent are reported
    // too.
    EXPECT_EQ(log.messages.front(), "rate: Unknown identifier (object does not exist).");

    // The log is a local that dies before TearDown disconnects the action, so it must be detached
    // here. Connect has to work without one as well.
    action.SetLog(nullptr);
    EXPECT_FALSE(action.Connect(model));
}

} // namespace
} // namespace Orrin::Audio::PluginHost
