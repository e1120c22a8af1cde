// What native widgets and windows share as owners of a platform object: its
// creation and destruction, its events, and the thread and timers it lives
// with; the platform's default handling of its messages; and creation as a
// child of another object.
#pragma once

#include "core/events/notify.h"
#include "core/geometry.h"
#include "core/system/thread_invoker.h"
#include "core/system/timer_provider.h"
#include "platform/objc/runtime.h"

namespace Orrin::GUI {

class INativeEvent;
class IWidgetBase;
class IWidget;
class IWindow;

class ISystemObjectDestroy
{
public:
    // Destroys the platform object; the framework object stays.
    virtual void Destroy() = 0;
    virtual ~ISystemObjectDestroy() = default;
};

// Given the platform object of a framework object for the length of a call.
class INativeHandleUser
{
public:
    virtual ~INativeHandleUser() = default;
    virtual void UseNativeHandle(id handle, void* context) = 0;
};

class ISystemObject : public ISystemObjectDestroy
{
public:
    virtual Core::IEventProvider& GetCreatedEventProvider() = 0;
    virtual Core::IEventProvider& GetDestroyedEventProvider() = 0;
    virtual bool IsCreated() const = 0;
    virtual Core::C2DSize GetClientSize() = 0;
    virtual Core::C2DRectangle GetClientRect() = 0;
    virtual System::ITimerProvider& GetTimerProvider() = 0;
    virtual System::IThreadInvoker& GetThreadInvoker() = 0;
    virtual double GetScaleFactor() const = 0;
    // Calls the user only while the platform object exists.
    virtual void WithNativeHandle(INativeHandleUser& user, void* context) = 0;
};

class IWindowProc
{
public:
    // The platform's default handling of the message.
    virtual void ProcessNativeEvent(INativeEvent& event) = 0;
    virtual ~IWindowProc() = default;
};

// Objects made as children of another: each answers whether it was created.
class IChildCreate
{
public:
    // In the nearest native widget of the parent, which becomes the creation
    // parent (positions are then relative to it).
    virtual bool CreateIn(IWidgetBase* parent) = 0;
    virtual bool Create(IWidget* parent) = 0;
    virtual bool CreateInWindow(IWindow* window) = 0;
    virtual ~IChildCreate() = default;
};

} // namespace Orrin::GUI
