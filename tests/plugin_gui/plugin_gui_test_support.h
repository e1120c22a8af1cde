// Test support of the plug-in skin GUI: fakes of the plug-in core's services
// (presets manager, data paths, global settings, history, editor listener) and
// of a custom-property value that hosts a plug-in.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "audio/plugin/connect_notify.h"
#include "audio/plugin/midi_cc_settings_copy.h"
#include "audio/plugin/presets_manager.h"
#include "core/containers/folder.h"
#include "core/containers/vector_adapters.h"
#include "core/events/event_provider.h"
#include "core/serialization/history_manager.h"
#include "tests/hosting/fake_hosted_plugin.h"

namespace Orrin::Audio::Plugin::Testing {

// The array comes from new[], so whoever receives it must release it with delete[]. The size
// includes the terminator: "ab" takes three bytes.
inline char* CopyText(const std::string& text)
{
    char* copy = new char[text.size() + 1];
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

// A test assigns the public strings it needs, and the matching getters return pointers into them.
// Such a pointer is good until its string is assigned again or the fake goes. The other path
// getters return an empty string.
class CFakePaths : public IAudioPluginDataPath
{
public:
    const char* GetModelFilePath() const override { return ""; }
    const char* GetSharedModelFilePath() const override { return ""; }
    const char* GetGlobalModelFilePath() const override { return ""; }
    const char* GetManualFilePath() const override { return manual.c_str(); }
    const char* GetAboutFilePath() const override { return about.c_str(); }
    const char* GetDefaultSkinFilePath() const override { return ""; }
    const char* GetDataFolder() const override { return ""; }
    const char* GetFactoryPresetsFolder() const override { return factoryPresets.c_str(); }
    const char* GetFactorySkinsFolder() const override { return factorySkins.c_str(); }
    const char* GetLegalFolder() const override { return legal.c_str(); }
    const char* GetPreferencesFilePath() const override { return ""; }
    const char* GetPreferencesFolder() const override { return ""; }
    const char* GetUserDataFolder() const override { return ""; }
    const char* GetUserPresetsFolder() const override { return userPresets.c_str(); }
    const char* GetUserSkinsFolder() const override { return userSkins.c_str(); }
    const char* GetIdentifier() const override { return "Test"; }

    std::string manual;
    std::string about;
    std::string legal;
    std::string factoryPresets;
    std::string userPresets;
    std::string factorySkins;
    std::string userSkins;
};

// Records the loads it is asked for and the preset it reports as current.
class CFakePresetsManager : public IPresetsManager
{
public:
    // Factory and user presets share one empty list and one folder, so a test cannot tell the two
    // sources apart through this fake.
    Containers::IVector<IPreset>& GetFactoryPresets() override { return m_presets; }
    IPresetsFolder& GetFactoryPresetsFolder() override { return m_folder; }
    Containers::IVector<IPreset>& GetUserPresets() override { return m_presets; }
    IPresetsFolder& GetUserPresetsFolder() override { return m_folder; }
    void RefreshPresets() override {}
    // Each call makes a new copy, which the caller has to free with delete[]; the same holds for
    // the path.
    char* GetCurrentPresetName() const override { return CopyText(name); }
    char* GetCurrentPresetPath() const override { return CopyText(path); }
    int GetCurrentPresetIndex() const override { return -1; }
    // Records the step without running onLoad, unlike NextPreset and LoadPresetFile.
    void PreviousPreset() override { loads.push_back("previous"); }
    void NextPreset() override
    {
        // The entry is recorded before the callback runs, so onLoad already finds its own load at
        // the end of the list.
        loads.push_back("next");
        if (onLoad)
            onLoad();
    }
    Core::IEventProvider& GetPresetChangedEvent() override { return changed; }
    // Null is turned into an empty path, since a std::string must not be assigned from a null
    // pointer.
    void SetCurrentPresetPath(const char* text) override { path = text ? text : ""; }
    bool SavePresetFile(const char* file, const char* context) override
    {
        // Records file and context joined by a bar. A null context is spelled out, to differ from
        // an empty one: a save of "a.xml" without context becomes "a.xml|<null>". A null file, by
        // contrast, looks the same as an empty one.
        saves.push_back(std::string(file ? file : "") + "|" + (context ? context : "<null>"));
        return saveResult;
    }
    bool LoadPresetFile(const char* file, const char* context) override
    {
        loads.push_back(std::string(file ? file : "") + "|" + (context ? context : "<null>"));
        if (onLoad)
            onLoad();
        // Read after onLoad, so the callback can still decide how this very load ends.
        return loadResult;
    }
    bool SaveDefaultPreset() override
    {
        saves.push_back("default");
        return saveResult;
    }
    bool Init() override { return true; }
    // Goes into the same list as the saves, so a test can check the order of clearing and saving
    // the default.
    void DeleteDefaultPreset() override { saves.push_back("clear default"); }

    std::string name;
    std::string path;
    std::vector<std::string> loads;
    std::vector<std::string> saves;
    bool loadResult = true;
    bool saveResult = true;
    // May stay empty. The callers test it first, because calling an empty std::function throws.
    std::function<void()> onLoad;
    // Nothing in this class raises it; a test that needs a preset change notifies it directly.
    Core::CEventProvider changed;

private:
    Orrin::Testing::CEmptyVector<IPreset> m_presets;
    Containers::Folder<int, int> m_folder;
};

// Settings kept in memory. Setters store their value without raising an event, and Save counts its
// calls, so a test can tell a change that was stored from one that was also saved.
class CFakeSettings : public IAudioPluginDefaultSettings
{
public:
    bool Load() override { return true; }
    bool Save() override
    {
        ++saves;
        return true;
    }
    void SetSkinFile(const char* path) override { skin = path ? path : ""; }
    void SetInputCCSettings(const Containers::IConstVector<IMIDICCSetting>& list) override
    {
        // The source comes first and the destination second. The getters below use the same call
        // the other way round, from the stored list into the caller's.
        CopyMIDICCSettings(list, inputs);
    }
    void SetOutputCCSettings(const Containers::IConstVector<IMIDICCSetting>& list) override
    {
        CopyMIDICCSettings(list, outputs);
    }
    void SetOutputRefreshRate(double rate) override { refreshRate = rate; }
    // The channel is dropped: GetProgramChangeChannel answers -1 whatever was set.
    void SetProgramChangeChannel(int) override {}
    void SetMIDIOutForInputParamsEnabled(bool enabled) override { sendMIDI = enabled; }
    // Overwrites the caller's pointer with a new copy and does not free what it held before. The
    // caller owns the result and releases it with delete[].
    void GetSkinFile(char*& out) const override { out = CopyText(skin); }
    void GetInputCCSettings(Containers::IVector<IMIDICCSetting>& out) const override { CopyMIDICCSettings(inputs, out); }
    void GetOutputCCSettings(Containers::IVector<IMIDICCSetting>& out) const override
    {
        CopyMIDICCSettings(outputs, out);
    }
    double GetOutputRefreshRate() const override { return refreshRate; }
    int GetProgramChangeChannel() const override { return -1; }
    bool IsMIDIOutForInputParamsEnabled() const override { return sendMIDI; }
    // Kept apart from the current skin, so a test can give the two different paths and see which
    // one is used.
    void GetDefaultSkinFile(char*& out) const override { out = CopyText(defaultSkin); }
    void ResetInputCCSettings(Containers::IVector<IMIDICCSetting>&) const override {}
    void ResetOutputCCSettings(Containers::IVector<IMIDICCSetting>&) const override {}
    // The same 30 that refreshRate starts with, so a new fake stands at its default rate.
    double GetDefaultOutputRefreshRate() const override { return 30.0; }
    // The five event getters return the same provider, so a listener cannot tell from the event
    // which setting it stands for.
    Core::IEventProvider& GetInputCCSettingsChangedEventProvider() const override { return m_event; }
    Core::IEventProvider& GetOutputCCSettingsChangedEventProvider() const override { return m_event; }
    Core::IEventProvider& GetReservedEventProvider() const override { return m_event; }
    Core::IEventProvider& GetOutputRefreshRateChangedEventProvider() const override { return m_event; }
    Core::IEventProvider& GetMIDIOutForInputParamsChangedEventProvider() const override { return m_event; }

    std::string skin;
    std::string defaultSkin;
    int saves = 0;
    // Two entries each; what is stored copies over the common prefix.
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting> inputs{2};
    CoreUtilities::TDynamicCollection<CMIDICCSetting, IMIDICCSetting> outputs{2};
    bool sendMIDI = false;
    double refreshRate = 30.0;

private:
    // Mutable because the const getters hand it out as a non-const reference.
    mutable Core::CEventProvider m_event;
};

// Counts snapshots and updates and keeps no states: Undo and Redo do nothing. Setting canUndo
// raises no event, so a test that wants listeners to see the change must also notify undoState.
class CFakeHistory : public Serialization::IHistoryManager
{
public:
    bool CanRedo() const override { return false; }
    bool CanUndo() const override { return canUndo; }
    void Redo() override {}
    void Undo() override {}
    void TakeSnapshot() override { ++snapshots; }
    void UpdateCurrentSnapshot() override { ++updates; }
    void ClearHistory() override {}
    bool IsRestoring() const override { return restoring; }
    Core::IEventProvider& GetRedoStateEvent() override { return redoState; }
    Core::IEventProvider& GetUndoStateEvent() override { return undoState; }
    Core::IEventProvider& GetSnapshotEvent() override { return m_snapshot; }

    bool canUndo = false;
    // Set by a test to act as if a restore were under way; nothing in the class changes it.
    bool restoring = false;
    int snapshots = 0;
    int updates = 0;
    Core::CEventProvider undoState;
    Core::CEventProvider redoState;

private:
    Core::CEventProvider m_snapshot;
};

// A host transport with its MIDI mapping.
class CFakeTransport : public ITransportControl
{
public:
    // The transport's state is fixed: it is stopped at position 0, at 120 beats per minute in 4/4,
    // and the setters ignore their argument. Its change getters share one event.
    bool IsPlaying() const override { return false; }
    void SetPlaying(bool) override {}
    Core::IEventProvider& GetPlayingChangedEvent() override { return m_event; }
    bool IsRecording() const override { return false; }
    void SetRecording(bool) override {}
    Core::IEventProvider& GetRecordingChangedEvent() override { return m_event; }
    int64_t GetPosition() const override { return 0; }
    void SetPosition(int64_t) override {}
    double GetTempo() const override { return 120; }
    void SetTempo(double) override {}
    Core::IEventProvider& GetTempoChangedEvent() override { return m_event; }
    int GetTimeSignatureTop() const override { return 4; }
    void SetTimeSignatureTop(int) override {}
    int GetTimeSignatureBottom() const override { return 4; }
    void SetTimeSignatureBottom(int) override {}
    Core::IEventProvider& GetTimeSignatureChangedEvent() override { return m_event; }
    bool IsRecordOnPlay() const override { return false; }
    void SetRecordOnPlay(bool) override {}
    Core::IEventProvider& GetRecordOnPlayChangedEvent() override { return m_event; }
    // This getter and the three after it return the addresses of the public members below. What is
    // written through such a pointer shows in the member, and the transport has to outlive its
    // users.
    IMIDICCSetting* GetPlayingCCSetting() override { return &playing; }
    IMIDICCSetting* GetRecordingCCSetting() override { return &recording; }
    IMIDIActionTriggerSetting* GetRewindTrigger() override { return &rewind; }
    IMIDIActionTriggerSetting* GetTapTempoTrigger() override { return &tapTempo; }

    CInputMIDICCSetting playing;
    CInputMIDICCSetting recording;
    CMIDIActionTriggerSetting rewind;
    CMIDIActionTriggerSetting tapTempo;

private:
    Core::CEventProvider m_event;
};

// An engine that never runs and ignores its sync switches. Its one variable part is the transport,
// which a test plugs in.
class CFakeEngine : public IAudioEngineControl
{
public:
    void SetRunning(bool) override {}
    bool IsRunning() const override { return false; }
    Core::IEventProvider& GetRunningChangedEvent() override { return m_event; }
    ITransportControl* GetTransportControl() override { return transport; }
    void ReservedOperation0() override {}
    void ReservedOperation1() override {}
    void ReservedOperation2() override {}
    void ReservedOperation3() override {}
    void SetMTCSync(bool) override {}
    bool GetMTCSync() const override { return false; }
    void SetMIDIClockSync(bool) override {}
    bool GetMIDIClockSync() const override { return false; }
    void SetMTCOutput(bool) override {}
    bool GetMTCOutput() const override { return false; }
    void SetMIDIClockOutput(bool) override {}
    bool GetMIDIClockOutput() const override { return false; }
    Core::IEventProvider& GetSyncChangedEvent() override { return m_event; }
    // Not owned. It starts as null, so by default the fake is an engine without a transport.
    ITransportControl* transport = nullptr;

private:
    Core::CEventProvider m_event;
};

// Keeps each call in order, repeats included: one connection followed by one disconnection leaves
// true, false.
class CEditorListener : public IConnectNotify
{
public:
    void SetConnected(bool connected) override { calls.push_back(connected); }
    std::vector<bool> calls;
};

// A hosted-plug-in value that holds the plug-in it is given (or none).
class CFakeHostedValue : public PluginHost::IAudioPluginPropertyValue
{
public:
    // Names this concrete type through GetTypeGUID. GetMember compares with the interface's own
    // GUID instead.
    static constexpr const char* kGUID = "{6F1B0D3E-5A27-4c8b-9E44-0A9F3C2D1B58}";

    // Takes ownership of the plug-in through a counted holder. Without a plug-in no holder is
    // made, so GetPlugin returns null.
    explicit CFakeHostedValue(IAudioPlugin* plugin = nullptr)
    {
        if (plugin)
            m_holder = new Core::MTRefCountItem<IAudioPlugin*, Core::OwnedPtr<IAudioPlugin>>(plugin);
    }
    // The copy shares the holder, and thus the same plug-in, and takes a reference of its own for
    // its destructor to give back. Without the AddRef two values would release one reference
    // twice. The IO map is not copied; the new value starts with a default one.
    CFakeHostedValue(const CFakeHostedValue& other) : m_holder(other.m_holder)
    {
        if (m_holder)
            m_holder->AddRef();
    }
    ~CFakeHostedValue() override
    {
        if (m_holder)
            m_holder->Release();
    }

    const void* GetConstMember(const char* name) const override
    {
        // Sends the const lookup through GetMember, so the two cannot give different answers.
        // Dropping const is harmless here because GetMember changes nothing.
        return const_cast<CFakeHostedValue*>(this)->GetMember(name);
    }
    void* GetMember(const char* name) override
    {
        // The null check comes first because strcmp may not be given a null pointer. The cast to
        // the interface matters as the result travels as void*: the caller must convert it back to
        // exactly this type.
        if (name && std::strcmp(name, Runtime::GetInterfaceGUID<PluginHost::IAudioPluginPropertyValue>()) == 0)
            return static_cast<PluginHost::IAudioPluginPropertyValue*>(this);
        return nullptr;
    }
    // Goes through the copy constructor, so a clone refers to the same plug-in and does not create
    // a second one.
    DataModel::Objects::IDynamicPropertyValue* Clone() const override { return new CFakeHostedValue(*this); }
    // Reports a difference even between two copies of one value, so whoever compares old and new
    // sees a change.
    bool IsEqual(const DataModel::Objects::IDynamicPropertyValue&) const override { return false; }
    const char* GetTypeGUID() const override { return kGUID; }
    // Reports success without writing anything; DeSerialize likewise succeeds without reading.
    bool Serialize(Serialization::IWriteDataStream&) const override { return true; }
    bool DeSerialize(const Serialization::IReadDataStream&) override { return true; }
    void SetProcessingSetup(const PluginProcessingSetup&) override {}
    void ConnectMetadata(const Runtime::IClonableNamedObjectsFactory*) override {}
    void DisconnectMetadata() override {}
    void ConnectPreferences(const Runtime::INamedObjectsFactory*) override {}
    void DisconnectPreferences() override {}
    Core::CCharString GetPluginName() const override { return Core::CCharString("Fake"); }
    // Hands out the holder without adding a reference. A caller that keeps it beyond the life of
    // this value needs its own AddRef, and must expect null.
    Core::IRefCountItem<IAudioPlugin*>* GetPlugin() const override { return m_holder; }
    const DSP::CProcessorIOMap& GetIOMap() const override { return m_map; }
    void SetIOMap(const DSP::CProcessorIOMap&) override {}
    void SetOversampling(double, int) override {}
    double GetOversamplingRatio() const override { return 1.0; }
    int GetOversamplingQuality() const override { return 1; }

private:
    Core::IRefCountItem<IAudioPlugin*>* m_holder = nullptr;
    DSP::CProcessorIOMap m_map;
};

} // namespace Orrin::Audio::Plugin::Testing
