// The object of COLOR_SURFACE_3D: a surface z = f(x, y) drawn as coloured
// quads (or their outlines, or their corners) over the unit square, each
// vertex coloured by its height along a low-to-high HSV colour ramp. Each
// frame samples the surface once per vertex: one row of heights and colours
// is kept and each new column computed once. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/color.h"
#include "datamodel/values/surface_viewer.h"
#include "graphics/hsv_color_range.h"
#include "widgets/opengl/3d_object_base.h"

namespace Orrin::DataModel::GUIWidgets {

class C3DColorSurface : public GUI::OpenGL::C3DObjectBase
{
public:
    enum EDrawStyle
    {
        kPoints = 0,
        kWireframe = 1,
        kSolid = 2,
    };
    // An unset (-1) axis count gives this many positions.
    static constexpr int kDefaultPositions = 128;

    // Takes over the viewer; null gives a plain one.
    explicit C3DColorSurface(Controls::CSurfaceViewer* viewer = nullptr);
    ~C3DColorSurface() override;

    Controls::CSurfaceViewer& GetSurfaceViewer() { return *m_viewer; }

    // Each setter redraws only on a change.
    void SetLowColor(const Core::CColor& color);
    void SetHighColor(const Core::CColor& color);
    const Core::CColor& GetLowColor() const { return m_lowColor; }
    const Core::CColor& GetHighColor() const { return m_highColor; }
    // Any value other than points or wireframe draws solid quads.
    void SetDrawStyle(int style);
    int GetDrawStyle() const { return m_drawStyle; }

protected:
    void DrawObject() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<C3DColorSurface>>;

    void OnViewerChanged() { NotifyChanged(); }
    // The colour at a height, in the colour row at `index`.
    void StoreColor(size_t index, double z);

    std::unique_ptr<Controls::CSurfaceViewer> m_viewer;
    Core::CColor m_lowColor{0, 0, 0};
    Core::CColor m_highColor{255, 255, 255};
    int m_drawStyle = kSolid;
    Graphics::CHSVColorRange m_colorRange;
    // Reused from frame to frame.
    std::vector<double> m_heights;
    std::vector<double> m_colors;
    CListener m_viewerListener{&C3DColorSurface::OnViewerChanged, this};
};

} // namespace Orrin::DataModel::GUIWidgets
