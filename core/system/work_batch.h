// CWorkBatch brackets the work one outside event sets off on this thread (a
// script run): what is kept per batch (a skin's collection update budget)
// lasts until the outermost batch ends, however many changes the run makes.
// A script setting a count a thousand times in one run otherwise made a
// thousand changes each with an allowance of its own.
//
// One thread: each thread has its own batches.
#pragma once

#include <cstdint>

namespace Orrin::Core {

class CWorkBatch
{
public:
    CWorkBatch() { ++State().depth; }
    ~CWorkBatch()
    {
        SState& state = State();
        if (--state.depth == 0)
            ++state.ended;
    }
    CWorkBatch(const CWorkBatch&) = delete;
    CWorkBatch& operator=(const CWorkBatch&) = delete;

    static bool IsOpen() { return State().depth != 0; }
    // How many outermost batches have ended on this thread: what was kept
    // for a batch is stale once this moves.
    static uint64_t GetEndedCount() { return State().ended; }

private:
    struct SState
    {
        uint64_t depth = 0;
        uint64_t ended = 0;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
};

} // namespace Orrin::Core
