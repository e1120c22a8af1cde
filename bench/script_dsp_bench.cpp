// One DSP block as native C++ and as a DSP script, interpreted and compiled.
//
// The DSP: a biquad low-pass (1 kHz, Q 0.7071), a gain and a 4800-sample
// feedback delay, on two channels at 48 kHz in blocks of 64 samples. The
// script runs through the script implementation's block path, as the filter
// runs it: host samples in, the script's processBlock, samples out.
//
// Before anything is timed the three are run over the same input: the
// compiled script must give the interpreted script's output bit for bit (else
// every run stops with an error), and the largest difference to the native
// output is reported.
//
// dsp_block: native (baseline), vm, jit. dsp_script: vm (baseline), jit; so
// the ratio table gives JIT/native, VM/native and JIT/VM. The jit runs also
// report the exits to the VM per block (0: the script stays compiled).
// dsp_block/jit_without_fpu_reset runs the compiled script with the compiler
// flag that leaves out the x87 reset before each registered-function call
// (the script's array accesses are such calls), to show what it costs.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/dsp/audio_stream.h"
#include "audio/dsp/filter.h"
#include "bench/bench_support.h"
#include "core/files/mem_message_log.h"
#include "product/filter/as_impl.h"
#include "product/filter/korvane_filter.h"
#include "product/filter/script_host_data.h"
#include "script/as_engine.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/jit_installer.h"

namespace {

using Orrin::Bench::MarkBaseline;
using CASImpl = PluginsFilters::CKorvaneFilter::CASImpl;
using ScriptHostData = PluginsFilters::CKorvaneFilter::ScriptHostData;

constexpr int kChannels = 2;
constexpr int kBlock = 64;
constexpr int kDelay = 4800;
constexpr double kSampleRate = 48000.0;
// The input repeats after this many blocks.
constexpr int kSignalBlocks = 750;

const char* const kScript = R"(
    const double pi = 3.14159265358979323846;
    const double w0 = 2.0 * pi * 1000.0 / 48000.0;
    const double alpha = sin(w0) / (2.0 * 0.7071);
    const double cosw = cos(w0);
    const double norm = 1.0 + alpha;
    const double b0 = (1.0 - cosw) / 2.0 / norm;
    const double b1 = (1.0 - cosw) / norm;
    const double b2 = (1.0 - cosw) / 2.0 / norm;
    const double a1 = -2.0 * cosw / norm;
    const double a2 = (1.0 - alpha) / norm;
    const double gain = 0.8;
    const double feedback = 0.5;

    array<double> filterState(8);
    array<double> delayLeft(4800);
    array<double> delayRight(4800);
    int writePosition = 0;

    void processBlock(BlockData& data) {
        int start = writePosition;
        int p = start;
        for (uint ch = 0; ch < 2; ++ch) {
            array<double>@ s = data.samples[ch];
            array<double>@ d = delayLeft;
            if (ch == 1) @d = delayRight;
            uint base = ch * 4;
            double x1 = filterState[base];
            double x2 = filterState[base + 1];
            double y1 = filterState[base + 2];
            double y2 = filterState[base + 3];
            p = start;
            uint n = data.samplesToProcess;
            for (uint i = 0; i < n; ++i) {
                double x = s[i];
                double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                double g = y * gain;
                double delayed = d[p];
                s[i] = g + delayed;
                d[p] = g + delayed * feedback;
                if (++p == 4800) p = 0;
            }
            filterState[base] = x1;
            filterState[base + 1] = x2;
            filterState[base + 2] = y1;
            filterState[base + 3] = y2;
        }
        writePosition = p;
    }
)";

// The same DSP in C++, with the same operations in the same order.
class CNativeDsp
{
public:
    CNativeDsp()
    {
        const double pi = 3.14159265358979323846;
        // Read at run time, so that the sine and cosine come from the same
        // library routines as the script's rather than from the compiler.
        volatile double rate = kSampleRate;
        const double w0 = 2.0 * pi * 1000.0 / rate;
        const double alpha = std::sin(w0) / (2.0 * 0.7071);
        const double cosw = std::cos(w0);
        const double norm = 1.0 + alpha;
        b0 = (1.0 - cosw) / 2.0 / norm;
        b1 = (1.0 - cosw) / norm;
        b2 = (1.0 - cosw) / 2.0 / norm;
        a1 = -2.0 * cosw / norm;
        a2 = (1.0 - alpha) / norm;
        for (auto& line : delay)
            line.assign(kDelay, 0.0);
    }

