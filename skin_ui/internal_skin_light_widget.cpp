/*
 * Attaches to the container once the members are built and detaches while they still exist.
 */
#include "skin_ui/internal_skin_light_widget.h"

namespace Orrin::AppEngine {

CInternalSkinLightWidget::CInternalSkinLightWidget() : m_mouseTarget(CLightWidget::GetMouseTarget())
{
    AttachToContainer();
}

CInternalSkinLightWidget::~CInternalSkinLightWidget()
{
    DetachFromContainer();
}

} // namespace Orrin::AppEngine
