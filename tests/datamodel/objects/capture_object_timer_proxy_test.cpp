/*
 * Exercises a proxy between a capture object's factory and its listeners: the factory's events are
 * merely noted when they fire, and a timer tick later turns them into the proxy's own begin, value
 * and end events. Reads answer from a copy the proxy keeps until a newer value is delivered, while
 * writes and gestures made through the proxy go on to the factory and are announced within the
 * call. The timer is ticked by hand, so a test decides exactly when delivery happens, and the fake
 * factory counts the copies it gives out. Further tests put a writer thread against the ticks.
 */
#include "datamodel/objects/capture_object_timer_proxy.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/fake_capture_object_factory.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::DataModel {
namespace {

using Objects::IConstStringInfo;
using Testing::CActionListener;
using Testing::CEventLog;
using Testing::CManualTimerProvider;
using Testing::WaitUntil;

using CStringFactory = Testing::TFakeCaptureObjectFactory<const char*, IConstStringInfo, Objects::CStringInfo>;
using CStringProxy = TCaptureObjectTimerProxy<const char*, IConstStringInfo>;
using CConstStringProxy = TConstCaptureObjectTimerProxy<const char*, IConstStringInfo>;

// Makes a null text comparable. The result is a copy, so it stays valid after the proxy drops the
// text it was read from.
std::string Show(const char* text)
{
    return text ? text : "<null>";
}

// The factory gets its value before the proxy is made, so no change is pending when a test begins
// and the first tick delivers just what the test itself caused.
class CObjectTimerProxyTest : public testing::Test
{
protected:
    CObjectTimerProxyTest()
    {
        factory.SetValue("first");
        proxy = std::make_unique<CStringProxy>(factory, &timer);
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

    // Members are destroyed in reverse order, so the proxy can still detach from the timer and the
    // factory when its turn comes.
    CStringFactory factory;
    CManualTimerProvider timer;
    std::unique_ptr<CStringProxy> proxy;
    CEventLog log; // goes before the proxy it watches
};

TEST_F(CObjectTimerProxyTest, ChangesBetweenTwoTicksGiveOneEventAndReadsAreCached)
{
    EXPECT_EQ(Show(proxy->GetValue()), "first");
    EXPECT_EQ(Show(proxy->GetValue()), "first");
    EXPECT_EQ(factory.copies, 1) << "the second read answers the cached copy";

    // Two writes within one interval collapse into a single event, and "second" is never fetched:
    // the copy count goes from 1 to 2 for "third" alone.
    factory.SetValue("second");
    factory.SetValue("third");
    EXPECT_EQ(log.Take(), "") << "nothing fires on the writer's side";
    EXPECT_EQ(Show(proxy->GetValue()), "first") << "the copy stays until the change is delivered";
    EXPECT_EQ(Tick(), "V");
    EXPECT_EQ(Tick(), "");
    EXPECT_EQ(Show(proxy->GetValue()), "third");
    EXPECT_EQ(Show(proxy->GetValue()), "third");
    EXPECT_EQ(factory.copies, 2);

    // The texts come from the factory, which may be ahead of the proxy.
    factory.SetValue("fourth");
    const std::unique_ptr<char[]> text(proxy->GetValueAsText());
    EXPECT_EQ(Show(text.get()), "fourth");
    // The infos are handed through by reference, so the addresses must match, not just the
    // contents.
    EXPECT_EQ(&proxy->GetInfo(), &factory.GetInfo());
    EXPECT_EQ(&proxy->GetObjectInfo(), &factory.GetObjectInfo());
}

TEST_F(CObjectTimerProxyTest, ATickHandsOverBeginCaptureThenValueThenEndCapture)
{
    factory.BeginCapture();
    factory.SetValue("a");
    // The begin comes first, so a listener knows that a gesture is open when its value arrives.
    EXPECT_EQ(Tick(), "B V");
    EXPECT_TRUE(proxy->IsCapturing());

    factory.SetValue("b");
    factory.EndCapture();
    // Here the value comes before the end, so the last value of a gesture still falls inside it.
    EXPECT_EQ(Tick(), "V E");
    EXPECT_FALSE(proxy->IsCapturing());

    // A gesture opened and closed between two ticks leaves only its value.
    factory.BeginCapture();
    factory.SetValue("c");
    factory.EndCapture();
    // The factory is closed at this tick just as it was at the last one, so neither a begin nor an
    // end is due, but the noted change is.
    EXPECT_EQ(Tick(), "V");
    EXPECT_EQ(Tick(), "");
}

TEST_F(CObjectTimerProxyTest, ProxiesMadeDuringAGestureShowItAtOnce)
{
    factory.BeginCapture();
    // The begin event fired before this proxy existed, so the open gesture has to be taken from
    // the factory's state during construction.
    CConstStringProxy late(factory, &timer);
    EXPECT_TRUE(late.IsCapturing());
    CEventLog lateLog;
    lateLog.Watch(late.GetBeginCaptureEvent(), "B");
    lateLog.Watch(late.GetEndCaptureEvent(), "E");
    timer.Tick();
    // A gesture visible from the start gets no late begin, although its end is announced as usual.
    EXPECT_EQ(lateLog.Take(), "");
    factory.EndCapture();
    timer.Tick();
    EXPECT_EQ(lateLog.Take(), "E");
}

TEST_F(CObjectTimerProxyTest, WhilePausedTicksDoNothingAndTheFirstTickAfterDelivers)
{
    EXPECT_EQ(Show(proxy->GetValue()), "first");
    proxy->SetPaused(true);
    EXPECT_TRUE(proxy->IsPaused());
    factory.BeginCapture();
    factory.SetValue("paused");
    EXPECT_EQ(Tick(), "");
    // A pause holds back the capture state together with the value; holding updates, tested next,
    // holds back the value alone.
    EXPECT_FALSE(proxy->IsCapturing());
    EXPECT_EQ(Show(proxy->GetValue()), "first");

    proxy->SetPaused(false);
    // What was noted during the pause is kept, so a single tick catches up on both.
    EXPECT_EQ(Tick(), "B V");
    EXPECT_EQ(Show(proxy->GetValue()), "paused");
}

TEST_F(CObjectTimerProxyTest, WithUpdatesHeldTicksMoveOnlyTheCaptureState)
{
    EXPECT_EQ(Show(proxy->GetValue()), "first");
    proxy->EnableUpdate(false);
    factory.BeginCapture();
    factory.SetValue("held");
    EXPECT_EQ(Tick(), "B");
    EXPECT_TRUE(proxy->IsCapturing());
    EXPECT_EQ(Show(proxy->GetValue()), "first");
    EXPECT_EQ(factory.copies, 1);
    // Even an explicit update announces nothing while updates are held. The pending change is not
    // lost by it: the tick after enabling still delivers "V".
    proxy->UpdateValue();
    EXPECT_EQ(log.Take(), "");

    proxy->EnableUpdate(true);
    factory.EndCapture();
    EXPECT_EQ(Tick(), "V E");
    EXPECT_EQ(Show(proxy->GetValue()), "held");
}

TEST_F(CObjectTimerProxyTest, AWriteThroughTheProxyIsAnnouncedBeforeItReturnsAndNotAgain)
{
    // Reads the proxy from inside the notification, so the new copy must be in place before the
    // event fires.
    CActionListener readOnChange([&] { EXPECT_EQ(Show(proxy->GetValue()), "written"); });
    proxy->GetValueChangedEvent().AddListener(&readOnChange);
    proxy->SetValue("written");
    EXPECT_EQ(log.Take(), "V");
    EXPECT_EQ(Show(std::unique_ptr<char[]>(factory.GetValueAsText()).get()), "written");
    // Nothing was read before the write, so a count of 1 leaves room for a single fetch, shared by
    // the write and the listener.
    EXPECT_EQ(factory.copies, 1) << "the listener read the copy the write fetched";
    // The write also made the factory raise its own event, which must not come back as a second
    // announcement.
    EXPECT_EQ(Tick(), "");
    // This listener expects "written" at every change, so it has to go before the next write
    // stores another text.
    proxy->GetValueChangedEvent().RemoveListener(&readOnChange);

    proxy->SetValueFromText("from text");
    EXPECT_EQ(log.Take(), "V");
    EXPECT_EQ(Show(proxy->GetValue()), "from text");
    EXPECT_EQ(Tick(), "");
}

// Another thread's write that lands while the proxy fetches its copy after a
// write must still reach the proxy at the next tick.
TEST_F(CObjectTimerProxyTest, AChangeMadeWhileAWriteFetchesItsCopyIsDeliveredNextTick)
{
    // The hook runs as the copy is made and so places a foreign write in exactly that gap, without
    // a second thread or any timing.
    factory.afterCopy = [&] { factory.SetValue("other thread"); };
    proxy->SetValue("mine");
    EXPECT_EQ(log.Take(), "V");
    // The proxy shows what it fetched although the factory is already ahead. The note made during
    // the fetch has to survive the write's own announcement, or the next tick would be silent and
    // "mine" would stay.
    EXPECT_EQ(Show(proxy->GetValue()), "mine");
    EXPECT_EQ(Tick(), "V");
    EXPECT_EQ(Show(proxy->GetValue()), "other thread");
}

TEST_F(CObjectTimerProxyTest, GesturesThroughTheProxyAreAnnouncedOnceAtOnce)
{
    proxy->BeginCapture();
    // Finds the gesture open already, so it adds neither an event nor a level, and one end is
    // enough to close it.
    proxy->BeginCapture();
    EXPECT_TRUE(factory.IsCapturing());
    EXPECT_EQ(log.Take(), "B");
    // The proxy already shows the state the factory has, so the tick has nothing to hand over.
    EXPECT_EQ(Tick(), "");
    proxy->EndCapture();
    EXPECT_FALSE(factory.IsCapturing());
    EXPECT_EQ(log.Take(), "E");
    // Tick returns all that was logged since the last look, so the empty result below covers this
    // surplus end as well.
    proxy->EndCapture();
    EXPECT_EQ(Tick(), "");
}

TEST_F(CObjectTimerProxyTest, TheRefreshTimeReplacesTheTimer)
{
    EXPECT_EQ(timer.GetPeriod(), 50);
    EXPECT_EQ(proxy->GetRefreshTime(), 50u);
    proxy->SetRefreshTime(200);
    EXPECT_EQ(timer.GetPeriod(), 200);
    EXPECT_EQ(proxy->GetRefreshTime(), 200u);
    // A zero period would make the provider spin.
    proxy->SetRefreshTime(0);
    // Zero is raised to 1, and the getter reports the period in use, not the one asked for.
    EXPECT_EQ(timer.GetPeriod(), 1);
    EXPECT_EQ(proxy->GetRefreshTime(), 1u);
    // After two replacements of the timer its ticks must still reach the proxy.
    factory.SetValue("still ticking");
    EXPECT_EQ(Tick(), "V");
}

TEST_F(CObjectTimerProxyTest, DestroyingTheProxyLeavesNothingOnTheFactoryOrTheTimer)
{
    // The log has to let go of the events before the proxy that owns them is destroyed; assigning
    // an empty log does that.
    log = CEventLog();
    proxy.reset();
    // The manual provider reports -1 once the proxy has given up its timer.
    EXPECT_EQ(timer.GetPeriod(), -1);
    for (Core::IEventProvider* event :
         {&factory.GetValueChangedEvent(), &factory.GetBeginCaptureEvent(), &factory.GetEndCaptureEvent()})
        EXPECT_EQ(static_cast<Core::CEventProvider*>(event)->GetListenerCount(), 0);
    // A listener or timer callback left behind would now be called on a destroyed proxy.
    factory.SetValue("after");
    timer.Tick();
}

// A value of custom properties that carries a number, so that two values
// can be told apart.
class CNumberValue : public Objects::IDynamicPropertyValue
{
public:
    explicit CNumberValue(int number) : number(number) {}
    const void* GetConstMember(const char*) const override { return nullptr; }
    void* GetMember(const char*) override { return nullptr; }
    // The clone has another address but the same number, which lets the test below tell a copy
    // from the given value and still recognise it.
    IDynamicPropertyValue* Clone() const override { return new CNumberValue(number); }
    // The pointer cast gives null for another type, so such a value is unequal whatever it holds.
    bool IsEqual(const IDynamicPropertyValue& other) const override
    {
        const auto* value = dynamic_cast<const CNumberValue*>(&other);
        return value && value->number == number;
    }
    const char* GetTypeGUID() const override { return "{0D4C2B1A-3E5F-4a6b-8c7d-9E0F1A2B3C4D}"; }
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }

