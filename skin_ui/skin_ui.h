// What one loaded skin offers the elements that build it: the registers that
// keep what they made until the skin is cleared, the edit-gesture count of the
// whole skin, the open state and the list of things to open with the skin,
// the zoom, and the skin model.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/ref_count.h"
#include "core/system/thread_invoker.h"
#include "datamodel/objects/capture.h"

namespace Orrin::GUI {
class ILightWidget;
class IWidget;
} // namespace Orrin::GUI

namespace Orrin::Layout {
class ILayoutCell;
} // namespace Orrin::Layout

namespace Orrin::AppEngine {

class ISkinModel;

// A command that opens something (a window, a native widget) and answers
// whether it is open now.
using COpenCommand = Core::TIReturnCommand<bool>;

// The deferred openings of a skin or of one of its windows. A list is itself
// an open command, so the list of a skin built inside another one is an entry
// of the enclosing list.
class ISkinWidgetOpenList : public virtual COpenCommand
{
public:
    // Takes over the command.
    virtual void AddCommand(COpenCommand* command) = 0;
    // Not owned. An enabled list opens the child at once.
    virtual void AddChildList(ISkinWidgetOpenList* list) = 0;
    virtual void RemoveChildList(ISkinWidgetOpenList* list) = 0;
    virtual void CloseAll() = 0;
    virtual bool IsEnabled() const = 0;
    // Handed down to the child lists.
    virtual void SetEnabled(bool enabled) = 0;
};

// A counted object a skin keeps one reference of until it is cleared.
using ISharedSkinObject = Core::IRefCountItem<void*>;

class ISkinUI : public virtual Core::ICapture, public virtual Core::IDisconnect
{
public:
    // Each takes over what it is given.
    virtual void AddFontFile(const char* path) = 0;
    virtual void AddCloseCommand(Core::ICommand* command) = 0;
    virtual void AddNativeWidget(GUI::IWidget* widget) = 0;
    virtual void AddLightWidget(GUI::ILightWidget* widget) = 0;
    virtual void AddTopLevelCell(Layout::ILayoutCell* cell) = 0;
    // Keeps one reference, released when the skin is cleared.
    virtual void AddSharedObject(ISharedSkinObject* object) = 0;
    // Run once when the skin disconnects, then deleted.
    virtual void AddDisconnectCommand(Core::ICommand* command) = 0;

    // The skin counts the edit gestures of the objects; not owned.
    virtual void AddCaptureObject(Core::IConstCapture* object) = 0;
    virtual void RemoveCaptureObject(Core::IConstCapture* object) = 0;
    virtual void ConnectBeginCapture(Core::IConstCapture* object) = 0;
    virtual void ConnectEndCapture(Core::IConstCapture* object) = 0;

    virtual ISkinWidgetOpenList* GetWidgetOpenList() = 0;
    // Null detaches the list from its parent and opens what waits in it.
    virtual void SetParentOpenList(ISkinWidgetOpenList* list) = 0;
    // Not owned; run at every close.
    virtual void AddCloseListener(Core::ICommand* command) = 0;
    virtual void RemoveCloseListener(Core::ICommand* command) = 0;

    virtual int GetRefreshPriority() const = 0;
    virtual void SetRefreshPriority(int priority) = 0;
    virtual double GetZoom() const = 0;
    virtual double GetBackingScaleFactor() const = 0;
    virtual ISkinModel& GetSkinModel() = 0;
    virtual const ISkinModel& GetSkinModelConst() const = 0;
    // The GUI thread's invoker, which the skin's widgets post to; may be null.
    virtual System::IThreadInvoker* GetThreadInvoker() = 0;

    // Open when its own flag is set and every parent up the chain is open.
    virtual bool IsOpen() const = 0;
    // Raised on every change of IsOpen.
    virtual Core::IEventProvider& GetOpenEvents() = 0;
    virtual void SetThreadInvoker(System::IThreadInvoker* invoker) = 0;
};

} // namespace Orrin::AppEngine
