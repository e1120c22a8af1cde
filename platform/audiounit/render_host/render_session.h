// The render host's job from its options to its files: loads the module,
// opens one instance, gives it the input file's formats, the block size as
// its maximum frames, a host with a 4/4 transport that plays and advances,
// the parameters and the MIDI events; renders the input and then the tail
// (up to the limit) block by block, writing the output file as it goes, then
// the MIDI output, and reports latency, tail, the render thread's workgroup
// joins and the script log with its status line.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "platform/audiounit/audio_unit_properties.h"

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

// Reading, opening, rendering or writing an output failed.
constexpr int kFailedExit = 1;
// A render whose script log ends in an error: the files were written (the
// audio passed through the failed script), but the script did not run.
constexpr int kScriptFailedExit = 3;

// The channel counts a unit publishes, as a clause for a message: "it takes
// (inputs/outputs) 1/1, 2/2", negative counts as "any".
std::string DescribeChannelCounts(const std::vector<AUChannelInfo>& counts);

// Once the unit is open, every run reports, prints the script's status and
// log (from the options' folder, or else the newest log the unit wrote below
// $HOME/Documents) and writes every file it can. The exit names the worst
// failure: `kFailedExit` when no audio was rendered, else
// `kScriptFailedExit` when the script failed, else `kFailedExit` when the
// picture or the MIDI file could not be written, else 0. Reasons go to
// `errors` (when no instance opens, the open's status, after what the module
// wrote to the process's error stream).
int RunRender(const RenderOptions& options, std::ostream& report, std::ostream& errors,
              const RenderTiming& timing = {});

} // namespace StandIn::RenderHost
