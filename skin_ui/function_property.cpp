#include "skin_ui/function_property.h"

#include "core/command.h"
#include "core/system/posted_relay.h"
#include "core/system/thread_invoker.h"
#include "datamodel/wrappers/skin_model.h"
#include "platform/cocoa/ns_thread.h"

namespace Orrin::AppEngine {

CThreadBoundWrites::CThreadBoundWrites(System::IThreadInvoker* invoker)
    : m_invoker(invoker), m_relay(std::make_shared<System::CPostedRelay>())
{
}

CThreadBoundWrites::~CThreadBoundWrites()
{
    m_relay->Detach();
}

void CThreadBoundWrites::Write(std::function<void()> write)
{
    const uint64_t asked = ++m_asked;
    // Widgets and windows are the main thread's. An invoker that takes no
    // post has nowhere to carry the write: it is made where it comes.
    if (m_invoker == nullptr || NSThread_isMainThread() ||
        !System::CPostedRelay::Post(m_relay, *m_invoker,
                                    *new Core::CFunctionCommand([this, asked, write] { Apply(asked, write); }), true))
        Apply(asked, write);
}

void CThreadBoundWrites::Apply(uint64_t asked, const std::function<void()>& write)
{
    if (asked < m_applied.load())
        return;
    m_applied.store(asked);
    write();
}

CFunctionProperty* AddFunctionProperty(ISkinModel& model, std::function<double()> get,
                                       std::function<void(double)> set)
{
    auto* property = new CFunctionProperty(std::move(get), std::move(set), model.GetThreadInvoker());
    model.AddOwnedObject(property);
    return property;
}

} // namespace Orrin::AppEngine
