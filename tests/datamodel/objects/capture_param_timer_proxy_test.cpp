/*
 * Tests the timer proxies, which stand between a source parameter and its listeners. Changes and
 * gestures of the source are noted as they happen and handed over as events by the next timer
 * tick, while writes and gestures made through the proxy go straight to the source, are announced
 * at once and must not be repeated by the tick. The tests tick by hand and compare the logged
 * events as text such as "B V", in order of delivery. Two tests use real threads to check that
 * noting a change neither allocates nor waits for a running tick.
 */
#include "datamodel/objects/capture_param_timer_proxy.h"

#include <atomic>
#include <climits>
#include <cstddef>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "datamodel/objects/capture_param.h"
#include "datamodel/objects/mt_capture_objects.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Orrin::Testing::CActionListener;
using Orrin::Testing::CChangeCounter;
using Orrin::Testing::CEventLog;
using Orrin::Testing::CManualTimerProvider;
using Orrin::Testing::WaitUntil;

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A source parameter (range 0 to 10) that can also change without telling,
// to a value it would never store (a NaN), and announce a change at will.
class CScriptedParam : public CCaptureParam
{
public:
    CScriptedParam() { GetWritableInfo().SetMax(10); }

    using CCaptureParam::GetValueSetEvent;
    // Changes what GetValue reads without raising an event. It cannot be undone: m_forced is never
    // reset, so a later SetValue no longer shows.
    void Force(double value)
    {
        m_forced = true;
        m_forcedValue = value;
    }
    // Raises the value-changed event without a write, whatever value is stored.
    void Announce() { GetValueHolder().NotifyValueChanged(); }

protected:
    double GetStoredValue() const override { return m_forced ? m_forcedValue : CCaptureParam::GetStoredValue(); }

private:
    bool m_forced = false;
    double m_forcedValue = 0;
};

class CTimerProxyTest : public testing::Test
{
protected:
    CTimerProxyTest()
    {
        // Set before the proxy exists, so 0.5 is the value it starts with and not a change waiting
        // for the first tick.
        source.SetValue(0.5);
        proxy = std::make_unique<CCaptureParamTimerProxy>(source, &timer);
        log.Watch(proxy->GetBeginCaptureEvent(), "B");
        log.Watch(proxy->GetValueChangedEvent(), "V");
        log.Watch(proxy->GetEndCaptureEvent(), "E");
    }

    // One tick of the timer; the events it fired.
    std::string Tick()
    {
        timer.Tick();
        return log.Take();
    }

    CScriptedParam source;
    CManualTimerProvider timer;
    // Declared after the source and the timer, so it is destroyed before them and can still detach
    // from both.
    std::unique_ptr<CCaptureParamTimerProxy> proxy;
    CEventLog log; // goes before the proxy it watches
};

TEST_F(CTimerProxyTest, ATickHandsOverBeginCaptureThenValueThenEndCapture)
{
    source.BeginCapture();
    source.SetValue(1);
    EXPECT_EQ(log.Take(), "");
    EXPECT_EQ(Tick(), "B V");
    EXPECT_TRUE(proxy->IsCapturing());
    EXPECT_EQ(proxy->GetValue(), 1);

    source.SetValue(2);
    source.EndCapture();
    // The value comes before the end, so listeners receive the last value while the gesture is
    // still open.
    EXPECT_EQ(Tick(), "V E");
    EXPECT_FALSE(proxy->IsCapturing());

    // A whole gesture between two ticks leaves only its value.
    source.BeginCapture();
    source.SetValue(3);
    source.EndCapture();
    // The source is outside a gesture at this tick just as at the last one, so neither B nor E is
    // due.
    EXPECT_EQ(Tick(), "V");
    EXPECT_EQ(Tick(), "");
}

