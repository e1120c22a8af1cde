// Which calling convention the system's script registrations use. A library
// built for maximum portability cannot call native functions, so every
// registration then goes through the generic convention and small wrappers;
// both forms behave alike.
#pragma once

namespace Orrin::AngelScriptEngine {

// True when the library options contain "AS_MAX_PORTABILITY", or when a test
// asked for the generic forms.
bool UseGenericCallingConvention();

// Lets tests run the generic forms on a library that supports native calls.
void ForceGenericCallingConvention(bool force);

} // namespace Orrin::AngelScriptEngine
