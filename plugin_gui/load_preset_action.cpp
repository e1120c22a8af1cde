/*
 * Loads a preset file on the model's thread when a skin asks for it. The factory reads the
 * attributes, Connect fetches the path string and the thread invoker and makes a fresh relay,
 * Execute posts m_run through that relay, and Run works out the path and hands it to the GUI.
 * Without a Connect there is no invoker, and Execute does nothing.
 */
#include "plugin_gui/load_preset_action.h"

#include <utility>

#include "actions/gui/open_url_action.h"
#include "core/files/file_path.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "plugin_gui/audio_plugin_skin_gui.h"

namespace Orrin::Audio::Plugin {

CLoadPresetAction::CLoadPresetAction(CAudioPluginSkinGUI* gui, const char* filePath, const char* loadContext,
                                     const char* filePathStringId, DataModel::Objects::CStringList rootPaths)
    : m_gui(gui),
      m_filePath(filePath),
      m_loadContext(loadContext),
      m_filePathStringId(filePathStringId),
      m_rootPaths(std::move(rootPaths))
{
}

CLoadPresetAction::~CLoadPresetAction()
{
    Disconnect();
}

bool CLoadPresetAction::Connect(AppEngine::IAppModelConnect& model)
{
    Disconnect();
    bool found = true;
    if (!m_filePathStringId.IsEmpty())
    {
        m_filePathString = AppEngine::FindTypedObject<DataModel::IConstCaptureString>(
            model, m_filePathStringId.GetString(), m_log, "object");
        found = m_filePathString != nullptr;
    }
    // Set even when the named string was not found: a run then falls back to the fixed path.
    m_invoker = model.GetThreadInvoker();
    m_relay = std::make_shared<System::CPostedRelay>();
    return found;
}

void CLoadPresetAction::Disconnect()
{
    // A queued post can share the relay, so dropping this pointer alone would not stop it;
    // detaching does.
    if (m_relay)
        m_relay->Detach();
    m_relay.reset();
    m_filePathString = nullptr;
    m_invoker = nullptr;
}

void CLoadPresetAction::Execute()
{
    if (m_invoker && m_relay)
        System::CPostedRelay::Post(m_relay, *m_invoker, m_run, false);
}

void CLoadPresetAction::Run()
{
    // Read when the run arrives, not when it was posted, so a text changed in between is the one
    // that counts.
    System::CFilePath path(m_filePathString ? m_filePathString->GetValue() : m_filePath.GetString());
    path.Normalize();
    if (!DataModel::Objects::IsStringListEmpty(m_rootPaths))
        DataModel::Objects::FindExistingPathInList(m_rootPaths, path, true, -1);
    if (m_gui && m_gui->GetPresetsManager())
        m_gui->LoadPresetFile(path.GetString(), m_loadContext.GetString());
}

CLoadPresetAction* CLoadPresetActionFactory::CreateTypedAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* identifier = attributes.GetValue("file_path_string_id");
    const char* context = attributes.GetValue("load_context");
    System::CFilePath path(attributes.GetValue("file_path"));
    // Run normalises again because a path from the model string has not passed through here.
    path.Normalize();
    return new CLoadPresetAction(m_gui, path.GetString(), context ? context : "Preset", identifier ? identifier : "",
                                 AppEngine::GUIActions::ReadRootPaths(attributes));
}

} // namespace Orrin::Audio::Plugin