TEST_F(CTimerProxyTest, AGestureEndedThroughTheProxyDuringATickEndsOnce)
{
    // Calls back into the proxy from within the tick. That call announces the end itself, so the
    // tick must not add another E when it gets past the value.
    CActionListener endOnValue([&] { proxy->EndCapture(); });
    proxy->GetValueChangedEvent().AddListener(&endOnValue);
    source.BeginCapture();
    source.SetValue(1);

    EXPECT_EQ(Tick(), "B V E");
    EXPECT_FALSE(source.IsCapturing());
    EXPECT_EQ(Tick(), "");
    proxy->GetValueChangedEvent().RemoveListener(&endOnValue);
}

TEST_F(CTimerProxyTest, PollingDecidesWhatCountsAsAChange)
{
    // Each change runs on a source whose proxy has cached 0.5, and the two strings are the events
    // expected from the next tick. Without polling the announcement alone decides, even if the
    // value is back at 0.5. With polling the values are compared, so a silent change to 0.9 is
    // found and a return to 0.5 is not an event.
    struct SCase
    {
        const char* scenario;
        std::function<void(CScriptedParam&)> change;
        const char* withoutPolling;
        const char* withPolling;
    };
    const SCase cases[] = {
        {"announced, then back to the cached value",
         [](CScriptedParam& s) {
             s.SetValue(0.7);
             s.SetValue(0.5);
         },
         "V", ""},
        {"changed without announcing", [](CScriptedParam& s) { s.Force(0.9); }, "", "V"},
        {"announced a NaN",
         [](CScriptedParam& s) {
             // A NaN is unequal to everything, itself included, so a plain comparison would see a
             // change on each polling tick.
             s.Force(kNaN);
             s.Announce();
         },
         "V", ""},
        {"nothing", [](CScriptedParam&) {}, "", ""},
    };
    for (const SCase& c : cases)
        for (bool polling : {false, true})
        {
            SCOPED_TRACE(testing::Message() << c.scenario << (polling ? ", polling" : ""));
            // A fresh source for each run, because a forced value cannot be taken back.
            CScriptedParam scripted;
            scripted.SetValue(0.5);
            CConstCaptureParamTimerProxy timed(scripted, &timer);
            timed.SetPolling(polling);
            CEventLog events;
            events.Watch(timed.GetValueChangedEvent(), "V");

            c.change(scripted);
            timer.Tick();
            EXPECT_EQ(events.Take(), polling ? c.withPolling : c.withoutPolling);
            // A second tick stays silent: a change is handed over once, also when polling finds
            // it.
            timer.Tick();
            EXPECT_EQ(events.Take(), "");
        }
}

TEST_F(CTimerProxyTest, WhileHeldBackTheProxyShowsTheLastHandedOverValue)
{
    struct SCase
    {
        const char* name;
        std::function<void(CCaptureParamTimerProxy&, bool)> holdBack;
    };
    const SCase cases[] = {
        {"paused", [](CCaptureParamTimerProxy& p, bool hold) { p.SetPaused(hold); }},
        {"updates disabled", [](CCaptureParamTimerProxy& p, bool hold) { p.EnableUpdate(!hold); }},
    };
    // Counts on across both cases, so each round writes a value the proxy does not hold yet: 2,
    // then 3.
    double value = 1;
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.holdBack(*proxy, true);
        const double shown = proxy->GetValue();
        source.BeginCapture();
        source.SetValue(++value);
        EXPECT_EQ(Tick(), "");
        EXPECT_EQ(proxy->GetValue(), shown);
        EXPECT_FALSE(proxy->IsCapturing());
        // The text comes from the source, which already has the new value.
        const std::unique_ptr<char[]> text(proxy->GetValueAsText());
        EXPECT_EQ(std::stod(text.get()), value);

        c.holdBack(*proxy, false);
        // What piled up while held back arrives in one tick, in the usual order. None of it is
        // lost.
        EXPECT_EQ(Tick(), "B V");
        EXPECT_EQ(proxy->GetValue(), value);
        source.EndCapture();
        EXPECT_EQ(Tick(), "E");
    }
    EXPECT_FALSE(proxy->IsPaused());
}

