// The link step of one factory-made action: it connects with the factory's
// log attached for that call only.
#pragma once

#include "core/command.h"
#include "datamodel/objects/custom_action.h"

namespace Orrin::AppEngine {

class CSkinModelFactory;

class CCustomActionConnect : public Core::TIReturnCommand<bool>
{
public:
    // Nothing is owned: the action belongs to its wrapper.
    CCustomActionConnect(CSkinModelFactory& factory, ICustomAction& action) : m_factory(factory), m_action(action) {}

    // The action's Connect result.
    bool Execute() override;

private:
    CSkinModelFactory& m_factory;
    ICustomAction& m_action;
};

} // namespace Orrin::AppEngine
