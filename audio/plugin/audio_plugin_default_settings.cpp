/*
 * Holds the global settings in memory, gives them defaults and moves them to and from an XML
 * preferences file. SetParameterInfos has to run before Load, because the CC lists start empty and
 * reading fills only the items a list already has. Load puts defaults in place and then lets
 * DeSerialize overwrite them, while Save goes through Serialize. Values that arrive by reading
 * raise no events; the setters that have an event raise it themselves.
 */
#include "audio/plugin/audio_plugin_default_settings.h"

#include <algorithm>
#include <memory>

#include "audio/plugin/midi_cc_settings_copy.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/serialization/counted_sequence.h"
#include "core/serialization/xml_data_object.h"
#include "core/text/string_functions.h"

namespace Orrin::Audio::Plugin {

namespace {

constexpr const char* kRootName = "GlobalSettings";
constexpr const char* kItemPrefix = "item";

using CCCSettings = CAudioPluginDefaultSettings::CCCSettings;

// A CC list as "itemCount", "item0", "item1", ...
class CCCListWriter : public Serialization::ISerialize
{
public:
    explicit CCCListWriter(const CCCSettings& settings) : m_settings(settings) {}

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        // The count and the items must agree, so the caller keeps the list's lock for the whole
        // write. Each write stands before "&& ok", so a failed item does not stop the later ones.
        const int count = m_settings.GetCount();
        bool ok = Serialization::WriteSequenceCount(stream, kItemPrefix, count);
        Serialization::CCountedSequenceNames names(kItemPrefix);
        for (int i = 0; i < count; ++i)
            ok = stream.WriteObject(names.GetItemName(i), m_settings.GetVector()[i]) && ok;
        return ok;
    }

private:
    const CCCSettings& m_settings;
};

// Reads the items the list has now; the stored count is not read, so the
// list keeps one setting per parameter whatever the file holds.
class CCCListReader : public Serialization::IDeSerialize
{
public:
    explicit CCCListReader(CCCSettings& settings) : m_settings(settings) {}

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        bool ok = true;
        Serialization::CCountedSequenceNames names(kItemPrefix);
        // With three settings in the list, item0 to item2 are asked for, even if the file holds
        // five. A failed item makes the result false, but the rest are still read.
        for (int i = 0; i < m_settings.GetCount(); ++i)
            ok = stream.ReadObject(names.GetItemName(i), m_settings.GetVector()[i]) && ok;
        return ok;
    }

private:
    CCCSettings& m_settings;
};

// Every path in it is "", so a settings object made without data paths needs no null checks, and
// its Load and Save return false at once.
const CAudioPluginFilePathsBase kNoDataPaths;

} // namespace

CAudioPluginDefaultSettings::CAudioPluginDefaultSettings(const IAudioPluginDataPath* dataPaths)
    : m_dataPaths(dataPaths ? dataPaths : &kNoDataPaths)
{
    m_skinFile.Set(m_dataPaths->GetDefaultSkinFilePath());
    // Set only here, which lets Serialize and DeSerialize use it without a lock of its own.
    m_dataFolder.Set(m_dataPaths->GetDataFolder());
}

void CAudioPluginDefaultSettings::SetInfos(CParamInfos& infos,
                                           const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& from)
{
    // The infos are copied because later resets need their ranges, long after the caller's list
    // may be gone. The caller holds the lock of the list being filled.
    const int count = from.GetCount();
    infos.SetSize(count, true);
    for (int i = 0; i < count; ++i)
        infos[i].CopyFrom(from.GetItem(i));
}

void CAudioPluginDefaultSettings::SetParameterInfos(
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& inputs,
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& outputs)
{
    {
        // ResetInputCCSettings takes this lock again on the same thread, so the lock has to be
        // re-entrant. The inner block releases it before the output lock is taken.
        System::CScopedLock lock(m_inputLock);
        SetInfos(m_inputInfos, inputs);
        m_inputSettings.SetSize(m_inputInfos.GetCount(), true);
        ResetInputCCSettings(m_inputSettings);
    }
    System::CScopedLock lock(m_outputLock);
    SetInfos(m_outputInfos, outputs);
    m_outputSettings.SetSize(m_outputInfos.GetCount(), true);
    ResetOutputCCSettings(m_outputSettings);
}

