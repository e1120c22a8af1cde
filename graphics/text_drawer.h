// The graphics object that shows one line of text taken from an observable
// text value: font, colours, alignment and angle, an optional background, a
// letter-case transform, a fitting mode that shortens the text until it fits
// the width, and an automatic size that follows the text. Text light
// widgets, skin labels, rulers and dialogs draw their texts with it.
#pragma once

#include <cstdint>

#include "core/color.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/text_options.h"

namespace Orrin::Graphics {

class IFont;

class CTextDrawer : public C2DGraphicsBase
{
public:
    enum EFitMode : int
    {
        kFitNone = 0,
        kFitTruncate = 1,
        kFitEllipsis = 2,
        kFitAbbreviate = 3,
    };

    enum ELetterCase : int
    {
        kCaseAsIs = 0,
        kCaseLower = 1,
        kCaseUpper = 2,
    };

    // The text value (UTF-8, not owned) must outlive the drawer; null shows
    // nothing. `automaticSize` sets both automatic flags.
    CTextDrawer(const Core::TIConstValue<const char*>* text, bool automaticSize);
    CTextDrawer(const CTextDrawer&) = delete;
    CTextDrawer& operator=(const CTextDrawer&) = delete;
    ~CTextDrawer() override;

    void Draw(IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    // Only a transparent drawer takes an opacity; an opaque one keeps 1.0.
    bool SetOpacity(double opacity) override;
    bool IsTransparent() override { return m_transparent; }
    void SetRenderingScale(double scale) override;

    // Keeps a clone.
    void SetFont(const IFont& font);
    IFont* GetFont() const { return m_font; }
    void SetTextOptions(const STextOptions& options);
    STextOptions GetTextOptions() const { return m_options; }
    void SetTextColor(const Core::CColor& color);
    // Packed as R + G·256 + B·65536.
    uint32_t GetTextColor() const { return Pack(m_textColor); }
    void SetBackgroundColor(const Core::CColor& color);
    uint32_t GetBackgroundColor() const { return Pack(m_backgroundColor); }
    // Sets the transparent flag: a transparent drawer paints no background.
    void SetSingleLine(bool transparent);
    void SetFitMode(int mode);
    int GetFitMode() const { return m_fitMode; }
    void SetLetterCase(int letterCase);
    void SetFitFlags(bool automatic);
    void SetFitFlagsHV(bool automaticWidth, bool automaticHeight);
    double GetOpacity() const { return m_opacity; }

    // The padded size of the text turned by the options' angle; the width
    // limit does not change it. Measured on the scratch surface without one.
    Core::C2DSize ComputeTextLayout(int widthLimit, IDrawSurface* surface);
    void UpdateAutoSize();

private:
    static uint32_t Pack(const Core::CColor& color)
    {
        return uint32_t(color.r) | uint32_t(color.g) << 8 | uint32_t(color.b) << 16;
    }
    void OnTextChanged();
    void InvalidateAll();
    // The value's text with the letter case applied.
    Core::CCharString GetCasedText() const;
    const char* GetValueText() const;

    const Core::TIConstValue<const char*>* m_text;
    IFont* m_font = nullptr;
    STextOptions m_options;
    Core::CColor m_textColor;
    Core::CColor m_backgroundColor;
    bool m_transparent = false;
    bool m_automaticWidth;
    bool m_automaticHeight;
    int m_fitMode = kFitNone;
    int m_letterCase = kCaseAsIs;
    Core::TCommandListener<Core::TCommand<CTextDrawer>> m_textListener{&CTextDrawer::OnTextChanged, this};
    double m_opacity = 1.0;
    double m_renderingScale = 1.0;
    Geometry::Rectangle<double> m_extent;
    bool m_dirty = true;
};

} // namespace Orrin::Graphics
