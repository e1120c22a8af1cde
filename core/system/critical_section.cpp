/*
 * Wraps a pthread mutex that is configured once, in the constructor, through an attribute object
 * that is no longer needed after initialisation.
 */
#include "core/system/critical_section.h"

namespace Orrin::System {

CCriticalSection::CCriticalSection()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&m_mutex, &attributes) != 0)
    {
        // A system without priority inheritance still gets a recursive lock.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&m_mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

CCriticalSection::~CCriticalSection()
{
    pthread_mutex_destroy(&m_mutex);
}

void CCriticalSection::Lock()
{
    pthread_mutex_lock(&m_mutex);
}

void CCriticalSection::Unlock()
{
    pthread_mutex_unlock(&m_mutex);
}

bool CCriticalSection::TryLock()
{
    // Returns at once: a lock held by another thread gives false, while the thread already holding
    // it succeeds and owes one more Unlock.
    return pthread_mutex_trylock(&m_mutex) == 0;
}

} // namespace Orrin::System
