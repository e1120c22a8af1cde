// The instance's state document: preset identity, MIDI settings, every input
// and output object, the DSP state, the model and the GUI.
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "audio/plugin/custom_property_value_post_create_callback.h"
#include "audio/plugin/input_objects_serializer.h"
#include "audio/plugin/midi_cc_mapping.h"
#include "core/files/file_functions.h"
#include "core/serialization/counted_sequence.h"
#include "core/serialization/empty_data_object.h"
#include "core/system/critical_section.h"
#include "datamodel/values/data_model_persistency_policy.h"
#include "datamodel/values/object_metadata.h"

namespace Orrin::Audio::Plugin {

namespace {

// Written into each state and tested on reading: complete data up to version 2 resets the input
// objects, and the DSP state is read from version 4 on. A stream without the entry reads as
// version 0, so it is handled like the oldest data.
constexpr int32_t kStateVersion = 4;

// A stream may come without a context; null then stands for every attribute, and the tests below
// answer false.
const char* GetContextValue(const Containers::IConstNamedAttributes* context, const char* name)
{
    return context ? context->GetValue(name) : nullptr;
}

// The match is exact and case-sensitive. Without the attribute a stream is neither "Preset" nor
// "Init", and the full instance state is written or read.
bool IsContext(const Containers::IConstNamedAttributes* context, const char* value)
{
    const char* current = GetContextValue(context, "ApplicativeContext");
    return current && std::strcmp(current, value) == 0;
}

bool IsHostControllerLocked(const Containers::IConstNamedAttributes* context)
{
    const char* locked = GetContextValue(context, "host_controller_locked");
    return locked && std::strcmp(locked, "true") == 0;
}

const DataModel::IDataModelPersistencyPolicy* Policy()
{
    return DataModel::CDataModelPersistencyPolicy::GetInstance();
}

// A CC settings vector as "settingCount" and "setting0", "setting1" ...
class CCCSettingsSerializer : public Serialization::ISerializable
{
public:
    // The const_cast lets one class serve both directions. WriteState passes settings of a const
    // instance, so a serializer built there may only be used through Serialize.
    explicit CCCSettingsSerializer(const Containers::IVector<IMIDICCSetting>& settings)
        : m_settings(const_cast<Containers::IVector<IMIDICCSetting>&>(settings))
    {
    }
    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        Serialization::CCountedSequenceNames names("setting");
        const int count = m_settings.GetCount();
        bool all = stream.WriteInt32(names.GetCountName(), count);
        for (int i = 0; i < count; ++i)
        {
            auto* setting = dynamic_cast<const Serialization::ISerialize*>(&m_settings.GetItem(i));
            // `all` stands last in the chain, so a failure is remembered but the remaining
            // settings are still written.
            all = setting && stream.WriteObject(names.GetItemName(i), *setting) && all;
        }
        return all;
    }
    // The existing settings in place; the stored count is not read.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        Serialization::CCountedSequenceNames names("setting");
        bool all = true;
        // The loop follows the settings that exist now. With 4 settings and 6 stored, setting4 and
        // setting5 are ignored; with 4 and 2 stored, the last two keep their values and the result
        // is false unless the data is partial.
        for (int i = 0; i < m_settings.GetCount(); ++i)
        {
            auto* setting = dynamic_cast<Serialization::IDeSerialize*>(&m_settings.GetItem(i));
            all = setting && stream.ReadObject(names.GetItemName(i), *setting) && all;
        }
        return all || stream.IsPartialData();
    }

private:
    Containers::IVector<IMIDICCSetting>& m_settings;
};

bool WriteTrigger(Serialization::IWriteDataStream& stream, const char* name,
                  const IMIDIActionTriggerSetting& setting)
{
    auto* serializable = dynamic_cast<const Serialization::ISerialize*>(&setting);
    return serializable && stream.WriteObject(name, *serializable);
}

void ReadTrigger(const Serialization::IReadDataStream& stream, const char* name,
                 IMIDIActionTriggerSetting& setting)
{
    // A setting that is not in complete data, or cannot be read from it, goes back to the
    // defaults. In partial data it stays as it is.
    auto* serializable = dynamic_cast<Serialization::IDeSerialize*>(&setting);
    if (serializable && stream.ReadObject(name, *serializable))
        return;
    if (stream.IsPartialData())
        return;
    // Each setter notifies when its field changes.
    const CMIDIActionTriggerSetting defaults;
    setting.SetType(defaults.GetType());
    setting.SetChannel(defaults.GetChannel());
    setting.SetNumber(defaults.GetNumber());
    setting.SetMidiEnabled(defaults.IsMidiEnabled());
}

