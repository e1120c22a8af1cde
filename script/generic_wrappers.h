// The SDK's generic-call wrappers (WRAP_FN, WRAP_MFN, ...). They name the
// library's types without the namespace that Debian's build puts them in.
#pragma once

#include <angelscript.h>

namespace gw {
using namespace AngelScript;
}

#include <angelscript/aswrappedcall.h>
