// The transport of a host engine: play, record, position, tempo and time
// signature, each settable, with change events (none for the position).
// Nothing in the system implements it; a host application may.
#pragma once

#include <cstdint>

#include "audio/midi/midi_action_trigger_setting.h"
#include "audio/midi/midi_cc_setting.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

class ITransportControl
{
public:
    virtual bool IsPlaying() const = 0;
    virtual void SetPlaying(bool playing) = 0;
    virtual Core::IEventProvider& GetPlayingChangedEvent() = 0;
    virtual bool IsRecording() const = 0;
    virtual void SetRecording(bool recording) = 0;
    virtual Core::IEventProvider& GetRecordingChangedEvent() = 0;
    // Samples.
    virtual int64_t GetPosition() const = 0;
    virtual void SetPosition(int64_t position) = 0;
    // Beats per minute.
    virtual double GetTempo() const = 0;
    virtual void SetTempo(double tempo) = 0;
    virtual Core::IEventProvider& GetTempoChangedEvent() = 0;
    virtual int GetTimeSignatureTop() const = 0;
    virtual void SetTimeSignatureTop(int top) = 0;
    virtual int GetTimeSignatureBottom() const = 0;
    virtual void SetTimeSignatureBottom(int bottom) = 0;
    // One event for both numbers.
    virtual Core::IEventProvider& GetTimeSignatureChangedEvent() = 0;
    virtual bool IsRecordOnPlay() const = 0;
    virtual void SetRecordOnPlay(bool recordOnPlay) = 0;
    virtual Core::IEventProvider& GetRecordOnPlayChangedEvent() = 0;
    virtual ~ITransportControl() = default;

    // The MIDI mapping of the transport, where the host offers one: CC
    // settings that switch playing and recording, triggers of rewind and tap
    // tempo. Null when absent.
    virtual IMIDICCSetting* GetPlayingCCSetting() { return nullptr; }
    virtual IMIDICCSetting* GetRecordingCCSetting() { return nullptr; }
    virtual IMIDIActionTriggerSetting* GetRewindTrigger() { return nullptr; }
    virtual IMIDIActionTriggerSetting* GetTapTempoTrigger() { return nullptr; }
};

} // namespace Orrin::Audio::Plugin
