/*
 * Checks that CSkinCollection and CForEachSkinCollection take the right steps in the right order
 * when their item count changes. The fake factory, its items and the count listener write into one
 * shared list of strings, so a test can compare a whole sequence with a single expected list.
 * Items still write to that list when they are destroyed, so it must be declared before the
 * collections. A for-each collection takes its count from the smallest of its sources and
 * disconnects its items before a source removes its own.
 */
#include <string>
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "datamodel/values/param_info.h"
#include "skin/collection_slots.h"
#include "skin/for_each_skin_collection.h"
#include "skin/skin_collection.h"

namespace Orrin::AppEngine {
namespace {

using CCalls = std::vector<std::string>;

class CFakeItem : public DataModel::ICollectionItem
{
public:
    CFakeItem(CCalls& calls, std::string name) : m_calls(calls), m_name(std::move(name)) {}
    // Logs the deletion itself, so a test sees when an item dies and not just when it leaves its
    // slot.
    ~CFakeItem() override { m_calls.push_back("delete " + m_name); }
    void Disconnect() override { m_calls.push_back("disconnect " + m_name); }
    Runtime::IDynamicObject* FindObject(const char*) override { return nullptr; }

private:
    CCalls& m_calls;
    std::string m_name;
};

// Records what the collection asks; item variables are written into the call.
class CFakeItemFactory : public ISkinCollectionItemFactory
{
public:
    explicit CFakeItemFactory(CCalls& calls) : m_calls(calls) {}
    int GetCount() const override { return m_items.GetCount(); }
    int GetFilledCount() const override { return m_items.GetFilledCount(); }
    void BeginUpdate() override { m_calls.push_back("begin"); }
    void Grow(int delta) override { m_items.Grow(delta); }
    bool CreateItem(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override
    {
        return Create(index, name, attributes, "create ");
    }
    bool CreatePrototype(int index, const char* name, const Containers::IConstNamedAttributes& attributes) override
    {
        return Create(index, name, attributes, "prototype ");
    }
    DataModel::ICollectionItem* DetachItem(int index) override { return m_items.Take(index); }
    DataModel::ICollectionItem* GetItem(int index) override { return m_items.Get(index); }
    void Shrink(int delta) override { m_items.Shrink(delta); }
    void EndUpdate(bool relayout) override { m_calls.push_back(relayout ? "end relayout" : "end"); }
    ISkinModel* GetTargetModel() override { return nullptr; }

    // Returned by both create calls. The item is stored even when this is false, so a failed item
    // can still be fetched.
    bool result = true;

private:
    bool Create(int index, const char* name, const Containers::IConstNamedAttributes& attributes, const char* what)
    {
        std::string call = what + std::string(name);
        // The order here, not that of the attributes, sets the order in the entry, and a variable
        // missing from this list leaves no trace. Item 2 of E, fed by a and b, gives "create E[2]
        // item_id=E[2] item_index=2 a_item_id=a[2] b_item_id=b[2]".
        for (const char* variable : {"item_id", "item_index", "a_item_id", "b_item_id", "track_id"})
            if (const char* value = attributes.GetValue(variable))
                call += std::string(" ") + variable + "=" + value;
        m_calls.push_back(call);
        delete m_items.Put(index, new CFakeItem(m_calls, name));
        return result;
    }

    CCalls& m_calls;
    TCollectionSlots<DataModel::ICollectionItem> m_items;
};

class CCountListener : public Core::TIArgNotify<int>, public Core::INotify
{
public:
    explicit CCountListener(CCalls& calls) : m_calls(calls) {}
    void Notify(int count) override { m_calls.push_back("changing " + std::to_string(count)); }
    void Notify() override { m_calls.push_back("changed"); }

private:
    CCalls& m_calls;
};

// Each cast picks the base that the event calls. The listener stays the caller's and has to
// outlive the collection, whose destructor can still fire both events.
void Listen(DataModel::IConstCollection& collection, CCountListener& listener)
{
    collection.GetCountChangingEvent().AddListener(static_cast<Core::TIArgNotify<int>*>(&listener));
    collection.GetCountChangedEvent().AddListener(static_cast<Core::INotify*>(&listener));
}

TEST(SkinCollectionTest, SetCountIsBoundedAndTheSameCountFiresNothing)
{
    struct SCase
    {
        int minimum, maximum, request, expected;
    };
    // A negative maximum sets no upper limit: -1 lets 70 and 9 through. A negative minimum acts as
    // 0, so a request of -5 ends at 0. With 5 and 10, a request of 3 is raised to 5 and 12 is cut
    // to 10.
    for (const SCase& c : {SCase{5, 10, 3, 5}, SCase{5, 10, 12, 10}, SCase{-1, -1, 70, 70}, SCase{-3, 4, 2, 2},
                           SCase{-1, 8, -5, 0}, SCase{2, -1, 9, 9}})
    {
        CCalls calls;
        CSkinCollection collection("C");
        collection.SetCountBounds(c.minimum, c.maximum);
        collection.SetItemFactory(new CFakeItemFactory(calls));
        collection.SetCount(c.request);
        EXPECT_EQ(c.expected, collection.GetCount()) << c.minimum << " " << c.maximum << " " << c.request;
        EXPECT_EQ(c.expected, collection.GetItemFactory()->GetCount());
    }

    CCalls calls;
    CCountListener listener(calls);
    CSkinCollection collection("C");
    collection.SetItemFactory(new CFakeItemFactory(calls));
    collection.SetCount(2);
    Listen(collection, listener);
    // Drops the entries of the first SetCount, so an empty list speaks for the second call alone.
    calls.clear();
    collection.SetCount(2);
    EXPECT_TRUE(calls.empty());
}

TEST(SkinCollectionTest, GrowingCreatesNamedItemsInOrderBetweenTheEvents)
{
    CCalls calls;
    CCountListener listener(calls);
    CSkinCollection collection("C");
    collection.SetItemName("track");
    collection.SetItemFactory(new CFakeItemFactory(calls));
    Listen(collection, listener);
    collection.SetCount(2);
    EXPECT_EQ((CCalls{"changing 2", "begin", "create C[0] track_id=C[0]", "create C[1] track_id=C[1]",
                      "end relayout", "changed"}),
              calls);
    EXPECT_NE(nullptr, collection.GetItem(1));
    EXPECT_EQ(nullptr, collection.GetItem(2));
}

TEST(SkinCollectionTest, ShrinkingDisconnectsEveryLeavingItemBeforeDeletingAny)
{
    CCalls calls;
    CCountListener listener(calls);
    CSkinCollection collection("C");
    collection.SetItemFactory(new CFakeItemFactory(calls));
    collection.SetCount(4);
    Listen(collection, listener);
    calls.clear();
    collection.SetCount(2);
    // Items 2 and 3 are both disconnected first, so neither is gone while the other still lets go
    // of its ties.
    EXPECT_EQ((CCalls{"changing 2", "begin", "disconnect C[2]", "disconnect C[3]", "delete C[2]", "delete C[3]",
                      "end relayout", "changed"}),
              calls);
    EXPECT_EQ(2, collection.GetItemFactory()->GetCount());
}

TEST(SkinCollectionTest, WithoutExplicitMaximumAtMost65536ItemsAreKeptWithAWarning)
{
    CoreUtilities::CMemMessageLog log;
    CSkinCollection collection("C");
    // The third argument says whether the maximum was given explicitly. With false, the cap of
    // 65536 applies despite the larger maximum; with true, as below, 70000 passes under 100000. No
    // factory is set, so no items are built for these counts.
    collection.SetCountBounds(0, 2147483647, false);
    collection.SetLog(&log);
    collection.SetCount(2000000000);
    EXPECT_EQ(65536, collection.GetCount());
    ASSERT_EQ(1u, log.GetCount());
    EXPECT_STREQ("C: more than 65536 items requested without max_count, 65536 kept.", log.GetMessage(0).text);
    EXPECT_EQ(Core::IMessageLog::kWarning, log.GetMessage(0).type);

    CSkinCollection bounded("D");
    bounded.SetCountBounds(0, 100000, true);
    bounded.SetCount(70000);
    EXPECT_EQ(70000, bounded.GetCount());
}

TEST(SkinCollectionTest, PrepareBuildsOnePrototypeAndUnprepareRemovesIt)
{
    CCalls calls;
    CSkinCollection collection("C");
    collection.SetItemFactory(new CFakeItemFactory(calls));
    EXPECT_TRUE(collection.Prepare());
    EXPECT_TRUE(collection.Prepare());
    EXPECT_EQ((CCalls{"begin", "prototype C[] item_id=C[] item_index=0", "end"}), calls);
    calls.clear();
    // The prototype is disconnected in a step of its own; Unprepare then deletes it, and a second
    // Unprepare does nothing.
    collection.DisconnectPrototype();
    collection.Unprepare();
    EXPECT_EQ((CCalls{"disconnect C[]", "begin", "delete C[]", "end relayout"}), calls);
    EXPECT_EQ(0, collection.GetItemFactory()->GetCount());
    calls.clear();
    collection.Unprepare();
    EXPECT_TRUE(calls.empty());
    EXPECT_FALSE(collection.IsPrepared());
}

TEST(SkinCollectionTest, AFailedPrototypeFailsPrepareAndAFailedItemStillCounts)
{
    CCalls calls;
    auto* factory = new CFakeItemFactory(calls);
    factory->result = false;
    CSkinCollection collection("C");
    collection.SetItemFactory(factory);
    EXPECT_FALSE(collection.Prepare());
    // The fake keeps the prototype in its slot although creation reported failure, so it is
    // removed as after a success before the count is set.
    collection.DisconnectPrototype();
    collection.Unprepare();
    collection.SetCount(2);
    EXPECT_EQ(2, factory->GetCount());
    EXPECT_NE(nullptr, collection.GetItem(1));
}

TEST(SkinCollectionTest, WithoutItemFactoryPrepareBuildsNothingAndTheCountStillChanges)
{
    CSkinCollection collection("C");
    EXPECT_TRUE(collection.Prepare());
    collection.DisconnectPrototype();
    collection.Unprepare();
    EXPECT_FALSE(collection.IsPrepared());
    collection.SetCount(3);
    EXPECT_EQ(3, collection.GetCount());
    // Without a factory there is a count but no items, so a caller must expect null even for an
    // index below the count.
    EXPECT_EQ(nullptr, collection.GetItem(0));
}

TEST(SkinCollectionTest, DestructionFiresCountChangingZeroThenCountChanged)
{
    CCalls calls;
    CCountListener listener(calls);
    {
        CSkinCollection collection("C");
        collection.SetItemFactory(new CFakeItemFactory(calls));
        collection.SetCount(1);
        Listen(collection, listener);
        calls.clear();
    }
    // The items leave with the collection: their container is not laid out
    // again for them.
    EXPECT_EQ((CCalls{"changing 0", "begin", "disconnect C[0]", "delete C[0]", "end", "changed"}), calls);
}

TEST(SkinCollectionTest, DisconnectDisconnectsEveryItemAndForgetsTheCountInfo)
{
    CCalls calls;
    CSkinCollection collection("C");
    // Declared after the collection and so destroyed before it; Disconnect makes the collection
    // drop its pointer in time.
    DataModel::Objects::CParamInfo info;
    collection.SetCountInfo(&info);
    collection.SetItemFactory(new CFakeItemFactory(calls));
    collection.SetCount(2);
    calls.clear();
    collection.Disconnect();
    // There are no deletions: the items stay in their slots and the count stays 2.
    EXPECT_EQ((CCalls{"begin", "disconnect C[0]", "disconnect C[1]", "end"}), calls);
    EXPECT_EQ(nullptr, collection.GetCountInfo());
    EXPECT_EQ(2, collection.GetCount());
}

TEST(ForEachSkinCollectionTest, FollowsTheSmallestSourceAndDisconnectsBeforeTheSourceRemoves)
{
    CCalls calls;
    CSkinCollection a("a");
    CSkinCollection b("b");
    a.SetItemFactory(new CFakeItemFactory(calls));
    b.SetItemFactory(new CFakeItemFactory(calls));
    CForEachSkinCollection each("E");
    each.SetItemFactory(new CFakeItemFactory(calls));
    each.ConnectSource("a", a);
    each.ConnectSource("b", b);
    // The for-each collection still has min(3, 0) = 0 items here; they appear when b reaches 5 and
    // the smaller count becomes 3.
    a.SetCount(3);
    b.SetCount(5);
    EXPECT_EQ(3, each.GetCount());
    EXPECT_NE(calls.end(),
              std::find(calls.begin(), calls.end(), "create E[2] item_id=E[2] item_index=2 a_item_id=a[2] b_item_id=b[2]"));

    calls.clear();
    a.SetCount(1);
    EXPECT_EQ(1, each.GetCount());
    // Three steps follow when a goes from 3 to 1. The for-each collection disconnects E[1] and
    // E[2] while a[1] and a[2] still exist, then a removes its own, and last the for-each
    // collection shrinks. Its leaving items are disconnected twice, so Disconnect must bear a
    // second call.
    EXPECT_EQ((CCalls{"begin", "disconnect E[1]", "disconnect E[2]", "end",
                      "begin", "disconnect a[1]", "disconnect a[2]", "delete a[1]", "delete a[2]", "end relayout",
                      "begin", "disconnect E[1]", "disconnect E[2]", "delete E[1]", "delete E[2]", "end relayout"}),
              calls);
}

TEST(ForEachSkinCollectionTest, WithoutSourcesItHasNoItemsAndDisconnectLetsGoOfTheSources)
{
    CCalls calls;
    CForEachSkinCollection lonely("E");
    lonely.SetItemFactory(new CFakeItemFactory(calls));
    lonely.Recount();
    EXPECT_EQ(0, lonely.GetCount());

    CSkinCollection a("a");
    a.SetCount(2);
    CForEachSkinCollection each("F");
    // Connecting a source recounts at once, so the count is 2 without a call to Recount.
    each.ConnectSource("a", a);
    EXPECT_EQ(2, each.GetCount());
    each.Disconnect();
    a.SetCount(4);
    // After Disconnect the count neither follows a to 4 nor falls to 0.
    EXPECT_EQ(2, each.GetCount());
}

TEST(ForEachSkinCollectionTest, PrepareFirstPreparesItsSourcesAndNamesTheirPrototypes)
{
    CCalls calls;
    CSkinCollection a("a");
    a.SetItemFactory(new CFakeItemFactory(calls));
    CForEachSkinCollection each("E");
    each.SetItemFactory(new CFakeItemFactory(calls));
    each.ConnectSource("a", a);
    calls.clear();
    EXPECT_TRUE(each.Prepare());
    // The prototype of a has to come first, since the one of E is created with its name, as
    // a_item_id=a[].
    EXPECT_EQ((CCalls{"begin", "prototype a[] item_id=a[] item_index=0", "end", "begin",
                      "prototype E[] item_id=E[] item_index=0 a_item_id=a[]", "end"}),
              calls);
    each.Unprepare();
    a.Unprepare();
}

} // namespace
} // namespace Orrin::AppEngine
