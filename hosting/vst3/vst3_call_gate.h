// The one gate into a hosted VST 3 plug-in: every call the host makes into
// its component or controller from a thread other than the audio thread
// (state, preset files, programs, set-up, processing switched on and off,
// parameter values flushed from the main thread) passes the gate of the
// adapter that owns it, since a plug-in must not be entered by two threads at
// once (a save on the host's thread meets a program change or a reload on the
// main thread). The audio thread never waits on it.
//
// Recursive: the plug-in may call its host, which calls back in, on the same
// thread. A plug-in no adapter owns (processors and preset files made alone)
// has no gate, and its calls pass straight in.
#pragma once

#include <mutex>

namespace Orrin::Audio::VST3Host {

using CVST3CallGate = std::recursive_mutex;

// Marks the audio thread's processing: values the plug-in sends out there
// reach the same parameter code the other threads run, and the audio thread
// must pass straight in rather than wait behind a save holding the gate.
class CAudioThreadCalls
{
public:
    CAudioThreadCalls() { ++Depth(); }
    ~CAudioThreadCalls() { --Depth(); }
    CAudioThreadCalls(const CAudioThreadCalls&) = delete;
    CAudioThreadCalls& operator=(const CAudioThreadCalls&) = delete;

    static bool Inside() { return Depth() > 0; }

private:
    static int& Depth()
    {
        thread_local int depth = 0;
        return depth;
    }
};

// Holds the gate for the caller's scope; nothing without a gate or on the
// audio thread.
inline std::unique_lock<CVST3CallGate> EnterPlugin(CVST3CallGate* gate)
{
    return gate && !CAudioThreadCalls::Inside() ? std::unique_lock<CVST3CallGate>(*gate)
                                                : std::unique_lock<CVST3CallGate>();
}

} // namespace Orrin::Audio::VST3Host
