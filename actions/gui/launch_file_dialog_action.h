// "DisplayFileOpenDialog" and "DisplayFileSaveDialog": skin actions that let
// the user choose a file and write the choice into model values: the path
// (relative to the first root folder that holds it, absolute otherwise), the
// index of that root folder, the file name without extension and whether a
// file was chosen at all.
//
// The dialog opens where the path string points when that folder exists
// (a relative path is completed with the preferred root folder, then the
// others); otherwise in the default folder, or the preferred root folder,
// which is created when it is missing. Without a path string the dialog
// opens wherever the platform puts it.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::GUI::Dialogs {
class CFileDialog;
}

namespace Orrin::AppEngine::GUIActions {

class CLaunchFileDialogAction : public CBaseCustomAction
{
public:
    CLaunchFileDialogAction(const char* filePathStringId, const char* fileTypes);

    void Execute() override;
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    void SetOpenBundles(bool openBundles) { m_openBundles = openBundles; }
    void SetTitle(const char* title) { m_title = title; }
    // The whole text is normalized as a path, then split at ";".
    void SetRootPaths(const char* rootPaths);
    // Normalized.
    void SetDefaultPath(const char* path);
    void SetFileNameStringId(const char* id) { m_fileNameStringId = id; }
    void SetResultParamId(const char* id) { m_resultParamId = id; }
    void SetRootPathIndexParamId(const char* id) { m_rootPathIndexParamId = id; }

protected:
    // A new dialog of the action's kind, deleted by the caller.
    virtual GUI::Dialogs::CFileDialog* CreateDialog() = 0;

    bool m_openBundles = true;
    Core::CCharString m_title;
    DataModel::Objects::CStringList m_rootPaths;
    Core::CCharString m_defaultPath;
    Core::CCharString m_fileNameStringId;
    Core::CCharString m_resultParamId;
    Core::CCharString m_rootPathIndexParamId;
    Core::CCharString m_filePathStringId;
    Core::CCharString m_fileTypes;
    DataModel::ICaptureString* m_filePathString = nullptr;
    DataModel::ICaptureString* m_fileNameString = nullptr;
    DataModel::ICaptureParam* m_resultParam = nullptr;
    DataModel::ICaptureParam* m_rootPathIndexParam = nullptr;
    bool m_openDialog = false;

private:
    // Where the dialog opens (steps on the path string and the defaults).
    void PlaceDialog(GUI::Dialogs::CFileDialog& dialog, int rootIndex, const char* defaultName) const;
    void PublishChoice(const char* chosen);
};

class CLaunchFileOpenDialogAction : public CLaunchFileDialogAction
{
public:
    using CLaunchFileDialogAction::CLaunchFileDialogAction;
    void Execute() override;

protected:
    GUI::Dialogs::CFileDialog* CreateDialog() override;
};

class CLaunchFileSaveDialogAction : public CLaunchFileDialogAction
{
public:
    using CLaunchFileDialogAction::CLaunchFileDialogAction;
    // Also takes the default extension from the file types.
    bool Connect(IAppModelConnect& model) override;

    const char* GetDefaultExtension() const { return m_defaultExtension; }

protected:
    GUI::Dialogs::CFileDialog* CreateDialog() override;

private:
    Core::CCharString m_defaultExtension;
};

// The first pattern of a ";" list with every "*." removed: "*.wav;*.aif"
// gives "wav".
Core::CCharString GetDefaultExtension(const char* fileTypes);

class CLaunchFileDialogActionFactory : public CBaseCustomActionFactory
{
public:
    // Never null.
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;

protected:
    virtual CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId, const char* fileTypes) = 0;
};

class CLaunchFileOpenDialogActionFactory : public CLaunchFileDialogActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchFileOpenDialogActionFactory; }

protected:
    CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId, const char* fileTypes) override
    {
        return new CLaunchFileOpenDialogAction(filePathStringId, fileTypes);
    }
};

class CLaunchFileSaveDialogActionFactory : public CLaunchFileDialogActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchFileSaveDialogActionFactory; }

protected:
    CLaunchFileDialogAction* CreateDialogAction(const char* filePathStringId, const char* fileTypes) override
    {
        return new CLaunchFileSaveDialogAction(filePathStringId, fileTypes);
    }
};

} // namespace Orrin::AppEngine::GUIActions
