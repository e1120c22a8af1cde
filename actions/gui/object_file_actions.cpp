/*
 * Loads a model object from a file or saves it to one, either directly or after a file dialog. The
 * factories build an action from skin attributes, Connect finds its model objects, and TakeRunPath
 * settles the path for each Execute. The dialog actions wrap a load or save action: they pass it
 * the chosen file and run it, so both ways share the same path rules. The chosen-file flag links
 * the two, set by SetFilePath and used up by the next TakeRunPath.
 */
#include "actions/gui/object_file_actions.h"

#include <memory>

#include "actions/gui/launch_file_dialog_action.h"
#include "core/containers/named_attribute_functions.h"
#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/system/standard_folders.h"
#include "core/system/message_box.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "gui/macos/dialogs/file_dialog.h"

namespace Orrin::AppEngine::GUIActions {

namespace {

Core::CCharString NormalizedPath(const char* text)
{
    System::CFilePath path(text);
    path.Normalize();
    return Core::CCharString(path.GetString());
}

// The attributes the load and save actions share; the context attribute is
// the kind's own.
template <typename Action>
Action* MakeFileAction(const Containers::IConstNamedAttributes& attributes, const char* contextName)
{
    auto* action = new Action(attributes.GetValue("applicative_type"), attributes.GetValue(contextName));
    action->SetIdentifiers(attributes.GetValue("object_id"), attributes.GetValue("file_path_string_id"),
                           attributes.GetValue("root_path_index_param_id"));
    // Set as the default, not as a chosen file, so a connected path string still takes precedence
    // over it.
    action->SetDefaultFilePath(attributes.GetValue("file_path"));
    action->SetRootPaths(attributes.GetValue("root_path"));
    return action;
}

template <typename Dialog>
Dialog* ConfigureDialogAction(Dialog* action, const Containers::IConstNamedAttributes& attributes)
{
    action->SetOpenBundles(!Containers::IsAttributeFalse(attributes, "open_bundles"));
    action->SetTitle(attributes.GetValue("title"));
    action->SetDefaultPath(attributes.GetValue("default_path"));
    action->SetResultParamId(attributes.GetValue("result_param_id"));
    return action;
}

const char* FileTypes(const Containers::IConstNamedAttributes& attributes)
{
    const char* types = attributes.GetValue("file_types");
    // Only a null value falls back to "*"; an empty one is passed on as it is.
    return types ? types : "*";
}

} // namespace

void CObjectFileActionBase::SetDefaultFilePath(const char* path)
{
    m_filePath = NormalizedPath(path);
}

void CObjectFileActionBase::SetFilePath(const char* path)
{
    m_filePath = NormalizedPath(path);
    // Makes the next run take this path instead of the path string's. The path itself stays, so
    // without a path string later runs use it too.
    m_fileChosen = true;
}

void CObjectFileActionBase::SetRootPaths(const char* rootPaths)
{
    // Splitting appends, so a second call would otherwise add to the earlier roots.
    m_rootPaths.clear();
    DataModel::Objects::AppendSplitString(m_rootPaths, NormalizedPath(rootPaths), ';');
}

void CObjectFileActionBase::SetIdentifiers(const char* objectId, const char* filePathStringId,
                                           const char* rootPathIndexParamId)
{
    m_objectId = objectId;
    m_filePathStringId = filePathStringId;
    m_rootPathIndexParamId = rootPathIndexParamId;
}

bool CObjectFileActionBase::Connect(IAppModelConnect& model)
{
    m_object = FindTypedObject<Runtime::IDynamicObject>(model, m_objectId, m_log);
    // Each lookup below runs even when an earlier one failed, and one failure makes the result
    // false. Ids left empty are optional and do not count; the object is required.
    bool found = m_object != nullptr;
    m_filePathString = nullptr;
    if (!m_filePathStringId.IsEmpty())
    {
        m_filePathString = FindTypedObject<DataModel::IConstCaptureString>(model, m_filePathStringId, m_log, "object");
        found = found && m_filePathString;
    }
    m_rootPathIndexParam = nullptr;
    if (!m_rootPathIndexParamId.IsEmpty())
    {
        m_rootPathIndexParam = FindTypedObject<DataModel::IConstCaptureParam>(model, m_rootPathIndexParamId, m_log);
        found = found && m_rootPathIndexParam;
    }
    return found;
}

void CObjectFileActionBase::Disconnect()
{
    m_object = nullptr;
    m_filePathString = nullptr;
    m_rootPathIndexParam = nullptr;
}

// The path comes from the file just chosen, else from the connected path string, else from the
// default. A relative one is completed with a root folder or, failing that, with the documents
// folder. An empty result means there is no usable path.
Core::CCharString CObjectFileActionBase::TakeRunPath(bool mustExist)
{
    const bool useString = m_filePathString && !m_fileChosen;
    // Used up by this run, so the next one follows the path string again.
    m_fileChosen = false;
    Core::CCharString path = NormalizedPath(useString ? m_filePathString->GetValue() : m_filePath.GetString());
    int preferred = -1;
    if (m_rootPathIndexParam)
    {
        // Compared as a double first: NaN and huge values stay -1.
        const double value = m_rootPathIndexParam->GetValue();
        // With three roots, 1.7 selects root 1 and 2.0 root 2, while 3.0 and -0.5 leave no
        // preference.
        if (value >= 0 && value < static_cast<double>(m_rootPaths.size()))
            preferred = static_cast<int>(value);
    }
    if (!m_rootPaths.empty())
        DataModel::Objects::FindExistingPathInList(m_rootPaths, path, mustExist, preferred);
    System::CFilePath full(path.GetString());
    // An empty path is returned here, so it does not turn into the documents folder itself.
    if (full.IsEmpty() || full.IsAbsolute())
        return path;
    // A remembered name alone: the host's working directory is no place the
    // user knows of.
    char* documents = nullptr;
    System::GetUserDocumentsDirectory(&documents);
    const std::unique_ptr<char[]> owned(documents);
    if (!documents || !full.MakeAbsolute(documents))
        return Core::CCharString();
    full.Normalize();
    return Core::CCharString(full.GetString());
}

CLoadObjectAction::CLoadObjectAction(const char* applicativeType, const char* context)
    : m_loader(applicativeType, context)
{
}

bool CLoadObjectAction::Connect(IAppModelConnect& model)
{
    const bool found = CObjectFileActionBase::Connect(model);
    // Handed over even when null, so the loader does not keep an object from an earlier connect.
    m_loader.SetObject(m_object);
    // Not part of the result: a model without "alive" still connects.
    m_loader.SetAliveParam(FindTypedObject<DataModel::ICaptureParam>(model, "alive", m_log, "object"));
    return found;
}

void CLoadObjectAction::Disconnect()
{
    CObjectFileActionBase::Disconnect();
    m_loader.ClearObject();
}

void CLoadObjectAction::Execute()
{
    // A file to load has to exist, so true is passed for the search through the roots.
    const Core::CCharString path = TakeRunPath(true);
    if (!m_loader.LoadFile(path))
        GUI::ShowErrorMessageBox(nullptr, "Could not load data from file.", "Load File Error");
}

CSaveObjectAction::CSaveObjectAction(const char* applicativeType, const char* context)
    : m_applicativeType(applicativeType), m_context(context)
{
}

void CSaveObjectAction::Execute()
{
    // Taken before the object is checked, so a chosen file is used up even when there is nothing
    // to save. False is passed since the target may be a new file.
    const Core::CCharString path = TakeRunPath(false);
    if (!m_object)
        return;
    // A save that fails must not pass for done: the user would lose the work
    // believing it kept.
    if (!SaveObjectToFile(*m_object, path, m_applicativeType, m_context))
        GUI::ShowErrorMessageBox(nullptr, "Could not save data to file.", "Save File Error");
}

CLaunchObjectFileDialogAction::CLaunchObjectFileDialogAction(CObjectFileActionBase* embedded, const char* fileTypes)
    : m_embedded(embedded), m_fileTypes(fileTypes)
{
}

Core::IMessageLog* CLaunchObjectFileDialogAction::SetLog(Core::IMessageLog* log)
{
    // The embedded action does its own lookups in Connect and passes its own log to them.
    m_embedded->SetLog(log);
    return CBaseCustomAction::SetLog(log);
}

void CLaunchObjectFileDialogAction::SetDefaultPath(const char* path)
{
    m_defaultPath = NormalizedPath(path);
}

bool CLaunchObjectFileDialogAction::Connect(IAppModelConnect& model)
{
    bool found = m_embedded->Connect(model);
    m_resultParam = nullptr;
    if (!m_resultParamId.IsEmpty())
    {
        m_resultParam = FindTypedObject<DataModel::ICaptureParam>(model, m_resultParamId, m_log);
        found = found && m_resultParam;
    }
    return found;
}

void CLaunchObjectFileDialogAction::Disconnect()
{
    m_embedded->Disconnect();
    m_resultParam = nullptr;
}

void CLaunchObjectFileDialogAction::Execute()
{
    const std::unique_ptr<GUI::Dialogs::CFileDialog> dialog(CreateDialog());
    dialog->SetTreatPackagesAsDirectories(m_openBundles);
    if (!m_defaultPath.IsEmpty())
    {
        // Created before it is set, so the dialog has a folder to open in.
        if (!System::FileExists(m_defaultPath))
            System::CreateDirectoryRecursive(m_defaultPath);
        dialog->SetInitialFolder(m_defaultPath);
    }
    dialog->SetTitle(m_title);
    dialog->SetFileFilter(m_fileTypes, m_fileTypes);

    char* chosen = nullptr;
    const bool ok = dialog->SelectFile(nullptr, &chosen) && chosen;
    const std::unique_ptr<char[]> owned(chosen);
    if (ok)
    {
        // SetFilePath must come first: it marks the file as chosen, so the run does not read the
        // path string.
        m_embedded->SetFilePath(chosen);
        m_embedded->Execute();
    }
    // Tells whether a file was chosen, not whether it was loaded or saved; it is written after the
    // embedded run.
    if (m_resultParam)
        m_resultParam->SetValue(ok ? 1.0 : 0.0);
}

GUI::Dialogs::CFileDialog* CLaunchObjectLoadDialogAction::CreateDialog()
{
    return new GUI::Dialogs::CFileOpenDialog;
}

bool CLaunchObjectSaveDialogAction::Connect(IAppModelConnect& model)
{
    // Worked out on connecting, before a dialog is created, as CreateDialog reads it.
    m_defaultExtension = GetDefaultExtension(m_fileTypes);
    return CLaunchObjectFileDialogAction::Connect(model);
}

GUI::Dialogs::CFileDialog* CLaunchObjectSaveDialogAction::CreateDialog()
{
    auto* dialog = new GUI::Dialogs::CFileSaveDialog;
    if (!m_defaultExtension.IsEmpty())
        dialog->SetDefaultExtension(m_defaultExtension);
    return dialog;
}

CLoadObjectAction* CLoadObjectActionFactory::CreateTypedAction(const Containers::IConstNamedAttributes& attributes)
{
    return MakeFileAction<CLoadObjectAction>(attributes, "load_context");
}

CSaveObjectAction* CSaveObjectActionFactory::CreateTypedAction(const Containers::IConstNamedAttributes& attributes)
{
    return MakeFileAction<CSaveObjectAction>(attributes, "save_context");
}

CLaunchObjectLoadDialogAction* CLaunchObjectLoadDialogActionFactory::CreateTypedAction(
    const Containers::IConstNamedAttributes& attributes)
{
    // The inner action reads the same attributes as a plain load action; those of the dialog go to
    // the outer one.
    auto* embedded = MakeFileAction<CLoadObjectAction>(attributes, "load_context");
    return ConfigureDialogAction(new CLaunchObjectLoadDialogAction(embedded, FileTypes(attributes)), attributes);
}

CLaunchObjectSaveDialogAction* CLaunchObjectSaveDialogActionFactory::CreateTypedAction(
    const Containers::IConstNamedAttributes& attributes)
{
    auto* embedded = MakeFileAction<CSaveObjectAction>(attributes, "save_context");
    return ConfigureDialogAction(new CLaunchObjectSaveDialogAction(embedded, FileTypes(attributes)), attributes);
}

} // namespace Orrin::AppEngine::GUIActions
