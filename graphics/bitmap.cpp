/*
 * Implements bitmaps as handles on a counted native record. Size, depth and pixel queries read the
 * record's context anew each time, so they follow a replaced context. Clones and platform images
 * add a use to the same record, and whoever drops the last use frees it.
 */
#include "graphics/bitmap.h"

#include <cstring>

#include "graphics/bitmap_context_parameters.h"
#include "graphics/cairo_draw_surface.h"
#include "graphics/cairo_glue.h"
#include "graphics/core_graphics_utilities.h"
#include "graphics/dib_pixel_access.h"
#include "graphics/image.h"

namespace Orrin::Graphics {

void SNativeBitmapRecord::AddUse()
{
    useCount.fetch_add(1, std::memory_order_acq_rel);
    useEvent.Notify();
}

void SNativeBitmapRecord::Release(SNativeBitmapRecord* record)
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last use. The
    // acquire-release order makes the other holders' writes visible before the record is
    // destroyed.
    if (record && record->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (record->context && record->owns)
            CGContextRelease(record->context);
        delete record;
    }
}

CBitmap::CBitmap() : m_record(new SNativeBitmapRecord) {}

CBitmap::CBitmap(CGContextRef context) : m_record(new SNativeBitmapRecord)
{
    m_record->context = context;
}

CBitmap::CBitmap(SNativeBitmapRecord* shared) : m_record(shared)
{
    m_record->AddUse();
}

CBitmap::~CBitmap()
{
    SNativeBitmapRecord::Release(m_record);
}

// Only this handle moves to the new record; clones and images made earlier keep the old one and
// its pixels.
void CBitmap::SetNativeBitmap(CGContextRef context)
{
    auto* record = new SNativeBitmapRecord;
    record->context = context;
    SNativeBitmapRecord* old = m_record;
    m_record = record;
    SNativeBitmapRecord::Release(old);
}

CGContextRef CBitmap::GetNativeBitmap() const
{
    return m_record->context;
}

Core::C2DSize CBitmap::GetSize() const
{
    return GetNativeBitmapSize(GetNativeBitmap());
}

int CBitmap::GetBitsPerPixel() const
{
    return GetNativeBitmapBitsPerPixel(GetNativeBitmap());
}

const void* CBitmap::GetConstData() const
{
    return GetNativeBitmapData(GetNativeBitmap());
}

void* CBitmap::GetData()
{
    return GetNativeBitmapData(GetNativeBitmap());
}

IDrawSurface* CBitmap::CreateDrawSurface()
{
    cairo_surface_t* surface = CreateQuartzSurfaceForBitmap(*this);
    if (!surface)
        return nullptr;
    cairo_t* cr = cairo_create(surface);
    // cairo_create took its own reference to the surface, so the local one can go.
    cairo_surface_destroy(surface);
    IDrawSurface* drawSurface = nullptr;
    // cairo_create reports failure through the status and not by a null pointer. The context is
    // destroyed below in either case.
    if (cairo_status(cr) == CAIRO_STATUS_SUCCESS)
        drawSurface = new CairoDrawSurface(cr);
    cairo_destroy(cr);
    return drawSurface;
}

IDrawSurface* CBitmap::CreateConstDrawSurface() const
{
    return const_cast<CBitmap*>(this)->CreateDrawSurface();
}

void ClearBitmapPixels(void* data, const Core::C2DSize& size, int bitsPerPixel)
{
    // Negative sides must be turned away before the casts to size_t, which would make them huge.
    if (!data || size.width <= 0 || size.height <= 0)
        return;
    const size_t w = size_t(size.width), h = size_t(size.height);
    size_t bytes = 0;
    switch (bitsPerPixel)
    {
    case 8:
        // Rows are rounded up to 4 bytes: width 5 and height 3 clear 8 * 3 = 24 bytes.
        bytes = ((w + 3) & ~size_t(3)) * h;
        break;
    case 16:
        bytes = 2 * (w + (w & 1)) * h;
        break;
    case 24:
        // Three bytes a pixel with rows rounded up to 4: width 5 gives 151 >> 3 = 18, masked to 16
        // bytes a row.
        bytes = (((24 * w + 31) >> 3) & ~size_t(3)) * h;
        break;
    case 32:
        bytes = 4 * w * h;
        break;
    default:
        return;
    }
    std::memset(data, 0, bytes);
}

void CBitmap::Clear()
{
    ClearBitmapPixels(GetData(), GetSize(), GetBitsPerPixel());
}

namespace {

void ReleaseRecordData(void* info, const void*, size_t)
{
    SNativeBitmapRecord::Release(static_cast<SNativeBitmapRecord*>(info));
}

} // namespace

ISharedImage* CBitmap::CreateImage() const
{
    if (!m_record->context)
        return nullptr;
    // The image holds the record, and so the pixels, until it lets them go.
    m_record->AddUse();
    // The use taken above is given back through ReleaseRecordData even when no image is made, so a
    // null result needs no Release here; adding one would drop the use twice.
    CGImageRef image = CreateImageFromBitmapContext(m_record->context, nullptr, ReleaseRecordData, m_record);
    return image ? new CSharedImage(image) : nullptr;
}

IRGBPixelAccess* CBitmap::CreatePixelAccess()
{
    return CreatePixelAccessFor(GetData(), GetSize(), GetBitsPerPixel());
}

const IRGBPixelAccess* CBitmap::CreateConstPixelAccess() const
{
    return CreatePixelAccessFor(const_cast<void*>(GetConstData()), GetSize(), GetBitsPerPixel());
}

CSharedBitmap* CSharedBitmap::Clone()
{
    return new CSharedBitmap(m_record);
}

CSharedBitmap* CSharedBitmap::CloneConst() const
{
    return new CSharedBitmap(m_record);
}

int CSharedBitmap::GetUseCount() const
{
    // Counts images as well as handles, and is only a snapshot when other threads share the
    // record.
    return m_record->useCount.load(std::memory_order_acquire);
}

} // namespace Orrin::Graphics
