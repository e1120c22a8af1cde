/*
 * Checks both directions of MIDI in the plugin internals: events that come in through
 * HandleMIDIInput, and control changes that are made from parameter values. The fixture builds an
 * instance with one output parameter, connects it to host-side parameter lists and sets up
 * processing. Incoming events either set host parameters or leave requests (bank, program, preset
 * and bank steps) that the tests read back from GetMIDIRequests. Outgoing calls have a memory: a
 * value already sent or received on a channel is held back until it changes or processing is set
 * up again, so the order of calls within a test matters.
 */
#include <set>

#include <gtest/gtest.h>

#include "audio/midi/midi_messages.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "tests/audio/plugin/internals_test_support.h"

namespace Orrin::Audio::Plugin {
namespace {

using Testing::CInputHostParams;
using Testing::COutputHostParams;
using Testing::SFilterShape;

// Channels count from 1 here, while the status byte counts from 0: channel 3 goes out as 0xB2.
MIDI::CMIDIEvent ControlChange(int channel, int number, int value)
{
    MIDI::CMIDIEvent event;
    MIDI::SetMessageType(event, MIDI::kControlChange);
    MIDI::SetChannel(event, channel);
    MIDI::SetControlNumber(event, number);
    MIDI::SetControlValue(event, value);
    return event;
}

// The program number is passed on as it is, without an offset: 5 here is read back as 5 from the
// requests.
MIDI::CMIDIEvent ProgramChange(int channel, int program)
{
    MIDI::CMIDIEvent event;
    MIDI::SetMessageType(event, MIDI::kProgramChange);
    MIDI::SetChannel(event, channel);
    MIDI::SetProgramNumber(event, program);
    return event;
}

class AudioPluginInternalsMIDITest : public Testing::CInternalsTest
{
protected:
    // BankSelectHalvesAndChannels calls this again in mid-test. Assigning internals first destroys
    // the old instance while the host parameters it was connected to still exist; only then are
    // those replaced.
    void SetUp() override
    {
        SFilterShape shape;
        shape.outputParams = 1;
        internals = Make(shape);
        inputs = std::make_unique<CInputHostParams>(internals->GetInputParamsInfos());
        outputs = std::make_unique<COutputHostParams>(internals->GetOutputParamsInfos());
        // The parameter lists are built from the infos of this very instance, so Connect can only
        // follow Make and the two lists.
        internals->Connect(inputs.get(), outputs.get(), nullptr, nullptr);
        internals->SetupProcessing(Setup(64), 44100.0);
    }
    // Ends the internals before the host parameters they are connected to. Plain member
    // destruction would run the other way round, since internals is declared first.
    void TearDown() override { internals.reset(); }

    // Drops the decoded channel, number and value. The result tells whether a control change was
    // read for the parameters, so a program change gives false even when it was accepted.
    bool Handle(const MIDI::CMIDIEvent& event)
    {
        MIDICCMessageValues values{};
        return internals->HandleMIDIInput(event, values);
    }
    CAudioPluginInternalsBase::SMIDIRequests& Requests() { return internals->GetMIDIRequests(); }

