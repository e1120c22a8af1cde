#include "script/as_command.h"

namespace Orrin::AngelScriptEngine {

CASCommand::CASCommand(IASScript* script, bool owned, Core::IMessageLog* listener)
    : m_script(script, owned), m_listener(listener)
{
}

void CASCommand::Execute()
{
    if (IASScript* script = m_script.Get())
        script->Execute(m_listener);
}

void CASCommand::SetScript(IASScript* script, bool owned)
{
    m_script.Set(script, owned);
}

} // namespace Orrin::AngelScriptEngine
