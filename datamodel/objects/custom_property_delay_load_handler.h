// Applies a custom property value whose data finished loading later. The
// handler is connected to a loading value (IDelayedLoading); when the value
// calls it with the finished value, the handler sets its target to that value
// on the thread of its invoker, then raises its completion event there.
// Without an invoker, or when called on the invoker's thread, it does so at
// once.
//
// TTarget is anything with SetValue(const IDynamicPropertyValue&): a writable
// custom property, a value factory.
//
// A completion posted to the invoker may run after the handler is gone (its
// owner, a dynamic object, deleted meanwhile): the posted command shares a
// liveness token with the handler, and a late completion only deletes the
// value it carries.
//
// The handler is created, bound, registered and destroyed on its invoker's
// thread; Execute may be called from any thread.
#pragma once

#include <memory>
#include <utility>

#include "core/command.h"
#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"
#include "core/events/mt_event_provider.h"
#include "datamodel/objects/delayed_loading.h"
#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::DataModel::Objects {

template <typename TTarget>
class CCustomPropertyDelayLoadHandler : public Core::TIArgCommand<IDynamicPropertyValue*>
{
public:
    // Both may be null and are not owned.
    explicit CCustomPropertyDelayLoadHandler(TTarget* target = nullptr, System::IThreadInvoker* invoker = nullptr)
        : m_target(target), m_invoker(invoker), m_liveness(std::make_shared<SLiveness>(this))
    {
    }
    CCustomPropertyDelayLoadHandler(const CCustomPropertyDelayLoadHandler&) = delete;
    CCustomPropertyDelayLoadHandler& operator=(const CCustomPropertyDelayLoadHandler&) = delete;

    // Releases the registration; completions still queued on the invoker
    // find the handler gone.
    ~CCustomPropertyDelayLoadHandler() override
    {
        {
            System::CScopedLock scope(m_liveness->lock);
            m_liveness->handler = nullptr;
        }
        DropRegistration();
    }

    void Bind(TTarget* target, System::IThreadInvoker* invoker)
    {
        System::CScopedLock scope(m_lock);
        m_target = target;
        m_invoker = invoker;
    }

    // Drops the current registration, then connects to the value when it is
    // still loading (it offers IDelayedLoading). Null only drops.
    void Register(IDynamicPropertyValue* value)
    {
        DropRegistration();
        if (!value)
            return;
        auto* loading =
            static_cast<IDelayedLoading*>(value->GetMember(Runtime::GetInterfaceGUID<IDelayedLoading>()));
        if (!loading)
            return;
        IDelayedLoadConnection* connection = loading->ConnectDelayLoadHandler(this);
        System::CScopedLock scope(m_lock);
        m_connection = connection;
    }

    void DropRegistration()
    {
        IDelayedLoadConnection* connection = nullptr;
        {
            System::CScopedLock scope(m_lock);
            connection = std::exchange(m_connection, nullptr);
        }
        if (connection)
            connection->Release();
    }

    bool IsRegistered() const
    {
        System::CScopedLock scope(m_lock);
        return m_connection != nullptr;
    }

    // Called by the loading value, from any thread, with the finished value
    // (owned from now on) or null.
    void Execute(IDynamicPropertyValue* value) override
    {
        System::IThreadInvoker* invoker = nullptr;
        {
            System::CScopedLock scope(m_lock);
            invoker = m_invoker;
        }
        if (invoker && !invoker->IsInvokerThread())
        {
            // With the delete flag the invoker deletes the command (and so the
            // value) also when it cannot run it.
            invoker->InvokeAsync(new CCompletion(m_liveness, value), true);
            return;
        }
        Complete(value);
    }

    // Whether the last completion received a value.
    bool HasSucceeded() const
    {
        System::CScopedLock scope(m_lock);
        return m_success;
    }

    // Raised on the invoker's thread after each completion.
    Core::IEventProvider& GetLoadCompletedEvent() { return m_completedEvent; }

private:
    struct SLiveness
    {
        explicit SLiveness(CCustomPropertyDelayLoadHandler* owner) : handler(owner) {}
        System::CCriticalSection lock;
        CCustomPropertyDelayLoadHandler* handler;
    };

    class CCompletion : public Core::ICommand
    {
    public:
        CCompletion(std::shared_ptr<SLiveness> liveness, IDynamicPropertyValue* value)
            : m_liveness(std::move(liveness)), m_value(value)
        {
        }
        CCompletion(const CCompletion&) = delete;
        CCompletion& operator=(const CCompletion&) = delete;
        ~CCompletion() override { delete m_value; }

        void Execute() override
        {
            // Held through the completion, so the handler cannot be destroyed
            // from another thread halfway.
            System::CScopedLock scope(m_liveness->lock);
            if (m_liveness->handler)
                m_liveness->handler->Complete(std::exchange(m_value, nullptr));
        }

    private:
        std::shared_ptr<SLiveness> m_liveness;
        IDynamicPropertyValue* m_value; // owned
    };

    void Complete(IDynamicPropertyValue* value)
    {
        TTarget* target = nullptr;
        {
            System::CScopedLock scope(m_lock);
            m_success = value != nullptr;
            target = m_target;
        }
        DropRegistration();
        if (value && target)
            target->SetValue(*value);
        delete value;
        // Last: a listener may destroy the handler.
        m_completedEvent.Notify();
    }

    mutable System::CCriticalSection m_lock;
    TTarget* m_target;                 // not owned
    System::IThreadInvoker* m_invoker; // not owned
    IDelayedLoadConnection* m_connection = nullptr;
    bool m_success = false;
    System::CMTEventProvider m_completedEvent;
    std::shared_ptr<SLiveness> m_liveness;
};

} // namespace Orrin::DataModel::Objects
