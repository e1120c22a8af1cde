// The plug-in's global settings: those of the installed plug-in on this
// computer rather than of one instance or host project. The skin file, the
// default MIDI CC settings of every input and output parameter, the output
// refresh rate of the user interface, the program change channel and the
// MIDI-out flag for input parameters. One object per process, inside the
// static configuration, stored in the preferences file "global.pref" (root
// "GlobalSettings", version 4):
//   "version", "skinFile" (relative to the data folder when inside it),
//   "inputCCSettings", "outputCCSettings" (each "itemCount", then "item0",
//   "item1", ... one CC setting each), "outputRefreshRate",
//   "programChangeChannel", "midiOutForInputParamsEnabled".
//
// Locks: the skin lock guards the skin file, the input lock the input CC
// settings and infos, the output lock the output ones; no operation holds two.
// The CC-settings events fire while their list's lock is held. The refresh
// rate, program change channel and MIDI-out flag are single atomics.
#pragma once

#include <atomic>

#include "audio/midi/midi_cc_setting.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "core/containers/vector_adapters.h"
#include "core/events/mt_event_provider.h"
#include "core/system/critical_section.h"
#include "core/text/char_string.h"
#include "datamodel/values/param_info.h"

namespace Orrin::Audio::Plugin {

class IAudioPluginDefaultSettings
{
public:
    // Resets to the defaults, then reads the preferences file; true when the
    // file was read completely. Without a preferences path nothing changes.
    virtual bool Load() = 0;
    // Writes the preferences file; true when it was written.
    virtual bool Save() = 0;
    // No event.
    virtual void SetSkinFile(const char* path) = 0;
    // Copies the settings in over the shorter count, then fires the list's event.
    virtual void SetInputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings) = 0;
    virtual void SetOutputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings) = 0;
    // The event fires when the value differs (a NaN never does).
    virtual void SetOutputRefreshRate(double rate) = 0;
    // No event.
    virtual void SetProgramChangeChannel(int channel) = 0;
    virtual void SetMIDIOutForInputParamsEnabled(bool enabled) = 0;
    // A new[] copy the caller frees.
    virtual void GetSkinFile(char*& out) const = 0;
    // Copies the settings into `out` over the shorter count.
    virtual void GetInputCCSettings(Containers::IVector<IMIDICCSetting>& out) const = 0;
    virtual void GetOutputCCSettings(Containers::IVector<IMIDICCSetting>& out) const = 0;
    virtual double GetOutputRefreshRate() const = 0;
    // -1 off, 0 any channel, 1 to 16.
    virtual int GetProgramChangeChannel() const = 0;
    virtual bool IsMIDIOutForInputParamsEnabled() const = 0;
    // A new[] copy of the data paths' default skin file.
    virtual void GetDefaultSkinFile(char*& out) const = 0;
    // Fills `settings` with the defaults for the parameters (see the .cpp).
    virtual void ResetInputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const = 0;
    virtual void ResetOutputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const = 0;
    virtual double GetDefaultOutputRefreshRate() const = 0;
    virtual Core::IEventProvider& GetInputCCSettingsChangedEventProvider() const = 0;
    virtual Core::IEventProvider& GetOutputCCSettingsChangedEventProvider() const = 0;
    // Never notified: the skin file and program change channel change without
    // an event.
    virtual Core::IEventProvider& GetReservedEventProvider() const = 0;
    virtual Core::IEventProvider& GetOutputRefreshRateChangedEventProvider() const = 0;
    virtual Core::IEventProvider& GetMIDIOutForInputParamsChangedEventProvider() const = 0;
    virtual ~IAudioPluginDefaultSettings() = default;
};

class CAudioPluginDefaultSettings : public Serialization::ISerializable, public IAudioPluginDefaultSettings
{
public:
    static constexpr int32_t kVersion = 4;
    static constexpr double kDefaultOutputRefreshRate = 50.0;

