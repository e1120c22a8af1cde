/*
 * Runs commands on the caller's own thread, one at a time; the asynchronous entry takes the same
 * path.
 */
#include "core/system/mutex_thread_invoker.h"

namespace Orrin::System {

bool CMutexThreadInvoker::Invoke(Core::ICommand* command, bool deleteIt)
{
    if (!command)
        return false;
    {
        CScopedLock lock(m_lock);
        command->Execute();
    }
    // Deleted after the lock is released, so the command's destructor does not hold up other
    // callers.
    if (deleteIt)
        delete command;
    return true;
}

bool CMutexThreadInvoker::InvokeAsync(Core::ICommand* command, bool deleteIt)
{
    return Invoke(command, deleteIt);
}

} // namespace Orrin::System
