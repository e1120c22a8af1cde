// What the cells over a native widget and over a light widget share: the
// cell's own size comes from the widget, divided by the cell's global
// scaling, for each dimension not given explicitly; the cell listens to the
// widget's size while layout is enabled; resizing the widget from the cell is
// marked so that it does not feed back.
#pragma once

#include <algorithm>

#include "core/command.h"
#include "graphics/bitmap_conversions.h"
#include "gui/layout/group_layout_cell.h"

namespace Orrin::GUI {

template <typename Widget>
class TWidgetCellBase : public Layout::CGroupLayoutCell
{
public:
    // Never deletes the widget.
    ~TWidgetCellBase() override
    {
        if (m_sizeListener)
            m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
    }
    TWidgetCellBase(const TWidgetCellBase&) = delete;
    TWidgetCellBase& operator=(const TWidgetCellBase&) = delete;

    void EnableLayout(bool enable, bool update) override
    {
        if (enable && !m_sizeListener)
            ListenToWidget();
        else if (!enable && m_sizeListener)
            m_widget.GetSizeChangedEventProvider().RemoveListener(m_sizeListener, true);
        CGroupLayoutCell::EnableLayout(enable, update);
    }

    // The dimensions are marked before the group lays out again: its measure
    // would otherwise take the widget's size back over the value just given.
    void SetOwnSize(const Core::C2DSize& size) override
    {
        m_ownWidthSet = true;
        m_ownHeightSet = true;
        CGroupLayoutCell::SetOwnSize(size);
    }
    void SetOwnWidth(int width) override
    {
        m_ownWidthSet = true;
        CGroupLayoutCell::SetOwnWidth(width);
    }
    void SetOwnHeight(int height) override
    {
        m_ownHeightSet = true;
        CGroupLayoutCell::SetOwnHeight(height);
    }

    virtual bool IsWidgetVisible() const { return m_widgetVisible; }
    Widget& GetWidget() const { return m_widget; }

protected:
    TWidgetCellBase(Widget& widget, int hMargin, int vMargin, int spacing, int type)
        : CGroupLayoutCell(widget.GetSize(), hMargin, vMargin, spacing, type), m_widget(widget),
          m_widgetVisible(widget.IsVisible())
    {
        // The size comes from the widget unless the skin makes a dimension
        // follow the children.
        m_fitWidth = false;
        m_fitHeight = false;
        // Layout starts enabled, so the widget is listened to from the start.
        ListenToWidget();
    }

    virtual void OnWidgetSizeChanged() = 0;

    // The own dimensions not given explicitly take the widget's size.
    void TakeWidgetSize()
    {
        if (m_ownWidthSet && m_ownHeightSet)
            return;
        const Core::C2DSize size = UnscaledWidgetSize();
        if (!m_ownWidthSet)
            m_ownSize.width = size.width;
        if (!m_ownHeightSet)
            m_ownSize.height = size.height;
    }

    // The widget's size in the cell's units; (0, 0) without a positive scaling.
    Core::C2DSize UnscaledWidgetSize() const
    {
        const double scaling = GetGlobalScaling();
        if (!(scaling > 0))
            return Core::C2DSize();
        const Core::C2DSize size = m_widget.GetSize();
        return Core::C2DSize(Graphics::RoundToPixels(size.width / scaling),
                             Graphics::RoundToPixels(size.height / scaling));
    }

    Core::C2DSize ScaledCellSize() const
    {
        const double scaling = GetGlobalScaling();
        return Core::C2DSize(Graphics::RoundToPixels(std::max(m_size.width, 0) * scaling),
                             Graphics::RoundToPixels(std::max(m_size.height, 0) * scaling));
    }

    void ResizeWidget(const Core::C2DSize& size)
    {
        const bool wasUpdating = m_updatingWidget;
        m_updatingWidget = true;
        m_widget.SetSize(size);
        m_updatingWidget = wasUpdating;
    }

    Widget& m_widget;
    bool m_ownWidthSet = false;
    bool m_ownHeightSet = false;
    bool m_widgetVisible;
    // Set while the cell itself resizes the widget.
    bool m_updatingWidget = false;

private:
    using CSizeListener = Core::TCommandListener<Core::TCommand<TWidgetCellBase>>;

    void ListenToWidget()
    {
        m_sizeListener = new CSizeListener(&TWidgetCellBase::WidgetSizeChanged, this);
        m_widget.GetSizeChangedEventProvider().AddListener(m_sizeListener);
    }
    void WidgetSizeChanged() { OnWidgetSizeChanged(); }

    Core::INotify* m_sizeListener = nullptr;
};

} // namespace Orrin::GUI