// Absent and not partial: `fallback`; absent and partial: unchanged.
template <typename T, typename Read>
bool ReadOr(const Serialization::IReadDataStream& stream, Read read, T& value, T fallback)
{
    // The reader writes straight into `value`, so callers load it with the current setting first;
    // that is what survives an absent entry in partial data.
    if (read(value))
        return true;
    if (!stream.IsPartialData())
        value = fallback;
    return false;
}

// Runs a reader on the stream's object, or on an empty stream when the object
// is absent from complete data, which turns what it governs into defaults.
bool ReadObjectOrDefault(const Serialization::IReadDataStream& stream, const Serialization::IReadDataStream& empty,
                         const char* name, Serialization::IDeSerialize& reader)
{
    if (stream.ReadObject(name, reader))
        return true;
    if (!stream.IsPartialData())
        reader.DeSerialize(empty);
    return false;
}

} // namespace

// "inputParams": "count", then "p<i>.meta" and "p<i>" for each parameter.
class CAudioPluginInternalsBase::CInputParamsSerializer : public Serialization::ISerializable
{
public:
    CInputParamsSerializer(IInputParams* params, const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos)
        : m_params(params), m_infos(infos)
    {
    }
    // Limited by both lists, and 0 without parameters, so the loops neither index past the infos
    // nor touch a null m_params.
    int GetCount() const { return m_params ? std::min(m_params->GetCount(), m_infos.GetCount()) : 0; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        const int count = GetCount();
        if (count == 0)
            return true;
        bool all = stream.WriteInt32("count", count);
        for (int i = 0; i < count; ++i)
        {
            const DataModel::ICaptureParam& param = m_params->GetItem(i);
            const std::string name = "p" + std::to_string(i);
            // The metadata goes first and decides: when SerializeObjectMetadata returns false the
            // value is not written either, and this does not count as a failure.
            if (DataModel::SerializeObjectMetadata(stream, name.c_str(), &param.GetObjectInfo(), Policy()))
                all = stream.WriteDouble(name.c_str(), param.GetValue()) && all;
        }
        return all;
    }

    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        int32_t stored = 0;
        // The stored count only shows that the object was there; the loop runs over the present
        // parameters. A state saved with 3 parameters and read into 5 leaves p3 and p4 without
        // entries, and complete data then gives them their defaults.
        const bool hasCount = stream.ReadInt32("count", stored);
        const bool partial = stream.IsPartialData();
        for (int i = 0; i < GetCount(); ++i)
        {
            DataModel::ICaptureParam& param = m_params->GetItem(i);
            const std::string name = "p" + std::to_string(i);
            // The same gate as on writing: when the metadata refuses the read, the parameter keeps
            // its value and does not fall back to its default.
            if (!DataModel::DeSerializeObjectMetadata(stream, name.c_str(), &param.GetObjectInfo(), Policy()))
                continue;
            const DataModel::Objects::IConstParamInfo& info = m_infos.GetItem(i);
            double value = 0.0;
            // With a range of 0 to 10, a stored 12 becomes 10. A stored NaN is dropped and the
            // parameter keeps its value, since no place in the range corresponds to it.
            if (stream.ReadDouble(name.c_str(), value))
            {
                // The range may have shrunk since the state was saved, and the
                // host adapters store what they are given.
                if (!std::isnan(value))
                    param.SetValue(DataModel::Objects::HoldInRange(info, value));
            }
            else if (!partial)
                param.SetValue(info.GetDefault());
        }
        return hasCount || partial;
    }

private:
    IInputParams* m_params;
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& m_infos;
};

// "outputParams": only the metadata of each output parameter.
class CAudioPluginInternalsBase::COutputParamsMetadataSerializer : public Serialization::ISerializable
{
public:
    // Output values come from the filter while it runs, so there is nothing but metadata to save.
    // Both directions return true whatever the metadata calls answer.
    explicit COutputParamsMetadataSerializer(const IOutputParams* params) : m_params(params) {}
    int GetCount() const { return m_params ? m_params->GetCount() : 0; }

