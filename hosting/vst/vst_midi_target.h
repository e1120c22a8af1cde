// Turns the MIDI events of one block into the event list a VST 2 plug-in
// receives with effProcessEvents: channel messages become VstMidiEvent
// records, system-exclusive pieces are assembled into whole messages and
// become VstMidiSysexEvent records when their 0xF7 arrives.
//
// Audio thread. The list and its records are allocated by the owner; the
// target allocates only for a message above 4096 bytes or for more than 64
// messages in one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "audio/midi/midi_target.h"
#include "hosting/sysex_buffer_list.h"
#include "platform/vst2/vst2_interface.h"

namespace OrrinExt::VSTPlugin::VSTUtils {

// Records per block; further events are refused.
inline constexpr int kMaxBlockEvents = 32000;

// The head of VstEvents followed by room for a block's event pointers.
struct CVSTEventList
{
    int32_t numEvents;
    intptr_t reserved;
    VstEvent* events[kMaxBlockEvents];

    VstEvents* Get() { return reinterpret_cast<VstEvents*>(this); }
};
static_assert(offsetof(CVSTEventList, numEvents) == offsetof(VstEvents, numEvents));
static_assert(offsetof(CVSTEventList, reserved) == offsetof(VstEvents, reserved));
static_assert(offsetof(CVSTEventList, events) == offsetof(VstEvents, events));

class CVSTMIDITarget : public Orrin::Audio::MIDI::IMIDITarget
{
public:
    // Every pointer of `list` points to a record of kVstEventRecordSize bytes.
    explicit CVSTMIDITarget(CVSTEventList* list);
    CVSTMIDITarget(const CVSTMIDITarget&) = delete;
    CVSTMIDITarget& operator=(const CVSTMIDITarget&) = delete;

    // False when the list is full or the event is a channel message of more
    // than 3 bytes; SysEx pieces with no message under way are ignored.
    bool ReceiveEvent(const Orrin::Audio::MIDI::IConstMIDIEvent& event) override;
    // Stops at the first refusal and answers it.
    bool ReceiveEvents(const Orrin::Audio::MIDI::IConstMIDIEvents& events) override;

    // After the plug-in has read the block: the list is emptied and the
    // SysEx buffers are reused, but a message still under way survives.
    void EndBlock();

    bool IsInSysEx() const { return m_inSysEx; }
    const Orrin::Audio::PluginHost::CSysExBufferList& GetSysExBuffers() const { return m_sysEx; }

private:
    CVSTEventList* m_list;
    Orrin::Audio::PluginHost::CSysExBufferList m_sysEx;
    bool m_inSysEx = false;
};

} // namespace OrrinExt::VSTPlugin::VSTUtils
