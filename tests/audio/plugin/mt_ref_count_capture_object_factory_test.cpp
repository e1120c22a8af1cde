/*
 * Exercises a factory that keeps its value in a reference-counted item shared between a writing
 * side and an audio side. A writer stores a new item and marks the factory dirty; the audio side
 * takes a reference under the lock, clears the flag and later releases it. Replaced items wait
 * until a sweep finds them unreferenced, which happens inside the setters or in
 * ReleaseUnusedValues, and just on the bound thread if there is one. Live-object counts show when
 * values die, and a final stress test runs both sides at once and checks that the audio side
 * neither allocates nor frees.
 */
#include "audio/plugin/mt_ref_count_capture_object_factory.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "audio/plugin/mt_ref_count_capture_object_factories.h"
#include "audio/plugin/post_create_callback.h"
#include "tests/audio/plugin/capture_factory_test_support.h"
#include "tests/datamodel/values/change_counter.h"
#include "tests/datamodel/values/model_test_support.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Audio::Plugin {
namespace {

using DataModel::Objects::CCurveInfo;
using DataModel::Objects::CCustomPropertyInfo;
using DataModel::Objects::CStringInfo;
using DataModel::Objects::IConstCurveInfo;
using DataModel::Objects::IConstCustomPropertyInfo;
using DataModel::Objects::IConstStringInfo;
using DataModel::Objects::IDynamicPropertyValue;
using Testing::CChangeCounter;
using Testing::CCountedFunction;
using Testing::CTestPropertyValue;

using CTextFactory = TMTRefCountCaptureObjectFactory<const char*, IConstStringInfo, CStringInfo>;
using CCurveFactory = TMTRefCountCaptureObjectFactory<const Math::IFunction&, IConstCurveInfo, CCurveInfo>;
using CCustomFactory =
    TMTRefCountCaptureObjectFactory<const IDynamicPropertyValue&, IConstCustomPropertyInfo, CCustomPropertyInfo>;

// Allocates with new[], as AdoptValue takes over the buffer and later frees it.
char* NewText(const char* text)
{
    char* copy = new char[std::strlen(text) + 1];
    std::strcpy(copy, text);
    return copy;
}

std::string Owned(char* text)
{
    const std::unique_ptr<char[]> owned(text);
    return text ? std::string(text) : std::string("<null>");
}

// What the internals do before a block: under the external lock, take a
// reference on the current item of a dirty factory and clear the flag.
template <typename Factory>
typename Factory::IItem* TakeForFilter(Factory& factory)
{
    factory.Lock();
    typename Factory::IItem* item = nullptr;
    if (factory.IsDirty()) {
        item = factory.GetCurrentItem();
        // The reference must be taken before the lock is released. Otherwise a writer could
        // replace the item and sweep it while the caller still holds the bare pointer.
        item->AddRef();
        // Cleared in the same locked stretch as the read, so a value stored afterwards sets the
        // flag again and is not missed.
        factory.ClearDirty();
    }
    factory.Unlock();
    // Null means nothing new since the last take. Otherwise the caller owns one reference and has
    // to call Release.
    return item;
}

class TMTRefCountCaptureObjectFactoryLifetimeTest : public ::testing::Test
{
protected:
    // Runs after the locals of the test body are gone, so anything still alive here was leaked by
    // an item or a factory.
    void TearDown() override
    {
        EXPECT_EQ(CCountedFunction::Alive(), 0);
        EXPECT_EQ(CTestPropertyValue::Alive(), 0);
    }
};

TEST(TMTRefCountCaptureObjectFactoryTest, AnEqualTextStoresNothingFiresNothingAndLeavesDirtyAlone)
{
    CTextFactory factory;
    factory.SetValue("abc");
    // Kept to prove that the equal values below do not even swap in a new item with the same text.
    CTextFactory::IItem* item = factory.GetCurrentItem();
    factory.ClearDirty();
    CChangeCounter changes(factory.GetValueChangedEvent());

    factory.SetValue("abc");
    // Texts are compared by content. The adopted buffer still belongs to the factory, although its
    // text is not stored.
    factory.AdoptValue(NewText("abc"));
    factory.SetValueFromText("abc");
    EXPECT_EQ(changes.count, 0);
    EXPECT_FALSE(factory.IsDirty());
    EXPECT_EQ(factory.GetCurrentItem(), item);

    factory.SetValueFromText("abd");
    EXPECT_EQ(changes.count, 1);
    EXPECT_TRUE(factory.IsDirty());
    EXPECT_EQ(Owned(factory.CreateValue()), "abd");
    EXPECT_EQ(Owned(factory.GetValueAsText()), "abd");
}

TEST(TMTRefCountCaptureObjectFactoryTest, AnEqualAdoptedTextIsFreedAtTheSweep)
{
    if (!Testing::CanTellFreed())
        GTEST_SKIP() << "needs AddressSanitizer to see a block freed";
    CTextFactory factory;
    factory.SetValue("abc");
    // Binding to this thread and adopting on another one separates the two steps: the buffer is
    // set aside there and freed by the sweep here. Unbound, AdoptValue could sweep it at once.
    factory.BindToThread();

    char* buffer = NewText("abc");
    std::thread([&] { factory.AdoptValue(buffer); }).join();
    EXPECT_FALSE(Testing::IsFreed(buffer)) << "another thread than the bound one sweeps nothing";
    factory.ReleaseUnusedValues();
    EXPECT_TRUE(Testing::IsFreed(buffer));

    char* held = NewText("new");
    factory.AdoptValue(held);
    EXPECT_STREQ(factory.GetCurrentItem()->GetValue(), "new") << "a different text is kept as it is";
    EXPECT_EQ(factory.GetCurrentItem()->GetValue(), held);
    // The pointer is the current value itself. Treating it as a redundant duplicate would free the
    // text the factory still holds.
    factory.AdoptValue(held);
    EXPECT_FALSE(Testing::IsFreed(held)) << "handing over the text already held changes nothing";
}

TEST(TMTRefCountCaptureObjectFactoryTest, ANullTextIsStoredAsTheEmptyText)
{
    CTextFactory factory;
    CChangeCounter changes(factory.GetValueChangedEvent());
    // This first call is the single change counted below: a new factory's state does not compare
    // equal to the empty text, whereas the three later calls find it already stored.
    factory.SetValue(nullptr);
    EXPECT_STREQ(factory.GetCurrentItem()->GetValue(), "");
    factory.SetValue(nullptr);
    factory.SetValue("");
    factory.AdoptValue(nullptr);
    EXPECT_EQ(changes.count, 1) << "null and the empty text are one value";
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, OfTwoSetsBeforeTheAudioSideReadsTheFirstDiesInTheSecondsSweep)
{
    CCurveFactory factory;
    factory.SetValue(CCountedFunction(1.0));
    EXPECT_EQ(CCountedFunction::Alive(), 1);
    // The audio side never took the first item, so the factory held its sole reference and the
    // sweep inside this call can destroy it.
    factory.SetValue(CCountedFunction(2.0));
    EXPECT_EQ(CCountedFunction::Alive(), 1) << "the first item was destroyed by the second set";

    CCurveFactory::IItem* item = TakeForFilter(factory);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetValue().GetValue(0.0), 2.0);
    item->Release();
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, ACurveIsAChangeUnlessItIsTheObjectHeld)
{
    CCurveFactory factory;
    CChangeCounter changes(factory.GetValueChangedEvent());
    factory.SetValue(CCountedFunction(1.0));
    // Passes the factory a reference to its own stored object; it is recognised by address before
    // any clone or replacement.
    factory.SetValue(factory.GetCurrentItem()->GetValue());
    EXPECT_EQ(changes.count, 1) << "the current item's own object changes nothing";
    factory.SetValue(CCountedFunction(1.0));
    EXPECT_EQ(changes.count, 2) << "an object computing the same curve is a change";

    factory.AdoptValue(new CCountedFunction(3.0));
    EXPECT_EQ(changes.count, 3);
    // The cast is needed because AdoptValue takes a mutable pointer. If the object were accepted
    // as new, two items would own it.
    factory.AdoptValue(const_cast<Math::IFunction*>(&factory.GetCurrentItem()->GetValue()));
    EXPECT_EQ(changes.count, 3) << "handing over the object already held changes nothing";
    EXPECT_EQ(CCountedFunction::Alive(), 1);
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, AnItemTheFilterHoldsSurvivesEverySweepUntilItIsReleased)
{
    // Held by pointer so that the factory can be destroyed while an item taken from it is still in
    // use.
    auto factory = std::make_unique<CCustomFactory>();
    factory->SetValue(CTestPropertyValue(1));
    CCustomFactory::IItem* held = TakeForFilter(*factory);
    ASSERT_NE(held, nullptr);

    // Values 2 and 3 die once replaced, since nobody else refers to them. Value 1 is kept by the
    // reference in held, and value 4 is current, which leaves two alive.
    for (int number = 2; number < 5; ++number) {
        factory->SetValue(CTestPropertyValue(number));
        factory->ReleaseUnusedValues();
    }
    EXPECT_EQ(Testing::NumberOf(held->GetValue()), 1);
    EXPECT_EQ(CTestPropertyValue::Alive(), 2) << "the held item and the current one";

    // The factory has already replaced this item, so the last reference goes here; the object
    // still waits for the sweep, which keeps destruction off the audio side.
    held->Release();
    EXPECT_EQ(CTestPropertyValue::Alive(), 2) << "a release on the audio side destroys nothing";
    factory->ReleaseUnusedValues();
    EXPECT_EQ(CTestPropertyValue::Alive(), 1);

    held = TakeForFilter(*factory);
    ASSERT_NE(held, nullptr);
    factory.reset();
    EXPECT_EQ(Testing::NumberOf(held->GetValue()), 4) << "destroying the factory leaves the filter's item";
    EXPECT_EQ(CTestPropertyValue::Alive(), 1);
    // No factory is left to sweep this item, so this last release has to destroy it, or TearDown
    // would still count one object.
    held->Release();
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, BoundToOneThreadOnlyThatThreadSweeps)
{
    CCustomFactory factory;
    factory.SetValue(CTestPropertyValue(0));
    factory.BindToThread();

    std::thread writer([&] {
        factory.SetValue(CTestPropertyValue(1));
        factory.SetValue(CTestPropertyValue(2));
        factory.ReleaseUnusedValues();
    });
    writer.join();
    // Values 0, 1 and 2 are all alive: neither the sweeps inside the setters nor the explicit call
    // did anything on the writer thread.
    EXPECT_EQ(CTestPropertyValue::Alive(), 3) << "replaced values wait for the bound thread";

    factory.ReleaseUnusedValues();
    EXPECT_EQ(CTestPropertyValue::Alive(), 1);

    factory.UnbindFromThread();
    // Value 2 is replaced and destroyed on this other thread, leaving value 3.
    std::thread([&] { factory.SetValue(CTestPropertyValue(3)); }).join();
    EXPECT_EQ(CTestPropertyValue::Alive(), 1) << "unbound, any writer sweeps";
}