    bool Serialize(Serialization::IWriteDataStream& stream) const override
    {
        for (int i = 0; i < GetCount(); ++i)
        {
            const std::string name = "p" + std::to_string(i);
            DataModel::SerializeObjectMetadata(stream, name.c_str(), &m_params->GetItem(i).GetObjectInfo(), Policy());
        }
        return true;
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        for (int i = 0; i < GetCount(); ++i)
        {
            const std::string name = "p" + std::to_string(i);
            DataModel::DeSerializeObjectMetadata(stream, name.c_str(), &m_params->GetItem(i).GetObjectInfo(),
                                                 Policy());
        }
        return true;
    }

private:
    const IOutputParams* m_params;
};

// The order is part of the saved format: WriteState stores an index into this list as
// currentPresetFileRoot, 0 for the factory folder and 1 for the user folder. Swapping the entries
// would send older states to the wrong folder.
DataModel::Objects::CStringList CAudioPluginInternalsBase::GetPresetRoots() const
{
    DataModel::Objects::CStringList roots;
    roots.emplace_back(GetDataPath().GetFactoryPresetsFolder());
    roots.emplace_back(GetDataPath().GetUserPresetsFolder());
    for (Core::CCharString& root : roots)
    {
        // Normalized the same way as the paths in ReadPresetIdentity, so that a root and the start
        // of a path can match as text.
        System::CFilePath normalized(root.GetString());
        normalized.Normalize();
        root.Set(normalized.GetString());
    }
    return roots;
}

bool CAudioPluginInternalsBase::Serialize(Serialization::IWriteDataStream& stream) const
{
    return WriteState(stream, false);
}

// The hosted form differs from Serialize in one point: custom properties that host this same
// plug-in are left out.
bool CAudioPluginInternalsBase::SerializeHosted(Serialization::IWriteDataStream& stream) const
{
    return WriteState(stream, true);
}

bool CAudioPluginInternalsBase::DeSerialize(const Serialization::IReadDataStream& stream)
{
    return ReadState(stream, false);
}

bool CAudioPluginInternalsBase::DeSerializeHosted(const Serialization::IReadDataStream& stream)
{
    // A hosted call that arrives while this instance is already loading is answered with success
    // and reads nothing. A second pass would end by clearing m_stateLoading and re-enabling the
    // model under the outer one.
    if (m_stateLoading)
        return true;
    return ReadState(stream, true);
}

