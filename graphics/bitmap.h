// Bitmaps: pixel buffers with a size and a depth, drawn into through a draw
// surface, drawn from as patterns, turned into platform images and read or
// written pixel by pixel. Most are CoreGraphics bitmap contexts shared by
// reference count between copies: the shared native record below counts
// every CBitmap copy and every platform image that shows its context.
//
// Layouts (bits per pixel):
//   8:        one grey byte, rows of the width rounded up to 4 bytes;
//   16:       little-endian words, red bits 10-14, green 5-9, blue 0-4,
//             rows of 2 × (width rounded up to even) bytes;
//   24, 32:   words 0xAARRGGBB, alpha premultiplied (24 gives a 32-bit context).
// Contexts are flipped: user (0, 0) is the top-left pixel.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/color.h"
#include "core/events/event_provider.h"
#include "core/geometry.h"
#include "platform/coregraphics/cg_context.h"

namespace Orrin::Graphics {

class IDrawSurface;
class ISharedImage;

// Points count pixels from the top left plus the access's origin offset; the
// caller keeps them inside the bitmap (no bounds are checked).
class IRGBPixelAccess
{
public:
    virtual Core::CColor GetPixel(const Core::C2DPoint& point) const = 0;
    virtual void SetPixel(const Core::C2DPoint& point, const Core::CColor& color) = 0;
    virtual ~IRGBPixelAccess() = default;
};

class IBitmap
{
public:
    virtual CGContextRef GetNativeBitmap() const = 0;
    virtual Core::C2DSize GetSize() const = 0;
    virtual int GetBitsPerPixel() const = 0;
    // Null without pixel memory (no context, or a context that is not a
    // bitmap context).
    virtual const void* GetConstData() const = 0;
    virtual void* GetData() = 0;
    // Owned by the caller; null when it cannot be made.
    virtual IDrawSurface* CreateDrawSurface() = 0;
    virtual IDrawSurface* CreateConstDrawSurface() const = 0;
    virtual void Clear() = 0;
    // A platform image showing the pixels, owned by the caller; null when none.
    virtual ISharedImage* CreateImage() const = 0;
    virtual IRGBPixelAccess* CreatePixelAccess() = 0;
    virtual const IRGBPixelAccess* CreateConstPixelAccess() const = 0;
    virtual ~IBitmap() = default;
};

class CSharedBitmap;

// Clones are new handles on the same shared bitmap, owned by the caller.
// They are answered as the interface, so that handles of other kinds (the
// proxies of a resources cache) can share it too.
class ISharedBitmap : public virtual IBitmap
{
public:
    virtual ISharedBitmap* Clone() = 0;
    virtual ISharedBitmap* CloneConst() const = 0;
    virtual int GetUseCount() const = 0;
};

// The record one platform bitmap context lives in.
struct SNativeBitmapRecord
{
    bool owns = true;
    Core::CEventProvider useEvent;
    CGContextRef context = nullptr;
    std::atomic<int32_t> useCount{1};

    // Takes one more reference and notifies the use event.
    void AddUse();
    // Drops one; the last frees the context (when owned) and the record.
    static void Release(SNativeBitmapRecord* record);
};

class CBitmap : public virtual IBitmap
{
public:
    // A record without a context.
    CBitmap();
    // A record that owns the context.
    explicit CBitmap(CGContextRef context);
    CBitmap(const CBitmap&) = delete;
    CBitmap& operator=(const CBitmap&) = delete;
    ~CBitmap() override;

    CGContextRef GetNativeBitmap() const override;
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;
    const void* GetConstData() const override;
    void* GetData() override;
    IDrawSurface* CreateDrawSurface() override;
    IDrawSurface* CreateConstDrawSurface() const override;
    void Clear() override;
    ISharedImage* CreateImage() const override;
    IRGBPixelAccess* CreatePixelAccess() override;
    const IRGBPixelAccess* CreateConstPixelAccess() const override;

    // A new record that owns the context replaces the old one, released after.
    void SetNativeBitmap(CGContextRef context);

protected:
    // Shares the record of another bitmap (one more use).
    explicit CBitmap(SNativeBitmapRecord* shared);

    SNativeBitmapRecord* m_record;
};

class CSharedBitmap : public CBitmap, public ISharedBitmap
{
public:
    CSharedBitmap() = default;
    explicit CSharedBitmap(CGContextRef context) : CBitmap(context) {}

    CSharedBitmap* Clone() override;
    CSharedBitmap* CloneConst() const override;
    int GetUseCount() const override;

protected:
    explicit CSharedBitmap(SNativeBitmapRecord* shared) : CBitmap(shared) {}
};

// Clears the bytes the layout of a depth covers; other depths are left alone.
void ClearBitmapPixels(void* data, const Core::C2DSize& size, int bitsPerPixel);
// The pixel access of a depth over memory; null for null memory or another depth.
IRGBPixelAccess* CreatePixelAccessFor(void* data, const Core::C2DSize& size, int bitsPerPixel);

} // namespace Orrin::Graphics
