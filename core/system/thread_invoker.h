// IThreadInvoker: runs a command on the thread it stands for. Objects that
// live on one thread are reached from others only through their invoker.
//
// Every hand-over carries a delete flag: with it set the invoker owns the
// command from the call on and deletes it after running it, or at once when
// it cannot run it.
#pragma once

#include "core/command.h"

namespace Orrin::System {

class IThreadInvoker
{
public:
    // Runs the command on the invoker's thread and returns after it has run;
    // on that thread itself, at once inside the call. True when the command
    // was run or handed over.
    virtual bool Invoke(Core::ICommand* command, bool deleteIt) = 0;
    // Hands the command over to run later on the invoker's thread and returns
    // at once; true when handed over. One caller's commands run in call order
    // on invokers that queue.
    virtual bool InvokeAsync(Core::ICommand* command, bool deleteIt) = 0;
    virtual bool IsInvokerThread() const = 0;
    virtual ~IThreadInvoker() = default;
};

// Runs the command (not owned) on the invoker's thread and waits; when the
// invoker cannot run it (its thread is gone), runs it on the calling thread
// instead. For steps that must happen either way, such as removing a
// listener from a source before its listener goes.
inline void InvokeOrRunHere(IThreadInvoker& invoker, Core::ICommand& command)
{
    // Handed over owned: an invoker deletes a command it cannot run, which
    // tells this call so.
    class CGuardedCall : public Core::ICommand
    {
    public:
        CGuardedCall(Core::ICommand& command, bool& ran) : m_command(command), m_ran(ran) {}
        void Execute() override
        {
            m_ran = true;
            m_command.Execute();
        }

    private:
        Core::ICommand& m_command;
        bool& m_ran;
    };
    bool ran = false;
    invoker.Invoke(new CGuardedCall(command, ran), true);
    if (!ran)
        command.Execute();
}

} // namespace Orrin::System
