/*
 * Relays a replaceable source: SetProvider moves m_forward from the old provider to the new, and
 * construction and destruction go through it too.
 */
#include "core/events/event_provider_wrapper.h"

namespace Orrin::Core {

CEventProviderWrapper::CEventProviderWrapper(IEventProvider* source)
    : m_forward(&CEventProvider::Notify, this)
{
    SetProvider(source);
}

CEventProviderWrapper::~CEventProviderWrapper()
{
    // The source must drop its pointer to m_forward before that member is destroyed.
    SetProvider(nullptr);
}

void CEventProviderWrapper::SetProvider(IEventProvider* source)
{
    INotify* forward = &m_forward;
    if (m_source)
        m_source->RemoveListener(forward);
    m_source = source;
    if (m_source)
        m_source->AttachListener(forward);
}

} // namespace Orrin::Core
