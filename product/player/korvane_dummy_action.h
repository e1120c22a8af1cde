// The scripting tool's editing actions as a packaged plug-in's skin sees
// them: the types exist, so skins written for the tool still parse, but
// their actions connect and do nothing.
#pragma once

#include "datamodel/objects/custom_action_factory.h"

namespace PluginsFilters {

class CKorvaneDummyActionFactory : public Orrin::AppEngine::CBaseCustomActionFactory
{
public:
    Orrin::AppEngine::ICustomActionFactory* Clone() const override;
    // Whatever the attributes: a new action without a log.
    Orrin::AppEngine::ICustomAction* CreateAction(
        const Orrin::Containers::IConstNamedAttributes& attributes) override;
};

class CKorvaneDummyAction : public Orrin::AppEngine::CBaseCustomAction
{
public:
    void Execute() override {}
    bool Connect(Orrin::AppEngine::IAppModelConnect&) override { return true; }
    void Disconnect() override {}
};

} // namespace PluginsFilters
