// The render host's job from its options to its files: loads the module,
// opens one instance, gives it the input file's formats, the block size as
// its maximum frames, a host with a 4/4 transport that plays and advances,
// the parameters and the MIDI events; renders the input and then the tail
// (up to the limit) block by block, writing the output file as it goes, then
// the MIDI output, and reports latency, tail, the render thread's workgroup joins and
// the script log with its status line.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>

#include "platform/audiounit/render_host/render_options.h"

namespace StandIn::RenderHost {

struct RenderTiming
{
    // How long the script log must stay unchanged, and the longest wait.
    std::chrono::milliseconds logSettle{100};
    std::chrono::milliseconds logLimit{2000};
};

// The frames of a unit's tail of `seconds` at `sampleRate`, at most `limit`;
// 0 for a tail that is not a positive number.
uint64_t GetTailFrames(double seconds, double sampleRate, uint64_t limit);

// A render whose script log ends in an error: the files were written (the
// audio passed through the failed script), but the script did not run.
constexpr int kScriptFailedExit = 3;

// 0 on success; `kScriptFailedExit` when the script log read through the
// options ends in an error; otherwise 1, with the reason on `errors` (when no
// instance opens, the open's status, after what the module wrote to the
// process's error stream).
int RunRender(const RenderOptions& options, std::ostream& report, std::ostream& errors,
              const RenderTiming& timing = {});

} // namespace StandIn::RenderHost