    int number;
};

// What differs between the four kinds in the test below: values told apart
// by Tell, and where a value lives.
struct SStringKind
{
    using T = const char*;
    using IInfo = IConstStringInfo;
    using CInfo = Objects::CStringInfo;
    // Owns the text that Get points into, so the pointer is good only as long as this object
    // lives.
    struct SValue
    {
        explicit SValue(int n) : text(std::to_string(n)) {}
        T Get() const { return text.c_str(); }
        std::string text;
    };
    // std::stoi throws when the text holds no number, so a wrong text cannot pass as a value.
    static int Tell(T value) { return std::stoi(value); }
    // A string is passed as a pointer, which is its place already; the other kinds are passed by
    // reference and take the address.
    static const void* Where(T value) { return value; }
};

struct SCurveKind
{
    using T = const Math::IFunction&;
    using IInfo = Objects::IConstCurveInfo;
    using CInfo = Objects::CCurveInfo;
    struct SValue
    {
        explicit SValue(int n) : function(n, &alive) {}
        T Get() const { return function; }
        Testing::CCountedFunction function;
    };
    // Gets back the number the value was made with by evaluating the function at 1.0.
    static int Tell(T value) { return static_cast<int>(value.GetValue(1.0)); }
    static const void* Where(T value) { return &value; }
    // The counted function needs a counter that outlives it, which a static member does. Its count
    // is not checked here; the test of deleted copies uses a counter of its own.
    static inline int alive = 0;
};

struct SSurfaceKind
{
    using T = const Math::IBinaryFunction&;
    using IInfo = Objects::IConstSurfaceInfo;
    using CInfo = Objects::CSurfaceInfo;
    struct SValue
    {
        explicit SValue(int n) : surface(n, &alive) {}
        T Get() const { return surface; }
        Testing::CCountedSurface surface;
    };
    static int Tell(T value) { return static_cast<int>(value.GetValue(0.0, 0.0)); }
    static const void* Where(T value) { return &value; }
    static inline int alive = 0;
};

struct SPropertyKind
{
    using T = const Objects::IDynamicPropertyValue&;
    using IInfo = Objects::IConstCustomPropertyInfo;
    using CInfo = Objects::CCustomPropertyInfo;
    struct SValue
    {
        explicit SValue(int n) : value(n) {}
        T Get() const { return value; }
        CNumberValue value;
    };
    // Casting the reference throws std::bad_cast if the copy is not a CNumberValue, so a copy that
    // lost its concrete type fails the test.
    static int Tell(T value) { return dynamic_cast<const CNumberValue&>(value).number; }
    static const void* Where(T value) { return &value; }
};

// The fixture is empty because the traits supply all that differs; the test body is compiled and
// run once for each entry in Kinds.
template <typename Kind>
class CEveryKindTest : public testing::Test
{
};

using Kinds = testing::Types<SStringKind, SCurveKind, SSurfaceKind, SPropertyKind>;
TYPED_TEST_SUITE(CEveryKindTest, Kinds);

TYPED_TEST(CEveryKindTest, CachesACopyDeliversChangesAndWritesThrough)
{
    using Kind = TypeParam;
    using T = typename Kind::T;
    Testing::TFakeCaptureObjectFactory<T, typename Kind::IInfo, typename Kind::CInfo> factory;
    CManualTimerProvider timer;
    const typename Kind::SValue one(1), two(2), three(3);
    factory.SetValue(one.Get());
    {
        // The proxy lives in an inner scope so that the timer can be checked after it is gone.
        TCaptureObjectTimerProxy<T, typename Kind::IInfo> proxy(factory, &timer);
        CEventLog log;
        log.Watch(proxy.GetValueChangedEvent(), "V");

        // For the reference kinds this binds to the cached copy itself. A delivered change deletes
        // that copy, so it must not be used after the next tick.
        T first = proxy.GetValue();
        EXPECT_EQ(Kind::Tell(first), 1);
        EXPECT_NE(Kind::Where(first), Kind::Where(one.Get())) << "a copy, never the given value";
        EXPECT_EQ(Kind::Where(proxy.GetValue()), Kind::Where(first)) << "the cached copy";

        factory.SetValue(two.Get());
        timer.Tick();
        EXPECT_EQ(log.Take(), "V");
        EXPECT_EQ(Kind::Tell(proxy.GetValue()), 2);

        proxy.SetValue(three.Get());
        EXPECT_EQ(log.Take(), "V");
        EXPECT_EQ(Kind::Tell(proxy.GetValue()), 3);
        // The three fetches are the first read, the read after the tick and the one made by the
        // write; the remaining reads found the copy in place.
        EXPECT_EQ(factory.copies, 3);
        timer.Tick();
        EXPECT_EQ(log.Take(), "");

        // The other kinds ignore text; the proxy still re-reads and announces.
        proxy.SetValueFromText("4");
        EXPECT_EQ(log.Take(), "V");
    }
    EXPECT_EQ(timer.GetPeriod(), -1);
}

TEST(CObjectTimerProxyCopies, EveryCopyIsDeletedWhenReplacedOrWithTheProxy)
{
    using CCurveFactory =
        Testing::TFakeCaptureObjectFactory<const Math::IFunction&, Objects::IConstCurveInfo, Objects::CCurveInfo>;
    // Declared first, so the counter outlives the objects that report to it.
    int alive = 0;
    const Testing::CCountedFunction original(1, &alive);
    CCurveFactory factory;
    factory.SetValue(original);
    CManualTimerProvider timer;
    {
        TConstCaptureObjectTimerProxy<const Math::IFunction&, Objects::IConstCurveInfo> proxy(factory, &timer);
        proxy.GetValue();
        EXPECT_EQ(alive, 3) << "the original, the factory's clone, the proxy's copy";
        // Raises the change event without a new value, so the factory keeps its clone and a drop
        // in the count can only be the proxy's copy.
        factory.Announce();
        timer.Tick();
        EXPECT_EQ(alive, 2) << "a delivered change drops the copy";
        // The next copy is made by this read, not by the tick that dropped the old one.
        proxy.GetValue();
        EXPECT_EQ(alive, 3);
    }
    EXPECT_EQ(alive, 2);
}

// The factory's events fire on the writer's thread, the audio thread as a
// rule: the proxy's noting them allocates nothing there.
TEST(CObjectTimerProxyThreads, NotingTheFactorysEventsAllocatesNothing)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation counting uses the sanitizer allocator hooks";
    CStringFactory factory;
    CManualTimerProvider timer;
    CConstStringProxy proxy(factory, &timer);

