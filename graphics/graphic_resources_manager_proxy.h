// A skin's graphic resources cache, layered over the process-wide one: it
// keeps its own handles on the shared bitmaps, so that releasing a skin's
// resources releases exactly what that skin held, and then lets the
// process-wide cache drop whatever nobody holds any more. SVG documents are
// parsed and kept by the proxy itself.
#pragma once

#include "graphics/graphic_resources_manager_base.h"

namespace Orrin::Graphics {

class CGraphicResourcesManagerProxy : public CGraphicResourcesManagerBase
{
public:
    // The process-wide cache is not owned and outlives the proxy.
    explicit CGraphicResourcesManagerProxy(IGraphicResourcesManager* processManager);
    // Releases the proxy's handles, then what the process-wide cache no
    // longer needs.
    ~CGraphicResourcesManagerProxy() override;

    // Both release the proxy's handles, then the process-wide cache's idle
    // entries; a handle taken by another proxy in between is not idle.
    void ReleaseResources(bool all) override;
    void ReleaseIfOverBudget() override;

protected:
    ISharedBitmap* LoadMaskBitmap(const char* path, double scale) override;
    // Not wrapped: the process-wide entry's reference keeps such a bitmap from
    // ever being idle here, so only a full release frees it.
    ISharedBitmap* LoadAlphaMaskBitmap(const char* path, double scale) override;
    ISharedBitmap* LoadImageBitmap(const char* path, double scale, bool* hasTransparency) override;
    ISharedBitmap* LoadMaskedImageBitmap(const char* path, const char* maskPath, bool* maskMissing,
                                         bool* hasTransparency, double scale) override;
    // Not cached by the proxy.
    ISharedBitmap* FindCachedBitmap(const char* key, bool mask, double scale) override;

private:
    IGraphicResourcesManager* m_processManager;
};

} // namespace Orrin::Graphics
