// Test support for catalogs and drawers: an image resource that records what
// it is asked. Draw records the clip's extents in the resource's own
// coordinates, which is the source rectangle an element drew; HitTest records
// the point and answers as told.
#pragma once

#include <memory>
#include <vector>

#include "graphics/draw_surface.h"
#include "graphics/shared_image_resource.h"

namespace Orrin::Graphics::Testing {

class CProbeResource : public ISharedImageResource
{
public:
    struct SLog
    {
        std::vector<Geometry::Rectangle<double>> draws;
        std::vector<Core::C2DPoint> hits;
        std::vector<double> opacities;
        int deletions = 0;
    };

    CProbeResource(Core::C2DSize size, const void* nativeImage, std::shared_ptr<SLog> log = std::make_shared<SLog>())
        : size(size), nativeImage(nativeImage), log(std::move(log))
    {
    }
    ~CProbeResource() override { ++log->deletions; }

    void Draw(IDrawSurface& surface) override { log->draws.push_back(surface.GetClipping().GetClipExtents()); }
    bool HitTest(const Core::C2DPoint& point) override
    {
        log->hits.push_back(point);
        return hitAnswer;
    }
    bool SetOpacity(double opacity) override
    {
        log->opacities.push_back(opacity);
        return acceptsOpacity;
    }
    Core::C2DSize GetSize() const override { return size; }
    ISharedBitmap* CreateDeviceBitmap(double) override { return nullptr; }
    bool HasTransparency() override { return transparent; }
    void SetStretchedDrawing(bool) override {}
    const void* GetNativeImage() const override { return nativeImage; }

    Core::C2DSize size;
    const void* nativeImage;
    std::shared_ptr<SLog> log;
    bool hitAnswer = true;
    bool acceptsOpacity = true;
    bool transparent = false;
};

// Distinct native images for probes that must not count as the same image.
inline const void* NativeImage(int n)
{
    static const char images[16] = {};
    return &images[n];
}

} // namespace Orrin::Graphics::Testing
