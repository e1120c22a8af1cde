// The object of GRID_3D: reference lines through the unit cube, one family
// per axis, spaced by the axis's positions and aligned on each axis's
// default value. Each line of an axis runs along the other two axes at their
// default positions. Main thread only.
#pragma once

#include "core/color.h"
#include "datamodel/values/param_viewer_config.h"
#include "widgets/opengl/3d_object_base.h"

namespace Orrin::DataModel::GUIWidgets {

class C3DGrid : public GUI::OpenGL::C3DObjectBase
{
public:
    // An unset (-1) axis count gives this many lines.
    static constexpr int kDefaultPositions = 11;

    C3DGrid();
    ~C3DGrid() override;

    // 0 x, 1 y, 2 z.
    Controls::CParamViewerConfig& GetAxisConfig(int axis) { return m_axes[axis]; }
    Controls::CParamViewerConfig& GetXAxisConfig() { return m_axes[0]; }
    Controls::CParamViewerConfig& GetYAxisConfig() { return m_axes[1]; }
    Controls::CParamViewerConfig& GetZAxisConfig() { return m_axes[2]; }
    const Core::CColor& GetColor() const { return m_color; }

protected:
    void DrawObject() override;

private:
    using CListener = Core::TCommandListener<Core::TCommand<C3DGrid>>;

    void OnAxisChanged() { NotifyChanged(); }

    Controls::CParamViewerConfig m_axes[3];
    Core::CColor m_color{225, 225, 225};
    CListener m_axisListener{&C3DGrid::OnAxisChanged, this};
};

} // namespace Orrin::DataModel::GUIWidgets
