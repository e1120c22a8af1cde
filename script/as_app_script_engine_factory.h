// CASAppScriptEngineFactory: makes skin script engines (CASAppScriptEngine).
// It has no state; one instance serves every skin model.
#pragma once

#include "script/app_script_engine_factory.h"

namespace Orrin::AppEngineAngelScript {

class CASAppScriptEngineFactory : public AppEngine::IAppScriptEngineFactory
{
public:
    // A set-up engine with the keyboard and mouse API ("Orn::GUI") and no
    // message listener; null when it cannot be set up.
    AppEngine::IAppScriptEngine* CreateScriptEngine(const AppEngine::SScriptOptions* options) override;
};

} // namespace Orrin::AppEngineAngelScript
