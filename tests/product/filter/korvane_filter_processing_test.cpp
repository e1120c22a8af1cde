#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/dsp/filter_properties.h"
#include "core/ref_count.h"
#include "platform/workgroup/stand_in.h"
#include "product/filter/korvane_filter.h"
#include "product/filter/script_limits.h"
#include "script/build_threads.h"
#include "script/jit/jit_installer.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/core/system/system_test_support.h"
#include "tests/product/filter/dsp_script_test_support.h"
#include "tests/script/compiled_abort_probe.h"
#include "tests/support/allocation_counter.h"

namespace PluginsFilters {
namespace {

using Orrin::Audio::DSP::CFilterProperties;
using Orrin::Testing::CFlag;
using Orrin::Testing::CScopedEnvironmentVariable;
using Orrin::Testing::CScopedTempDirectory;
using Testing::CTestBlock;
using Testing::CTestTransport;
namespace DSP = Orrin::Audio::DSP;

// Forwards every call to the real implementation and notes, for the calls
// that reach the script, whether they ran on the script thread and what they
// allocated there.
class CProbeImpl : public CKorvaneFilter::IDSPScriptImpl
{
public:
    CProbeImpl(IDSPScriptImpl* inner, Orrin::System::CSingleThreadInvoker& invoker) : m_inner(inner), m_invoker(invoker)
    {
    }
    ~CProbeImpl() override { delete m_inner; }

    bool Init(const char* path, Orrin::Core::IMessageLog* log) override { return Note(), m_inner->Init(path, log); }
    bool RunsOnSingleThread() override { return m_inner->RunsOnSingleThread(); }
    bool HasProcessBlock() override { return m_inner->HasProcessBlock(); }
    bool HasProcessSample() override { return m_inner->HasProcessSample(); }
    bool HasComputeOutputData() override { return m_inner->HasComputeOutputData(); }
    bool HasUpdateInputParameters() override { return m_inner->HasUpdateInputParameters(); }
    bool HasUpdateInputParametersForBlock() override { return m_inner->HasUpdateInputParametersForBlock(); }
    bool HasReset() override { return m_inner->HasReset(); }
    bool HasGetTailSize() override { return m_inner->HasGetTailSize(); }
    bool HasGetLatency() override { return m_inner->HasGetLatency(); }
    bool HasWantSilence() override { return m_inner->HasWantSilence(); }
    int GetInputParametersCount() override { return Note(), m_inner->GetInputParametersCount(); }
    int GetInputStringsCount() override { return Note(), m_inner->GetInputStringsCount(); }
    int GetOutputParametersCount() override { return Note(), m_inner->GetOutputParametersCount(); }
    int GetOutputStringsCount() override { return Note(), m_inner->GetOutputStringsCount(); }
    bool HasOutputParameters() override { return m_inner->HasOutputParameters(); }
    bool GetOutputParameter(int index, double& value) override
    {
        return Note(), m_inner->GetOutputParameter(index, value);
    }
    bool HasOutputStrings() override { return m_inner->HasOutputStrings(); }
    bool GetOutputString(int index, const char*& text) override { return Note(), m_inner->GetOutputString(index, text); }
    bool GetOutputStringMaxLength(int index, int& length) override
    {
        return Note(), m_inner->GetOutputStringMaxLength(index, length);
    }
    bool Reset() override { return Counted([&] { return m_inner->Reset(); }); }
    bool UpdateInputs() override { return Counted([&] { return m_inner->UpdateInputs(); }); }
    bool UpdateInputParameters() override { return Counted([&] { return m_inner->UpdateInputParameters(); }); }
    bool UpdateInputParametersCount() override
    {
        return Counted([&] { return m_inner->UpdateInputParametersCount(); });
    }
    bool GetTailSize(int& size) override { return Counted([&] { return m_inner->GetTailSize(size); }); }
    bool GetLatency(int& latency) override { return Counted([&] { return m_inner->GetLatency(latency); }); }
    bool WantSilence(bool& wants) override { return Counted([&] { return m_inner->WantSilence(wants); }); }
    bool ComputeOutputData() override { return Counted([&] { return m_inner->ComputeOutputData(); }); }
    bool UpdateInputParametersForBlock() override
    {
        return Counted([&] { return m_inner->UpdateInputParametersForBlock(); });
    }
    bool ProcessBlock(const DSP::FilterProcessData& data) override
    {
        scriptThread = pthread_self();
        blockEntered.Set();
        return Counted([&] { return m_inner->ProcessBlock(data); });
    }
    bool ClearSampleBuffer() override { return Counted([&] { return m_inner->ClearSampleBuffer(); }); }
    bool ProcessSample(const SampleFrame& frame) override
    {
        return Counted([&] { return m_inner->ProcessSample(frame); });
    }
    void AbortCalls() override { m_inner->AbortCalls(); }
    void Shutdown() override { m_inner->Shutdown(); }

    std::atomic<int> calls{0};
    std::atomic<int> callsOffTheScriptThread{0};
    std::atomic<bool> countAllocations{false};
    std::atomic<size_t> allocations{0};
    pthread_t scriptThread{};
    CFlag blockEntered;

private:
    void Note()
    {
        ++calls;
        if (!m_invoker.IsInvokerThread())
            ++callsOffTheScriptThread;
    }
    template <typename F>
    bool Counted(F call)
    {
        Note();
        if (!countAllocations)
            return call();
        Orrin::Testing::CAllocationCount count;
        const bool result = call();
        allocations += count.Stop();
        return result;
    }

    IDSPScriptImpl* m_inner;
    Orrin::System::CSingleThreadInvoker& m_invoker;
};

class CTestFilter : public CKorvaneFilter
{
public:
    using CKorvaneFilter::CKorvaneFilter;
    ~CTestFilter() override { StopLoadInProgress(); }

    void LoadScriptFile() override
    {
        ++loadsStarted;
        buildsAtLoadStart.push_back(GetRunningBuildsCount());
        if (holdLoads)
            release.Wait();
        if (keepLogs)
            logsAtLoadStart.push_back(ReadLogFile());
        CKorvaneFilter::LoadScriptFile();
        if (probe && m_scriptImpl)
        {
            probeImpl = new CProbeImpl(m_scriptImpl, m_scriptInvoker);
            m_scriptImpl = probeImpl;
        }
    }

    std::string ReadLog()
    {
        WaitForScriptThread();
        return ReadLogFile();
    }

