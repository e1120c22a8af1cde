#include "actions/model/sequence_action.h"

#include <cstring>
#include <string>

#include "core/text/string_functions.h"
#include "datamodel/wrappers/find_typed_object.h"
#include "skin/built_in_action_creators.h"

namespace Orrin::AppEngine::ModelActions {

namespace {

// Most sequences are short: one reservation covers them.
constexpr std::size_t kReservedEntries = 100;

ICustomActionFactory* CreateSequenceActionFactory()
{
    return new CSequenceActionFactory;
}

[[maybe_unused]] const bool g_installed = SetBuiltInActionCreator("Sequence", &CreateSequenceActionFactory);

} // namespace

CSequenceAction::CSequenceAction(const char* identifiers) : m_identifiers(identifiers)
{
}

void CSequenceAction::Execute()
{
    if (m_running)
        return;
    m_running = true;
    // By index: an action of the list may disconnect this one.
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        if (DataModel::Objects::IConstAction* action = m_actions[i])
            action->Execute();
    m_running = false;
}

bool CSequenceAction::Connect(IAppModelConnect& model)
{
    m_actions.clear();
    m_actions.reserve(kReservedEntries);
    bool foundAll = true;
    const char* text = m_identifiers.GetString();
    for (;;)
    {
        const char* end = std::strchr(text, ';');
        const std::string identifier = end ? std::string(text, end) : std::string(text);
        auto* action = FindTypedObject<DataModel::Objects::IConstAction>(model, identifier.c_str(), m_log);
        m_actions.push_back(action);
        foundAll = foundAll && action;
        if (!end)
            break;
        text = end + 1;
    }
    m_actions.shrink_to_fit();
    return foundAll;
}

CSequenceAction* CSequenceActionFactory::CreateTypedAction(const Containers::IConstNamedAttributes& attributes)
{
    const char* identifiers = attributes.GetValue("action_ids");
    if (Core::IsEmptyString(identifiers))
    {
        if (m_log)
            m_log->LogMessage(Core::IMessageLog::kError,
                              "cannot create action: action_ids attribute should be a valid list of actions identifiers",
                              0);
        return nullptr;
    }
    return new CSequenceAction(identifiers);
}

} // namespace Orrin::AppEngine::ModelActions
