/*
 * Runs file open and save dialogs and stores the outcome in the model. The factory fills in
 * identifiers and paths, Connect resolves those that were given, and Execute then creates the
 * dialog through the subclass, places it, shows it and publishes the choice. Placement starts from
 * the current path string and falls back to the default path or a root folder. The root list is
 * shared: it completes relative paths going in and yields the root index coming out.
 */
#include "actions/gui/launch_file_dialog_action.h"

#include <memory>

#include "actions/gui/edit_gesture.h"
#include "core/containers/named_attribute_functions.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/macos/dialogs/file_dialog.h"

namespace Orrin::AppEngine::GUIActions {

using DataModel::ICaptureParam;
using DataModel::ICaptureString;
using DataModel::Objects::CStringList;

namespace {

bool IsValidRootIndex(const CStringList& roots, int index)
{
    return index >= 0 && index < static_cast<int>(roots.size());
}

const char* RootAt(const CStringList& roots, int index)
{
    // The index must already have passed IsValidRootIndex; nothing is checked here.
    return std::next(roots.begin(), index)->GetString();
}

bool FolderOfPathExists(const System::CFilePath& path)
{
    // Just the folder part has to exist, so a path to a file not yet written still qualifies. A
    // path without a folder part does not.
    const std::unique_ptr<char[]> folder(path.GetDirectory());
    return folder && folder[0] && System::IsDirectory(folder.get());
}

// The path completed with the root folder when its folder exists there.
bool CompleteUnderRoot(const char* path, const char* root, System::CFilePath& out)
{
    // Working on a copy leaves the output untouched when this root doesn't fit, so the caller can
    // go on to the next one.
    System::CFilePath candidate(path);
    if (!candidate.MakeAbsolute(root) || !FolderOfPathExists(candidate))
        return false;
    out = candidate;
    return true;
}

} // namespace

Core::CCharString GetDefaultExtension(const char* fileTypes)
{
    Core::CCharString extension(fileTypes);
    // The first type decides: in "*.wav;*.aif" the separator is at 5, the text is cut to "*.wav",
    // and removing "*." leaves "wav".
    const int separator = extension.FindChar(';');
    if (separator >= 0)
        extension.Truncate(separator);
    extension.Replace("*.", "");
    return extension;
}

CLaunchFileDialogAction::CLaunchFileDialogAction(const char* filePathStringId, const char* fileTypes)
    : m_filePathStringId(filePathStringId), m_fileTypes(fileTypes)
{
}

void CLaunchFileDialogAction::SetRootPaths(const char* rootPaths)
{
    System::CFilePath text(rootPaths);
    // The whole list is normalised before it is split, so the roots are compared later with a
    // chosen path that went through the same step.
    text.Normalize();
    m_rootPaths.clear();
    DataModel::Objects::AppendSplitString(m_rootPaths, text, ';');
}

void CLaunchFileDialogAction::SetDefaultPath(const char* path)
{
    System::CFilePath normalized(path);
    normalized.Normalize();
    m_defaultPath = normalized;
}

bool CLaunchFileDialogAction::Connect(IAppModelConnect& model)
{
    bool found = true;
    // The interface type is taken from the member pointer passed in, so one lambda serves strings
    // and parameters alike. An empty identifier leaves its target null and doesn't count as a
    // failure.
    const auto resolve = [&](auto*& target, const Core::CCharString& id) {
        using Interface = std::remove_pointer_t<std::remove_reference_t<decltype(target)>>;
        target = nullptr;
        if (id.IsEmpty())
            return;
        target = FindTypedObject<Interface>(model, id, m_log);
        // The lookup is done before the result is combined, so one missing object doesn't keep the
        // later ones from being resolved.
        found = found && target;
    };
    resolve(m_filePathString, m_filePathStringId);
    resolve(m_fileNameString, m_fileNameStringId);
    resolve(m_resultParam, m_resultParamId);
    resolve(m_rootPathIndexParam, m_rootPathIndexParamId);
    return found;
}

void CLaunchFileDialogAction::Disconnect()
{
    m_filePathString = nullptr;
    m_fileNameString = nullptr;
    m_resultParam = nullptr;
    m_rootPathIndexParam = nullptr;
}

void CLaunchFileDialogAction::PlaceDialog(GUI::Dialogs::CFileDialog& dialog, int rootIndex,
                                          const char* defaultName) const
{
    // Callers must have a path string; Execute checks for it before calling.
    System::CFilePath path(m_filePathString->GetValue());
    path.Normalize();
    bool useDefaults = true;
    if (!path.IsEmpty() && path.IsAbsolute())
    {
        // An absolute path whose folder is gone is not tried under the roots; it goes on to the
        // defaults.
        if (FolderOfPathExists(path))
        {
            dialog.SetInitialPath(path);
            useDefaults = false;
        }
    }
    else if (!path.IsEmpty())
    {
        System::CFilePath absolute;
        // The selected root gets the first try, then the list in order. With roots /A and /B,
        // index 1 and path sub/x.wav, /B/sub is tested before /A/sub.
        bool completed = IsValidRootIndex(m_rootPaths, rootIndex) &&
                         CompleteUnderRoot(path, RootAt(m_rootPaths, rootIndex), absolute);
        for (auto root = m_rootPaths.begin(); !completed && root != m_rootPaths.end(); ++root)
            completed = CompleteUnderRoot(path, *root, absolute);
        if (completed)
        {
            dialog.SetInitialPath(absolute);
            useDefaults = false;
        }
    }

    if (!useDefaults)
        return;
    // The default path wins over the roots; without one, the selected root is used, or the first
    // if the index is not valid.
    System::CFilePath folder(m_defaultPath);
    if (folder.IsEmpty() && !m_rootPaths.empty())
        folder = RootAt(m_rootPaths, IsValidRootIndex(m_rootPaths, rootIndex) ? rootIndex : 0);
    if (!folder.IsEmpty())
    {
        // The fallback folder is created when missing, so merely opening the dialog can add a
        // folder to the disk.
        if (!System::FileExists(folder))
            System::CreateDirectoryRecursive(folder);
        dialog.SetInitialFolder(folder);
    }
    // An open dialog needs no more than a folder. A save dialog goes on to propose a name if there
    // is one.
    if (m_openDialog || (path.IsEmpty() && Core::CCharString(defaultName).IsEmpty()))
        return;
    const std::unique_ptr<char[]> fileName(path.GetFileName());
    System::CFilePath proposed(folder);
    // The name from the current path comes before the default name: /gone/take.wav with the
    // default folder /Out is proposed as /Out/take.wav.
    proposed.AppendComponent(fileName && fileName[0] ? fileName.get() : defaultName);
    proposed.Normalize();
    dialog.SetInitialPath(proposed);
}

void CLaunchFileDialogAction::PublishChoice(const char* chosen)
{
    if (m_filePathString || m_rootPathIndexParam)
    {
        System::CFilePath path(chosen);
        path.Normalize();
        Core::CCharString published(path.GetString());
        const int index = DataModel::Objects::FindStringInList(m_rootPaths, published);
        // The index is written before the path string, so whatever reacts to the new path already
        // finds the index that belongs to it.
        SetInGesture(m_rootPathIndexParam, index);
        if (m_filePathString)
            m_filePathString->SetValue(published);
    }
    if (m_fileNameString)
    {
        const std::unique_ptr<char[]> name(System::CFilePath(chosen).GetFileNameWithoutExtension());
        m_fileNameString->SetValue(name ? name.get() : "");
    }
}

void CLaunchFileDialogAction::Execute()
{
    const std::unique_ptr<GUI::Dialogs::CFileDialog> dialog(CreateDialog());
    // Set both ways: the dialog's own default would otherwise win when off.
    dialog->SetTreatPackagesAsDirectories(m_openBundles);

    // -1 means no selected root and fails IsValidRootIndex. With two roots, 1.7 gives 1, while 2.0
    // and NaN leave -1.
    int rootIndex = -1;
    if (m_rootPathIndexParam)
    {
        // Compared as a double first: a NaN or huge value must not reach the
        // integer conversion.
        const double value = m_rootPathIndexParam->GetValue();
        if (value >= 0 && value < static_cast<double>(m_rootPaths.size()))
            rootIndex = static_cast<int>(value);
    }
    const Core::CCharString defaultName(m_fileNameString ? m_fileNameString->GetValue() : nullptr);
    // Without a path string the dialog isn't placed at all, and the default path and roots go
    // unused here.
    if (m_filePathString)
        PlaceDialog(*dialog, rootIndex, defaultName);

    dialog->SetFileFilter(m_fileTypes, m_fileTypes);
    dialog->SetTitle(m_title);

    char* chosen = nullptr;
    const bool ok = dialog->SelectFile(nullptr, &chosen) && chosen;
    // The returned buffer is owned from here on whatever the outcome, so it is also freed when the
    // selection failed.
    const std::unique_ptr<char[]> owned(chosen);
    if (ok)
        PublishChoice(chosen);
    // Written last, so that whatever reacts to the result finds the strings already updated. A
    // cancelled dialog writes 0 and leaves them unchanged.
    SetInGesture(m_resultParam, ok ? 1.0 : 0.0);
}

void CLaunchFileOpenDialogAction::Execute()
{
    // Set before the base method runs, because PlaceDialog reads it to stop after choosing a
    // folder.
    m_openDialog = true;
    CLaunchFileDialogAction::Execute();
}

GUI::Dialogs::CFileDialog* CLaunchFileOpenDialogAction::CreateDialog()
{
    return new GUI::Dialogs::CFileOpenDialog;
}

bool CLaunchFileSaveDialogAction::Connect(IAppModelConnect& model)
{
    // CreateDialog uses this extension, so it has to be derived before the first Execute; Connect
    // is where that happens.
    m_defaultExtension = GUIActions::GetDefaultExtension(m_fileTypes);
    return CLaunchFileDialogAction::Connect(model);
}

GUI::Dialogs::CFileDialog* CLaunchFileSaveDialogAction::CreateDialog()
{
    auto* dialog = new GUI::Dialogs::CFileSaveDialog;
    if (!m_defaultExtension.IsEmpty())
        dialog->SetDefaultExtension(m_defaultExtension);
    return dialog;
}

ICustomAction* CLaunchFileDialogActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* fileTypes = attributes.GetValue("file_types");
    CLaunchFileDialogAction* action =
        CreateDialogAction(attributes.GetValue("file_path_string_id"), fileTypes ? fileTypes : "*");
    // Bundles open as folders unless the attribute explicitly says false, so leaving it out means
    // true.
    action->SetOpenBundles(!Containers::IsAttributeFalse(attributes, "open_bundles"));
    action->SetFileNameStringId(attributes.GetValue("file_name_string_id"));
    action->SetTitle(attributes.GetValue("title"));
    action->SetResultParamId(attributes.GetValue("result_param_id"));
    action->SetRootPathIndexParamId(attributes.GetValue("root_path_index_param_id"));
    action->SetDefaultPath(attributes.GetValue("default_path"));
    action->SetRootPaths(attributes.GetValue("root_path"));
    return action;
}

} // namespace Orrin::AppEngine::GUIActions
