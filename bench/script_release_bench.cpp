// Releasing a compiled script: an engine whose module holds many compiled
// functions, each calling the one before, is released, as a filter's close or
// reload does. The release should cost the same per function whatever the
// script's size.
//
// release_compiled_script: 1,000 functions (baseline) and 8,000; only the
// release is timed. Read "release_compiled_script [per_function_ns]": about 1
// when the release is linear in the functions, about 8 when each function's
// release walks all the others.
#include <chrono>
#include <string>

#include "bench/bench_support.h"
#include "script/as_engine.h"
#include "script/jit/jit_installer.h"

namespace {

using Orrin::AngelScriptEngine::CASEngine;
using Orrin::Bench::MarkBaseline;

std::string ChainScript(int functions)
{
    std::string source = "int f0(int x) { return x; }\n";
    for (int i = 1; i < functions; ++i)
        source += "int f" + std::to_string(i) + "(int x) { return f" + std::to_string(i - 1) + "(x) + x + " +
                  std::to_string(i) + "; }\n";
    return source;
}

void ReleaseCompiledScript(benchmark::State& state, int functions, bool baseline)
{
    if (baseline)
        MarkBaseline(state);
    const std::string source = ChainScript(functions);
    jit::InstallJITCompiler();
    std::chrono::steady_clock::duration released{};
    for (auto _ : state) {
        state.PauseTiming();
        CASEngine engine;
        if (!engine.CreateEngine(nullptr, false, true) ||
            !engine.AddScriptSection("s", source.c_str(), nullptr, 0) || !engine.BuildModule(nullptr)) {
            state.SkipWithError("the script did not build");
            break;
        }
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        engine.Release();
        released += std::chrono::steady_clock::now() - start;
    }
    CASEngine::SetJITCompilerFactory(nullptr);
    state.counters["per_function_ns"] =
        benchmark::Counter(std::chrono::duration<double, std::nano>(released).count() / functions,
                           benchmark::Counter::kAvgIterations);
}

BENCHMARK_CAPTURE(ReleaseCompiledScript, small, 1000, true)
    ->Name("release_compiled_script/1000_functions")
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ReleaseCompiledScript, large, 8000, false)
    ->Name("release_compiled_script/8000_functions")
    ->Unit(benchmark::kMillisecond);

} // namespace
