/*
 * Lets several proxies share one bitmap through a heap record that also holds their count and a
 * change event. Drawing and pixel calls go straight to the shared bitmap, so what is written
 * through one proxy shows in the others. Cloning adds a proxy to the record and copies no pixels.
 */
#include "graphics/shared_bitmap_proxy.h"

namespace Orrin::Graphics {

CSharedBitmapProxy::CSharedBitmapProxy(ISharedBitmap* bitmap) : m_record(new SRecord{{}, bitmap})
{
}

CSharedBitmapProxy::CSharedBitmapProxy(SRecord* record) : m_record(record)
{
    // Counted before the event is raised, so a listener reading the count during a first clone
    // sees 2, not 1.
    ++m_record->count;
    m_record->changeEvent.Notify();
}

CSharedBitmapProxy::~CSharedBitmapProxy()
{
    --m_record->count;
    // The event lives in the record, so it is raised before the deletion below; the last proxy
    // notifies with a count of 0.
    m_record->changeEvent.Notify();
    if (m_record->count == 0)
    {
        delete m_record->bitmap;
        delete m_record;
    }
}

CGContextRef CSharedBitmapProxy::GetNativeBitmap() const
{
    return m_record->bitmap->GetNativeBitmap();
}

Core::C2DSize CSharedBitmapProxy::GetSize() const
{
    return m_record->bitmap->GetSize();
}

int CSharedBitmapProxy::GetBitsPerPixel() const
{
    return m_record->bitmap->GetBitsPerPixel();
}

const void* CSharedBitmapProxy::GetConstData() const
{
    return m_record->bitmap->GetConstData();
}

void* CSharedBitmapProxy::GetData()
{
    return m_record->bitmap->GetData();
}

IDrawSurface* CSharedBitmapProxy::CreateDrawSurface()
{
    return m_record->bitmap->CreateDrawSurface();
}

IDrawSurface* CSharedBitmapProxy::CreateConstDrawSurface() const
{
    return m_record->bitmap->CreateConstDrawSurface();
}

void CSharedBitmapProxy::Clear()
{
    m_record->bitmap->Clear();
}

ISharedImage* CSharedBitmapProxy::CreateImage() const
{
    return m_record->bitmap->CreateImage();
}

IRGBPixelAccess* CSharedBitmapProxy::CreatePixelAccess()
{
    return m_record->bitmap->CreatePixelAccess();
}

const IRGBPixelAccess* CSharedBitmapProxy::CreateConstPixelAccess() const
{
    return m_record->bitmap->CreateConstPixelAccess();
}

ISharedBitmap* CSharedBitmapProxy::Clone()
{
    return new CSharedBitmapProxy(m_record);
}

ISharedBitmap* CSharedBitmapProxy::CloneConst() const
{
    // The clone is writable although this proxy is const, and writes reach the same bitmap.
    return new CSharedBitmapProxy(m_record);
}

int CSharedBitmapProxy::GetUseCount() const
{
    return m_record->count;
}

} // namespace Orrin::Graphics
