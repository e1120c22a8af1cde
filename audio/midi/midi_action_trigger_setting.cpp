#include "audio/midi/midi_action_trigger_setting.h"

#include <cstring>
#include <memory>

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kTypeNames[] = {"CC", "NoteOn"};
constexpr int kTypeCount = 2;

template <typename T>
bool StoreIfChanged(std::atomic<T>& field, T value)
{
    if (field.load(std::memory_order_relaxed) == value)
        return false;
    field.store(value, std::memory_order_relaxed);
    return true;
}

} // namespace

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const IMIDIActionTriggerSetting& other)
{
    CopyFrom(other);
}

CMIDIActionTriggerSetting::CMIDIActionTriggerSetting(const CMIDIActionTriggerSetting& other)
    : Serialization::ISerialize(), Serialization::IDeSerialize(), IMIDIActionTriggerSetting(),
      Serialization::ISerializable()
{
    CopyFrom(other);
}

CMIDIActionTriggerSetting& CMIDIActionTriggerSetting::operator=(const CMIDIActionTriggerSetting& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CMIDIActionTriggerSetting::CopyFrom(const IMIDIActionTriggerSetting& other)
{
    m_type.store(other.GetType(), std::memory_order_relaxed);
    m_channel.store(other.GetChannel(), std::memory_order_relaxed);
    m_number.store(other.GetNumber(), std::memory_order_relaxed);
    m_midiEnabled.store(other.IsMidiEnabled(), std::memory_order_relaxed);
}

void CMIDIActionTriggerSetting::SetMidiEnabled(bool enabled)
{
    if (StoreIfChanged(m_midiEnabled, enabled))
        m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetType(int type)
{
    if (StoreIfChanged(m_type, static_cast<int32_t>(type)))
        m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetChannel(int channel)
{
    if (StoreIfChanged(m_channel, static_cast<int32_t>(channel)))
        m_changedEvent.Notify();
}

void CMIDIActionTriggerSetting::SetNumber(int number)
{
    if (StoreIfChanged(m_number, static_cast<int32_t>(number)))
        m_changedEvent.Notify();
}

bool CMIDIActionTriggerSetting::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("channel", GetChannel());
    ok = stream.WriteInt32("number", GetNumber()) && ok;
    ok = stream.WriteBool("midiEnabled", IsMidiEnabled()) && ok;
    const int type = GetType();
    if (type >= 0 && type < kTypeCount)
        ok = stream.WriteString("type", kTypeNames[type]) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDIActionTriggerSetting::DeSerialize(const Serialization::IReadDataStream& stream)
{
    int32_t channel = GetChannel();
    int32_t number = GetNumber();
    bool midiEnabled = IsMidiEnabled();
    int32_t type = GetType();
    bool ok = stream.ReadInt32("channel", channel);
    ok = stream.ReadInt32("number", number) && ok;
    ok = stream.ReadBool("midiEnabled", midiEnabled) && ok;

    char* text = nullptr;
    bool typeRead = false;
    if (stream.ReadString("type", text) && text)
    {
        std::unique_ptr<char[]> holder(text);
        for (int i = 0; i < kTypeCount; ++i)
        {
            if (std::strcmp(text, kTypeNames[i]) == 0)
            {
                type = i;
                typeRead = true;
            }
        }
    }
    ok = typeRead && ok;

    bool changed = StoreIfChanged(m_channel, channel);
    changed = StoreIfChanged(m_number, number) || changed;
    changed = StoreIfChanged(m_midiEnabled, midiEnabled) || changed;
    changed = StoreIfChanged(m_type, type) || changed;
    if (changed)
        m_changedEvent.Notify();
    return ok;
}

} // namespace Orrin::Audio::Plugin
