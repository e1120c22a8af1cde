/*
 * Shows a folder dialog and turns the choice into a string value of the model. The constructor
 * splits the root folders, Connect finds the string, and Execute uses both: the string's value
 * gives the starting folder, and the chosen folder is written back to the same string.
 */
#include "actions/gui/launch_folder_select_dialog_action.h"

#include <memory>

#include "core/files/file_path.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/macos/dialogs/folder_select_dialog.h"

namespace Orrin::AppEngine::GUIActions {

CLaunchFolderSelectDialogAction::CLaunchFolderSelectDialogAction(const char* filePathStringId,
                                                                 const char* rootPaths)
    : m_filePathStringId(filePathStringId)
{
    System::CFilePath text(rootPaths);
    text.Normalize();
    DataModel::Objects::AppendSplitString(m_rootPaths, text, ';');
}

bool CLaunchFolderSelectDialogAction::Connect(IAppModelConnect& model)
{
    m_filePathString = nullptr;
    if (m_filePathStringId.IsEmpty())
        return true;
    m_filePathString = FindTypedObject<DataModel::ICaptureString>(model, m_filePathStringId, m_log);
    return m_filePathString != nullptr;
}

void CLaunchFolderSelectDialogAction::Execute()
{
    GUI::Dialogs::CFolderSelectDialog dialog;
    if (m_filePathString)
    {
        System::CFilePath value(m_filePathString->GetValue());
        value.Normalize();
        Core::CCharString folder(value.GetString());
        // The path is completed in place; true asks for a folder that exists, and -1 names no
        // preferred root, so the list's order decides.
        DataModel::Objects::FindExistingPathInList(m_rootPaths, folder, true, -1);
        dialog.SetInitialFolder(folder);
    }

    char* chosen = nullptr;
    if (!dialog.SelectFolder(nullptr, &chosen) || !chosen)
        return;
    const std::unique_ptr<char[]> owned(chosen);
    // With no string named the dialog is still shown, but the choice has nowhere to go and is
    // dropped.
    if (!m_filePathString)
        return;
    System::CFilePath path(chosen);
    path.Normalize();
    Core::CCharString published(path.GetString());
    // Called for its change to the text, which becomes relative to the root that holds it.
    DataModel::Objects::FindStringInList(m_rootPaths, published);
    m_filePathString->SetValue(published);
}

ICustomAction* CLaunchFolderSelectDialogActionFactory::CreateAction(
    const Containers::IConstNamedAttributes& attributes)
{
    return new CLaunchFolderSelectDialogAction(attributes.GetValue("file_path_string_id"),
                                               attributes.GetValue("root_path"));
}

} // namespace Orrin::AppEngine::GUIActions
