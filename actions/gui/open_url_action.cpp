/*
 * Opens a URL or file, an application, or one with the other, through System::OpenFile. Values
 * come from the skin's attributes, and model strings bound by Connect replace them at each run.
 * When root folders are given, Execute treats the URL as a file path and looks for it under them,
 * starting from the index held by a model parameter. ReadRootPaths also serves the "OpenDirectory"
 * factory.
 */
#include "actions/gui/open_url_action.h"

#include <cmath>
#include <utility>

#include "core/files/file_path.h"
#include "core/system/open_file.h"
#include "core/text/string_functions.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_gui_action_creators.h"

namespace Orrin::AppEngine::GUIActions {

namespace {

ICustomActionFactory* CreateOpenURLActionFactory()
{
    return new COpenURLActionFactory;
}

[[maybe_unused]] const bool g_installed = SetBuiltInGUIActionCreator("OpenUrl", &CreateOpenURLActionFactory);

// Turns a missing attribute into "", which the action takes as "not given": Bind skips an empty
// identifier, and Execute tests for empty text.
const char* Attribute(const Containers::IConstNamedAttributes& attributes, const char* name)
{
    const char* value = attributes.GetValue(name);
    return value ? value : "";
}

// An empty identifier binds nothing and reports nothing.
template <typename Interface>
const Interface* Bind(IAppModelConnect& model, const Core::CCharString& identifier, Core::IMessageLog* log)
{
    if (identifier.IsEmpty())
        return nullptr;
    return FindTypedObject<Interface>(model, identifier.GetString(), log);
}

// The preferred root: the parameter's value cut to an integer; -1 without
// one or for a value no index can take.
int PreferredRoot(const DataModel::IConstCaptureParam* parameter)
{
    if (!parameter)
        return -1;
    // Cutting goes toward zero: 2.9 gives 2, and -0.5 gives 0 rather than -1.
    const double value = std::trunc(parameter->GetValue());
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. The
    // upper bound keeps the cast below within the range of int.
    if (!(value >= 0.0 && value < 1e9))
        return -1;
    return static_cast<int>(value);
}

} // namespace

DataModel::Objects::CStringList ReadRootPaths(const Containers::IConstNamedAttributes& attributes)
{
    DataModel::Objects::CStringList roots;
    System::CFilePath text(attributes.GetValue("root_path"));
    if (text.IsEmpty())
        return roots;
    // Normalization runs once over the whole text, before the split, so "/a;/b" is still a single
    // string here and becomes two roots afterwards.
    text.Normalize();
    DataModel::Objects::AppendSplitString(roots, text.GetString(), ';');
    return roots;
}

COpenURLAction::COpenURLAction(const char* url, const char* application, const char* urlStringId,
                               const char* applicationStringId, const char* rootPathIndexId,
                               DataModel::Objects::CStringList rootPaths)
    : m_url(url),
      m_application(application),
      m_urlStringId(urlStringId),
      m_applicationStringId(applicationStringId),
      m_rootPathIndexId(rootPathIndexId),
      m_rootPaths(std::move(rootPaths))
{
}

bool COpenURLAction::Connect(IAppModelConnect& model)
{
    // Each binding is optional. One that is not found leaves a null pointer, which Execute and
    // PreferredRoot test for, so the connection succeeds regardless.
    m_urlString = Bind<DataModel::IConstCaptureString>(model, m_urlStringId, m_log);
    m_applicationString = Bind<DataModel::IConstCaptureString>(model, m_applicationStringId, m_log);
    m_rootPathIndex = Bind<DataModel::IConstCaptureParam>(model, m_rootPathIndexId, m_log);
    return true;
}

void COpenURLAction::Disconnect()
{
    // The strings and the parameter belong to the model, so the pointers are dropped without
    // deleting anything. The texts last copied by Execute stay for later runs.
    m_urlString = nullptr;
    m_applicationString = nullptr;
    m_rootPathIndex = nullptr;
}

void COpenURLAction::Execute()
{
    // A bound string wins even when it is empty: it then blanks the attribute's URL.
    if (m_urlString)
        m_url.Set(m_urlString->GetValue());
    if (m_applicationString)
        m_application.Set(m_applicationString->GetValue());
    // Either one alone is enough to go on, so an application can be opened without a URL.
    if (m_url.IsEmpty() && m_application.IsEmpty())
        return;
    System::CFilePath application(m_application.GetString());
    application.Normalize();
    System::CFilePath url(m_url.GetString());
    // Without roots the URL skips Normalize, which is meant for file paths, so a web address is
    // not rewritten as one.
    if (!DataModel::Objects::IsStringListEmpty(m_rootPaths))
    {
        url.Normalize();
        DataModel::Objects::FindExistingPathInList(m_rootPaths, url, true, PreferredRoot(m_rootPathIndex));
    }
    System::OpenFile(url.GetString(), application.GetString());
}

ICustomAction* COpenURLActionFactory::CreateAction(const Containers::IConstNamedAttributes& attributes)
{
    return new COpenURLAction(Attribute(attributes, "url"), Attribute(attributes, "application"),
                              Attribute(attributes, "url_string_id"), Attribute(attributes, "application_string_id"),
                              Attribute(attributes, "root_path_index_param_id"), ReadRootPaths(attributes));
}

} // namespace Orrin::AppEngine::GUIActions
