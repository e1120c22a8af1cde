// Stand-in for NSBundle, as far as it finds the bundle of a class's code.
// Installed when the library loads:
//   +bundleForClass:        the bundle of the loaded module that holds the
//                           class's methods (its own, else its metaclass's);
//                           the main bundle for a class without any
//   +mainBundle             the bundle of the process's executable
//   -bundlePath             the bundle's folder as an NSString
// A module inside a bundle (Contents/MacOS/<module>) gives that bundle's
// folder; any other module the folder it lies in. Bundles are made once per
// folder and never freed.
#pragma once

#include "platform/objc/runtime.h"
