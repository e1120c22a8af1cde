// The round trip of CSingleThreadInvoker::Invoke with an empty command
// against a plain condition-variable ping-pong between two threads, the least
// any hand-over to a waiting thread costs. The filter's audio thread makes
// one such round trip per block, so besides the mean the tail matters: each
// round trip is timed on its own and the median and the 99th percentile are
// reported (counters median_ns and p99_ns, compared to the baseline's in the
// ratio table). Both threads run at the system's default priority.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "core/command.h"
#include "core/system/single_thread_invoker.h"

namespace {

using Orrin::Bench::CAllocationMeter;
using Orrin::Bench::MarkBaseline;
using Clock = std::chrono::steady_clock;

class CEmptyCommand : public Orrin::Core::ICommand
{
public:
    void Execute() override { benchmark::ClobberMemory(); }
};

// Times every round trip into room reserved before the loop, so the timing
// allocates nothing, then reports the median and the 99th percentile.
class CRoundTrips
{
public:
    explicit CRoundTrips(benchmark::State& state) { m_nanoseconds.reserve(static_cast<size_t>(state.max_iterations)); }

    template <typename RoundTrip>
    void Time(RoundTrip roundTrip)
    {
        const Clock::time_point start = Clock::now();
        roundTrip();
        m_nanoseconds.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start).count());
    }

    void Report(benchmark::State& state)
    {
        if (m_nanoseconds.empty())
            return;
        state.counters["median_ns"] = Percentile(0.5);
        state.counters["p99_ns"] = Percentile(0.99);
    }

private:
    double Percentile(double fraction)
    {
        const size_t index = std::min(m_nanoseconds.size() - 1, static_cast<size_t>(fraction * m_nanoseconds.size()));
        std::nth_element(m_nanoseconds.begin(), m_nanoseconds.begin() + static_cast<std::ptrdiff_t>(index),
                         m_nanoseconds.end());
        return static_cast<double>(m_nanoseconds[index]);
    }

    std::vector<std::int64_t> m_nanoseconds;
};

void InvokeSingleThreadInvoker(benchmark::State& state)
{
    Orrin::System::CSingleThreadInvoker invoker(-1.0f);
    CEmptyCommand command;
    invoker.Invoke(&command, false); // the thread is up and idle
    CRoundTrips roundTrips(state);
    CAllocationMeter allocations;
    for (auto _ : state)
        roundTrips.Time([&] { invoker.Invoke(&command, false); });
    allocations.Report(state);
    roundTrips.Report(state);
}

// A worker that waits for a posted flag, runs the command and raises a done
// flag, both under one mutex with a condition variable each.
class CConditionPingPong
{
public:
    CConditionPingPong() : m_worker([this] { Serve(); }) {}
    ~CConditionPingPong()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_running = false;
        }
        m_toWorker.notify_one();
        m_worker.join();
    }

    void RoundTrip(Orrin::Core::ICommand& command)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_command = &command;
        }
        m_toWorker.notify_one();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_toClient.wait(lock, [this] { return m_done; });
        m_done = false;
    }

private:
    void Serve()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;)
        {
            m_toWorker.wait(lock, [this] { return m_command || !m_running; });
            if (!m_command)
                return;
            Orrin::Core::ICommand* command = m_command;
            m_command = nullptr;
            lock.unlock();
            command->Execute();
            lock.lock();
            m_done = true;
            m_toClient.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_toWorker;
    std::condition_variable m_toClient;
    Orrin::Core::ICommand* m_command = nullptr;
    bool m_done = false;
    bool m_running = true;
    std::thread m_worker;
};

void InvokeConditionVariable(benchmark::State& state)
{
    MarkBaseline(state);
    CConditionPingPong pingPong;
    CEmptyCommand command;
    pingPong.RoundTrip(command);
    CRoundTrips roundTrips(state);
    CAllocationMeter allocations;
    for (auto _ : state)
        roundTrips.Time([&] { pingPong.RoundTrip(command); });
    allocations.Report(state);
    roundTrips.Report(state);
}

BENCHMARK(InvokeSingleThreadInvoker)->Name("invoke_round_trip/CSingleThreadInvoker")->UseRealTime();
BENCHMARK(InvokeConditionVariable)->Name("invoke_round_trip/condition_variable")->UseRealTime();

} // namespace
