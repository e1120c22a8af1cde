#include "core/events/event_provider_mux.h"

namespace Orrin::CoreUtilities {

CEventProviderMux::CEventProviderMux(Core::IEventProvider* source1, Core::IEventProvider* source2)
    : m_forward(&Core::CEventProvider::Notify, this),
      m_source1(source1, &m_forward),
      m_source2(source2, &m_forward)
{
}

// The helpers detach the forwarding listener before the base provider goes.
CEventProviderMux::~CEventProviderMux() = default;

} // namespace Orrin::CoreUtilities
