// Wraps a view made by other code so that it can be treated as a widget: the
// view's class is switched to a run-time subclass of its own class, and the
// view is entered in the process-wide table of adapted views, where the
// subclass's methods find the adapter. An adapter lives as long as that
// binding: it deletes itself when the view is deallocated or it is
// destroyed, or its owner detaches it.
#pragma once

#include "core/system/object_adapter.h"
#include "gui/macos/widget_base.h"

namespace Orrin::GUI {

class CWidgetAdapter : public CWidgetBase, public virtual IObjectAdapter
{
public:
    // Adopts the view unless it already leads to a widget.
    explicit CWidgetAdapter(id view);
    // Still bound, it detaches first.
    ~CWidgetAdapter() override;

    // Null for nil; the view's widget when it has one; otherwise a new
    // adapter, which lives with the view.
    static IWidget* GetWidgetForView(id view);

    // Switches the view's class back, leaves the table and forgets the view.
    void Detach() override;
    void ResetNativeState() override {}
    void SetNativeState(int) override {}
    void OnNativeDestroy(Private::COSXNativeEvent& event) override;
    // Ends the binding, and with it the adapter.
    void Destroy() override;

protected:
    void Unbind(id view) override;

private:
    void Adopt(id view);
    void RestoreViewClass();
};

// The adapter of a view in the table of adapted views; null for others. Any
// thread may ask.
CWidgetAdapter* FindAdaptedView(id view);
// The live adapters.
int GetLiveAdapterCount();

} // namespace Orrin::GUI