// Records what it was given and whether the factory's event had fired yet.
class CRecordingCallback : public IPostCreateCallBack<IDynamicPropertyValue*, IConstCustomPropertyInfo>
{
public:
    // Keeps a reference to the caller's pointer variable, not a copy of it, so that variable must
    // still exist whenever Execute runs.
    explicit CRecordingCallback(const CChangeCounter*& changes) : m_changes(changes) {}
    void Execute(IDynamicPropertyValue* value) override
    {
        values.push_back(value);
        // The event count at this moment shows whether the callback came before or after the event
        // for the same value.
        eventsBefore.push_back(m_changes->count);
    }
    void Connect(const IConstCustomPropertyInfo&) override {}

    std::vector<IDynamicPropertyValue*> values;
    std::vector<int> eventsBefore;

private:
    const CChangeCounter*& m_changes;
};

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, ThePostCreateCallbackPreparesEveryCopyBeforeTheEventButNoAdoptedValue)
{
    CCustomFactory factory;
    CChangeCounter changes(factory.GetValueChangedEvent());
    const CChangeCounter* counter = &changes;
    // The plain pointer stays in the test to read the record after the callback has been given to
    // the factory.
    auto* callback = new CRecordingCallback(counter);
    factory.SetPostCreateCallback(callback);

    factory.SetValue(CTestPropertyValue(1));
    ASSERT_EQ(callback->values.size(), 1u);
    EXPECT_EQ(callback->eventsBefore[0], 0) << "the callback ran before the event";
    EXPECT_EQ(callback->values[0], &factory.GetCurrentItem()->GetValue()) << "on the very copy that was stored";

    // Unlike curves, these values compare by content, so a different object with the same number
    // is no change.
    factory.SetValue(CTestPropertyValue(1));
    EXPECT_EQ(callback->values.size(), 1u) << "an equal value makes no copy";
    factory.AdoptValue(new CTestPropertyValue(2));
    EXPECT_EQ(callback->values.size(), 1u);
    EXPECT_EQ(changes.count, 2);
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, TheCollectionStoresTheDefaultBeforeItAttachesTheLock)
{
    Testing::TTestInfos<CCustomPropertyInfo, IConstCustomPropertyInfo> infos;
    infos.Resize(2);
    infos.GetVector()[0].SetName("table");
    infos.GetVector()[0].SetDefaultValue(CTestPropertyValue(7));
    Testing::CCountingLock lock;
    {
        TMTRefCountCaptureObjectFactories<const IDynamicPropertyValue&, IConstCustomPropertyInfo,
                                          CCustomPropertyInfo>
            inputs(infos, &lock);
        // The constructor stores the info's default value first and attaches the lock afterwards;
        // the factory is already dirty, so the audio side will pick that default up.
        EXPECT_EQ(lock.locks, 0) << "the first value was stored without the lock";
        ASSERT_EQ(inputs.GetCount(), 2);

        auto& factory = inputs.GetVector()[0];
        EXPECT_TRUE(factory.IsDirty());
        EXPECT_EQ(Testing::NumberOf(factory.GetCurrentItem()->GetValue()), 7);
        EXPECT_STREQ(inputs.GetItem(0).GetInfo().GetName(), "table");
        EXPECT_EQ(Owned(inputs.GetItem(0).GetValueAsText()), "table");
        EXPECT_EQ(lock.locks, 1) << "from then on the lock guards the value";

        DataModel::TICaptureObjectFactory<const IDynamicPropertyValue&, IConstCustomPropertyInfo>& writable =
            inputs.GetItem(1);
        writable.SetValue(CTestPropertyValue(8));
        const std::unique_ptr<IDynamicPropertyValue> copy(writable.CreateValue());
        EXPECT_EQ(Testing::NumberOf(*copy), 8);
        // Empties the infos while the collection still exists, so its destruction at the end of
        // the block must not reach back into them.
        infos.GetVector().SetSize(0, true);
    }
}

