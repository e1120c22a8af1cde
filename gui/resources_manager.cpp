/*
 * Serves graphic resources straight from m_graphics and named cursors through a map of clones.
 * Cursor lookups and both release calls hold m_cursorLock; ClearCursors takes no lock itself and
 * relies on its caller for it.
 */
#include "gui/resources_manager.h"

#include "graphics/font_manager.h"
#include "gui/cursor.h"

namespace Orrin::GUI {

namespace {

// The application kit gives cursors by kind, never by name.
id CreateNamedNativeCursor(const char*)
{
    // With nil for every name, GetNamedCursor returns null and the map stays empty.
    return nil;
}

} // namespace

CResourcesManager::~CResourcesManager()
{
    // Runs before the members are destroyed, so the map, the graphics cache and the lock are still
    // usable.
    CResourcesManager::ReleaseResources(true);
}

Graphics::IGraphicResourcesManager* CResourcesManager::GetGraphicResourcesManager()
{
    return &m_graphics;
}

CCursor* CResourcesManager::GetNamedCursor(const char* name)
{
    System::CScopedLock lock(m_cursorLock);
    if (!name || !*name)
        return nullptr;
    if (auto found = m_cursors.find(name); found != m_cursors.end())
        return static_cast<CCursor*>(found->second->Clone());
    id native = CreateNamedNativeCursor(name);
    if (!native)
        return nullptr;
    auto* cursor = new CCursor(native);
    // The map owns this separate clone, so clearing it leaves cursors already handed out intact.
    m_cursors.emplace(name, static_cast<CCursor*>(cursor->Clone()));
    return cursor;
}

void CResourcesManager::ClearCursors()
{
    for (auto& entry : m_cursors)
        delete entry.second;
    m_cursors.clear();
}

void CResourcesManager::ReleaseResources(bool all)
{
    System::CScopedLock lock(m_cursorLock);
    m_graphics.ReleaseResources(all);
    ClearCursors();
}

void CResourcesManager::ReleaseIfOverBudget()
{
    System::CScopedLock lock(m_cursorLock);
    m_graphics.ReleaseIfOverBudget();
    ClearCursors();
}

IResourcesManager& GetResourcesManager()
{
    static CResourcesManager manager;
    return manager;
}

Graphics::CFontManager& GetFontManager()
{
    return Graphics::GetProcessFontManager();
}

} // namespace Orrin::GUI