    // With the script thread idle, or on it.
    std::string ReadLogFile()
    {
        m_scriptLog.Flush();
        std::ifstream file(m_logFilePath.GetString());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    double Status(int index) const { return m_statusValues.GetValue(index); }
    double Output(int index) const { return m_outputParamsValues.GetValue(index); }
    std::string String(int index) const { return m_outputStringsValues.GetValue(index); }

    using CKorvaneFilter::GetRunningBuildsCount;
    using CKorvaneFilter::IsBuilding;
    using CKorvaneFilter::IsLoading;
    using CKorvaneFilter::m_firstOutputStringIndex;
    using CKorvaneFilter::m_inputHoldIndex;
    using CKorvaneFilter::m_inputLevelIndex;
    using CKorvaneFilter::m_loadTimeLimit;
    using CKorvaneFilter::m_outputLevelIndex;
    using CKorvaneFilter::m_outputParamsInfos;
    using CKorvaneFilter::m_outputParamsValues;
    using CKorvaneFilter::m_scriptInvoker;
    using CKorvaneFilter::WaitForScriptThread;

    std::atomic<int> loadsStarted{0};
    // Script thread; read with it idle.
    std::vector<int> buildsAtLoadStart;
    bool probe = false;
    CProbeImpl* probeImpl = nullptr;
    std::atomic<bool> holdLoads{false};
    CFlag release;
    // The log as each load found it: what the load before left.
    bool keepLogs = false;
    std::vector<std::string> logsAtLoadStart;
};

// Increment sets of any order, which the plug-in core's own variations do
// not build.
class CTestVariations : public DSP::IConstFilterPropertiesVariations
{
public:
    explicit CTestVariations(const DSP::IFilter& filter)
    {
        current.InitFromFilter(filter);
        next.InitFromFilter(filter);
        next.ClearAllDirty();
    }
    const DSP::IConstFilterProperties& GetCurrent() const override { return current; }
    const DSP::IConstFilterProperties& GetNext() const override { return next; }
    const DSP::IConstVariations& GetVariations(int kind) const override
    {
        return kind == DSP::kParamsKind ? sets : none;
    }
    // Order n (from 1) of parameter `index`.
    void SetIncrement(int n, int index, double value, int count)
    {
        if (sets.GetCount() < n)
            sets.Resize(n);
        auto& set = sets.GetVector()[n - 1];
        set.SetCount(count);
        for (int i = 0; i < count; ++i)
            set.SetValue(i, i == index ? value : 0.0);
    }

    CFilterProperties current;
    CFilterProperties next;
    DSP::CFilterPropertiesVariations::CVariations sets;
    DSP::CFilterPropertiesVariations::CVariations none;
};

class KorvaneFilterProcessingTest : public ::testing::Test
{
protected:
    KorvaneFilterProcessingTest() : m_homeVariable("HOME", m_home.Path().c_str())
    {
        m_factory = m_home.MakeDirectory("factory");
        m_home.MakeDirectory("scripts");
        m_home.WriteFile("factory/default.cxx", "void reset() {}\n");
        settings.scriptsFolder = m_factory.c_str();
        StandIn::Workgroup::Reset();
    }

    std::unique_ptr<CTestFilter> MakeFilter(int metered = 2, double sampleRate = 48000.0, bool probe = false)
    {
        auto filter = std::make_unique<CTestFilter>(settings, metered, metered);
        filter->probe = probe;
        Setup(*filter, sampleRate);
        return filter;
    }

    static void Setup(DSP::IFilter& filter, double sampleRate)
    {
        DSP::FilterSetupData setup;
        setup.maximumBlockSize = 64;
        setup.ioConfigurationIndex = 1; // stereo
        filter.Setup(setup, sampleRate);
    }

    // Writes the script and makes the properties name it, every flag set.
    std::unique_ptr<CFilterProperties> Properties(const DSP::IFilter& filter, const std::string& name,
                                                  const std::string& source)
    {
        const std::string path = m_home.WriteFile("scripts/" + name, source);
        auto properties = std::make_unique<CFilterProperties>();
        properties->InitFromFilter(filter);
        properties->GetStringsValues().SetHolder(
            0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(path.c_str())));
        return properties;
    }

    // Loads the script and waits for the load.
    std::unique_ptr<CFilterProperties> Load(CTestFilter& filter, const std::string& source,
                                            const std::string& name = "script.cxx")
    {
        auto properties = Properties(filter, name, source);
        filter.ApplyProperties(*properties);
        filter.WaitForScriptThread();
        return properties;
    }

    static void SetParam(CFilterProperties& properties, int index, double value)
    {
        properties.ClearAllDirty();
        properties.GetParamsValues().SetValue(index, value);
        properties.GetDirtyFlags(DSP::kParamsKind).GetItem(index).SetDirty();
    }

    static int Count(const std::string& text, const std::string& line)
    {
        int count = 0;
        for (size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1))
            ++count;
        return count;
    }

    CScopedTempDirectory m_home;
    CScopedEnvironmentVariable m_homeVariable;
    std::string m_factory;
    CKorvaneFilter::Settings settings;
};

constexpr int kReserved = CKorvaneFilter::kReservedParametersCount;

// A script parameter with its own range in custom-parameter mode: host
// values reach it unscaled, so the ramps read directly.
TEST_F(KorvaneFilterProcessingTest, IncrementSetsRampTheScriptParametersPerSample)
{
    m_home.WriteFile("factory/default.cxx", R"(
        array<double> inputParameters(1);
        array<double> inputParametersMin = {-1000};
        array<double> inputParametersMax = {1000};
        array<double> outputParameters(1);
        array<double> outputParametersMin = {0};
        array<double> outputParametersMax = {1000};
        void processSample(array<double>& io) { io[0] = inputParameters[0]; outputParameters[0] += 1; }
    )");
    settings.useCustomParameters = true;
    auto filter = MakeFilter();
    DSP::CFilterProperties properties;
    properties.InitFromFilter(*filter);
    filter->ApplyProperties(properties);
    filter->WaitForScriptThread();
    const int params = filter->GetInputParamsInfos().GetCount();

    struct SCase
    {
        std::vector<double> increments; // first order, then second
        std::vector<float> expected;
    };
    const std::vector<SCase> cases = {
        {{1.0, 1.0}, {0, 2, 5, 9}},
        {{1.5}, {0, 1.5f, 3, 4.5f}},
    };
    for (const SCase& c : cases)
    {
        CTestBlock block(2, 4);
        CTestVariations variations(*filter);
        variations.current.GetParamsValues().SetValue(kReserved, 0.0);
        variations.next.GetParamsValues().SetValue(kReserved, 0.0);
        for (size_t n = 0; n < c.increments.size(); ++n)
            variations.SetIncrement(static_cast<int>(n) + 1, kReserved, c.increments[n], params);
        block.data.propertiesVariations = &variations;
        filter->Process(block.data);
        EXPECT_EQ(block.outputs.Channel(0), c.expected) << c.increments.size() << " sets";
    }

    // No sample: the frame is built and the buffer cleared, nothing runs.
    filter->ComputeOutputData();
    const double samplesRun = filter->Output(0);
    CTestBlock empty(2, 0);
    filter->Process(empty.data);
    filter->ComputeOutputData();
    EXPECT_EQ(filter->Output(0), samplesRun);
    EXPECT_EQ(samplesRun, 8.0);
}

// The host's ramps keep coming while a script loads on its own thread and
// sizes the parameter descriptions the ramps read: blocks then pass through,
// and nothing reads what the load writes (the thread sanitizer's case).
TEST_F(KorvaneFilterProcessingTest, IncrementSetsDuringALoadPassThroughWithoutReadingTheDescriptions)
{
    const std::string source = R"(
        array<double> inputParameters(3);
        array<double> inputParametersMin = {-1000, 0, 0};
        array<double> inputParametersMax = {1000, 1, 1};
        double x = 0;
        void initialize() { for (int i = 0; i < 20000000; i++) x += 1; }
        void processSample(array<double>& io) { io[0] = inputParameters[0]; }
    )";
    settings.useCustomParameters = true;
    auto filter = MakeFilter();
    auto properties = Load(*filter, source);
    const int params = filter->GetInputParamsInfos().GetCount();
    // Another file: the load runs on the script thread while blocks go on.
    const std::string other = m_home.WriteFile("scripts/other.cxx", source);
    properties->ClearAllDirty();
    properties->GetStringsValues().SetHolder(
        0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(other.c_str())));
    properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
    filter->ApplyProperties(*properties);

    int blocks = 0;
    for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
         filter->IsLoading() && std::chrono::steady_clock::now() < until; ++blocks)
    {
        CTestBlock block(2, 4, 0.25f);
        CTestVariations variations(*filter);
        variations.SetIncrement(1, kReserved, 1.0, params);
        block.data.propertiesVariations = &variations;
        filter->Process(block.data);
        if (filter->IsLoading())
        {
            EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(4, 0.25f));
        }
    }
    filter->WaitForScriptThread();
    EXPECT_FALSE(filter->IsLoading());
    EXPECT_GT(blocks, 0) << "the load ended before the first block";
}

