// Stand-in for the application kit's OpenGL classes, over Mesa's off-screen
// rendering (OSMesa). Installed when the library loads:
//   NSOpenGLPixelFormat: -initWithAttributes: (a list ended by 0) answers
//     nil for a list asking for sample buffers or samples (multisampling is
//     not offered) and the format otherwise; every attempt is recorded
//     (stand_in.h). -getValues:forAttribute:forVirtualScreen: answers what
//     the format gives: a depth of 24 bits when any depth was asked, 0
//     sample buffers and samples, 1 for flags it was given, else 0.
//   NSOpenGLContext: -initWithFormat:shareContext: (nil without a format),
//     an RGBA context with the format's depth buffer (sharing is not
//     offered); -view, -setView:, -clearDrawable, -update (the buffer
//     follows the view's size in backing pixels, at least 1 x 1),
//     -makeCurrentContext (current on the calling thread), +currentContext,
//     +clearCurrentContext, -flushBuffer (glFinish when current, then the
//     image shown over the view in its window's backing store at once; the
//     surface is opaque: alpha is ignored)
//   NSOpenGLView (an NSView): +defaultPixelFormat, -initWithFrame:pixelFormat:,
//     -initWithFrame: (the default format), -pixelFormat, -setPixelFormat:,
//     -openGLContext (made from the pixel format on first use; nil without
//     one), -setOpenGLContext:, -clearGLContext, -update, -reshape and
//     -prepareOpenGL (nothing); a change of the frame's size sends -update
//     and -reshape, and so does the first drawing, with the context current;
//     the view draws (-drawRect:) with its context current, and shows what
//     its context last flushed.
#pragma once

#include <cstdint>

#include "platform/cocoa/ns_geometry.h"
#include "platform/objc/runtime.h"

typedef uint32_t NSOpenGLPixelFormatAttribute;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFADoubleBuffer = 5;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAColorSize = 8;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAAlphaSize = 11;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFADepthSize = 12;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAStencilSize = 13;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAAccumSize = 14;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFASampleBuffers = 55;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFASamples = 56;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAMultisample = 59;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFANoRecovery = 72;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAAccelerated = 73;
inline constexpr NSOpenGLPixelFormatAttribute NSOpenGLPFAOpenGLProfile = 99;

