/*
 * Tests parameters that expose the size of a collection, one writable and one read-only for
 * repeated content. The attributes supply the range and initial count, a nested set of parameter
 * values can override them, and extra metadata is carried into the parameter's info. A write is
 * truncated to an int and passed to the collection, which applies its own limits and raises the
 * shared event, so the parameter never announces a change by itself.
 */
#include "datamodel/wrappers/count_param_wrappers.h"

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "core/events/event_provider.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/mt_shared_metadata.h"
#include "tests/datamodel/values/change_counter.h"

namespace Orrin::DataModel {
namespace {

// A count kept within a range, announcing every change as collections do.
class CTestCollection : public Containers::ICount
{
public:
    int GetCount() const override { return m_count; }
    void SetCount(int count) override
    {
        // The collection has limits of its own, apart from those in the parameter's info: a
        // request for 20 ends up as 8.
        count = std::clamp(count, 0, 8);
        // The comparison comes after clamping, so a request that lands on the current count stays
        // silent.
        if (count == m_count)
            return;
        m_count = count;
        countChanged.Notify();
    }

    Core::CEventProvider countChanged;

private:
    int m_count = 3;
};

// Reads the priority through the info's object factory. The created item must go back to the same
// factory, so its value is taken before the release; -1 stands for a missing item.
double PriorityOf(const Objects::IConstParamInfo& info)
{
    auto* item = Runtime::CreateNamedObject<IConstCaptureParam>(*info.GetObjectsFactory(), "persistence_priority");
    EXPECT_NE(item, nullptr);
    const double value = item ? item->GetValue() : -1.0;
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), item);
    return value;
}

TEST(CountParams, ACollectionWithoutAttributesCountsFromZeroToTheLargestInt)
{
    CTestCollection collection;
    const SCollectionCountAttributes attributes;
    const std::unique_ptr<CCountParamWrapper> count(
        NewCollectionCountParam(collection, &collection.countChanged, "list.count", attributes));
    const Objects::IConstParamInfo& info = count->GetInfo();
    EXPECT_STREQ(info.GetName(), "list.count");
    EXPECT_EQ(info.GetMin(), 0.0);
    EXPECT_EQ(info.GetMax(), 2147483647.0);
    // The collection already holds 3 items, yet the default is 0: it comes from the attributes and
    // not from the current count.
    EXPECT_EQ(info.GetDefault(), 0.0);
    EXPECT_EQ(info.GetType(), Objects::kParamTypeInteger);
    EXPECT_EQ(Testing::ShowValue(info.GetValueToText(), 12.0), "12");
    EXPECT_EQ(PriorityOf(info), 1.0);
    EXPECT_EQ(GetInitialCollectionCount(attributes), 0);
}

TEST(CountParams, TheInitialCountIsHeldToTheRange)
{
    SCollectionCountAttributes attributes;
    attributes.count = 12;
    attributes.maxCount = 8;
    // The requested 12 lies above the maximum of 8 and is lowered to it; the parameter's default
    // below follows the same rule.
    EXPECT_EQ(GetInitialCollectionCount(attributes), 8);
    CTestCollection collection;
    const std::unique_ptr<CCountParamWrapper> count(
        NewCollectionCountParam(collection, &collection.countChanged, "list.count", attributes));
    EXPECT_EQ(count->GetInfo().GetDefault(), 8.0);
    EXPECT_EQ(count->GetInfo().GetMax(), 8.0);

    attributes.count = -4;
    attributes.minCount = 2;
    // Held from below this time: -4 is raised to the minimum of 2.
    EXPECT_EQ(GetInitialCollectionCount(attributes), 2);
}

TEST(CountParams, TheSubParameterOverridesAndItsMetadataIsKept)
{
    Objects::CMTSharedMetadata metadata;
    // Marks the parameter as not persistent, so the 0 read back at the end can only come from this
    // metadata.
    Objects::AddPersistentProperty(metadata, false);
    SCollectionCountAttributes attributes;
    attributes.count = 4;
    attributes.metadata = &metadata;
    // These take precedence over the plain attributes: the default becomes 5 although the count is
    // 4.
    attributes.max = 6.0;
    attributes.defaultValue = 5.0;
    CTestCollection collection;
    const std::unique_ptr<CCountParamWrapper> count(
        NewCollectionCountParam(collection, &collection.countChanged, "list.count", attributes));
    const Objects::IConstParamInfo& info = count->GetInfo();
    EXPECT_EQ(info.GetMax(), 6.0);
    EXPECT_EQ(info.GetDefault(), 5.0);
    // The priority is added beside the supplied metadata and does not replace it.
    EXPECT_EQ(PriorityOf(info), 1.0);
    auto* persistent = Runtime::CreateNamedObject<IConstCaptureParam>(*info.GetObjectsFactory(), "persistent");
    ASSERT_NE(persistent, nullptr);
    EXPECT_EQ(persistent->GetValue(), 0.0);
    Runtime::ReleaseNamedObject(*info.GetObjectsFactory(), persistent);
}

TEST(CountParams, WritesReachTheCollectionWhichAnnouncesThem)
{
    CTestCollection collection;
    const std::unique_ptr<CCountParamWrapper> count(
        NewCollectionCountParam(collection, &collection.countChanged, "list.count", SCollectionCountAttributes()));
    Testing::CChangeCounter changes(count->GetValueChangedEvent());
    count->SetValue(5.9);
    EXPECT_EQ(collection.GetCount(), 5);
    EXPECT_EQ(count->GetValue(), 5.0);
    count->SetValue(20.0);
    EXPECT_EQ(count->GetValue(), 8.0);
    count->SetValue(8.0);
    // Starting at 3, the writes give 5 (one change), then 8 (a second), then 8 again, which the
    // collection ignores.
    EXPECT_EQ(changes.count, 2) << "only the collection's own changes";

    const std::unique_ptr<CConstCountParamWrapper> forEach(
        NewForEachCountParam(collection, &collection.countChanged, "each.count"));
    EXPECT_EQ(forEach->GetValue(), 8.0);
    // This default is the collection's count when the parameter was created, unlike the writable
    // parameter, whose default comes from the attributes.
    EXPECT_EQ(forEach->GetInfo().GetDefault(), 8.0);
    EXPECT_EQ(forEach->GetInfo().GetMax(), 2147483647.0);
    EXPECT_EQ(forEach->GetInfo().GetType(), Objects::kParamTypeInteger);
    Testing::CChangeCounter forEachChanges(forEach->GetValueChangedEvent());
    // Changed directly on the collection: the read-only parameter holds no copy, so it reads 1 and
    // listeners hear of it through the shared event.
    collection.SetCount(1);
    EXPECT_EQ(forEach->GetValue(), 1.0);
    EXPECT_EQ(forEachChanges.count, 1);
}

} // namespace
} // namespace Orrin::DataModel
