/*
 * Checks an aggregate that answers as one factory for several. A request goes to its factories in
 * the order they were added and stops at the first that serves it, while the names iterator chains
 * their lists in the same order. The fake factories write into a shared SFactoryLog which of them
 * was asked, cloned or destroyed, and the tests read that log beside the returned objects. The
 * aggregate owns what AddFactory receives, and Clone makes an independent aggregate.
 */
#include "datamodel/objects/named_objects_factory_aggregate.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/datamodel/objects/fake_named_objects_factory.h"

namespace Orrin::DataModel::Objects {
namespace {

using Testing::CFakeNamedObjectsFactory;
using Testing::IItem;
using Testing::kItemGUID;
using Testing::SFactoryLog;
using Names = std::vector<std::string>;

class NamedObjectsFactoryAggregate : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Both factories offer "locked", so a request for it shows which one is asked first.
        aggregate.AddFactory(new CFakeNamedObjectsFactory(1, {"locked", "persistent"}, &log));
        aggregate.AddFactory(new CFakeNamedObjectsFactory(2, {"locked", "persistence_context"}, &log));
    }

    std::unique_ptr<IItem> Create(const char* name, const char* guid = kItemGUID)
    {
        // CreateObject returns a void pointer, so the cast fits an object made for kItemGUID or a
        // null result; the item is then deleted directly, not through DeleteObject.
        return std::unique_ptr<IItem>(static_cast<IItem*>(aggregate.CreateObject(name, guid, nullptr)));
    }

    // Declared before the aggregate and so destroyed after it: the factories still record their
    // destruction here.
    SFactoryLog log;
    CNamedObjectsFactoryAggregate aggregate;
};