    // Starts at 1 so that the check fails if the writer never stores a count.
    std::size_t allocations = 1;
    std::thread writer([&] {
        // Counting starts inside the thread, which leaves out what starting the thread allocates.
        Testing::CAllocationCount counting;
        for (int i = 0; i < 100; ++i)
        {
            factory.BeginCapture();
            factory.Announce();
            factory.EndCapture();
        }
        allocations = counting.Stop();
    });
    // Joining also makes the plain, non-atomic count readable on this thread.
    writer.join();

    EXPECT_EQ(allocations, 0u);
    CEventLog log;
    log.Watch(proxy.GetValueChangedEvent(), "V");
    log.Watch(proxy.GetBeginCaptureEvent(), "B");
    timer.Tick();
    // A hundred rounds leave one change to deliver, and as the gesture is closed again by now, no
    // begin is shown.
    EXPECT_EQ(log.Take(), "V");
}

// The tick holds the proxy's lock while its listeners run; the writer's
// thread gets its changes noted meanwhile, so the listeners take no lock.
TEST(CObjectTimerProxyThreads, NotingAChangeDoesNotWaitForATickInProgress)
{
    CStringFactory factory;
    CManualTimerProvider timer;
    CConstStringProxy proxy(factory, &timer);

    std::atomic<bool> inTick{false};
    std::atomic<bool> released{false};
    // Set on the timer's thread and read after that thread is joined, so it needs no atomic.
    bool releasedInTime = false;
    int ticks = 0;
    CActionListener holdTheTick([&] {
        // Only the first tick is held; the one at the end of the test passes straight through.
        if (++ticks > 1)
            return;
        inTick.store(true);
        // If noting a change had to wait for this tick, the writer could not be joined until this
        // wait gave up, and the result would be false.
        releasedInTime = WaitUntil([&] { return released.load(); });
    });
    proxy.GetValueChangedEvent().AddListener(&holdTheTick);
    factory.SetValue("one");
    std::thread timerThread([&] { timer.Tick(); });
    // From here on the tick is known to be inside its listener, with the proxy's lock held.
    ASSERT_TRUE(WaitUntil([&] { return inTick.load(); }));

    std::thread writer([&] {
        factory.BeginCapture();
        factory.SetValue("two");
    });
    // The join has to come before the release, since the point is that the writer finishes while
    // the tick is still held.
    writer.join();
    released.store(true);
    timerThread.join();

    EXPECT_TRUE(releasedInTime);
    CEventLog log;
    log.Watch(proxy.GetBeginCaptureEvent(), "B");
    log.Watch(proxy.GetValueChangedEvent(), "V");
    timer.Tick();
    // What was noted during a running tick is not swallowed by it but delivered at the next one.
    EXPECT_EQ(log.Take(), "B V");
    EXPECT_EQ(Show(proxy.GetValue()), "two");
    proxy.GetValueChangedEvent().RemoveListener(&holdTheTick);
}

