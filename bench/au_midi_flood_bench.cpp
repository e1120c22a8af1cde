// MIDI floods into an instance of the Audio Unit, as hosts deliver them: on the
// render thread, through the music-device entries, all before one block. Each
// iteration opens a fresh instance (not timed), so the figures include the
// growth of its block MIDI input list past the room it starts with.
//
// "MIDI flood 20000 vs 2000 events": 20,000 note-ons into one block against
// 2,000 (the baseline). A cost linear in the events gives a ratio of 10; the
// goal is at most 20. The 20,000 note-ons and the 64 KB system-exclusive
// message are each meant to take under 5 ms in the calls with a handful of
// allocations ("allocs/iter"); "render_ns" is the next block's render.
//
// "Block cut at every frame vs uncut": a 512-frame block that 512 parameter
// events, one at every frame, cut into one-frame pieces, against the same
// block uncut (the baseline), on one open instance; the goal is at most 4.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "platform/audiounit/host/au_host.h"
#include "product/player/package_writer.h"
#include "product/player/player_definition.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_plug_factory.h"
#include "tests/core/scoped_temp_directory.h"
#include "tests/shells/au/io_configuration_builders.h"

namespace {

using Orrin::Bench::MarkBaseline;
using OrrinExt::AUPlugin::CAUPlug;

constexpr UInt32 kBlock = 512;

// Sends every event it receives on; "Cut" moves nothing, but its events cut
// blocks.
const char* const kEchoMIDI = R"(
array<string> inputParametersNames = {"Cut"};
array<double> inputParameters(1);
void processBlock(BlockData& data)
{
    for (uint i = 0; i < data.inputMidiEvents.length; i++)
        data.outputMidiEvents.push(data.inputMidiEvents[i]);
})";

AudioComponentPlugInInterface* Factory(const AudioComponentDescription* description)
{
    return OrrinExt::AUPlugin::CreateInstanceRecord<CAUPlug>(description, PluginsFilters::CheckPlayerPackage);
}

// A player package of the echo script in a home folder of its own, made once.
class CPackage
{
public:
    CPackage()
    {
        setenv("HOME", m_home.Path().c_str(), 1);
        m_home.MakeDirectory("X.component/Contents/MacOS");
        const std::string module = m_home.WriteFile("X.component/Contents/MacOS/X", "module binary");
        const std::string source = m_home.WriteFile("source.cxx", kEchoMIDI);
        PluginsFilters::CKvxPlayerProject project;
        project.metadata.packageInfo.SetManufacturer("Maker");
        project.metadata.packageInfo.SetName("Flood");
        project.metadata.productInfo.SetName("Flood");
        project.metadata.identification.identifier = 0x54657374;
        std::vector<OrrinExt::AUPlugin::Testing::CIOConfiguration> configurations = {
            OrrinExt::AUPlugin::Testing::WithoutBuses(2, 2)};
        project.config.audioConfig = OrrinExt::AUPlugin::Testing::Info(configurations, 0);
        std::string key = "00112233445566778899AABBCCDDEEFF";
        key.resize(PluginsFilters::kCipherKeyTextLength, '0');
        std::memcpy(project.config.cipherKey, key.data(), PluginsFilters::kCipherKeyTextLength);
        Orrin::CoreUtilities::CMemMessageLog log;
        m_ok = PluginsFilters::WritePlayerPackage(project, module.c_str(), source.c_str(), nullptr, false, &log);
        PluginsFilters::InitPlayerPackage(module.c_str());
    }

    bool IsReady() const { return m_ok; }

private:
    Orrin::Testing::CScopedTempDirectory m_home;
    bool m_ok = false;
};

CPackage& Package()
{
    static CPackage package;
    return package;
}

bool OpenUnit(StandIn::AUHost& host)
{
    const AudioComponentDescription description{kAudioUnitType_MusicEffect, 0x54657374, 0x4F72726E, 0, 0};
    return Package().IsReady() && host.Open(description, Factory) == noErr &&
           host.SetMaximumFramesPerSlice(kBlock) == noErr && host.Initialize() == noErr &&
           host.InstallMIDIOutput() == noErr && host.Render(kBlock, 0.0) == noErr;
}

