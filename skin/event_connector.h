// Attaches a listener to an event and keeps it there until the model
// disconnects it; the model holds the connector among its disconnectable
// objects.
#pragma once

#include "core/events/notify.h"

namespace Orrin::AppEngine {

class CEventConnector : public Core::IDisconnect
{
public:
    // Neither pointer is owned; both must outlive the connector or its
    // Disconnect, whichever comes first.
    CEventConnector(Core::IEventProvider* provider, Core::INotify* listener)
        : m_provider(provider), m_listener(listener)
    {
        if (m_provider != nullptr && m_listener != nullptr)
            m_provider->AddListener(m_listener);
    }

    void Disconnect() override
    {
        if (m_provider != nullptr && m_listener != nullptr)
            m_provider->RemoveListener(m_listener);
    }

private:
    Core::IEventProvider* m_provider;
    Core::INotify* m_listener;
};

} // namespace Orrin::AppEngine
