// What a widget keeps for one picture of a skin: it knows its display size,
// draws itself at that size, answers hit tests and makes a bitmap of itself
// at the device's resolution. The graphic resources cache makes them; image
// catalogs own them. Used on the GUI thread only.
#pragma once

#include "core/geometry.h"
#include "core/graphics_2d.h"

namespace Orrin::Graphics {

class IBitmap;
class ISharedBitmap;

class ISharedImageResource : public I2DDrawer
{
public:
    virtual Core::C2DSize GetSize() const = 0;
    // A new reference owned by the caller, or null.
    virtual ISharedBitmap* CreateDeviceBitmap(double zoom) = 0;
    virtual bool HasTransparency() = 0;
    // Set while the resource is drawn under a stretching transform.
    virtual void SetStretchedDrawing(bool stretched) = 0;
    // Identifies the underlying image (a bitmap context or a parsed SVG
    // document); null when there is none.
    virtual const void* GetNativeImage() const = 0;
};

// Stands for the absence of an image.
class CEmptyResource : public ISharedImageResource
{
public:
    void Draw(IDrawSurface&) override {}
    bool HitTest(const Core::C2DPoint&) override { return false; }
    bool SetOpacity(double) override { return true; }
    Core::C2DSize GetSize() const override { return {}; }
    ISharedBitmap* CreateDeviceBitmap(double) override { return nullptr; }
    bool HasTransparency() override { return true; }
    void SetStretchedDrawing(bool) override {}
    const void* GetNativeImage() const override { return nullptr; }
};

} // namespace Orrin::Graphics
