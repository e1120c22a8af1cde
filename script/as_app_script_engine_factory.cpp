/*
 * Builds a skin's script engine, initializes it before registering "Orn::GUI", and hands it to the
 * caller, or deletes it and returns null when Initialize fails.
 */
#include "script/as_app_script_engine_factory.h"

#include "script/as_app_script_engine.h"

namespace Orrin::AppEngineAngelScript {

AppEngine::IAppScriptEngine* CASAppScriptEngineFactory::CreateScriptEngine(const AppEngine::SScriptOptions* options)
{
    auto* engine = new CASAppScriptEngine(nullptr);
    if (!engine->Initialize(options))
    {
        delete engine;
        return nullptr;
    }
    engine->RegisterModule("Orn::GUI");
    return engine;
}

} // namespace Orrin::AppEngineAngelScript
