// Keeps a listener registered on an event provider exactly as long as the
// helper lives: the constructor adds the listener, the destructor removes it.
// As a member it ties a registration to its owner's lifetime.
#pragma once

#include "core/events/notify.h"

namespace Orrin::CoreUtilities {

class CCallbackHelper
{
public:
    // A null provider registers nothing and removes nothing.
    CCallbackHelper(Core::IEventProvider* provider, Core::INotify* listener) : m_provider(provider), m_listener(listener)
    {
        if (m_provider)
            m_provider->AddListener(m_listener);
    }
    CCallbackHelper(const CCallbackHelper&) = delete;
    CCallbackHelper& operator=(const CCallbackHelper&) = delete;

    virtual ~CCallbackHelper()
    {
        if (m_provider)
            m_provider->RemoveListener(m_listener);
    }

private:
    Core::IEventProvider* m_provider; // not owned
    Core::INotify* m_listener;        // not owned
};

} // namespace Orrin::CoreUtilities
