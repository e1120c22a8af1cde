// An image resource over a cached parsed SVG document: drawn as vectors at
// any scale, opaque only (other opacities are refused), hit-tested on a
// bitmap rendered once at the display size.
#pragma once

#include "core/text/char_string.h"
#include "graphics/graphic_resources_manager_base.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics {

class CSharedSVGResource : public ISharedImageResource
{
public:
    // Takes over one reference of the item; `manager` (not owned) may be null.
    // The display size is the document's size × scale, rounded.
    CSharedSVGResource(ISVGImageItem* item, IGraphicResourcesManager* manager, const char* path, double scale);
    CSharedSVGResource(const CSharedSVGResource&) = delete;
    CSharedSVGResource& operator=(const CSharedSVGResource&) = delete;
    ~CSharedSVGResource() override;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    Core::C2DSize GetSize() const override { return m_size; }
    ISharedBitmap* CreateDeviceBitmap(double zoom) override;
    bool HasTransparency() override;
    void SetStretchedDrawing(bool) override {}
    const void* GetNativeImage() const override;

private:
    void Render();

    ISVGImageItem* m_item;
    double m_scale;
    Core::C2DSize m_size;
    bool m_hasTransparency = true;
    ISharedBitmap* m_rendered = nullptr;
    bool m_renderTried = false;
    IGraphicResourcesManager* m_manager;
    Core::CCharString m_path;
};

} // namespace Orrin::Graphics