// A host transport that holds the first block of a reload, right after the
// block read the transport, until the load has ended: the load ends between
// the block's decision to skip the ramp and the script's run.
class CLoadEndingTransport : public CTestTransport
{
public:
    explicit CLoadEndingTransport(CTestFilter& filter) : m_filter(filter) {}
    double GetBpm() override
    {
        if (armed && m_filter.IsLoading())
        {
            armed = false;
            ++held;
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (m_filter.IsLoading() && std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        }
        return CTestTransport::GetBpm();
    }

    bool armed = false;
    int held = 0;

private:
    CTestFilter& m_filter;
};

// A load that ends while a block is on its way in must not give the new
// script the increments the old one got: blocks without a ramp show four
// equal values, whether they pass through or run the new script.
TEST_F(KorvaneFilterProcessingTest, AReloadUnderRampsNeverRunsTheNewScriptWithTheOldIncrements)
{
    const std::string source = R"(
        array<double> inputParameters(1);
        array<double> inputParametersMin = {-1000000};
        array<double> inputParametersMax = {1000000};
        void processSample(array<double>& io) { io[0] = inputParameters[0]; }
    )";
    settings.useCustomParameters = true;
    auto filter = MakeFilter();
    auto properties = Load(*filter, source, "a.cxx");
    const std::string paths[] = {m_home.WriteFile("scripts/b.cxx", source), m_home.WriteFile("scripts/a.cxx", source)};
    const int params = filter->GetInputParamsInfos().GetCount();
    CLoadEndingTransport transport(*filter);
    auto block = [&](double increment) {
        CTestBlock b(2, 4, 0.25f);
        b.data.transport = &transport;
        CTestVariations variations(*filter);
        // The ramp alone: the path and values stay.
        variations.current.ClearAllDirty();
        variations.SetIncrement(1, kReserved, increment, params);
        b.data.propertiesVariations = &variations;
        filter->Process(b.data);
        return b.outputs.Channel(0);
    };
    // Every reload is held into the race: far fewer than the thousands a
    // host needs to meet it by chance.
    constexpr int kReloads = 200;
    int mixed = 0;
    for (int reload = 0; reload < kReloads; ++reload)
    {
        // The loaded script takes a steep ramp...
        block(1000.0);
        properties->ClearAllDirty();
        properties->GetStringsValues().SetHolder(
            0, Orrin::Core::RefCountItemPtr<const char*>(
                   new Orrin::Core::MTRefCountItem<const char*>(paths[reload % 2].c_str())));
        properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
        filter->ApplyProperties(*properties);
        // ...and the blocks during and right after the reload have none.
        transport.armed = true;
        bool loaded = false;
        for (const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
             !loaded && std::chrono::steady_clock::now() < until;)
        {
            loaded = !filter->IsLoading();
            const std::vector<float> out = block(0.0);
            if (std::adjacent_find(out.begin(), out.end(), std::not_equal_to<>()) != out.end() && mixed++ == 0)
                ADD_FAILURE() << "reload " << reload << ": " << ::testing::PrintToString(out);
        }
        ASSERT_TRUE(loaded);
    }
    EXPECT_EQ(mixed, 0);
    EXPECT_GT(transport.held, kReloads / 2);
}

// A load still running when another load or a new set-up (which loads
// again) comes is aborted at once, not given its ten seconds: the log it
// leaves never says it ran out of time.
TEST_F(KorvaneFilterProcessingTest, ALoadThatAnotherLoadReplacesIsAbortedAtOnce)
{
    for (const bool newSetup : {false, true})
    {
        SCOPED_TRACE(newSetup ? "a new set-up" : "another script");
        auto filter = MakeFilter();
        filter->keepLogs = true;
        auto properties = Load(*filter, "void reset() {}\n");
        const std::string looping = m_home.WriteFile("scripts/looping.cxx", "int x = 0;\n"
                                                                            "void initialize() { while (true) { x++; } }\n"
                                                                            "void reset() {}\n");
        auto name = [&](const std::string& path) {
            properties->ClearAllDirty();
            properties->GetStringsValues().SetHolder(
                0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(path.c_str())));
            properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
            filter->ApplyProperties(*properties);
        };
        name(looping);
        if (newSetup)
        {
            DSP::FilterSetupData setup;
            setup.maximumBlockSize = 128;
            setup.ioConfigurationIndex = 1;
            filter->Setup(setup, 48000.0);
        }
        name(m_home.WriteFile("scripts/after.cxx", "void reset() {}\n"));
        // The caller never waits for the load it replaces: the next call
        // posts the new one once the aborted one has ended.
        filter->WaitForScriptThread();
        properties->ClearAllDirty();
        filter->ApplyProperties(*properties);
        filter->WaitForScriptThread();

        ASSERT_EQ(filter->logsAtLoadStart.size(), 3u);
        EXPECT_NE(filter->logsAtLoadStart[2].find("looping.cxx"), std::string::npos) << filter->logsAtLoadStart[2];
        EXPECT_EQ(filter->logsAtLoadStart[2].find("did not return within"), std::string::npos)
            << filter->logsAtLoadStart[2];
        const std::string log = filter->ReadLog();
        EXPECT_NE(log.find("after.cxx"), std::string::npos) << log;
        EXPECT_NE(log.find("Script successfully loaded"), std::string::npos) << log;
    }
}

TEST_F(KorvaneFilterProcessingTest, AScriptWhoseInitializeWasAbortedIsNotLoadedAgainForANewSetUp)
{
    auto filter = MakeFilter();
    filter->keepLogs = true;
    const std::string looping = "int x = 0;\nvoid initialize() { while (true) { x++; } }\n";
    auto properties = Load(*filter, looping, "hung.cxx");
    ASSERT_EQ(filter->logsAtLoadStart.size(), 1u);
    EXPECT_NE(filter->ReadLog().find("initialize() did not return within"), std::string::npos);

    // Every new set-up of a host would hold it for the load's whole time.
    for (const double rate : {44100.0, 96000.0})
    {
        const auto start = std::chrono::steady_clock::now();
        Setup(*filter, rate);
        properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
        filter->ApplyProperties(*properties);
        filter->WaitForScriptThread();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
        EXPECT_EQ(filter->logsAtLoadStart.size(), 1u);
        EXPECT_NE(filter->ReadLog().find("not loaded again until the script changes"), std::string::npos);
    }

    // Once the file is mended, the next set-up loads it.
    Properties(*filter, "hung.cxx", "void initialize() {}\n");
    Setup(*filter, 48000.0);
    properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(filter->logsAtLoadStart.size(), 2u);
    EXPECT_NE(filter->ReadLog().find("Script successfully loaded"), std::string::npos);
}

