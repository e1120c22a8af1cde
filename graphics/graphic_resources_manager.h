// The process-wide graphic resources cache: it reads image files and derives
// scaled copies, masks and masked images from what it has read. One serves
// every plug-in instance of a process (through the GUI's resources manager);
// skins reach it through proxies that keep their own references.
#pragma once

#include "graphics/graphic_resources_manager_base.h"

namespace Orrin::Graphics {

class CGraphicResourcesManager : public CGraphicResourcesManagerBase
{
protected:
    // The file's grey levels at the scale: black where the image is black or
    // transparent.
    ISharedBitmap* LoadMaskBitmap(const char* path, double scale) override;
    // The alpha channel as grey levels; null for an opaque image.
    ISharedBitmap* LoadAlphaMaskBitmap(const char* path, double scale) override;
    // SVG files are rasterised at the scale; other files are read at their
    // own size and resampled from that cached copy.
    ISharedBitmap* LoadImageBitmap(const char* path, double scale, bool* hasTransparency) override;
    ISharedBitmap* LoadMaskedImageBitmap(const char* path, const char* maskPath, bool* maskMissing,
                                         bool* hasTransparency, double scale) override;
    // Resamples the cached scale-1 bitmap; reads no file but SVG documents.
    ISharedBitmap* FindCachedBitmap(const char* key, bool mask, double scale) override;

private:
    // Drops the empty image entries of a file at the scale and at 1.0.
    void ForgetMissingImage(const char* path, double scale);
};

} // namespace Orrin::Graphics
