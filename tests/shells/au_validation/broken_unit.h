// Units that are wrong on purpose, one fault each, made in this process from
// the package of a bundle: a check that passes one of them checks too little.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/audiounit/audio_component.h"

namespace OrrinExt::AUPlugin::Validation {

enum class EFault
{
    kNone,
    // Every parameter but the bypass answers a set and keeps its value.
    kIgnoresSets,
    // A parameter with steps keeps the step below the one it was set near.
    kWrongStep,
    // The bypass reads back as set and changes nothing.
    kBypassDoesNothing,
    // Every MIDI event keeps its status and loses its second data byte.
    kMIDIData,
    // Every MIDI event goes to the block's first frame.
    kMIDIOffsets,
    // SysEx is taken and dropped.
    kSysExDropped,
    // Renders silence.
    kSilent,
    // Guards its values with one lock, taken by every parameter call, by the
    // render and, most of the time, by a thread of its own that keeps them;
    // the render waits a moment for that thread.
    kLocksWhileRendering,
};

const char* FaultName(EFault fault);
// How a failure shows the fault of a test.
inline void PrintTo(EFault fault, std::ostream* stream)
{
    *stream << FaultName(fault);
}

// The factory of the package last set with InitPlayerPackage, every instance
// made from then on with `fault`.
AudioComponentFactoryFunction BrokenFactory(EFault fault);

} // namespace OrrinExt::AUPlugin::Validation
