// A group places its children in a row, in a column or on top of each other.
// Its size follows its content or is its own size; free space goes to the
// children by flex (and to the gaps by spacing flex), children may sit at
// explicit positions, wrap into new rows or columns (reflow) and be laid out
// last first (flip).
#pragma once

#include <list>
#include <unordered_map>

#include "gui/layout/base_group_layout_cell.h"

namespace Orrin::Layout {

enum ELayoutType
{
    kHorizontal = 0,
    kVertical = 1,
    kStack = 2
};

class CGroupLayoutCell : public CBaseGroupLayoutCell
{
public:
    CGroupLayoutCell(int width, int height, int hMargin, int vMargin, int spacing, int type);
    CGroupLayoutCell(const Core::C2DSize& ownSize, int hMargin, int vMargin, int spacing, int type);
    // Deletes the owned children; the others are detached.
    ~CGroupLayoutCell() override;

    ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned) override;
    void RemoveCell(ILayoutCell* cell, bool deleteOwned) override;
    void SetInsertionPoint(ILayoutCell* cell) override;
    // The next cell goes right before `cell`; at the end when it is not here.
    void SetInsertionPointBefore(const ILayoutCell* cell);
    ILayoutCell* GetInsertionPoint() const override;
    void Clear() override;

    void UpdateVisibility() override;
    void EnableLayout(bool enable, bool update) override;
    bool EnableEvents(bool enable) override;
    void MeasureContent(bool reset) override;
    void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) override;

    void SetSpacing(int spacing);
    int GetSpacing() const { return m_spacing; }
    void SetSpacingFlex(double flex);
    void SetLayoutType(int type);
    int GetLayoutType() const { return m_layoutType; }
    void SetReflow(bool reflow);
    bool GetReflow() const { return m_reflow; }
    void SetFlip(bool flip);
    bool GetFlip() const { return m_flip; }

    int GetChildCount() const { return m_count; }
    double GetEffectiveSpacing() const { return m_effectiveSpacing; }

private:
    using CElements = std::list<CLayoutElement>;

    // Walks the children in layout order: reversed when flipped.
    template <typename F>
    void ForEachElement(F&& visit);

    void MeasureLine(bool horizontal, bool reset);
    void MeasureStack(bool reset);
    void MeasureReflow(bool horizontal, bool reset);
    bool ApplyFlex(double flexTotal);
    int AlignedPosition(const CLayoutElement& element, bool horizontal, int extent) const;
    void PlaceLine(const Geometry::Point& origin, bool horizontal);
    void PlaceStack(const Geometry::Point& origin);
    void PlaceReflow(const Geometry::Point& origin, bool horizontal);
    void DetachChild(CLayoutElement& element, bool deleteOwned);

    // Finds the child to remove or to insert after: a collection's items, each
    // removed from a row of thousands, made a search through the row each.
    CElements::iterator Find(const ILayoutCell* cell);
    CElements::iterator FindInRow(const ILayoutCell* cell);

    CElements m_children;
    struct SPosition
    {
        CElements::iterator element; // valid while the cell is in the row once
        int count;
    };
    std::unordered_map<const ILayoutCell*, SPosition> m_positions;
    int m_count = 0;
    CElements::iterator m_insertionPoint;
    int32_t m_spacing;
    double m_spacingFlex = 0.0;
    double m_effectiveSpacing;
    int32_t m_layoutType;
    bool m_reflow = false;
    bool m_flip = false;
};

} // namespace Orrin::Layout
