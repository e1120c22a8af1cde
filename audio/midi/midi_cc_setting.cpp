#include "audio/midi/midi_cc_setting.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "datamodel/objects/param_value_curve.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kTypeNames[] = {"CC", "NoteOnOff", "Note"};

// The index of `name` in `names` (of `count`), or -1.
int FindName(const char* name, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
    {
        if (std::strcmp(name, names[i]) == 0)
            return i;
    }
    return -1;
}

// Reads a stored name and looks it up; false when absent or unknown.
bool ReadName(const Serialization::IReadDataStream& stream, const char* key, const char* const* names, int count,
              int& index)
{
    char* text = nullptr;
    if (!stream.ReadString(key, text))
        return false;
    std::unique_ptr<char[]> holder(text);
    const int found = text ? FindName(text, names, count) : -1;
    if (found < 0)
        return false;
    index = found;
    return true;
}

// A NaN never becomes a bound of the range.
bool ReadBound(const Serialization::IReadDataStream& stream, const char* key, double& value)
{
    double read = 0.0;
    if (!stream.ReadDouble(key, read) || std::isnan(read))
        return false;
    value = read;
    return true;
}

template <typename T>
bool StoreIfChanged(std::atomic<T>& field, T value)
{
    if (field.load(std::memory_order_relaxed) == value)
        return false;
    field.store(value, std::memory_order_relaxed);
    return true;
}

bool StoreBoundIfChanged(std::atomic<double>& field, double value)
{
    const double current = field.load(std::memory_order_relaxed);
    if (!(value < current || value > current))
        return false;
    field.store(value, std::memory_order_relaxed);
    return true;
}

} // namespace

const char* GetMIDICCSettingTypeName(int type)
{
    return type >= 0 && type < 3 ? kTypeNames[type] : nullptr;
}

CMIDICCSetting::CMIDICCSetting(bool automationEnabled)
    : m_automationEnabled(automationEnabled), m_automationDefault(automationEnabled)
{
}

CMIDICCSetting::CMIDICCSetting(const IMIDICCSetting& other)
    : m_channel(other.GetChannel()), m_number(other.GetNumber()), m_midiEnabled(other.IsMidiEnabled()),
      m_automationEnabled(other.IsAutomationEnabled()), m_automationDefault(false), m_min(other.GetMin()),
      m_max(other.GetMax()), m_curve(other.GetCurve()), m_type(other.GetType())
{
}

CMIDICCSetting::CMIDICCSetting(const CMIDICCSetting& other)
    : Serialization::ISerialize(), Serialization::IDeSerialize(), IMIDICCSetting(), Serialization::ISerializable(),
      m_automationEnabled(false), m_automationDefault(false)
{
    CopyFrom(other);
}

