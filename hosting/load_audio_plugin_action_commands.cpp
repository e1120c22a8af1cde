// The plug-in slot action's menu commands: loading and relocating plug-in
// files, presets, cut/copy/paste/remove, renaming and colouring, the option
// toggles, the audio I/O window, MIDI routes and oversampling. All run on the
// main thread, from the menu.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "actions/gui/object_data_provider.h"
#include "actions/gui/object_data_receiver.h"
#include "audio/midi/midi_routing_table.h"
#include "audio/plugin/audio_plugin.h"
#include "audio/plugin/audio_plugin_property_value.h"
#include "audio/plugin/audio_processing_options.h"
#include "audio/plugin/property_value_connection.h"
#include "core/files/file_functions.h"
#include "core/ref_count.h"
#include "core/runtime/objects_factory_registry.h"
#include "datamodel/objects/custom_property_info.h"
#include "core/serialization/mem_data_object.h"
#include "core/system/message_box.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "datamodel/objects/dynamic_property_value_loader.h"
#include "datamodel/objects/named_objects_factory.h"
#include "datamodel/values/file_loader.h"
#include "datamodel/values/file_saver.h"
#include "datamodel/values/param_info.h"
#include "gui/macos/clipboard.h"
#include "gui/macos/dialogs/file_dialog.h"
#include "gui/widget.h"
#include "hosting/audio_plugin_io_window.h"
#include "hosting/load_audio_plugin_action.h"
#include "hosting/params_mapping_table.h"
#include "hosting/plugin_color_selection.h"
#include "hosting/plugin_editor_scaling.h"
#include "hosting/plugin_editor_window.h"
#include "hosting/plugin_file_loader.h"
#include "hosting/plugin_file_location.h"
#include "hosting/plugin_folders.h"
#include "hosting/plugin_params_list.h"
#include "hosting/vst/vst_plugin_property_value.h"
#include "hosting/vst3/vst3_plugin_property_value.h"
#include "skin/object_clipboard.h"
#include "widgets/gui_sys_fine_edit_dialogs.h"

