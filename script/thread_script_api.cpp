#include "script/thread_script_api.h"

namespace Orrin::AngelScriptEngine {

void RegisterThreadScriptAPI(AngelScript::asIScriptEngine* /*engine*/)
{
}

} // namespace Orrin::AngelScriptEngine
