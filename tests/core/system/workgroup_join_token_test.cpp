#include "core/system/workgroup_join_token.h"

#include <errno.h>

#include <gtest/gtest.h>

#include "platform/mach/stand_in.h"
#include "platform/workgroup/stand_in.h"

namespace Orrin::System {
namespace {

using Kind = StandIn::Workgroup::Call::Kind;

class WorkgroupJoinTokenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        StandIn::Mach::Reset();
        StandIn::Workgroup::Reset();
        m_audio = StandIn::Workgroup::Create("audio");
        m_other = StandIn::Workgroup::Create("other");
    }
    void TearDown() override
    {
        os_release(m_audio);
        os_release(m_other);
        // The reference to m_audio has just been given back, so the current thread must not go on
        // naming it.
        StandIn::Workgroup::SetCurrentThreadWorkgroup(nullptr);
        StandIn::Workgroup::Reset();
        StandIn::Mach::Reset();
    }

    // Each workgroup keeps the one reference from Create for the whole test, so a count of 1 means
    // that nobody else holds it.
    os_workgroup_t m_audio = nullptr;
    os_workgroup_t m_other = nullptr;
};

TEST_F(WorkgroupJoinTokenTest, JoinAndLeaveOnTheSameThreadWithAReference)
{
    {
        CWorkgroupJoinToken token(m_audio);
        EXPECT_TRUE(token.IsJoinedTo(m_audio));
        EXPECT_FALSE(token.IsJoinedTo(m_other));
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 2);
        EXPECT_TRUE(token.Leave());
        EXPECT_FALSE(token.IsJoined());
        // A second Leave returns false and does not reach the system: only two calls are recorded
        // below, even after the destructor has run.
        EXPECT_FALSE(token.Leave());
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 1);
    const auto calls = StandIn::Workgroup::GetCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].kind, Kind::Join);
    EXPECT_EQ(calls[0].result, 0);
    EXPECT_EQ(calls[1].kind, Kind::Leave);
    EXPECT_EQ(calls[1].workgroup, m_audio);
    EXPECT_EQ(calls[1].result, 0); // same thread, same token
    EXPECT_TRUE(pthread_equal(calls[1].thread, pthread_self()));
}

TEST_F(WorkgroupJoinTokenTest, CasesThatStayNotJoined)
{
    struct SCase
    {
        const char* name;
        const char* systemVersion;
        // The error a join returns, where 0 lets it succeed.
        int refusal;
        bool nullWorkgroup;
        // A refused join still reaches the system and is recorded. An older system or a null
        // workgroup stops the token before it makes a call.
        size_t recordedCalls;
    };
    const SCase cases[] = {
        {"refused", "14.0", EPERM, false, 1},
        {"before macOS 11", "10.15.7", 0, false, 0},
        {"null workgroup", "14.0", 0, true, 0},
    };
    for (const SCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears the calls of the previous case so that the count starts from zero.
        StandIn::Workgroup::Reset();
        StandIn::Mach::SetSystemVersion(c.systemVersion);
        StandIn::Workgroup::SetJoinRefusal(c.refusal);
        CWorkgroupJoinToken token(c.nullWorkgroup ? nullptr : m_audio);
        EXPECT_FALSE(token.IsJoined());
        EXPECT_FALSE(token.Leave());
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 1);
        EXPECT_EQ(StandIn::Workgroup::GetCalls().size(), c.recordedCalls);
    }
}

TEST_F(WorkgroupJoinTokenTest, JoiningAnotherWorkgroupLeavesTheFirst)
{
    CWorkgroupJoinToken token(m_audio);
    EXPECT_TRUE(token.Join(m_other));
    EXPECT_TRUE(token.IsJoinedTo(m_other));
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 1);
    const auto calls = StandIn::Workgroup::GetCalls();
    // The order is join audio, leave audio, join other: the thread is out of the first workgroup
    // before it enters the second.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].kind, Kind::Leave);
    EXPECT_EQ(calls[1].workgroup, m_audio);
    EXPECT_EQ(calls[2].kind, Kind::Join);
    EXPECT_EQ(calls[2].result, 0);
    token.Leave();
}

TEST_F(WorkgroupJoinTokenTest, CurrentThreadWorkgroupIsRetained)
{
    StandIn::Workgroup::SetCurrentThreadWorkgroup(m_audio);
    {
        CObjCRef current = GetCurrentThreadWorkgroup();
        EXPECT_TRUE(current.IsSame(m_audio));
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 2);
        // The copy holds its own reference, so pointing it at m_other leaves current unchanged.
        // The second Assign of the same object must not add another reference: Create and copy
        // make 2.
        CObjCRef copy = current;
        copy.Assign(m_other);
        copy.Assign(m_other);
        EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_other), 2);
    }
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_audio), 1);
    EXPECT_EQ(StandIn::Workgroup::GetRetainCount(m_other), 1);

    // The thread still has m_audio set as its workgroup, but on this system version the result is
    // empty.
    StandIn::Mach::SetSystemVersion("10.15.7");
    EXPECT_FALSE(GetCurrentThreadWorkgroup());
}

} // namespace
} // namespace Orrin::System
