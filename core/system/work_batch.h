// CWorkBatch brackets the work one outside event sets off on this thread (a
// script run): what is kept per batch (a skin's collection update budget)
// lasts until the outermost batch ends, however many changes the run makes.
// A script setting a count a thousand times in one run otherwise made a
// thousand changes each with an allowance of its own.
//
// One thread: each thread has its own batches.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Orrin::Core {

class CWorkBatch
{
public:
    CWorkBatch() { ++State().depth; }
    ~CWorkBatch()
    {
        SState& state = State();
        if (--state.depth != 0)
            return;
        ++state.ended;
        if (state.atEnd.empty())
            return;
        // Taken out first: a call may open a batch of its own.
        const std::vector<FAtEnd> calls = std::move(state.atEnd);
        state.atEnd.clear();
        for (const FAtEnd call : calls)
            call();
    }
    CWorkBatch(const CWorkBatch&) = delete;
    CWorkBatch& operator=(const CWorkBatch&) = delete;

    using FAtEnd = void (*)();

    static bool IsOpen() { return State().depth != 0; }
    // Calls `call` once when the outermost batch ends, however often it is
    // asked for (what a batch keeps is said once, at its end); outside a
    // batch, at once.
    static void CallAtEnd(FAtEnd call)
    {
        SState& state = State();
        if (state.depth == 0)
            call();
        else if (std::find(state.atEnd.begin(), state.atEnd.end(), call) == state.atEnd.end())
            state.atEnd.push_back(call);
    }
    // How many outermost batches have ended on this thread: what was kept
    // for a batch is stale once this moves.
    static uint64_t GetEndedCount() { return State().ended; }

private:
    struct SState
    {
        uint64_t depth = 0;
        uint64_t ended = 0;
        std::vector<FAtEnd> atEnd;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
};

} // namespace Orrin::Core
