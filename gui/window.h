// A top-level window of the widget model: a native window (an NSWindow)
// with a title, a content widget and a default-button manager. Positions are
// the frame's top-left corner in top-left coordinates of the first screen;
// sizes include the title bar.
#pragma once

#include "gui/object.h"
#include "gui/system_object.h"

namespace Orrin::GUI {

class CDefaultButtonManager;
class IWidget;

class IWindow : public virtual IObject, public virtual ISystemObject
{
public:
    // Null while not created.
    virtual id GetNativeHandle() const = 0;
    // Above every normal window, and key.
    virtual void ShowOnTop() = 0;
    virtual Core::IEventProvider& GetClosedEventProvider() = 0;
    virtual Core::IEventProvider& GetMovedEventProvider() = 0;
    virtual void SetTitle(const char* title) = 0;
    virtual const char* GetTitle() const = 0;
    virtual IWidget* GetContent() = 0;
    virtual void SetContent(IWidget* content, bool owned) = 0;
    virtual CDefaultButtonManager& GetDefaultButtonManager() = 0;
    virtual void SetCloseOnEscape(bool close) = 0;
    virtual void SetOwnerWindow(id owner) = 0;
    virtual void ShowModal() = 0;
    virtual void EndModal() = 0;
    virtual void SetModal(bool modal) = 0;
    // Closing hides the window instead and keeps it alive.
    virtual void SetHideOnClose(bool hide) = 0;
    virtual void Close() = 0;
    virtual Core::IEventProvider& GetDeletedEventProvider() = 0;

    // Destroying a window's platform object is closing it.
    void Destroy() override { Close(); }
};

} // namespace Orrin::GUI
