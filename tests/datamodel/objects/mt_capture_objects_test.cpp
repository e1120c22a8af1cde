/*
 * Exercises capture objects built on a lock pointer that may be null. A store is first judged by
 * range, equality or identity; then listeners run on the writing thread. Counters and logs on the
 * value-changed, value-set and gesture events show which call raises what, and a lock that counts
 * its depth shows that it is held meanwhile. The last test puts two writer threads on one shared
 * lock beside a reader that takes none.
 */
#include "datamodel/objects/mt_capture_objects.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/system/critical_section.h"
#include "tests/datamodel/objects/capture_test_support.h"
#include "tests/datamodel/objects/proxy_test_support.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel::Objects {
namespace {

using Orrin::Testing::CChangeCounter;
using Orrin::Testing::CCountedSurface;
using Orrin::Testing::CDepthLock;
using Orrin::Testing::CEventLog;

// Opens the value-set event, which only derived classes reach.
template <typename Object>
class TOpen : public Object
{
public:
    using Object::Object;
    using Object::GetValueSetEvent;
};

// NaN compares unequal even to itself, so a parameter that stored it could not pass the EXPECT_EQ
// on the value.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

TEST(CMTCaptureParam, ClampsEveryStoreToTheInfoRange)
{
    struct SCase
    {
        double min, max, held, set, expected;
        int changes;
    };
    // Columns are min, max, held, set, expected, changes. In the first row 2 is clamped to 1,
    // which differs from the held 0.5, so one change is expected; in the second the clamped 1
    // equals the held 1, so none is.
    const SCase cases[] = {
        {0, 1, 0.5, 2, 1, 1},
        {0, 1, 1, 2, 1, 0},
        {0, 1, 0.5, -3, 0, 1},
        {0, 1, 0.5, 0.25, 0.25, 1},
        {0, 1, 0.5, 0.5, 0.5, 0},
        {0, 1, 0.5, kNaN, 0.5, 0},
        // A minimum above the maximum gives the maximum for any finite input.
        {5, 1, 1, 0, 1, 0},
        {5, 1, 3, 10, 1, 1},
        {5, 1, 3, 3, 1, 1},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "range [" << c.min << ", " << c.max << "], holding " << c.held
                                        << ", set " << c.set);
        TOpen<CMTCaptureParam> param(nullptr);
        param.GetWritableInfo().SetMin(c.min);
        param.GetWritableInfo().SetMax(c.max);
        // The direct store has to bypass the range: the row {5, 1, 3, 3, 1, 1} expects a change
        // from 3 to 1, which needs the 3 to be held unclamped. It runs before the counters are
        // attached, so it is not counted.
        param.SetValueDirect(c.held);
        CChangeCounter changed(param.GetValueChangedEvent());
        CChangeCounter set(param.GetValueSetEvent());

        param.SetValue(c.set);

        EXPECT_EQ(param.GetValue(), c.expected);
        EXPECT_EQ(changed.count, c.changes);
        // Value-set marks the call, not a change: it is expected once per SetValue, also when the
        // value stays the same or the input is NaN.
        EXPECT_EQ(set.count, 1);
    }
}

TEST(CMTCaptureParam, NewRangeAppliesFromTheNextStore)
{
    CMTCaptureParam param(nullptr);
    param.GetWritableInfo().SetMax(10);
    param.SetValue(8);
    CChangeCounter changed(param.GetValueChangedEvent());

    // Narrowing the range neither touches the held 8 nor raises an event.
    param.GetWritableInfo().SetMax(5);
    EXPECT_EQ(param.GetValue(), 8);
    EXPECT_EQ(changed.count, 0);

    // Setting the 8 already held must not be dropped as equal: the clamped 5 is what counts
    // against the held value, so the value changes once.
    param.SetValue(8);
    EXPECT_EQ(param.GetValue(), 5);
    EXPECT_EQ(changed.count, 1);
    // The text follows the published value.
    const std::unique_ptr<char[]> text(param.GetValueAsText());
    EXPECT_STREQ(text.get(), "5.00");
}

