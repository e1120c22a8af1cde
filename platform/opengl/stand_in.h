// Controls of the OpenGL stand-in for tests: the record of pixel formats
// asked for.
#pragma once

#include <cstdint>
#include <vector>

namespace StandIn::OpenGL {

struct PixelFormatAttempt
{
    std::vector<uint32_t> attributes; // as given, without the ending 0
    bool accepted = false;
};

// Every -[NSOpenGLPixelFormat initWithAttributes:] since the last reset, in
// order.
std::vector<PixelFormatAttempt> GetPixelFormatAttempts();
void ResetPixelFormatAttempts();

} // namespace StandIn::OpenGL
