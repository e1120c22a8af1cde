// The SVG image behind IConstSVGImage: owns one loaded librsvg handle and its
// size, fixed when it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/svg_image.h"

typedef struct _RsvgHandle RsvgHandle;

namespace Orrin::Graphics {

class CRsvgImage : public IConstSVGImage
{
public:
    // Files larger than this are refused unread: skins ship them and the
    // whole file is held in memory while it parses.
    static constexpr size_t kMaxFileBytes = size_t(16) << 20;
    // Elements one drawing of a document may paint, each use of an element
    // counting its whole content again: nested uses multiply, and a few
    // kilobytes can ask for 10^10 (librsvg's own bound is reached only after
    // seconds of drawing).
    static constexpr uint64_t kMaxPaintedElements = 100000;

    // Null when the bytes do not parse, when the document's size is beyond
    // the caps of SVG bitmaps (graphics/svg_bitmap.h), or when it would paint
    // more than kMaxPaintedElements. Images inside the document beyond those
    // caps are left out when it draws. `currentColor` as for
    // CreateSVGImageFromText.
    static CRsvgImage* Create(const char* data, size_t length, int currentColor);
    // The document's size in pixels, as Create reads it but without any cap;
    // false when the bytes do not parse.
    static bool ReadSize(const char* data, size_t length, double& width, double& height);

    CRsvgImage(const CRsvgImage&) = delete;
    CRsvgImage& operator=(const CRsvgImage&) = delete;
    ~CRsvgImage() override;

    double GetWidth() const override { return m_width; }
    double GetHeight() const override { return m_height; }
    void Draw(IDrawSurface& surface) const override;

private:
    CRsvgImage(RsvgHandle* handle, double width, double height);

    RsvgHandle* m_handle;
    double m_width;
    double m_height;
};

} // namespace Orrin::Graphics
