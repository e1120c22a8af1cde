// The GUI's resources: the graphic resources cache, cursors by name and the
// font manager. One CResourcesManager serves the whole process; each skin
// works through a CResourcesManagerProxy over it.
#pragma once

#include <string>

#include <boost/unordered_map.hpp>

#include "core/system/critical_section.h"
#include "graphics/graphic_resources_manager.h"

namespace Orrin::Graphics {
class CFontManager;
}

namespace Orrin::GUI {

class CCursor;

class IResourcesManager
{
public:
    virtual ~IResourcesManager() = default;
    virtual Graphics::IGraphicResourcesManager* GetGraphicResourcesManager() = 0;
    // A new cursor owned by the caller, or null.
    virtual CCursor* GetNamedCursor(const char* name) = 0;
    virtual void ReleaseResources(bool all) = 0;
    virtual void ReleaseIfOverBudget() = 0;
};

class CResourcesManager : public IResourcesManager
{
public:
    CResourcesManager() = default;
    CResourcesManager(const CResourcesManager&) = delete;
    CResourcesManager& operator=(const CResourcesManager&) = delete;
    ~CResourcesManager() override;

    Graphics::IGraphicResourcesManager* GetGraphicResourcesManager() override;
    // The platform has no cursors by name, so this is null for every name.
    CCursor* GetNamedCursor(const char* name) override;
    // Both also drop every cached cursor.
    void ReleaseResources(bool all) override;
    void ReleaseIfOverBudget() override;

private:
    void ClearCursors();

    boost::unordered_map<std::string, CCursor*> m_cursors;
    Graphics::CGraphicResourcesManager m_graphics;
    System::CCriticalSection m_cursorLock;
};

// The process-wide manager, made by the first call (from any thread) and
// destroyed at process exit.
IResourcesManager& GetResourcesManager();
Graphics::CFontManager& GetFontManager();

} // namespace Orrin::GUI
