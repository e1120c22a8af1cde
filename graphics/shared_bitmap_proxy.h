// A skin's handle on a bitmap of the process-wide cache. Handles cloned from
// one another share a record holding the process-wide reference; the last
// handle to go deletes that reference. The count is plain: proxies live on
// the GUI thread.
#pragma once

#include <cstdint>

#include "core/events/event_provider.h"
#include "graphics/bitmap.h"

namespace Orrin::Graphics {

class CSharedBitmapProxy : public ISharedBitmap
{
public:
    // Takes over the reference.
    explicit CSharedBitmapProxy(ISharedBitmap* bitmap);
    CSharedBitmapProxy(const CSharedBitmapProxy&) = delete;
    CSharedBitmapProxy& operator=(const CSharedBitmapProxy&) = delete;
    ~CSharedBitmapProxy() override;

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

    ISharedBitmap* Clone() override;
    ISharedBitmap* CloneConst() const override;
    // The handles on the record, not the users of the process-wide bitmap.
    int GetUseCount() const override;

private:
    struct SRecord
    {
        Core::CEventProvider changeEvent;
        ISharedBitmap* bitmap;
        int32_t count = 1;
    };

    explicit CSharedBitmapProxy(SRecord* record);

    SRecord* m_record;
};

} // namespace Orrin::Graphics
