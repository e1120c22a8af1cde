/*
 * Checks a serializer that serves many periodic commands through a single registration with the
 * timer provider. It registers itself, with the greatest common divisor of the raised periods as
 * its tick, and on each Execute it runs the entries whose period has been reached. Adding or
 * removing an entry can change the tick and so force a new registration. The tests call Execute by
 * hand in place of the provider and read the registrations from the recording provider.
 */
#include "core/system/timer_serializer.h"

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/core/system/system_test_support.h"

namespace Orrin::System {
namespace {

using Testing::CFunctionCommand;
using Testing::CRecordingTimerProvider;

// Counts how often the enabled-changed event fires, which shows whether the serializer registered
// itself anew.
class CEventCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

TEST(TimerSerializerTest, PeriodsRiseToTheNextMultipleOfTen)
{
    // Everything below 10 becomes 10, negative periods included, and 11 goes up to 20. INT_MAX is
    // the exception that goes down, to 2147483640, because the next multiple of ten does not fit
    // an int.
    const std::pair<int, int> cases[] = {
        {-5, 10}, {0, 10}, {1, 10}, {10, 10}, {11, 20}, {25, 30}, {50, 50}, {INT_MAX, INT_MAX / 10 * 10},
    };
    for (auto [period, raised] : cases)
        EXPECT_EQ(CTimerSerializer::RaisePeriod(period), raised) << period;
}

TEST(TimerSerializerTest, TicksAtTheGreatestCommonDivisorOfTheRaisedPeriods)
{
    struct SCase
    {
        std::vector<int> periods;
        int tick;
    };
    // Periods are raised before the divisor is taken: 15 and 25 become 20 and 30, which gives 10,
    // where the raw values would give 5.
    const SCase cases[] = {
        {{15, 25}, 10}, {{40, 60}, 20}, {{100, 150}, 50}, {{3}, 10}, {{70, 70}, 70}, {{300, 450, 600}, 150},
    };
    for (const SCase& c : cases)
    {
        CRecordingTimerProvider provider;
        CTimerSerializer serializer(&provider, true);
        CFunctionCommand command(nullptr);
        for (int period : c.periods)
            serializer.AddTimer(period, &command);
        EXPECT_EQ(serializer.GetTick(), c.tick);
        EXPECT_TRUE(provider.IsRegistered(&serializer, c.tick));
    }
}

TEST(TimerSerializerTest, EachEntryFiresWhenItsPeriodIsReached)
{
    CRecordingTimerProvider provider;
    CTimerSerializer serializer(&provider, true);
    std::string log;
    CFunctionCommand a([&] { log += "a"; });
    CFunctionCommand b([&] { log += "b"; });
    serializer.AddTimer(30, &a);
    serializer.AddTimer(50, &b);
    ASSERT_EQ(serializer.GetTick(), 10);
    std::string perTick;
    for (int tick = 1; tick <= 15; ++tick)
    {
        log.clear();
        serializer.Execute();
        perTick += log.empty() ? "." : log;
        perTick += " ";
    }
    // With a tick of 10, a is due on every third tick and b on every fifth. Tick 15 is the first
    // on which both are due, and they run in the order they were added.
    EXPECT_EQ(perTick, ". . a . b a . . a b . a . . ab ");

    // From cleared counters a needs three ticks and b five, so two ticks run nothing.
    serializer.ResetCounters();
    log.clear();
    serializer.Execute();
    serializer.Execute();
    EXPECT_EQ(log, "");
}

TEST(TimerSerializerTest, RegisteredExactlyWhileEnabledAndNotEmpty)
{
    CRecordingTimerProvider provider;
    CTimerSerializer serializer(&provider, true);
    CEventCounter changes;
    serializer.GetEnabledChangedEvent().AddListener(&changes);
    EXPECT_TRUE(provider.calls.empty()); // nothing until the first entry

    CFunctionCommand a(nullptr);
    CFunctionCommand b(nullptr);
    serializer.AddTimer(20, &a);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 20));
    EXPECT_EQ(changes.count, 2); // re-registered by disabling and enabling

