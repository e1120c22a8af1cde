// The lock interface that shared state is guarded by; CCriticalSection
// (core/system/critical_section.h) is the implementation used throughout.
#pragma once

namespace Orrin::Core {

class ILock
{
public:
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    virtual ~ILock() = default;
    // True when the lock was acquired; never waits.
    virtual bool TryLock() = 0;
};

} // namespace Orrin::Core
