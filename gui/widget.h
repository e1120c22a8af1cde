// A native widget: a widget with a view of the platform (an NSView) in a
// tree of views.
#pragma once

#include "core/runtime/type_info.h"
#include "gui/system_object.h"
#include "gui/widget_base.h"

namespace Orrin::Graphics {
class I2DDrawer;
}

namespace Orrin::GUI {

class CWidgetIterator;

class IWidget : public virtual IWidgetBase, public virtual ISystemObject
{
public:
    // Null while not created.
    virtual id GetNativeHandle() const = 0;
    virtual void UpdateNative() = 0;
    virtual void SetParent(IWidget* parent) = 0;
    // Over the child widgets; the caller owns it.
    virtual CWidgetIterator* CreateChildrenIterator(int flags) = 0;
    virtual void PlaceAbove(IWidget* other) = 0;
    virtual void SendToBack() = 0;
    virtual void PlaceBelow(IWidget* other) = 0;
    // Whether tabbing between views stops here.
    virtual bool CanBecomeKeyView() const = 0;
    virtual void SetCanBecomeKeyView(bool canBecome) = 0;
    virtual Core::C2DPoint GetScreenPosition() const = 0;
    // Raised when the view moves into another window.
    virtual Core::IEventProvider& GetWindowChangedEventProvider() = 0;
    virtual void ResetNativeState() = 0;
    virtual void SetNativeState(int state) = 0;
    // Each invalidation also posts one deferred update, never more pending.
    virtual void SetUpdateOnInvalidate(bool update) = 0;
    // Draws the widget together with all its subviews.
    virtual Graphics::I2DDrawer* GetRecursiveDrawer() = 0;
};

} // namespace Orrin::GUI

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<GUI::IWidget>
{
    static constexpr const char* kName = "IWidget";
    static constexpr const char* kGUID = "{38101C8C-BF9A-4DC9-A467-2ED34D14D7CB}";
};

} // namespace Orrin::Runtime
