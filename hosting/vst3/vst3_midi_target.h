// MIDI to and from a VST 3 plug-in: the target that turns the host's events
// of a slice into the plug-in's input event list (system-exclusive chunks
// assembled into whole messages first), and the conversions of single
// events both ways.
//
// Audio thread. The target's SysEx buffers are prepared by its constructor;
// it allocates only for a message above 4096 bytes or more than 64 messages
// in one process call.
#pragma once

#include "audio/midi/midi_target.h"
#include "hosting/sysex_buffer_list.h"
#include "platform/vst3/vst3_interface.h"

namespace OrrinExt::VST3Plugin::VST3Utils {

class CVST3MIDITarget : public Orrin::Audio::MIDI::IMIDITarget
{
public:
    // `list` is not owned; a null list makes every call fail.
    explicit CVST3MIDITarget(OrrinVST3::Vst::IEventList* list);
    CVST3MIDITarget(const CVST3MIDITarget&) = delete;
    CVST3MIDITarget& operator=(const CVST3MIDITarget&) = delete;

    // True when an event went to the list; a SysEx chunk that does not
    // complete its message answers false.
    bool ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent& event) override;
    // In order until one is refused; true for none.
    bool ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& events) override;

    // After the plug-in has read the list: completed messages are dropped,
    // one still being assembled is kept (moved to the front).
    void EndProcess();

    bool IsInSysEx() const { return m_inSysEx; }
    const Orrin::Audio::PluginHost::CSysExBufferList& GetSysExBuffers() const { return m_sysEx; }

private:
    OrrinVST3::Vst::IEventList* m_list;
    Orrin::Audio::PluginHost::CSysExBufferList m_sysEx;
    bool m_inSysEx = false;
};

// False when the message has no VST 3 form (SysEx, system messages,
// channel messages missing their data bytes).
bool MIDIEventToVST3Event(const Orrin::Audio::MIDI::IConstMIDIEvent& midi, OrrinVST3::Vst::Event& event);

// False when the event has no MIDI form (data events, controller numbers
// above 131, other event types).
bool VST3EventToMIDIEvent(const OrrinVST3::Vst::Event& event, Orrin::Audio::MIDI::CMIDIEvent& midi);

// The bytes of a plug-in's data event as 4-byte MIDI events stamped `time`,
// the last one zero-padded, each handed to `target`.
void SendDataEventBytes(const OrrinVST3::Vst::DataEvent& data, double time, Orrin::Audio::MIDI::IMIDITarget& target);

} // namespace OrrinExt::VST3Plugin::VST3Utils
