// CMutexThreadInvoker: runs every command at once on the calling thread under
// one lock, so commands of all callers are serialized. InvokeAsync is
// synchronous too. GetLock lets others take the same lock around what the
// commands touch.
#pragma once

#include "core/system/critical_section.h"
#include "core/system/thread_invoker.h"

namespace Orrin::System {

class CMutexThreadInvoker : public IThreadInvoker
{
public:
    // A null command is refused (false).
    bool Invoke(Core::ICommand* command, bool deleteIt) override;
    bool InvokeAsync(Core::ICommand* command, bool deleteIt) override;
    bool IsInvokerThread() const override { return true; }

    Core::ILock& GetLock() { return m_lock; }

private:
    CCriticalSection m_lock;
};

} // namespace Orrin::System
