/*
 * Puts a private graphic cache in front of the shared manager, while cursor requests go straight
 * through. Each release empties the private cache first, then asks the shared manager to release.
 */
#include "gui/resources_manager_proxy.h"

namespace Orrin::GUI {

CResourcesManagerProxy::CResourcesManagerProxy(IResourcesManager* processManager)
    : m_processManager(processManager), m_graphics(processManager->GetGraphicResourcesManager())
{
}

CResourcesManagerProxy::~CResourcesManagerProxy()
{
    m_graphics.ReleaseResources(true);
    m_processManager->ReleaseResources(false);
}

Graphics::IGraphicResourcesManager* CResourcesManagerProxy::GetGraphicResourcesManager()
{
    return &m_graphics;
}

CCursor* CResourcesManagerProxy::GetNamedCursor(const char* name)
{
    return m_processManager->GetNamedCursor(name);
}

void CResourcesManagerProxy::ReleaseResources(bool all)
{
    m_graphics.ReleaseResources(all);
    // Passes false even when all is true, because other skins may still use the shared resources.
    m_processManager->ReleaseResources(false);
}

void CResourcesManagerProxy::ReleaseIfOverBudget()
{
    m_graphics.ReleaseIfOverBudget();
    m_processManager->ReleaseResources(false);
}

} // namespace Orrin::GUI
