// Model code running on this thread: a script, a collection changing its
// items, a state being applied. A host's listener reached from inside it
// cannot tell; what would tear the model down (unloading its skin) asks here
// and waits until the stack has unwound, or at least until the outermost
// model code has returned.
#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace Orrin::DataModel {

class CModelWork
{
public:
    CModelWork() { ++State().depth; }
    ~CModelWork()
    {
        SState& state = State();
        if (--state.depth != 0)
            return;
        // Each taken out first: it may run model code, and ask again.
        while (state.depth == 0 && !state.after.empty())
        {
            const std::function<void()> task = std::move(state.after.front().second);
            state.after.erase(state.after.begin());
            task();
        }
    }
    CModelWork(const CModelWork&) = delete;
    CModelWork& operator=(const CModelWork&) = delete;

    static bool IsUnderWay() { return State().depth > 0; }
    // Runs `task` once the outermost model code of this thread has returned;
    // `owner` withdraws what it asked for when it goes first.
    static void WhenDone(const void* owner, std::function<void()> task)
    {
        State().after.emplace_back(owner, std::move(task));
    }
    static void Withdraw(const void* owner)
    {
        auto& after = State().after;
        for (auto it = after.begin(); it != after.end();)
            it = it->first == owner ? after.erase(it) : it + 1;
    }

private:
    struct SState
    {
        int depth = 0;
        std::vector<std::pair<const void*, std::function<void()>>> after;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
};

// A model being torn down on this thread. What its teardown sets off (a
// gesture ended, heard by a listener that sets a count) changes nothing more
// in it: the objects that change would touch are going.
class CModelTeardown
{
public:
    CModelTeardown() { ++Depth(); }
    ~CModelTeardown() { --Depth(); }
    CModelTeardown(const CModelTeardown&) = delete;
    CModelTeardown& operator=(const CModelTeardown&) = delete;

    static bool IsUnderWay() { return Depth() > 0; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
};

} // namespace Orrin::DataModel
