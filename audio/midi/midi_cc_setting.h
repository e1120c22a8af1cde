// The MIDI CC and automation binding of one parameter: which channel and
// controller drive it (or which it sends), whether MIDI and host automation
// are on, which part of the parameter's range the controller covers (min at
// controller value 0, max at 127; min above max reverses), and through which
// response curve. The plug-in core keeps a CInputMIDICCSetting per input
// parameter and a CMIDICCSetting per output parameter.
//
// Every setter fires the change event only on a real change; min and max
// ignore an equal value and never store a NaN. The change event is
// thread-safe: learning may change a setting on the user-interface thread
// while listeners live elsewhere. Each field is a single atomic, so the audio
// thread reads any field while another thread writes it, without a lock and
// without a torn value (a reader may see fields of two successive states).
//
// Stored form (version 3, keys in this order): "channel", "version",
// "number", "midiEnabled", "automationEnabled", "curve" (a name of the curve
// table), "min", "max", "type" ("CC", "NoteOnOff" or "Note"). Older streams
// carry "enabled" for both flags (versions 0 to 2) and no "type" (0 and 1).
#pragma once

#include <atomic>
#include <cstdint>

#include "audio/midi/midi_message_setting.h"
#include "core/events/notify.h"
#include "core/serialization/data_stream.h"

namespace Orrin::Audio::Plugin {

// The kinds of MIDI message a setting maps; the plug-in core acts on "CC".
enum EMIDICCSettingType : int32_t
{
    kMIDICCSettingTypeCC = 0,
    kMIDICCSettingTypeNoteOnOff = 1,
    kMIDICCSettingTypeNote = 2,
};

// The type is one of EMIDICCSettingType; channel 0 (any) is for input
// settings.
class IMIDICCSetting : public IMIDIMessageSetting
{
public:
    virtual void SetAutomationEnabled(bool enabled) = 0;
    virtual bool IsAutomationEnabled() const = 0;
    // An index of the response-curve table (6 is linear).
    virtual int GetCurve() const = 0;
    virtual void SetCurve(int curve) = 0;
    virtual double GetMin() const = 0;
    virtual void SetMin(double min) = 0;
    virtual double GetMax() const = 0;
    virtual void SetMax(double max) = 0;
};

class CMIDICCSetting : public TMIDIMessageSetting<IMIDICCSetting>, public Serialization::ISerializable
{
public:
    static constexpr int32_t kVersion = 3;
    static constexpr int32_t kDefaultCurve = 6;

    // Channel, number, min and max 0, MIDI off, curve linear, type "CC"; both
    // the automation flag and the automation default take the argument.
    explicit CMIDICCSetting(bool automationEnabled = false);
    // The fields through the interface; the automation default is false.
    explicit CMIDICCSetting(const IMIDICCSetting& other);
    // All fields, the automation default too. Listeners are never copied.
    CMIDICCSetting(const CMIDICCSetting& other);
    // Assigns as CopyFrom does, without an event, so collections of settings
    // can reallocate.
    CMIDICCSetting& operator=(const CMIDICCSetting& other);
    ~CMIDICCSetting() override = default;

    void SetAutomationEnabled(bool enabled) override;
    bool IsAutomationEnabled() const override { return m_automationEnabled.load(std::memory_order_relaxed); }
    int GetCurve() const override { return m_curve.load(std::memory_order_relaxed); }
    void SetCurve(int curve) override;
    double GetMin() const override { return m_min.load(std::memory_order_relaxed); }
    void SetMin(double min) override;
    double GetMax() const override { return m_max.load(std::memory_order_relaxed); }
    void SetMax(double max) override;

    // True when every write succeeded and the curve and type had names.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads any version in place and fires the change event once when a field
    // changed. A missing value keeps its field; true when every read made
    // succeeded. A complete stream without a known "curve" gives the linear
    // curve; a partial one keeps the curve.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // The copy constructor's fields, without an event.
    void CopyFrom(const CMIDICCSetting& other);

    bool GetAutomationDefault() const { return m_automationDefault.load(std::memory_order_relaxed); }

private:
    std::atomic<bool> m_automationEnabled;
    // The automation flag given to an old stream that has none.
    std::atomic<bool> m_automationDefault;
    std::atomic<double> m_min{0.0};
    std::atomic<double> m_max{0.0};
    std::atomic<int32_t> m_curve{kDefaultCurve};
};

// The setting of an input parameter: automation on by default.
class CInputMIDICCSetting : public CMIDICCSetting
{
public:
    CInputMIDICCSetting() : CMIDICCSetting(true) {}
    CInputMIDICCSetting(const CInputMIDICCSetting& other) = default;
    CInputMIDICCSetting& operator=(const CInputMIDICCSetting& other) = default;
};

// The stored names of the types ("CC", "NoteOnOff", "Note"); null outside 0-2.
const char* GetMIDICCSettingTypeName(int type);

} // namespace Orrin::Audio::Plugin
