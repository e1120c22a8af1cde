/*
 * Checks how posts made through a shared relay reach an invoker, and how they lapse once the relay
 * is detached. CQueue holds the asynchronous posts until a test calls Run or Drop, so a test can
 * detach, refuse or discard between posting and running. Run counts, a log string and destruction
 * flags then show what became of each command.
 */
#include "core/system/posted_relay.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Orrin::Testing::CFunctionCommand;

// Queues asynchronous hand-overs (owned, as the relay hands them) for the
// test to run or drop.
class CQueue : public IThreadInvoker
{
public:
    ~CQueue() override { Drop(); }

    bool Invoke(Core::ICommand* command, bool deleteIt) override
    {
        command->Execute();
        if (deleteIt)
            delete command;
        return true;
    }
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override
    {
        // Refusing still consumes an owned command: the caller has handed it over and gets only
        // false back.
        if (refuse)
        {
            if (deleteIt)
                delete command;
            return false;
        }
        queue.emplace_back(command, deleteIt);
        return true;
    }
    bool IsInvokerThread() const override { return false; }

    void Run()
    {
        std::vector<std::pair<Core::ICommand*, bool>> pending;
        // Swapping first lets a command post again while it runs: the new entry lands in the
        // emptied queue and waits for the next Run, and the loop's iterators stay valid.
        pending.swap(queue);
        for (auto& [command, deleteIt] : pending)
        {
            command->Execute();
            if (deleteIt)
                delete command;
        }
    }
    void Drop()
    {
        for (auto& [command, deleteIt] : queue)
            if (deleteIt)
                delete command;
        queue.clear();
    }

    std::vector<std::pair<Core::ICommand*, bool>> queue;
    bool refuse = false;
};

TEST(CPostedRelay, PlainPostsRunEachTimeAndMergedOnesOncePerBurst)
{
    std::string log;
    CFunctionCommand plain([&] { log += "p"; });
    CFunctionCommand merged([&] { log += "m"; });
    auto relay = std::make_shared<CPostedRelay>(std::initializer_list<Core::ICommand*>{&merged});
    CQueue queue;
    CPostedRelay::Post(relay, queue, plain);
    EXPECT_TRUE(CPostedRelay::PostMerged(relay, queue, 0));
    // Reports success but adds no entry, because the first merged post is still waiting: four
    // posts leave three entries, which log "pmp".
    EXPECT_TRUE(CPostedRelay::PostMerged(relay, queue, 0));
    CPostedRelay::Post(relay, queue, plain);
    EXPECT_EQ(queue.queue.size(), 3u);
    queue.Run();
    EXPECT_EQ(log, "pmp");
    // Once run, a merged post goes out again.
    CPostedRelay::PostMerged(relay, queue, 0);
    queue.Run();
    EXPECT_EQ(log, "pmpm");
}

TEST(CPostedRelay, PostsQueuedBeforeDetachingDoNothingAndOwnedCommandsAreFreed)
{
    int runs = 0;
    bool destroyed = false;
    CFunctionCommand merged([&] { ++runs; });
    auto relay = std::make_shared<CPostedRelay>(std::initializer_list<Core::ICommand*>{&merged});
    CQueue queue;
    CPostedRelay::PostMerged(relay, queue, 0);
    // The relay owns this command, so it must be freed even though detaching keeps it from
    // running.
    CPostedRelay::Post(relay, queue, *new CFunctionCommand([&] { ++runs; }, &destroyed), true);
    relay->Detach();
    EXPECT_FALSE(relay->IsAttached());
    queue.Run();
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(destroyed);
}

TEST(CPostedRelay, ADroppedMergedPostDoesNotSilenceTheNextOne)
{
    int runs = 0;
    CFunctionCommand merged([&] { ++runs; });
    auto relay = std::make_shared<CPostedRelay>(std::initializer_list<Core::ICommand*>{&merged});
    CQueue queue;
    queue.refuse = true;
    // A refused post must not count as waiting, or the next one would be merged into a post that
    // never runs.
    EXPECT_FALSE(CPostedRelay::PostMerged(relay, queue, 0));
    queue.refuse = false;
    CPostedRelay::PostMerged(relay, queue, 0);
    // Destroys the waiting post without running it. If only execution ended the wait, the post
    // below would be swallowed and runs would stay 0.
    queue.Drop();
    CPostedRelay::PostMerged(relay, queue, 0);
    queue.Run();
    EXPECT_EQ(runs, 1);
}

TEST(CRelayedThreadInvoker, PostsDieWithTheRelayWhileSynchronousCallsGoStraightThrough)
{
    int runs = 0;
    CQueue queue;
    CRelayedThreadInvoker relayed(queue);
    CFunctionCommand command([&] { ++runs; });
    EXPECT_TRUE(relayed.Invoke(&command, false));
    EXPECT_EQ(runs, 1);
    EXPECT_TRUE(relayed.InvokeAsync(&command, false));
    // Posts through this invoker are not merged: the same command queued twice runs twice, taking
    // the count from 1 to 3.
    EXPECT_TRUE(relayed.InvokeAsync(&command, false));
    queue.Run();
    EXPECT_EQ(runs, 3);
    relayed.InvokeAsync(&command, false);
    relayed.Detach();
    queue.Run();
    EXPECT_EQ(runs, 3);
}

} // namespace
} // namespace Orrin::System