    // The data paths (not owned) must outlive the settings. Empty CC lists,
    // rate 50, program change channel -1, MIDI-out off, the default skin file.
    explicit CAudioPluginDefaultSettings(const IAudioPluginDataPath* dataPaths);
    CAudioPluginDefaultSettings(const CAudioPluginDefaultSettings&) = delete;
    CAudioPluginDefaultSettings& operator=(const CAudioPluginDefaultSettings&) = delete;

    // True when every value was written.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads without notifying; the number of CC settings stays the number of
    // parameters. True when every expected value was read, else the stream's
    // partial flag.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    bool Load() override;
    bool Save() override;
    void SetSkinFile(const char* path) override;
    void SetInputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings) override;
    void SetOutputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings) override;
    void SetOutputRefreshRate(double rate) override;
    void SetProgramChangeChannel(int channel) override { m_programChangeChannel.store(channel); }
    void SetMIDIOutForInputParamsEnabled(bool enabled) override;
    void GetSkinFile(char*& out) const override;
    void GetInputCCSettings(Containers::IVector<IMIDICCSetting>& out) const override;
    void GetOutputCCSettings(Containers::IVector<IMIDICCSetting>& out) const override;
    double GetOutputRefreshRate() const override { return m_outputRefreshRate.load(); }
    int GetProgramChangeChannel() const override { return m_programChangeChannel.load(); }
    bool IsMIDIOutForInputParamsEnabled() const override { return m_midiOutForInputParams.load(); }
    void GetDefaultSkinFile(char*& out) const override;
    void ResetInputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const override;
    void ResetOutputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const override;
    // Changes the default only, without an event.
    virtual void SetDefaultOutputRefreshRate(double rate) { m_defaultOutputRefreshRate.store(rate); }
    double GetDefaultOutputRefreshRate() const override { return m_defaultOutputRefreshRate.load(); }
    Core::IEventProvider& GetInputCCSettingsChangedEventProvider() const override { return m_inputCCEvent; }
    Core::IEventProvider& GetOutputCCSettingsChangedEventProvider() const override { return m_outputCCEvent; }
    Core::IEventProvider& GetReservedEventProvider() const override { return m_reservedEvent; }
    Core::IEventProvider& GetOutputRefreshRateChangedEventProvider() const override { return m_refreshRateEvent; }
    Core::IEventProvider& GetMIDIOutForInputParamsChangedEventProvider() const override { return m_midiOutEvent; }

    // Copies the parameter infos, sizes each CC list to its infos and resets it.
    void SetParameterInfos(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& inputs,
                           const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& outputs);

    using CCCSettings = CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting>;
    using CParamInfos = Core::TDynamicVector<DataModel::Objects::CParamInfo>;

private:
    static void ResetCCSettings(const CParamInfos& infos, Containers::IVector<IMIDICCSetting>& settings,
                                bool inputs);
    static void SetInfos(CParamInfos& infos, const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& from);

    CCCSettings m_inputSettings;
    CCCSettings m_outputSettings;
    Core::CCharString m_skinFile;
    const IAudioPluginDataPath* m_dataPaths;
    std::atomic<int32_t> m_programChangeChannel{-1};
    std::atomic<bool> m_midiOutForInputParams{false};
    mutable System::CMTEventProvider m_inputCCEvent;
    mutable System::CMTEventProvider m_outputCCEvent;
    mutable System::CMTEventProvider m_reservedEvent;
    mutable System::CMTEventProvider m_refreshRateEvent;
    mutable System::CMTEventProvider m_midiOutEvent;
    CParamInfos m_inputInfos;
    CParamInfos m_outputInfos;
    mutable System::CCriticalSection m_inputLock;
    mutable System::CCriticalSection m_outputLock;
    mutable System::CCriticalSection m_skinLock;
    Core::CCharString m_dataFolder;
    std::atomic<double> m_outputRefreshRate{kDefaultOutputRefreshRate};
    std::atomic<double> m_defaultOutputRefreshRate{kDefaultOutputRefreshRate};
};

} // namespace Orrin::Audio::Plugin