// Times `send` into a fresh instance, then the block that takes the events.
template <typename Send>
void Flood(benchmark::State& state, Send send)
{
    double renderSeconds = 0;
    std::uint64_t allocations = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        auto host = std::make_unique<StandIn::AUHost>();
        if (!OpenUnit(*host))
        {
            state.SkipWithError("the unit did not open");
            break;
        }
        const std::uint64_t before = Orrin::Bench::AllocationCount();
        state.ResumeTiming();

        send(*host);

        state.PauseTiming();
        allocations += Orrin::Bench::AllocationCount() - before;
        const auto start = std::chrono::steady_clock::now();
        host->Render(kBlock, static_cast<Float64>(kBlock));
        renderSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(host->TakeMIDIOutput().size());
        host->Close();
        host.reset();
        state.ResumeTiming();
    }
    // The calls' own allocations only.
    state.counters["allocs/iter"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["render_ns"] = benchmark::Counter(renderSeconds * 1e9, benchmark::Counter::kAvgIterations);
}

void NoteOns(benchmark::State& state, int count)
{
    Flood(state, [count](StandIn::AUHost& host) {
        for (int i = 0; i < count; ++i)
            host.SendMIDI(0x90 | (i % 16), i % 128, 1 + i % 127, static_cast<UInt32>(i) * kBlock / count);
    });
}

void TwoThousand(benchmark::State& state)
{
    MarkBaseline(state);
    NoteOns(state, 2000);
}

void TwentyThousand(benchmark::State& state)
{
    NoteOns(state, 20000);
}

void SysEx(benchmark::State& state)
{
    std::vector<UInt8> dump(64 * 1024, 0x11);
    dump.front() = 0xF0;
    dump.back() = 0xF7;
    Flood(state, [&dump](StandIn::AUHost& host) { host.SendSysEx(dump); });
}

// The id of the parameter named `name`, or false.
bool FindParameter(StandIn::AUHost& host, const char* name, AudioUnitParameterID& found)
{
    for (AudioUnitParameterID id = 0; id < 64; ++id)
    {
        AudioUnitParameterInfo info{};
        UInt32 size = sizeof(info);
        if (AudioUnitGetProperty(host.GetUnit(), kAudioUnitProperty_ParameterInfo, kAudioUnitScope_Global, id, &info,
                                 &size) != noErr)
            continue;
        if (info.cfNameString)
            CFRelease(info.cfNameString);
        if (info.unitName)
            CFRelease(info.unitName);
        if (std::strcmp(info.name, name) == 0)
        {
            found = id;
            return true;
        }
    }
    return false;
}

// Renders blocks of a non-silent input, each after `events` immediate events
// of "Cut" at frames spread over the block.
void CutBlocks(benchmark::State& state, UInt32 events)
{
    StandIn::AUHost host;
    AudioUnitParameterID cut = 0;
    if (!OpenUnit(host) || !FindParameter(host, "Cut", cut) ||
        host.SetInput(0, {std::vector<Float32>(kBlock, 0.5f), std::vector<Float32>(kBlock, 0.5f)}) != noErr)
    {
        state.SkipWithError("the unit did not open");
        return;
    }
    // Work the instance's opening left to other threads (the script's
    // compilation) would count as the blocks' own: it ends first.
    Float64 time = kBlock;
    for (int i = 0; i < 16; ++i, time += kBlock)
        host.Render(kBlock, time);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::vector<AudioUnitParameterEvent> schedule(events);
    for (auto _ : state)
    {
        for (UInt32 i = 0; i < events; ++i)
        {
            AudioUnitParameterEvent& event = schedule[i];
            event = {};
            event.scope = kAudioUnitScope_Global;
            event.parameter = cut;
            event.eventType = kParameterEvent_Immediate;
            event.eventValues.immediate = {i * kBlock / events, static_cast<AudioUnitParameterValue>(i % 2)};
        }
        if (events > 0)
            AudioUnitScheduleParameters(host.GetUnit(), schedule.data(), events);
        host.Render(kBlock, time);
        time += kBlock;
    }
    host.Close();
}

void UncutBlock(benchmark::State& state)
{
    MarkBaseline(state);
    CutBlocks(state, 0);
}

void BlockCutAtEveryFrame(benchmark::State& state)
{
    CutBlocks(state, kBlock);
}

} // namespace

// The script's work is on its own thread: the time of every thread counts.
BENCHMARK(UncutBlock)
    ->Name("Block cut at every frame vs uncut/512-frame block uncut")
    ->Iterations(200)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BlockCutAtEveryFrame)
    ->Name("Block cut at every frame vs uncut/512 one-frame pieces")
    ->Iterations(200)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(TwoThousand)->Name("MIDI flood 20000 vs 2000 events/2000 note-ons in one block")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(TwentyThousand)->Name("MIDI flood 20000 vs 2000 events/20000 note-ons in one block")->Iterations(30)->Unit(benchmark::kMillisecond);
BENCHMARK(SysEx)->Name("MIDI system-exclusive/one 64 KB message")->Iterations(30)->Unit(benchmark::kMillisecond);
