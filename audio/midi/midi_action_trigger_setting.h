// The MIDI trigger of a plug-in action (next or previous preset or bank): a
// control change whose controller is `number`, or a note-on whose note is
// `number`, on a channel (0 for any). Setters fire the thread-safe change
// event only on a real change; fields are single atomics, read on the audio
// thread without a lock.
//
// Stored form (no version): "channel", "number", "midiEnabled", "type" ("CC"
// or "NoteOn").
#pragma once

#include <atomic>
#include <cstdint>

#include "core/events/mt_event_provider.h"
#include "core/events/notify.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::Plugin {

enum EMIDIActionTriggerType : int32_t
{
    kMIDIActionTriggerTypeCC = 0,
    kMIDIActionTriggerTypeNoteOn = 1,
};

class IMIDIActionTriggerSetting
{
public:
    virtual void SetMidiEnabled(bool enabled) = 0;
    virtual bool IsMidiEnabled() const = 0;
    virtual int GetType() const = 0;
    virtual void SetType(int type) = 0;
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    virtual int GetNumber() const = 0;
    virtual void SetNumber(int number) = 0;
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual ~IMIDIActionTriggerSetting() = default;
};

class CMIDIActionTriggerSetting : public IMIDIActionTriggerSetting, public Serialization::ISerializable
{
public:
    // Type "CC", channel and number 0, MIDI off.
    CMIDIActionTriggerSetting() = default;
    // Type, channel, number and MIDI flag; listeners are never copied.
    CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting(const CMIDIActionTriggerSetting& other);
    CMIDIActionTriggerSetting& operator=(const CMIDIActionTriggerSetting& other);

    void SetMidiEnabled(bool enabled) override;
    bool IsMidiEnabled() const override { return m_midiEnabled.load(std::memory_order_relaxed); }
    int GetType() const override { return m_type.load(std::memory_order_relaxed); }
    void SetType(int type) override;
    int GetChannel() const override { return m_channel.load(std::memory_order_relaxed); }
    void SetChannel(int channel) override;
    int GetNumber() const override { return m_number.load(std::memory_order_relaxed); }
    void SetNumber(int number) override;
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }

    // True when every write succeeded and the type had a name.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // In place, one change event when a field changed; a missing or unknown
    // type keeps the type. True when every read succeeded.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The same fields as the copy constructor, without an event.
    void CopyFrom(const IMIDIActionTriggerSetting& other);

private:
    std::atomic<int32_t> m_type{kMIDIActionTriggerTypeCC};
    std::atomic<int32_t> m_channel{0};
    std::atomic<int32_t> m_number{0};
    std::atomic<bool> m_midiEnabled{false};
    mutable System::CMTEventProvider m_changedEvent;
};

} // namespace Orrin::Audio::Plugin
