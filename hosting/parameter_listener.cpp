/*
 * Each parameter event takes two steps: a Post method queues a handler member on the invoker, and
 * the matching Run method later calls the On hook. The active flag is tested at both steps, so a
 * handler queued before deactivation does nothing when it runs. Handlers are queued by address, so
 * the object must outlive them, which is why deletion goes through the same queue.
 */
#include "hosting/parameter_listener.h"

#include "core/system/thread_invoker.h"

namespace Orrin::Audio::PluginHost {

namespace {

class CDeleteListener : public Core::ICommand
{
public:
    explicit CDeleteListener(CParameterListener* listener) : m_listener(listener) {}
    ~CDeleteListener() override { delete m_listener; }
    void Execute() override
    {
        delete m_listener;
        // Cleared because the destructor deletes too: after a run it finds null, and a command
        // destroyed without running still frees the listener.
        m_listener = nullptr;
    }

private:
    CParameterListener* m_listener;
};

} // namespace

CParameterListener::CParameterListener(DataModel::ICaptureParam* param, bool active, System::IThreadInvoker* invoker)
    : m_param(param), m_active(active), m_invoker(invoker)
{
    if (!m_param)
        return;
    m_param->GetBeginCaptureEvent().AddListener(&m_beginListener);
    m_param->GetValueChangedEvent().AddListener(&m_valueListener);
    m_param->GetEndCaptureEvent().AddListener(&m_endListener);
}

CParameterListener::~CParameterListener()
{
    if (m_param)
    {
        m_param->GetBeginCaptureEvent().RemoveListener(&m_beginListener);
        m_param->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_param->GetEndCaptureEvent().RemoveListener(&m_endListener);
    }
}

void CParameterListener::Disconnect()
{
    // Done before unhooking, so an event arriving meanwhile already finds the listener inactive.
    SetActive(false);
    if (!m_param)
        return;
    m_param->GetBeginCaptureEvent().RemoveListener(&m_beginListener);
    m_param->GetValueChangedEvent().RemoveListener(&m_valueListener);
    m_param->GetEndCaptureEvent().RemoveListener(&m_endListener);
    // Null makes a second Disconnect, and the destructor, skip the unhooking.
    m_param = nullptr;
}

void CParameterListener::DeleteLater(CParameterListener* listener, System::IThreadInvoker* invoker)
{
    if (!listener)
        return;
    listener->Disconnect();
    if (invoker)
        invoker->InvokeAsync(new CDeleteListener(listener), true);
    else
        delete listener;
}

void CParameterListener::Post(Core::ICommand& handler)
{
    // Without an invoker the event is dropped, not run on the calling thread.
    if (IsActive() && m_invoker)
        m_invoker->InvokeAsync(&handler, false);
}

void CParameterListener::PostBeginCapture()
{
    Post(m_beginHandler);
}

void CParameterListener::PostValueChanged()
{
    Post(m_valueHandler);
}

void CParameterListener::PostEndCapture()
{
    Post(m_endHandler);
}

void CParameterListener::RunBeginCapture()
{
    if (IsActive())
        OnBeginCapture();
}

void CParameterListener::RunValueChanged()
{
    if (IsActive())
        OnValueChanged();
}

void CParameterListener::RunEndCapture()
{
    if (IsActive())
        OnEndCapture();
}

} // namespace Orrin::Audio::PluginHost
