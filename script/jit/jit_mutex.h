// JitMutex: the one lock of a JIT compiler, held for a whole compilation and
// for a release, so both may be called from any thread. Generated code never
// takes it.
#pragma once

#include <pthread.h>

namespace assembler {

class JitMutex
{
public:
    JitMutex();
    ~JitMutex();
    JitMutex(const JitMutex&) = delete;
    JitMutex& operator=(const JitMutex&) = delete;

    void Lock();
    void Unlock();

private:
    pthread_mutex_t* m_mutex;
};

} // namespace assembler
