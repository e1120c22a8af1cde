// The object of XY_CURVES_3D: a curve through the unit cube whose x and y
// come from two curves sampled side by side (z runs with the inputs), with a
// translucent ribbon down to the line through both curves' origins. Main
// thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/color.h"
#include "datamodel/objects/curve_viewer.h"
#include "widgets/opengl/3d_object_base.h"

namespace Orrin::DataModel::GUIWidgets {

class C3DXYZCurves : public GUI::OpenGL::C3DObjectBase
{
public:
    static constexpr int kDefaultPositions = 1024;

    // Takes over the viewers; null gives plain ones.
    explicit C3DXYZCurves(Controls::CCurveViewer* xViewer = nullptr, Controls::CCurveViewer* yViewer = nullptr);
    ~C3DXYZCurves() override;

    Controls::CCurveViewer& GetXCurveViewer() { return *m_xViewer; }
    Controls::CCurveViewer& GetYCurveViewer() { return *m_yViewer; }

    // Each setter redraws only on a change.
    void SetColor(const Core::CColor& color);
    const Core::CColor& GetColor() const { return m_color; }
    // Counts above 65536 draw 65536 points.
    void SetPositionsCount(int count);
    int GetPositionsCount() const { return m_positionsCount; }

protected:
    void DrawObject() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<C3DXYZCurves>>;

    void OnViewerChanged() { NotifyChanged(); }

    std::unique_ptr<Controls::CCurveViewer> m_xViewer;
    std::unique_ptr<Controls::CCurveViewer> m_yViewer;
    Core::CColor m_color{0, 0, 0};
    int m_positionsCount = kDefaultPositions;
    // x, y, z of each point, reused from frame to frame.
    std::vector<double> m_points;
    CListener m_viewerListener{&C3DXYZCurves::OnViewerChanged, this};
};

} // namespace Orrin::DataModel::GUIWidgets