TEST_F(CTimerProxyTest, TheRefreshTimeReplacesTheTimer)
{
    EXPECT_EQ(timer.GetPeriod(), 50);
    EXPECT_EQ(proxy->GetRefreshTime(), 50u);

    proxy->SetRefreshTime(20);
    EXPECT_EQ(timer.GetPeriod(), 20);
    EXPECT_EQ(proxy->GetRefreshTime(), 20u);

    // A zero period would make the provider spin.
    proxy->SetRefreshTime(0);
    // A period of 0 is raised to 1, and the getter reports the 1 as well.
    EXPECT_EQ(timer.GetPeriod(), 1);
    EXPECT_EQ(proxy->GetRefreshTime(), 1u);

    // Beyond the int range the period saturates rather than turn negative.
    for (unsigned milliseconds : {0x80000000u, 0xFFFFFFFFu})
    {
        proxy->SetRefreshTime(milliseconds);
        EXPECT_EQ(timer.GetPeriod(), INT_MAX) << milliseconds;
    }

    source.SetValue(3);
    // A single V shows that the last of the replaced timers still drives the proxy.
    EXPECT_EQ(Tick(), "V");
}

TEST_F(CTimerProxyTest, DestroyingTheProxyLeavesNothingOnTheSourceOrTheTimer)
{
    // The log listens to the proxy's events, so it has to let go of them before the proxy is
    // destroyed.
    log = CEventLog();
    proxy.reset();
    EXPECT_EQ(timer.GetPeriod(), -1);
    // The listener count is available on the concrete provider class only, hence the cast below.
    for (Core::IEventProvider* event :
         {&source.GetValueChangedEvent(), &source.GetBeginCaptureEvent(), &source.GetEndCaptureEvent()})
        EXPECT_EQ(static_cast<Core::CEventProvider*>(event)->GetListenerCount(), 0);
    // A listener or timer left behind would now call into the destroyed proxy.
    source.SetValue(4);
    timer.Tick();
}

TEST_F(CTimerProxyTest, WritesPassStraightToTheSourceAndAbsorbItsAnnouncement)
{
    // Counts writes that reach the source, including those that leave its value as it was.
    CChangeCounter writes(source.GetValueSetEvent());

    // The cached value again: the source gets the call, nobody hears of it.
    proxy->SetValue(0.5);
    EXPECT_EQ(writes.count, 1);
    EXPECT_EQ(log.Take(), "");

    proxy->SetValue(4);
    EXPECT_EQ(log.Take(), "V");
    EXPECT_EQ(source.GetValue(), 4);
    // The source announced the 4 to the proxy too. The write has already dealt with that, so the
    // tick has nothing to add.
    EXPECT_EQ(Tick(), "");

    // A change of the source still to be handed over makes even the cached
    // value an event, once.
    source.SetValue(6);
    proxy->SetValue(4);
    EXPECT_EQ(log.Take(), "V");
    EXPECT_EQ(Tick(), "");

    // The cache holds what the source kept.
    proxy->SetValue(12);
    EXPECT_EQ(proxy->GetValue(), 10);
    proxy->SetValue(kNaN);
    EXPECT_EQ(proxy->GetValue(), 10);
    // One event for both writes: 12 was stored as 10, and the NaN left the source at 10.
    EXPECT_EQ(log.Take(), "V");

    proxy->SetValueFromText("3");
    EXPECT_EQ(log.Take(), "V");
    EXPECT_EQ(proxy->GetValue(), 3);
}

