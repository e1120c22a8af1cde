// Drawers of SVG mark-up. CSVGGraphics draws one parsed image stretched to its
// size and answers hit tests from a copy rendered at that size.
// CSVGSourceGraphics builds a whole document from root attributes, inner
// mark-up, size, margins and scale, and draws it through an inner
// CSVGGraphics placed inside the margins. Documents are rebuilt and parsed
// only after a change, the hit copy rendered only after a new image or size.
#pragma once

#include <string>

#include "core/containers/named_attributes.h"
#include "core/ownership.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/dib_bitmap.h"
#include "graphics/svg_image.h"

namespace Orrin::Graphics {

class CSVGGraphics : public C2DGraphicsBase
{
public:
    CSVGGraphics() = default;
    ~CSVGGraphics() override = default;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double) override { return false; }
    bool IsTransparent() override;

    // The new image replaces the old one (deleted when owned and different);
    // the hit copy becomes outdated.
    void SetImage(IConstSVGImage* image, bool owned);
    const IConstSVGImage* GetImage() const { return m_image.Get(); }
    void SetHitBitmapOutdated() { m_hitBitmapOutdated = true; }
    void RefreshHitBitmap();
    void InvalidateAll();

    // For tests: how often the hit copy was rendered.
    int GetHitBitmapRenderCount() const { return m_hitBitmapRenders; }

private:
    // Draws the image stretched over `size`.
    void DrawImage(IDrawSurface& surface, const Core::C2DSize& size) const;

    Core::TOwnership<IConstSVGImage> m_image;
    CDIBBitmap m_hitBitmap{Core::C2DSize(0, 0), 32};
    bool m_hitBitmapOutdated = false;
    bool m_transparent = true;
    int m_hitBitmapRenders = 0;

    friend class CSVGSourceGraphics;
};

class CSVGSourceGraphics : public C2DGraphicsBase
{
public:
    CSVGSourceGraphics() = default;
    ~CSVGSourceGraphics() override = default;

    void SetSource(const char* innerSVG, const Containers::IConstNamedAttributes& rootAttributes);
    void SetInnerSVG(const char* text);
    const char* GetInnerSVG() const { return m_innerSVG.c_str(); }
    void SetScale(double scale);
    void SetHMargin(double margin);
    void SetVMargin(double margin);
    // Red in the low byte, then green and blue.
    void SetCurrentColor(int rgb);
    int GetCurrentColor() const { return m_currentColor; }

    void SetSize(const Core::C2DSize& size) override;
    void FitToContent();

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint& point) override;
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override;

    // The document last parsed and how many parses so far, for tests; the
    // inner drawing, without an image when that document gave none.
    const std::string& GetDocumentText() const { return m_document; }
    int GetParseCount() const { return m_parses; }
    CSVGGraphics& GetInnerGraphics() { return m_inner; }

private:
    void RegenerateImage(bool withSize);
    void MarkChanged();
    void InvalidateAll();

    Containers::CNamedAttributes m_rootAttributes;
    std::string m_innerSVG;
    CSVGGraphics m_inner;
    double m_scale = 1;
    double m_hMargin = 0;
    double m_vMargin = 0;
    int m_currentColor = 0;
    bool m_regenerate = false;
    std::string m_document;
    int m_parses = 0;
};

} // namespace Orrin::Graphics
