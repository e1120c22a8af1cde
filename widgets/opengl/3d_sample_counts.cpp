#include "widgets/opengl/3d_sample_counts.h"

#include <algorithm>

#include "gui/layout/layout_cell.h"

namespace Orrin::DataModel::GUIWidgets {

int Get3DPositionsCount(const Controls::IParamViewerConfig& axis, int unset, int maximum, bool& capped)
{
    const int count = axis.GetPositionsCount();
    if (count == -1)
        return unset;
    if (count > maximum)
    {
        capped = true;
        return maximum;
    }
    return count;
}

int Get3DTickCount(const Controls::IParamViewerConfig& axis, int maximum)
{
    const double ticks = axis.GetTickCount();
    if (!(ticks > 1.0))
        return 0;
    // Zoom multiplies the ticks: a count beyond the maximum only makes the
    // steps finer than anything drawn could show.
    const int whole = Layout::TruncateToPixels(std::min(ticks, double(maximum)));
    return whole > 1 ? whole : 0;
}

} // namespace Orrin::DataModel::GUIWidgets
