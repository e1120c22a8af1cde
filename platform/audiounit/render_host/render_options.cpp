/*
 * Parses the command line of the render host into a RenderOptions. A first pass looks for the help
 * switch alone; the second sorts arguments into positional names, plain switches and options that
 * take the next argument as their value. Small parsers check each value in full, so trailing
 * characters or numbers out of range are errors. The first bad argument stops the parse with a
 * message, and the options may then be partly filled. Files are not touched here: names are only
 * stored.
 */
#include "platform/audiounit/render_host/render_options.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cmath>
#include <cstdlib>

namespace StandIn::RenderHost {

namespace {

// Packs four characters with the first in the highest byte: "aufx" becomes 0x61756678. A text of
// another length is refused and leaves the code as it was.
bool ParseCode(const std::string& text, OSType& code)
{
    if (text.size() != 4)
        return false;
    code = 0;
    // The cast to unsigned matters where char is signed: a byte above 0x7F would otherwise extend
    // its sign over the characters already packed.
    for (char c : text)
        code = (code << 8) | static_cast<unsigned char>(c);
    return true;
}

bool ParseDouble(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    // Three tests for three kinds of bad input: errno for a value out of range, the end pointer
    // for trailing text such as "120bpm", and isfinite for the words "nan" and "inf", which strtod
    // accepts. The value has been overwritten by then, so callers must look at the result first.
    return errno == 0 && *end == '\0' && std::isfinite(value);
}

bool ParseUnsigned(const std::string& text, unsigned long limit, unsigned long& value)
{
    // The first character must be a digit because strtoul would accept "-1" and wrap it around,
    // and would also skip leading blanks.
    if (text.empty() || text[0] < '0' || text[0] > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoul(text.c_str(), &end, 10);
    return errno == 0 && *end == '\0' && value <= limit;
}

// "id=value": a parameter id and its normalized value (0 to 1).
bool ParseParameter(const std::string& text, std::pair<UInt32, Float32>& parameter)
{
    // "3=0.5" gives parameter 3 the value 0.5. The split is at the first equals sign, so a second
    // one lands in the value and makes it fail as a number. The pair is written only when both
    // halves are good.
    const size_t equals = text.find('=');
    unsigned long id = 0;
    double value = 0;
    if (equals == std::string::npos || !ParseUnsigned(text.substr(0, equals), UINT32_MAX, id) ||
        !ParseDouble(text.substr(equals + 1), value) || value < 0 || value > 1)
        return false;
    parameter = {static_cast<UInt32>(id), static_cast<Float32>(value)};
    return true;
}

} // namespace

const char* GetRenderUsage()
{
    // The defaults appear here as plain text, so a change to an initial value in RenderOptions
    // needs the same change here.
    return "usage: au_render MODULE INPUT.wav OUTPUT.wav [options]\n"
           "       au_render --help\n"
           "\n"
           "Renders INPUT.wav through the Audio Unit in MODULE (a \"<Name>.component\" bundle or its module file)\n"
           "into OUTPUT.wav, then prints a report; the unit's tail follows the input.\n"
           "\n"
           "options:\n"
           "  --type CODE             component type: aufx effect (default), aumf music effect, aumi MIDI\n"
           "                          processor, aumu instrument\n"
           "  --subtype CODE          component subtype, four characters (default \"????\")\n"
           "  --manufacturer CODE     component manufacturer, four characters (default \"????\")\n"
           "  --component-entry       open the unit through CAUPlugEntry instead of its factory\n"
           "  --block FRAMES          frames per render call, also the unit's maximum (default 512)\n"
           "  --unit-buffers          render into the unit's own buffers instead of the host's\n"
           "  --param ID=VALUE        set parameter ID to VALUE (0 to 1 over its range) before rendering;\n"
           "                          repeatable\n"
           "  --tempo BPM             tempo of the host's transport, which plays in 4/4 (default 120)\n"
           "  --midi-in FILE          send the MIDI events in FILE, one a line: \"frame status data1 data2\"\n"
           "  --midi-out FILE         write the unit's MIDI output to FILE, one event a line\n"
           "  --tail-limit FRAMES     render at most FRAMES of tail after the input (default 480000)\n"
           "  --script-logs FOLDER    for a unit that names no script log of its own, read the newest one below\n"
           "                          FOLDER; the status line and text of the unit's own log (the file it\n"
           "                          names) are printed on every run\n"
           "  --editor-snapshot FILE  after rendering, open the unit's editor as a host does and write its\n"
           "                          picture to FILE as PNG\n"
           "  --help                  print this text and nothing else\n"
           "\n"
           "MODULE is made absolute first, so a bare name is the file in the current folder; a module file\n"
           "must lie in a bundle, which holds its package.\n"
           "\n"
           "exit status, the worst failure: 1 reading, opening or rendering failed; 3 rendered, but the\n"
           "script failed to load, was aborted or raised (its log ends in an error; the audio passed\n"
           "through); 1 the picture or the MIDI file could not be written; 2 wrong command line; 0 none.\n"
           "Once the unit is open, the report, the script's status and log and every file that can be\n"
           "written are written whatever failed.\n";
}

bool ParseRenderOptions(const std::vector<std::string>& arguments, RenderOptions& options, std::string& error)
{
    // A separate pass, so that help wins even after an argument that would be an error, and even
    // where it stands as the value of another option.
    for (const std::string& argument : arguments)
        if (argument == "--help")
        {
            options.help = true;
            return true;
        }
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i)
    {
        const std::string& option = arguments[i];
        // Only a double dash at the start marks an option; a word with a single dash counts as a
        // file name.
        if (option.rfind("--", 0) != 0)
        {
            positional.push_back(option);
            continue;
        }
        if (option == "--component-entry")
        {
            options.componentEntry = true;
            continue;
        }
        if (option == "--unit-buffers")
        {
            options.unitBuffers = true;
            continue;
        }
        // Options that consume the next argument. Being listed here is what makes a name known,
        // and the chain below hands whatever it does not test for to the editor snapshot, so a new
        // entry needs its own branch there.
        static const char* const kValued[] = {"--type",     "--subtype",     "--manufacturer", "--block",
                                              "--param",    "--tempo",       "--midi-in",      "--midi-out",
                                              "--tail-limit", "--script-logs", "--editor-snapshot"};
        if (std::find(std::begin(kValued), std::end(kValued), option) == std::end(kValued))
        {
            error = "Unknown option " + option + ".";
            return false;
        }
        if (i + 1 >= arguments.size())
        {
            error = option + " needs a value.";
            return false;
        }
        // Stepping the index takes the value out of the loop, so a value that itself begins with
        // "--" is not read as an option.
        const std::string& value = arguments[++i];
        bool good = true;
        unsigned long number = 0;
        if (option == "--type")
            good = ParseCode(value, options.type);
        else if (option == "--subtype")
            good = ParseCode(value, options.subtype);
        else if (option == "--manufacturer")
            good = ParseCode(value, options.manufacturer);
        else if (option == "--block")
        {
            // A block of 0 frames would never end the render.
            good = ParseUnsigned(value, 1u << 20, number) && number > 0;
            // Stored before the check below; a bad number ends the parse there. The upper limit is
            // 1048576 frames, which fits the 32-bit field.
            options.blockSize = static_cast<UInt32>(number);
        }
        else if (option == "--param")
        {
            std::pair<UInt32, Float32> parameter;
            good = ParseParameter(value, parameter);
            // The list keeps the order of the command line and repeated ids, so for one id given
            // twice the later value is set last.
            if (good)
                options.parameters.push_back(parameter);
        }
        else if (option == "--tempo")
            good = ParseDouble(value, options.tempo) && options.tempo > 0;
        else if (option == "--midi-in")
            options.midiIn = value;
        else if (option == "--midi-out")
            options.midiOut = value;
        else if (option == "--tail-limit")
        {
            good = ParseUnsigned(value, UINT32_MAX, number);
            options.tailLimit = number;
        }
        else if (option == "--script-logs")
            options.scriptLogs = value;
        else
            options.editorSnapshot = value;
        // One check for all branches, so each only has to say whether its value was good.
        if (!good)
        {
            error = "Bad value for " + option + ": " + value;
            return false;
        }
    }
    // Counted after the loop because names and options may be mixed in any order; the order among
    // the names alone decides which file is which.
    if (positional.size() != 3)
    {
        error = "Expected a module, an input file and an output file.";
        return false;
    }
    options.module = positional[0];
    options.input = positional[1];
    options.output = positional[2];
    return true;
}

} // namespace StandIn::RenderHost