TEST_F(NamedObjectsFactoryAggregate, FirstFactoryThatAnswersWins)
{
    struct Case
    {
        const char* name;
        int source;                // 0: no object
        std::vector<int> asked;    // factories asked, in order
    };
    const Case cases[] = {
        {"locked", 1, {1}},
        {"persistence_context", 2, {1, 2}},
        {"missing", 0, {1, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the entries of the previous case, since asked lists one request.
        log.createsAsked.clear();
        std::unique_ptr<IItem> item = Create(c.name);
        EXPECT_EQ(item ? item->GetSource() : 0, c.source);
        if (item)
        {
            EXPECT_STREQ(item->GetName(), c.name);
        }
        EXPECT_EQ(log.createsAsked, c.asked);
    }
}

TEST_F(NamedObjectsFactoryAggregate, NullNameOrGUIDAsksNoFactory)
{
    EXPECT_EQ(Create(nullptr), nullptr);
    EXPECT_EQ(Create("locked", nullptr), nullptr);
    EXPECT_TRUE(log.createsAsked.empty());

    // An unknown interface is asked for, but nobody serves it.
    EXPECT_EQ(Create("locked", "{00000000-0000-0000-0000-000000000000}"), nullptr);
    EXPECT_EQ(log.createsAsked, (std::vector<int>{1, 2}));
}

TEST_F(NamedObjectsFactoryAggregate, DeleteAsksInOrderUntilOneDeletes)
{
    IItem* item = Create("persistence_context").release();
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(aggregate.DeleteObject(item, kItemGUID));
    // Factory 2 made the item, yet factory 1 is asked first and deletes it, which ends the search.
    // The release() above gave up ownership, so the item is not deleted twice.
    EXPECT_EQ(log.deletesAsked, std::vector<int>{1});

    log.deletesAsked.clear();
    // A null GUID returns false before a factory is asked, unlike an unknown GUID, which goes
    // through both.
    EXPECT_FALSE(aggregate.DeleteObject(nullptr, nullptr));
    EXPECT_TRUE(log.deletesAsked.empty());
    EXPECT_FALSE(aggregate.DeleteObject(nullptr, "{00000000-0000-0000-0000-000000000000}"));
    EXPECT_EQ(log.deletesAsked, (std::vector<int>{1, 2}));

    const CNamedObjectsFactoryAggregate empty;
    EXPECT_FALSE(empty.DeleteObject(nullptr, kItemGUID));
    EXPECT_EQ(empty.CreateObject("locked", kItemGUID, nullptr), nullptr);
}

TEST(NamedObjectsFactoryAggregateNames, JoinsTheFactoriesListsInOrder)
{
    SFactoryLog log;
    CNamedObjectsFactoryAggregate aggregate;
    // Empty lists at the start and in the middle, and one factory that gives no list, must be
    // skipped without ending the iteration.
    aggregate.AddFactory(new CFakeNamedObjectsFactory(1, {}, &log));                   // empty list
    aggregate.AddFactory(new CFakeNamedObjectsFactory(2, {"b", "a"}, &log));
    aggregate.AddFactory(new CFakeNamedObjectsFactory(3, {"hidden"}, &log, false));    // cannot list
    aggregate.AddFactory(new CFakeNamedObjectsFactory(4, {}, &log));
    aggregate.AddFactory(new CFakeNamedObjectsFactory(5, {"c"}, &log));

    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(aggregate.CreateNamesIterator());
    ASSERT_NE(names, nullptr);
    EXPECT_TRUE(names->IsEnd()); // not started yet
    EXPECT_EQ(Testing::Drain(*names), (Names{"b", "a", "c"}));
    // First starts over; SetEnd stops.
    EXPECT_EQ(Testing::Drain(*names), (Names{"b", "a", "c"}));
    names->First();
    names->SetEnd();
    EXPECT_TRUE(names->IsEnd());
}

TEST(NamedObjectsFactoryAggregateNames, IteratorWithoutListsIsEmptyNotNull)
{
    SFactoryLog log;
    CNamedObjectsFactoryAggregate aggregate;
    std::unique_ptr<Containers::IConstValueIterator<const char*>> none(aggregate.CreateNamesIterator());
    // An empty iterator instead of null lets a caller loop without a null check, with no factory
    // or with one that gives no list.
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(Testing::Drain(*none).empty());

    aggregate.AddFactory(new CFakeNamedObjectsFactory(1, {"x"}, &log, false));
    std::unique_ptr<Containers::IConstValueIterator<const char*>> unlisted(aggregate.CreateNamesIterator());
    ASSERT_NE(unlisted, nullptr);
    EXPECT_TRUE(Testing::Drain(*unlisted).empty());
}

TEST_F(NamedObjectsFactoryAggregate, CloneHoldsClonesOfEachFactoryInOrder)
{
    std::unique_ptr<Runtime::IClonableNamedObjectsFactory> clone(aggregate.Clone());
    EXPECT_EQ(log.clones, 2);
    ASSERT_NE(dynamic_cast<CNamedObjectsFactoryAggregate*>(clone.get()), nullptr);
    EXPECT_EQ(dynamic_cast<CNamedObjectsFactoryAggregate&>(*clone).GetFactoryCount(), 2);

    // The clone works on its own once the source and its factories are gone.
    SFactoryLog sourceLog;
    {
        CNamedObjectsFactoryAggregate source;
        source.AddFactory(new CFakeNamedObjectsFactory(7, {"n"}, &sourceLog));
        source.AddFactory(new CFakeNamedObjectsFactory(8, {"n", "m"}, &sourceLog));
        clone.reset(source.Clone());
    }
    EXPECT_EQ(sourceLog.destroyed, 2);
    std::unique_ptr<IItem> item(static_cast<IItem*>(clone->CreateObject("n", kItemGUID, nullptr)));
    ASSERT_NE(item, nullptr);
    // Both cloned factories offer "n"; 7 answers because the clone keeps the order. The names
    // below keep duplicates, so "n" is listed twice.
    EXPECT_EQ(item->GetSource(), 7);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(clone->CreateNamesIterator());
    EXPECT_EQ(Testing::Drain(*names), (Names{"n", "n", "m"}));
}

TEST(NamedObjectsFactoryAggregateOwnership, DeletesItsFactoriesAndIgnoresNull)
{
    SFactoryLog log;
    {
        CNamedObjectsFactoryAggregate aggregate;
        aggregate.AddFactory(new CFakeNamedObjectsFactory(1, {}, &log));
        // Null is not stored, so it does not count among the two factories.
        aggregate.AddFactory(nullptr);
        aggregate.AddFactory(new CFakeNamedObjectsFactory(2, {}, &log));
        EXPECT_EQ(aggregate.GetFactoryCount(), 2);
        EXPECT_EQ(log.destroyed, 0);
    }
    EXPECT_EQ(log.destroyed, 2);
}

} // namespace
} // namespace Orrin::DataModel::Objects
