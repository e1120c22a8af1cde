#include "script/as_command.h"

#include "datamodel/objects/model_work.h"

namespace Orrin::AngelScriptEngine {

CASCommand::CASCommand(IASScript* script, bool owned, Core::IMessageLog* listener)
    : m_script(script, owned), m_listener(listener)
{
}

void CASCommand::Execute()
{
    // A script goes on after what it sets off: the model it runs in stays
    // until it has returned.
    if (IASScript* script = m_script.Get())
    {
        const DataModel::CModelWork work(m_modelKey);
        script->Execute(m_listener);
    }
}

void CASCommand::SetScript(IASScript* script, bool owned)
{
    m_script.Set(script, owned);
}

} // namespace Orrin::AngelScriptEngine
