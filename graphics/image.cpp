/*
 * Shares one native image among several image objects through a counted record: cloning adds a
 * user to the record and copies no pixels, and the last destructor frees it.
 */
#include "graphics/image.h"

#include "graphics/core_graphics_utilities.h"

namespace Orrin::Graphics {

CImage::~CImage()
{
    // fetch_sub returns the count before the decrement: with two users the first destructor sees 2
    // and stops, the second sees 1 and cleans up.
    if (m_record && m_record->useCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        if (m_record->owned)
            ReleaseNativeImage(m_record->image);
        delete m_record;
    }
}

Core::C2DSize CImage::GetSize() const
{
    return GetNativeImageSize(GetNativeImage());
}

int CImage::GetBitsPerPixel() const
{
    return GetNativeImageBitsPerPixel(GetNativeImage());
}

CSharedImage::CSharedImage(CGImageRef image) : CImage(new SRecord)
{
    m_record->image = image;
}

CImage::SRecord* CSharedImage::Share(SRecord* record)
{
    // Without a record the clone gets an empty one, with a null image.
    if (!record)
        return new SRecord;
    record->useCount.fetch_add(1, std::memory_order_acq_rel);
    record->changeEvent.Notify();
    return record;
}

CSharedImage* CSharedImage::Clone()
{
    return new CSharedImage(Share(m_record));
}

CSharedImage* CSharedImage::CloneConst() const
{
    return new CSharedImage(Share(m_record));
}

int CSharedImage::GetUseCount() const
{
    return m_record ? m_record->useCount.load(std::memory_order_acquire) : 0;
}

} // namespace Orrin::Graphics
