// The command line of the render host:
//
//   au_render MODULE INPUT.wav OUTPUT.wav [options]
//
// MODULE is a component bundle ("<Name>.component", whose module is
// "Contents/MacOS/<Name>") or the module file itself, inside its bundle.
// Options:
//   --type CODE            component type, four characters (default aufx)
//   --subtype CODE         component subtype (default "????")
//   --manufacturer CODE    component manufacturer (default "????")
//   --component-entry      open through CAUPlugEntry instead of the factory
//   --block FRAMES         frames per render call and maximum frames (512)
//   --unit-buffers         render into the unit's buffers, not the host's
//   --param ID=VALUE       set a global parameter before rendering (repeatable)
//   --tempo BPM            tempo the host reports (120)
//   --midi-in FILE         MIDI events to send (see midi_text.h)
//   --midi-out FILE        where the unit's MIDI output goes as text
//   --tail-limit FRAMES    most tail frames rendered after the input (480000)
//   --script-logs FOLDER   folder searched for the unit's script log (else
//                          the newest log this run wrote below
//                          $HOME/Documents)
//   --editor-snapshot FILE opens the unit's editor view as a host does and
//                          writes its picture there as PNG after rendering
//   --help                 the usage, and nothing else
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/audiounit/core_audio_types.h"

namespace StandIn::RenderHost {

struct RenderOptions
{
    std::string module;
    std::string input;
    std::string output;
    OSType type = MakeFourCharCode("aufx");
    OSType subtype = MakeFourCharCode("????");
    OSType manufacturer = MakeFourCharCode("????");
    bool componentEntry = false;
    UInt32 blockSize = 512;
    bool unitBuffers = false;
    std::vector<std::pair<UInt32, Float32>> parameters;
    double tempo = 120;
    std::string midiIn;
    std::string midiOut;
    // In frames rather than seconds: a unit's tail in seconds times a high
    // rate could ask for any length.
    uint64_t tailLimit = 480000;
    std::string scriptLogs;
    std::string editorSnapshot;
    bool help = false;
};

// False with a message on a bad or missing argument. With --help anywhere,
// true with `help` set and nothing else read.
bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error);
const char* GetRenderUsage();

} // namespace StandIn::RenderHost
