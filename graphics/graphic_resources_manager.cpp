/*
 * Supplies the loaders that the base cache calls on a miss, and the lookup that derives scaled
 * copies from cached bitmaps. The loaders fetch their inputs through the base's own getters, so
 * the plain image behind a mask or a scaled copy is cached too. This re-enters the cache while its
 * lock is held, so the lock must allow the same thread in again. Returned bitmaps belong to the
 * caller.
 */
#include "graphics/graphic_resources_manager.h"

#include <memory>

#include "graphics/bitmap.h"
#include "graphics/bitmap_conversions.h"
#include "graphics/dib_bitmap.h"
#include "graphics/image_file_loading.h"
#include "graphics/svg_bitmap.h"
#include "graphics/svg_image.h"

namespace Orrin::Graphics {

ISharedBitmap* CGraphicResourcesManager::LoadMaskBitmap(const char* path, double scale)
{
    bool transparent = false;
    const std::unique_ptr<ISharedBitmap> image(GetImageBitmap(path, &transparent, scale));
    if (!image)
        return nullptr;
    auto* mask = new CDIBBitmap(image->GetSize(), 8);
    // Painting leaves the target as it was where the image is transparent, so it has to start out
    // black.
    mask->Clear();
    PaintBitmapInto(*image, *mask);
    return mask;
}

ISharedBitmap* CGraphicResourcesManager::LoadAlphaMaskBitmap(const char* path, double scale)
{
    bool transparent = false;
    const std::unique_ptr<ISharedBitmap> image(GetImageBitmap(path, &transparent, scale));
    if (!image || !transparent)
        return nullptr;
    return CreateAlphaMaskBitmap(*image);
}

ISharedBitmap* CGraphicResourcesManager::LoadImageBitmap(const char* path, double scale, bool* hasTransparency)
{
    *hasTransparency = false;
    if (IsSVGPath(path))
    {
        // GetSVGImage hands out a counted reference, given back once the bitmap is rendered; the
        // cache keeps its own, so another scale does not parse the file again.
        ISVGImageItem* item = GetSVGImage(path);
        if (!item)
            return nullptr;
        CGContextRef context = RenderSVGImageBitmap(item->GetValue(), hasTransparency, scale);
        item->Release();
        return context ? new CSharedBitmap(context) : nullptr;
    }
    if (scale != 1.0)
    {
        // This comes back into this function with scale 1.0, which reads the file. Asking for 1.5
        // and then 2.0 reads it once and leaves entries at 1.0, 1.5 and 2.0.
        const std::unique_ptr<ISharedBitmap> base(GetImageBitmap(path, hasTransparency, 1.0));
        if (!base)
            return nullptr;
        return CreateScaledBitmap(*base, scale);
    }
    CGContextRef context = LoadImageFile(path, hasTransparency);
    return context ? new CSharedBitmap(context) : nullptr;
}

ISharedBitmap* CGraphicResourcesManager::LoadMaskedImageBitmap(const char* path, const char* maskPath,
                                                               bool* maskMissing, bool* hasTransparency,
                                                               double scale)
{
    *maskMissing = false;
    *hasTransparency = false;
    // A plain pointer, because the unmasked image itself is the result when the mask is missing;
    // otherwise it is deleted once the masked copy is made.
    ISharedBitmap* image = GetImageBitmap(path, hasTransparency, scale);
    if (!image)
        return nullptr;
    const std::unique_ptr<ISharedBitmap> mask(GetImageBitmap(maskPath, nullptr, scale));
    if (!mask)
    {
        // The lookup remembered the missing mask file; forgotten, so that the
        // next request reads it again and the masked image comes once it exists.
        ForgetMissingImage(maskPath, scale);
        *maskMissing = true;
        return image;
    }
    ISharedBitmap* result = CreateMaskedBitmap(*image, *mask);
    delete image;
    *hasTransparency = true;
    return result;
}

void CGraphicResourcesManager::ForgetMissingImage(const char* path, double scale)
{
    // A failed lookup at 2.0 leaves empty entries at both 2.0 and 1.0, since the scaled load asks
    // for the natural size first. Either one left behind would keep answering null.
    for (const double entryScale : {scale, 1.0})
    {
        const auto entry = m_images.find(SKey{path, entryScale});
        // Entries with a bitmap stay. Empty ones count no bytes, so the byte total needs no
        // change.
        if (entry != m_images.end() && !entry->second.bitmap)
            m_images.erase(entry);
    }
}

ISharedBitmap* CGraphicResourcesManager::FindCachedBitmap(const char* key, bool mask, double scale)
{
    if (!key || !*key)
        return nullptr;
    if (!mask && IsSVGPath(key))
        return GetImageBitmap(key, nullptr, scale);
    const SKey wanted{key, scale};
    const SKey natural{key, 1.0};
    if (mask)
    {
        const auto found = m_masks.find(wanted);
        // An entry at the wanted scale decides even when it is empty. At 1.0 both keys are the
        // same, so there is no other entry to derive from.
        if (found != m_masks.end() || scale == 1.0)
            return found != m_masks.end() && found->second.bitmap ? found->second.bitmap->Clone() : nullptr;
        const auto base = m_masks.find(natural);
        if (base == m_masks.end() || !base->second.bitmap)
            return nullptr;
        ISharedBitmap* scaled = CreateScaledBitmap(*base->second.bitmap, scale);
        // The cache stores its own clone, so `scaled` still belongs to the caller.
        AddMaskEntry(wanted, scaled);
        return scaled;
    }
    const auto found = m_images.find(wanted);
    if (found != m_images.end() || scale == 1.0)
        return found != m_images.end() && found->second.bitmap ? found->second.bitmap->Clone() : nullptr;
    const auto base = m_images.find(natural);
    if (base == m_images.end() || !base->second.bitmap)
        return nullptr;
    const bool transparent = base->second.hasTransparency;
    ISharedBitmap* scaled = CreateScaledBitmap(*base->second.bitmap, scale);
    AddImageEntry(wanted, scaled, transparent);
    return scaled;
}

} // namespace Orrin::Graphics