TEST_F(CTimerProxyTest, GesturesThroughTheProxyAreAnnouncedAtOnceAndNotAgainByTheTick)
{
    proxy->BeginCapture();
    EXPECT_TRUE(source.IsCapturing());
    EXPECT_EQ(log.Take(), "B");
    EXPECT_EQ(Tick(), "");
    // The gesture is already open, so this begin is not announced. Begins are not counted up
    // either: the single EndCapture closes the gesture.
    proxy->BeginCapture();
    proxy->EndCapture();
    EXPECT_FALSE(source.IsCapturing());
    EXPECT_EQ(log.Take(), "E");
    EXPECT_EQ(Tick(), "");
}

// The listeners run on the source's thread, the audio thread as a rule: the
// whole path of a source's change, from the source's write to the proxy's
// noting it, allocates nothing there.
TEST(CCaptureParamTimerProxy, NotingASourceChangeAllocatesNothing)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting uses the sanitizer allocator hooks";
    System::CCriticalSection lock;
    CMTCaptureParam source(&lock);
    // Wide enough for the values 1 to 100, so none of the writes is clamped to an earlier value.
    source.GetWritableInfo().SetMax(1000);
    CManualTimerProvider timer;
    CConstCaptureParamTimerProxy proxy(source, &timer);

    // Starts at 1 so that the check below fails if the thread never stores its count.
    std::size_t allocations = 1;
    std::thread audio([&] {
        // Created inside the thread, so the allocations for starting the thread stay out of the
        // count.
        Testing::CAllocationCount counting;
        for (int i = 1; i <= 100; ++i)
        {
            source.BeginCapture();
            source.SetValue(i);
            source.EndCapture();
        }
        allocations = counting.Stop();
    });
    audio.join();

    EXPECT_EQ(allocations, 0u);
    CChangeCounter changed(proxy.GetValueChangedEvent());
    timer.Tick();
    // A hundred gestures and writes between two ticks collapse into one event with the last value.
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(proxy.GetValue(), 100);
}

// The tick holds the proxy's lock while its listeners run; the source's
// thread must get its changes noted meanwhile, so the listeners cannot take
// that lock.
TEST(CCaptureParamTimerProxy, NotingASourceChangeDoesNotWaitForATickInProgress)
{
    System::CCriticalSection lock;
    CMTCaptureParam source(&lock);
    source.GetWritableInfo().SetMax(10);
    CManualTimerProvider timer;
    CConstCaptureParamTimerProxy proxy(source, &timer);

    std::atomic<bool> inTick{false};
    std::atomic<bool> released{false};
    // Not atomic, unlike the flags above: the timer thread writes it, and it is read here only
    // after the join.
    bool releasedInTime = false;
    int ticks = 0;
    CActionListener holdTheTick([&] {
        // Only the first tick is held. The second runs on the main thread and passes straight
        // through.
        if (++ticks > 1)
            return;
        inTick.store(true);
        releasedInTime = WaitUntil([&] { return released.load(); });
    });
    proxy.GetValueChangedEvent().AddListener(&holdTheTick);
    // Gives the tick a value to announce; without a V the holding listener would not run.
    source.SetValue(1);
    std::thread timerThread([&] { timer.Tick(); });
    ASSERT_TRUE(WaitUntil([&] { return inTick.load(); }));

    // The tick is still inside its listener during these four calls. If one of them waited for the
    // tick, released would be set too late and releasedInTime would be false.
    source.BeginCapture();
    source.SetValue(2);
    source.EndCapture();
    source.BeginCapture();
    released.store(true);
    timerThread.join();

    EXPECT_TRUE(releasedInTime);
    CEventLog log;
    log.Watch(proxy.GetBeginCaptureEvent(), "B");
    log.Watch(proxy.GetValueChangedEvent(), "V");
    timer.Tick();
    // Changes noted during the first tick are kept for the next one: the gesture is open again and
    // the value is 2.
    EXPECT_EQ(log.Take(), "B V");
    EXPECT_EQ(proxy.GetValue(), 2);
    // The listener is destroyed before the proxy, so it must be removed first.
    proxy.GetValueChangedEvent().RemoveListener(&holdTheTick);
}

} // namespace
} // namespace Orrin::DataModel::Objects