// `all` gathers the result without stopping at a failure, so as much as possible is written. Some
// entries, such as the triggers and the preset path, do not count towards it. Groups without items
// are left out, and ReadState skips the same groups by the same counts.
bool CAudioPluginInternalsBase::WriteState(Serialization::IWriteDataStream& stream, bool hosted) const
{
    // After Shutdown the parameter list refers to the deleted filter's infos.
    if (!m_filter)
        return false;
    auto& self = const_cast<CAudioPluginInternalsBase&>(*this);
    const Containers::IConstNamedAttributes* context = stream.GetContext();
    const bool preset = IsContext(context, "Preset");
    const bool init = IsContext(context, "Init");

    bool all = stream.WriteInt32("version", kStateVersion);
    // The configuration belongs to the instance and its host connection, so presets and Init data
    // do not carry it; ReadState has the same condition.
    if (m_options.selectableIOConfiguration && !preset && !init)
        stream.WriteInt32("selectedIOConfig", m_ioConfiguration.GetValue());

    if (!preset)
    {
        System::CScopedLock presets(m_presetsLock);
        all = stream.WriteString("progName", m_currentPresetName.GetString()) && all;
        Core::CCharString path(m_currentPresetPath.GetString());
        // FindStringInList returns the root's index and leaves in `path` what follows the root.
        // With a user folder /u/presets, the path /u/presets/Bank/One gives index 1 and /Bank/One,
        // and the loop below then makes it Bank/One. With index -1 the path stays whole, leading
        // separator included.
        const int root = path.IsEmpty() ? -1 : DataModel::Objects::FindStringInList(GetPresetRoots(), path);
        System::CFilePath relative(path.GetString());
        relative.ConvertSeparators();
        const char* text = relative.GetString();
        // The rest after a root starts with the separator that followed it.
        while (root >= 0 && text && *text == '/')
            ++text;
        stream.WriteString("currentPresetFilePath", text ? text : "");
        stream.WriteInt32("currentPresetFileRoot", root);
    }

    WriteMIDIControllerSettings(stream, all);

    if (!preset)
    {
        stream.WriteInt32("MIDIProgramChangeChannel", m_programChangeChannel.GetValue());
        WriteTrigger(stream, "MIDINextPresetSetting", m_midiController.GetNextPresetSetting());
        WriteTrigger(stream, "MIDIPrevPresetSetting", m_midiController.GetPreviousPresetSetting());
        WriteTrigger(stream, "MIDINextBankSetting", m_midiController.GetNextBankSetting());
        WriteTrigger(stream, "MIDIPrevBankSetting", m_midiController.GetPreviousBankSetting());
        stream.WriteBool("cycleNextPrevPresetInBank", m_cyclePresetsInBank.GetValue());
        stream.WriteBool("midiOutForProgramChangeEnabled", m_midiController.GetMIDIOutForProgramChangeEnabled());
        stream.WriteBool("midiOutForBankSelectEnabled", m_midiController.GetMIDIOutForBankSelectEnabled());
    }

    const CInputParamsSerializer params(m_inputParams, m_inputParamList);
    if (params.GetCount() > 0)
        all = stream.WriteObject("inputParams", params) && all;
    if (self.m_inputStrings.GetCount() > 0)
        all = stream.WriteObject("inputStrings", TInputStringsSerializer<CInputStrings>(self.m_inputStrings)) && all;
    if (self.m_inputCurves.GetCount() > 0)
        all = stream.WriteObject("inputCurves", TInputObjectsSerializer<CInputCurves>(self.m_inputCurves)) && all;
    if (self.m_inputSurfaces.GetCount() > 0)
        all = stream.WriteObject("inputSurfaces", TInputObjectsSerializer<CInputSurfaces>(self.m_inputSurfaces)) &&
              all;
    if (self.m_inputCustomProperties.GetCount() > 0)
    {
        TInputObjectsSerializer<CInputCustomProperties> properties(self.m_inputCustomProperties);
        // ReadInputObjects skips by the same predicate for hosted data, so both sides agree on
        // which properties are missing.
        if (hosted)
            properties.SetSkipped([this](int index) { return IsSelfPluginProperty(index); });
        all = stream.WriteObject("inputCustomProperties", properties) && all;
    }

    if (m_filter && m_filterHasDSPState)
    {
        // Keeps SyncInternalDSPState and IdleUpdate from refreshing the state object while it is
        // being written.
        System::CScopedLock dspState(self.m_dspStateLock);
        if (const Serialization::ISerializable* state = m_filter->GetInternalDSPState())
            all = stream.WriteObject("internalDSPState", *state) && all;
    }

    const COutputParamsMetadataSerializer outputs(m_outputParams);
    if (outputs.GetCount() > 0)
        all = stream.WriteObject("outputParams", outputs) && all;
    all = stream.WriteObject("model", m_model) && all;
    if (m_gui)
        all = stream.WriteObject("GUI", *m_gui) && all;
    return all;
}

void CAudioPluginInternalsBase::WriteMIDIControllerSettings(Serialization::IWriteDataStream& stream, bool& all) const
{
    // When the metadata is not to be saved, none of the settings are, and `all` is left as it was.
    if (!DataModel::SerializeObjectMetadata(stream, "MIDIController", &m_midiControllerInfo, Policy()))
        return;
    const bool inputDefault = m_midiInputDefault.GetValue();
    all = stream.WriteBool("MIDIInputDefault", inputDefault) && all;
    // With the default flag set only the flag is stored. The reader then fetches the settings from
    // GetDefaultSettings, so such an instance follows later changes of the defaults.
    if (!inputDefault)
    {
        all = stream.WriteObject("MIDIInputSettings", CCCSettingsSerializer(m_midiController.GetInputCCSettings())) &&
              all;
        all = stream.WriteBool("midiOutForInputParamsEnabled", m_midiController.GetMIDIOutForInputParamsEnabled()) &&
              all;
    }
    const bool outputDefault = m_midiOutputDefault.GetValue();
    all = stream.WriteBool("MIDIOutputDefault", outputDefault) && all;
    if (!outputDefault)
        all = stream.WriteObject("MIDIOutputSettings", CCCSettingsSerializer(m_midiController.GetOutputCCSettings())) &&
              all;
}

