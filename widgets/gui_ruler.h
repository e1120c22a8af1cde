// The value scale of RULER and of the curve scales: the labels of a parameter
// info's range at evenly spaced positions along a horizontal or vertical
// line, one always on the default value. Bound to an info, never to a value;
// takes neither mouse nor keyboard.
#pragma once

#include "core/color.h"
#include "core/command.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/values/param_text_viewer.h"
#include "datamodel/values/param_viewer_config.h"
#include "graphics/2d_graphics_base.h"
#include "graphics/text_drawer.h"
#include "gui/light_widget.h"

namespace Orrin::Graphics {
class IFont;
} // namespace Orrin::Graphics

namespace Orrin::DataModel::GUIWidgets {

class CGUIRulerGraphics : public Graphics::C2DGraphicsBase
{
public:
    // Most labels one drawing formats: a skin's count is otherwise unbounded.
    static constexpr int kMaxLabels = 65536;

    // The configuration is not owned and must outlive the graphics.
    explicit CGUIRulerGraphics(Controls::IParamViewerConfig& config);
    ~CGUIRulerGraphics() override;

    void Draw(Graphics::IDrawSurface& surface) override;
    bool HitTest(const Core::C2DPoint&) override { return true; }
    bool SetOpacity(double opacity) override { return m_drawer.SetOpacity(opacity); }
    bool IsTransparent() override { return true; }
    void SetRenderingScale(double scale) override { m_drawer.SetRenderingScale(scale); }

    void SetColor(const Core::CColor& color);
    void SetFont(const Graphics::IFont& font);
    Graphics::IFont* GetFont() const { return m_drawer.GetFont(); }
    void SetVertical(int vertical);
    int GetVertical() const { return m_vertical; }
    void SetMargin(int margin);
    int GetMargin() const { return m_margin; }
    void SetTextCentered(bool centered);
    bool IsTextCentered() const { return m_textCentered; }
    // The height of one label line (when the text has one), width kept.
    void FitHeightToText();

    // For the element handlers: template and number format of the labels,
    // alignment and text settings of their drawer.
    Controls::CParamTextViewer& GetLabelFormatter() { return m_formatter; }
    Graphics::CTextDrawer& GetLabelDrawer() { return m_drawer; }
    const char* GetLabelText() const { return m_formatter.GetValue(); }

protected:
    // Draws the current label with the surface's origin moved to `at`.
    virtual void DrawLabel(Graphics::IDrawSurface& surface, const Core::C2DPoint& at);

private:
    class CLabelValue : public Objects::CCaptureParam
    {
    public:
        CLabelValue() { SetClipValue(false); }
        // Announced even when equal, so the text always follows the info.
        void Store(double value);
    };

    void InvalidateAll();

    Controls::IParamViewerConfig& m_config;
    int m_vertical = 0;
    int m_margin = 0;
    bool m_textCentered = true;
    CLabelValue m_label;
    Controls::CParamTextViewer m_formatter{&m_label};
    Graphics::CTextDrawer m_drawer{&m_formatter, true};
    Core::TCommandListener<Core::TCommand<CGUIRulerGraphics>> m_configListener{&CGUIRulerGraphics::InvalidateAll,
                                                                               this};
};

class CGUIRuler : public GUI::CLightWidget
{
public:
    // The info may be null (the skin connects one later); not owned.
    explicit CGUIRuler(const Objects::IConstParamInfo* info = nullptr);
    ~CGUIRuler() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    CGUIRulerGraphics& GetRulerGraphics() { return m_graphics; }
    Controls::CParamViewerConfig& GetConfig() { return m_config; }

private:
    Controls::CParamViewerConfig m_config;
    CGUIRulerGraphics m_graphics;
};

} // namespace Orrin::DataModel::GUIWidgets
