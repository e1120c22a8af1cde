/*
 * Builds an action's info from its texts and an optional icon, leaving the icon's deletion to the
 * ownership holder.
 */
#include "datamodel/objects/action_info.h"

namespace Orrin::DataModel::Objects {

CActionInfo::CActionInfo(const char* name, const char* description, const Graphics::I2DGraphics* icon,
                         bool iconOwned)
    : CObjectInfo(name, description), m_icon(icon, iconOwned)
{
}

void CActionInfo::SetIcon(const Graphics::I2DGraphics* icon, bool owned)
{
    m_icon.Set(icon, owned);
}

} // namespace Orrin::DataModel::Objects
