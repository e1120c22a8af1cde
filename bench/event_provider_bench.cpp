// CEventProvider::Notify against a plain loop over function pointers.
//
// A provider may notify on the audio thread, so a pass must not allocate; what
// its safety costs (listeners may remove listeners and re-enter the provider
// during the pass) shows as the ratio to the cheapest possible dispatch.
#include <cstdint>
#include <vector>

#include "bench/bench_support.h"
#include "core/events/event_provider.h"

namespace {

using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;
using Orrin::Core::CEventProvider;
using Orrin::Core::INotify;

std::uint64_t g_calls = 0;

class CCountingListener : public INotify
{
public:
    void Notify() override { ++g_calls; }
};

void CountCall()
{
    ++g_calls;
}

void NotifyEventProvider(benchmark::State& state)
{
    const int listenerCount = static_cast<int>(state.range(0));
    std::vector<CCountingListener> listeners(static_cast<std::size_t>(listenerCount));
    CEventProvider provider;
    for (CCountingListener& listener : listeners)
        provider.AddListener(&listener);
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        provider.Notify();
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
    benchmark::DoNotOptimize(g_calls);
}

void NotifyFunctionPointers(benchmark::State& state)
{
    MarkBaseline(state);
    const int listenerCount = static_cast<int>(state.range(0));
    std::vector<void (*)()> listeners(static_cast<std::size_t>(listenerCount), &CountCall);
    benchmark::DoNotOptimize(listeners.data());
    CAllocationMeter allocations;
    for (auto _ : state)
    {
        for (void (*listener)() : listeners)
            listener();
        benchmark::ClobberMemory();
    }
    allocations.Report(state);
    benchmark::DoNotOptimize(g_calls);
}

// Listeners leaving in the reverse of the order they came (a skin's items
// torn down collection after collection), against leaving in that order: a
// removal that walked the list from its front made the first quadratic.
void RemoveListeners(benchmark::State& state, bool reverse)
{
    const int listenerCount = static_cast<int>(state.range(0));
    std::vector<CCountingListener> listeners(static_cast<std::size_t>(listenerCount));
    for (auto _ : state)
    {
        CEventProvider provider;
        for (CCountingListener& listener : listeners)
            provider.AddListener(&listener);
        for (int i = 0; i < listenerCount; ++i)
            provider.RemoveListener(&listeners[static_cast<std::size_t>(reverse ? listenerCount - 1 - i : i)]);
        benchmark::DoNotOptimize(provider.GetListenerCount());
    }
}

void RemoveListenersInReverse(benchmark::State& state)
{
    RemoveListeners(state, true);
}

void RemoveListenersInOrder(benchmark::State& state)
{
    MarkBaseline(state);
    RemoveListeners(state, false);
}

BENCHMARK(NotifyEventProvider)->Name("event_notify/CEventProvider")->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(RemoveListenersInReverse)->Name("event_remove/reverse")->Arg(4096);
BENCHMARK(RemoveListenersInOrder)->Name("event_remove/in_order")->Arg(4096);
BENCHMARK(NotifyFunctionPointers)->Name("event_notify/function_pointers")->Arg(1)->Arg(8)->Arg(64);

} // namespace
