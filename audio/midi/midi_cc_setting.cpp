/*
 * Holds, copies, saves and loads one controller binding. The setters compare before they report,
 * so an equal value causes no event, while copying stores directly and stays silent. Loading has
 * two phases: it reads into locals seeded with the current fields, choosing keys by version and by
 * whether the stream is partial, then stores the locals and fires at most one event. A failed read
 * lowers the result without stopping the load.
 */
#include "audio/midi/midi_cc_setting.h"

#include <cmath>
#include <memory>

#include "datamodel/objects/param_value_curve.h"

namespace Orrin::Audio::Plugin {

namespace {

// Indexed by EMIDICCSettingType, so the order must follow the enum.
constexpr const char* kTypeNames[] = {"CC", "NoteOnOff", "Note"};
constexpr int kTypeCount = 3;

// A NaN never becomes a bound of the range.
bool ReadBound(const Serialization::IReadDataStream& stream, const char* key, double& value)
{
    // Read into a local so that a missing or NaN value leaves the caller's bound as it was.
    double read = 0.0;
    if (!stream.ReadDouble(key, read) || std::isnan(read))
        return false;
    value = read;
    return true;
}

bool StoreBoundIfChanged(std::atomic<double>& field, double value)
{
    const double current = field.load(std::memory_order_relaxed);
    // A NaN is neither below nor above any number, so it counts as no change and is not stored; a
    // plain != would let it through.
    if (!(value < current || value > current))
        return false;
    field.store(value, std::memory_order_relaxed);
    return true;
}

} // namespace

const char* GetMIDICCSettingTypeName(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : nullptr;
}

CMIDICCSetting::CMIDICCSetting(bool automationEnabled)
    : m_automationEnabled(automationEnabled), m_automationDefault(automationEnabled)
{
}

// The interface does not expose the automation default, so the copy gets false, and loading an old
// stream into it turns automation off.
CMIDICCSetting::CMIDICCSetting(const IMIDICCSetting& other)
    : m_automationEnabled(other.IsAutomationEnabled()), m_automationDefault(false), m_min(other.GetMin()),
      m_max(other.GetMax()), m_curve(other.GetCurve())
{
    CopyMessage(other);
}

CMIDICCSetting::CMIDICCSetting(const CMIDICCSetting& other)
    : Serialization::ISerialize(), Serialization::IDeSerialize(), TMIDIMessageSetting(other),
      Serialization::ISerializable(), m_automationEnabled(other.IsAutomationEnabled()),
      m_automationDefault(other.GetAutomationDefault()), m_min(other.GetMin()), m_max(other.GetMax()),
      m_curve(other.GetCurve())
{
}

CMIDICCSetting& CMIDICCSetting::operator=(const CMIDICCSetting& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

void CMIDICCSetting::CopyFrom(const CMIDICCSetting& other)
{
    CopyMessage(other);
    m_automationEnabled.store(other.IsAutomationEnabled(), std::memory_order_relaxed);
    // Copied too because it decides the automation flag when an old stream is loaded later.
    m_automationDefault.store(other.GetAutomationDefault(), std::memory_order_relaxed);
    m_min.store(other.GetMin(), std::memory_order_relaxed);
    m_max.store(other.GetMax(), std::memory_order_relaxed);
    m_curve.store(other.GetCurve(), std::memory_order_relaxed);
}

void CMIDICCSetting::SetAutomationEnabled(bool enabled)
{
    Set(m_automationEnabled, enabled);
}

void CMIDICCSetting::SetCurve(int curve)
{
    Set(m_curve, static_cast<int32_t>(curve));
}

void CMIDICCSetting::SetMin(double min)
{
    if (StoreBoundIfChanged(m_min, min))
        NotifyChanged();
}

void CMIDICCSetting::SetMax(double max)
{
    if (StoreBoundIfChanged(m_max, max))
        NotifyChanged();
}

bool CMIDICCSetting::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("channel", GetChannel());
    ok = stream.WriteInt32("version", kVersion) && ok;
    ok = stream.WriteInt32("number", GetNumber()) && ok;
    ok = stream.WriteBool("midiEnabled", IsMidiEnabled()) && ok;
    ok = stream.WriteBool("automationEnabled", IsAutomationEnabled()) && ok;
    ok = WriteMIDISettingName(stream, "curve", DataModel::Objects::kParamValueCurveNames,
                              DataModel::Objects::kParamValueCurveCount, GetCurve()) &&
         ok;
    ok = stream.WriteDouble("min", GetMin()) && ok;
    ok = stream.WriteDouble("max", GetMax()) && ok;
    ok = WriteMIDISettingName(stream, "type", kTypeNames, kTypeCount, GetType()) && ok;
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
    // A partial stream may lack "version" and would then pass for version 0, so it is always read
    // with the current keys.
    if (version >= 3 || partial)
    {
        ok = stream.ReadBool("midiEnabled", midiEnabled) && ok;
        ok = stream.ReadBool("automationEnabled", automationEnabled) && ok;
    }
    else
    {
        // The old key sets only the MIDI flag; automation takes this object's default. A version 2
        // stream with "enabled" false, loaded into a new CInputMIDICCSetting, gives MIDI off and
        // automation on.
        ok = stream.ReadBool("enabled", midiEnabled) && ok;
        automationEnabled = GetAutomationDefault();
    }

    // A partial stream without "curve" did not change it (an undo step that
    // holds only "min", say); anything else that names no known curve resets
    // it to linear.
    int curve = GetCurve();
    char* curveText = nullptr;
    const bool hasCurve = stream.ReadString("curve", curveText);
    // Owns the array that ReadString hands over, so it is freed on every path; holding null is
    // fine.
    std::unique_ptr<char[]> curveHolder(curveText);
    const int found = curveText ? FindMIDISettingName(curveText, DataModel::Objects::kParamValueCurveNames,
                                           DataModel::Objects::kParamValueCurveCount)
                                : -1;
    if (found >= 0)
    {
        curve = found;
    }
    else
    {
        // This also happens for a partial stream that merely lacks the curve, so a false result
        // does not mean that nothing was loaded.
        ok = false;
        if (hasCurve || !partial)
            curve = kDefaultCurve;
    }

    double min = GetMin();
    double max = GetMax();
    ok = ReadBound(stream, "min", min) && ok;
    ok = ReadBound(stream, "max", max) && ok;

    int type = GetType();
    // Versions 0 and 1 hold no type; skipping the read keeps the current one and spares them a
    // false result.
    if (version >= 2 || partial)
        ok = ReadMIDISettingName(stream, "type", kTypeNames, kTypeCount, type) && ok;

    bool changed = StoreMessage(type, channel, number, midiEnabled);
    // Each store stands left of || so that it always runs; with changed first, a new channel would
    // keep the fields below from being stored.
    changed = StoreIfChanged(m_automationEnabled, automationEnabled) || changed;
    changed = StoreIfChanged(m_curve, static_cast<int32_t>(curve)) || changed;
    changed = StoreBoundIfChanged(m_min, min) || changed;
    changed = StoreBoundIfChanged(m_max, max) || changed;
    // Notified only after the last store, so a listener that reads the setting finds all the
    // loaded fields in place.
    if (changed)
        NotifyChanged();
    return ok;
}

} // namespace Orrin::Audio::Plugin
