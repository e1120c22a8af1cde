// "DisplayFolderSelectDialog": lets the user choose a folder and writes it
// into a string, relative to the first root folder that holds it. The dialog
// opens at the string's folder (a relative one completed with the first root
// folder under which it exists).
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::AppEngine::GUIActions {

class CLaunchFolderSelectDialogAction : public CBaseCustomAction
{
public:
    // The root folders' text is normalized as a path, then split at ";".
    CLaunchFolderSelectDialogAction(const char* filePathStringId, const char* rootPaths);

    void Execute() override;
    // True when the string was found or none was named.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override { m_filePathString = nullptr; }

private:
    Core::CCharString m_filePathStringId;
    DataModel::Objects::CStringList m_rootPaths;
    DataModel::ICaptureString* m_filePathString = nullptr;
};

class CLaunchFolderSelectDialogActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CLaunchFolderSelectDialogActionFactory; }
    // Never null.
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::GUIActions
