// "LoadObject", "SaveObject", "DisplayObjectLoadDialog" and
// "DisplayObjectSaveDialog": a model object's value through files. The path
// is the file the user chose for the run (a dialog's, a menu's), else the
// string's value, else the "file_path" attribute; a relative path is
// completed with the root folders (the preferred one first), and one that is
// still relative lies in the user's Documents folder: never in the host's
// working directory. Failures are shown to the user in error boxes.
#pragma once

#include <memory>

#include "actions/gui/object_file_loader.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::GUI::Dialogs {
class CFileDialog;
}

namespace Orrin::AppEngine::GUIActions {

// What the load and save actions share: where the file is.
class CObjectFileActionBase : public CBaseCustomAction
{
public:
    // The "file_path" attribute, normalized: used when no file path string is
    // bound.
    void SetDefaultFilePath(const char* path);
    // A file chosen for the action (by a dialog or a menu), normalized: the
    // next run uses it whatever the file path string holds, and it stays the
    // default path after.
    void SetFilePath(const char* path);
    // The whole text is normalized as a path, then split at ";".
    void SetRootPaths(const char* rootPaths);
    void SetIdentifiers(const char* objectId, const char* filePathStringId, const char* rootPathIndexParamId);

    // True when the object and every named value were found.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

protected:
    // The path of this run, normalized, completed with a root folder: one
    // where the file exists, or the preferred one without looking. Empty
    // when a relative path remains and there is no Documents folder. A
    // chosen file is used once.
    Core::CCharString TakeRunPath(bool mustExist);

    Core::CCharString m_filePath;
    bool m_fileChosen = false;
    DataModel::Objects::CStringList m_rootPaths;
    Core::CCharString m_objectId;
    Core::CCharString m_filePathStringId;
    Core::CCharString m_rootPathIndexParamId;
    Runtime::IDynamicObject* m_object = nullptr;
    const DataModel::IConstCaptureString* m_filePathString = nullptr;
    const DataModel::IConstCaptureParam* m_rootPathIndexParam = nullptr;
};

class CLoadObjectAction : public CObjectFileActionBase
{
public:
    CLoadObjectAction(const char* applicativeType, const char* context);

    void Execute() override;
    // Also looks up "alive", whose absence is logged but not counted.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

    CObjectFileLoader& GetLoader() { return m_loader; }

private:
    CObjectFileLoader m_loader;
};

class CSaveObjectAction : public CObjectFileActionBase
{
public:
    CSaveObjectAction(const char* applicativeType, const char* context);

    void Execute() override;

private:
    Core::CCharString m_applicativeType;
    Core::CCharString m_context;
};

// The file dialogs that choose the file, then run their embedded load or
// save with it.
class CLaunchObjectFileDialogAction : public CBaseCustomAction
{
public:
    // Takes the embedded action.
    explicit CLaunchObjectFileDialogAction(CObjectFileActionBase* embedded, const char* fileTypes);

    void Execute() override;
    // The embedded action's result and the result parameter's.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;
    Core::IMessageLog* SetLog(Core::IMessageLog* log) override;

    void SetOpenBundles(bool openBundles) { m_openBundles = openBundles; }
    void SetTitle(const char* title) { m_title = title; }
    // Normalized.
    void SetDefaultPath(const char* path);
    void SetResultParamId(const char* id) { m_resultParamId = id; }

    CObjectFileActionBase& GetEmbeddedAction() { return *m_embedded; }

protected:
    virtual GUI::Dialogs::CFileDialog* CreateDialog() = 0;

    std::unique_ptr<CObjectFileActionBase> m_embedded;
    Core::CCharString m_fileTypes;

private:
    bool m_openBundles = true;
    Core::CCharString m_title;
    Core::CCharString m_defaultPath;
    Core::CCharString m_resultParamId;
    DataModel::ICaptureParam* m_resultParam = nullptr;
};

class CLaunchObjectLoadDialogAction : public CLaunchObjectFileDialogAction
{
public:
    CLaunchObjectLoadDialogAction(CLoadObjectAction* embedded, const char* fileTypes)
        : CLaunchObjectFileDialogAction(embedded, fileTypes)
    {
    }

protected:
    GUI::Dialogs::CFileDialog* CreateDialog() override;
};

class CLaunchObjectSaveDialogAction : public CLaunchObjectFileDialogAction
{
public:
    CLaunchObjectSaveDialogAction(CSaveObjectAction* embedded, const char* fileTypes)
        : CLaunchObjectFileDialogAction(embedded, fileTypes)
    {
    }
    // Also takes the default extension from the file types.
    bool Connect(IAppModelConnect& model) override;

protected:
    GUI::Dialogs::CFileDialog* CreateDialog() override;

private:
    Core::CCharString m_defaultExtension;
};

class CLoadObjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLoadObjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Never null.
    virtual CLoadObjectAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

class CSaveObjectActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CSaveObjectActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Never null.
    virtual CSaveObjectAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

class CLaunchObjectLoadDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchObjectLoadDialogActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Never null.
    virtual CLaunchObjectLoadDialogAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

class CLaunchObjectSaveDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchObjectSaveDialogActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Never null.
    virtual CLaunchObjectSaveDialogAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

} // namespace Orrin::AppEngine::GUIActions
