/*
 * Checks how a MIDI CC message travels from its source to a learned setting. Setting the message
 * fires its events at once; the timer proxy collects them and passes them on at its next tick, and
 * a learner listening to the proxy then writes type, number and channel into a setting. The timer
 * provider only records what is registered, and the tests run the timer by hand through Tick, so
 * nothing depends on real time.
 */
#include "audio/midi/midi_cc_message.h"

#include <memory>

#include <gtest/gtest.h>

#include "audio/midi/midi_cc_message_timer_proxy.h"
#include "audio/midi/midi_learner.h"
#include "tests/core/system/system_test_support.h"
#include "tests/datamodel/objects/capture_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CEventLog;
using Testing::CRecordingTimerProvider;

TEST(MIDICCMessageTest, FiresChangedOnlyOnAChangeOrWhenForcedAndReceivedAlways)
{
    CMIDICCMessage message;
    CEventLog log;
    log.Watch(message.GetChangedEvent(), "changed");
    log.Watch(message.GetReceivedEvent(), "received");

    // The values are channel, number and value, in that order.
    message.Set(MIDICCMessageValues{2, 7, 100}, false);
    EXPECT_EQ(log.Take(), "changed received");
    message.Set(MIDICCMessageValues{2, 7, 100}, false);
    EXPECT_EQ(log.Take(), "received");
    // The values are the same as before, so the changed event comes from the force flag alone.
    message.Set(MIDICCMessageValues{2, 7, 100}, true);
    EXPECT_EQ(log.Take(), "changed received");

    message.SetValue(101);
    EXPECT_EQ(log.Take(), "changed received");
    message.SetValue(101);
    EXPECT_EQ(log.Take(), "received");

    CMIDICCMessage other;
    other.Set(message, false);
    EXPECT_EQ(other.GetChannel(), 2);
    EXPECT_EQ(other.GetNumber(), 7);
    EXPECT_EQ(other.GetValue(), 101);
}

class MIDICCMessageTimerProxyTest : public ::testing::Test
{
protected:
    // Runs the registered timer once. It insists on exactly one, so a proxy that left an old timer
    // behind would be noticed here; the assertion ends only this function, not the calling test.
    void Tick()
    {
        ASSERT_EQ(timers.registered.size(), 1u);
        timers.registered.begin()->first->Execute();
    }

    // The message and the timers belong to the fixture and so outlive the proxies created in the
    // test bodies, which refer to both.
    CMIDICCMessage message;
    CRecordingTimerProvider timers;
};

TEST_F(MIDICCMessageTimerProxyTest, FoldsEveryMessageBetweenTwoTicksIntoOneOfEachEventReceivedFirst)
{
    CConstMIDICCMessageTimerProxy proxy(message, &timers);
    CEventLog log;
    log.Watch(proxy.GetChangedEvent(), "changed");
    log.Watch(proxy.GetReceivedEvent(), "received");

    for (int value = 0; value < 10; ++value)
        message.Set(MIDICCMessageValues{1, 7, value}, false);
    EXPECT_EQ(log.Take(), "");
    // The events wait for the tick but the values do not: the proxy already reports the last of
    // the ten.
    EXPECT_EQ(proxy.GetValue(), 9);
    Tick();
    // The order is the reverse of the message's own, which fires changed before received.
    EXPECT_EQ(log.Take(), "received changed");
    Tick();
    EXPECT_EQ(log.Take(), "");

    message.Set(MIDICCMessageValues{1, 7, 9}, false);
    Tick();
    // The values equal the last ones, so the message fired no changed event for the proxy to pass
    // on.
    EXPECT_EQ(log.Take(), "received");
}

TEST_F(MIDICCMessageTimerProxyTest, ReplacesItsTimerAndLetsGoOfEverythingWhenDestroyed)
{
    {
        CConstMIDICCMessageTimerProxy proxy(message, &timers);
        ASSERT_EQ(timers.registered.size(), 1u);
        // The recorded value is the interval: 50 until SetRefreshTime replaces it.
        EXPECT_EQ(timers.registered.begin()->second, 50);
        proxy.SetRefreshTime(100);
        // Still one entry, so the old timer was taken out and not merely joined by a second.
        ASSERT_EQ(timers.registered.size(), 1u);
        EXPECT_EQ(timers.registered.begin()->second, 100);
        EXPECT_EQ(proxy.GetRefreshTime(), 100u);
    }
    EXPECT_TRUE(timers.registered.empty());
    // No listener of the dead proxy is left on the message.
    message.Set(MIDICCMessageValues{3, 3, 3}, true);
}

TEST_F(MIDICCMessageTimerProxyTest, LearnerRewritesTheSettingWhileEnabledAndNeverOnceDeleted)
{
    CConstMIDICCMessageTimerProxy proxy(message, &timers);
    CInputMIDICCSetting setting;
    setting.SetType(kMIDICCSettingTypeNote);
    // Starts disabled. It is held by pointer so that it can be deleted below while the proxy and
    // the setting live on.
    auto learner = std::make_unique<CMIDILearner>(proxy, setting, false);

    message.Set(MIDICCMessageValues{2, 7, 64}, false);
    Tick();
    EXPECT_EQ(setting.GetType(), kMIDICCSettingTypeNote);

    {
        // The inner scope ends the log before the learner whose event it watches is deleted.
        CEventLog log;
        log.Watch(learner->GetEnabledChangedEvent(), "enabled");
        learner->SetEnabled(true);
        learner->SetEnabled(true);
        // The second call changes nothing and fires nothing.
        EXPECT_EQ(log.Take(), "enabled");
    }
    message.Set(MIDICCMessageValues{2, 7, 65}, true);
    EXPECT_EQ(setting.GetType(), kMIDICCSettingTypeNote) << "learning waits for the proxy's tick";
    Tick();
    EXPECT_EQ(setting.GetType(), kMIDICCSettingTypeCC);
    EXPECT_EQ(setting.GetNumber(), 7);
    EXPECT_EQ(setting.GetChannel(), 2);

    learner.reset();
    message.Set(MIDICCMessageValues{5, 11, 1}, false);
    Tick();
    // The message with channel 5 and number 11 reached the proxy, but the setting keeps what the
    // learner wrote earlier.
    EXPECT_EQ(setting.GetNumber(), 7);
    EXPECT_EQ(setting.GetChannel(), 2);
}

TEST_F(MIDICCMessageTimerProxyTest, TriggerLearnerTakesTypeCCNumberAndChannel)
{
    CConstMIDICCMessageTimerProxy proxy(message, &timers);
    CMIDIActionTriggerSetting trigger;
    trigger.SetType(kMIDIActionTriggerTypeNoteOn);
    // Enabled from the start, so the first tick already replaces the NoteOn type.
    CMIDITriggerLearner learner(proxy, trigger, true);
    message.Set(MIDICCMessageValues{16, 64, 127}, false);
    Tick();
    EXPECT_EQ(trigger.GetType(), kMIDIActionTriggerTypeCC);
    EXPECT_EQ(trigger.GetNumber(), 64);
    EXPECT_EQ(trigger.GetChannel(), 16);
}

} // namespace
} // namespace Orrin::Audio::Plugin
