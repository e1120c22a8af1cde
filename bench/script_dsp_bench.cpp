// One DSP block as native C++ and as a DSP script, interpreted and compiled.
//
// The DSP: a biquad low-pass (1 kHz, Q 0.7071), a gain and a 4800-sample
// feedback delay, on two channels at 48 kHz in blocks of 64 samples. The
// script runs through the script implementation's block path, as the filter
// runs it: host samples in, the script's processBlock, samples out.
//
// Before a runner is timed it is checked over the same input against the
// interpreted script: a compiled script must leave the same doubles in the
// block to the bit (and so the same floats for the host), the native DSP
// floats within 1e-6 of them (its largest difference is reported), and a
// script with an empty processBlock the input itself; otherwise the run
// stops with an error.
//
// dsp_block: native (baseline), vm, jit, jit_without_suspend_test (the
// compiled script without the abort test at every loop's back edge) and
// empty_script (the block path alone, compiled); the ratio table gives
// JIT/native, VM/native and the block path over native. dsp_script: vm
// (baseline), jit, giving JIT/VM. Compiled runs also report their exits to
// the VM per block (0: the script stays compiled).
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

// The block path alone: samples go through the script untouched.
const char* const kEmptyScript = "void processBlock(BlockData& data) {}\n";

// The same DSP in C++, with the same operations in the same order.
class CNativeDsp
{
public:
    CNativeDsp()
    {
        const double pi = 3.14159265358979323846;
        // Read at run time, so that the sine and cosine come from the same
        // library routines as the script's rather than from the compiler.
        // The script's sin and cos are those of single precision.
        volatile double rate = kSampleRate;
        const double w0 = 2.0 * pi * 1000.0 / rate;
        const double alpha = static_cast<double>(std::sin(static_cast<float>(w0))) / (2.0 * 0.7071);
        const double cosw = std::cos(static_cast<float>(w0));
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
    CScriptRunner(const char* script, bool jit, int extraFlags = 0) : host(48, 32, 16, 16)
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
        std::ofstream(m_path) << script;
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

    // The doubles the script left in channel `c`.
    const double* Doubles(int c) const
    {
        int length = 0;
        const double* samples = impl->GetBlockSamples(c, length);
        return length == kBlock ? samples : nullptr;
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

// What a runner is checked against before it is timed.
enum class ECheck
{
    Native,      // the VM's floats
    Compiled,    // the VM's doubles, to the bit
    Passthrough, // the input's floats
};

template <typename T>
bool SameBits(T a, T b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

std::string Difference(const char* what, int block, int ch, int i, double expected, double actual)
{
    char text[160];
    std::snprintf(text, sizeof text, "%s: block %d channel %d sample %d: expected %.17g, got %.17g", what, block, ch,
                  i, expected, actual);
    return text;
}

// The largest difference between the native DSP's floats and the
// interpreted script's seen by the check.
double nativeDifference = 0;
constexpr double kNativeTolerance = 1e-6;

// Runs the interpreted script and the runner (`jit` and `extraFlags` for a
// compiled one) over the same blocks: empty when they agree, else what
// differs.
std::string Check(ECheck check, bool jit = true, int extraFlags = 0)
{
    CNativeRunner native;
    CScriptRunner vm(kScript, false);
    CScriptRunner compiled(check == ECheck::Passthrough ? kEmptyScript : kScript, jit, extraFlags);
    if (!vm.loaded || !compiled.loaded)
        return "the script does not load:\n" + vm.Messages() + compiled.Messages();
    for (int block = 0; block < 2 * kSignalBlocks; ++block) {
        if (!vm.Block(block) || !compiled.Block(block))
            return "a block failed:\n" + vm.Messages() + compiled.Messages();
        if (check == ECheck::Native)
            native.Block(block);
        for (int ch = 0; ch < kChannels; ++ch) {
            const float* expected = check == ECheck::Passthrough ? compiled.inputs.Channel(ch) : vm.outputs.Channel(ch);
            const float* actual = check == ECheck::Native ? native.outputs.Channel(ch) : compiled.outputs.Channel(ch);
            for (int i = 0; i < kBlock; ++i) {
                // The native DSP rounds its constants apart from the script
                // (whose sin and cos take floats), so it is held to a bound.
                if (check == ECheck::Native) {
                    const double difference = std::fabs(static_cast<double>(expected[i]) - actual[i]);
                    nativeDifference = std::max(nativeDifference, difference);
                    if (!(difference <= kNativeTolerance))
                        return Difference("native floats", block, ch, i, expected[i], actual[i]);
                } else if (!SameBits(expected[i], actual[i])) {
                    return Difference("floats", block, ch, i, expected[i], actual[i]);
                }
            }
            if (check != ECheck::Compiled)
                continue;
            const double* vmDoubles = vm.Doubles(ch);
            const double* jitDoubles = compiled.Doubles(ch);
            if (vmDoubles == nullptr || jitDoubles == nullptr)
                return "the block holds no samples";
            for (int i = 0; i < kBlock; ++i) {
                if (!SameBits(vmDoubles[i], jitDoubles[i]))
                    return Difference("doubles", block, ch, i, vmDoubles[i], jitDoubles[i]);
            }
        }
    }
    return {};
}

// The check of each runner, made once.
bool Agrees(benchmark::State& state, const std::string& error)
{
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return false;
    }
    return true;
}

void NativeBlock(benchmark::State& state)
{
    static const std::string error = Check(ECheck::Native);
    if (!Agrees(state, error))
        return;
    CNativeRunner native;
    int block = 0;
    for (auto _ : state)
        native.Block(block++);
    benchmark::DoNotOptimize(native.outputs.Channel(0)[0]);
    state.counters["|native-vm|"] = nativeDifference;
    MarkBaseline(state);
}

void TimeScript(benchmark::State& state, const char* script, bool jit, int extraFlags)
{
    CScriptRunner runner(script, jit, extraFlags);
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
}

void VmBlock(benchmark::State& state)
{
    // The reference of every other check.
    TimeScript(state, kScript, false, 0);
}

void JitBlock(benchmark::State& state)
{
    static const std::string error = Check(ECheck::Compiled);
    if (Agrees(state, error))
        TimeScript(state, kScript, true, 0);
}

void JitWithoutSuspendTest(benchmark::State& state)
{
    static const std::string error = Check(ECheck::Compiled, true, asCJITCompiler::kNoSuspendCode);
    if (Agrees(state, error))
        TimeScript(state, kScript, true, asCJITCompiler::kNoSuspendCode);
}

void EmptyScriptBlock(benchmark::State& state)
{
    static const std::string error = Check(ECheck::Passthrough);
    if (Agrees(state, error))
        TimeScript(state, kEmptyScript, true, 0);
}

void VmBlockBaseline(benchmark::State& state)
{
    VmBlock(state);
    MarkBaseline(state);
}

} // namespace

BENCHMARK(NativeBlock)->Name("dsp_block/native");
BENCHMARK(VmBlock)->Name("dsp_block/vm");
BENCHMARK(JitBlock)->Name("dsp_block/jit");
BENCHMARK(JitWithoutSuspendTest)->Name("dsp_block/jit_without_suspend_test");
BENCHMARK(EmptyScriptBlock)->Name("dsp_block/empty_script");
BENCHMARK(VmBlockBaseline)->Name("dsp_script/vm");
BENCHMARK(JitBlock)->Name("dsp_script/jit");
