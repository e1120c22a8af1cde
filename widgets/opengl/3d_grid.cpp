#include "widgets/opengl/3d_grid.h"

#include <GL/gl.h>

#include <vector>

#include "widgets/opengl/3d_sample_counts.h"

namespace Orrin::DataModel::GUIWidgets {

namespace {

struct SAxisLines
{
    double start = 0;
    double end = 0;
    double origin = 0;
    std::vector<double> positions;
};

// From the default position up while below the end plus a quarter step,
// then from one step below it down while above the start minus a quarter
// step; at most `count` lines each way, whatever the zoom makes of the ends.
void PlaceLines(SAxisLines& axis, int count)
{
    const double step = 1.0 / (count - 1);
    const double margin = step / 4;
    for (int k = 0; k < count; ++k)
    {
        const double position = axis.origin + k * step;
        if (!(position < axis.end + margin))
            break;
        axis.positions.push_back(position);
    }
    for (int k = 1; k < count; ++k)
    {
        const double position = axis.origin - k * step;
        if (!(position > axis.start - margin))
            break;
        axis.positions.push_back(position);
    }
}

void Line(double x0, double y0, double z0, double x1, double y1, double z1)
{
    glVertex3d(x0, y0, z0);
    glVertex3d(x1, y1, z1);
}

} // namespace

C3DGrid::C3DGrid()
{
    for (Controls::CParamViewerConfig& axis : m_axes)
        axis.GetConfigChangedEvent().AddListener(&m_axisListener);
}

C3DGrid::~C3DGrid()
{
    for (Controls::CParamViewerConfig& axis : m_axes)
        axis.GetConfigChangedEvent().RemoveListener(&m_axisListener);
}

void C3DGrid::DrawObject()
{
    int counts[3];
    bool capped = false;
    for (int a = 0; a < 3; ++a)
    {
        counts[a] = Get3DPositionsCount(m_axes[a], kDefaultPositions, k3DMaxPositions, capped);
        // One line or none along any axis: no grid at all.
        if (counts[a] <= 1)
            return;
    }
    if (capped)
        WarnOnce("GRID_3D: positions count limited to 65536 per axis.");
    SAxisLines lines[3];
    for (int a = 0; a < 3; ++a)
    {
        if (const int ticks = Get3DTickCount(m_axes[a], k3DMaxPositions); ticks > 1)
            counts[a] = ticks;
        lines[a].start = m_axes[a].GetStartPosition(false);
        lines[a].end = m_axes[a].GetEndPosition(false);
        lines[a].origin = m_axes[a].GetDefaultPosition(false);
        PlaceLines(lines[a], counts[a]);
    }

    glColor4f(m_color.GetR(), m_color.GetG(), m_color.GetB(), GetOpacity());
    glBegin(GL_LINES);
    const SAxisLines& x = lines[0];
    const SAxisLines& y = lines[1];
    const SAxisLines& z = lines[2];
    for (double at : x.positions)
    {
        Line(at, y.start, z.origin, at, y.end, z.origin);
        Line(at, y.origin, z.start, at, y.origin, z.end);
    }
    for (double at : y.positions)
    {
        Line(x.start, at, z.origin, x.end, at, z.origin);
        Line(x.origin, at, z.start, x.origin, at, z.end);
    }
    for (double at : z.positions)
    {
        Line(x.origin, y.start, at, x.origin, y.end, at);
        Line(x.start, y.origin, at, x.end, y.origin, at);
    }
    glEnd();
}

} // namespace Orrin::DataModel::GUIWidgets
