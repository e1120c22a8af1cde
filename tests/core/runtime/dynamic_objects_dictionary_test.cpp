/*
 * Checks a dictionary that maps names to dynamic objects, covering refused additions, the
 * ownership flag, removal notices, iteration and growth. Tracked objects count their own
 * destruction through a shared integer, so a test can compare what was deleted with what the
 * dictionary was given to own. Recorders attach to the added or removed event and log each entry
 * while the change is under way. The later tests replay random operations against a std::map and
 * count allocations per insertion.
 */
#include "core/runtime/dynamic_objects_dictionary.h"

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/command.h"
#include "tests/support/allocation_counter.h"

namespace Orrin::Runtime {
namespace {

using Entry = IConstDynamicObjectsDictionary::Entry;

// Counts its deletions so a test sees which objects the dictionary deleted.
class CTrackedObject : public IDynamicObject
{
public:
    explicit CTrackedObject(int* deletions = nullptr) : m_deletions(deletions) {}
    ~CTrackedObject() override
    {
        // Objects made without a counter skip this, which suits tests that check only lookups.
        if (m_deletions)
            ++*m_deletions;
    }
    const void* GetConstMember(const char*) const override { return nullptr; }
    void* GetMember(const char*) override { return nullptr; }

private:
    int* m_deletions;
};

// Records "name" per notification and, for removals, whether the dictionary
// still finds the object at that moment.
class CEntryRecorder
{
public:
    // Keeps a reference and no copy, so the dictionary has to outlive the recorder; the tests
    // declare it first for that reason.
    explicit CEntryRecorder(const IConstDynamicObjectsDictionary& dictionary) : m_dictionary(dictionary) {}

    void OnEntry(Entry& entry)
    {
        names.push_back(entry.name);
        objects.push_back(entry.object);
        // Looks the name up from inside the notification. Comparing pointers means that a
        // different object under the same name would be recorded as false, just like a missing
        // one.
        stillFound.push_back(m_dictionary.Find(entry.name) == entry.object);
    }

