/*
 * Copies, saves and loads the trigger setting on top of the shared message fields. Saving goes on
 * after a failed write and reports the failure at the end. Loading seeds locals with the current
 * fields, lets the stream overwrite them and stores them together, so listeners hear at most one
 * change.
 */
#include "audio/midi/midi_action_trigger_setting.h"

namespace Orrin::Audio::Plugin {

namespace {

// Indexed by EMIDIActionTriggerType, so the order must follow the enum.
constexpr const char* kTypeNames[] = {"CC", "NoteOn"};
constexpr int kTypeCount = 2;

} // namespace

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other)
{
    CopyFrom(other);
}

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const CMIDIActionTriggerSetting& other)
    : Serialization::ISerialize(), Serialization::IDeSerialize(), TMIDIMessageSetting(other),
      Serialization::ISerializable()
{
}

CMIDIActionTriggerSetting& CMIDIActionTriggerSetting::operator=(const CMIDIActionTriggerSetting& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

bool CMIDIActionTriggerSetting::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("channel", GetChannel());
    // The write stands left of && so that it runs even after a failure; with ok first, one failed
    // write would skip the rest.
    ok = stream.WriteInt32("number", GetNumber()) && ok;
    ok = stream.WriteBool("midiEnabled", IsMidiEnabled()) && ok;
    ok = WriteMIDISettingName(stream, "type", kTypeNames, kTypeCount, GetType()) && ok;
    return ok;
}

bool CMIDIActionTriggerSetting::DeSerialize(const Serialization::IReadDataStream& stream)
{
    int32_t channel = GetChannel();
    int32_t number = GetNumber();
    bool midiEnabled = IsMidiEnabled();
    int type = GetType();
    bool ok = stream.ReadInt32("channel", channel);
    ok = stream.ReadInt32("number", number) && ok;
    ok = stream.ReadBool("midiEnabled", midiEnabled) && ok;
    ok = ReadMIDISettingName(stream, "type", kTypeNames, kTypeCount, type) && ok;
    if (StoreMessage(type, channel, number, midiEnabled))
        NotifyChanged();
    return ok;
}

} // namespace Orrin::Audio::Plugin