    void Process(const float* const* inputs, float* const* outputs, int frames)
    {
        const int start = writePosition;
        int p = start;
        for (int ch = 0; ch < kChannels; ++ch) {
            double* d = delay[ch].data();
            double* state = filterState + 4 * ch;
            double x1 = state[0], x2 = state[1], y1 = state[2], y2 = state[3];
            p = start;
            for (int i = 0; i < frames; ++i) {
                const double x = inputs[ch][i];
                const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
                x2 = x1;
                x1 = x;
                y2 = y1;
                y1 = y;
                const double g = y * gain;
                const double delayed = d[p];
                outputs[ch][i] = static_cast<float>(g + delayed);
                d[p] = g + delayed * feedback;
                if (++p == kDelay)
                    p = 0;
            }
            state[0] = x1;
            state[1] = x2;
            state[2] = y1;
            state[3] = y2;
        }
        writePosition = p;
    }

private:
    double b0, b1, b2, a1, a2;
    const double gain = 0.8;
    const double feedback = 0.5;
    double filterState[8] = {};
    std::vector<double> delay[kChannels];
    int writePosition = 0;
};

class CStreams : public Orrin::Audio::DSP::IAudioStreams
{
public:
    CStreams() : m_samples(kChannels, std::vector<float>(kBlock, 0.0f))
    {
        for (auto& channel : m_samples)
            m_streams.emplace_back(channel.data(), kBlock);
    }
    int GetCount() const override { return static_cast<int>(m_streams.size()); }
    const Orrin::Audio::DSP::IAudioStream& GetItem(int index) const override { return m_streams[index]; }
    Orrin::Audio::DSP::IAudioStream& GetItem(int index) override { return m_streams[index]; }
    float* Channel(int c) { return m_samples[static_cast<size_t>(c)].data(); }

private:
    std::vector<std::vector<float>> m_samples;
    std::vector<Orrin::Audio::DSP::CAudioStream> m_streams;
};

// A noisy chord, the same for every implementation.
const std::vector<float>& Signal()
{
    static const std::vector<float> signal = [] {
        std::vector<float> s(static_cast<size_t>(kChannels * kBlock * kSignalBlocks));
        uint32_t noise = 12345;
        for (size_t i = 0; i < s.size() / kChannels; ++i) {
            const double t = static_cast<double>(i) / kSampleRate;
            for (int ch = 0; ch < kChannels; ++ch) {
                noise = noise * 1664525u + 1013904223u;
                const double n = static_cast<double>(noise >> 8) / 16777216.0 - 0.5;
                s[i * kChannels + static_cast<size_t>(ch)] = static_cast<float>(
                    0.3 * std::sin(2 * 3.14159265358979 * (220.0 + 110.0 * ch) * t) +
                    0.2 * std::sin(2 * 3.14159265358979 * 3520.0 * t) + 0.1 * n);
            }
        }
        return s;
    }();
    return signal;
}

// Block `block`'s input, written into `inputs`.
void FillInput(CStreams& inputs, int block)
{
    const std::vector<float>& signal = Signal();
    const size_t first = static_cast<size_t>(block % kSignalBlocks) * kBlock;
    for (int ch = 0; ch < kChannels; ++ch) {
        float* channel = inputs.Channel(ch);
        for (int i = 0; i < kBlock; ++i)
            channel[i] = signal[(first + static_cast<size_t>(i)) * kChannels + static_cast<size_t>(ch)];
    }
}

class CNativeRunner
{
public:
    void Block(int block)
    {
        FillInput(inputs, block);
        const float* in[kChannels] = {inputs.Channel(0), inputs.Channel(1)};
        float* out[kChannels] = {outputs.Channel(0), outputs.Channel(1)};
        dsp.Process(in, out, kBlock);
    }
    CNativeDsp dsp;
    CStreams inputs;
    CStreams outputs;
};

// The script through the script implementation, on an engine with or without
// the JIT.
class CScriptRunner
{
public:
    explicit CScriptRunner(bool jit, int extraFlags = 0) : host(48, 32, 16, 16)
    {
        host.audioInputsCount = kChannels;
        host.audioOutputsCount = kChannels;
        host.maxBlockSize = kBlock;
        host.blockBufferLength = kBlock;
        host.sampleRate = kSampleRate;
        char directory[] = "/tmp/orrin_script_dsp_XXXXXX";
        if (mkdtemp(directory) == nullptr)
            return;
        m_directory = directory;
        m_path = m_directory + "/dsp.cxx";
        std::ofstream(m_path) << kScript;
        host.scriptFilePath = m_path;

        // The engine takes the JIT when the program has installed it.
        if (jit)
            jit::InstallJITCompiler(asCJITCompiler::kCountExits | extraFlags);
        else
            Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(nullptr);
        impl = std::make_unique<CASImpl>(&host, "");
        loaded = impl->Init(m_path.c_str(), &log) && impl->HasProcessBlock();
        Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(nullptr);
        data.inputs = &inputs;
        data.outputs = &outputs;
        data.frames = kBlock;
    }
    ~CScriptRunner()
    {
        impl.reset();
        if (!m_path.empty())
            unlink(m_path.c_str());
        if (!m_directory.empty())
            rmdir(m_directory.c_str());
    }
    CScriptRunner(const CScriptRunner&) = delete;
    CScriptRunner& operator=(const CScriptRunner&) = delete;