    std::unique_ptr<CAudioPluginInternalsBase> internals;
    std::unique_ptr<CInputHostParams> inputs;
    std::unique_ptr<COutputHostParams> outputs;
};

TEST_F(AudioPluginInternalsMIDITest, BankSelectThenProgramChangePostsTheProgramInTheBank)
{
    // Channel 0 listens on all channels; -1 turns program changes off, and a number such as 4
    // accepts that channel alone.
    internals->GetProgramChangeChannel().SetValue(0);
    // Controller 0 carries the upper half of the bank number and controller 32 the lower half.
    Handle(ControlChange(1, 0, 1));
    Handle(ControlChange(1, 32, 3));
    EXPECT_FALSE(Handle(ProgramChange(1, 5)));
    // The halves combine as MSB * 128 + LSB, here 1 * 128 + 3 = 131.
    EXPECT_EQ(131, Requests().currentBank);
    EXPECT_EQ(5, Requests().program);
    EXPECT_EQ(1, Requests().programChannel);
    EXPECT_EQ(1, Requests().programChangePending);
    EXPECT_EQ(0, Requests().programChangeHandled);
    // The program change uses up both halves. Left in place, they would count as a new bank select
    // for the next program change.
    EXPECT_EQ(-1, Requests().bankSelectMSB);
    EXPECT_EQ(-1, Requests().bankSelectLSB);

    // Without a new bank select the bank stays.
    Handle(ProgramChange(3, 6));
    EXPECT_EQ(131, Requests().currentBank);
    EXPECT_EQ(6, Requests().program);
    EXPECT_EQ(3, Requests().programChannel);

    // Any control change on the channel cancels the pending change.
    Handle(ControlChange(2, 7, 1));
    // The cancelling event came on channel 2 and the program change on channel 3; with the setting
    // at 0 both channels are listened to.
    EXPECT_EQ(0, Requests().programChangePending);
}

TEST_F(AudioPluginInternalsMIDITest, BankSelectHalvesAndChannels)
{
    const struct
    {
        int programChangeChannel;
        int eventChannel;
        int msb; // -1: not sent
        int lsb;
        // With both halves sent the bank is MSB * 128 + LSB, so 1 and 1 give 129. A half sent
        // alone is taken as the whole number: MSB 2 gives bank 2, not 256.
        int bank;
        int pending;
    } cases[] = {
        {0, 4, 2, -1, 2, 1},     // the MSB alone
        {0, 4, -1, 9, 9, 1},     // the LSB alone
        {4, 4, 1, 1, 129, 1},    // on the program change channel
        {4, 5, 1, 1, 0, 0},      // another channel: ignored
        {-1, 1, 1, 1, 0, 0},     // off
    };
    for (const auto& c : cases)
    {
        // Each case needs a fresh instance because a bank stays until the next bank select: the
        // bank 129 of the third case would otherwise still stand in the fourth, which expects 0.
        SetUp();
        internals->GetProgramChangeChannel().SetValue(c.programChangeChannel);
        // A half marked -1 is not sent at all, which differs from sending 0.
        if (c.msb >= 0)
            Handle(ControlChange(c.eventChannel, 0, c.msb));
        if (c.lsb >= 0)
            Handle(ControlChange(c.eventChannel, 32, c.lsb));
        Handle(ProgramChange(c.eventChannel, 5));
        EXPECT_EQ(c.bank, Requests().currentBank) << c.programChangeChannel << "/" << c.eventChannel;
        EXPECT_EQ(c.pending, Requests().programChangePending) << c.programChangeChannel << "/" << c.eventChannel;
    }
}

TEST_F(AudioPluginInternalsMIDITest, ControlChangeSetsTheParameterAndIsNotEchoedOnItsChannel)
{
    // Host index 2: the filter's second parameter, range 0 to 10.
    IMIDICCSetting& setting = internals->GetMIDIController().GetInputCCSettings().GetItem(2);
    setting.SetMidiEnabled(true);
    // Channel 0 accepts the controller on any channel and, on the way out, sends to all sixteen.
    setting.SetChannel(0);
    setting.SetNumber(7);
    MIDICCMessageValues values{};
    ASSERT_TRUE(internals->HandleMIDIInput(ControlChange(2, 7, 127), values));
    EXPECT_EQ(2, values.channel);
    EXPECT_EQ(7, values.number);
    EXPECT_EQ(127, values.value);
    // Controller values are scaled to the parameter's range: 127 of 127 gives the upper end, 10.
    EXPECT_EQ(10.0, inputs->At(2).GetValue());
    // The event opens a gesture on the host parameter and does not close it within the same call.
    EXPECT_EQ(std::vector<std::string>{"begin"}, inputs->At(2).gestures);

    MIDI::CMIDIEvent out;
    // The setting is enabled, yet nothing goes out until MIDI output for input parameters is
    // switched on as well.
    EXPECT_FALSE(internals->MakeInputParamCCEvent(2, out, 0));
    internals->GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
    std::set<int> channels;
    // Each call yields one event for one channel; k is raised until the call returns false.
    for (int k = 0; internals->MakeInputParamCCEvent(2, out, k); ++k)
    {
        EXPECT_EQ(MIDI::kControlChange, MIDI::GetMessageType(out));
        EXPECT_EQ(7, MIDI::GetControlNumber(out));
        EXPECT_EQ(127, MIDI::GetControlValue(out));
        channels.insert(MIDI::GetChannel(out));
    }
    // Sixteen channels less channel 2, which already holds 127 because the value came in there.
    // Sending it back would echo the controller to its source.
    EXPECT_EQ(15u, channels.size());
    EXPECT_EQ(0u, channels.count(2));
    // Every channel now remembers 127.
    EXPECT_FALSE(internals->MakeInputParamCCEvent(2, out, 0));

    // A new value goes out again, once per channel.
    inputs->At(2).SetValue(5.0);
    int sent = 0;
    for (int k = 0; internals->MakeInputParamCCEvent(2, out, k); ++k)
        ++sent;
    // The remembered 127 no longer matches on any channel, so channel 2 is included this time.
    EXPECT_EQ(16, sent);
}

TEST_F(AudioPluginInternalsMIDITest, SettingOnOneChannelSendsOnlyThere)
{
    IMIDICCSetting& setting = internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    setting.SetMidiEnabled(true);
    setting.SetChannel(9);
    internals->GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
    MIDI::CMIDIEvent out;
    ASSERT_TRUE(internals->MakeInputParamCCEvent(1, out, 0));
    EXPECT_EQ(9, MIDI::GetChannel(out));
    // A setting with a fixed channel has one event to give, so k = 1 finds nothing.
    EXPECT_FALSE(internals->MakeInputParamCCEvent(1, out, 1));
    // Asking again from k = 0 fails too, because the first call recorded the value as sent.
    EXPECT_FALSE(internals->MakeInputParamCCEvent(1, out, 0));
}

TEST_F(AudioPluginInternalsMIDITest, DisabledOrNoteSettingsIgnoreControlChanges)
{
    IMIDICCSetting& disabled = internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    // The number matches but MIDI was never enabled for this setting, so the number alone must not
    // be enough.
    disabled.SetNumber(7);
    IMIDICCSetting& note = internals->GetMIDIController().GetInputCCSettings().GetItem(2);
    note.SetNumber(7);
    note.SetMidiEnabled(true);
    note.SetType(kMIDICCSettingTypeNoteOnOff);
    // True although no parameter takes the value: the result says that a control change was read,
    // not that it had a target.
    EXPECT_TRUE(Handle(ControlChange(1, 7, 100)));
    EXPECT_TRUE(inputs->At(1).values.empty());
    EXPECT_TRUE(inputs->At(2).values.empty());
    // Not a control change: nothing for the parameters.
    EXPECT_FALSE(Handle(ProgramChange(1, 7)));
}

TEST_F(AudioPluginInternalsMIDITest, WithoutConnectionOnlyProgramChangesAreTracked)
{
    SFilterShape shape;
    auto unconnected = Make(shape);
    unconnected->GetProgramChangeChannel().SetValue(0);
    MIDICCMessageValues values{};
    // Returns false because there are no parameters to set, but the bank select is still noted, as
    // bank 2 below shows.
    EXPECT_FALSE(unconnected->HandleMIDIInput(ControlChange(1, 0, 2), values));
    unconnected->HandleMIDIInput(ProgramChange(1, 4), values);
    EXPECT_EQ(2, unconnected->GetMIDIRequests().currentBank);
    EXPECT_EQ(4, unconnected->GetMIDIRequests().program);
}

TEST_F(AudioPluginInternalsMIDITest, OutputParametersSendOnlyChanges)
{
    IMIDICCSetting& setting = internals->GetMIDIController().GetOutputCCSettings().GetItem(0);
    MIDI::CMIDIEvent out;
    filter->m_outputValues[0] = 0.5;
    // A call refused because the setting is disabled must not record the value as sent, or the
    // same 0.5 could not go out once MIDI is enabled.
    EXPECT_FALSE(internals->MakeOutputParamCCEvent(0, out));
    setting.SetMidiEnabled(true);
    setting.SetChannel(3);
    setting.SetNumber(20);
    ASSERT_TRUE(internals->MakeOutputParamCCEvent(0, out));
    EXPECT_EQ(3, MIDI::GetChannel(out));
    EXPECT_EQ(20, MIDI::GetControlNumber(out));
    // 0.5 * 127 = 63.5, which goes out as 64.
    EXPECT_EQ(64, MIDI::GetControlValue(out));
    EXPECT_EQ(0.0, out.GetTimeStamp());
    EXPECT_FALSE(internals->MakeOutputParamCCEvent(0, out));
    filter->m_outputValues[0] = 0.501;
    // Changes are judged by the controller value, not by the parameter: 0.501 * 127 is about 63.6
    // and again gives 64, so there is nothing new to send.
    EXPECT_FALSE(internals->MakeOutputParamCCEvent(0, out));
    filter->m_outputValues[0] = 1.0;
    ASSERT_TRUE(internals->MakeOutputParamCCEvent(0, out));
    EXPECT_EQ(127, MIDI::GetControlValue(out));
}

TEST_F(AudioPluginInternalsMIDITest, TriggersAddStepsAndOppositeTriggersCancel)
{
    CMIDIController& controller = internals->GetMIDIController();
    for (IMIDIActionTriggerSetting* trigger :
         {&controller.GetNextPresetSetting(), &controller.GetPreviousPresetSetting()})
    {
        trigger->SetMidiEnabled(true);
        trigger->SetNumber(20);
    }
    controller.GetNextBankSetting().SetMidiEnabled(true);
    controller.GetNextBankSetting().SetNumber(21);
    controller.GetNextBankSetting().SetChannel(5);
    Handle(ControlChange(1, 20, 127));
    // Both preset triggers answer to controller 20, so one event adds a step forward and a step
    // back, and the sum is 0.
    EXPECT_EQ(0, Requests().presetSteps);
    Handle(ControlChange(1, 21, 127));
    EXPECT_EQ(0, Requests().bankSteps);
    Handle(ControlChange(5, 21, 127));
    Handle(ControlChange(5, 21, 0));
    // The event on channel 1 did not count, and the two on channel 5 did. The value plays no part
    // here: 0 adds a step just as 127 does.
    EXPECT_EQ(2, Requests().bankSteps);
}

TEST_F(AudioPluginInternalsMIDITest, PresetChangeOutNeedsAFlagAndAProgramChangeChannel)
{
    CMIDIController& controller = internals->GetMIDIController();
    internals->GetProgramChangeChannel().SetValue(-1);
    controller.SetMIDIOutForProgramChangeEnabled(true);
    // The flag is on, but with the channel at -1 no program change could be sent.
    EXPECT_FALSE(internals->IsMIDIOutForPresetChangeEnabled());
    internals->GetProgramChangeChannel().SetValue(0);
    EXPECT_TRUE(internals->IsMIDIOutForPresetChangeEnabled());
    controller.SetMIDIOutForProgramChangeEnabled(false);
    EXPECT_FALSE(internals->IsMIDIOutForPresetChangeEnabled());
    controller.SetMIDIOutForBankSelectEnabled(true);
    // Either flag is enough: program change output is off by now and bank select alone turns the
    // answer to true.
    EXPECT_TRUE(internals->IsMIDIOutForPresetChangeEnabled());
}

TEST_F(AudioPluginInternalsMIDITest, ASetupForgetsWhatWasSentAndReceived)
{
    IMIDICCSetting& output = internals->GetMIDIController().GetOutputCCSettings().GetItem(0);
    output.SetMidiEnabled(true);
    MIDI::CMIDIEvent out;
    ASSERT_TRUE(internals->MakeOutputParamCCEvent(0, out));
    EXPECT_FALSE(internals->MakeOutputParamCCEvent(0, out));
    internals->SetupProcessing(Setup(64), 44100.0);
    // The value has not changed since it was last sent, so only the new setup can make it go out
    // again.
    EXPECT_TRUE(internals->MakeOutputParamCCEvent(0, out));
}

// The shell fills one event record for every event it sends: nothing of the
// record's last status byte may survive into the next event.
TEST_F(AudioPluginInternalsMIDITest, EventsGoOutWithTheWholeStatusByteWrittenOverAReusedRecord)
{
    IMIDICCSetting& output = internals->GetMIDIController().GetOutputCCSettings().GetItem(0);
    output.SetMidiEnabled(true);
    output.SetNumber(11);
    const struct
    {
        int channel;
        // The expected byte is 0xB0 plus the channel less one, so 7 gives 0xB6 and 16 gives 0xBF.
        // An output setting on channel 0 goes out on the first channel.
        uint8_t status;
    } cases[] = {{0, 0xB0}, {1, 0xB0}, {7, 0xB6}, {16, 0xBF}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.channel);
        output.SetChannel(c.channel);
        // A note-on on channel 6 was the record's last event.
        MIDI::CMIDIEvent record;
        record.SetSize(3);
        record.GetData()[0] = 0x95;
        // Gives each case an output value of its own, such as 1 / 16 + 0.01 = 0.0725 for channel
        // 1, so that no event is held back as a repeat.
        filter->m_outputValues[0] = c.channel / 16.0 + 0.01;
        ASSERT_TRUE(internals->MakeOutputParamCCEvent(0, record));
        // If the new status were merged into the old byte, 0x95 and 0xB0 would give 0xB5 instead.
        EXPECT_EQ(record.GetData()[0], c.status);
        EXPECT_EQ(record.GetData()[1], 11);
    }

    IMIDICCSetting& input = internals->GetMIDIController().GetInputCCSettings().GetItem(1);
    input.SetMidiEnabled(true);
    input.SetChannel(3);
    input.SetNumber(7);
    internals->GetMIDIController().SetMIDIOutForInputParamsEnabled(true);
    MIDI::CMIDIEvent record;
    record.SetSize(3);
    // All four channel bits are set, so any bit that is not cleared shows up in the 0xB2 expected
    // for channel 3.
    record.GetData()[0] = 0x9F;
    ASSERT_TRUE(internals->MakeInputParamCCEvent(1, record, 0));
    EXPECT_EQ(record.GetData()[0], 0xB2);
}

} // namespace
} // namespace Orrin::Audio::Plugin
