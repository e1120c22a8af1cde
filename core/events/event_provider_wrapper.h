// A provider that relays the events of another, replaceable provider: its own
// listeners stay registered on the wrapper while the relayed source changes.
#pragma once

#include "core/command.h"
#include "core/events/event_provider.h"

namespace Orrin::Core {

class CEventProviderWrapper : public CEventProvider
{
public:
    // The source may be null; it must outlive the wrapper or be replaced first.
    explicit CEventProviderWrapper(IEventProvider* source = nullptr);
    ~CEventProviderWrapper() override;

    // Detaches from the current source, then attaches to the new one (null
    // relays nothing). Raises no event.
    void SetProvider(IEventProvider* source);
    IEventProvider* GetProvider() const { return m_source; }

private:
    IEventProvider* m_source = nullptr;
    TCommandListener<TCommand<CEventProvider>> m_forward;
};

} // namespace Orrin::Core
