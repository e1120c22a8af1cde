/*
 * Wraps a heap-allocated pthread mutex that lives as long as its owner object.
 */
#include "script/jit/jit_mutex.h"

#include <cstring>

namespace assembler {

JitMutex::JitMutex() : m_mutex(new pthread_mutex_t)
{
    std::memset(m_mutex, 0, sizeof(*m_mutex));
    // Default attributes: the holder must not lock it again.
    pthread_mutex_init(m_mutex, nullptr);
}

JitMutex::~JitMutex()
{
    pthread_mutex_destroy(m_mutex);
    delete m_mutex;
}

void JitMutex::Lock()
{
    pthread_mutex_lock(m_mutex);
}

void JitMutex::Unlock()
{
    pthread_mutex_unlock(m_mutex);
}

} // namespace assembler
