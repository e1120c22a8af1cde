// "Sequence": a skin action that runs other model actions in the order its
// "action_ids" attribute lists them (identifiers separated by ";", taken as
// written: blanks are part of an identifier and an empty piece names
// nothing). An identifier that is not found leaves a gap; the others still
// run. An asynchronous action in the list is only started.
//
// A sequence that lists itself, directly or through other sequences, would
// run forever: a sequence that is already running ignores a nested run of
// itself, and the rest of the outer run goes on.
//
// What a step runs may change the list: an action whose item goes is passed
// by, and the rest run; a sequence ended by its own run stops there.
#pragma once

#include <vector>

#include "core/system/lifeline.h"
#include "core/text/char_string.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine::ModelActions {

class CSequenceAction : public CBaseCustomAction
{
public:
    explicit CSequenceAction(const char* identifiers);

    void Execute() override;
    // True when every listed identifier names an action.
    bool Connect(IAppModelConnect& model) override;
    void Disconnect() override { m_actions.clear(); }

private:
    Core::CCharString m_identifiers;
    // One slot per listed identifier, null where nothing was found.
    std::vector<DataModel::Objects::IConstAction*> m_actions;
    bool m_running = false;
    Core::CLifeline m_lifeline;
};

class CSequenceActionFactory : public CBaseCustomActionFactory
{
public:
    ICustomActionFactory* Clone() const override { return new CSequenceActionFactory; }
    ICustomAction* CreateAction(const Containers::IConstNamedAttributes& attributes) override
    {
        return CreateTypedAction(attributes);
    }
    // Null, after a message, without "action_ids".
    virtual CSequenceAction* CreateTypedAction(const Containers::IConstNamedAttributes& attributes);
};

} // namespace Orrin::AppEngine::ModelActions