// Loads in a fixed order inside one bracket: loading flag, GUI and model off, gestures open, then
// identity, settings, objects and DSP state, and the bracket closed again. Once the filter check
// has passed there is no early return, and none may be added, since it would leave the model
// disabled and the gestures open. Entries that cannot be read do not fail the load, which returns
// true.
bool CAudioPluginInternalsBase::ReadState(const Serialization::IReadDataStream& stream, bool hosted)
{
    // A preset request carried out by the GUI's tick after Shutdown lands
    // here: there is no instance state left to read into.
    if (!m_filter)
        return false;
    const Containers::IConstNamedAttributes* context = stream.GetContext();
    const bool partial = stream.IsPartialData();
    const bool preset = IsContext(context, "Preset");
    const bool init = IsContext(context, "Init");
    const bool hostControllerLocked = IsHostControllerLocked(context);

    // While this is set the idle timer does nothing and DeSerializeHosted returns at once.
    m_stateLoading = true;
    // Forgets which MIDI values were last sent or echoed, so the loaded values are not taken for
    // ones already known.
    std::fill(m_lastMIDIOutputValues.begin(), m_lastMIDIOutputValues.end(), -1);
    for (auto& channels : m_midiInputParamEchoTable)
        channels.fill(-1);
    if (m_gui)
        m_gui->BeginStateLoading();
    m_model.SetEnabled(false);

    int32_t version = 0;
    stream.ReadInt32("version", version);

    if (m_options.selectableIOConfiguration && !preset && !init)
    {
        int32_t selected = m_ioConfiguration.GetValue();
        // Absent from complete data the selection becomes -1, which leaves the choice to the
        // host's set-up. In partial data it stays. An index the filter does not have is ignored:
        // with 3 configurations, -1 to 2 are accepted.
        ReadOr(stream, [&](int32_t& v) { return stream.ReadInt32("selectedIOConfig", v); }, selected, -1);
        const int configurations = m_filter ? m_filter->GetProcessInfo().GetIOConfigurations().GetCount() : 0;
        if (selected >= -1 && selected < configurations)
            m_ioConfiguration.SetValue(selected);
    }

    BeginInputGestures();

    if (!preset && !init)
        ReadPresetIdentity(stream);

    bool dspStateRead = false;
    {
        // Held over all the inputs and the DSP state. A block that runs meanwhile fails its
        // TryLock in UpdateInputs and goes on without changes, so it does not see half of the new
        // state.
        System::CScopedLock inputs(m_inputObjectsLock);
        ReadMIDIControllerSettings(stream, hostControllerLocked);

        // Presets do not touch the program change and trigger settings, and neither does any load
        // while the host has locked the controller.
        if (!preset && !hostControllerLocked)
        {
            int32_t channel = m_programChangeChannel.GetValue();
            const bool selfBuiltin = std::strcmp(GetFormatName(), kSelfBuiltinFormat) == 0;
            // Only complete data without the entry takes the channel from the default settings,
            // and the self-builtin format is excepted: there the current channel stays.
            if (!stream.ReadInt32("MIDIProgramChangeChannel", channel) && !partial && !selfBuiltin)
                channel = GetDefaultSettings().GetProgramChangeChannel();
            m_programChangeChannel.SetValue(channel);
            ReadTrigger(stream, "MIDINextPresetSetting", m_midiController.GetNextPresetSetting());
            ReadTrigger(stream, "MIDIPrevPresetSetting", m_midiController.GetPreviousPresetSetting());
            ReadTrigger(stream, "MIDINextBankSetting", m_midiController.GetNextBankSetting());
            ReadTrigger(stream, "MIDIPrevBankSetting", m_midiController.GetPreviousBankSetting());
            // Undo and redo read partial streams that hold only what changed:
            // there an absent option keeps its value.
            bool cycle = m_cyclePresetsInBank.GetValue();
            ReadOr(stream, [&](bool& v) { return stream.ReadBool("cycleNextPrevPresetInBank", v); }, cycle, false);
            m_cyclePresetsInBank.SetValue(cycle);
            bool enabled = m_midiController.GetMIDIOutForProgramChangeEnabled();
            ReadOr(stream, [&](bool& v) { return stream.ReadBool("midiOutForProgramChangeEnabled", v); }, enabled,
                   false);
            m_midiController.SetMIDIOutForProgramChangeEnabled(enabled);
            enabled = m_midiController.GetMIDIOutForBankSelectEnabled();
            ReadOr(stream, [&](bool& v) { return stream.ReadBool("midiOutForBankSelectEnabled", v); }, enabled, false);
            m_midiController.SetMIDIOutForBankSelectEnabled(enabled);
        }

        ReadInputObjects(stream, version, hosted);

        // Partial data may come without a version and then reads as 0, so it has to be let in
        // separately.
        if (m_filter && m_filterHasDSPState && (version > 3 || partial))
        {
            System::CScopedLock dspState(m_dspStateLock);
            if (Serialization::ISerializable* state = m_filter->GetInternalDSPState())
            {
                dspStateRead = stream.ReadObject("internalDSPState", *state);
                // The state has only reached the filter's state object here. The flag asks
                // SetupProcessing, UpdateInputs or IdleUpdate, whichever takes the input lock
                // next, to apply it to the filter.
                m_dspStateLoadPending = dspStateRead;
            }
        }
    }

    // An object with no entries that carries the same partial flag and context. Readers given it
    // take their "absent from complete data" branch and so restore the defaults.
    const Serialization::CEmptyDataObject empty(partial, context);
    COutputParamsMetadataSerializer outputs(m_outputParams);
    if (outputs.GetCount() > 0)
        ReadObjectOrDefault(stream, empty, "outputParams", outputs);
    if (!stream.ReadObject("model", m_model) && !partial)
        m_model.LoadModelState(empty);
    if (m_gui)
        ReadObjectOrDefault(stream, empty, "GUI", *m_gui);

    // Closed after m_inputObjectsLock has been released, so whatever the end of a capture sets off
    // does not run under that lock.
    EndInputGestures();

    // The gestures cover the inputs but not the DSP state, so a loaded one is reported on its own.
    if (dspStateRead && m_dirtyTarget)
        m_dirtyTarget->Execute();

    m_model.SetEnabled(true);
    if (m_gui)
        m_gui->EndStateLoading();
    // Cleared last, so the idle timer stays out until the model and the GUI are back in operation.
    m_stateLoading = false;
    return true;
}

