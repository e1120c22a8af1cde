// A box the audio thread asks for, shown at once by a thread of its own: the
// audio thread only records the figures and wakes that thread, which takes
// no lock and allocates nothing (a semaphore's post), so a refusal found in
// a block is told to the user without waiting for the next set-up.
//
// Each notice belongs to one processor and is registered with the shared
// poster while it lives; a notice posted again before its box was built
// gives one box, with the latest figures.
#pragma once

#include <atomic>
#include <cstdint>

namespace Orrin::Audio::PluginHost {

class CAudioThreadNotice
{
public:
    // Registers with the poster, starting its thread on first use.
    CAudioThreadNotice();
    // Unregisters; a box already built from it is still shown.
    ~CAudioThreadNotice();
    CAudioThreadNotice(const CAudioThreadNotice&) = delete;
    CAudioThreadNotice& operator=(const CAudioThreadNotice&) = delete;

    // For the audio thread: "Plug-In Processing Stopped", with the channel
    // limit's reason for these counts.
    void PostChannelLimit(int64_t inputs, int64_t outputs);

    // The poster's side: the figures of a pending post, clearing it.
    bool TakeChannelLimit(int64_t& inputs, int64_t& outputs);

private:
    std::atomic<int64_t> m_inputs{0};
    std::atomic<int64_t> m_outputs{0};
    std::atomic<bool> m_pending{false};
};

} // namespace Orrin::Audio::PluginHost
