// CWorkBatch brackets the work one outside event sets off on this thread (a
// script run): what is kept per batch (a skin's collection update budget)
// lasts until the outermost batch ends, however many changes the run makes.
// A script setting a count a thousand times in one run otherwise made a
// thousand changes each with an allowance of its own.
//
// One thread: each thread has its own batches.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>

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
        // Taken out first: a call may open a batch of its own.
        const size_t count = std::exchange(state.atEndCount, size_t{0});
        FAtEnd calls[kMaxAtEnd];
        std::copy_n(state.atEnd, count, calls);
        for (size_t i = 0; i < count; ++i)
            calls[i]();
    }
    CWorkBatch(const CWorkBatch&) = delete;
    CWorkBatch& operator=(const CWorkBatch&) = delete;

    using FAtEnd = void (*)();
    static constexpr size_t kMaxAtEnd = 4;

    static bool IsOpen() { return State().depth != 0; }
    // Calls `call` once when the outermost batch ends, however often it is
    // asked for (what a batch keeps is said once, at its end); outside a
    // batch, or past the few calls a batch keeps, at once.
    static void CallAtEnd(FAtEnd call)
    {
        SState& state = State();
        FAtEnd* const end = state.atEnd + state.atEndCount;
        if (std::find(state.atEnd, end, call) != end)
            return;
        if (state.depth == 0 || state.atEndCount == kMaxAtEnd)
            call();
        else
            state.atEnd[state.atEndCount++] = call;
    }
    // How many outermost batches have ended on this thread: what was kept
    // for a batch is stale once this moves.
    static uint64_t GetEndedCount() { return State().ended; }

private:
    struct SState
    {
        uint64_t depth = 0;
        uint64_t ended = 0;
        // Fixed: the state stays trivial to destroy (threads that run scripts
        // end with it) and a batch allocates nothing.
        FAtEnd atEnd[kMaxAtEnd] = {};
        size_t atEndCount = 0;
    };
    static SState& State()
    {
        thread_local SState state;
        return state;
    }
};

} // namespace Orrin::Core