TEST(CMTCaptureParam, ListenersOfTheWritingThreadReadTheNewState)
{
    CMTCaptureParam param(nullptr);
    param.GetWritableInfo().SetMax(1);
    std::vector<double> seen;
    // Both flags start at the opposite of the expected result, so a listener that is not called
    // fails the test.
    bool capturingInBegin = false;
    bool capturingInEnd = true;
    std::vector<double> seenLater;
    // A listener that writes again: the listeners after it and the published
    // value follow the last write.
    Orrin::Testing::CActionListener onValue([&] {
        seen.push_back(param.GetValue());
        param.SetValue(0.25);
    });
    Orrin::Testing::CActionListener onValueLater([&] { seenLater.push_back(param.GetValue()); });
    Orrin::Testing::CActionListener onBegin([&] { capturingInBegin = param.IsCapturing(); });
    Orrin::Testing::CActionListener onEnd([&] { capturingInEnd = param.IsCapturing(); });
    // The order of adding matters: onValue must run first, so that its nested write of 0.25 is in
    // place when onValueLater reads.
    param.GetValueChangedEvent().AddListener(&onValue);
    param.GetValueChangedEvent().AddListener(&onValueLater);
    param.GetBeginCaptureEvent().AddListener(&onBegin);
    param.GetEndCaptureEvent().AddListener(&onEnd);

    param.BeginCapture();
    param.SetValue(0.75);
    param.EndCapture();

    // One entry in each list means the nested write starts no second round of calls: onValue sees
    // 0.75 once, and onValueLater sees 0.25 once.
    EXPECT_EQ(seen, std::vector<double>{0.75});
    EXPECT_EQ(seenLater, std::vector<double>{0.25});
    EXPECT_EQ(param.GetValue(), 0.25);
    EXPECT_TRUE(capturingInBegin);
    EXPECT_FALSE(capturingInEnd);
    // The events were given plain pointers to local listeners, so these are taken out while both
    // sides still exist.
    param.GetValueChangedEvent().RemoveListener(&onValue);
    param.GetValueChangedEvent().RemoveListener(&onValueLater);
    param.GetBeginCaptureEvent().RemoveListener(&onBegin);
    param.GetEndCaptureEvent().RemoveListener(&onEnd);
}

TEST(CMTCaptureObjects, WritesHoldTheLockWhileTheirListenersRun)
{
    CDepthLock lock;
    TOpen<CMTCaptureParam> param(&lock);
    TOpen<CMTCaptureString> text(&lock);
    param.GetWritableInfo().SetMax(1);
    std::vector<int> depths;
    // A depth of 1 inside a listener means the writing call still holds the lock, and holds it
    // just once.
    Orrin::Testing::CActionListener record([&] { depths.push_back(lock.depth); });
    Core::IEventProvider* events[] = {&param.GetValueChangedEvent(), &param.GetValueSetEvent(),
                                      &param.GetBeginCaptureEvent(), &param.GetEndCaptureEvent(),
                                      &text.GetValueChangedEvent(),  &text.GetValueSetEvent()};
    for (Core::IEventProvider* event : events)
        event->AddListener(&record);

    param.BeginCapture();
    param.SetValue(1);
    param.SetValue(1); // no change: value-set only
    param.EndCapture();
    param.EndCapture(); // no gesture: nothing, but the lock is still released
    param.SetValueDirect(0.5);
    text.SetValue("a");

    // begin, changed + set, set, end, changed (direct), changed + set (text)
    EXPECT_EQ(depths, std::vector<int>(8, 1));
    // Back at 0, so the locks and unlocks are balanced, the EndCapture without a gesture included.
    EXPECT_EQ(lock.depth, 0);
    // One lock for each of the seven calls above: two SetValue and one SetValueDirect on the
    // parameter, one BeginCapture, two EndCapture and one SetValue on the text. Changing the range
    // and adding listeners do not count.
    EXPECT_EQ(lock.locks, 7);
    for (Core::IEventProvider* event : events)
        event->RemoveListener(&record);
}

