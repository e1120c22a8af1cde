// Stand-in for NSRunLoop, as far as it wraps the thread's CFRunLoop.
// Installed when the library loads:
//   +currentRunLoop         the calling thread's object: made on first use,
//                           released when the thread ends (the main thread's
//                           is the main object)
//   +mainRunLoop            the main thread's object, never freed
//   -getCFRunLoop           its CFRunLoop
#pragma once

#include "platform/corefoundation/cf_run_loop.h"
#include "platform/objc/runtime.h"
