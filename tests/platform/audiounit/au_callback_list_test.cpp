/*
 * Exercises a fixed-capacity callback list for torn reads under concurrent change and for its
 * limits. One thread adds and removes records while another takes snapshots, and a single-threaded
 * case fills, overfills and drains the list.
 */
#include "platform/audiounit/sdk/au_callback_list.h"

#include <thread>

#include <gtest/gtest.h>

namespace {

// Two words that belong together: a torn copy breaks the pairing.
struct Pair
{
    uintptr_t value;
    uintptr_t check;
};

TEST(AUCallbackListTest, AReaderNeverSeesATornRecordWhileAnotherThreadChangesTheList)
{
    AUCallbackList<Pair, 4> list;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uintptr_t i = 1; i <= 5000; ++i)
        {
            // At most three records are held at once, since every third round empties the list, so
            // a capacity of four is enough.
            list.Add({i, ~i});
            list.Remove([&](const Pair& pair) { return pair.value == i; });
            list.Add({i, ~i});
            // Remove returns false once nothing matches, which ends the drain.
            if (i % 3 == 0)
                while (list.Remove([](const Pair&) { return true; }))
                {
                }
        }
        done = true;
    });
    AUCallbackList<Pair, 4>::Snapshot snapshot;
    bool torn = false;
    while (!done)
    {
        const size_t count = list.Read(snapshot);
        // A torn record is only noted here, because the writer must be joined before the test can
        // end.
        for (size_t i = 0; i < count; ++i)
            torn = torn || snapshot[i].check != ~snapshot[i].value;
    }
    writer.join();
    EXPECT_FALSE(torn);
}

TEST(AUCallbackListTest, RefusesRecordsBeyondItsCapacity)
{
    AUCallbackList<Pair, 2> list;
    EXPECT_TRUE(list.Add({1, 0}));
    EXPECT_TRUE(list.Add({2, 0}));
    EXPECT_FALSE(list.Add({3, 0}));
    EXPECT_TRUE(list.Remove([](const Pair& pair) { return pair.value == 1; }));
    EXPECT_FALSE(list.Remove([](const Pair& pair) { return pair.value == 1; }));
    AUCallbackList<Pair, 2>::Snapshot snapshot;
    ASSERT_EQ(list.Read(snapshot), 1u);
    EXPECT_EQ(snapshot[0].value, 2u);
}

} // namespace