// The check that keeps a hung script from loading again looks at every file
// it was built from: mending the one that holds the loop, the main file or
// one it includes, lets the next set-up load it.
TEST_F(KorvaneFilterProcessingTest, AHungScriptLoadsAgainOnceAnyOfItsFilesIsMended)
{
    const std::string looping = "int x = 0;\nvoid initialize() { while (true) { x++; } }\n";
    const std::string mended = "int x = 0;\nvoid initialize() { x = 1; }\n";
    struct SCase
    {
        const char* name;
        std::string main;
        std::string included;
        // The file rewritten with `mended`.
        const char* mendedFile;
        // What the log says did not return.
        const char* hung;
    };
    const std::vector<SCase> cases = {
        {"the main file", looping, "", "hung.cxx", "initialize()"},
        {"an included file", "#include \"body.inc\"\n", looping, "body.inc", "initialize()"},
        {"a global initializer in an included file", "#include \"body.inc\"\n",
         "int hang() { int x = 0; while (true) { x++; } return x; }\nint g = hang();\n", "body.inc",
         "global initializers"},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto filter = MakeFilter();
        filter->keepLogs = true;
        filter->m_loadTimeLimit = 300;
        m_home.WriteFile("scripts/body.inc", c.included);
        auto properties = Load(*filter, c.main, "hung.cxx");
        const std::string hung = std::string("Error: the script's ") + c.hung + " did not return within";
        ASSERT_NE(filter->ReadLog().find(hung), std::string::npos) << filter->ReadLog();
        auto setUpAnew = [&](double rate) {
            Setup(*filter, rate);
            properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
            filter->ApplyProperties(*properties);
            filter->WaitForScriptThread();
        };
        setUpAnew(44100.0);
        EXPECT_EQ(filter->logsAtLoadStart.size(), 1u);
        EXPECT_NE(filter->ReadLog().find(hung), std::string::npos) << filter->ReadLog();

        m_home.WriteFile(std::string("scripts/") + c.mendedFile, mended);
        setUpAnew(96000.0);
        EXPECT_EQ(filter->logsAtLoadStart.size(), 2u);
        EXPECT_NE(filter->ReadLog().find("Script successfully loaded"), std::string::npos) << filter->ReadLog();
    }
}

TEST_F(KorvaneFilterProcessingTest, TheLoadLimitCountsTheScriptsOwnCallsNotItsBuild)
{
    auto filter = MakeFilter();
    filter->keepLogs = true;
    // A script without initialize() whose build outlasts the limit set below.
    std::string source;
    for (int i = 0; i < 5000; ++i)
    {
        const std::string n = std::to_string(i);
        source += "double f" + n + "(double x) { double y = x * " + n + ".0; if (y > 1.0) y -= " + n +
                  ".0; return y; }\n";
    }
    filter->m_loadTimeLimit = 200;
    const auto start = std::chrono::steady_clock::now();
    auto properties = Load(*filter, source, "large.cxx");
    std::printf("5,000-line load: %.3f s\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    const std::string log = filter->ReadLog();
    EXPECT_NE(log.find("Building the script took"), std::string::npos) << log;
    EXPECT_EQ(log.find("initialize()"), std::string::npos) << log;
    EXPECT_NE(log.find("Script successfully loaded"), std::string::npos) << log;

    // Not kept from loading: the next set-up loads it.
    Setup(*filter, 44100.0);
    properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(filter->logsAtLoadStart.size(), 2u);
    EXPECT_EQ(filter->ReadLog().find("initialize()"), std::string::npos);
}

TEST_F(KorvaneFilterProcessingTest, AFailingBlockIsLoggedOnceThenAudioAndMIDIPassThrough)
{
    auto filter = MakeFilter();
    Load(*filter, R"(
        int calls = 0;
        void processBlock(BlockData& data) {
            calls++;
            if (calls == 2) { array<int> a(1); a[5] = 0; }
            for (uint c = 0; c < data.samples.length(); c++)
                for (uint i = 0; i < data.samplesToProcess; i++)
                    data.samples[c][i] *= 2;
        }
    )");
    auto runBlock = [&] {
        auto block = std::make_unique<CTestBlock>(2, 8, 0.25f);
        block->midiInput.Add(0x90, 60, 100, 3);
        block->data.midiInput = &block->midiInput;
        block->data.midiOutput = &block->midiOutput;
        filter->Process(block->data);
        return block;
    };
    EXPECT_EQ(runBlock()->outputs.Channel(1)[7], 0.5f);
    runBlock();
    for (int i = 0; i < 2; ++i)
    {
        auto dry = runBlock();
        EXPECT_EQ(dry->outputs.Channel(0), std::vector<float>(8, 0.25f));
        ASSERT_EQ(dry->midiOutput.events.size(), 1u);
        EXPECT_EQ(dry->midiOutput.events[0].GetData()[1], 60);
    }
    filter->ComputeOutputData();
    // The refresh keeps the earlier message while the script thread flushes
    // the log, which ComputeOutputData just asked for.
    filter->WaitForScriptThread();
    filter->UpdateOutputObjects();
    EXPECT_EQ(filter->Status(0), 2.0);
    EXPECT_EQ(filter->String(0), "Error: processing script failed");
    EXPECT_EQ(Count(filter->ReadLog(), "Error: processing script failed\n"), 1);
}

TEST_F(KorvaneFilterProcessingTest, AClonePassesThroughUntilItsFirstApplyPropertiesLoads)
{
    auto filter = MakeFilter();
    auto properties = Load(*filter, R"(
        void processBlock(BlockData& data) { data.samples[0][0] = 9; }
    )");
    std::unique_ptr<DSP::IFilter> clone(filter->Clone());
    CTestBlock block(2, 4, 0.25f);
    block.midiInput.Add(0x80, 61, 0, 1);
    block.data.midiInput = &block.midiInput;
    block.data.midiOutput = &block.midiOutput;
    clone->Process(block.data);
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(4, 0.25f));
    EXPECT_EQ(block.midiOutput.events.size(), 1u);

    clone->ApplyProperties(*properties);
    CTestBlock after(2, 4, 0.25f);
    clone->Process(after.data);
    EXPECT_EQ(after.outputs.Channel(0)[0], 9.0f);
}