    bool Block(int block)
    {
        FillInput(inputs, block);
        return impl->ProcessBlock(data);
    }

    std::string Messages() const
    {
        std::string text;
        for (uint32_t i = 0; i < log.GetCount(); ++i)
            text += std::string(log.GetMessage(static_cast<int>(i)).text.GetString()) + "\n";
        return text;
    }

    ScriptHostData host;
    Orrin::CoreUtilities::CMemMessageLog log;
    std::unique_ptr<CASImpl> impl;
    CStreams inputs;
    CStreams outputs;
    Orrin::Audio::DSP::FilterProcessData data;
    bool loaded = false;

private:
    std::string m_directory;
    std::string m_path;
};

// Runs the three over the same blocks; empty when the compiled script agrees
// with the interpreted one to the bit, else what differs.
struct SAgreement
{
    std::string error;
    double nativeDifference = 0;
};

const SAgreement& Agreement()
{
    static const SAgreement agreement = [] {
        SAgreement result;
        CNativeRunner native;
        CScriptRunner vm(false);
        CScriptRunner compiled(true);
        if (!vm.loaded || !compiled.loaded) {
            result.error = "the script does not load:\n" + vm.Messages() + compiled.Messages();
            return result;
        }
        for (int block = 0; block < 2 * kSignalBlocks && result.error.empty(); ++block) {
            native.Block(block);
            if (!vm.Block(block) || !compiled.Block(block)) {
                result.error = "a block failed:\n" + vm.Messages() + compiled.Messages();
                break;
            }
            for (int ch = 0; ch < kChannels; ++ch) {
                for (int i = 0; i < kBlock; ++i) {
                    const float v = vm.outputs.Channel(ch)[i];
                    const float j = compiled.outputs.Channel(ch)[i];
                    if (std::memcmp(&v, &j, sizeof v) != 0) {
                        char text[128];
                        std::snprintf(text, sizeof text, "block %d channel %d sample %d: vm %.9g, jit %.9g", block, ch,
                                      i, v, j);
                        result.error = text;
                    }
                    result.nativeDifference =
                        std::max(result.nativeDifference, std::fabs(static_cast<double>(native.outputs.Channel(ch)[i]) - v));
                }
            }
        }
        return result;
    }();
    return agreement;
}

bool Agrees(benchmark::State& state)
{
    const SAgreement& agreement = Agreement();
    if (!agreement.error.empty()) {
        state.SkipWithError(agreement.error.c_str());
        return false;
    }
    state.counters["|native-vm|"] = agreement.nativeDifference;
    return true;
}

void NativeBlock(benchmark::State& state)
{
    if (!Agrees(state))
        return;
    CNativeRunner native;
    int block = 0;
    for (auto _ : state)
        native.Block(block++);
    benchmark::DoNotOptimize(native.outputs.Channel(0)[0]);
    MarkBaseline(state);
}

void ScriptBlock(benchmark::State& state, bool jit, bool baseline, int extraFlags = 0)
{
    if (!Agrees(state))
        return;
    CScriptRunner runner(jit, extraFlags);
    int block = 0;
    const uint64_t exitsBefore = asCJITCompiler::ExitsToVm();
    for (auto _ : state) {
        if (!runner.Block(block++)) {
            state.SkipWithError("a block failed");
            break;
        }
    }
    if (jit) {
        state.counters["exits/block"] = benchmark::Counter(
            static_cast<double>(asCJITCompiler::ExitsToVm() - exitsBefore), benchmark::Counter::kAvgIterations);
    }
    if (baseline)
        MarkBaseline(state);
}

void VmBlock(benchmark::State& state)
{
    ScriptBlock(state, false, false);
}
void JitBlock(benchmark::State& state)
{
    ScriptBlock(state, true, false);
}
void JitNoFpu(benchmark::State& state)
{
    ScriptBlock(state, true, false, asCJITCompiler::kSystemCallNoFpuReset);
}
void VmBlockBaseline(benchmark::State& state)
{
    ScriptBlock(state, false, true);
}

} // namespace

BENCHMARK(NativeBlock)->Name("dsp_block/native");
BENCHMARK(VmBlock)->Name("dsp_block/vm");
BENCHMARK(JitBlock)->Name("dsp_block/jit");
BENCHMARK(JitNoFpu)->Name("dsp_block/jit_without_fpu_reset");
BENCHMARK(VmBlockBaseline)->Name("dsp_script/vm");
BENCHMARK(JitBlock)->Name("dsp_script/jit");
