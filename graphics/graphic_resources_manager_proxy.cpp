/*
 * Answers a skin's cache misses from the process-wide cache. A miss in the base class's maps
 * reaches a Load method here, which takes a reference from that cache and, except for alpha masks,
 * returns it inside a new handle.
 */
#include "graphics/graphic_resources_manager_proxy.h"

#include "graphics/shared_bitmap_proxy.h"

namespace Orrin::Graphics {

namespace {

// Null passes through unwrapped, so a failed load still reads as null to the base class.
ISharedBitmap* Wrap(ISharedBitmap* bitmap)
{
    return bitmap ? new CSharedBitmapProxy(bitmap) : nullptr;
}

} // namespace

CGraphicResourcesManagerProxy::CGraphicResourcesManagerProxy(IGraphicResourcesManager* processManager)
    : m_processManager(processManager)
{
}

// The proxy's own lock is always taken before the process-wide one (a lookup
// holds its lock while it asks the process-wide cache), never the other way:
// each release below takes them in that order, one after the other.
CGraphicResourcesManagerProxy::~CGraphicResourcesManagerProxy()
{
    // Handles go first, because a shared bitmap is not idle while one of them holds it and the
    // sweep below would skip it.
    CGraphicResourcesManagerBase::ReleaseResources(true);
    m_processManager->ReleaseResources(false);
}

// `all` reaches only this skin's entries; other skins may still hold the shared ones.
void CGraphicResourcesManagerProxy::ReleaseResources(bool all)
{
    CGraphicResourcesManagerBase::ReleaseResources(all);
    m_processManager->ReleaseResources(false);
}

void CGraphicResourcesManagerProxy::ReleaseIfOverBudget()
{
    // The budget decides only about the proxy's own entries; the process-wide sweep follows either
    // way.
    CGraphicResourcesManagerBase::ReleaseIfOverBudget();
    m_processManager->ReleaseResources(false);
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadMaskBitmap(const char* path, double scale)
{
    return Wrap(m_processManager->GetMaskBitmap(path, scale));
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadAlphaMaskBitmap(const char* path, double scale)
{
    return m_processManager->GetAlphaMaskBitmap(path, scale);
}

ISharedBitmap* CGraphicResourcesManagerProxy::LoadImageBitmap(const char* path, double scale,
                                                               bool* hasTransparency)
{
    return Wrap(m_processManager->GetImageBitmap(path, hasTransparency, scale));
}

// The process-wide getter does not report a missing mask, so the flag is cleared and the result
// counts as cacheable.
ISharedBitmap* CGraphicResourcesManagerProxy::LoadMaskedImageBitmap(const char* path, const char* maskPath,
                                                                     bool* maskMissing, bool* hasTransparency,
                                                                     double scale)
{
    *maskMissing = false;
    return Wrap(m_processManager->GetMaskedImageBitmap(path, maskPath, hasTransparency, scale));
}

ISharedBitmap* CGraphicResourcesManagerProxy::FindCachedBitmap(const char* key, bool mask, double scale)
{
    return Wrap(m_processManager->GetCachedBitmap(key, mask, scale));
}

} // namespace Orrin::Graphics