TEST_F(KorvaneFilterProcessingTest, MetersFollowEnableMetersAndShowMissingChannelsAtTheFloor)
{
    // Three metered channels over a stereo set-up: the third has no meter channel.
    auto filter = MakeFilter(3);
    auto properties = Load(*filter, "void processBlock(BlockData& data) {}");
    auto level = [&](int c) { return filter->Status(filter->m_inputLevelIndex + 2 * c); };
    auto outputLevel = [&](int c) { return filter->Status(filter->m_outputLevelIndex + 2 * c); };
    auto loudBlock = [&] {
        CTestBlock block(2, 32, 0.5f);
        block.data.hostValue = 1;
        filter->Process(block.data);
        filter->ComputeOutputData();
    };

    loudBlock();
    EXPECT_GT(level(0), -60.0);
    EXPECT_GT(outputLevel(1), -60.0);
    EXPECT_EQ(level(2), -60.0);
    EXPECT_EQ(filter->Status(filter->m_inputHoldIndex + 4), -60.0);
    EXPECT_EQ(outputLevel(2), -60.0);

    // 1 -> 0 resets both meters.
    SetParam(*properties, 1, 0.0);
    filter->ApplyProperties(*properties);
    filter->ComputeOutputData();
    EXPECT_EQ(level(0), -60.0);
    EXPECT_EQ(outputLevel(0), -60.0);

    // 0.5 is still off: nothing is measured.
    SetParam(*properties, 1, 0.5);
    filter->ApplyProperties(*properties);
    loudBlock();
    EXPECT_EQ(level(0), -60.0);

    SetParam(*properties, 1, 1.0);
    filter->ApplyProperties(*properties);
    loudBlock();
    EXPECT_GT(level(0), -60.0);
}

TEST_F(KorvaneFilterProcessingTest, ANewSampleRateReloadsTheScriptAtTheNextApplyProperties)
{
    auto filter = MakeFilter(2, 48000.0);
    auto properties =
        Load(*filter, "void processBlock(BlockData& data) { data.samples[0][0] = sampleRate / 1000; }");
    auto firstSample = [&] {
        CTestBlock block(2, 4);
        filter->Process(block.data);
        return block.outputs.Channel(0)[0];
    };
    EXPECT_EQ(firstSample(), 48.0f);

    Setup(*filter, 96000.0);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    EXPECT_EQ(firstSample(), 96.0f);
}

TEST_F(KorvaneFilterProcessingTest, SilentBlocksReachTheScriptAsItsCallbacksAsk)
{
    settings.enableMeters = false;
    struct SCase
    {
        const char* source;
        int32_t tail;
        bool processed;
    };
    const std::vector<SCase> cases = {
        {"void processBlock(BlockData& data) {}", 0, true},
        {"void processSample(array<double>& io) {}", 0, false},
        {"void processSample(array<double>& io) {} int getTailSize() { return -1; }", -1, true},
        {"void processBlock(BlockData& data) {} bool wantSilence() { return false; }", 0, false},
    };
    for (const SCase& c : cases)
    {
        auto filter = MakeFilter();
        Load(*filter, c.source);
        CTestBlock audible(2, 16, 0.5f);
        filter->Process(audible.data);
        EXPECT_EQ(filter->GetTailSize(), c.tail) << c.source;
        CTestBlock silent(2, 16, 0.0f);
        EXPECT_EQ(filter->ProcessSilence(silent.data), c.processed) << c.source;
    }
}

TEST_F(KorvaneFilterProcessingTest, TransportChangesReachTheScriptOncePerChange)
{
    auto filter = MakeFilter();
    auto properties = Load(*filter, R"(
        int forBlock = 0;
        void updateInputParametersForBlock(const TransportInfo@ t) { forBlock++; }
        void processBlock(BlockData& data) { data.samples[0][0] = forBlock; }
    )");
    CTestTransport transport;
    auto block = [&](bool withChanges) {
        CTestBlock b(2, 4);
        b.data.transport = &transport;
        if (withChanges)
            b.SetParams({}, {});
        filter->Process(b.data);
        return b.outputs.Channel(0)[0];
    };
    const float first = block(false);
    EXPECT_EQ(block(false), first);

    // The start ApplyProperties sees the new tempo and hands it over; the
    // block itself then finds nothing new.
    transport.bpm = 140.0;
    EXPECT_EQ(block(true), first + 1);

    // Between blocks, with nothing dirty: the transport went away.
    properties->ClearAllDirty();
    filter->ApplyProperties(*properties);
    // And came back: a change again.
    EXPECT_EQ(block(false), first + 3);
}

TEST_F(KorvaneFilterProcessingTest, ScriptOutputsMapOntoTheFilterOutputs)
{
    auto filter = MakeFilter();
    Load(*filter, R"(
        array<double> inputParameters(1);
        array<double> inputParametersDefault = {0.25};
        array<double> outputParameters(4);
        array<double> outputParametersMin = {-1, -1, -1, -1};
        array<double> outputParametersMax = {1, 1, 1, 1};
        void initialize() {
            outputParameters[0] = -1; outputParameters[1] = 0; outputParameters[2] = 2;
            outputParameters[3] = sqrt(-1.0);
        }
    )");
    filter->m_outputParamsValues.SetValue(10, 7.0);
    // A NaN would pass the clamp as its top; it reads as the bottom.
    filter->m_outputParamsInfos.GetVector()[3].SetMin(10.0);
    filter->ComputeOutputData();
    EXPECT_EQ(filter->Output(0), 0.0);
    EXPECT_EQ(filter->Output(1), 50.0);
    EXPECT_EQ(filter->Output(2), 100.0);
    EXPECT_EQ(filter->Output(3), 10.0);
    for (int j = 4; j < 32; ++j)
        EXPECT_EQ(filter->Output(j), 0.0) << j;

    // Counts, and the ranges of an input without a range of its own.
    EXPECT_EQ(filter->Status(1), 1.0);
    EXPECT_EQ(filter->Status(2), 4.0);
    EXPECT_EQ(filter->Status(3), 0.0);
    EXPECT_EQ(filter->Status(4), 100.0);
    EXPECT_EQ(filter->Status(5), 25.0);
    EXPECT_EQ(filter->Status(6), 101.0);

    // An output whose info has no range keeps its value.
    auto& info = filter->m_outputParamsInfos.GetVector()[1];
    info.SetMin(5.0);
    info.SetMax(5.0);
    filter->m_outputParamsValues.SetValue(1, 42.0);
    filter->m_outputParamsValues.SetValue(20, 3.0);
    filter->ComputeOutputData();
    EXPECT_EQ(filter->Output(1), 42.0);
    EXPECT_EQ(filter->Output(20), 0.0);
}

TEST_F(KorvaneFilterProcessingTest, DuringALoadStatusAndStringShowLoadingWhileTheMetersGoOn)
{
    auto filter = MakeFilter();
    auto properties = Load(*filter, "void processBlock(BlockData& data) {}");
    filter->ComputeOutputData();
    filter->UpdateOutputObjects();
    EXPECT_EQ(filter->Status(0), 0.0);

    filter->holdLoads = true;
    const std::string other = m_home.WriteFile("scripts/other.cxx", "void processBlock(BlockData& data) {}");
    properties->ClearAllDirty();
    properties->GetStringsValues().SetHolder(
        0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(other.c_str())));
    properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
    filter->ApplyProperties(*properties);
    ASSERT_TRUE(filter->IsLoading());

    CTestBlock block(2, 32, 0.5f);
    block.data.hostValue = 1;
    filter->Process(block.data);
    EXPECT_EQ(block.outputs.Channel(0), std::vector<float>(32, 0.5f));
    filter->GetOutputStringsDirty().GetItem(0).ClearDirty();
    filter->ComputeOutputData();
    filter->UpdateOutputObjects();
    EXPECT_EQ(filter->Status(0), 3.0);
    EXPECT_GT(filter->Status(filter->m_inputLevelIndex), -60.0);
    EXPECT_EQ(filter->String(0), "Loading script file");
    EXPECT_TRUE(filter->GetOutputStringsDirty().GetItem(0).IsDirty());

    filter->release.Set();
    filter->WaitForScriptThread();
    filter->ComputeOutputData();
    EXPECT_EQ(filter->Status(0), 0.0);
}

