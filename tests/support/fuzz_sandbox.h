// The scratch folder of a fuzz entry, and the sandbox it fuzzes in.
//
// Under libFuzzer the entry enters its sandbox before the first input
// (LLVMFuzzerInitialize, in fuzz_sandbox.cpp): its scratch folder is
// $ORRIN_FUZZ_SCRATCH (a fresh folder under the temporary folder when unset),
// it becomes the working folder and TMPDIR, and Landlock leaves the process
// reading only the system folders and the build folder and writing only the
// scratch folder. Readers that take a path get one made here, never one from
// the input. Replayed over seed files (fuzz_replay_main.cpp) an entry runs
// unsandboxed, with a scratch folder under the temporary folder the
// environment names, removed at exit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace OrrinFuzz {

// Made on first use.
const std::string& ScratchFolder();

// The path of `name` in the scratch folder. A name that is empty, holds a
// '/' or is "." or ".." would leave it: the process ends.
std::string ScratchPath(const std::string& name);

// The bytes as the file `name` in the scratch folder, rewritten on every
// call; its path. The process ends when the file cannot be written.
std::string WriteScratchFile(const std::string& name, const uint8_t* data, size_t size);

} // namespace OrrinFuzz