// Inputs: fewer than 128 settings get channel 0 (any) and numbers 0 up; 128
// or more run through the channels from channel 1, number 0, numbers 0 to 127
// each, after channel 16 again from 1. Outputs always run through the
// channels, from channel 1, number 1. MIDI off; automation on for inputs, off
// for outputs; min and max the ends of the parameter's range (positions 0 and
// 1). Curve and type keep their values.
void CAudioPluginDefaultSettings::ResetCCSettings(const CParamInfos& infos,
                                                  Containers::IVector<IMIDICCSetting>& settings, bool inputs)
{
    const int count = std::min(settings.GetCount(), infos.GetCount());
    // The choice rests on the shorter of the two counts: 100 settings passed for 200 inputs are
    // numbered 0 to 99 on channel 0.
    const bool byIndex = inputs && count < 128;
    int channel = 1;
    int number = inputs ? 0 : 1;
    for (int i = 0; i < count; ++i)
    {
        IMIDICCSetting& setting = settings.GetItem(i);
        setting.SetChannel(byIndex ? 0 : channel);
        setting.SetNumber(byIndex ? i : number);
        setting.SetMidiEnabled(false);
        setting.SetAutomationEnabled(inputs);
        const DataModel::Objects::IParamPositionMapper& mapper = infos[i].GetPositionMapper();
        setting.SetMin(mapper.PositionToValue(0.0));
        setting.SetMax(mapper.PositionToValue(1.0));
        // With 130 inputs, index 127 gets channel 1, number 127, and index 128 gets channel 2,
        // number 0. Outputs start at number 1, so they reach channel 2, number 0 one item earlier,
        // at index 127. Inputs repeat from index 2048, after 16 times 128 pairs.
        if (++number > 127)
        {
            number = 0;
            if (++channel > 16)
                channel = 1;
        }
    }
}

void CAudioPluginDefaultSettings::ResetInputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const
{
    // Guards the infos, and also the list when it is the object's own, as in Load.
    System::CScopedLock lock(m_inputLock);
    ResetCCSettings(m_inputInfos, settings, true);
}

void CAudioPluginDefaultSettings::ResetOutputCCSettings(Containers::IVector<IMIDICCSetting>& settings) const
{
    System::CScopedLock lock(m_outputLock);
    ResetCCSettings(m_outputInfos, settings, false);
}

void CAudioPluginDefaultSettings::SetSkinFile(const char* path)
{
    System::CScopedLock lock(m_skinLock);
    m_skinFile.Set(path);
}

void CAudioPluginDefaultSettings::GetSkinFile(char*& out) const
{
    System::CScopedLock lock(m_skinLock);
    // Duplicated under the lock, so a concurrent SetSkinFile cannot change the text in mid-copy.
    out = m_skinFile.Duplicate();
}

void CAudioPluginDefaultSettings::GetDefaultSkinFile(char*& out) const
{
    out = Core::DuplicateString(m_dataPaths->GetDefaultSkinFilePath());
}

void CAudioPluginDefaultSettings::SetInputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings)
{
    System::CScopedLock lock(m_inputLock);
    CopyMIDICCSettings(settings, m_inputSettings);
    // Sent with the lock held, so a listener must not wait for another thread that needs the input
    // CC settings.
    m_inputCCEvent.Notify();
}

void CAudioPluginDefaultSettings::SetOutputCCSettings(const Containers::IConstVector<IMIDICCSetting>& settings)
{
    System::CScopedLock lock(m_outputLock);
    CopyMIDICCSettings(settings, m_outputSettings);
    m_outputCCEvent.Notify();
}

void CAudioPluginDefaultSettings::GetInputCCSettings(Containers::IVector<IMIDICCSetting>& out) const
{
    System::CScopedLock lock(m_inputLock);
    CopyMIDICCSettings(m_inputSettings, out);
}

void CAudioPluginDefaultSettings::GetOutputCCSettings(Containers::IVector<IMIDICCSetting>& out) const
{
    System::CScopedLock lock(m_outputLock);
    CopyMIDICCSettings(m_outputSettings, out);
}

void CAudioPluginDefaultSettings::SetOutputRefreshRate(double rate)
{
    const double current = m_outputRefreshRate.load();
    // Two comparisons instead of "!=": a NaN is unequal to everything and would be stored, but it
    // is neither less nor greater, so it is dropped here.
    if (!(rate < current || rate > current))
        return;
    m_outputRefreshRate.store(rate);
    m_refreshRateEvent.Notify();
}

void CAudioPluginDefaultSettings::SetMIDIOutForInputParamsEnabled(bool enabled)
{
    // The exchange compares and stores in one step: of two threads switching the flag on together,
    // only one sees the old value and notifies.
    if (m_midiOutForInputParams.exchange(enabled) != enabled)
        m_midiOutEvent.Notify();
}

