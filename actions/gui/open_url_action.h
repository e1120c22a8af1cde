// "OpenUrl": a skin action that hands a URL or a file to the system, with the
// application its attributes name or the default one. A model string may
// stand in for either text at each run; a relative path is completed with
// the first root folder under which it exists, a preferred root (a model
// parameter's value) tried first. What the system makes of it is not
// reported.
#pragma once

#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/custom_action_factory.h"
#include "datamodel/objects/string_list.h"

namespace Orrin::AppEngine::GUIActions {

class COpenURLAction : public CBaseCustomAction
{
public:
    COpenURLAction(const char* url, const char* application, const char* urlStringId, const char* applicationStringId,
                   const char* rootPathIndexId, DataModel::Objects::CStringList rootPaths);

    void Execute() override;
    // Always true: every bound object is optional.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override;

private:
    Core::CCharString m_url;
    Core::CCharString m_application;
    Core::CCharString m_urlStringId;
    Core::CCharString m_applicationStringId;
    Core::CCharString m_rootPathIndexId;
    DataModel::Objects::CStringList m_rootPaths;
    const DataModel::IConstCaptureString* m_urlString = nullptr;
    const DataModel::IConstCaptureString* m_applicationString = nullptr;
    const DataModel::IConstCaptureParam* m_rootPathIndex = nullptr;
};

class COpenURLActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new COpenURLActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override;
};

// The "root_path" attribute: the whole text normalized as a path, then split
// at ";" into normalized, non-empty folders.
DataModel::Objects::CStringList ReadRootPaths(const Containers::IConstNamedAttributes& attributes);

} // namespace Orrin::AppEngine::GUIActions