// Reads the name and path under m_presetsLock and only notes what changed. The notifications wait
// until the lock is released, so that they may lead back to code that takes it.
void CAudioPluginInternalsBase::ReadPresetIdentity(const Serialization::IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    bool nameChanged = false;
    bool pathChanged = false;
    {
        System::CScopedLock presets(m_presetsLock);
        char* name = nullptr;
        if (stream.ReadString("progName", name))
        {
            // ReadString hands over a buffer that the caller must free, so it is owned before
            // anything else happens. A null name counts as an empty one.
            const std::unique_ptr<char[]> owned(name);
            const char* text = name ? name : "";
            nameChanged = std::strcmp(text, m_currentPresetName.GetString() ? m_currentPresetName.GetString() : "") != 0;
            m_currentPresetName.Set(text);
        }
        char* storedPath = nullptr;
        const bool hasPath = stream.ReadString("currentPresetFilePath", storedPath);
        const std::unique_ptr<char[]> ownedPath(storedPath);
        // Partial data comes through here even without a path, because it may hold the root alone.
        // The current path and its root are the starting values, and each stored entry replaces
        // its own part.
        if ((hasPath && storedPath) || partial)
        {
            const DataModel::Objects::CStringList roots = GetPresetRoots();
            Core::CCharString path(m_currentPresetPath.GetString());
            int32_t root = path.IsEmpty() ? -1 : DataModel::Objects::FindStringInList(roots, path);
            stream.ReadInt32("currentPresetFileRoot", root);
            if (hasPath && storedPath)
                path.Set(storedPath);
            System::CFilePath normalized(path.GetString());
            normalized.Normalize();
            Core::CCharString resolved(normalized.GetString());
            if (!resolved.IsEmpty())
            {
                // Noted before the search below, which may turn `resolved` into a full path. Both
                // later steps depend on how the path was stored.
                const bool relative = resolved.GetString()[0] != '/';
                DataModel::Objects::FindExistingPathInList(roots, resolved, false, root);
                // A relative path that names no existing file gets a second try: Bank/One is
                // looked for as "Factory Presets/Bank/One" in the factory folder, and is taken
                // only if that file exists.
                if (m_options.factoryPresetsSubfolderMode != 0 && !System::FileExists(resolved.GetString()) &&
                    relative)
                {
                    System::CFilePath inFactory(GetDataPath().GetFactoryPresetsFolder());
                    inFactory.AppendComponent("Factory Presets");
                    inFactory.AppendComponent(normalized.GetString());
                    inFactory.Normalize();
                    if (System::FileExists(inFactory.GetString()))
                        resolved.Set(inFactory.GetString());
                }
                // A relative path that climbs out of both preset folders names
                // no preset of ours: it is not taken, so neither the path nor
                // the name of a file elsewhere becomes the current preset's.
                Core::CCharString inside(resolved.GetString());
                // The test works on the copy because FindStringInList cuts the root off the string
                // it is given. Absolute paths are not tested here.
                if (relative && DataModel::Objects::FindStringInList(roots, inside) < 0)
                    resolved.Set("");
            }
            const char* current = m_currentPresetPath.GetString() ? m_currentPresetPath.GetString() : "";
            pathChanged = std::strcmp(current, resolved.GetString() ? resolved.GetString() : "") != 0;
            m_currentPresetPath.Set(resolved.GetString());
        }
        else
        {
            // Complete data without a path means there is no current preset file. It counts as a
            // change only if there was one.
            pathChanged = !m_currentPresetPath.IsEmpty();
            m_currentPresetPath.Set("");
        }
    }
    // Only one of the two runs: a new path has the current preset worked out again from it, while
    // a new name alone just raises the event.
    if (pathChanged)
        UpdateCurrentPresetFromPath();
    else if (nameChanged)
        m_presetChangedEvent.Notify();
}

