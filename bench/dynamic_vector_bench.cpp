// Dynamic vectors against std::vector.
//
// vector_block_resize: a float vector that has grown to its working size is
// resized, without shrinking, to blocks of varying length and filled, as audio
// code does once per block. It must not allocate and should cost no more than
// std::vector::resize doing the same.
//
// vector_add: appending items one at a time from empty. Step vectors grow to
// exactly the count, so each Add reallocates; this shows what that costs
// against std::vector's geometric growth, and what the growth by half of the
// character vectors costs.
#include <vector>

#include "bench/bench_support.h"
#include "core/containers/dynamic_vector.h"

namespace {

using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;
using Orrin::Core::CExpGrowthStrategy;
using Orrin::Core::CStepGrowthStrategy;
using Orrin::Core::TDynamicVector;
using Orrin::Core::TMemoryCopier;

using CFloatVector = TDynamicVector<float, CStepGrowthStrategy, TMemoryCopier>;
using CExpFloatVector = TDynamicVector<float, CExpGrowthStrategy, TMemoryCopier>;

// Block lengths cycled through, as fractions of the working size.
int BlockLength(int workingSize, std::size_t block)
{
    static constexpr int kQuarters[] = {4, 1, 3, 2};
    return workingSize * kQuarters[block % 4] / 4;
}

void FillBlock(float* items, int count)
{
    for (int i = 0; i < count; ++i)
        items[i] = static_cast<float>(i) * 0.5f;
}

void BlockResizeDynamicVector(benchmark::State& state)
{
    const int workingSize = static_cast<int>(state.range(0));
    CFloatVector vector;
    vector.SetSize(workingSize, false);
    std::size_t block = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        const int length = BlockLength(workingSize, block++);
        vector.SetSize(length, false);
        FillBlock(vector.GetItems(), vector.GetCount());
        benchmark::DoNotOptimize(vector.GetItems());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

void BlockResizeStdVector(benchmark::State& state)
{
    MarkBaseline(state);
    const int workingSize = static_cast<int>(state.range(0));
    std::vector<float> vector;
    vector.resize(static_cast<std::size_t>(workingSize));
    std::size_t block = 0;
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        const int length = BlockLength(workingSize, block++);
        vector.resize(static_cast<std::size_t>(length));
        FillBlock(vector.data(), static_cast<int>(vector.size()));
        benchmark::DoNotOptimize(vector.data());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

template <typename Vector>
void AddDynamicVector(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        Vector vector;
        for (int i = 0; i < count; ++i)
            vector.Add(static_cast<float>(i));
        benchmark::DoNotOptimize(vector.GetItems());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

void AddStdVector(benchmark::State& state)
{
    MarkBaseline(state);
    const int count = static_cast<int>(state.range(0));
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        std::vector<float> vector;
        for (int i = 0; i < count; ++i)
            vector.push_back(static_cast<float>(i));
        benchmark::DoNotOptimize(vector.data());
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
}

BENCHMARK(BlockResizeDynamicVector)->Name("vector_block_resize/TDynamicVector")->Arg(256)->Arg(4096);
BENCHMARK(BlockResizeStdVector)->Name("vector_block_resize/std::vector")->Arg(256)->Arg(4096);

BENCHMARK(AddDynamicVector<CFloatVector>)->Name("vector_add/TDynamicVector(step)")->Arg(16)->Arg(256);
BENCHMARK(AddDynamicVector<CExpFloatVector>)->Name("vector_add/TDynamicVector(exp)")->Arg(16)->Arg(256);
BENCHMARK(AddStdVector)->Name("vector_add/std::vector")->Arg(16)->Arg(256);

} // namespace
