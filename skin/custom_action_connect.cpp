/*
 * Swaps a log into the action, connects the action to the model and puts the earlier log back,
 * whether or not Connect succeeded.
 */
#include "skin/custom_action_connect.h"

#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

CCustomActionConnect::CCustomActionConnect(CSkinModelFactory& factory, ICustomAction& action)
    : m_model(factory), m_factory(&factory), m_action(action)
{
}

bool CCustomActionConnect::Execute()
{
    Core::IMessageLog* previous = m_action.SetLog(m_factory != nullptr ? m_factory->GetLog() : nullptr);
    // Cleared before Connect, so any later Execute passes a null log.
    m_factory = nullptr;
    const bool result = m_action.Connect(m_model);
    m_action.SetLog(previous);
    return result;
}

} // namespace Orrin::AppEngine
