// A skin's resources manager: its own graphic cache over the process-wide
// one, so that releasing a skin's resources frees what only that skin held.
#pragma once

#include "graphics/graphic_resources_manager_proxy.h"
#include "gui/resources_manager.h"

namespace Orrin::GUI {

class CResourcesManagerProxy : public IResourcesManager
{
public:
    // The process-wide manager is not owned and outlives the proxy.
    explicit CResourcesManagerProxy(IResourcesManager* processManager);
    CResourcesManagerProxy(const CResourcesManagerProxy&) = delete;
    CResourcesManagerProxy& operator=(const CResourcesManagerProxy&) = delete;
    ~CResourcesManagerProxy() override;

    Graphics::IGraphicResourcesManager* GetGraphicResourcesManager() override;
    CCursor* GetNamedCursor(const char* name) override;
    void ReleaseResources(bool all) override;
    void ReleaseIfOverBudget() override;

private:
    IResourcesManager* m_processManager;
    Graphics::CGraphicResourcesManagerProxy m_graphics;
};

} // namespace Orrin::GUI
