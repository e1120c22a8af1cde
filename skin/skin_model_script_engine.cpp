// The skin model's script engine, made on demand by the engine factory.
#include "script/app_script_engine_factory.h"
#include "skin/skin_model.h"

namespace Orrin::AppEngine {

IAppScriptEngineFactory* CSkinModel::SetScriptEngineFactory(IAppScriptEngineFactory* factory)
{
    IAppScriptEngineFactory* previous = m_scriptEngineFactory;
    m_scriptEngineFactory = factory;
    return previous;
}

void CSkinModel::SetScriptOptions(const SScriptOptions* options)
{
    if (!options)
        return;
    m_scriptOptions[0] = options->useJIT;
    m_scriptOptions[1] = options->autoGarbageCollect;
}

IAppScriptEngine* CSkinModel::GetOrCreateScriptEngine()
{
    if (m_scriptEngine)
        return m_scriptEngine;
    if (!m_scriptEngineFactory)
        return nullptr;
    // Its scripts run in the widget's tree the model's queue stands for.
    const SScriptOptions options{m_scriptOptions[0], m_scriptOptions[1], m_invoker};
    m_scriptEngine = m_scriptEngineFactory->CreateScriptEngine(&options);
    if (!m_scriptEngine)
        return nullptr;
    // Disconnected with the model's other objects, deleted by Clear.
    m_disconnects.push_back(m_scriptEngine);
    return m_scriptEngine;
}

void CSkinModel::DeleteScriptEngine()
{
    delete m_scriptEngine;
    m_scriptEngine = nullptr;
}

} // namespace Orrin::AppEngine
