/*
 * Pins down a factory that holds one value in either of two ways: as a reference to a value
 * published by its owner, or as a copy made by a setter. The tests count two events, one for the
 * factory and one for the held value, and count live objects to show which values get destroyed.
 * Publishing leaves the factory dirty and NotifyIfDirty later fires the factory event, so the
 * publishing side raises none itself. The last two tests build whole collections and check the use
 * of the lock and the absence of allocations.
 */
#include "audio/plugin/mt_capture_object_factory.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "audio/plugin/const_mt_capture_object_factories.h"
#include "tests/audio/plugin/capture_factory_test_support.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/datamodel/values/model_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CCurveInfo;
using DataModel::Objects::CCustomPropertyInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::CSurfaceInfo;
using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstCustomPropertyInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IConstSurfaceInfo;
using Testing::CChangeCounter;
using Testing::CCountedFunction;

using CTextFactory = TMTCaptureObjectFactory<IConstStringInfo, CStringInfo>;
using CCurveFactory = TMTCaptureObjectFactory<IConstCurveInfo, CCurveInfo>;
using CSurfaceFactory = TMTCaptureObjectFactory<IConstSurfaceInfo, CSurfaceInfo>;
using CCustomFactory = TMTCaptureObjectFactory<IConstCustomPropertyInfo, CCustomPropertyInfo>;