void CAudioPluginInternalsBase::ReadMIDIControllerSettings(const Serialization::IReadDataStream& stream,
                                                           bool hostControllerLocked)
{
    const Runtime::INamedObjectsFactory* metadata = m_midiControllerInfo.GetObjectsFactory();
    double lockedBefore = 0.0;
    // The lock value must be read before the metadata below is loaded, which may overwrite it. The
    // created object is given back on each path that obtained one.
    if (DataModel::ICaptureParam* locked = DataModel::CreateLockedObject(metadata))
    {
        lockedBefore = locked->GetValue();
        Runtime::ReleaseNamedObject(*metadata, locked);
    }
    // When the metadata refuses the read, the settings stay as they are, matching the writer,
    // which stores none in that case.
    if (!DataModel::DeSerializeObjectMetadata(stream, "MIDIController", &m_midiControllerInfo, Policy()))
        return;
    if (hostControllerLocked)
    {
        // The hosting side owns these settings: its lock survives the load.
        if (DataModel::ICaptureParam* locked = DataModel::CreateLockedObject(metadata))
        {
            locked->SetValue(lockedBefore);
            Runtime::ReleaseNamedObject(*metadata, locked);
        }
        return;
    }
    const bool partial = stream.IsPartialData();
    // Starts from the current flag, so a stream without the entry leaves it alone, complete or
    // not.
    bool inputDefault = m_midiInputDefault.GetValue();
    stream.ReadBool("MIDIInputDefault", inputDefault);
    m_midiInputDefault.SetValue(inputDefault);
    // The defaults are copied into the controller at load time; any stored settings are not looked
    // at in this case.
    if (inputDefault)
        GetDefaultSettings().GetInputCCSettings(m_midiController.GetInputCCSettings());
    else
    {
        CCCSettingsSerializer settings(m_midiController.GetInputCCSettings());
        stream.ReadObject("MIDIInputSettings", settings);
        bool enabled = m_midiController.GetMIDIOutForInputParamsEnabled();
        // Absent from complete data, the option is switched off; in partial data it keeps its
        // value.
        if (!stream.ReadBool("midiOutForInputParamsEnabled", enabled) && !partial)
            enabled = false;
        m_midiController.SetMIDIOutForInputParamsEnabled(enabled);
    }
    bool outputDefault = m_midiOutputDefault.GetValue();
    stream.ReadBool("MIDIOutputDefault", outputDefault);
    m_midiOutputDefault.SetValue(outputDefault);
    if (outputDefault)
        GetDefaultSettings().GetOutputCCSettings(m_midiController.GetOutputCCSettings());
    else
    {
        CCCSettingsSerializer settings(m_midiController.GetOutputCCSettings());
        stream.ReadObject("MIDIOutputSettings", settings);
    }
}

