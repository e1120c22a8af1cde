// The graphic resources cache: every image a skin shows is read and decoded
// once per file and scale and shared by reference. Three kinds of bitmaps are
// kept per (key, scale): colour images with their transparency, 8-bit masks,
// and images combined with a separate mask image; parsed SVG documents are
// kept per path.
//
// Entries hold one reference each; every getter hands out a further one that
// the caller deletes. An entry without a bitmap remembers that the file gave
// nothing and answers null without reading it again, until
// ReleaseResources(true). A bitmap is idle when only its entry holds it.
//
// Every public operation holds the cache's recursive lock, so loaders may call
// back into the cache and several threads may share one.
#pragma once

#include <cstdint>
#include <string>

#include <boost/unordered_map.hpp>

#include "core/lock.h"
#include "core/ref_count.h"
#include "core/system/critical_section.h"

namespace Orrin::Graphics {

class IConstSVGImage;
class ISharedBitmap;
class ISharedImageResource;

using ISVGImageItem = Core::IRefCountItem<IConstSVGImage&>;
using CSVGImageItem = Core::RefCountItem<IConstSVGImage&, Core::OwnedPtr<IConstSVGImage>>;

class IGraphicResourcesManager : public Core::ILock
{
public:
    // New references, or null. The flags, when given, receive the image's
    // transparency (false for null).
    virtual ISharedBitmap* GetMaskBitmap(const char* path, double scale) = 0;
    virtual ISharedBitmap* GetAlphaMaskBitmap(const char* path, double scale) = 0;
    virtual ISharedBitmap* GetImageBitmap(const char* path, bool* hasTransparency, double scale) = 0;
    virtual ISharedBitmap* GetMaskedImageBitmap(const char* path, const char* maskPath, bool* hasTransparency,
                                                double scale) = 0;
    // New resources owned by the caller, or null when the image is missing.
    virtual ISharedImageResource* CreateMaskResource(const char* path, double scale) = 0;
    virtual ISharedImageResource* CreateAlphaMaskResource(const char* path, double scale) = 0;
    virtual ISharedImageResource* CreateImageResource(const char* path, double scale) = 0;
    virtual ISharedImageResource* CreateMaskedImageResource(const char* path, const char* maskPath,
                                                            double scale) = 0;
    // A bitmap at a scale derived from what is cached; never reads an image
    // file other than an SVG document.
    virtual ISharedBitmap* GetCachedBitmap(const char* key, bool mask, double scale) = 0;
    // All: empties the cache. Otherwise frees every idle entry and keeps the
    // entries of unreadable files.
    virtual void ReleaseResources(bool all) = 0;
    // Frees every idle entry when the cached bytes exceed the budget.
    virtual void ReleaseIfOverBudget() = 0;
    virtual void SetMemoryBudget(int64_t bytes) = 0;
};

// The cache's maps and getters; derived caches say how a miss is loaded.
class CGraphicResourcesManagerBase : public IGraphicResourcesManager
{
public:
    CGraphicResourcesManagerBase() = default;
    CGraphicResourcesManagerBase(const CGraphicResourcesManagerBase&) = delete;
    CGraphicResourcesManagerBase& operator=(const CGraphicResourcesManagerBase&) = delete;
    ~CGraphicResourcesManagerBase() override;

    void Lock() override { m_lock.Lock(); }
    void Unlock() override { m_lock.Unlock(); }
    bool TryLock() override { return m_lock.TryLock(); }

    ISharedBitmap* GetMaskBitmap(const char* path, double scale) override;
    ISharedBitmap* GetAlphaMaskBitmap(const char* path, double scale) override;
    ISharedBitmap* GetImageBitmap(const char* path, bool* hasTransparency, double scale) override;
    ISharedBitmap* GetMaskedImageBitmap(const char* path, const char* maskPath, bool* hasTransparency,
                                        double scale) override;
    ISharedImageResource* CreateMaskResource(const char* path, double scale) override;
    ISharedImageResource* CreateAlphaMaskResource(const char* path, double scale) override;
    ISharedImageResource* CreateImageResource(const char* path, double scale) override;
    ISharedImageResource* CreateMaskedImageResource(const char* path, const char* maskPath,
                                                    double scale) override;
    ISharedBitmap* GetCachedBitmap(const char* key, bool mask, double scale) override;
    void ReleaseResources(bool all) override;
    void ReleaseIfOverBudget() override;
    void SetMemoryBudget(int64_t bytes) override;

    // The shared parsed document of an SVG file, one more reference for the
    // caller; null when it does not parse (and nothing is kept, so the next
    // request parses again).
    ISVGImageItem* GetSVGImage(const char* path);

    // For tests and diagnostics.
    size_t GetMaskEntryCount();
    size_t GetImageEntryCount();
    size_t GetSVGEntryCount();
    int64_t GetCachedBytes();

    // True when the text from the last "." of the path is exactly ".svg".
    static bool IsSVGPath(const char* path);

protected:
    // What a miss needs; each returns a new reference for the caller or null.
    // `key` is the entry's key text.
    virtual ISharedBitmap* LoadMaskBitmap(const char* key, double scale) = 0;
    virtual ISharedBitmap* LoadAlphaMaskBitmap(const char* path, double scale) = 0;
    virtual ISharedBitmap* LoadImageBitmap(const char* key, double scale, bool* hasTransparency) = 0;
    // `maskMissing` set: the result (the plain image, or null) is not cached.
    virtual ISharedBitmap* LoadMaskedImageBitmap(const char* path, const char* maskPath, bool* maskMissing,
                                                 bool* hasTransparency, double scale) = 0;
    // Owned by the caller; null when the file does not parse.
    virtual IConstSVGImage* LoadSVGImage(const char* path);
    virtual ISharedBitmap* FindCachedBitmap(const char* key, bool mask, double scale) = 0;

    struct SKey
    {
        std::string text;
        double scale;

        friend bool operator==(const SKey&, const SKey&) = default;
    };
    struct SKeyHash
    {
        size_t operator()(const SKey& key) const;
    };
    struct SMaskEntry
    {
        ISharedBitmap* bitmap = nullptr;
    };
    struct SImageEntry
    {
        ISharedBitmap* bitmap = nullptr;
        bool hasTransparency = false;
    };
    using CMaskMap = boost::unordered_map<SKey, SMaskEntry, SKeyHash>;
    using CImageMap = boost::unordered_map<SKey, SImageEntry, SKeyHash>;

    // Adds a bitmap under its key with the entry's own reference, unless the
    // key has an entry already; the caller keeps `bitmap`. Call with the lock.
    void AddMaskEntry(const SKey& key, ISharedBitmap* bitmap);
    void AddImageEntry(const SKey& key, ISharedBitmap* bitmap, bool hasTransparency);
    // A new reference to the image entry under `key` (null for a failed load
    // that was kept), with its transparency when asked; false without an
    // entry. Call with the lock.
    bool FindImageEntry(const SKey& key, bool* hasTransparency, ISharedBitmap*& bitmap) const;

    static int64_t BytesOf(const ISharedBitmap* bitmap);

    CMaskMap m_masks;
    CImageMap m_images;
    boost::unordered_map<std::string, ISVGImageItem*> m_svgImages;
    int64_t m_imageBytes = 0;
    int64_t m_maskBytes = 0;
    int64_t m_memoryBudget = 0;
    System::CCriticalSection m_lock;

private:
    ISharedBitmap* GetMask(const std::string& key, const char* path, double scale, bool alpha);
    void ReleaseIdle();
};

} // namespace Orrin::Graphics
