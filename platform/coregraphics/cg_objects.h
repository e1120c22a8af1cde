// Internal to the CoreGraphics stand-in: the states behind its references and
// the pixel buffers that contexts and images draw through cairo.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "platform/corefoundation/cf_runtime.h"
#include "platform/coregraphics/cg_bitmap_context.h"

namespace StandIn::CoreGraphics {

enum class PixelLayout
{
    kGrey8,
    kRGB555,
    kPremultipliedBGRA32,
    // The window surfaces of cairo's RGB24 format: the top byte is unused.
    kBGRX32,
};

// Rows top first.
struct PixelBuffer
{
    uint8_t* data = nullptr;
    size_t width = 0;
    size_t height = 0;
    size_t bytesPerRow = 0;
    PixelLayout layout = PixelLayout::kPremultipliedBGRA32;
};

// The layout of a supported (bits per component, bits per pixel, bitmap
// info, colour model) combination; false for any other.
bool LayoutFor(size_t bitsPerComponent, size_t bitsPerPixel, CGBitmapInfo info, CGColorSpaceModel model,
               PixelLayout* layout);
size_t BytesPerPixel(PixelLayout layout);

// A cairo image surface in a 32-bit format showing a rectangle of a buffer
// (x, y from the top-left pixel). 32-bit buffers with rows at 4-byte
// boundaries are shown in place; the others through a shadow copy in ARGB32,
// which WriteBack converts back:
// grey = (r + 2g + b) / 4, 5-5-5 by dropping the low three bits of each
// channel. Only pixels whose shadow changed are written, so what the buffer
// received meanwhile by other means is kept where the shadow was not painted.
class PixelView
{
public:
    PixelView(const PixelBuffer& buffer, size_t x, size_t y, size_t width, size_t height);
    PixelView(const PixelView&) = delete;
    PixelView& operator=(const PixelView&) = delete;
    // Destroys its own reference to the surface; no write-back.
    ~PixelView();

    // Check cairo_surface_status: a failed allocation gives a surface in error.
    cairo_surface_t* Surface() const { return m_surface; }
    // Hands the view's reference to the caller; a write-back after this must
    // come once the surface is finished.
    cairo_surface_t* DetachSurface();
    void WriteBack();

private:
    PixelBuffer m_buffer;
    size_t m_x, m_y, m_width, m_height;
    std::vector<uint32_t> m_shadow;
    std::vector<uint32_t> m_original;
    cairo_surface_t* m_surface = nullptr;
};

// What the graphics state holds. The clip is a list of steps, intersected;
// each step the union of quadrilaterals in device space.
struct GraphicsState
{
    struct Quad
    {
        CGPoint corners[4];
    };

    CGAffineTransform ctm = CGAffineTransformIdentity;
    double fill[4] = {0, 0, 0, 1};
    std::vector<std::vector<Quad>> clip;
};

struct ColorSpaceObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kColorSpaceTypeID;

    ColorSpaceObject(CGColorSpaceModel m, size_t n) : model(m), components(n) {}
    CFTypeID GetTypeID() const override { return kTypeID; }

    CGColorSpaceModel model;
    size_t components;
};

struct DataProviderObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kDataProviderTypeID;

    ~DataProviderObject() override
    {
        if (release)
            release(info, data, size);
    }
    CFTypeID GetTypeID() const override { return kTypeID; }

    void* info = nullptr;
    const void* data = nullptr;
    size_t size = 0;
    CGDataProviderReleaseDataCallback release = nullptr;
};

struct ImageObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kImageTypeID;

    ~ImageObject() override
    {
        CGColorSpaceRelease(space);
        CGDataProviderRelease(provider);
    }
    CFTypeID GetTypeID() const override { return kTypeID; }

    PixelBuffer Pixels() const;

    size_t width = 0, height = 0, bitsPerComponent = 0, bitsPerPixel = 0, bytesPerRow = 0;
    CGBitmapInfo info = 0;
    PixelLayout layout = PixelLayout::kPremultipliedBGRA32;
    CGColorSpaceRef space = nullptr;
    CGDataProviderRef provider = nullptr;
};

struct ContextObject final : CFRuntimeObject
{
    static constexpr CFTypeID kTypeID = kContextTypeID;

    ~ContextObject() override;
    CFTypeID GetTypeID() const override { return kTypeID; }

    CGContextType type = kCGContextTypeBitmap;
    // The device area: a bitmap's pixels, or a window's region of its surface.
    PixelBuffer pixels;
    bool ownsPixels = false;
    // Bitmap contexts.
    size_t bitsPerComponent = 0, bitsPerPixel = 0;
    CGBitmapInfo info = 0;
    CGColorSpaceRef space = nullptr;
    // Window contexts: the surface whose memory the region is part of.
    cairo_surface_t* lent = nullptr;

    CGAffineTransform textMatrix = CGAffineTransformIdentity;
    GraphicsState state;
    std::vector<GraphicsState> saved;
};

inline ContextObject* ContextOf(CGContextRef context)
{
    return CFStateOf<ContextObject>(context);
}

inline ImageObject* ImageOf(CGImageRef image)
{
    return CFStateOf<ImageObject>(image);
}

// cairo's device space (top-left origin, y down) from the context's user space.
cairo_matrix_t CairoMatrixFor(const ContextObject& context);
// Intersects cr's clip with the context's; cr's matrix is left as identity.
void ApplyClip(cairo_t* cr, const ContextObject& context);
// A new CGImage over a copy of `pixels` in the given bitmap layout.
CGImageRef CreateImageCopy(const PixelBuffer& pixels, size_t bitsPerComponent, size_t bitsPerPixel,
                           CGBitmapInfo info, CGColorSpaceRef space);

} // namespace StandIn::CoreGraphics
