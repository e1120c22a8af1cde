// A node of a layout tree: a size in its own units, a position inside its
// parent, limits, a scaling factor, a display flag and an offset. Changes
// decide whether the cell re-arranges in place or asks its parent to lay out
// again; BeginLayoutChange / EndLayoutChange batch a burst of changes into
// one pass, and suspended events reach listeners at most once each. A cell
// below one whose layout is off leaves its layout to that cell's next pass.
#pragma once

#include <cstdint>
#include <utility>

#include "core/events/enable.h"
#include "core/events/event_provider.h"
#include "core/geometry.h"
#include "core/size_2d.h"
#include "gui/layout/layout_options.h"

namespace Orrin::Layout {

class IGroupLayoutCell;

class ILayoutCell : public virtual Graphics::I2DSize
{
public:
    // Takes each dimension that is not fixed, clamps to the limits and
    // raises the size event on a change; starts no layout (the caller is
    // measuring or arranging). Sizes may go negative when flex shrinks.
    void SetSize(const Core::C2DSize& size) override = 0;
    virtual void Clear() = 0;
    virtual void Arrange(const Geometry::Point& origin) = 0;
    virtual void Relayout() = 0;
    virtual void Measure() = 0;
    virtual void UpdateVisibility() = 0;
    virtual void ArrangeAt(const Geometry::Point& origin, const Core::C2DPoint& position) = 0;
    virtual ILayoutCell* GetParent() const = 0;
    virtual void SetParent(IGroupLayoutCell* parent, ILayoutOptions* options) = 0;
    virtual void RemoveFromParent() = 0;
    virtual void SetDisplay(bool display) = 0;
    virtual bool IsDisplayed() const = 0;
    virtual bool IsDisplayedInTree() const = 0;
    virtual void SetScaling(double scaling) = 0;
    virtual double GetScaling() const = 0;
    virtual double GetGlobalScaling() const = 0;
    virtual void EnableLayout(bool enable, bool update) = 0;
    virtual bool IsLayoutEnabled() const = 0;
    virtual void UpdateLayout() = 0;
    // Returns the previous state.
    virtual bool EnableEvents(bool enable) = 0;
    virtual void BeginLayoutChange() = 0;
    virtual void EndLayoutChange() = 0;
    virtual Core::C2DPoint GetPosition() const = 0;
    virtual Core::IEventProvider& GetPositionChangedEventProvider() = 0;
    virtual void SetFixedSize(const Core::C2DSize& size) = 0;
    virtual void SetFixedHeight(const Core::C2DSize& size) = 0;
    virtual void SetFixedWidth(const Core::C2DSize& size) = 0;
    // Negative limits mean none.
    virtual void SetMaxSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMaxSize() const = 0;
    virtual void SetMinSize(const Core::C2DSize& size) = 0;
    virtual Core::C2DSize GetMinSize() const = 0;
    virtual Core::C2DVector GetOffset() const = 0;
    virtual void SetOffset(const Core::C2DVector& offset) = 0;
};

// A pixel size from a double, toward zero; NaN and values beyond the int
// range give 0 (rounding is Graphics::RoundToPixels, with the same guard).
int TruncateToPixels(double value);

// A cell that holds children: groups and tables.
class IGroupLayoutCell : public virtual ILayoutCell
{
public:
    // Returns the child's options inside its new element, null for a null
    // cell (or, in a table, when there is no row).
    virtual ILayoutOptions* AddCell(ILayoutCell* cell, const CLayoutOptions& options, bool owned) = 0;
    virtual void RemoveCell(ILayoutCell* cell, bool deleteOwned) = 0;
    virtual void SetInsertionPoint(ILayoutCell* cell) = 0;
    virtual ILayoutCell* GetInsertionPoint() const = 0;
    virtual void SetFitWidth(bool fit) = 0;
    virtual void SetFitHeight(bool fit) = 0;
    virtual void SetOwnSize(const Core::C2DSize& size) = 0;
    virtual void SetOwnWidth(int width) = 0;
    virtual void SetOwnHeight(int height) = 0;
    // Horizontal first, vertical second.
    virtual void SetInternalAlignment(const std::pair<int32_t, int32_t>& alignment) = 0;
    virtual void SetInternalHAlign(int align) = 0;
    virtual int GetInternalHAlign() const = 0;
    virtual void SetInternalVAlign(int align) = 0;
    virtual int GetInternalVAlign() const = 0;
    virtual void SetHMargin(int margin) = 0;
    virtual int GetHMargin() const = 0;
    virtual void SetVMargin(int margin) = 0;
    virtual int GetVMargin() const = 0;
    // Switches this group's own layout off or on, leaving its children's
    // switches alone: while it is off, a child's change waits for it (as it
    // waits for any cell above it that is off). Turning the layout of every
    // cell inside off and on again walked a row of thousands at each change.
    virtual void HoldLayout(bool hold, bool update) = 0;
};

class CLayoutCell : public virtual ILayoutCell
{
public:
    // One child of a group or of a table row. The element is the only owner
    // of the child's options; the child's options pointer points in here.
    class CLayoutElement
    {
    public:
        CLayoutElement(ILayoutCell* cell, const CLayoutOptions& options, bool owned)
            : cell(cell), options(options), owned(owned ? 1 : 0)
        {
        }

