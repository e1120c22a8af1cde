/*
 * Caches masks, images and SVG documents in three maps behind one lock. A bitmap request looks up
 * its text and scale, calls the virtual loader on a miss, stores a clone and gives the caller a
 * bitmap of its own; failed loads are stored as empty entries, except for a missing mask file. The
 * Create functions wrap such results in resources that carry their scales. Public functions call
 * one another with the lock held, so it must be re-entrant. Running byte totals cover the bitmaps
 * and drive the release of idle entries.
 */
#include "graphics/graphic_resources_manager_base.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/text/fnv_hash.h"
#include "graphics/bitmap.h"
#include "graphics/shared_bitmap_resource.h"
#include "graphics/shared_svg_resource.h"
#include "graphics/svg_image.h"

namespace Orrin::Graphics {

namespace {

// Composed keys share a map with plain paths: "a.png<+>m.png" is an image entry apart from
// "a.png", and "a.png:alpha" a mask entry apart from the grey-level mask of "a.png".
const char kMaskedKeySeparator[] = "<+>";
const char kAlphaMaskSuffix[] = ":alpha";

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

// A scale that is not a number never equals itself: its entry could never be
// found again, and every request would add one more.
bool IsUsableScale(double scale)
{
    return !std::isnan(scale);
}

ISharedBitmap* CloneOf(ISharedBitmap* bitmap)
{
    return bitmap ? bitmap->Clone() : nullptr;
}

// The scale a file is loaded at and the one its bitmap is drawn at. SVG files
// are rasterised at the scale, for sharp edges; bitmap files are taken at
// their own size and scaled when drawn.
struct SScales
{
    // The two factors multiply to the requested scale, so a bitmap loaded enlarged must not be
    // enlarged again when drawn.
    double load;
    double draw;
};

SScales ScalesFor(bool svg, double scale)
{
    // An SVG file at 2 gives {2, 1}, but at 0.5 it gives {1, 0.5}: it is rasterised at natural
    // size and shrunk when drawn. A bitmap file at 2 gives {1, 2}.
    if (svg && scale > 1)
        return {scale, 1.0};
    return {1.0, scale};
}

} // namespace

size_t CGraphicResourcesManagerBase::SKeyHash::operator()(const SKey& key) const
{
    const size_t text = size_t(Core::Fnv1a64(key.text.data(), key.text.size()));
    // 0.0 and -0.0 are one key and must hash alike.
    const size_t scale = std::hash<double>()(key.scale == 0 ? 0.0 : key.scale);
    return text ^ (scale + 0x9E3779B97F4A7C15ull + (text << 6) + (text >> 2));
}

CGraphicResourcesManagerBase::~CGraphicResourcesManagerBase()
{
    // Named with its class because the derived part is already destroyed here and no override
    // could run.
    CGraphicResourcesManagerBase::ReleaseResources(true);
}

bool CGraphicResourcesManagerBase::IsSVGPath(const char* path)
{
    if (!path)
        return false;
    // Only the last dot counts and case matters: "a.svg.png" and "a.SVG" are not SVG paths.
    const char* dot = std::strrchr(path, '.');
    return dot && std::strcmp(dot, ".svg") == 0;
}

int64_t CGraphicResourcesManagerBase::BytesOf(const ISharedBitmap* bitmap)
{
    if (!bitmap)
        return 0;
    const Core::C2DSize size = bitmap->GetSize();
    // Widened before multiplying so that large bitmaps do not overflow an int. 100 by 50 at 32
    // bits per pixel gives 20000 bytes; row padding is not counted.
    return int64_t(size.width) * int64_t(size.height) * bitmap->GetBitsPerPixel() / 8;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetMask(const std::string& key, const char* path, double scale,
                                                     bool alpha)
{
    System::CScopedLock lock(m_lock);
    if (key.empty() || !IsUsableScale(scale))
        return nullptr;
    // For an alpha mask the key carries the suffix and `path` names the file; for a grey-level
    // mask the two are the same text.
    const SKey entryKey{key, scale};
    if (auto found = m_masks.find(entryKey); found != m_masks.end())
        return CloneOf(found->second.bitmap);
    ISharedBitmap* bitmap = alpha ? LoadAlphaMaskBitmap(path, scale) : LoadMaskBitmap(key.c_str(), scale);
    // A loader that called back into the cache may have made the entry.
    AddMaskEntry(entryKey, bitmap);
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetMaskBitmap(const char* path, double scale)
{
    if (IsEmpty(path))
        return nullptr;
    return GetMask(path, path, scale, false);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetAlphaMaskBitmap(const char* path, double scale)
{
    if (IsEmpty(path))
        return nullptr;
    return GetMask(std::string(path) + kAlphaMaskSuffix, path, scale, true);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetImageBitmap(const char* path, bool* hasTransparency, double scale)
{
    System::CScopedLock lock(m_lock);
    if (hasTransparency)
        *hasTransparency = false;
    if (IsEmpty(path) || !IsUsableScale(scale))
        return nullptr;
    const SKey key{path, scale};
    // A hit may hold null: a file that failed before answers null here without being read again.
    if (ISharedBitmap* cached; FindImageEntry(key, hasTransparency, cached))
        return cached;
    bool transparent = false;
    ISharedBitmap* bitmap = LoadImageBitmap(path, scale, &transparent);
    AddImageEntry(key, bitmap, transparent);
    if (hasTransparency)
        *hasTransparency = transparent;
    return bitmap;
}

ISharedBitmap* CGraphicResourcesManagerBase::GetMaskedImageBitmap(const char* path, const char* maskPath,
                                                                  bool* hasTransparency, double scale)
{
    // Without a mask the plain entry serves, so no second copy is kept under a composed key.
    if (IsEmpty(maskPath))
        return GetImageBitmap(path, hasTransparency, scale);
    System::CScopedLock lock(m_lock);
    if (hasTransparency)
        *hasTransparency = false;
    if (IsEmpty(path) || !IsUsableScale(scale))
        return nullptr;
    const SKey key{std::string(path) + kMaskedKeySeparator + maskPath, scale};
    if (ISharedBitmap* cached; FindImageEntry(key, hasTransparency, cached))
        return cached;
    bool maskMissing = false, transparent = false;
    ISharedBitmap* bitmap = LoadMaskedImageBitmap(path, maskPath, &maskMissing, &transparent, scale);
    if (hasTransparency)
        *hasTransparency = transparent;
    // Kept only with its mask: a missing mask file is tried again at the
    // next request.
    if (!maskMissing)
        AddImageEntry(key, bitmap, transparent);
    return bitmap;
}

bool CGraphicResourcesManagerBase::FindImageEntry(const SKey& key, bool* hasTransparency,
                                                  ISharedBitmap*& bitmap) const
{
    auto found = m_images.find(key);
    if (found == m_images.end())
        return false;
    // Written only for an entry with a bitmap; for an empty one the false that the callers set
    // beforehand stands.
    if (found->second.bitmap && hasTransparency)
        *hasTransparency = found->second.hasTransparency;
    bitmap = CloneOf(found->second.bitmap);
    return true;
}

void CGraphicResourcesManagerBase::AddMaskEntry(const SKey& key, ISharedBitmap* bitmap)
{
    // The cache keeps a clone of its own and the caller goes on owning `bitmap`. If the key
    // already exists, the first entry stays and the clone is dropped, so its bytes are not counted
    // twice.
    ISharedBitmap* held = CloneOf(bitmap);
    if (m_masks.try_emplace(key, SMaskEntry{held}).second)
        m_maskBytes += BytesOf(held);
    else
        delete held;
}

void CGraphicResourcesManagerBase::AddImageEntry(const SKey& key, ISharedBitmap* bitmap, bool hasTransparency)
{
    ISharedBitmap* held = CloneOf(bitmap);
    // An existing entry also keeps its own transparency flag.
    if (m_images.try_emplace(key, SImageEntry{held, hasTransparency}).second)
        m_imageBytes += BytesOf(held);
    else
        delete held;
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateMaskResource(const char* path, double scale)
{
    System::CScopedLock lock(m_lock);
    const SScales scales = ScalesFor(IsSVGPath(path), scale);
    ISharedBitmap* bitmap = GetMaskBitmap(path, scales.load);
    if (!bitmap)
        return nullptr;
    return new CSharedBitmapResource(bitmap, true, scales.draw, scales.load, false, path, this);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateAlphaMaskResource(const char* path, double scale)
{
    System::CScopedLock lock(m_lock);
    const SScales scales = ScalesFor(IsSVGPath(path), scale);
    ISharedBitmap* bitmap = GetAlphaMaskBitmap(path, scales.load);
    if (!bitmap)
        return nullptr;
    return new CSharedBitmapResource(bitmap, true, scales.draw, scales.load, false, path, this);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateImageResource(const char* path, double scale)
{
    System::CScopedLock lock(m_lock);
    // An SVG image resource holds the document, not a bitmap, so it gets the requested scale
    // undivided. Masks and masked images from SVG files are rasterised first and use ScalesFor.
    if (IsSVGPath(path))
    {
        ISVGImageItem* item = GetSVGImage(path);
        if (!item)
            return nullptr;
        return new CSharedSVGResource(item, this, path, scale);
    }
    bool transparent = false;
    // Bitmap files are loaded at 1.0 whatever the scale, so resources at different scales share
    // one cached image.
    ISharedBitmap* bitmap = GetImageBitmap(path, &transparent, 1.0);
    if (!bitmap)
        return nullptr;
    return new CSharedBitmapResource(bitmap, false, scale, 1.0, transparent, path, this);
}

ISharedImageResource* CGraphicResourcesManagerBase::CreateMaskedImageResource(const char* path,
                                                                              const char* maskPath, double scale)
{
    if (IsEmpty(maskPath))
        return CreateImageResource(path, scale);
    System::CScopedLock lock(m_lock);
    const SScales scales = ScalesFor(IsSVGPath(path), scale);
    bool transparent = false;
    ISharedBitmap* bitmap = GetMaskedImageBitmap(path, maskPath, &transparent, scales.load);
    if (!bitmap)
        return nullptr;
    // Composed exactly as in GetMaskedImageBitmap, so that a later lookup with the resource's key
    // meets the entry stored there. The two must change together.
    const std::string key = std::string(path) + kMaskedKeySeparator + maskPath;
    return new CSharedBitmapResource(bitmap, false, scales.draw, scales.load, transparent, key.c_str(), this);
}

ISharedBitmap* CGraphicResourcesManagerBase::GetCachedBitmap(const char* key, bool mask, double scale)
{
    System::CScopedLock lock(m_lock);
    if (IsEmpty(key) || !IsUsableScale(scale))
        return nullptr;
    return FindCachedBitmap(key, mask, scale);
}

IConstSVGImage* CGraphicResourcesManagerBase::LoadSVGImage(const char* path)
{
    return CreateSVGImageFromFile(path);
}

ISVGImageItem* CGraphicResourcesManagerBase::GetSVGImage(const char* path)
{
    System::CScopedLock lock(m_lock);
    // Null and empty paths share the empty key, which is never stored: each such request that
    // succeeds makes an item of its own.
    const std::string key = path ? path : "";
    if (auto found = m_svgImages.find(key); found != m_svgImages.end())
    {
        found->second->AddRef();
        return found->second;
    }
    IConstSVGImage* image = LoadSVGImage(path);
    // Unlike a bitmap, a document that fails to load leaves no entry, so the next request tries
    // the file again.
    if (!image)
        return nullptr;
    ISVGImageItem* item = new CSVGImageItem(image);
    if (!key.empty())
    {
        // The reference the item is made with goes to the caller; this one belongs to the map, and
        // ReleaseIdle or ReleaseResources gives it back.
        item->AddRef();
        m_svgImages.emplace(key, item);
    }
    return item;
}

void CGraphicResourcesManagerBase::ReleaseIdle()
{
    // The caller must hold the lock, as both callers here do.
    for (auto entry = m_masks.begin(); entry != m_masks.end();)
    {
        ISharedBitmap* bitmap = entry->second.bitmap;
        // A use count of 1 means that only the cache's own handle is left. Empty entries are
        // passed over, so remembered failures outlive this and go only with a full release.
        if (bitmap && bitmap->GetUseCount() == 1)
        {
            // Subtracted before the delete, because the size is read from the bitmap.
            m_maskBytes -= BytesOf(bitmap);
            delete bitmap;
            entry = m_masks.erase(entry);
        }
        else
            ++entry;
    }
    for (auto entry = m_images.begin(); entry != m_images.end();)
    {
        ISharedBitmap* bitmap = entry->second.bitmap;
        if (bitmap && bitmap->GetUseCount() == 1)
        {
            m_imageBytes -= BytesOf(bitmap);
            delete bitmap;
            entry = m_images.erase(entry);
        }
        else
            ++entry;
    }
    for (auto entry = m_svgImages.begin(); entry != m_svgImages.end();)
    {
        // One reference is the map's own, so nobody else holds the document. Documents are not
        // part of the byte totals.
        if (entry->second->GetRefCount() == 1)
        {
            entry->second->Release();
            entry = m_svgImages.erase(entry);
        }
        else
            ++entry;
    }
}

void CGraphicResourcesManagerBase::ReleaseResources(bool all)
{
    System::CScopedLock lock(m_lock);
    if (!all)
    {
        ReleaseIdle();
        return;
    }
    // Moved out first: deleting a reference may run code that asks this
    // cache again (a proxy's handle releasing into its process-wide cache).
    CMaskMap masks;
    masks.swap(m_masks);
    CImageMap images;
    images.swap(m_images);
    boost::unordered_map<std::string, ISVGImageItem*> svgImages;
    svgImages.swap(m_svgImages);
    // Zeroed while the maps are empty, before the deletes: whatever such code adds meanwhile is
    // then counted from zero and stays counted.
    m_maskBytes = 0;
    m_imageBytes = 0;
    // Only the cache's handles go; a bitmap that others still hold lives on with them.
    for (auto& entry : masks)
        delete entry.second.bitmap;
    for (auto& entry : images)
        delete entry.second.bitmap;
    for (auto& entry : svgImages)
        entry.second->Release();
}

void CGraphicResourcesManagerBase::ReleaseIfOverBudget()
{
    System::CScopedLock lock(m_lock);
    // A total equal to the budget releases nothing. Above it, all idle entries go, not just enough
    // to fit, and the total can still stay above when the rest is in use.
    if (m_imageBytes + m_maskBytes > m_memoryBudget)
        ReleaseIdle();
}

void CGraphicResourcesManagerBase::SetMemoryBudget(int64_t bytes)
{
    System::CScopedLock lock(m_lock);
    // Nothing is released here; the new limit counts from the next ReleaseIfOverBudget.
    m_memoryBudget = bytes;
}

size_t CGraphicResourcesManagerBase::GetMaskEntryCount()
{
    System::CScopedLock lock(m_lock);
    // Includes the empty entries of failed loads, as the image count does.
    return m_masks.size();
}

size_t CGraphicResourcesManagerBase::GetImageEntryCount()
{
    System::CScopedLock lock(m_lock);
    return m_images.size();
}

size_t CGraphicResourcesManagerBase::GetSVGEntryCount()
{
    System::CScopedLock lock(m_lock);
    return m_svgImages.size();
}

int64_t CGraphicResourcesManagerBase::GetCachedBytes()
{
    System::CScopedLock lock(m_lock);
    return m_imageBytes + m_maskBytes;
}

} // namespace Orrin::Graphics
