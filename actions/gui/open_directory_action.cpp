/*
 * Resolves a folder from an attribute or a bound model string and passes it to System::OpenFile.
 * The factory supplies the attributes, Connect looks up the string, and Execute reads its value
 * afresh on each run. The root folders come from ReadRootPaths, shared with the "OpenUrl" action.
 */
#include "actions/gui/open_directory_action.h"

#include <utility>

#include "actions/gui/open_url_action.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/system/open_file.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_gui_action_creators.h"

namespace Orrin::AppEngine::GUIActions {

namespace {

ICustomActionFactory* CreateOpenDirectoryActionFactory()
{
    return new COpenDirectoryActionFactory;
}

// The initializer is there for its side effect: it registers the creator during static
// initialization, and the variable itself is not read.
[[maybe_unused]] const bool g_installed =
    SetBuiltInGUIActionCreator("OpenDirectory", &CreateOpenDirectoryActionFactory);

} // namespace

COpenDirectoryAction::COpenDirectoryAction(const char* folder, const char* urlStringId,
                                           DataModel::Objects::CStringList rootPaths)
    : m_folder(folder), m_urlStringId(urlStringId), m_rootPaths(std::move(rootPaths))
{
}

bool COpenDirectoryAction::Connect(IAppModelConnect& model)
{
    // Cleared first, so a reconnection without an identifier keeps no pointer from an earlier
    // model.
    m_urlString = nullptr;
    if (!m_urlStringId.IsEmpty())
        m_urlString = FindTypedObject<DataModel::IConstCaptureString>(model, m_urlStringId.GetString(), m_log);
    return true;
}

void COpenDirectoryAction::Execute()
{
    // Overwrites the attribute's folder, so the last value read remains in use after Disconnect.
    if (m_urlString)
        m_folder.Set(m_urlString->GetValue());
    System::CFilePath path(m_folder.GetString());
    path.Normalize();
    // -1 means that no root is preferred.
    DataModel::Objects::FindExistingPathInList(m_rootPaths, path, true, -1);
    if (path.IsEmpty())
        return;
    // An existing file "/Music/a.wav" thus opens "/Music". The parent itself is not checked for
    // existence.
    if (!System::IsDirectory(path.GetString()))
        path.GoToParent();
    System::OpenFile(path.GetString(), nullptr);
}

ICustomAction* COpenDirectoryActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* folder = attributes.GetValue("url");
    const char* identifier = attributes.GetValue("url_string_id");
    return new COpenDirectoryAction(folder ? folder : "", identifier ? identifier : "", ReadRootPaths(attributes));
}

} // namespace Orrin::AppEngine::GUIActions