// The script reference tells skin authors this number for outputStrings[0].
TEST_F(KorvaneFilterProcessingTest, TheScriptsOutputStringIsWhereTheReferenceSays)
{
    auto filter = MakeFilter();
    auto properties = Load(*filter, R"(
        array<string> outputStrings(2);
        void initialize() { outputStrings[0] = "first"; outputStrings[1] = "second"; }
        void processBlock(BlockData& data) {}
    )");
    filter->UpdateOutputObjects();
    filter->ComputeOutputData();
    const ScriptLimits defaults;
    const int first = CKorvaneFilter::FirstScriptOutputStringIndex(
        defaults.maxInputParamsCount, defaults.maxOutputParamsCount, defaults.maxInputStringsCount,
        defaults.maxOutputStringsCount);
    EXPECT_EQ(filter->String(first), "first");
    EXPECT_EQ(filter->String(first + 1), "second");
}

TEST_F(KorvaneFilterProcessingTest, LongOutputStringsAreTakenAndWarnedAbout)
{
    auto filter = MakeFilter();
    const std::string source = R"(
        array<string> outputStrings(1);
        string pad;
        void initialize() { for (int i = 0; i < 300; i++) pad += "x"; outputStrings[0] = pad; }
        void processBlock(BlockData& data) { outputStrings[0] += pad; }
    )";
    auto properties = Load(*filter, source);
    const int index = filter->m_firstOutputStringIndex;
    const std::string warning = "Warning: output string #0 larger than max length. Increase "
                                "outputStringsMaxLengths[0] to avoid allocations in the DSP";
    auto refresh = [&] {
        filter->UpdateOutputObjects();
        filter->ComputeOutputData();
    };

    refresh();
    EXPECT_EQ(filter->String(index), std::string(300, 'x'));
    EXPECT_TRUE(filter->GetOutputStringsDirty().GetItem(index).IsDirty());
    EXPECT_EQ(filter->Status(0), 1.0);
    refresh(); // unchanged: no further warning
    CTestBlock block(2, 4);
    filter->Process(block.data);
    refresh(); // 600 characters outgrow the room the first text left
    EXPECT_EQ(filter->String(index).size(), 600u);
    EXPECT_EQ(Count(filter->ReadLog(), warning + "\n"), 2);

    // A new load starts without warnings.
    SetParam(*properties, 0, 1.0);
    filter->ApplyProperties(*properties);
    filter->WaitForScriptThread();
    filter->ComputeOutputData();
    EXPECT_EQ(filter->Status(0), 0.0);
}

TEST_F(KorvaneFilterProcessingTest, SourceCallsRunOnTheScriptThreadInTheCallersWorkgroupWithoutAllocating)
{
    os_workgroup_t workgroup = StandIn::Workgroup::Create("render");
    StandIn::Workgroup::SetCurrentThreadWorkgroup(workgroup);
    auto filter = MakeFilter(2, 48000.0, true);
    auto properties = Load(*filter, R"(
        array<double> inputParameters(2);
        array<double> outputParameters(1);
        array<string> outputStrings(1);
        void processBlock(BlockData& data) {
            for (uint i = 0; i < data.samplesToProcess; i++) data.samples[0][i] = inputParameters[0];
        }
        void updateInputParametersForBlock(const TransportInfo@ t) {}
        void computeOutputData() { outputParameters[0] = inputParameters[1]; }
        int getTailSize() { return 3; }
        bool wantSilence() { return true; }
        void reset() {}
    )");
    CProbeImpl* probe = filter->probeImpl;
    ASSERT_NE(probe, nullptr);
    CTestTransport transport;
    auto block = [&] {
        CTestBlock b(2, 32, 0.5f);
        b.data.transport = &transport;
        b.SetParams({0, 1, 0, 0, 0, 0, 0, 10, 20}, {0, 1, 0, 0, 0, 0, 0, 30, 40});
        filter->Process(b.data);
    };
    block();
    filter->ComputeOutputData();
    filter->UpdateOutputObjects();
    filter->GetTailSize();
    filter->WantsSilence();
    filter->Reset();
    EXPECT_GT(probe->calls.load(), 5);
    EXPECT_EQ(probe->callsOffTheScriptThread.load(), 0);

    bool joined = false;
    for (const auto& call : StandIn::Workgroup::GetCalls())
        if (call.kind == StandIn::Workgroup::Call::Kind::Join && call.workgroup == workgroup &&
            pthread_equal(call.thread, probe->scriptThread))
            joined = true;
    EXPECT_TRUE(joined);

    if (Orrin::Testing::AllocationCountingAvailable())
    {
        probe->countAllocations = true;
        CTestBlock b(2, 32, 0.5f);
        b.data.transport = &transport;
        b.SetParams({0, 1, 0, 0, 0, 0, 0, 10, 20}, {0, 1, 0, 0, 0, 0, 0, 30, 40});
        Orrin::Testing::CAllocationCount count;
        filter->Process(b.data);
        EXPECT_EQ(count.Stop(), 0u);
        EXPECT_EQ(probe->allocations.load(), 0u);
        probe->countAllocations = false;
    }
    StandIn::Workgroup::SetCurrentThreadWorkgroup(nullptr);
    filter.reset();
    os_release(workgroup);
}

// A host closes the filter from its own thread while its render thread is
// held by a script whose processBlock never returns: the close stops the
// script, the render call returns, and only then does the filter go. A
// stopped script's shutdown does not run: it would loop as well.
// Long enough a build for a set-up and a close to come during it in every
// build of the tests; the abandoned builds end before the process does.
constexpr int kLargeScriptLines = 30000;

class KorvaneFilterCloseTest : public KorvaneFilterProcessingTest
{
protected:
    void TearDown() override { Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(nullptr); }

    void CloseWhileProcessBlockLoops()
    {
        for (const char* script : {"void processBlock(BlockData& data) { while (true) {} }\n",
                                   "void loop() { for (uint i = 0; ; i++) {} }\n"
                                   "void processBlock(BlockData& data) { loop(); }\n"
                                   "void shutdown() { while (true) {} }\n",
                                   "void idle() {}\n"
                                   "void processBlock(BlockData& data) { Thread::CreateThread(idle).receive(); }\n"})
        {
            SCOPED_TRACE(script);
            auto filter = MakeFilter(2, 48000.0, true);
            Load(*filter, script);
            CProbeImpl* probe = filter->probeImpl;
            ASSERT_NE(probe, nullptr);
            CTestBlock block(2, 8, 0.25f);
            CTestFilter* rendered = filter.get();
            std::thread render([&] { rendered->Process(block.data); });
            EXPECT_TRUE(probe->blockEntered.Wait());
            filter.reset();
            render.join();
        }
    }
};

