// CCriticalSection: the recursive lock with priority inheritance that guards
// shared state everywhere, the audio thread included (a holder of lower
// priority runs at the priority of the highest waiter). The same thread may
// lock it again; each Lock needs its Unlock.
//
// CScopedLock holds any ILock for a scope. CLockableBool is a critical section
// that carries one bool: lock it, read or write the value, unlock.
#pragma once

#include <pthread.h>

#include "core/lock.h"

namespace Orrin::System {

class CCriticalSection : public virtual Core::ILock
{
public:
    CCriticalSection();
    ~CCriticalSection() override;
    CCriticalSection(const CCriticalSection&) = delete;
    CCriticalSection& operator=(const CCriticalSection&) = delete;

    void Lock() override;
    void Unlock() override;
    bool TryLock() override;

private:
    pthread_mutex_t m_mutex;
};

class CLockableBool : public CCriticalSection
{
public:
    explicit CLockableBool(bool value = false) : m_value(value) {}

    // Read and write only while holding the lock.
    bool& Value() { return m_value; }
    bool Value() const { return m_value; }

private:
    bool m_value;
};

class CScopedLock
{
public:
    explicit CScopedLock(Core::ILock& lock) : m_lock(lock) { m_lock.Lock(); }
    ~CScopedLock() { m_lock.Unlock(); }
    CScopedLock(const CScopedLock&) = delete;
    CScopedLock& operator=(const CScopedLock&) = delete;

private:
    Core::ILock& m_lock;
};

} // namespace Orrin::System
