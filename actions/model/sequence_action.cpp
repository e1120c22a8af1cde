#include "actions/model/sequence_action.h"

#include <cstring>
#include <memory>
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
    // An action of the list may end this sequence (its item), cut its links
    // (an item it names going) or end actions after it. Each is watched from
    // the start; a step runs the action linked now, or, while the sequence
    // is cut, the one it started with if that is still there.
    const Core::CLifeline::CWatch self(m_lifeline);
    const std::vector<DataModel::Objects::IConstAction*> started = m_actions;
    std::vector<std::unique_ptr<Core::CLifeline::CWatch>> watches(started.size());
    for (std::size_t i = 0; i < started.size(); ++i)
        if (started[i] != nullptr)
            if (Core::CLifeline* line = started[i]->GetRunningChangedEvent().GetLifeline())
                watches[i] = std::make_unique<Core::CLifeline::CWatch>(*line);
    for (std::size_t i = 0; i < started.size(); ++i)
    {
        DataModel::Objects::IConstAction* action = i < m_actions.size() ? m_actions[i] : nullptr;
        if (action == nullptr && m_actions.empty() && watches[i] != nullptr && !watches[i]->IsGone())
            action = started[i];
        if (action != nullptr)
            action->Execute();
        if (self.IsGone())
            return;
    }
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