// A callback outside the block work that never returns (here the parameter
// change after the load), looping or waiting for a message that never comes,
// is aborted once its time is up: the log names it and the filter closes.
TEST_F(KorvaneFilterCloseTest, ACallbackThatNeverReturnsIsAbortedAndNamed)
{
    for (const char* body : {"while (true) {}", "Thread::CreateThread(idle).receive();",
                             "Thread::CreateThread(idle).receiveForever();",
                             "Thread@ t = Thread::CreateThread(block); t.run(); t.wait();"})
    {
        SCOPED_TRACE(body);
        auto filter = MakeFilter();
        Load(*filter, std::string("array<double> inputParameters(1);\nvoid idle() {}\n"
                                  "void block() { Thread::Receive(); }\nvoid updateInputParameters() { ") +
                          body + " }\nvoid processBlock(BlockData& data) {}\n");
        EXPECT_NE(filter->ReadLog().find("Error: the script's updateInputParameters() did not return within 2 s: "
                                         "aborted\n"),
                  std::string::npos)
            << filter->ReadLog();
        filter.reset();
    }
}

// Block work runs on the script thread while the audio thread waits: a
// callback it makes outside the block's own that never returns is aborted
// there once its time is up, and named, as it is outside blocks.
TEST_F(KorvaneFilterCloseTest, ACallbackThatNeverReturnsInBlockWorkIsAbortedAndNamed)
{
    auto filter = MakeFilter();
    Load(*filter, "array<double> inputParameters(1);\n"
                  "void updateInputParameters() { if (inputParameters[0] > 0) { while (true) {} } }\n"
                  "void processBlock(BlockData& data) {}\n");
    CTestBlock block(2, 8);
    CTestVariations variations(*filter);
    // Only the script's parameter changes: the script path stays.
    SetParam(variations.current, kReserved, 100.0);
    block.data.propertiesVariations = &variations;
    struct CBlockWork final : Orrin::Core::ICommand
    {
        void Execute() override
        {
            thread = std::this_thread::get_id();
            filter->Process(*data);
        }
        CTestFilter* filter = nullptr;
        const DSP::FilterProcessData* data = nullptr;
        std::thread::id thread;
    } work;
    work.filter = filter.get();
    work.data = &block.data;
    filter->RunBlockWork(work);
    EXPECT_NE(work.thread, std::this_thread::get_id()) << "the block work did not go to the script thread";
    EXPECT_NE(filter->ReadLog().find("Error: the script's updateInputParameters() did not return within 2 s: "
                                     "aborted\n"),
              std::string::npos)
        << filter->ReadLog();
    filter.reset();
}

// A close while a load runs a long initialize() stops the load at once, as a
// replacing load does, instead of waiting out its time.
TEST_F(KorvaneFilterCloseTest, ClosingDuringALoadStopsTheLoad)
{
    for (const char* body : {"while (true) { x++; }", "Thread::CreateThread(idle).receive();"})
    {
        SCOPED_TRACE(body);
        auto filter = std::make_unique<CKorvaneFilter>(settings, 2, 2);
        Setup(*filter, 48000.0);
        // The first load waits for its end; the next one runs on its own.
        auto properties = Properties(*filter, "quick.cxx", "void reset() {}\n");
        filter->ApplyProperties(*properties);
        const std::string slow = m_home.WriteFile("scripts/slow.cxx", std::string("int x = 0;\nvoid idle() {}\n"
                                                                                  "void initialize() { ") +
                                                                          body + " }\nvoid reset() {}\n");
        properties->ClearAllDirty();
        properties->GetStringsValues().SetHolder(
            0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(slow.c_str())));
        properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
        const auto start = std::chrono::steady_clock::now();
        filter->ApplyProperties(*properties);
        filter.reset();
        // The load's own limit is 10 s.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    }
}

// What "at once" allows: a build's seconds are far past it, a loaded
// sanitizer build's scheduling is not.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
constexpr auto kReturnsAtOnce = std::chrono::seconds(1);
#else
constexpr auto kReturnsAtOnce = std::chrono::seconds(10);
#endif

// A script of `lines` functions, long to build.
std::string LargeScript(int lines)
{
    std::string source;
    for (int i = 0; i < lines; ++i)
        source += "int f" + std::to_string(i) + "(int x) { return x + " + std::to_string(i) + "; }\n";
    return source;
}

// Names `path` in the properties with the path flag alone set, applies them
// and waits until the load they start builds on its thread.
void StartBuild(CTestFilter& filter, CFilterProperties& properties, const std::string& path)
{
    properties.ClearAllDirty();
    properties.GetStringsValues().SetHolder(
        0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(path.c_str())));
    properties.GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
    filter.ApplyProperties(properties);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!filter.IsBuilding() && std::chrono::steady_clock::now() < until)
        std::this_thread::yield();
}

// A large script builds for seconds (100,000 lines for tens of seconds,
// longer compiled, far longer under the sanitizers). A new set-up or a close
// that comes during the build leaves it to its own thread and returns at
// once; what the build makes is dropped where it ends.
TEST_F(KorvaneFilterCloseTest, ANewSetUpOrACloseDuringABuildReturnsAtOnce)
{
    const auto bound = kReturnsAtOnce;
    const int lines = kLargeScriptLines;
    const std::string large = m_home.WriteFile("scripts/large.cxx", LargeScript(lines));
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        if (compiled)
            jit::InstallJITCompiler();
        auto filter = MakeFilter();
        auto properties = Load(*filter, "void reset() {}\n");
        // Waits for load `n` (from 1) to have its build running.
        auto building = [&](int n) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while ((filter->loadsStarted < n || !filter->IsBuilding()) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
        };
        StartBuild(*filter, *properties, large);
        ASSERT_TRUE(filter->IsBuilding());

        auto start = std::chrono::steady_clock::now();
        Setup(*filter, 44100.0);
        properties->ClearAllDirty();
        properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
        filter->ApplyProperties(*properties);
        const auto setUp = std::chrono::steady_clock::now() - start;
        EXPECT_GT(CTestFilter::GetRunningBuildsCount(), 0);
        building(3);

        start = std::chrono::steady_clock::now();
        filter.reset();
        const auto close = std::chrono::steady_clock::now() - start;
        EXPECT_GT(CTestFilter::GetRunningBuildsCount(), 0);
        EXPECT_LT(setUp, bound);
        EXPECT_LT(close, bound);
        std::printf("%d lines, %s: new set-up %.3f s, close %.3f s\n", lines, compiled ? "compiled" : "interpreted",
                    std::chrono::duration<double>(setUp).count(), std::chrono::duration<double>(close).count());
        // The abandoned builds run on. None may outlive the test: the JIT it
        // installed goes with it, and later tests fork, where a child forked
        // while a build allocates can inherit a held allocator lock.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (CTestFilter::GetRunningBuildsCount() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(CTestFilter::GetRunningBuildsCount(), 0);
    }
}

