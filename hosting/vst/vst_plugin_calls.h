// Calls into a hosted VST 2 plug-in. A plug-in is outside the system: a null
// instance or a function it leaves out answers 0 rather than ending the host,
// and every text it writes into a host buffer is cut at the buffer's last
// byte, since a plug-in may fill a buffer without a terminator.
#pragma once

#include <cstddef>
#include <cstring>
#include <mutex>

#include "platform/vst2/vst2_interface.h"

namespace Orrin::Audio::VSTHost {

// The gate of the adapter that owns the plug-in, or null when no adapter
// owns it (a shell being listed, an adapter's last effClose).
std::recursive_mutex* PluginCallGate(AEffect* plugin);

// Holds the plug-in's gate, when it has one, across several calls and the
// host's own state that goes with them.
inline std::unique_lock<std::recursive_mutex> HoldPluginCallGate(AEffect* plugin)
{
    std::recursive_mutex* gate = PluginCallGate(plugin);
    return gate ? std::unique_lock<std::recursive_mutex>(*gate) : std::unique_lock<std::recursive_mutex>();
}

// For the audio thread only, which must never wait on the gate.
inline intptr_t DispatchFromAudioThread(AEffect* plugin, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                                        void* ptr = nullptr, float opt = 0.0f)
{
    return plugin && plugin->dispatcher ? plugin->dispatcher(plugin, opcode, index, value, ptr, opt) : 0;
}

// Every other dispatcher call passes the adapter's call gate, so that no two
// threads are in the plug-in at once. The gate is recursive: a plug-in may
// call its host, which calls back in, on the same thread.
inline intptr_t Dispatch(AEffect* plugin, int32_t opcode, int32_t index = 0, intptr_t value = 0,
                         void* ptr = nullptr, float opt = 0.0f)
{
    std::recursive_mutex* gate = PluginCallGate(plugin);
    if (!gate)
        return DispatchFromAudioThread(plugin, opcode, index, value, ptr, opt);
    const std::lock_guard<std::recursive_mutex> guard(*gate);
    return DispatchFromAudioThread(plugin, opcode, index, value, ptr, opt);
}

// `buffer` goes to the plug-in as it is (zeroed, or holding a text for the
// plug-in to read and replace); afterwards its last byte is 0.
template <size_t N>
intptr_t DispatchWithBuffer(AEffect* plugin, int32_t opcode, int32_t index, intptr_t value, char (&buffer)[N],
                            float opt = 0.0f)
{
    static_assert(N > 0);
    const intptr_t answer = Dispatch(plugin, opcode, index, value, buffer, opt);
    buffer[N - 1] = 0;
    return answer;
}

// The same with a zeroed buffer, for the calls that only ask for a text.
template <size_t N>
intptr_t DispatchForText(AEffect* plugin, int32_t opcode, int32_t index, intptr_t value, char (&buffer)[N],
                         float opt = 0.0f)
{
    std::memset(buffer, 0, N);
    return DispatchWithBuffer(plugin, opcode, index, value, buffer, opt);
}

inline float GetPluginParameter(AEffect* plugin, int32_t index)
{
    return plugin && plugin->getParameter ? plugin->getParameter(plugin, index) : 0.0f;
}

inline void SetPluginParameter(AEffect* plugin, int32_t index, float value)
{
    if (plugin && plugin->setParameter)
        plugin->setParameter(plugin, index, value);
}

} // namespace Orrin::Audio::VSTHost
