// "OpenDirectory": a skin action that shows a folder in the system's file
// browser. A model string may stand in for the folder at each run; a relative
// folder is completed with the first root folder under which it exists (an
// absolute one opens as given); a path that is not an existing folder (a
// file, or nothing) opens its parent folder.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::AppEngine::GUIActions {

class COpenDirectoryAction : public CBaseCustomAction
{
public:
    COpenDirectoryAction(const char* folder, const char* urlStringId, DataModel::Objects::CStringList rootPaths);

    void Execute() override;
    // Always true: the string is optional.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override { m_urlString = nullptr; }

    void SetFolder(const char* folder) { m_folder.Set(folder); }

private:
    Core::CCharString m_folder;
    Core::CCharString m_urlStringId;
    DataModel::Objects::CStringList m_rootPaths;
    const DataModel::IConstCaptureString* m_urlString = nullptr;
};

class COpenDirectoryActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new COpenDirectoryActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

} // namespace Orrin::AppEngine::GUIActions
