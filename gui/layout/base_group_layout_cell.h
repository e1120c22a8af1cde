// What groups and tables share: margins, an own size used along a dimension
// that does not follow the content, the fit flags, the internal alignment of
// the content inside a larger cell, and the measuring of one child.
#pragma once

#include "core/command.h"
#include "gui/layout/layout_cell.h"

namespace Orrin::Layout {

class CBaseGroupLayoutCell : public CLayoutCell, public virtual IGroupLayoutCell
{
public:
    CBaseGroupLayoutCell(const Core::C2DSize& ownSize, int hMargin, int vMargin);

    // Only a dirty size is measured again.
    void Measure() override;
    void HoldLayout(bool hold, bool update) override { CLayoutCell::EnableLayout(!hold, update); }

    void SetInternalAlignment(const std::pair<int32_t, int32_t>& alignment) override;
    void SetInternalHAlign(int align) override;
    int GetInternalHAlign() const override { return m_internalHAlign; }
    void SetInternalVAlign(int align) override;
    int GetInternalVAlign() const override { return m_internalVAlign; }
    void SetFitWidth(bool fit) override;
    virtual void SetFit(bool fit);
    void SetFitHeight(bool fit) override;
    void SetOwnSize(const Core::C2DSize& size) override;
    void SetOwnWidth(int width) override;
    void SetOwnHeight(int height) override;
    void SetHMargin(int margin) override;
    int GetHMargin() const override { return m_hMargin; }
    void SetVMargin(int margin) override;
    int GetVMargin() const override { return m_vMargin; }
    // With `reset` the children are measured first; without, their current
    // sizes are taken (after the arrangement changed them).
    virtual void MeasureContent(bool reset) = 0;
    // The child's size in this group's units. When measuring, a dimension
    // the group sets relatively counts with the child's minimum.
    virtual Core::C2DSize MeasureChild(CLayoutElement& element, bool measure);

    Core::C2DSize GetOwnSize() const { return m_ownSize; }
    Core::C2DSize GetContentSize() const { return m_contentSize; }
    bool IsFitWidth() const { return m_fitWidth; }
    bool IsFitHeight() const { return m_fitHeight; }

protected:
    // Added to every child's options.
    Core::TCommandListener<Core::TCommand<CBaseGroupLayoutCell>> m_updateCommand;
    int32_t m_hMargin;
    int32_t m_vMargin;
    Core::C2DSize m_ownSize;
    int32_t m_internalHAlign = Core::Align::kLeft;
    int32_t m_internalVAlign = Core::Align::kTop;
    bool m_fitWidth = true;
    bool m_fitHeight = true;
    Core::C2DSize m_contentSize;

private:
    void OnOptionsChanged() { UpdateLayout(); }
};

// The cell's size times its own scaling, rounded; (0, 0) for null.
Core::C2DSize GetScaledSize(const ILayoutCell* cell);
// Divides by the cell's own scaling ((0, 0) when it is not positive) and
// applies the result with SetSize.
void SetScaledSize(ILayoutCell* cell, const Core::C2DSize& size);
// The absolute origin of a child placed at `position` in the group's inner
// box; `scale` is the group's global scaling. The group's offset moves all
// its children.
Geometry::Point GetChildOrigin(const CBaseGroupLayoutCell& group, const Geometry::Point& origin,
                               const Core::C2DPoint& position, double scale);

} // namespace Orrin::Layout
