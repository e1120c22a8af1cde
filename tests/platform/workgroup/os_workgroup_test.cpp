#include "platform/workgroup/os_workgroup.h"

#include <errno.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/workgroup/stand_in.h"

namespace {

TEST(WorkgroupStandInTest, AThreadJoinsOneWorkgroupAndLeavesItItself)
{
    StandIn::Workgroup::Reset();
    os_workgroup_t first = StandIn::Workgroup::Create("first");
    os_workgroup_t second = StandIn::Workgroup::Create("second");
    os_workgroup_join_token_s token{};
    os_workgroup_join_token_s other{};
    ASSERT_EQ(os_workgroup_join(first, &token), 0);
    EXPECT_EQ(os_workgroup_join(second, &other), EALREADY);
    std::thread([&] { os_workgroup_leave(first, &token); }).join(); // wrong thread
    os_workgroup_leave(first, &token);

    // Leaving returns nothing, so its outcome shows only here: entries 0 and 1 are the joins, 2
    // the other thread's leave, 3 the joined thread's own.
    const auto calls = StandIn::Workgroup::GetCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[2].kind, StandIn::Workgroup::Call::Kind::Leave);
    EXPECT_EQ(calls[2].result, EINVAL);
    EXPECT_EQ(calls[3].result, 0);

    StandIn::Workgroup::SetJoinRefusal(EPERM);
    EXPECT_EQ(os_workgroup_join(second, &other), EPERM);
    StandIn::Workgroup::Reset();
    os_release(first);
    os_release(second);
}

} // namespace