namespace Orrin::Audio::PluginHost {

namespace {

// Appended directly to a name, hence the leading space: "Open " with "VST" becomes "Open VST
// (64-bit)".
constexpr const char* kBits = " (64-bit)";
// This and the suffix below form the clipboard type under which CopyPlugin stores the custom name
// and PastePlugin looks it up. A name stored under one pair isn't found under another.
constexpr const char* kPluginNameType = "PluginName";
constexpr const char* kPluginNameSuffix = "{A4DF3AE3-ED5B-4804-9290-FDBC9350A708}";

// The value truncated, or the fallback for a value no int holds.
int32_t Truncated(const DataModel::IConstCaptureParam* param, int32_t fallback)
{
    if (!param)
        return fallback;
    // The limit sits below the largest int32_t, 2147483647, because casting a double that doesn't
    // fit is undefined. A NaN fails the comparison as well and takes the fallback. So 512.9 gives
    // 512, and 3.0e9 gives the fallback.
    const double value = param->GetValue();
    return std::fabs(value) < 2.0e9 ? static_cast<int32_t>(value) : fallback;
}

std::string PluginNameTypeName()
{
    Core::CCharString name;
    System::CClipboard::MakeTypeName(kPluginNameSuffix, kPluginNameType, name);
    return name.GetString();
}

// "*.fxp;*.fxb" gives "fxp".
std::string DefaultExtension(const char* types)
{
    std::string first = types ? types : "";
    // Without a ";" find returns npos and substr keeps the whole text, so a single pattern needs
    // no case of its own.
    first = first.substr(0, first.find(';'));
    for (size_t at = first.find("*."); at != std::string::npos; at = first.find("*."))
        first.erase(at, 2);
    return first;
}

// The first folder of a ";"-separated list, its items trimmed and empty
// ones dropped; empty when none is left.
std::string FirstFolder(const char* list)
{
    const std::string text = list ? list : "";
    size_t start = 0;
    // Start may equal the size, which gives an empty list or an empty last item one harmless pass.
    // Start then becomes size + 1 and the loop ends.
    while (start <= text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        // The search isn't bounded by the item: for a blank item it runs on to the ";" or into
        // later text, so the result counts only when it lies before end. In " ; /a b/ ;/c" the
        // first item finds index 1, its own end, and is skipped. The second spans 2 to 9, finds 3
        // and 7, and returns "/a b/" with its inner space kept.
        const size_t first = text.find_first_not_of(" \t\r\n", start);
        if (first != std::string::npos && first < end)
        {
            // The test above guarantees that end is at least 1 and that a non-blank character
            // exists in the item, so end - 1 can't wrap and last is not before first.
            const size_t last = text.find_last_not_of(" \t\r\n", end - 1);
            return text.substr(first, last - first + 1);
        }
        start = end + 1;
    }
    return "";
}

// Adapts the modal colour dialog to the interface SelectPluginColor asks for its colour through.
// The parent is not owned; SelectColor keeps the chooser on the stack for the length of that one
// call.
class CColorDialogChooser : public IColorChooser
{
public:
    explicit CColorDialogChooser(GUI::IWidget* parent) : m_parent(parent) {}
    bool Choose(const Core::CColor& initial, GUI::Dialogs::IColorDialogCallback& callback) override
    {
        GUI::Dialogs::CColorDialog dialog;
        dialog.SetInitialColor(&initial);
        return dialog.ShowModal(m_parent, callback);
    }

private:
    GUI::IWidget* m_parent;
};

// Runs a preset file dialog from the last preset file, or from the default
// folder when there is none any more; the chosen path, empty when cancelled.
std::string ChoosePresetFile(GUI::Dialogs::CFileDialog& dialog, GUI::IWidget* parent,
                             const Core::CCharString& lastPath, const char* defaultFolder)
{
    // The remembered file may have been moved or deleted since, so it is checked again before each
    // use.
    if (!lastPath.IsEmpty() && System::FileExists(lastPath.GetString()))
        dialog.SetInitialPath(lastPath.GetString());
    else
        dialog.SetInitialFolder(defaultFolder);
    // Starts as null so that the delete[] below is harmless when the dialog is cancelled. The
    // dialog's buffer belongs to this function, which copies the path out before freeing it.
    char* chosen = nullptr;
    std::string path;
    if (dialog.SelectFile(parent, &chosen) && chosen)
        path = chosen;
    delete[] chosen;
    return path;
}

} // namespace

// Shared steps.

void CLoadAudioPluginAction::ConnectNewValue(DataModel::Objects::IDynamicPropertyValue& value)
{
    // Gives a value the slot's present audio set-up before it goes into the property. A missing
    // connection count becomes -1 rather than 0, which keeps it apart from a real count of zero; a
    // missing rate, block size or bus count becomes 0.
    Plugin::PluginProcessingSetup setup;
    setup.sampleRate = m_sampleRate ? m_sampleRate->GetValue() : 0.0;
    setup.maxBlockSize = Truncated(m_blockSize, 0);
    setup.connectedInputs = Truncated(m_connectedInputs, -1);
    setup.connectedOutputs = Truncated(m_connectedOutputs, -1);
    setup.inputBusses = Truncated(m_inputBusses, 0);
    setup.outputBusses = Truncated(m_outputBusses, 0);
    Plugin::ConnectPropertyValue(value, m_constProperty ? &m_constProperty->GetInfo() : nullptr, m_global, &setup);
}

// Returns a new object the caller owns. Unlike Clone, it writes the current value to memory and
// reads it into a fresh object of the same type, so the current set-up applies while the saved
// state is read. Commands whose change needs a newly made plug-in use it and then edit the result
// before storing it.
DataModel::Objects::IDynamicPropertyValue* CLoadAudioPluginAction::RecreateValue()
{
    if (!m_constProperty)
        return nullptr;
    const DataModel::Objects::IDynamicPropertyValue& current = m_constProperty->GetValue();
    Serialization::CMemDataObject saved;
    if (!current.Serialize(saved))
        return nullptr;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
        Runtime::CreateObject<DataModel::Objects::IDynamicPropertyValue>(current.GetTypeGUID()));
    if (!value)
        return nullptr;
    // Must come before DeSerialize, so that the value already has the sample rate, block size and
    // factory when it reads its state.
    ConnectNewValue(*value);
    value->DeSerialize(saved);
    // A plug-in that no new value can make again (the product hosted in
    // itself) stays, shared with a copy of the current value.
    const auto hosts = [](const DataModel::Objects::IDynamicPropertyValue& candidate) {
        // GetConstMember returns an untyped pointer for the interface asked for, or null when the
        // value doesn't offer it. The cast must therefore name the same interface as the GUID.
        const auto* plugin = static_cast<const IAudioPluginPropertyValue*>(
            candidate.GetConstMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()));
        return plugin && plugin->GetPlugin();
    };
    // Falls back to the clone only if a plug-in would be lost. When the current value hosts none
    // either, the recreated value is returned, without a plug-in.
    if (!hosts(*value) && hosts(current))
        return current.Clone();
    return value.release();
}

void CLoadAudioPluginAction::SetPluginProperty(const DataModel::Objects::IDynamicPropertyValue& value, bool inGesture)
{
    if (!m_property)
        return;
    // Both ends test the same flag, so a gesture begun here is also ended here. PastePlugin passes
    // false and sets the value plainly.
    if (inGesture)
        m_property->BeginCapture();
    m_property->SetValue(value);
    if (inGesture)
        m_property->EndCapture();
}

void CLoadAudioPluginAction::ResetColors()
{
    for (DataModel::ICaptureParam* color : m_colorParams)
        if (color)
            SetInGesture(color, color->GetInfo().GetDefault());
}

// Loading.

