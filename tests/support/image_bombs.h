// Image files that decode to far more work than their size says, for the
// tests of the decoders' limits and of the skin loads that use them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace Orrin::Testing {

// A progressive JPEG of one colour, `side` x `side` pixels, whose last scan
// follows itself `repeats` more times (a baseline JPEG when 0).
std::string RepeatedScanJpeg(int side, int repeats);

// An 8-bit grey PNG of `side` x `side` pixels. With `trailingMiB`, its image
// data stream goes on after the last row with that many mebibytes of zeros;
// `complete` ends the stream and the file there, otherwise the file ends
// before either does.
std::string GreyPng(uint32_t side, size_t trailingMiB, bool complete);

} // namespace Orrin::Testing
