// Batches of work: what is asked for at a batch's end runs once, when the
// outermost batch ends.
#include "core/system/work_batch.h"

#include <gtest/gtest.h>

namespace Orrin::Core {
namespace {

thread_local int g_calls = 0;
thread_local bool g_openDuringCall = true;

void Count()
{
    ++g_calls;
    g_openDuringCall = CWorkBatch::IsOpen();
}

TEST(WorkBatchTest, WhatIsAskedForRunsOnceWhenTheOutermostBatchEnds)
{
    g_calls = 0;
    CWorkBatch::CallAtEnd(&Count);
    EXPECT_EQ(g_calls, 1) << "outside a batch: at once";
    const uint64_t ended = CWorkBatch::GetEndedCount();
    {
        const CWorkBatch outer;
        {
            const CWorkBatch inner;
            for (int i = 0; i < 100000; ++i)
                CWorkBatch::CallAtEnd(&Count);
        }
        EXPECT_EQ(g_calls, 1);
        EXPECT_EQ(CWorkBatch::GetEndedCount(), ended);
    }
    EXPECT_EQ(g_calls, 2);
    EXPECT_FALSE(g_openDuringCall);
    EXPECT_EQ(CWorkBatch::GetEndedCount(), ended + 1);
}

} // namespace
} // namespace Orrin::Core
