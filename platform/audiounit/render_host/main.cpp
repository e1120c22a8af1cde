// The command-line render host: renders a WAV file through an Audio Unit
// module (render_options.h lists the command line).
#include <iostream>
#include <string>
#include <vector>

#include "platform/audiounit/render_host/render_options.h"
#include "platform/audiounit/render_host/render_session.h"

// A plug-in's editor finds its fonts through fontconfig, which keeps what it
// reads in a form the leak checker cannot follow.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    StandIn::RenderHost::RenderOptions options;
    std::string error;
    if (!StandIn::RenderHost::ParseRenderOptions(arguments, options, error))
    {
        std::cerr << error << '\n' << StandIn::RenderHost::GetRenderUsage();
        return 2;
    }
    if (options.help)
    {
        std::cout << StandIn::RenderHost::GetRenderUsage();
        return 0;
    }
    return StandIn::RenderHost::RunRender(options, std::cout, std::cerr);
}