bool CAudioPluginDefaultSettings::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool ok = stream.WriteInt32("version", kVersion);
    {
        System::CScopedLock lock(m_skinLock);
        // A copy is made relative, so the member keeps its full path.
        System::CFilePath skinFile(m_skinFile);
        skinFile.MakeRelative(m_dataFolder);
        ok = stream.WriteString("skinFile", skinFile) && ok;
    }
    {
        System::CScopedLock lock(m_inputLock);
        ok = stream.WriteObject("inputCCSettings", CCCListWriter(m_inputSettings)) && ok;
    }
    {
        System::CScopedLock lock(m_outputLock);
        ok = stream.WriteObject("outputCCSettings", CCCListWriter(m_outputSettings)) && ok;
    }
    ok = stream.WriteDouble("outputRefreshRate", GetOutputRefreshRate()) && ok;
    ok = stream.WriteInt32("programChangeChannel", GetProgramChangeChannel()) && ok;
    ok = stream.WriteBool("midiOutForInputParamsEnabled", IsMIDIOutForInputParamsEnabled()) && ok;
    return ok;
}

bool CAudioPluginDefaultSettings::DeSerialize(const Serialization::IReadDataStream& stream)
{
    // Partial data may lack any value, the version included. Each value is therefore tried
    // whatever the version, and a missing single value leaves the current one in place.
    const bool partial = stream.IsPartialData();
    int32_t version = 0;
    // If this fails, the version stays 0, and a complete stream is then treated like one of
    // version 2 or lower.
    bool ok = stream.ReadInt32("version", version);

    char* text = nullptr;
    if (stream.ReadString("skinFile", text))
    {
        System::CFilePath skinFile(text);
        delete[] text;
        // Undoes the MakeRelative of Serialize, against the data folder of this installation.
        skinFile.MakeAbsolute(m_dataFolder);
        System::CScopedLock lock(m_skinLock);
        m_skinFile = skinFile;
    }
    else
    {
        ok = false;
    }

    {
        System::CScopedLock lock(m_inputLock);
        CCCListReader reader(m_inputSettings);
        ok = stream.ReadObject("inputCCSettings", reader) && ok;
    }
    {
        System::CScopedLock lock(m_outputLock);
        CCCListReader reader(m_outputSettings);
        ok = stream.ReadObject("outputCCSettings", reader) && ok;
    }

    // Version 3 and up must hold the rate. A version 3 stream thus has its rate read, but gets
    // channel -1 below without counting as a failure.
    if (version > 2 || partial)
    {
        // A rate that is no positive number would stall or spin the timers
        // that use it: it counts as unread.
        double rate = 0.0;
        // The test also turns away a NaN. A refused rate leaves the current one, which after the
        // reset in Load is the default.
        if (stream.ReadDouble("outputRefreshRate", rate) && rate > 0.0)
            m_outputRefreshRate.store(rate);
        else
            ok = false;
    }
    else
    {
        m_outputRefreshRate.store(GetDefaultOutputRefreshRate());
    }

    if (version > 3 || partial)
    {
        int32_t channel = -1;
        if (stream.ReadInt32("programChangeChannel", channel))
            m_programChangeChannel.store(channel);
        else
            ok = false;
    }
    else
    {
        m_programChangeChannel.store(-1);
    }

    // The one value whose absence does not make the result false: a complete stream without it
    // means off.
    bool midiOut = false;
    if (stream.ReadBool("midiOutForInputParamsEnabled", midiOut))
        m_midiOutForInputParams.store(midiOut);
    else if (!partial)
        m_midiOutForInputParams.store(false);

    return ok || partial;
}

bool CAudioPluginDefaultSettings::Load()
{
    const char* path = m_dataPaths->GetPreferencesFilePath();
    if (Core::IsEmptyString(path))
        return false;
    {
        System::CScopedLock lock(m_skinLock);
        m_skinFile.Set(m_dataPaths->GetDefaultSkinFilePath());
    }
    // Resetting before the read keeps values from an earlier state from surviving where the file
    // is missing or incomplete. Both calls take their list's lock themselves.
    ResetInputCCSettings(m_inputSettings);
    ResetOutputCCSettings(m_outputSettings);
    m_outputRefreshRate.store(GetDefaultOutputRefreshRate());

    Serialization::CXmlDataObject document(kRootName);
    // On failure the defaults set above stay in force.
    if (!document.LoadFromFile(path) || !document.GetElement())
        return false;
    return DeSerialize(document);
}

bool CAudioPluginDefaultSettings::Save()
{
    const char* path = m_dataPaths->GetPreferencesFilePath();
    if (Core::IsEmptyString(path))
        return false;
    // GetDirectory hands over a new[] array, which the unique_ptr frees on every return path. The
    // folder has to exist before the file can be written.
    std::unique_ptr<char[]> folder(System::CFilePath(path).GetDirectory());
    if (!System::CreateDirectoryRecursive(folder.get()))
        return false;

    Serialization::CXmlDataObject document(kRootName, Serialization::CXmlBaseDataObject::kAttributes);
    // Saved even when a value could not be written: the rest is still good.
    Serialize(document);

    // The result tells only whether the file was saved, not whether each value was written.
    return document.SaveToFile(path);
}

} // namespace Orrin::Audio::Plugin