    std::vector<std::string> names;
    std::vector<IDynamicObject*> objects;
    std::vector<bool> stillFound;
    // Binds OnEntry to this very recorder through its address, so the recorder must not move while
    // the listener is attached.
    Core::TArgCommandListener<Core::TArgCommand<CEntryRecorder, Entry&>, Entry&> listener{&CEntryRecorder::OnEntry,
                                                                                          this};

private:
    const IConstDynamicObjectsDictionary& m_dictionary;
};

TEST(CDynamicObjectsDictionary, ASecondAddOfANameIsRefusedAndAnOwnedNewcomerDeleted)
{
    int deletions = 0;
    CDynamicObjectsDictionary dictionary;
    CEntryRecorder added(dictionary);
    dictionary.GetAddedEventProvider().AttachListener(&added.listener);

    auto* first = new CTrackedObject(&deletions);
    ASSERT_TRUE(dictionary.Add("gain", first, true));
    EXPECT_FALSE(dictionary.Add("gain", new CTrackedObject(&deletions), true));
    EXPECT_EQ(deletions, 1) << "the refused owned object is deleted at once";
    // Lives on the stack, so the dictionary must never delete it; passing false for ownership is
    // what guarantees that.
    CTrackedObject notOwned(&deletions);
    EXPECT_FALSE(dictionary.Add("gain", &notOwned, false));
    EXPECT_EQ(deletions, 1) << "a refused object given without ownership stays alive";

    EXPECT_EQ(dictionary.Find("gain"), first);
    EXPECT_EQ(dictionary.GetCount(), 1);
    EXPECT_EQ(added.names, std::vector<std::string>{"gain"}) << "only the insertion is announced";
    EXPECT_TRUE(added.stillFound[0]) << "added listeners run after the insertion";

    // Refused like a taken name: an entry nobody could find or iterate.
    EXPECT_FALSE(dictionary.Add(nullptr, new CTrackedObject(&deletions), true));
    // Two newcomers are gone by now, the owned one refused under "gain" and the owned one refused
    // for its null name. The stack object is not among them.
    EXPECT_EQ(deletions, 2);
    // A null object is refused even under a free name, so the count stays at 1.
    EXPECT_FALSE(dictionary.Add("empty", nullptr, true));
    EXPECT_EQ(dictionary.GetCount(), 1);
}

TEST(CDynamicObjectsDictionary, KeepsItsOwnCopyOfNamesAndComparesThemWithCase)
{
    CDynamicObjectsDictionary dictionary;
    CTrackedObject lower, upper;
    char name[] = "gain";
    ASSERT_TRUE(dictionary.Add(name, &lower, false));
    // Overwrites the caller's buffer after the insertion. Had the dictionary kept the pointer, its
    // first key would now read "Gain" and the lookup of "gain" below would miss.
    name[0] = 'G';
    ASSERT_TRUE(dictionary.Add(name, &upper, false));
    EXPECT_EQ(dictionary.Find("gain"), &lower);
    EXPECT_EQ(dictionary.Find("Gain"), &upper);
    EXPECT_EQ(dictionary.Find("GAIN"), nullptr);
    EXPECT_EQ(dictionary.Find(nullptr), nullptr);
}

TEST(CDynamicObjectsDictionary, DetachHandsBackTheObjectAndItsFlagUndeleted)
{
    int deletions = 0;
    CDynamicObjectsDictionary dictionary;
    CEntryRecorder removed(dictionary);
    dictionary.GetRemovedEventProvider().AttachListener(&removed.listener);
    auto* owned = new CTrackedObject(&deletions);
    CTrackedObject shared(&deletions);
    dictionary.Add("owned", owned, true);
    dictionary.Add("shared", &shared, false);

    // A value that is neither 0 nor 1 shows whether Detach wrote to the flag or left it untouched.
    int flag = -7;
    EXPECT_EQ(dictionary.Detach("owned", flag), owned);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(dictionary.Detach("shared", flag), &shared);
    EXPECT_EQ(flag, 0);
    // Detaching the owned entry deletes nothing, because ownership passes to the caller together
    // with the returned flag.
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(removed.names, (std::vector<std::string>{"owned", "shared"}));

    flag = -7;
    EXPECT_EQ(dictionary.Detach("owned", flag), nullptr);
    EXPECT_EQ(dictionary.Detach(nullptr, flag), nullptr);
    EXPECT_EQ(flag, -7) << "an unknown name leaves the flag alone";
    // Removing an absent or null name does nothing: no listener is told, so the recorder still
    // holds two names.
    dictionary.Remove("owned");
    dictionary.Remove(nullptr);
    EXPECT_EQ(removed.names.size(), 2u);
    EXPECT_EQ(deletions, 0) << "the detached object is the caller's now";
    // Detach returned this object with flag 1, so the test has to free it. The other one is a
    // local and ends with the scope.
    delete owned;
}

TEST(CDynamicObjectsDictionary, RemovedListenersStillFindTheObjectAndRemoveDeletesOwnedOnes)
{
    int deletions = 0;
    CDynamicObjectsDictionary dictionary;
    CEntryRecorder removed(dictionary);
    dictionary.GetRemovedEventProvider().AttachListener(&removed.listener);
    auto* owned = new CTrackedObject(&deletions);
    CTrackedObject shared(&deletions);
    dictionary.Add("owned", owned, true);
    dictionary.Add("shared", &shared, false);

    dictionary.Remove("owned");
    EXPECT_EQ(deletions, 1);
    dictionary.Remove("shared");
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(removed.names, (std::vector<std::string>{"owned", "shared"}));
    // The first pointer belongs to an object already deleted, so it is compared by address and not
    // followed.
    EXPECT_EQ(removed.objects, (std::vector<IDynamicObject*>{owned, &shared}));
    EXPECT_EQ(removed.stillFound, (std::vector<bool>{true, true}));
    EXPECT_EQ(dictionary.Find("owned"), nullptr);
}

TEST(CDynamicObjectsDictionary, ClearAndDestructionTellTheRemovedListenersOncePerEntry)
{
    int deletions = 0;
    // Declared outside the inner block so that it outlives the dictionary, and so that its own
    // destruction comes after the final count is checked.
    CTrackedObject shared(&deletions);
    std::set<std::string> cleared;
    {
        CDynamicObjectsDictionary dictionary;
        CEntryRecorder removed(dictionary);
        dictionary.GetRemovedEventProvider().AttachListener(&removed.listener);
        for (const char* name : {"a", "b", "c"})
            dictionary.Add(name, new CTrackedObject(&deletions), true);
        dictionary.Add("shared", &shared, false);

        dictionary.Clear();
        EXPECT_EQ(removed.names.size(), 4u);
        // Comparing as sets leaves the order of removal open. The size check before it catches a
        // duplicate notice, which a set would hide.
        EXPECT_EQ(std::set<std::string>(removed.names.begin(), removed.names.end()),
                  (std::set<std::string>{"a", "b", "c", "shared"}));
        EXPECT_EQ(removed.stillFound, std::vector<bool>(4, true)) << "each is told of while it can still be found";
        EXPECT_EQ(deletions, 3);
        EXPECT_EQ(dictionary.GetCount(), 0);
        EXPECT_EQ(dictionary.Find("a"), nullptr);

        dictionary.Add("d", new CTrackedObject(&deletions), true);
        removed.names.clear();
        dictionary.GetRemovedEventProvider().RemoveListener(&removed.listener);
        CEntryRecorder last(dictionary);
        dictionary.GetRemovedEventProvider().AttachListener(&last.listener);
        dictionary.Clear();
        EXPECT_EQ(last.names, std::vector<std::string>{"d"});
        // Both recorders are declared after the dictionary and so are destroyed before it. With
        // "e" still inside, an attached listener could be called once its recorder is gone.
        dictionary.GetRemovedEventProvider().RemoveListener(&last.listener);
        dictionary.Add("e", new CTrackedObject(&deletions), true);
    }
    // Three deletions come from the first Clear, one from "d" in the second and one from "e" in
    // the destructor. The shared object adds none.
    EXPECT_EQ(deletions, 5) << "the destructor deletes what is still owned";
}

TEST(CDynamicObjectsDictionary, StartsWithSixteenBuckets)
{
    CDynamicObjectsDictionary dictionary;
    // The growth test below relies on this start: sixteen entries fit, and the seventeenth brings
    // the array to 32.
    EXPECT_EQ(dictionary.GetBucketCount(), 16u);
}

// Walks an iterator into a list; a new iterator must be at its end.
template <typename Iterator, typename Read>
auto Walk(Iterator* raw, Read read)
{
    // The New...Iterator methods hand over a heap object, which this pointer frees on return.
    std::unique_ptr<Iterator> iterator(raw);
    EXPECT_TRUE(iterator->IsEnd()) << "a new iterator is at its end until First";
    // The element type follows from what the reader returns: strings for the names walk, object
    // pointers for the other two.
    std::vector<decltype(read(*iterator))> items;
    for (iterator->First(); !iterator->IsEnd(); iterator->Next())
        items.push_back(read(*iterator));
    iterator->SetEnd();
    EXPECT_TRUE(iterator->IsEnd());
    return items;
}

// Random additions, removals and detachments against a std::map; the
// iterators must each visit every entry once, all three in the same order.
TEST(CDynamicObjectsDictionary, FollowsAReferenceMapThroughRandomChanges)
{
    // The fixed seed, used with plain remainders and no library distribution, gives the same
    // sequence on each run, so a failing step can be reproduced.
    std::mt19937 random(20261213);
    CDynamicObjectsDictionary dictionary;
    std::map<std::string, CTrackedObject*> reference;
    std::vector<std::unique_ptr<CTrackedObject>> detached;
    int deletions = 0;
    int expectedDeletions = 0;
    for (int step = 0; step < 600; ++step)
    {
        // Just 40 names over 600 steps make both taken and absent names come up often, so each
        // operation meets hits and misses.
        const std::string name = "n" + std::to_string(random() % 40);
        switch (random() % 3)
        {
        case 0: {
            auto* object = new CTrackedObject(&deletions);
            // Must be read before the map changes, since it predicts whether Add accepts. When the
            // name is taken, the dictionary deletes the new object and the expected count rises.
            const bool fresh = reference.count(name) == 0;
            EXPECT_EQ(dictionary.Add(name.c_str(), object, true), fresh);
            if (fresh)
                reference[name] = object;
            else
                ++expectedDeletions;
            break;
        }
        case 1:
            // Erase returns 1 or 0, so a deletion is expected just when the name was present.
            if (reference.erase(name))
                ++expectedDeletions;
            dictionary.Remove(name.c_str());
            break;
        default: {
            int owned = -1;
            IDynamicObject* object = dictionary.Detach(name.c_str(), owned);
            const auto found = reference.find(name);
            EXPECT_EQ(object, found == reference.end() ? nullptr : found->second);
            if (object)
            {
                EXPECT_EQ(owned, 1);
                // The cast holds because this test adds no other type. Keeping the object here
                // delays its deletion past the loop, so the per-step comparison is not disturbed.
                detached.emplace_back(static_cast<CTrackedObject*>(object));
                reference.erase(found);
            }
            break;
        }
        }
        // Checked after each step, so the run stops at the first operation that deletes too much
        // or too little.
        ASSERT_EQ(deletions, expectedDeletions) << "step " << step;
    }

    ASSERT_EQ(dictionary.GetCount(), static_cast<int>(reference.size()));
    for (const auto& [name, object] : reference)
        EXPECT_EQ(dictionary.Find(name.c_str()), object) << name;

    // The dictionary is not changed between the three walks, which is what makes their orders
    // comparable position by position.
    const auto names =
        Walk(dictionary.NewNamesIterator(), [](auto& it) { return std::string(it.GetValue()); });
    const auto objects = Walk(dictionary.NewIterator(), [](auto& it) { return &it.GetItem(); });
    const auto constObjects = Walk(dictionary.NewConstIterator(), [](auto& it) { return &it.GetItem(); });
    // These must stop the test on failure, because the loop below uses one index for all three
    // lists.
    ASSERT_EQ(names.size(), reference.size());
    ASSERT_EQ(objects.size(), reference.size());
    ASSERT_EQ(constObjects.size(), reference.size());
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        EXPECT_EQ(objects[i], reference.at(names[i])) << names[i];
        EXPECT_EQ(constObjects[i], objects[i]);
    }
    // No name appears twice. Together with the equal sizes and the lookups above, this proves that
    // each entry was visited exactly once.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
}

// An entry (holder, hash and name copy) is one allocation; only the growth of
// the bucket array adds one, and the entries are still found after it.
TEST(CDynamicObjectsDictionary, EachEntryIsOneAllocationAndSurvivesGrowth)
{
    if (!Testing::AllocationCountingAvailable())
        GTEST_SKIP() << "allocations are counted in the sanitizer builds";
    CDynamicObjectsDictionary dictionary;
    std::vector<std::unique_ptr<CTrackedObject>> objects;
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
    {
        objects.push_back(std::make_unique<CTrackedObject>());
        // The names are built before counting starts, so their allocations are left out. Their
        // length matters: a separately stored string would need a heap buffer and show up as an
        // extra allocation.
        names.push_back("a rather long object name, past any small-string buffer " + std::to_string(i));
    }
    for (int i = 0; i < 17; ++i)
    {
        Testing::CAllocationCount count;
        ASSERT_TRUE(dictionary.Add(names[i].c_str(), objects[i].get(), false));
        // Indexes 0 to 15 cost one allocation each. Index 16 is the seventeenth entry and costs
        // two, the entry itself and the larger bucket array.
        EXPECT_EQ(count.Stop(), i < 16 ? 1u : 2u) << i;
    }
    EXPECT_EQ(dictionary.GetBucketCount(), 32u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(dictionary.Find(names[i].c_str()), objects[i].get()) << names[i];
}

} // namespace
} // namespace Orrin::Runtime
