// The skin GUI's part of the plug-in state and of presets.
#include "plugin_gui/audio_plugin_skin_gui.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "core/containers/named_attributes.h"
#include "core/files/file_path.h"

namespace Orrin::Audio::Plugin {
namespace {

// A state without a "version" key reads as 0, and ReadSettings then leaves the preset-modified
// flag alone unless the data is partial.
constexpr int32_t kStateVersion = 1;
// Both placeholders end in "/" because FolderText ends its folder with a separator too. The two
// are swapped one for the other, so neither may lose it.
constexpr const char* kFactorySkinsPlaceholder = "%FACTORY_SKINS_PATH%/";
constexpr const char* kUserSkinsPlaceholder = "%USER_SKINS_PATH%/";
// The range of "gui.zoom", as factors.
constexpr double kMinZoomFactor = 0.7;
constexpr double kMaxZoomFactor = 2.0;

// Saving and loading both ask this, so the zoom is neither written to a preset nor taken from one.
// A missing context, or one without the attribute, counts as no preset.
bool IsPresetContext(const Containers::IConstNamedAttributes* context)
{
    const char* value = context ? context->GetValue("ApplicativeContext") : nullptr;
    return value && std::string(value) == "Preset";
}

// The result tells the caller whether another folder or a relative path is still to be tried. The
// search goes on behind the inserted text, so a replacement that contains the searched text cannot
// loop for ever.
bool ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty text would be found at every position, and WriteState passes one when a skin folder
    // is empty.
    if (from.empty())
        return false;
    bool replaced = false;
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    {
        text.replace(at, from.size(), to);
        replaced = true;
    }
    return replaced;
}

// A folder of the data paths as it appears inside a path: with one "/" at the
// end, so that it stands exactly for its placeholder.
std::string FolderText(const char* folder)
{
    System::CFilePath path(folder);
    if (path.IsEmpty())
        return std::string();
    path.Normalize();
    // Without the separator, the folder "/Skins/Factory" would also match the start of
    // "/Skins/FactoryOld/a.xml".
    path.EnsureTrailingSeparator();
    return path.GetString();
}

// Runs the skin widget's state reader into a state of the caller's.
class CStateDeSerializer : public Serialization::IDeSerialize
{
public:
    CStateDeSerializer(AppEngine::CGUISkinWidget& widget, AppEngine::CModelState& state)
        : m_widget(widget), m_state(state)
    {
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override
    {
        return m_widget.ReadState(stream, m_state);
    }

private:
    AppEngine::CGUISkinWidget& m_widget;
    AppEngine::CModelState& m_state;
};

} // namespace

// The posted apply owns its state: an invoker that refuses or drops the post
// deletes the command, and the state with it.
class CAudioPluginSkinGUI::CApplyTempState : public Core::ICommand
{
public:
    CApplyTempState(CAudioPluginSkinGUI& owner, CTempState* state) : m_owner(owner), m_state(state) {}
    // Ownership passes to ApplyTempState, which wraps the pointer again. A second Execute would
    // hand over null, which that method ignores.
    void Execute() override { m_owner.ApplyTempState(m_state.release()); }

private:
    CAudioPluginSkinGUI& m_owner;
    std::unique_ptr<CTempState> m_state;
};

// The skin path is written so that it can be found again where the folders lie elsewhere. With the
// factory folder "/Skins/Factory", the path "/Skins/Factory/Blue.xml" becomes
// "%FACTORY_SKINS_PATH%/Blue.xml". The user folder is tried when the factory folder did not match,
// and the module's data folder serves as the base when there are no data paths.
void CAudioPluginSkinGUI::WriteState(Serialization::IWriteDataStream& stream) const
{
    stream.WriteInt32("version", kStateVersion);
    stream.WriteBool("useDefault", m_useGlobalSkin);
    if (!m_useGlobalSkin)
    {
        System::CFilePath normalized(GetSkinFile().c_str());
        normalized.Normalize();
        std::string path = normalized.GetString();
        if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        {
            if (!ReplaceAll(path, FolderText(paths->GetFactorySkinsFolder()), kFactorySkinsPlaceholder))
                ReplaceAll(path, FolderText(paths->GetUserSkinsFolder()), kUserSkinsPlaceholder);
        }
        else if (!m_moduleDataPath.IsEmpty())
        {
            System::CFilePath relative(path.c_str());
            if (relative.MakeRelative(m_moduleDataPath.GetString()))
                path = relative.GetString();
        }
        // This comes after the folder search, which compares both sides in the form that Normalize
        // gives them.
        std::replace(path.begin(), path.end(), '\\', '/');
        stream.WriteString("skinFile", path.c_str());
    }
    if (!IsPresetContext(stream.GetContext()))
        stream.WriteDouble("skinZoom", m_zoomFactor);
    stream.WriteBool("changedSincePresetLoaded", m_presetModified);
    stream.WriteObject("skin", m_skinWidget);
}

// Takes over the settings and returns whether the skin must be loaded again. The loading is left
// to the caller, because DeSerialize may run this away from the GUI thread.
bool CAudioPluginSkinGUI::ReadSettings(const Serialization::IReadDataStream& stream)
{
    const std::string oldPath = GetSkinFile();
    const double oldZoom = m_zoomFactor;
    const bool oldUseGlobal = m_useGlobalSkin;
    const bool partial = stream.IsPartialData();

    int32_t version = 0;
    if (!stream.ReadInt32("version", version))
        version = 0;
    bool useGlobal = m_useGlobalSkin;
    const bool useDefaultRead = stream.ReadBool("useDefault", useGlobal);
    m_useGlobalSkin = useGlobal;
    char* text = nullptr;
    // Partial data may bring a path alone, while a full state without "useDefault" has its path
    // ignored. The text is an array that belongs to this method once it is read.
    if ((useDefaultRead || partial) && !m_useGlobalSkin && stream.ReadString("skinFile", text))
    {
        std::string path = text ? text : "";
        delete[] text;
        bool replaced = false;
        if (const IAudioPluginDataPath* paths = m_connections.GetFilePaths())
        {
            replaced = ReplaceAll(path, kFactorySkinsPlaceholder, FolderText(paths->GetFactorySkinsFolder()));
            if (!replaced)
                replaced = ReplaceAll(path, kUserSkinsPlaceholder, FolderText(paths->GetUserSkinsFolder()));
        }
        System::CFilePath normalized(path.c_str());
        normalized.Normalize();
        // A path that had a placeholder already starts with its folder, so only other paths are
        // resolved against the module's data folder.
        if (!replaced && !m_moduleDataPath.IsEmpty())
            normalized.MakeAbsolute(m_moduleDataPath.GetString());
        SetSkinFile(normalized.GetString());
    }
    if (!IsPresetContext(stream.GetContext()))
    {
        // A project or preset may hold anything: a scale of NaN or 1e9 would
        // load the skin at no sensible size.
        double zoom = m_zoomFactor;
        // A zoom of 0.5 becomes 0.7 and one of 1e9 becomes 2.0; NaN or infinity leaves the present
        // zoom.
        if (stream.ReadDouble("skinZoom", zoom) && std::isfinite(zoom))
            m_zoomFactor = std::clamp(zoom, kMinZoomFactor, kMaxZoomFactor);
    }
    // The global skin file is set after the state's own settings, so it wins whenever the global
    // skin is in use.
    if (m_useGlobalSkin && m_connections.GetDefaultSettings())
        SetSkinFile(GetGlobalSkinFile().c_str());
    if (version >= 1 || partial)
    {
        bool changed = m_presetModified;
        if (stream.ReadBool("changedSincePresetLoaded", changed) && changed != m_presetModified)
            SetPresetModified(changed);
    }
    // Without a created widget there is no skin on show to reload; the settings are kept all the
    // same.
    if (!m_skinWidget.IsCreated())
        return false;
    return !(m_useGlobalSkin == oldUseGlobal && GetSkinFile() == oldPath && m_zoomFactor == oldZoom);
}

void CAudioPluginSkinGUI::ReadState(const Serialization::IReadDataStream& stream)
{
    // The skin comes first, because the "skin" object holds the state of the widget that the
    // loaded skin fills.
    if (ReadSettings(stream))
        LoadSkinWithFallbacks();
    stream.ReadObject("skin", m_skinWidget);
}

bool CAudioPluginSkinGUI::DeSerialize(const Serialization::IReadDataStream& stream)
{
    System::CScopedLock lock(m_lock);
    System::IThreadInvoker& invoker = m_skinWidget.GetThreadInvoker();
    if (m_skinWidget.IsCreated() && !invoker.IsInvokerThread())
    {
        // Away from the GUI thread, the stream is read to its end here, and the widget's part goes
        // into a temporary state. Only the skin loading and the applying wait for the posted
        // command, so the stream need not outlive this call.
        auto state = std::make_unique<CTempState>(m_connections.GetCustomPropertyInitFactory());
        state->reloadNeeded = ReadSettings(stream);
        CStateDeSerializer reader(m_skinWidget, state->modelState);
        stream.ReadObject("skin", reader);
        invoker.InvokeAsync(new CApplyTempState(*this, state.release()), true);
        return true;
    }
    ReadState(stream);
    return true;
}

void CAudioPluginSkinGUI::ApplyTempState(CTempState* state)
{
    if (!state)
        return;
    std::unique_ptr<CTempState> owned(state);
    // No GUI lock here: the invoker delivers under a lock of its own, which
    // Connect and Close take while holding the GUI lock (see SetModelDisabled).
    if (m_skinWidget.IsCreated() && owned->reloadNeeded)
        LoadSkinWithFallbacks();
    // Applied after a possible reload, so that the state reaches the new skin and not the one it
    // replaces.
    m_skinWidget.ApplyState(owned->modelState);
}

} // namespace Orrin::Audio::Plugin