TEST_F(TMTRefCountCaptureObjectFactoryLifetimeTest, AssignmentSharesTheCurrentItem)
{
    CCurveFactory source;
    source.SetValue(CCountedFunction(1.0));
    {
        CCurveFactory target;
        target.SetValue(CCountedFunction(2.0));
        // The target drops its own item, so the object with 2.0 dies, and takes a second reference
        // on the source's item instead of cloning the curve.
        target = source;
        EXPECT_EQ(target.GetCurrentItem(), source.GetCurrentItem());
        EXPECT_EQ(source.GetCurrentItem()->GetRefCount(), 2);
        EXPECT_EQ(CCountedFunction::Alive(), 1);
    }
    // Destroying the target gave back its reference and left the source's item alone.
    EXPECT_EQ(source.GetCurrentItem()->GetRefCount(), 1);
}

// A writer thread replaces a text while an "audio" thread, without ever
// waiting for a lock, takes the current item, reads it for a while and lets
// it go. The audio side must neither allocate nor free.
TEST(TMTRefCountCaptureObjectFactoryStressTest, TheAudioSideOnlyAddsAndDropsReferences)
{
    const bool counting = Testing::AllocationCountingAvailable();
    System::CCriticalSection inputLock;
    Testing::TTestInfos<CStringInfo, IConstStringInfo> infos;
    infos.Resize(1);
    // The initial text already has the prefix the audio thread checks for, so a take before the
    // first write passes as well.
    infos.GetVector()[0].SetDefaultValue("value 0");
    TMTRefCountCaptureObjectFactories<const char*, IConstStringInfo, CStringInfo> inputs(infos, &inputLock);
    auto& factory = inputs.GetVector()[0];

    constexpr int kWrites = 3000;
    std::atomic<bool> writing{true};
    std::atomic<int> taken{0};
    std::atomic<bool> corrupt{false};
    // Plain variables are enough: the audio thread writes them before it ends, and they are read
    // after the join.
    std::size_t audioAllocations = 0;
    std::size_t audioFrees = 0;

    std::thread audio([&] {
        CTextFactory::IItem* held = nullptr;
        Testing::CAllocationCount count;
        auto takeIfDirty = [&] {
            // A busy lock skips the whole step, since the audio side must not wait; the dirty flag
            // stays set, so a later round gets the value.
            if (!inputLock.TryLock())
                return; // busy: this block keeps what it has
            if (factory.IsDirty()) {
                CTextFactory::IItem* item = factory.GetCurrentItem();
                item->AddRef();
                factory.ClearDirty();
                inputLock.Unlock();
                // The old item is let go after unlocking. Release merely drops a reference, and
                // the writer's sweep frees the text.
                if (held)
                    held->Release();
                held = item;
                taken.fetch_add(1, std::memory_order_relaxed);
            } else {
                inputLock.Unlock();
            }
            // Read without the lock: the reference alone must keep the text intact while the
            // writer replaces and sweeps. A freed and reused buffer would probably lose the
            // prefix.
            if (held && std::strncmp(held->GetValue(), "value ", 6) != 0)
                corrupt = true;
        };
        while (writing.load())
            takeIfDirty();
        // The writer has finished by now, so the lock is free and this attempt succeeds. If each
        // earlier round found it busy, the factory is still dirty and this take brings the counter
        // to at least 1.
        takeIfDirty();
        // Counting ends before the final release below, so that release is not part of the
        // measured stretch.
        audioFrees = count.GetFrees();
        audioAllocations = count.Stop();
        if (held)
            held->Release();
    });

    char text[32];
    for (int i = 1; i <= kWrites; ++i) {
        std::snprintf(text, sizeof text, "value %d", i);
        // Alternates between copying and adopting so that both ways of storing a value race with
        // the audio thread. The last write, 3000, is even and therefore adopted.
        if (i % 2)
            factory.SetValue(text);
        else
            factory.AdoptValue(NewText(text));
        if (i % 64 == 0)
            factory.ReleaseUnusedValues();
    }
    // Set after the last write, so the audio thread's final take sees the finished state.
    writing = false;
    audio.join();
    factory.ReleaseUnusedValues();

    EXPECT_FALSE(corrupt.load());
    EXPECT_GE(taken.load(), 1);
    EXPECT_EQ(Owned(factory.CreateValue()), "value " + std::to_string(kWrites));
    // Without the allocation hooks the two counts prove nothing, so they are checked only where
    // the hooks exist.
    if (counting) {
        EXPECT_EQ(audioAllocations, 0u);
        EXPECT_EQ(audioFrees, 0u);
    }
}

} // namespace
} // namespace Orrin::Audio::Plugin