CMIDICCSetting& CMIDICCSetting::operator=(const CMIDICCSetting& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CMIDICCSetting::CopyFrom(const CMIDICCSetting& other)
{
    m_channel.store(other.GetChannel(), std::memory_order_relaxed);
    m_number.store(other.GetNumber(), std::memory_order_relaxed);
    m_midiEnabled.store(other.IsMidiEnabled(), std::memory_order_relaxed);
    m_automationEnabled.store(other.IsAutomationEnabled(), std::memory_order_relaxed);
    m_automationDefault.store(other.GetAutomationDefault(), std::memory_order_relaxed);
    m_min.store(other.GetMin(), std::memory_order_relaxed);
    m_max.store(other.GetMax(), std::memory_order_relaxed);
    m_curve.store(other.GetCurve(), std::memory_order_relaxed);
    m_type.store(other.GetType(), std::memory_order_relaxed);
}

void CMIDICCSetting::SetMidiEnabled(bool enabled)
{
    if (StoreIfChanged(m_midiEnabled, enabled))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetType(int type)
{
    if (StoreIfChanged(m_type, static_cast<int32_t>(type)))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetChannel(int channel)
{
    if (StoreIfChanged(m_channel, static_cast<int32_t>(channel)))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetNumber(int number)
{
    if (StoreIfChanged(m_number, static_cast<int32_t>(number)))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetAutomationEnabled(bool enabled)
{
    if (StoreIfChanged(m_automationEnabled, enabled))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetCurve(int curve)
{
    if (StoreIfChanged(m_curve, static_cast<int32_t>(curve)))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetMin(double min)
{
    if (StoreBoundIfChanged(m_min, min))
        m_changedEvent.Notify();
}

void CMIDICCSetting::SetMax(double max)
{
    if (StoreBoundIfChanged(m_max, max))
        m_changedEvent.Notify();
}

bool CMIDICCSetting::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("channel", GetChannel());
    ok = stream.WriteInt32("version", kVersion) && ok;
    ok = stream.WriteInt32("number", GetNumber()) && ok;
    ok = stream.WriteBool("midiEnabled", IsMidiEnabled()) && ok;
    ok = stream.WriteBool("automationEnabled", IsAutomationEnabled()) && ok;
    const int curve = GetCurve();
    if (curve >= 0 && curve < DataModel::Objects::kParamValueCurveCount)
        ok = stream.WriteString("curve", DataModel::Objects::kParamValueCurveNames[curve]) && ok;
    else
        ok = false;
    ok = stream.WriteDouble("min", GetMin()) && ok;
    ok = stream.WriteDouble("max", GetMax()) && ok;
    if (const char* type = GetMIDICCSettingTypeName(GetType()))
        ok = stream.WriteString("type", type) && ok;
    else
        ok = false;
    return ok;
}

bool CMIDICCSetting::DeSerialize(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();

    // A missing "version" is the oldest form, not a failure.
    int32_t version = 0;
    stream.ReadInt32("version", version);

    int32_t channel = GetChannel();
    int32_t number = GetNumber();
    bool ok = stream.ReadInt32("channel", channel);
    ok = stream.ReadInt32("number", number) && ok;

    bool midiEnabled = IsMidiEnabled();
    bool automationEnabled = IsAutomationEnabled();
    if (version >= 3 || partial)
    {
        ok = stream.ReadBool("midiEnabled", midiEnabled) && ok;
        ok = stream.ReadBool("automationEnabled", automationEnabled) && ok;
    }
    else
    {
        ok = stream.ReadBool("enabled", midiEnabled) && ok;
        automationEnabled = GetAutomationDefault();
    }

    // A partial stream without "curve" did not change it (an undo step that
    // holds only "min", say); anything else that names no known curve resets
    // it to linear.
    int curve = GetCurve();
    char* curveText = nullptr;
    const bool hasCurve = stream.ReadString("curve", curveText);
    std::unique_ptr<char[]> curveHolder(curveText);
    const int found = curveText ? FindName(curveText, DataModel::Objects::kParamValueCurveNames,
                                           DataModel::Objects::kParamValueCurveCount)
                                : -1;
    if (found >= 0)
    {
        curve = found;
    }
    else
    {
        ok = false;
        if (hasCurve || !partial)
            curve = kDefaultCurve;
    }

    double min = GetMin();
    double max = GetMax();
    ok = ReadBound(stream, "min", min) && ok;
    ok = ReadBound(stream, "max", max) && ok;

    int type = GetType();
    if (version >= 2 || partial)
        ok = ReadName(stream, "type", kTypeNames, 3, type) && ok;

    bool changed = StoreIfChanged(m_channel, channel);
    changed = StoreIfChanged(m_number, number) || changed;
    changed = StoreIfChanged(m_midiEnabled, midiEnabled) || changed;
    changed = StoreIfChanged(m_automationEnabled, automationEnabled) || changed;
    changed = StoreIfChanged(m_curve, static_cast<int32_t>(curve)) || changed;
    changed = StoreBoundIfChanged(m_min, min) || changed;
    changed = StoreBoundIfChanged(m_max, max) || changed;
    changed = StoreIfChanged(m_type, static_cast<int32_t>(type)) || changed;
    if (changed)
        m_changedEvent.Notify();
    return ok;
}

} // namespace Orrin::Audio::Plugin
