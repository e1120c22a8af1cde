// The last MIDI control change the plug-in received (channel, controller
// number, value), so that the user interface can show it and parameters and
// actions can learn their controller from it. Written on the audio thread by
// the MIDI CC input; two thread-safe events fire on the writing thread: the
// changed event when a set changed the message (or was forced), then the
// received event after every set.
//
// Fields are single atomics without a common lock: a reader on another thread
// may see the channel of one message and the value of the next. Listeners
// run on the audio thread, so the user interface listens through a timer
// proxy (CConstMIDICCMessageTimerProxy), never to the message itself.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/events/mt_event_provider.h"
#include "core/events/notify.h"

namespace Orrin::Audio::Plugin {

// One control change as the MIDI CC input hands it over.
struct MIDICCMessageValues
{
    int32_t channel;
    int32_t number;
    int32_t value;
};

class IConstMIDICCMessage
{
public:
    // 1 to 16; 0 before any message.
    virtual int GetChannel() const = 0;
    virtual int GetNumber() const = 0;
    // 0 to 127.
    virtual int GetValue() const = 0;
    virtual Core::IEventProvider& GetChangedEvent() const = 0;
    virtual Core::IEventProvider& GetReceivedEvent() const = 0;
    virtual ~IConstMIDICCMessage() = default;
};

class IMIDICCMessage : public IConstMIDICCMessage
{
public:
    virtual void SetChannel(int channel) = 0;
    virtual void SetNumber(int number) = 0;
    virtual void SetValue(int value) = 0;
    virtual void Set(const IConstMIDICCMessage& message, bool force) = 0;
};

class CMIDICCMessage : public IMIDICCMessage
{
public:
    CMIDICCMessage() = default;
    CMIDICCMessage(const CMIDICCMessage&) = delete;
    CMIDICCMessage& operator=(const CMIDICCMessage&) = delete;

    int GetChannel() const override { return m_channel.load(std::memory_order_relaxed); }
    int GetNumber() const override { return m_number.load(std::memory_order_relaxed); }
    int GetValue() const override { return m_value.load(std::memory_order_relaxed); }
    Core::IEventProvider& GetChangedEvent() const override { return m_changedEvent; }
    Core::IEventProvider& GetReceivedEvent() const override { return m_receivedEvent; }

    // Each: changed event when the field changed, then the received event.
    void SetChannel(int channel) override;
    void SetNumber(int number) override;
    void SetValue(int value) override;
    // All three fields; changed event when one differs or `force`, then the
    // received event.
    void Set(const IConstMIDICCMessage& message, bool force) override;
    void Set(const MIDICCMessageValues& values, bool force);

private:
    void SetAll(int channel, int number, int value, bool force);
    void SetField(std::atomic<int32_t>& field, int value);

    std::atomic<int32_t> m_channel{0};
    std::atomic<int32_t> m_number{0};
    std::atomic<int32_t> m_value{0};
    mutable System::CMTEventProvider m_changedEvent;
    mutable System::CMTEventProvider m_receivedEvent;
};

} // namespace Orrin::Audio::Plugin
