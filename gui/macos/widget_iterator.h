// Walks the widgets of a native widget's subviews, in their order. Without
// the adapt flag, subviews without a widget are skipped; with it, each
// subview gives its widget or a new adapter.
#pragma once

#include "core/containers/vector_views.h"
#include "gui/widget.h"

namespace Orrin::GUI {

class CWidgetIterator : public Containers::I2WaysIterator<IWidget>
{
public:
    // The widget is not owned.
    CWidgetIterator(IWidget* widget, bool adapt) : m_widget(widget), m_adapt(adapt) {}

    bool IsEnd() const override { return m_current == nullptr; }
    void SetEnd() override { m_current = nullptr; }
    void First() override;
    void Next() override;
    void Last() override;
    void Previous() override;
    // Null at the end.
    IWidget* GetValue() const { return m_current; }
    // Not to be called at the end.
    const IWidget& GetItem() const override { return *m_current; }
    IWidget& GetItem() override { return *m_current; }

private:
    void FindUpwards();
    void FindDownwards();
    id SubviewAt(int index, int& count) const;

    IWidget* m_widget;
    IWidget* m_current = nullptr;
    int m_position = -1;
    bool m_adapt;
};

} // namespace Orrin::GUI
