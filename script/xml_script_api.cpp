#include "script/xml_script_api.h"

namespace Orrin::AngelScriptEngine {

void RegisterXmlScriptAPI(AngelScript::asIScriptEngine* /*engine*/)
{
}

} // namespace Orrin::AngelScriptEngine