TEST(CMTCaptureObjects, WithoutALockEventsStillArrive)
{
    CMTCaptureParam param(nullptr);
    param.GetWritableInfo().SetMax(1);
    CEventLog log;
    log.Watch(param.GetValueChangedEvent(), "V");
    log.Watch(param.GetBeginCaptureEvent(), "B");
    log.Watch(param.GetEndCaptureEvent(), "E");

    param.BeginCapture();
    param.BeginCapture();
    param.SetValue(1);
    param.EndCapture();
    param.EndCapture();

    // The second begin and the second end are silent, so a doubled pair still gives one B and one
    // E.
    EXPECT_EQ(log.Take(), "B V E");
}

TEST(CMTCaptureString, StartsWithoutTextAndStoresTheEmptyTextOnce)
{
    TOpen<CMTCaptureString> text(nullptr);
    EXPECT_EQ(text.GetValue(), nullptr);
    CChangeCounter changed(text.GetValueChangedEvent());
    CChangeCounter set(text.GetValueSetEvent());

    // No text (null) and empty text are different states, so this first store is a change although
    // the text has no characters. The second one finds the same text and raises value-set alone.
    text.SetValue("");
    ASSERT_NE(text.GetValue(), nullptr);
    EXPECT_STREQ(text.GetValue(), "");
    EXPECT_EQ(changed.count, 1);

    text.SetValue("");
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(set.count, 2);
}

TEST(CMTCaptureSurface, StoresADistinctSurfaceAsANewCloneAndItsOwnAsNothing)
{
    int alive = 0;
    {
        TOpen<CMTCaptureSurface> surface(nullptr);
        const CCountedSurface given(1.0, &alive);
        surface.SetValue(given);
        // Kept as an address to tell whether the clone was replaced. After the later store of
        // `equal` it is compared but must not be dereferenced, because that clone is gone by then.
        const Math::IBinaryFunction* held = &surface.GetValue();
        EXPECT_NE(held, &given);
        CChangeCounter changed(surface.GetValueChangedEvent());
        CChangeCounter set(surface.GetValueSetEvent());

        // Storing the object's own surface is recognised by identity: no clone is made and no
        // change is raised, but value-set still is.
        surface.SetValue(surface.GetValue());
        EXPECT_EQ(&surface.GetValue(), held);
        EXPECT_EQ(changed.count, 0);
        EXPECT_EQ(set.count, 1);

        const CCountedSurface equal(1.0, &alive);
        // Built with the same 1.0 as `given`, yet it replaces the clone: surfaces are not compared
        // by content. The count goes from 2 (given, clone) to 3 with `equal`, to 4 with the new
        // clone and back to 3 when the old clone goes.
        surface.SetValue(equal);
        EXPECT_NE(&surface.GetValue(), held);
        EXPECT_NE(&surface.GetValue(), &equal);
        EXPECT_EQ(changed.count, 1);
        EXPECT_EQ(alive, 3); // the two given and one clone held
    }
    EXPECT_EQ(alive, 0);
}

