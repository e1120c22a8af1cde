#include "script/utf8_script_api.h"

namespace Orrin::AngelScriptEngine {

void RegisterUtf8ScriptAPI(AngelScript::asIScriptEngine* /*engine*/)
{
}

} // namespace Orrin::AngelScriptEngine