        ILayoutCell* cell;
        CLayoutOptions options;
        int32_t owned;
        // A place kept among the cells, which takes no column of a table.
        bool marker = false;
    };

    CLayoutCell();
    ~CLayoutCell() override = default;
    CLayoutCell(const CLayoutCell&) = delete;
    CLayoutCell& operator=(const CLayoutCell&) = delete;

    Core::C2DSize GetSize() const override { return m_size; }
    Core::IEventProvider& GetSizeChangedEventProvider() override { return m_sizeEvent; }
    void SetSize(const Core::C2DSize& size) override;
    void Arrange(const Geometry::Point& origin) override;
    void Relayout() override;
    void UpdateVisibility() override {}
    ILayoutCell* GetParent() const override;
    void SetParent(IGroupLayoutCell* parent, ILayoutOptions* options) override;
    void RemoveFromParent() override;
    void SetDisplay(bool display) override;
    bool IsDisplayed() const override { return m_display; }
    bool IsDisplayedInTree() const override;
    void SetScaling(double scaling) override;
    double GetScaling() const override { return m_scaling; }
    double GetGlobalScaling() const override;
    void EnableLayout(bool enable, bool update) override;
    bool IsLayoutEnabled() const override { return m_layoutEnabled; }
    void UpdateLayout() override;
    bool EnableEvents(bool enable) override;
    void BeginLayoutChange() override;
    // An end without a begin is ignored.
    void EndLayoutChange() override;
    Core::C2DPoint GetPosition() const override { return m_position; }
    Core::IEventProvider& GetPositionChangedEventProvider() override { return m_positionEvent; }
    void SetFixedSize(const Core::C2DSize& size) override;
    void SetFixedHeight(const Core::C2DSize& size) override;
    void SetFixedWidth(const Core::C2DSize& size) override;
    void SetMaxSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMaxSize() const override { return m_maxSize; }
    void SetMinSize(const Core::C2DSize& size) override;
    Core::C2DSize GetMinSize() const override { return m_minSize; }
    Core::C2DVector GetOffset() const override { return m_offset; }
    void SetOffset(const Core::C2DVector& offset) override;

    virtual void OnSizeChanged();
    virtual void UpdatePosition();

    // Used by the arrangers: with `clear` the pending position is taken as
    // applied.
    void SetPosition(const Core::C2DPoint& position, bool clear);
    Geometry::Point GetOrigin() const { return m_origin; }
    ILayoutOptions* GetOptions() const { return m_options; }

protected:
    Core::C2DSize Clamp(const Core::C2DSize& size) const;
    int ClampWidth(int width) const;
    int ClampHeight(int height) const;
    void RunPendingUpdate();
    // Whether the layout of a cell above is off: its next pass lays this
    // cell out too.
    bool IsLayoutHeldAbove() const;

    Core::CDirty m_sizeDirty;
    Core::CDirty m_positionDirty;
    Core::C2DVector m_offset;
    Geometry::Point m_origin;
    Core::C2DPoint m_position;
    Core::C2DSize m_size;
    Core::C2DPoint m_savedPosition;
    Core::C2DSize m_savedSize;
    Core::CEventProvider m_sizeEvent;
    Core::CEventProvider m_positionEvent;
    bool m_eventsEnabled = true;
    bool m_layoutEnabled = true;
    bool m_savedLayoutEnabled = false;
    int32_t m_lockCount = 0;
    bool m_display = true;
    bool m_displayChanged = false;
    bool m_scalingChanged = false;
    double m_scaling = 1.0;
    IGroupLayoutCell* m_parent = nullptr;
    ILayoutOptions* m_options = nullptr;
    bool m_fixedWidth = false;
    bool m_fixedHeight = false;
    bool m_forceParentUpdate = false;
    Core::C2DSize m_maxSize{-1, -1};
    Core::C2DSize m_minSize{-1, -1};
};

} // namespace Orrin::Layout