    serializer.AddTimer(30, &b);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 10));
    serializer.AddTimer(40, &a); // same tick: no re-registration
    // Adding 30 to 20 moved the tick to 10 and cost one more disable and enable. Adding 40 leaves
    // the divisor at 10, so the count stays at 4.
    EXPECT_EQ(changes.count, 4);

    // Without b the periods 20 and 40 of a remain, so the tick goes back up to 20.
    serializer.RemoveTimer(&b, false);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 20));
    // The command a has two entries and each call removes one, so the list is empty only after the
    // second call, and the tick is then -1.
    serializer.RemoveTimer(&a, false);
    serializer.RemoveTimer(&a, false);
    EXPECT_EQ(serializer.GetTick(), -1);
    EXPECT_TRUE(provider.registered.empty());

    serializer.AddTimer(70, &a);
    EXPECT_TRUE(provider.IsRegistered(&serializer, 70));

    serializer.SetEnabled(false);
    EXPECT_TRUE(provider.registered.empty());
    serializer.AddTimer(10, &b); // disabled: the tick changes, nothing registers
    EXPECT_EQ(serializer.GetTick(), 10);
    EXPECT_TRUE(provider.registered.empty());

    CRecordingTimerProvider other;
    serializer.SetTimerProvider(&other);
    EXPECT_TRUE(other.registered.empty());
    serializer.SetEnabled(true);
    EXPECT_TRUE(other.IsRegistered(&serializer, 10));
    // Changing the provider while enabled moves the registration from the old one to the new one.
    // The change above, made while disabled, registered nothing.
    serializer.SetTimerProvider(&provider);
    EXPECT_TRUE(other.registered.empty());
    EXPECT_TRUE(provider.IsRegistered(&serializer, 10));
    serializer.SetEnabled(false);
}

TEST(TimerSerializerTest, CommandsMayRemoveEntriesDuringATick)
{
    CRecordingTimerProvider provider;
    CTimerSerializer serializer(&provider, true);
    std::string log;
    CFunctionCommand c([&] { log += "c"; });
    CFunctionCommand b([&] { log += "b"; });
    CFunctionCommand a([&] {
        log += "a";
        serializer.RemoveTimer(&b, false); // the entry the tick visits next
    });
    // The lambda may refer to self in its own initializer because it runs only in a later tick,
    // when self is complete.
    CFunctionCommand self([&] {
        log += "s";
        serializer.RemoveTimer(&self, false);
    });
    for (Core::ICommand* command : std::vector<Core::ICommand*>{&self, &a, &b, &c})
        serializer.AddTimer(10, command);
    serializer.Execute();
    // The tick must survive both removals: after self drops its own entry, a is not skipped, and b
    // no longer runs once a has removed it.
    EXPECT_EQ(log, "sac");
    log.clear();
    serializer.Execute();
    // On this tick a asks again for the removal of b, which has no entry left, and that does
    // nothing.
    EXPECT_EQ(log, "ac");
    serializer.SetEnabled(false);
}

TEST(TimerSerializerTest, SameCommandTwiceMakesTwoEntriesAndRemovalMayDelete)
{
    CRecordingTimerProvider provider;
    CTimerSerializer serializer(&provider, true);
    int runs = 0;
    CFunctionCommand twice([&] { ++runs; });
    serializer.AddTimer(10, &twice);
    serializer.AddTimer(10, &twice);
    serializer.Execute();
    EXPECT_EQ(runs, 2);
    serializer.RemoveTimer(&twice, false);
    serializer.Execute();
    EXPECT_EQ(runs, 3);

    bool destroyed = false;
    // The command is deleted on request even though no entry holds it, so a caller passing true
    // gives it up either way.
    serializer.RemoveTimer(new CFunctionCommand(nullptr, &destroyed), true); // never registered
    EXPECT_TRUE(destroyed);
    serializer.SetEnabled(false);
}

} // namespace
} // namespace Orrin::System