void CLoadAudioPluginAction::LoadVSTPlugin()
{
    // The string's first folder; no folder when it names none.
    const std::string folder = m_vstPathString ? FirstFolder(m_vstPathString->GetValue()) : GetVSTPluginsFolder();
    // Points into the folder string above, which therefore has to live until OpenPluginFile
    // returns.
    const char* initial = folder.empty() ? nullptr : folder.c_str();
    OpenPluginFile(initial, "*.vst", "VST");
}

void CLoadAudioPluginAction::LoadVST3Plugin()
{
    OpenPluginFile(GetVST3PluginsFolder(), "*.vst3", "VST3");
}

void CLoadAudioPluginAction::LoadAUPlugin()
{
    OpenPluginFile(GetAUPluginsFolder(), "*.component", "Audio Unit");
}

// Turns a chosen file into a property value. The extension selects a loader from the property's
// own factory, the loader makes the value, and the value is installed only if it differs from the
// current one. Installing also resets what belonged to the previous plug-in: its parameter
// mapping, bypass, custom name and colours.
void CLoadAudioPluginAction::OpenPluginFile(const char* folder, const char* pattern, const char* type)
{
    if (!m_property)
        return;
    const std::string typeName = type ? type : "";
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle(("Open " + typeName + kBits).c_str());
    // Plug-ins on macOS are bundles, that is, directories. They must appear as single files here
    // or the user would browse into them instead of picking one.
    dialog.SetTreatPackagesAsDirectories(false);
    dialog.SetInitialFolder(folder);
    dialog.SetFileFilter((typeName + " Plug-In").c_str(), pattern);
    char* chosen = nullptr;
    const bool ok = dialog.SelectFile(m_widget, &chosen);
    const std::string path = ok && chosen ? chosen : "";
    delete[] chosen;
    if (path.empty())
        return;

    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    // Requires an extension in the last path component. "/a.b/Synth" has its last dot at 2 and its
    // last slash at 4, so the dot belongs to a folder and the path is rejected; so is a name
    // ending in a dot.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash) || dot + 1 >= path.size())
        return;
    std::string loaderName = path.substr(dot + 1);
    // Lower case makes the lookup independent of how the file is spelled: "Synth.VST3" gives
    // "vst3_file_loader". The lambda takes an unsigned char because std::tolower is undefined for
    // negative values other than EOF.
    std::transform(loaderName.begin(), loaderName.end(), loaderName.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    loaderName += "_file_loader";

    const Runtime::IClonableNamedObjectsFactory* metadata = m_property->GetInfo().GetObjectsFactory();
    if (!metadata)
        return;
    using Loader = DataModel::Objects::IDynamicPropertyValueLoader;
    // The loader for the extension is preferred, and the general one is a fallback. Whichever is
    // found must go back to this same factory on both ways out below.
    Loader* loader = Runtime::CreateNamedObject<Loader>(*metadata, loaderName.c_str());
    if (!loader)
        loader = Runtime::CreateNamedObject<Loader>(*metadata, "ANY_file_loader");
    if (!loader)
        return;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(loader->Load(path.c_str()));
    // Done before the comparison, so the value is compared, and later installed, in its connected
    // state.
    if (value)
        ConnectNewValue(*value);
    // Choosing the plug-in that is already there ends here, before anything is reset, so its
    // mapping, name and colours survive.
    if (!value || value->IsEqual(m_property->GetValue()))
    {
        // Destroys the value while the loader that made it still exists. Left to the unique_ptr,
        // that would happen at the return, after the loader was released.
        value.reset();
        Runtime::ReleaseNamedObject(*metadata, loader);
        return;
    }

    // Registered before the property is set. The handler's state afterwards tells, through
    // IsDelayedLoadPending, whether the editor may be opened here or the load is still
    // outstanding.
    m_delayLoadHandler.Register(value.get());
    // The stored entries are parameter indices of the previous plug-in and would point at
    // unrelated parameters of the new one.
    ChangeParameterMapping(-1);
    if (m_bypassParam && IsAwake())
        SetInGesture(m_bypassParam, 0.0);
    if (m_customNameString)
        m_customNameString->SetValue("");
    ResetColors();
    SetPluginProperty(*value, true);
    // An editor window that is already open is left alone, and with a load pending there is
    // nothing to show yet. Otherwise the user gets the editor or the reason why the load failed.
    if (!IsDelayedLoadPending() && !IsEditorWindowOpen())
        ShowEditorOrLoadError(true, true);
    value.reset();
    Runtime::ReleaseNamedObject(*metadata, loader);
}

void CLoadAudioPluginAction::RelocateVSTPlugin()
{
    // The string's first folder; no folder when it names none.
    const std::string folder = m_vstPathString ? FirstFolder(m_vstPathString->GetValue()) : GetVSTPluginsFolder();
    const char* initial = folder.empty() ? nullptr : folder.c_str();
    RelocatePlugin(VSTHost::CVSTPluginPropertyValue::kClassGUID, initial, "VST Plug-In", "*.vst");
}

void CLoadAudioPluginAction::RelocateVST3Plugin()
{
    RelocatePlugin(VST3Host::CVST3PluginPropertyValue::kClassGUID, GetVST3PluginsFolder(), "VST3 Plug-In", "*.vst3");
}

void CLoadAudioPluginAction::RelocatePlugin(const char* classGUID, const char* folder, const char* filter,
                                            const char* pattern)
{
    // The GUID lookup doubles as a type test: a slot holding a plug-in of the other format, or
    // none, yields null and the command ends.
    if (!m_property || !m_property->GetValue().GetConstMember(classGUID))
        return;
    // The search runs on a copy, so failed attempts and a cancelled dialog leave the property
    // untouched. The member pointer below points into this copy, which must outlive the loop.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> copy(m_property->GetValue().Clone());
    void* member = copy ? copy->GetMember(classGUID) : nullptr;
    if (!member)
        return;
    const bool vst2 = std::strcmp(classGUID, VSTHost::CVSTPluginPropertyValue::kClassGUID) == 0;
    // The untyped pointer stands for the concrete class named by the GUID, so it is cast to that
    // class first and only then to the interface. Going straight from void* to the interface would
    // skip the pointer adjustment a base class may need.
    auto* asValue = vst2 ? static_cast<IAudioPluginPropertyValue*>(static_cast<VSTHost::CVSTPluginPropertyValue*>(member))
                         : static_cast<IAudioPluginPropertyValue*>(
                               static_cast<VST3Host::CVST3PluginPropertyValue*>(member));
    const std::string name = std::string(asValue->GetPluginName().GetString()) + kBits;
    // Asks again after a file that doesn't fit. The loop ends when a file is accepted or the
    // dialog is cancelled.
    for (;;)
    {
        GUI::Dialogs::CFileOpenDialog dialog;
        dialog.SetTitle(("Locate " + name).c_str());
        dialog.SetTreatPackagesAsDirectories(false);
        dialog.SetInitialFolder(folder);
        dialog.SetFileFilter((std::string(filter) + kBits).c_str(), pattern);
        char* chosen = nullptr;
        const bool ok = dialog.SelectFile(m_widget, &chosen);
        const std::string path = ok && chosen ? chosen : "";
        delete[] chosen;
        if (path.empty())
            return;
        const bool relocated = vst2 ? static_cast<VSTHost::CVSTPluginPropertyValue*>(member)->RelocatePlugin(path.c_str())
                                    : static_cast<VST3Host::CVST3PluginPropertyValue*>(member)->RelocatePlugin(
                                          path.c_str());
        if (relocated)
        {
            SetPluginProperty(*copy, true);
            return;
        }
        const std::string text =
            "Could not reload \"" + name + "\" from this file.\n\nPlease select a compatible plug-in.";
        GUI::ShowErrorMessageBox(m_widget ? m_widget->GetOwningWindow() : nullptr, text.c_str(),
                                 "Error Relocating the Plug-In");
    }
}

// Presets.

void CLoadAudioPluginAction::OpenPresetFile()
{
    // GetPluginValue is null for a value of another kind, in which case the plug-in isn't asked
    // for. Together with the loader test, this makes the command do nothing for an empty slot or a
    // plug-in without preset loading.
    Plugin::IAudioPlugin* plugin = GetPluginValue() ? Plugin() : nullptr;
    DataModel::IFileLoader* loader = plugin ? plugin->GetPresetLoader() : nullptr;
    if (!loader)
        return;
    GUI::Dialogs::CFileOpenDialog dialog;
    dialog.SetTitle("Open Preset File");
    // Opening lets the user step into packages, so a preset stored inside one can be reached; the
    // save dialog below doesn't.
    dialog.SetTreatPackagesAsDirectories(true);
    if (const char* types = loader->GetFileTypes())
        dialog.SetFileFilter(types, types);
    const std::string path = ChoosePresetFile(dialog, m_widget, m_lastPresetPath, loader->GetDefaultFolder());
    if (path.empty())
        return;
    loader->Load(path.c_str());
    // Shared with SavePresetFileAs: the next preset dialog of either kind starts from this file
    // while it exists.
    m_lastPresetPath = path.c_str();
}

void CLoadAudioPluginAction::SavePresetFileAs()
{
    Plugin::IAudioPlugin* plugin = GetPluginValue() ? Plugin() : nullptr;
    DataModel::IFileSaver* saver = plugin ? plugin->GetPresetSaver() : nullptr;
    if (!saver)
        return;
    GUI::Dialogs::CFileSaveDialog dialog;
    dialog.SetTitle("Save Preset File");
    dialog.SetTreatPackagesAsDirectories(false);
    if (const char* types = saver->GetFileTypes())
    {
        dialog.SetFileFilter(types, types);
        // Takes the first of the types offered, so "*.fxp;*.fxb" makes "fxp" the default.
        dialog.SetDefaultExtension(DefaultExtension(types).c_str());
    }
    const std::string path = ChoosePresetFile(dialog, m_widget, m_lastPresetPath, saver->GetDefaultFolder());
    if (path.empty())
        return;
    saver->Save(path.c_str());
    m_lastPresetPath = path.c_str();
}

// Clipboard.

void CLoadAudioPluginAction::CopyPlugin()
{
    IAudioPluginPropertyValue* value = GetPluginValue();
    if (!value)
        return;
    System::IClipboard& system = System::CClipboard::GetInstance();
    Serialization::CObjectClipboard clipboard(&system);
    // Has to come first: the items below are added one by one to the same clipboard, and clearing
    // later would drop them. It also removes a name or parameter list left by an earlier copy,
    // which a paste would otherwise attach to this plug-in.
    clipboard.Clear();
    clipboard.CopyTypedObject(*value, Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>(), nullptr);
    if (m_customNameString)
    {
        // The size includes the closing NUL, so "Bass" is stored as 5 bytes.
        if (const char* name = m_customNameString->GetValue())
            system.SetData(name, static_cast<int32_t>(std::strlen(name) + 1), PluginNameTypeName().c_str());
    }
    if (m_mappingProperty)
    {
        const auto* table = static_cast<const CParamsMappingTable*>(
            m_mappingProperty->GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
        CPluginParamsList list;
        // The table test is part of the loop condition, so a property without a mapping table
        // gives an empty list.
        for (int s = 0; table && s < table->GetCount(); ++s)
            for (int e = 0; e < table->GetItem(s).GetCount(); ++e)
            {
                const CParamsMappingTable::PluginParamIndex& entry = table->GetItem(s).GetItem(e);
                // A slot can hold entries of several plug-ins; those with this action's mapping
                // index are taken. The list keeps slot order, which is the order in which
                // PastePluginWithMap assigns them again.
                if (entry.pluginPropIndex == m_mappingIndex && entry.paramIndex >= 0)
                    list.items.push_back(entry.paramIndex);
            }
        // With nothing mapped no list is written, and PastePluginWithMap then finds none and stops
        // after the plain paste.
        if (!list.items.empty())
            clipboard.CopyObject(list, "", CPluginParamsList::kCategory);
    }
    if (m_extraDataProvider)
        m_extraDataProvider->SaveDataForType(system, nullptr);
}

void CLoadAudioPluginAction::PastePlugin()
{
    if (!m_property)
        return;
    System::IClipboard& system = System::CClipboard::GetInstance();
    const Serialization::CObjectClipboard clipboard(&system);
    const char* type = Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>();
    // Pasting takes two reads. This one makes an object of the copied type; once ConnectNewValue
    // has given it the set-up, PasteObject fills in its contents.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(
        static_cast<IAudioPluginPropertyValue*>(clipboard.PasteTypedObject(type, nullptr)));
    if (!value)
        return;
    ConnectNewValue(*value);
    if (!clipboard.PasteObject(*value, type, nullptr))
        return;

    m_delayLoadHandler.Register(value.get());
    // Frees this action's slots before the new plug-in arrives. PastePluginWithMap relies on it as
    // well, since it assigns the copied parameters afterwards.
    ChangeParameterMapping(-1);
    if (m_customNameString)
    {
        // Any program may have put these bytes there: at most their size, up
        // to the first NUL.
        std::string name;
        // When no name was copied the string stays empty and is still stored, so the previous
        // plug-in's custom name doesn't stick to the pasted one.
        std::unique_ptr<Core::IConstBuffer> data(system.GetData(PluginNameTypeName().c_str()));
        if (data && data->GetData() && data->GetSize() > 0)
        {
            const char* bytes = static_cast<const char*>(data->GetData());
            // strnlen stops at the size if there is no NUL: both the 5 bytes of "Bass" with its
            // NUL and 4 bytes without one give "Bass".
            name.assign(bytes, strnlen(bytes, data->GetSize()));
        }
        m_customNameString->SetValue(name.c_str());
    }
    if (m_extraDataReceiver)
        m_extraDataReceiver->LoadData(system);
    SetPluginProperty(*value, false);
    if (!IsDelayedLoadPending() && !IsEditorWindowOpen())
        ShowEditorOrLoadError(true, true);
}

void CLoadAudioPluginAction::PastePluginWithMap()
{
    PastePlugin();
    if (!m_mappingProperty)
        return;
    const Serialization::CObjectClipboard clipboard(&System::CClipboard::GetInstance());
    CPluginParamsList list;
    if (!clipboard.PasteObject(list, "", CPluginParamsList::kCategory))
        return;
    const auto* stored = static_cast<const CParamsMappingTable*>(
        m_mappingProperty->GetValue().GetConstMember(CParamsMappingTable::kClassGUID));
    // Opened before the table is copied, so that reading, changing and storing it fall into one
    // gesture.
    m_mappingProperty->BeginCapture();
    CParamsMappingTable copy = stored ? *stored : CParamsMappingTable();
    // The two flags separate partial success from failure. With parameters 3, 5 and 8 and two free
    // controls, 3 and 5 are assigned and 8 fails: any is true, so the two are stored, and last is
    // false, so the error box appears.
    bool any = false;
    bool last = true;
    for (int32_t index : list.items)
    {
        // MapParameter toggles, so this depends on PastePlugin having cleared the slots: a
        // parameter still mapped would be freed instead of assigned.
        last = MapParameter(copy, index);
        if (!last)
            break;
        any = true;
    }
    if (any)
        m_mappingProperty->SetValue(copy);
    // Ends the gesture before the message box, which would otherwise hold it open until the user
    // answers.
    m_mappingProperty->EndCapture();
    if (!last && m_widget)
        GUI::ShowErrorMessageBox(m_widget->GetOwningWindow(),
                                 "Could not map all parameters: all controls are already assigned.",
                                 "Incomplete Parameter Mapping");
}

void CLoadAudioPluginAction::RemovePlugin()
{
    if (!m_property)
        return;
    ChangeParameterMapping(-1);
    if (m_customNameString)
        m_customNameString->SetValue("");
    ResetColors();
    // An empty slot is a value of its own kind, not a null. It goes in last, after the mapping,
    // name and colours of the old plug-in have been cleared.
    SetPluginProperty(DataModel::Objects::CEmptyDynamicPropertyValue(), true);
}

void CLoadAudioPluginAction::CutPlugin()
{
    // The copy must come first, since removing clears the mapping and the custom name that
    // CopyPlugin reads.
    CopyPlugin();
    RemovePlugin();
}

// Name, colour, editor and switches.

void CLoadAudioPluginAction::RenamePlugin()
{
    if (!m_customNameString || !m_widget)
        return;
    // The old dialog was built on the old control, so it must go before the next line replaces
    // that control.
    m_renameDialog.reset();
    m_renameControl = std::make_unique<DataModel::Controls::CStringControl>(m_customNameString);
    auto dialog = std::make_unique<DataModel::GUIWidgets::CGUISysStringFineEditDialog>(*m_renameControl);
    dialog->SetEditWidth(120);
    // Created hidden and shown once it has its position, so it doesn't appear elsewhere first.
    dialog->SetVisible(false);
    if (!dialog->Create(m_widget))
        return;
    dialog->SetPosition(m_menuPosition);
    dialog->BringToFront();
    dialog->ShowOnTop();
    dialog->SetVisible(true);
    // The move below empties the local pointer, so the window is remembered here for the modal
    // call. The member owns it from then on, and the dialog and its control stay until the next
    // rename or the action's end.
    GUI::CWindow* shown = dialog.get();
    m_renameDialog = std::move(dialog);
    shown->ShowModal();
}

void CLoadAudioPluginAction::SelectColor()
{
    CColorDialogChooser chooser(m_widget);
    SelectPluginColor(m_colorParams, chooser);
}

void CLoadAudioPluginAction::CenterEditor()
{
    if (!IsEditorWindowOpen())
        ShowEditor(true, true);
    // ShowEditor may not have produced a window, for example when the slot is empty.
    if (!m_editorWindow)
        return;
    GUI::CWindow::Center(m_editorWindow.get());
    BringEditorToFront();
}

void CLoadAudioPluginAction::ToggleBypass()
{
    Plugin::IAudioPlugin* plugin = GetPluginValue() ? Plugin() : nullptr;
    if (!plugin)
        return;
    Plugin::IAudioProcessor& processor = plugin->GetAudioProcessor();
    // The new state is derived from the processor, not from the parameter, so the command flips
    // what is actually in effect. The processor is switched before the parameter, and already has
    // the new state when the parameter changes.
    const bool bypass = !processor.IsBypassed();
    processor.SetBypass(bypass);
    if (m_bypassParam)
        m_bypassParam->SetValue(bypass ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::ToggleTrackUndo()
{
    // The new state is copied out so that the parameter can be set after the lock is released;
    // whatever reacts to it, such as a call to IsTrackingUndo, then doesn't run with the lock held
    // by this command.
    bool track = false;
    {
        System::CScopedLock scope(m_lock);
        m_trackUndo = !m_trackUndo;
        track = m_trackUndo;
    }
    SetInGesture(m_undoParam, track ? 1.0 : 0.0);
}

void CLoadAudioPluginAction::ToggleSuspendOnSilence()
{
    if (!m_property)
        return;
    // Covers the read as well as the write. The branches below don't return early, so EndCapture
    // is reached even when the value has no such options.
    m_property->BeginCapture();
    const char* guid = Runtime::GetInterfaceGUID<Plugin::IAudioProcessingOptions>();
    if (const auto* options =
            static_cast<const Plugin::IAudioProcessingOptions*>(m_property->GetValue().GetConstMember(guid)))
    {
        const bool tail = options->GetInfiniteTail();
        std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(m_property->GetValue().Clone());
        if (auto* cloned = clone ? static_cast<Plugin::IAudioProcessingOptions*>(clone->GetMember(guid)) : nullptr)
        {
            // The switch is kept as the processing options' infinite-tail flag, and toggling
            // inverts it. The change is made on a clone because the property gives out its value
            // as const.
            cloned->SetInfiniteTail(!tail);
            m_property->SetValue(*clone);
        }
    }
    m_property->EndCapture();
}

void CLoadAudioPluginAction::ToggleAutoScaleEditor()
{
    if (!m_constProperty)
        return;
    const char* guid = Runtime::GetInterfaceGUID<IPluginEditorScaling>();
    const auto* scaling = static_cast<const IPluginEditorScaling*>(m_constProperty->GetValue().GetConstMember(guid));
    if (!scaling)
        return;
    // Read from the current value before it is recreated, so the result is the opposite of what is
    // in force now.
    const bool autoScale = scaling->GetAutoScaleEditor();
    // Recreated rather than cloned, so the setting goes to a value built anew from the saved
    // state. If that fails, the property stays as it is.
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> value(RecreateValue());
    if (auto* recreated = value ? static_cast<IPluginEditorScaling*>(value->GetMember(guid)) : nullptr)
    {
        recreated->SetAutoScaleEditor(!autoScale);
        SetPluginProperty(*value, true);
    }
}

void CLoadAudioPluginAction::EditAudioIO()
{
    IAudioPluginPropertyValue* value = GetPluginValue();
    Core::IRefCountItem<Plugin::IAudioPlugin*>* holder = value ? value->GetPlugin() : nullptr;
    Plugin::IAudioPlugin* plugin = holder ? holder->GetValue() : nullptr;
    if (!plugin)
        return;
    // The window works on the processor while it runs: the plug-in stays
    // alive even if the property changes meanwhile.
    holder->AddRef();
    // Gives the reference back on each way out of the function. The window is declared later and
    // so destroyed earlier, which means it is gone before the plug-in can be released.
    struct SRelease
    {
        ~SRelease() { holder->Release(); }
        Core::IRefCountItem<Plugin::IAudioPlugin*>* holder;
    } release{holder};
    // The window edits this local map, which is compared with the value's own afterwards.
    DSP::CProcessorIOMap map = value->GetIOMap();
    const auto rounded = [](const DataModel::IConstCaptureParam* param) {
        // Adding a half before the cast rounds a positive count to the nearest: 1.9999 gives 2,
        // not 1. A missing parameter gives 0, as does a value too large for an int.
        const double count = param ? param->GetValue() + 0.5 : 0.0;
        return std::fabs(count) < 2.0e9 ? static_cast<int>(count) : 0;
    };
    // One count serves both sides of the window, the larger of the two: 2 inputs and 6 outputs
    // give 6 and 6.
    const int hostChannels = std::max(rounded(m_connectedInputs), rounded(m_connectedOutputs));
    CAudioPluginIOWindow window(map, &plugin->GetAudioProcessor(), hostChannels, hostChannels);
    const char* custom = m_customNameString ? m_customNameString->GetValue() : nullptr;
    const std::string title =
        std::string(custom && *custom ? custom : value->GetPluginName().GetString()) + " Audio I/O";
    window.SetTitle(title.c_str());
    if (!window.RunModal(m_widget))
        return;
    // The value may have changed while the window ran.
    value = GetPluginValue();
    // An unchanged map ends here, which spares the plug-in a needless re-creation and the skin an
    // empty edit.
    if (!value || map == value->GetIOMap())
        return;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> recreated(RecreateValue());
    auto* edited = recreated ? static_cast<IAudioPluginPropertyValue*>(
                                   recreated->GetMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()))
                             : nullptr;
    if (!edited)
        return;
    edited->SetIOMap(map);
    SetPluginProperty(*recreated, true);
}

// MIDI routes and oversampling.

template <typename Change>
void CLoadAudioPluginAction::ChangeMIDIRoutes(Change change)
{
    using MIDI::CMIDIRoutingTable;
    // At -1, its default, the action has no index under which routes could name it as an end
    // point.
    if (!m_midiRoutingProperty || m_mappingIndex == -1)
        return;
    const auto* table = static_cast<const CMIDIRoutingTable*>(
        m_midiRoutingProperty->GetValue().GetConstMember(CMIDIRoutingTable::kClassGUID));
    if (!table)
        return;
    CMIDIRoutingTable copy(*table);
    // The change works on a copy and reports whether it altered anything. If not, nothing is
    // stored and no gesture is made.
    if (!change(copy))
        return;
    m_midiRoutingProperty->BeginCapture();
    m_midiRoutingProperty->SetValue(copy);
    m_midiRoutingProperty->EndCapture();
}

void CLoadAudioPluginAction::EnableMIDIInput(int port, int channel)
{
    // Copied to a local so that the lambda captures the number itself and not the action.
    const int m = m_mappingIndex;
    const int ports = static_cast<int>(m_midiInputPorts.size());
    ChangeMIDIRoutes([=](MIDI::CMIDIRoutingTable& table) {
        // In a route the first pair is the source and the second the destination, with 0 marking a
        // MIDI port and 1 a plug-in slot. An input thus runs from {0, port} to {1, m}; the output
        // commands have the pairs the other way round.
        if (port != -1)
            return table.AddConnection({0, port, 1, m, channel});
        bool changed = false;
        // AddConnection stands before the ||, so it runs for each port. The other way round, the
        // first new route would keep the remaining ports from being connected.
        for (int i = 0; i < ports; ++i)
            changed = table.AddConnection({0, i, 1, m, channel}) || changed;
        return changed;
    });
}

void CLoadAudioPluginAction::DisableMIDIInput(int port, int channel)
{
    // Port -1 is handed to the table as it is, whereas EnableMIDIInput spells it out port by port.
    const int m = m_mappingIndex;
    ChangeMIDIRoutes(
        [=](MIDI::CMIDIRoutingTable& table) { return table.RemoveConnections({0, port, 1, m, channel}); });
}

void CLoadAudioPluginAction::EnableMIDIOutput(int port)
{
    const int m = m_mappingIndex;
    const int ports = static_cast<int>(m_midiOutputPorts.size());
    ChangeMIDIRoutes([=](MIDI::CMIDIRoutingTable& table) {
        if (port != -1)
            return table.AddConnection({1, m, 0, port, 0});
        bool changed = false;
        for (int j = 0; j < ports; ++j)
            changed = table.AddConnection({1, m, 0, j, 0}) || changed;
        return changed;
    });
}

void CLoadAudioPluginAction::DisableMIDIOutput(int port)
{
    const int m = m_mappingIndex;
    ChangeMIDIRoutes([=](MIDI::CMIDIRoutingTable& table) { return table.RemoveConnections({1, m, 0, port, 0}); });
}

// A ratio of 0 or less and a negative quality mean "keep the present one". SetOversamplingRatio(4)
// arrives as 4 and -1 and leaves the quality alone; quality 0 is a real setting, so its marker has
// to be negative.
void CLoadAudioPluginAction::ChangeOversampling(double ratio, int quality)
{
    IAudioPluginPropertyValue* value = GetPluginValue();
    if (!value)
        return;
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(value->Clone());
    auto* cloned = clone ? static_cast<IAudioPluginPropertyValue*>(
                               clone->GetMember(Runtime::GetInterfaceGUID<IAudioPluginPropertyValue>()))
                         : nullptr;
    if (!cloned)
        return;
    // Noted because failing to get a plug-in matters only if there was one: a slot whose plug-in
    // is already missing still stores the new setting.
    const bool running = value->GetPlugin() != nullptr;
    // Clears a reason left by an earlier load, so that the one taken below stems from this change.
    SetPluginLoadFailure(nullptr);
    cloned->SetOversampling(ratio > 0.0 ? ratio : cloned->GetOversamplingRatio(),
                            quality >= 0 ? quality : cloned->GetOversamplingQuality());
    // The change reloads the plug-in; when that fails (its bundle was moved
    // or deleted, say) the running one is kept rather than the slot emptied.
    // A copy still sharing the running plug-in was refused its reload (the
    // state could not be carried over, or the file holds another plug-in):
    // it is not installed either.
    std::string reason = TakePluginLoadFailure();
    // Sharing alone is no refusal: a copy that still shares the plug-in but left no reason is
    // installed as usual.
    const bool refused = cloned->GetPlugin() && cloned->GetPlugin() == value->GetPlugin() && !reason.empty();
    if (running && (!cloned->GetPlugin() || refused))
    {
        if (reason.empty())
        {
            // Not every value need have a file location. Without one the path is left out and the
            // sentence still reads correctly.
            const auto* location = dynamic_cast<const IPluginFileLocation*>(value);
            reason = "The plug-in's file " +
                     (location ? "\"" + std::string(location->GetSavedPluginPath().GetString()) + "\" " : "") +
                     "could not be loaded; it may have been moved or deleted.";
        }
        const std::string text = "Could not reload \"" + std::string(value->GetPluginName().GetString()) +
                                 "\" to change its oversampling.\n\n" + reason +
                                 "\n\nThe plug-in keeps running as it was.";
        GUI::ShowErrorMessageBox(m_widget ? m_widget->GetOwningWindow() : nullptr, text.c_str(),
                                 "Error Reloading the Plug-In");
        return;
    }
    SetPluginProperty(*clone, true);
}

void CLoadAudioPluginAction::SetOversamplingRatio(int ratio)
{
    ChangeOversampling(ratio, -1);
}

void CLoadAudioPluginAction::SetOversamplingQuality(int quality)
{
    ChangeOversampling(0.0, quality);
}

} // namespace Orrin::Audio::PluginHost
