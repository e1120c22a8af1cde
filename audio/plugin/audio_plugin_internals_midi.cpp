// MIDI control changes in and out of the plug-in internals, on the shell's
// processing path: incoming controllers move parameters and leave preset
// requests, parameter values go out as control changes without echoing what
// came in.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "audio/midi/midi_messages.h"
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/midi_cc_mapping.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr int kBankSelectMSB = 0;
constexpr int kBankSelectLSB = 32;

// A normalised value as a 7-bit controller value.
int ToControllerValue(double normalized)
{
    // Rounds to the nearest step by adding a half before the cut: 0.5 gives 63.5 + 0.5 = 64. 1.0
    // gives 127.5, cut to 127, and the min holds anything larger.
    return std::min(static_cast<int>(normalized * 127.0 + 0.5), 127);
}

// Channel 0 in the trigger's setting matches every channel.
bool TriggerMatches(const IMIDIActionTriggerSetting& trigger, int channel, int number)
{
    return trigger.IsMidiEnabled() && trigger.GetType() == kMIDIActionTriggerTypeCC &&
           (trigger.GetChannel() == 0 || trigger.GetChannel() == channel) && trigger.GetNumber() == number;
}

// The whole status byte is written: the shell reuses one event record, and a
// setting on any channel (0) must not inherit the channel it last carried.
void FillControlChange(MIDI::IMIDIEvent& event, int channel, int number, int value)
{
    event.SetSize(3);
    uint8_t* data = event.GetData();
    if (!data)
        return;
    // Channels count from 1 in the settings and from 0 on the wire: 10 becomes 9, status byte
    // 0xB9. A channel of 0 or out of range goes out as 0xB0.
    const int wireChannel = channel >= 1 && channel <= CAudioPluginInternalsBase::kMIDIChannels ? channel - 1 : 0;
    data[0] = static_cast<uint8_t>(0xB0 | wireChannel);
    MIDI::SetControlNumber(event, number);
    MIDI::SetControlValue(event, value);
    event.SetTimeStamp(0.0);
}

} // namespace

// Makes two independent passes over one event: first the program-change and bank-select requests,
// left in atomics for ProcessMIDIPresetRequests, then the controller mappings. Only a control
// change with input parameters connected fills out and returns true, whether or not a setting
// matched it; a program change returns false even when its request was recorded.
bool CAudioPluginInternalsBase::HandleMIDIInput(const MIDI::IConstMIDIEvent& event, MIDICCMessageValues& out)
{
    const MIDI::EMIDIMessageType type = MIDI::GetMessageType(event);
    const int channel = MIDI::GetChannel(event);
    const int programChangeChannel = m_programChangeChannelNow.load(std::memory_order_relaxed);
    SMIDIRequests& requests = m_midiRequests;

    // -1 turns program changes off and 0 listens on every channel.
    if (programChangeChannel != -1 && (programChangeChannel == 0 || programChangeChannel == channel))
    {
        if (type == MIDI::kControlChange)
        {
            // Anything on the program-change channel cancels a program change
            // not taken yet.
            requests.programChangePending.exchange(0);
            const int number = MIDI::GetControlNumber(event);
            if (number == kBankSelectMSB)
            {
                requests.bankSelectMSB.store(MIDI::GetControlValue(event));
                requests.bankSelectReceived.exchange(1);
            }
            else if (number == kBankSelectLSB)
            {
                requests.bankSelectLSB.store(MIDI::GetControlValue(event));
                requests.bankSelectReceived.exchange(1);
            }
        }
        else if (type == MIDI::kProgramChange)
        {
            requests.program.store(MIDI::GetProgramNumber(event));
            requests.programChannel.store(channel);
            int received = 1;
            // A bank select takes effect with the next program change and is used up by it.
            // Without one, the program refers to currentBank as it stands, which SetCurrentPreset
            // also keeps up to date.
            if (requests.bankSelectReceived.compare_exchange_strong(received, 0))
            {
                const int msb = requests.bankSelectMSB.load();
                const int lsb = requests.bankSelectLSB.load();
                // -1 marks a half that has not come, and the other half then counts alone: MSB 3
                // by itself is bank 3, while MSB 1 with LSB 2 is 1 * 128 + 2 = 130.
                requests.currentBank.store(msb == -1 ? lsb : lsb == -1 ? msb : msb * 128 + lsb);
                requests.bankSelectMSB.store(-1);
                requests.bankSelectLSB.store(-1);
            }
            requests.programChangeHandled.exchange(0);
            // Pending is raised last, after the program, channel and bank are stored, so whoever
            // claims it finds them complete.
            requests.programChangePending.exchange(1);
        }
    }

    if (!m_inputParams || type != MIDI::kControlChange)
        return false;

    const int number = MIDI::GetControlNumber(event);
    const int value = MIDI::GetControlValue(event);
    out.channel = channel;
    out.number = number;
    out.value = value;

    const auto& settings = m_midiController.GetInputCCSettings();
    // The lists have separate lengths; the smallest of these four bounds the loop.
    const int count =
        std::min({settings.GetCount(), m_inputParams->GetCount(), m_inputParamList.GetCount(),
                  static_cast<int>(m_gestureCountdowns.size())});
    for (int i = 0; i < count; ++i)
    {
        const IMIDICCSetting& setting = settings.GetItem(i);
        if (!setting.IsMidiEnabled() || setting.GetType() != kMIDICCSettingTypeCC ||
            (setting.GetChannel() != 0 && setting.GetChannel() != channel) || setting.GetNumber() != number)
            continue;
        const DataModel::Objects::IConstParamInfo& info = m_inputParamList.GetItem(i);
        // A setting's min and max may lie outside the parameter's range.
        const double parameterValue = DataModel::Objects::HoldInRange(
            info, DataModel::Objects::NormalizedToParamValue(info, setting, value / 127.0));
        if (std::isnan(parameterValue))
            continue;
        DataModel::ICaptureParam& parameter = m_inputParams->GetItem(i);
        parameter.BeginCapture();
        parameter.SetValue(parameterValue);
        // Remembers what MakeInputParamCCEvent would compute for this value, so that it is not
        // sent back on the channel it came from. It is worked out from the held value rather than
        // taken from the message, since the range may have changed it.
        if (channel >= 1 && channel <= kMIDIChannels)
            m_midiInputParamEchoTable[static_cast<size_t>(i)][static_cast<size_t>(channel - 1)] =
                ToControllerValue(DataModel::Objects::ParamValueToNormalized(info, setting, parameterValue));
        m_gestureCountdowns[static_cast<size_t>(i)] = m_gestureLength;
    }

    // Steps are only counted here and ProcessMIDIPresetRequests takes the sum later, so no preset
    // is loaded on the processing path.
    if (TriggerMatches(m_midiController.GetNextBankSetting(), channel, number))
        requests.bankSteps.fetch_add(1);
    if (TriggerMatches(m_midiController.GetPreviousBankSetting(), channel, number))
        requests.bankSteps.fetch_sub(1);
    if (TriggerMatches(m_midiController.GetNextPresetSetting(), channel, number))
        requests.presetSteps.fetch_add(1);
    if (TriggerMatches(m_midiController.GetPreviousPresetSetting(), channel, number))
        requests.presetSteps.fetch_sub(1);
    return true;
}

