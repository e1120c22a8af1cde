/*
 * Stores the last control change with relaxed atomic exchanges, which return the old value, so
 * storing a field and detecting its change are one step. The setters end in one of two helpers
 * that notify after storing.
 */
#include "audio/midi/midi_cc_message.h"

namespace Orrin::Audio::Plugin {

void CMIDICCMessage::SetField(std::atomic<int32_t>& field, int value)
{
    if (field.exchange(value, std::memory_order_relaxed) != value)
        m_changedEvent.Notify();
    m_receivedEvent.Notify();
}

void CMIDICCMessage::SetChannel(int channel)
{
    SetField(m_channel, channel);
}

void CMIDICCMessage::SetNumber(int number)
{
    SetField(m_number, number);
}

void CMIDICCMessage::SetValue(int value)
{
    SetField(m_value, value);
}

void CMIDICCMessage::Set(const IConstMIDICCMessage& message, bool force)
{
    SetAll(message.GetChannel(), message.GetNumber(), message.GetValue(), force);
}

void CMIDICCMessage::Set(const MIDICCMessageValues& values, bool force)
{
    SetAll(values.channel, values.number, values.value, force);
}

void CMIDICCMessage::SetAll(int channel, int number, int value, bool force)
{
    bool changed = m_channel.exchange(channel, std::memory_order_relaxed) != channel;
    // The exchange stands left of || so that it runs even when the channel has already changed;
    // otherwise the number would keep its old value.
    changed = m_number.exchange(number, std::memory_order_relaxed) != number || changed;
    changed = m_value.exchange(value, std::memory_order_relaxed) != value || changed;
    if (changed || force)
        m_changedEvent.Notify();
    m_receivedEvent.Notify();
}

} // namespace Orrin::Audio::Plugin