// Takes over the array a factory handed out and frees it on return, so each call can be given a
// fresh copy directly. Null becomes a marker text that differs from an empty one.
std::string Owned(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// Both events of a factory, counted.
template <typename Factory>
struct Events
{
    explicit Events(Factory& factory)
        : factoryEvent(factory.GetValueChangedEvent()), heldEvent(factory.GetHeldValueChangedEvent())
    {
    }
    CChangeCounter factoryEvent;
    CChangeCounter heldEvent;
};

TEST(TMTCaptureObjectFactoryTest, SetValueAlwaysDirtiesAndFiresTheFactoryEventButTheHeldOneOnlyOnAChange)
{
    CTextFactory factory;
    Events events(factory);
    factory.NotifyIfDirty();
    EXPECT_EQ(events.factoryEvent.count, 1) << "a new factory is dirty";

    factory.SetValue("a");
    // SetValue fires the factory event at once and also leaves the factory dirty, which is why the
    // NotifyIfDirty below fires it once more.
    EXPECT_EQ(events.factoryEvent.count, 2);
    EXPECT_EQ(events.heldEvent.count, 1);
    factory.NotifyIfDirty();
    EXPECT_EQ(events.factoryEvent.count, 3);

    factory.SetValue("a");
    EXPECT_EQ(events.factoryEvent.count, 4) << "an equal value still fires the factory's event";
    EXPECT_EQ(events.heldEvent.count, 1) << "but not the held value's";
    factory.NotifyIfDirty();
    EXPECT_EQ(events.factoryEvent.count, 5) << "and still marks the factory dirty";
    factory.NotifyIfDirty();
    // The previous call cleared the flag, so a repeated call adds nothing.
    EXPECT_EQ(events.factoryEvent.count, 5);
    EXPECT_EQ(Owned(factory.CreateValue()), "a");
}

TEST(TMTCaptureObjectFactoryTest, ACurveIsAChangeUnlessItIsTheVeryObjectHeld)
{
    {
        CCurveFactory factory;
        Events events(factory);
        CCountedFunction published(1.0);
        factory.PublishValue(published);
        EXPECT_EQ(events.heldEvent.count, 1);

        // Curves are compared by address, not by what they compute, so passing back the published
        // object leaves the factory referring to it without a clone.
        factory.SetValue(published);
        EXPECT_EQ(events.heldEvent.count, 1) << "the object held is no change";
        EXPECT_EQ(CCountedFunction::Alive(), 1) << "and nothing was cloned";

        const CCountedFunction sameCurve(1.0);
        factory.SetValue(sameCurve);
        EXPECT_EQ(events.heldEvent.count, 2) << "another object computing the same curve is a change";
        // Both SetValue calls fired the factory event, even the one that changed nothing;
        // PublishValue fired none.
        EXPECT_EQ(events.factoryEvent.count, 2);
    }
    EXPECT_EQ(CCountedFunction::Alive(), 0);
}

TEST(TMTCaptureObjectFactoryTest, APublishedValueStaysTheFiltersAndOnlyCopiesAreDestroyed)
{
    // Declared outside the blocks, so it outlives each factory that refers to it and accounts for
    // one live object throughout.
    CCountedFunction filterCurve(2.0);
    {
        CCurveFactory factory;
        factory.PublishValue(filterCurve);
    }
    EXPECT_EQ(CCountedFunction::Alive(), 1) << "destroying the factory leaves the filter's curve";

    {
        CCurveFactory factory;
        factory.PublishValue(filterCurve);
        // The temporary dies at the end of the statement, so the count that follows sees just
        // filterCurve and the clone the factory made.
        factory.SetValue(CCountedFunction(3.0));
        EXPECT_EQ(CCountedFunction::Alive(), 2) << "the first set destroys nothing: the filter's curve plus a copy";
        factory.SetValue(CCountedFunction(4.0));
        EXPECT_EQ(CCountedFunction::Alive(), 2) << "the second set destroys the first copy";
        // The reader owns this clone; it stays alive when the factory drops its own copy below.
        const std::unique_ptr<Math::IFunction> copy(factory.CreateValue());
        EXPECT_EQ(copy->GetValue(0.0), 4.0);

        factory.PublishValue(filterCurve);
        EXPECT_EQ(CCountedFunction::Alive(), 2) << "publishing destroys the copy held before: curve and reader's copy";
    }
    EXPECT_EQ(CCountedFunction::Alive(), 1);
    EXPECT_EQ(filterCurve.GetValue(0.0), 2.0);

    // The text lives in a stack array, so a factory that deleted a published text would free
    // memory that was not allocated with new.
    char filterText[] = "out";
    {
        CTextFactory factory;
        factory.PublishValue(filterText);
        factory.SetValue("copy");
        factory.SetValue("other");
        // The factory must delete its copy of "other" here, yet keep its hands off filterText when
        // it is destroyed at the end of the block.
        factory.PublishValue(filterText);
        EXPECT_EQ(Owned(factory.CreateValue()), "out");
    }
    EXPECT_STREQ(filterText, "out");
}

TEST(TMTCaptureObjectFactoryTest, NotifyIfDirtyFiresOncePerPublication)
{
    Testing::CCountingLock lock;
    CTextFactory factory;
    factory.SetLock(&lock);
    // Uses up the dirty flag a new factory starts with, before the counters are attached, so that
    // the counts below start from a notified state.
    factory.NotifyIfDirty();
    Events events(factory);

    char first[] = "1";
    char second[] = "2";
    // The publisher holds the lock around PublishValue itself. Two publications under one lock
    // raise the held value's event twice, but collapse into a single factory event at the next
    // NotifyIfDirty.
    lock.Lock();
    factory.PublishValue(first);
    factory.PublishValue(second);
    lock.Unlock();
    EXPECT_EQ(events.heldEvent.count, 2);
    EXPECT_EQ(events.factoryEvent.count, 0) << "publishing fires no factory event";

    factory.NotifyIfDirty();
    factory.NotifyIfDirty();
    EXPECT_EQ(events.factoryEvent.count, 1);

    lock.Lock();
    factory.PublishValue(second);
    lock.Unlock();
    EXPECT_EQ(events.heldEvent.count, 2) << "the same text again is no change of the held value";
    factory.NotifyIfDirty();
    EXPECT_EQ(events.factoryEvent.count, 2) << "but still a publication";
}

TEST(TMTCaptureObjectFactoryTest, GesturesAreNotCounted)
{
    CSurfaceFactory factory;
    CChangeCounter begins(factory.GetBeginCaptureEvent());
    CChangeCounter ends(factory.GetEndCaptureEvent());

    factory.EndCapture();
    EXPECT_EQ(ends.count, 0);
    factory.BeginCapture();
    factory.BeginCapture();
    EXPECT_EQ(begins.count, 1);
    EXPECT_TRUE(factory.IsCapturing());
    // Begin and end do not nest: the first EndCapture closes the gesture although BeginCapture ran
    // twice, and the second finds nothing to end.
    factory.EndCapture();
    factory.EndCapture();
    EXPECT_EQ(ends.count, 1);
    EXPECT_FALSE(factory.IsCapturing());
}

TEST(TMTCaptureObjectFactoryTest, TextFormsOfEachKind)
{
    CTextFactory text;
    EXPECT_EQ(Owned(text.GetValueAsText()), "<null>");
    EXPECT_EQ(text.CreateValue(), nullptr) << "a null text copies as null";
    text.SetValueFromText("typed");
    EXPECT_EQ(Owned(text.GetValueAsText()), "typed");
    EXPECT_EQ(Owned(text.CreateValue()), "typed");

    CCurveFactory curve;
    curve.CopyInfo(CCurveInfo("Shape"));
    curve.SetValue(CCountedFunction(1.0));
    // A curve cannot be built from text, so the call leaves the value alone, and the text form is
    // the name from the info.
    curve.SetValueFromText("ignored");
    EXPECT_EQ(Owned(curve.GetValueAsText()), "Shape");
    const std::unique_ptr<Math::IFunction> copy(curve.CreateValue());
    EXPECT_EQ(copy->GetValue(0.0), 1.0);

    CSurfaceFactory surface;
    surface.CopyInfo(CSurfaceInfo("Field"));
    // The name is returned even though no surface was ever set.
    EXPECT_EQ(Owned(surface.GetValueAsText()), "Field");

    CCustomFactory custom;
    custom.CopyInfo(CCustomPropertyInfo("Table"));
    custom.SetValue(Testing::CTestPropertyValue(5));
    EXPECT_EQ(Owned(custom.GetValueAsText()), "Table");
    const std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(custom.CreateValue());
    EXPECT_EQ(Testing::NumberOf(*value), 5);
}

TEST(TMTCaptureObjectFactoriesTest, PublishTheFiltersValuesThenTakeTheLock)
{
    Testing::CTestMetadata metadata;
    Testing::TTestInfos<CStringInfo, IConstStringInfo> infos;
    // Infos, values and lock are declared before the collection, so they are destroyed after it.
    infos.Resize(2);
    infos.GetVector()[0].SetName("first");
    infos.GetVector()[1].SetName("second");
    infos.GetVector()[1].SetObjectsFactory(&metadata);
    Testing::CTestValues<const char*> values;
    char first[] = "one";
    values.items = {first, nullptr};
    Testing::CCountingLock lock;

    // The constructor reads each value from the filter and publishes it, then attaches the lock,
    // which is why the count is still zero.
    TConstMTCaptureObjectFactories<IConstStringInfo, CStringInfo> outputs(infos, values, &lock);
    EXPECT_EQ(lock.locks, 0) << "the values were published before the lock was attached";
    ASSERT_EQ(outputs.GetCount(), 2);

    const DataModel::TIConstCaptureObjectFactory<const char*, IConstStringInfo>& view = outputs.GetItem(0);
    EXPECT_STREQ(view.GetInfo().GetName(), "first");
    EXPECT_EQ(Owned(view.CreateValue()), "one");
    EXPECT_EQ(lock.locks, 1) << "a reader copies under the lock";
    EXPECT_EQ(Owned(view.GetValueAsText()), "one");
    EXPECT_EQ(lock.locks, 2) << "and so does the text form, since a publisher may replace the text";
    // Writing through the original buffer shows up in the next copy, because publishing stored the
    // pointer and not the characters.
    first[0] = 'O';
    EXPECT_EQ(Owned(view.CreateValue()), "One") << "the factory refers to the filter's own text";
    EXPECT_EQ(outputs.GetItem(1).CreateValue(), nullptr);
    EXPECT_EQ(outputs.GetItem(1).GetObjectInfo().GetObjectsFactory(), infos.GetItem(1).GetObjectsFactory())
        << "the info's metadata is shared, not cloned";
}

TEST(TMTCaptureObjectFactoriesTest, PublishingOnTheAudioThreadAllocatesAndFreesNothing)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocation hooks exist only in sanitizer builds";
    Testing::TTestInfos<CCurveInfo, IConstCurveInfo> infos;
    infos.Resize(1);
    // Both curves outlive the factory, which will refer to one and then to the other without
    // copying.
    CCountedFunction before(1.0);
    CCountedFunction after(2.0);
    Testing::CTestValues<const Math::IFunction&> values;
    values.items = {&before};
    System::CCriticalSection lock;
    TConstMTCaptureObjectFactories<IConstCurveInfo, CCurveInfo> outputs(infos, values, &lock);
    auto& factory = outputs.GetVector()[0];
    // Clears the initial dirty state before counting begins, so the measured stretch is exactly
    // one publication and one notification.
    factory.NotifyIfDirty();

    Testing::CAllocationCount count;
    ASSERT_TRUE(lock.TryLock());
    factory.PublishValue(after);
    lock.Unlock();
    factory.NotifyIfDirty();
    // Read before Stop, which ends the count and returns the allocations.
    const std::size_t frees = count.GetFrees();
    EXPECT_EQ(count.Stop(), 0u);
    EXPECT_EQ(frees, 0u);
}

} // namespace
} // namespace Orrin::Audio::Plugin
