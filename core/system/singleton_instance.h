// TSingletonInstance shares one instance of T per owner class: every holder
// of the same <T, Owner, L> gets the same instance, made by the first holder
// that asks and deleted when the last holder goes. The count and the shared
// pointer change only under a lock of type L, made once per instantiation.
//
// CreateInstance is the factory (new T by default); a T that offers a static
// Destroy(T*) is deleted through it, so a message loop released from a
// command on its own thread is deleted elsewhere.
#pragma once

#include "core/system/critical_section.h"

namespace Orrin::Core {

template <typename T, typename Owner, typename L = System::CCriticalSection>
class TSingletonInstance
{
public:
    TSingletonInstance() = default;
    TSingletonInstance(const TSingletonInstance&) = delete;
    TSingletonInstance& operator=(const TSingletonInstance&) = delete;

    virtual ~TSingletonInstance()
    {
        if (!m_instance)
            return;
        T* last = nullptr;
        {
            SShared& shared = Shared();
            shared.lock.Lock();
            if (--shared.count == 0)
            {
                last = shared.instance;
                shared.instance = nullptr;
            }
            shared.lock.Unlock();
        }
        m_instance = nullptr;
        // Deleted after the lock is released: deleting a loop joins its
        // thread, and a command running there may be asking for a new one.
        if (last)
        {
            if constexpr (requires(T* instance) { T::Destroy(instance); })
                T::Destroy(last);
            else
                delete last;
        }
    }

    T* GetInstance()
    {
        if (m_instance)
            return m_instance;
        SShared& shared = Shared();
        shared.lock.Lock();
        if (shared.count == 0)
            shared.instance = CreateInstance();
        // A factory that failed counts no user, so the next one tries again.
        if (shared.instance)
        {
            ++shared.count;
            m_instance = shared.instance;
        }
        shared.lock.Unlock();
        return m_instance;
    }

protected:
    virtual T* CreateInstance() { return new T(); }

private:
    struct SShared
    {
        T* instance = nullptr;
        int count = 0;
        L lock;
    };

    // Made on first use (thread-safe), destroyed at process exit.
    static SShared& Shared()
    {
        static SShared shared;
        return shared;
    }

    T* m_instance = nullptr;
};

} // namespace Orrin::Core