// A writer thread against the ticks and reads of the model's thread; run
// under ThreadSanitizer by scripts/test.sh.
TEST(CObjectTimerProxyThreads, AWriterThreadAgainstTheTicksEndsWithItsLastValue)
{
    CStringFactory factory;
    // Gives the reads in the loop a number even before the writer's first value arrives, as
    // std::stoi throws without one.
    factory.SetValue("0");
    CManualTimerProvider timer;
    CStringProxy proxy(factory, &timer);
    int begins = 0;
    int ends = 0;
    CActionListener countBegins([&] { ++begins; });
    CActionListener countEnds([&] { ++ends; });
    proxy.GetBeginCaptureEvent().AddListener(&countBegins);
    proxy.GetEndCaptureEvent().AddListener(&countEnds);

    constexpr int kWrites = 2000;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= kWrites; ++i)
        {
            // A gesture spans ten writes: it opens before 1, 11, 21 and closes after 10, 20, 30.
            // As 2000 is a multiple of ten, the last gesture is closed when the writer stops.
            if (i % 10 == 1)
                factory.BeginCapture();
            factory.SetValue(std::to_string(i).c_str());
            if (i % 10 == 0)
                factory.EndCapture();
        }
        done.store(true);
    });
    while (!done.load())
    {
        timer.Tick();
        // Ticks and reads share this thread, so the text cannot be dropped while it is being
        // converted. Which value is seen depends on timing, so only its bounds are checked.
        const int seen = std::stoi(proxy.GetValue());
        EXPECT_GE(seen, 0);
        EXPECT_LE(seen, kWrites);
    }
    writer.join();
    // The last writes may have come after the loop's final tick; with the writer joined, this one
    // delivers whatever is left.
    timer.Tick();

    EXPECT_EQ(Show(proxy.GetValue()), std::to_string(kWrites));
    EXPECT_FALSE(proxy.IsCapturing());
    EXPECT_EQ(begins, ends) << "every gesture shown was closed";
    proxy.GetBeginCaptureEvent().RemoveListener(&countBegins);
    proxy.GetEndCaptureEvent().RemoveListener(&countEnds);
}

} // namespace
} // namespace Orrin::DataModel
