// The MIDI trigger of a plug-in action (next or previous preset or bank): a
// control change whose controller is `number`, or a note-on whose note is
// `number`, on a channel (0 for any). Setters fire the thread-safe change
// event only on a real change; fields are single atomics, read on the audio
// thread without a lock.
//
// Stored form (no version): "channel", "number", "midiEnabled", "type" ("CC"
// or "NoteOn").
#pragma once

#include <cstdint>

#include "audio/midi/midi_message_setting.h"
#include "core/events/notify.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::Plugin {

enum EMIDIActionTriggerType : int32_t
{
    kMIDIActionTriggerTypeCC = 0,
    kMIDIActionTriggerTypeNoteOn = 1,
};

// Adds nothing to the message: the type is one of EMIDIActionTriggerType.
class IMIDIActionTriggerSetting : public IMIDIMessageSetting
{
};

class CMIDIActionTriggerSetting : public TMIDIMessageSetting<IMIDIActionTriggerSetting>,
                                  public Serialization::ISerializable
{
public:
    // Type "CC", channel and number 0, MIDI off.
    CMIDIActionTriggerSetting() = default;
    // Type, channel, number and MIDI flag; listeners are never copied.
    CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting(const CMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting& operator=(const CMIDIActionTriggerSetting& other);

    // True when every write succeeded and the type had a name.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // In place, one change event when a field changed; a missing or unknown
    // type keeps the type. True when every read succeeded.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The same fields as the copy constructor, without an event.
    void CopyFrom(const IMIDIActionTriggerSetting& other) { CopyMessage(other); }
};

} // namespace Orrin::Audio::Plugin
