// Watches one hosted parameter's gestures and value. A hosted plug-in may
// raise those events on any thread: the listener only tests its active flag
// there and posts the matching handler to an invoker (the model's), whose
// thread then runs OnBeginCapture, OnValueChanged or OnEndCapture while the
// listener is still active. Without an invoker events are ignored.
//
// The owner disconnects a listener on the invoker's thread and hands its
// deletion to the same invoker (DeleteLater), so handlers queued before run
// first and find it inactive.
#pragma once

#include <atomic>

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_object.h"

namespace Orrin::System {
class IThreadInvoker;
}

namespace Orrin::Audio::PluginHost {

class CParameterListener
{
public:
    // Hooks the three events of `param` (not owned; it must outlive the
    // hook, i.e. Disconnect runs before it goes away).
    CParameterListener(DataModel::ICaptureParam* param, bool active, System::IThreadInvoker* invoker);
    CParameterListener(const CParameterListener&) = delete;
    CParameterListener& operator=(const CParameterListener&) = delete;
    // Disconnects when still connected.
    virtual ~CParameterListener();

    // Removes the hooks, forgets the parameter and goes inactive.
    virtual void Disconnect();

    void SetActive(bool active) { m_active.store(active, std::memory_order_release); }
    bool IsActive() const { return m_active.load(std::memory_order_acquire); }
    DataModel::ICaptureParam* GetParam() const { return m_param; }

    // Disconnects, then deletes the listener through the invoker after what it
    // queued, or at once without one.
    static void DeleteLater(CParameterListener* listener, System::IThreadInvoker* invoker);

protected:
    virtual void PostBeginCapture();
    virtual void PostValueChanged();
    virtual void PostEndCapture();

    virtual void OnBeginCapture() {}
    virtual void OnValueChanged() {}
    virtual void OnEndCapture() {}

private:
    using CListener = Core::TCommandListener<Core::TCommand<CParameterListener>>;
    using CHandler = Core::TCommand<CParameterListener>;

    void Post(Core::ICommand& handler);
    void RunBeginCapture();
    void RunValueChanged();
    void RunEndCapture();

    DataModel::ICaptureParam* m_param;
    std::atomic<bool> m_active;
    System::IThreadInvoker* m_invoker;
    CListener m_beginListener{&CParameterListener::PostBeginCapture, this};
    CListener m_valueListener{&CParameterListener::PostValueChanged, this};
    CListener m_endListener{&CParameterListener::PostEndCapture, this};
    CHandler m_beginHandler{&CParameterListener::RunBeginCapture, this};
    CHandler m_valueHandler{&CParameterListener::RunValueChanged, this};
    CHandler m_endHandler{&CParameterListener::RunEndCapture, this};
};

} // namespace Orrin::Audio::PluginHost