// Runs with m_inputObjectsLock held by ReadState. The parameters are read for any version, the
// other kinds only if the data can contain them.
void CAudioPluginInternalsBase::ReadInputObjects(const Serialization::IReadDataStream& stream, int version,
                                                 bool hosted)
{
    const bool partial = stream.IsPartialData();
    const Serialization::CEmptyDataObject empty(partial, stream.GetContext());
    CInputParamsSerializer params(m_inputParams, m_inputParamList);
    if (params.GetCount() > 0)
        ReadObjectOrDefault(stream, empty, "inputParams", params);

    // Complete data this old is not searched for strings, curves, surfaces or custom properties;
    // they are reset, so nothing from the previous state remains. Partial data goes on, since its
    // version may simply be absent.
    if (version <= 2 && !partial)
    {
        ResetInputObjects();
        return;
    }
    // The readers run only for kinds the plug-in has, just as WriteState leaves empty groups out.
    if (m_inputStrings.GetCount() > 0)
    {
        TInputStringsDeSerializer<CInputStrings> reader(m_inputStrings);
        ReadObjectOrDefault(stream, empty, "inputStrings", reader);
    }
    if (m_inputCurves.GetCount() > 0)
    {
        TInputObjectsDeSerializer<CInputCurves> reader(m_inputCurves);
        ReadObjectOrDefault(stream, empty, "inputCurves", reader);
    }
    if (m_inputSurfaces.GetCount() > 0)
    {
        TInputObjectsDeSerializer<CInputSurfaces> reader(m_inputSurfaces);
        ReadObjectOrDefault(stream, empty, "inputSurfaces", reader);
    }
    if (m_inputCustomProperties.GetCount() > 0)
    {
        // Declared before the reader, which keeps a pointer to it, so it is destroyed after the
        // reader. It receives the model and the processing set-up for the values the reader
        // creates.
        CCustomPropertyValuePostCreateCallback postCreate(m_model, GetProcessingSetup(), this);
        TInputObjectsDeSerializer<CInputCustomProperties> reader(m_inputCustomProperties, &postCreate);
        const auto selfPlugin = [this](int index) { return IsSelfPluginProperty(index); };
        // A property hosting this plug-in keeps its value, which reads the
        // saved options and state in place: a new one could not make this
        // very instance again. The hosted copy's state leaves it alone.
        if (hosted)
            reader.SetSkipped(selfPlugin);
        else
            reader.SetReadInPlace(selfPlugin);
        ReadObjectOrDefault(stream, empty, "inputCustomProperties", reader);
    }
}

// Opens a capture on each input before anything is read, so that the changes of one load fall
// within a single gesture per input. ReadState must follow it with EndInputGestures, which goes
// through the same lists.
void CAudioPluginInternalsBase::BeginInputGestures()
{
    if (m_inputParams)
        for (int i = 0; i < m_inputParams->GetCount(); ++i)
            m_inputParams->GetItem(i).BeginCapture();
    for (int i = 0; i < m_inputStrings.GetCount(); ++i)
        m_inputStrings.GetVector()[i].BeginCapture();
    for (int i = 0; i < m_inputCurves.GetCount(); ++i)
        m_inputCurves.GetVector()[i].BeginCapture();
    for (int i = 0; i < m_inputSurfaces.GetCount(); ++i)
        m_inputSurfaces.GetVector()[i].BeginCapture();
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        m_inputCustomProperties.GetVector()[i].BeginCapture();
}

void CAudioPluginInternalsBase::EndInputGestures()
{
    for (int i = 0; i < m_inputStrings.GetCount(); ++i)
        m_inputStrings.GetVector()[i].EndCapture();
    for (int i = 0; i < m_inputCurves.GetCount(); ++i)
        m_inputCurves.GetVector()[i].EndCapture();
    for (int i = 0; i < m_inputSurfaces.GetCount(); ++i)
        m_inputSurfaces.GetVector()[i].EndCapture();
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        m_inputCustomProperties.GetVector()[i].EndCapture();
    // The parameters were opened first and are closed last, so their gestures enclose those of the
    // strings, curves, surfaces and custom properties.
    if (m_inputParams)
        for (int i = 0; i < m_inputParams->GetCount(); ++i)
            m_inputParams->GetItem(i).EndCapture();
}

} // namespace Orrin::Audio::Plugin
