// The link step of one factory-made action: it connects with the factory's
// log attached for that call only. Linked again (its objects came back) it
// says nothing.
#pragma once

#include "core/command.h"
#include "datamodel/objects/custom_action.h"
#include "datamodel/wrappers/connect_command.h"
#include "skin/link_app_model.h"

namespace Orrin::AppEngine {

class CSkinModelFactory;

class CCustomActionConnect : public ILinkCommand
{
public:
    // Nothing is owned: the action belongs to its wrapper.
    CCustomActionConnect(CSkinModelFactory& factory, ICustomAction& action);

    // The action's Connect result.
    bool Execute() override;
    const void* GetLinkTarget() const override { return &m_action; }
    void Unlink() override { m_action.Disconnect(); }

private:
    CLinkAppModel m_model;
    // Its log is the first connection's; it may be gone by the next.
    CSkinModelFactory* m_factory;
    ICustomAction& m_action;
};

} // namespace Orrin::AppEngine
