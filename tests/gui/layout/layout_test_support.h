// Small pieces for layout tests: a fixed-size leaf cell, event counters and
// a group that counts its layout passes.
#pragma once

#include "core/events/notify.h"
#include "gui/layout/group_layout_cell.h"

namespace Orrin::Layout::Testing {

class CCounter : public Core::INotify
{
public:
    void Notify() override { ++count; }
    int count = 0;
};

// A group that does not follow its content: a leaf of the given size.
inline CGroupLayoutCell* Box(int width, int height)
{
    auto* box = new CGroupLayoutCell(width, height, 0, 0, 0, kHorizontal);
    box->SetFit(false);
    return box;
}

class CSpyGroup : public CGroupLayoutCell
{
public:
    using CGroupLayoutCell::CGroupLayoutCell;

    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override
    {
        ++arranges;
        lastOrigin = origin;
        lastPosition = position;
        CGroupLayoutCell::ArrangeAt(origin, position);
    }
    void UpdateLayout() override
    {
        ++updates;
        CGroupLayoutCell::UpdateLayout();
    }
    void Measure() override
    {
        if (m_sizeDirty.IsDirty())
            ++measures;
        CGroupLayoutCell::Measure();
    }

    int arranges = 0;
    Geometry::Point lastOrigin;
    Core::C2DPoint lastPosition;
    int updates = 0;
    int measures = 0;
};

} // namespace Orrin::Layout::Testing
