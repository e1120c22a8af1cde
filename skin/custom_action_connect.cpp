#include "skin/custom_action_connect.h"

#include "skin/link_app_model.h"
#include "skin/skin_model_factory.h"

namespace Orrin::AppEngine {

bool CCustomActionConnect::Execute()
{
    Core::IMessageLog* previous = m_action.SetLog(m_factory.GetLog());
    CLinkAppModel model(m_factory);
    const bool result = m_action.Connect(model);
    m_action.SetLog(previous);
    return result;
}

} // namespace Orrin::AppEngine