TEST(CMTCaptureObjects, StartValues)
{
    CMTCaptureParam param(nullptr);
    EXPECT_EQ(param.GetValue(), 0.0);
    EXPECT_EQ(param.GetInfo().GetType(), 2u);
    EXPECT_FALSE(param.IsCapturing());

    CMTCaptureCurve curve(nullptr);
    EXPECT_EQ(curve.GetValue().GetValue(0.25), 0.25);

    CMTCaptureSurface surface(nullptr);
    EXPECT_EQ(surface.GetValue().GetValue(0.25, 0.5),
              surface.GetInfo().GetDefaultFunction().GetValue(0.25, 0.5));
    // The start surface is a separate object that gives the same result as the info's default at
    // the probed point.
    EXPECT_NE(&surface.GetValue(), &surface.GetInfo().GetDefaultFunction());

    CMTCaptureCustomProperty property(nullptr);
    EXPECT_TRUE(property.GetValue().IsEqual(property.GetInfo().GetDefaultValue()));
    EXPECT_NE(&property.GetValue(), &property.GetInfo().GetDefaultValue());
    CChangeCounter changed(property.GetValueChangedEvent());
    // Unlike a surface, a property is compared by content: this temporary is another object, but
    // it equals the held start value, so nothing changes.
    property.SetValue(CEmptyDynamicPropertyValue());
    EXPECT_EQ(changed.count, 0);
}

TEST(CMTCaptureObjects, ACurveSetFromTextStaysUnchanged)
{
    CMTCaptureCurve curve(nullptr);
    CChangeCounter changed(curve.GetValueChangedEvent());
    const Math::IFunction* before = &curve.GetValue();
    for (const char* text : {"x*x", "0.5", "", "not a curve"})
        curve.SetValueFromText(text);
    curve.SetValueFromText(nullptr);
    // The same address shows that the curve was not even replaced by an equal one, whether the
    // text looks like a formula, is empty or is null.
    EXPECT_EQ(&curve.GetValue(), before);
    EXPECT_EQ(curve.GetValue().GetValue(0.25), 0.25);
    EXPECT_EQ(changed.count, 0);
}

// Two threads write two parameters that share one lock, while a third reads
// them without a lock: the writes never overlap, and the reads only ever see
// values that were stored.
TEST(CMTCaptureObjects, ObjectsSharingALockNeverOverlapTheirWrites)
{
    constexpr int kWrites = 2000;
    // Declared before the parameters that point to it, so it is destroyed after them.
    System::CCriticalSection lock;
    CMTCaptureParam first(&lock);
    CMTCaptureParam second(&lock);
    for (CMTCaptureParam* param : {&first, &second})
        param->GetWritableInfo().SetMax(kWrites);
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    Orrin::Testing::CActionListener watch([&] {
        // fetch_add returns the count before the addition, so anything but 0 means the other
        // parameter's listener is running at this moment. One listener serves both events, and the
        // yield gives the other thread a chance to get in.
        if (inside.fetch_add(1) != 0)
            ++overlaps;
        std::this_thread::yield();
        inside.fetch_sub(1);
    });
    first.GetValueChangedEvent().AddListener(&watch);
    second.GetValueChangedEvent().AddListener(&watch);

    std::atomic<bool> done{false};
    std::atomic<int> badReads{0};
    std::thread reader([&] {
        double last = 0;
        while (!done.load())
        {
            const double value = first.GetValue();
            // `first` takes the whole numbers 0 to 2000 in rising order, so a fraction or a step
            // back is a value that was not stored or came out of order.
            if (value < last || value != std::floor(value))
                ++badReads;
            last = value;
            (void)second.IsCapturing();
        }
    });
    auto write = [](CMTCaptureParam& param) {
        for (int i = 1; i <= kWrites; ++i)
        {
            param.BeginCapture();
            param.SetValue(i);
            param.EndCapture();
        }
    };
    std::thread one(write, std::ref(first));
    std::thread two(write, std::ref(second));
    one.join();
    two.join();
    // Set after both writers have ended, so the reader covers the writes to the end, and before
    // its join, which would otherwise wait forever.
    done.store(true);
    reader.join();

    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(badReads.load(), 0);
    EXPECT_EQ(first.GetValue(), kWrites);
    EXPECT_EQ(second.GetValue(), kWrites);
    first.GetValueChangedEvent().RemoveListener(&watch);
    second.GetValueChangedEvent().RemoveListener(&watch);
}

} // namespace
} // namespace Orrin::DataModel::Objects
