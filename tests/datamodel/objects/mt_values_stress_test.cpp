// Thread-safe values under load: one thread writes, others read only through
// proxies (cross-thread proxies whose owner side is the values' shared lock,
// and a timer proxy ticked on a thread of its own). Meant to run clean under
// ThreadSanitizer as well.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/system/mutex_thread_invoker.h"
#include "datamodel/objects/capture_object_mt_proxy.h"
#include "datamodel/objects/capture_param_timer_proxy.h"
#include "datamodel/objects/mt_capture_objects.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

using Objects::CMTCaptureParam;
using Objects::CMTCaptureString;
using Orrin::Testing::CChangeCounter;
using Orrin::Testing::CManualTimerProvider;
using Orrin::Testing::CQueuedInvoker;

using CConstParamProxy = TConstCaptureObjectMTProxy<IConstCaptureParam, Objects::CParamInfo>;
using CParamProxy = TCaptureObjectMTProxy<ICaptureParam, IConstCaptureParam, Objects::CParamInfo>;
using CConstStringProxy = TConstCaptureObjectMTProxy<IConstCaptureString, Objects::CStringInfo>;

// Serves as the number of writes, the maximum of `level`, so that no write is clamped, and the
// last value the readers and the meter must arrive at.
constexpr int kWrites = 2000;

// Counts reads that went backwards or ended somewhere else than expected, and
// keeps the first of them.
struct SFaults
{
    // Called from four threads at once, so count and first change under the mutex; a good result
    // returns without taking it.
    void Check(bool good, const char* what)
    {
        if (good)
            return;
        std::lock_guard<std::mutex> lock(mutex);
        if (count++ == 0)
            first = what;
    }

    std::mutex mutex;
    int count = 0;
    std::string first;
};

TEST(ThreadSafeValues, AWriterAndReadersThroughProxiesRunTogether)
{
    // The values' lock is the invoker's: the owner side of every proxy.
    System::CMutexThreadInvoker shared;
    // Direct writes by the writer thread and commands that proxies run through `shared` meet at
    // this one lock, so they exclude each other.
    CMTCaptureParam level(&shared.GetLock());
    CMTCaptureString label(&shared.GetLock());
    CMTCaptureParam feedback(&shared.GetLock());
    level.GetWritableInfo().SetMax(kWrites);
    // Reader 0 adds 1 per pass and the number of passes is not fixed, so the range is made very
    // wide.
    feedback.GetWritableInfo().SetMax(1e9);
    CManualTimerProvider timer;
    Objects::CConstCaptureParamTimerProxy meter(level, &timer);
    meter.SetPolling(true);
    std::atomic<bool> writing{true};
    std::atomic<bool> feeding{true};
    SFaults faults;

    // The writer starts once both readers are connected.
    std::atomic<int> connected{0};
    std::thread writer([&] {
        // Without this wait the writes could be over before a reader listens, and its check for at
        // least one level event would fail. A failed wait is recorded, and the writing goes on.
        faults.Check(Orrin::Testing::WaitUntil([&] { return connected.load() == 2; }), "readers never connected");
        for (int i = 1; i <= kWrites; ++i)
        {
            // Gestures open at multiples of 16 and close 15 writes later, for example from 16 to
            // 31. The first close, at 15, finds no gesture open.
            if (i % 16 == 0)
                level.BeginCapture();
            level.SetValue(i);
            label.SetValue(std::to_string(i).c_str());
            if (i % 16 == 15)
                level.EndCapture();
        }
        // 2000 is a multiple of 16, so the last write opened a gesture that the loop does not
        // close. It must end before `writing` turns false, because the readers and the ticker then
        // check that none is open.
        level.EndCapture();
        writing.store(false);
    });

    // Reader 0 also writes `feedback` through its writable proxy; reader 1
    // follows it.
    auto read = [&](int id) {
        // Each reader has its own queue and empties it itself, so its proxies' events arrive on
        // its own thread.
        CQueuedInvoker queue;
        CConstParamProxy levelProxy(level, &queue, &shared);
        CConstStringProxy labelProxy(label, &queue, &shared);
        CParamProxy feedbackProxy(feedback, &queue, &shared);
        CChangeCounter levelChanges(levelProxy.GetValueChangedEvent());
        ++connected;
        double lastLevel = 0;
        long lastLabel = 0;
        double lastFeedback = 0;
        bool more = true;
        while (more)
        {
            // Read at the top, so a full pass still runs after the writer has stopped. Reader 1
            // also stays until reader 0 stops feeding; reader 0 must not wait for that flag, which
            // it clears itself.
            more = writing.load() || (id == 1 && feeding.load());
            queue.RunPending();
            const double value = levelProxy.GetValue();
            faults.Check(value >= lastLevel, "level went back");
            lastLevel = value;
            const char* text = labelProxy.GetValue();
            // The label has no text before the first write, which counts as 0.
            const long number = text ? std::atol(text) : 0;
            faults.Check(number >= lastLabel, "label went back");
            lastLabel = number;
            delete[] levelProxy.GetValueAsText();
            (void)levelProxy.IsCapturing();
            // Reading and adding 1 are two separate steps; nothing is lost because reader 0 is the
            // sole writer of `feedback`.
            if (id == 0)
                feedbackProxy.SetValue(feedbackProxy.GetValue() + 1);
            const double fed = feedbackProxy.GetValue();
            faults.Check(fed >= lastFeedback, "feedback went back");
            lastFeedback = fed;
        }
        if (id == 0)
            feeding.store(false);
        // Takes in what was queued after the last pass, so that the proxies stand at the final
        // state for the checks below.
        queue.RunPending();
        faults.Check(levelProxy.GetValue() == kWrites, "last level");
        faults.Check(labelProxy.GetValue() && std::string(labelProxy.GetValue()) == std::to_string(kWrites),
                     "last label");
        faults.Check(!levelProxy.IsCapturing(), "gesture left open");
        faults.Check(levelChanges.count > 0, "no level event");
    };
    std::thread reader0(read, 0);
    std::thread reader1(read, 1);

    std::thread ticker([&] {
        double last = 0;
        while (writing.load())
        {
            timer.Tick();
            faults.Check(meter.GetValue() >= last, "meter went back");
            last = meter.GetValue();
        }
        // `writing` turns false after the last value and the closing of the gesture, so this one
        // tick must bring both to the meter.
        timer.Tick();
        faults.Check(meter.GetValue() == kWrites, "last meter value");
        faults.Check(!meter.IsCapturing(), "meter gesture left open");
    });

    writer.join();
    reader0.join();
    reader1.join();
    ticker.join();
    // All threads have been joined, so the faults can be read without the mutex.
    EXPECT_EQ(faults.count, 0) << "first: " << faults.first;
    EXPECT_EQ(level.GetValue(), kWrites);
}

} // namespace
} // namespace Orrin::DataModel
