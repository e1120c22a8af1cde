// Platform images (CGImage) shared by reference count: made by CreateImage of
// a bitmap and used by image resources and catalogs.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/events/event_provider.h"
#include "core/geometry.h"
#include "platform/coregraphics/cg_image.h"

namespace Orrin::Graphics {

class CSharedImage;

class IImage
{
public:
    virtual CGImageRef GetNativeImage() = 0;
    virtual CGImageRef GetNativeImage() const = 0;
    virtual Core::C2DSize GetSize() const = 0;
    virtual int GetBitsPerPixel() const = 0;
    virtual ~IImage() = default;
};

class ISharedImage : public virtual IImage
{
public:
    // Both a new image on the same record, owned by the caller.
    virtual CSharedImage* Clone() = 0;
    virtual CSharedImage* CloneConst() const = 0;
    virtual int GetUseCount() const = 0;
};

class CImage : public virtual IImage
{
public:
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;
    // The last image of a record releases the CGImage when the record owns it.
    ~CImage() override;

    CGImageRef GetNativeImage() override { return m_record ? m_record->image : nullptr; }
    CGImageRef GetNativeImage() const override { return m_record ? m_record->image : nullptr; }
    Core::C2DSize GetSize() const override;
    int GetBitsPerPixel() const override;

protected:
    struct SRecord
    {
        bool owned = true;
        Core::CEventProvider changeEvent;
        CGImageRef image = nullptr;
        std::atomic<int32_t> useCount{1};
    };

    explicit CImage(SRecord* record) : m_record(record) {}

    SRecord* m_record;
};

class CSharedImage : public CImage, public ISharedImage
{
public:
    // Takes the image's reference: a new owning record.
    explicit CSharedImage(CGImageRef image);

    CSharedImage* Clone() override;
    CSharedImage* CloneConst() const override;
    int GetUseCount() const override;

private:
    explicit CSharedImage(SRecord* record) : CImage(record) {}
    static SRecord* Share(SRecord* record);
};

} // namespace Orrin::Graphics