// A host that sets the filter up again as it was (a re-activation) while a
// large script builds: nothing the load reads changed, so the load goes on,
// and the set-up returns without waiting for the build.
TEST_F(KorvaneFilterCloseTest, AnUnchangedSetUpDuringABuildReturnsAtOnce)
{
    const auto bound = kReturnsAtOnce;
    const std::string large = m_home.WriteFile("scripts/large.cxx", LargeScript(kLargeScriptLines));
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        if (compiled)
            jit::InstallJITCompiler();
        auto filter = MakeFilter();
        auto properties = Load(*filter, "void reset() {}\n");
        StartBuild(*filter, *properties, large);
        ASSERT_TRUE(filter->IsBuilding());
        const auto start = std::chrono::steady_clock::now();
        Setup(*filter, 48000.0);
        const auto took = std::chrono::steady_clock::now() - start;
        // Not abandoned: the same build still runs.
        EXPECT_TRUE(filter->IsBuilding());
        std::printf("%d lines, %s: unchanged set-up %.3f s\n", kLargeScriptLines, compiled ? "compiled" : "interpreted",
                    std::chrono::duration<double>(took).count());
        EXPECT_LT(took, bound);
        filter.reset();
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(10);
        while (CTestFilter::GetRunningBuildsCount() > 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(CTestFilter::GetRunningBuildsCount(), 0);
    }
}

// A new script named during a build abandons it as a close does: the new
// load starts while the old build still runs, and what that build makes is
// never installed.
TEST_F(KorvaneFilterCloseTest, ANewScriptDuringABuildDoesNotWaitForIt)
{
    const std::string large = m_home.WriteFile("scripts/large.cxx", LargeScript(kLargeScriptLines));
    const std::string next = m_home.WriteFile("scripts/next.cxx", "void reset() {}\n");
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        if (compiled)
            jit::InstallJITCompiler();
        auto filter = MakeFilter();
        filter->keepLogs = true;
        auto properties = Load(*filter, "void reset() {}\n");
        StartBuild(*filter, *properties, large);
        ASSERT_TRUE(filter->IsBuilding());

        // As a host would, once per block.
        properties->GetStringsValues().SetHolder(
            0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(next.c_str())));
        properties->GetDirtyFlags(DSP::kStringsKind).GetItem(0).SetDirty();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
        while (filter->loadsStarted < 3 && std::chrono::steady_clock::now() < until)
        {
            filter->ApplyProperties(*properties);
            properties->ClearAllDirty();
            std::this_thread::yield();
        }
        filter->WaitForScriptThread();
        ASSERT_EQ(filter->logsAtLoadStart.size(), 3u);
        // The large script's load left its first line only.
        const std::string& abandoned = filter->logsAtLoadStart[2];
        EXPECT_NE(abandoned.find("large.cxx"), std::string::npos) << abandoned;
        EXPECT_EQ(abandoned.find("Script successfully loaded"), std::string::npos) << abandoned;
        EXPECT_EQ(abandoned.find("failed to initialize"), std::string::npos) << abandoned;
        EXPECT_GE(filter->buildsAtLoadStart[2], 1);
        EXPECT_NE(filter->ReadLog().find("Script successfully loaded"), std::string::npos) << filter->ReadLog();
    }
}

// A host that closes again and again during builds that nothing interrupts:
// the abandoned builds do not all build at once, and those still waiting
// for their turn when abandoned never build.
TEST_F(KorvaneFilterCloseTest, AbandonedBuildsDoNotPileUp)
{
    constexpr int kCloses = 8;
    const std::string large = m_home.WriteFile("scripts/large.cxx", LargeScript(kLargeScriptLines / 3));
    auto drained = [] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(600);
        while (CTestFilter::GetRunningBuildsCount() != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return CTestFilter::GetRunningBuildsCount() == 0;
    };
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        if (compiled)
            jit::InstallJITCompiler();
        ASSERT_TRUE(drained());
        Orrin::AngelScriptEngine::BuildThreads::TakePeakBuildingCount();
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCloses; ++i)
        {
            auto filter = MakeFilter();
            auto properties = Load(*filter, "void reset() {}\n");
            StartBuild(*filter, *properties, large);
            filter.reset();
        }
        ASSERT_TRUE(drained());
        const int peak = Orrin::AngelScriptEngine::BuildThreads::TakePeakBuildingCount();
        EXPECT_LE(peak, Orrin::AngelScriptEngine::BuildThreads::kMaxAbandonedBuilds + 1);
        std::printf("%d closes, %s: at most %d builds at once, drained in %.1f s\n", kCloses,
                    compiled ? "compiled" : "interpreted", peak,
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Exit waits for a build left running before the script library, and what
// the build uses, are torn down.
TEST_F(KorvaneFilterCloseTest, TheProcessExitsCleanlyWhileAnAbandonedBuildRuns)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const bool compiled : {false, true})
    {
        SCOPED_TRACE(compiled ? "compiled" : "interpreted");
        EXPECT_EXIT(
            {
                if (compiled)
                    jit::InstallJITCompiler();
                const std::string large = m_home.WriteFile("scripts/large.cxx", LargeScript(kLargeScriptLines));
                auto filter = MakeFilter();
                auto properties = Load(*filter, "void reset() {}\n");
                StartBuild(*filter, *properties, large);
                const bool running = filter->IsBuilding();
                filter.reset();
                std::exit(running && CTestFilter::GetRunningBuildsCount() > 0 ? 0 : 2);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

TEST_F(KorvaneFilterCloseTest, ClosingWhileProcessBlockLoopsReturnsInterpreted)
{
    CloseWhileProcessBlockLoops();
}

TEST_F(KorvaneFilterCloseTest, ClosingWhileProcessBlockLoopsReturnsCompiled)
{
    jit::InstallJITCompiler();
    if (!Orrin::AngelScriptEngine::Testing::CompiledLoopsNoticeAborts())
        GTEST_SKIP() << "compiled loops do not look for abort requests";
    CloseWhileProcessBlockLoops();
}

// A global initializer is the script's own code: one that never returns is
// stopped at the load's limit like initialize(), and a close during it
// returns, in both modes.
TEST_F(KorvaneFilterCloseTest, AGlobalInitializerThatNeverReturnsIsAborted)
{
    // It leaves a file once it runs.
    const std::string looping = "int hang() { file f; f.open(scriptDataPath + \"-started\", \"w\"); f.close();\n"
                                "int x = 0; while (true) { x++; } return x; }\nint g = hang();\n";
    for (const bool compiled : {false, true})
    {
        if (compiled)
        {
            jit::InstallJITCompiler();
            if (!Orrin::AngelScriptEngine::Testing::CompiledLoopsNoticeAborts())
                continue;
        }
        for (const bool close : {false, true})
        {
            SCOPED_TRACE(std::string(compiled ? "compiled, " : "interpreted, ") + (close ? "closed" : "at the limit"));
            auto filter = MakeFilter();
            filter->m_loadTimeLimit = close ? 60000 : 300;
            // Not the first load, which the host waits for.
            Load(*filter, "void reset() {}\n");
            filter->ApplyProperties(*Properties(*filter, "ginit.cxx", looping));
            if (!close)
            {
                filter->WaitForScriptThread();
                EXPECT_NE(filter->ReadLog().find("did not return within"), std::string::npos) << filter->ReadLog();
                continue;
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!std::filesystem::exists(m_home.Path() + "/scripts/ginit-data-started") &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield();
            filter.reset();
            std::filesystem::remove(m_home.Path() + "/scripts/ginit-data-started");
        }
    }
}

} // namespace
} // namespace PluginsFilters