// One call gives at most one event, so a caller that wants every channel calls with k = 0, 1, 2
// and so on until it gets false. k = 0 has to come first, because it resets the cursor the later
// calls build on. A setting with a fixed channel answers only at k = 0.
bool CAudioPluginInternalsBase::MakeInputParamCCEvent(int index, MIDI::IMIDIEvent& event, int k)
{
    const auto& settings = m_midiController.GetInputCCSettings();
    if (index < 0 || index >= settings.GetCount() || index >= static_cast<int>(m_midiInputParamEchoTable.size()))
        return false;
    const IMIDICCSetting& setting = settings.GetItem(index);
    if (!setting.IsMidiEnabled() || !m_midiController.GetMIDIOutForInputParamsEnabled())
        return false;
    if (k == 0)
        m_channelCursor = 0;
    const int settingChannel = setting.GetChannel();
    if (k > 15 || (k > 0 && settingChannel != 0))
        return false;
    if (!m_inputParams || index >= m_inputParams->GetCount() || index >= m_inputParamList.GetCount())
        return false;

    const int value = ToControllerValue(DataModel::Objects::ParamValueToNormalized(
        m_inputParamList.GetItem(index), setting, m_inputParams->GetItem(index).GetValue()));
    auto& echoes = m_midiInputParamEchoTable[static_cast<size_t>(index)];
    int channel;
    if (settingChannel >= 1 && settingChannel <= kMIDIChannels)
    {
        if (echoes[static_cast<size_t>(settingChannel - 1)] == value)
            return false;
        channel = settingChannel;
    }
    else
    {
        // The cursor counts the channels skipped so far in this round. If only channel 1 already
        // holds the value, k = 0 skips index 0, sets the cursor to 1 and yields channel 2; k = 1
        // then starts at 1 + 1 = 2 and yields channel 3.
        int j = k + m_channelCursor;
        if (j >= kMIDIChannels)
            return false;
        while (echoes[static_cast<size_t>(j)] == value)
        {
            ++m_channelCursor;
            if (++j >= kMIDIChannels)
                return false;
        }
        channel = j + 1;
    }
    echoes[static_cast<size_t>(channel - 1)] = value;
    FillControlChange(event, channel, setting.GetNumber(), value);
    return true;
}

// Keeps one last value per parameter instead of one per channel, and sends only when the 7-bit
// value differs: a move from 0.500 to 0.501 gives 64 both times and sends nothing.
bool CAudioPluginInternalsBase::MakeOutputParamCCEvent(int index, MIDI::IMIDIEvent& event)
{
    const auto& settings = m_midiController.GetOutputCCSettings();
    if (!m_filter || index < 0 || index >= settings.GetCount() ||
        index >= static_cast<int>(m_lastMIDIOutputValues.size()) || index >= m_outputParamsInfos->GetCount())
        return false;
    const IMIDICCSetting& setting = settings.GetItem(index);
    if (!setting.IsMidiEnabled())
        return false;
    const int value = ToControllerValue(DataModel::Objects::ParamValueToNormalized(
        m_outputParamsInfos->GetItem(index), setting, m_filter->GetOutputParamsValues().GetValue(index)));
    int& last = m_lastMIDIOutputValues[static_cast<size_t>(index)];
    if (value == last)
        return false;
    last = value;
    FillControlChange(event, setting.GetChannel(), setting.GetNumber(), value);
    return true;
}

bool CAudioPluginInternalsBase::IsMIDIOutForInputParamsEnabled() const
{
    return m_midiController.GetMIDIOutForInputParamsEnabled();
}

// Either kind of message will do, but both need a program-change channel: -1, meaning off, rules
// them out.
bool CAudioPluginInternalsBase::IsMIDIOutForPresetChangeEnabled() const
{
    return (m_midiController.GetMIDIOutForBankSelectEnabled() ||
            m_midiController.GetMIDIOutForProgramChangeEnabled()) &&
           m_programChangeChannelNow.load(std::memory_order_relaxed) >= 0;
}

} // namespace Orrin::Audio::Plugin
