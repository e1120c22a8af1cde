/*
 * Chooses the calling convention from a process-wide override, tested first, and otherwise from
 * the library's option string.
 */
#include "script/calling_convention.h"

#include <angelscript.h>

#include <atomic>
#include <cstring>

namespace Orrin::AngelScriptEngine {

namespace {
std::atomic<bool> s_forceGeneric{false};
} // namespace

bool UseGenericCallingConvention()
{
    if (s_forceGeneric.load(std::memory_order_relaxed))
        return true;
    const char* options = AngelScript::asGetLibraryOptions();
    return options && std::strstr(options, "AS_MAX_PORTABILITY") != nullptr;
}

void ForceGenericCallingConvention(bool force)
{
    // False only lifts the override; the library's options then decide again.
    s_forceGeneric.store(force, std::memory_order_relaxed);
}

} // namespace Orrin::AngelScriptEngine
