// A provider that fires whenever either of two source providers fires, e.g. one
// event for "a capture began or ended". The registrations on the sources live
// exactly as long as the mux.
#pragma once

#include "core/events/callback_helper.h"
#include "core/command.h"
#include "core/events/event_provider.h"

namespace Orrin::CoreUtilities {

class CEventProviderMux : public Core::CEventProvider
{
public:
    // Either source may be null. Both must outlive the mux.
    CEventProviderMux(Core::IEventProvider* source1, Core::IEventProvider* source2);
    ~CEventProviderMux() override;

private:
    // Bound to this provider's Notify, so a derived provider's Notify is honoured.
    Core::TCommandListener<Core::TCommand<Core::CEventProvider>> m_forward;
    // Declared after the listener: removed from the sources before it goes.
    CCallbackHelper m_source1;
    CCallbackHelper m_source2;
};

} // namespace Orrin::CoreUtilities
