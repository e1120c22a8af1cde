// What the MIDI settings of a parameter (midi_cc_setting.h) and of a plug-in
// action (midi_action_trigger_setting.h) share: the message they bind (a type,
// a channel and a number) and whether MIDI is on, each field a single atomic
// that the audio thread reads without a lock; a thread-safe change event that
// setters fire only on a real change; and the reading and writing of stored
// names. Each setting keeps its own stored form (keys, order, versions).
#pragma once

#include <atomic>
#include <cstdint>

#include "core/events/mt_event_provider.h"
#include "core/events/notify.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::Plugin {

// Stores `value` unless the field holds it already; true when it changed.
template <typename T>
bool StoreIfChanged(std::atomic<T>& field, T value)
{
    if (field.load(std::memory_order_relaxed) == value)
        return false;
    field.store(value, std::memory_order_relaxed);
    return true;
}

// The index of `name` in `names` (of `count`), or -1.
int FindMIDISettingName(const char* name, const char* const* names, int count);
// Reads the text of `key` and looks it up in `names`; false, leaving `index`,
// when it is absent or not one of them.
bool ReadMIDISettingName(const Serialization::IReadDataStream& stream, const char* key, const char* const* names,
                         int count, int& index);
// Writes names[index] under `key`; false, writing nothing, for an index
// outside the table.
bool WriteMIDISettingName(Serialization::IWriteDataStream& stream, const char* key, const char* const* names,
                          int count, int index);

// The message a setting binds and its MIDI flag.
class IMIDIMessageSetting
{
public:
    virtual void SetMidiEnabled(bool enabled) = 0;
    virtual bool IsMidiEnabled() const = 0;
    virtual int GetType() const = 0;
    virtual void SetType(int type) = 0;
    // 1 to 16; 0 means any channel.
    virtual int GetChannel() const = 0;
    virtual void SetChannel(int channel) = 0;
    // Controller or note number 0 to 127.
    virtual int GetNumber() const = 0;
    virtual void SetNumber(int number) = 0;
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual ~IMIDIMessageSetting() = default;
};

// Implements the shared part of `Interface` (IMIDICCSetting or
// IMIDIActionTriggerSetting).
template <class Interface>
class TMIDIMessageSetting : public Interface
{
public:
    void SetMidiEnabled(bool enabled) override { Set(m_midiEnabled, enabled); }
    bool IsMidiEnabled() const override { return m_midiEnabled.load(std::memory_order_relaxed); }
    int GetType() const override { return m_type.load(std::memory_order_relaxed); }
    void SetType(int type) override { Set(m_type, static_cast<int32_t>(type)); }
    int GetChannel() const override { return m_channel.load(std::memory_order_relaxed); }
    void SetChannel(int channel) override { Set(m_channel, static_cast<int32_t>(channel)); }
    int GetNumber() const override { return m_number.load(std::memory_order_relaxed); }
    void SetNumber(int number) override { Set(m_number, static_cast<int32_t>(number)); }
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }

protected:
    TMIDIMessageSetting() = default;
    // The fields, never the listeners.
    TMIDIMessageSetting(const TMIDIMessageSetting& other) : Interface() { CopyMessage(other); }
    TMIDIMessageSetting& operator=(const TMIDIMessageSetting&) = delete;
    ~TMIDIMessageSetting() override = default;

    // Fires the change event when the field changed.
    template <typename T>
    void Set(std::atomic<T>& field, T value)
    {
        if (StoreIfChanged(field, value))
            m_changedEvent.Notify();
    }
    // Type, channel, number and MIDI flag, without an event.
    void CopyMessage(const IMIDIMessageSetting& other)
    {
        m_type.store(other.GetType(), std::memory_order_relaxed);
        m_channel.store(other.GetChannel(), std::memory_order_relaxed);
        m_number.store(other.GetNumber(), std::memory_order_relaxed);
        m_midiEnabled.store(other.IsMidiEnabled(), std::memory_order_relaxed);
    }
    // Stores what a stream gave, without an event; true when a field changed.
    bool StoreMessage(int32_t type, int32_t channel, int32_t number, bool midiEnabled)
    {
        bool changed = StoreIfChanged(m_channel, channel);
        changed = StoreIfChanged(m_number, number) || changed;
        changed = StoreIfChanged(m_midiEnabled, midiEnabled) || changed;
        changed = StoreIfChanged(m_type, type) || changed;
        return changed;
    }
    void NotifyChanged() const { m_changedEvent.Notify(); }

private:
    std::atomic<int32_t> m_type{0};
    std::atomic<int32_t> m_channel{0};
    std::atomic<int32_t> m_number{0};
    std::atomic<bool> m_midiEnabled{false};
    mutable System::CMTEventProvider m_changedEvent;
};

} // namespace Orrin::Audio::Plugin
