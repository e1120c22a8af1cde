// What an AngelScript DSP script declares for the filter to read, each with
// its one declaration and what it means to the host: the filter finds a
// global only by its exact declaration, so a global of the same name and
// another type is reported rather than silently unseen.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace PluginsFilters {

struct SScriptDeclaration
{
    const char* declaration;
    const char* meaning;
};

// The globals the filter reads, in the order a reference lists them.
const std::vector<SScriptDeclaration>& GetScriptGlobals();
// The functions the filter calls when a script defines them.
const std::vector<SScriptDeclaration>& GetScriptEntryPoints();

// The declaration of the global named `name`, or null when the filter reads
// no global of that name.
const char* FindScriptGlobal(const char* name);

// The variable name of a declaration: its last word.
std::string GetDeclaredName(const char* declaration);

} // namespace PluginsFilters
