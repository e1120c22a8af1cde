// Plain flags of objects that can be switched on and off (with an event) or
// marked as changed (without one).
#pragma once

#include "core/events/event_provider.h"
#include "core/events/notify.h"

namespace Orrin::Core {

// Enabled at construction unless told otherwise; notifies only on a change.
class CEnable : public virtual IEnable
{
public:
    explicit CEnable(bool enabled = true) : m_enabled(enabled) {}

    bool IsEnabled() const override { return m_enabled; }
    IEventProvider& GetEnabledChangedEvent() const override { return m_event; }

    void SetEnabled(bool enabled) override
    {
        if (enabled == m_enabled)
            return;
        m_enabled = enabled;
        m_event.Notify();
    }

private:
    bool m_enabled;
    mutable CEventProvider m_event;
};

// Clear at construction; raises no event.
class CDirty : public virtual IDirty
{
public:
    bool IsDirty() const override { return m_dirty; }
    void ClearDirty() override { m_dirty = false; }
    void SetDirty() override { m_dirty = true; }

private:
    bool m_dirty = false;
};

} // namespace Orrin::Core
