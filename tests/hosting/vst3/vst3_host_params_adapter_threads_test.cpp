// Hosted VST 3 parameters used from several threads at once: the model sets
// values on a worker thread while the update thread flushes them, and the
// plug-in edits and gestures on a thread of its own, with listeners coming
// and going. Run under ThreadSanitizer.
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "hosting/vst3/vst3_component_handler.h"
#include "tests/hosting/vst3/vst3_test_fakes.h"

using namespace VST3Fakes;
using Orrin::Audio::VST3Host::CVST3ComponentHandler;
using Orrin::Audio::VST3Host::CVST3HostParamsAdapter;

// One thread per role, all sharing the same adapter: the model sets values, the plug-in thread
// edits through the handler, a third attaches and detaches listeners, and this thread plays the
// update thread.
TEST(VST3HostParamsAdapterThreads, ValuesFromAWorkerReachTheControllerOnlyOnTheUpdateThreadAndTheLastOneWins)
{
    CFakeController controller;
    for (int i = 0; i < 4; ++i)
    {
        CFakeParam p;
        p.id = i;
        p.min = 0.0;
        // A range other than 0 to 1 makes plain and normalized values differ: the model's last
        // 123.0 must arrive at the controller as 123 / 1000 = 0.123.
        p.max = 1000.0;
        controller.params.push_back(p);
    }
    CFakeNotifier notifier;
    CVST3HostParamsAdapter params(&controller);
    params.SetUpdateNotifier(&notifier);
    auto* handler = new CVST3ComponentHandler(&params);

    constexpr int kSteps = 2000;
    // Set by the plug-in thread alone, so the model may still be running when the flush loop below
    // ends.
    std::atomic<bool> done{false};
    std::atomic<int> changes{0};
    CNotifyCounter counter(params.GetAdapter(0).GetValueChangedEvent());

    std::thread model([&] {
        for (int step = 1; step <= kSteps; ++step)
        {
            params.GetAdapter(0).SetValue(step % 1000);
            params.GetAdapter(1).SetValueQuietly(step % 7);
        }
        // Neither value comes up in the loop, where parameter 0 stays below 1000 in whole steps
        // that do reach 123 but end at 2000 % 1000 = 0, and parameter 1 stays below 7. A stale
        // value left behind at the end would therefore show.
        params.GetAdapter(0).SetValue(123.0);
        params.GetAdapter(1).SetValueQuietly(456.0);
    });
    std::thread plugin([&] {
        IComponentHandler* h = handler;
        for (int step = 0; step < kSteps; ++step)
        {
            h->beginEdit(2);
            h->performEdit(2, (step % 10) / 10.0);
            h->endEdit(2);
            h->performEdit(3, 0.5);
        }
        done = true;
    });
    std::thread listeners([&] {
        while (!done)
        {
            // Both counters attach and detach on each pass, while the other thread is raising
            // events on the same parameter.
            CNotifyCounter extra(params.GetAdapter(2).GetValueChangedEvent());
            CNotifyCounter begun(params.GetAdapter(2).GetBeginCaptureEvent());
            changes += extra.count.load();
        }
    });
    while (!done)
        params.FlushPendingValues();
    model.join();
    plugin.join();
    listeners.join();
    // Picks up what the model set after the last pass of the loop. It has to follow the joins, or
    // the final values could still be on their way.
    params.FlushPendingValues();

    // Every value sent to the controller must carry this thread's id, since the flushes are called
    // here and nowhere else.
    for (std::thread::id id : controller.sentThreads)
        EXPECT_EQ(id, std::this_thread::get_id());
    EXPECT_DOUBLE_EQ(controller.Normalized(0), 0.123);
    EXPECT_DOUBLE_EQ(controller.Normalized(1), 0.456);
    EXPECT_DOUBLE_EQ(params.GetNormalizedValue(0), 0.123);
    // The last performEdit has step 1999, and 1999 % 10 = 9 gives 0.9. The model does not touch
    // parameter 2, so this value can only come from the plug-in's edits.
    EXPECT_DOUBLE_EQ(params.GetNormalizedValue(2), 0.9);
    EXPECT_FALSE(params.GetAdapter(2).IsCapturing());
    EXPECT_GT(counter.count, 0);
    EXPECT_GT(notifier.notifications, 0);

    // The handler was built on the adapter, which is a local of this test, so it is cleared and
    // released while the adapter still exists.
    handler->Clear();
    handler->release();
}
