/*
 * Keeps one creator slot for each entry of kHostingActionTypes; the two arrays share an index,
 * which IndexOf finds by exact, case-sensitive comparison of the name.
 */
#include "plugin_gui/hosting_action_factories.h"

#include <cstring>

namespace Orrin::Audio::Plugin {

namespace {

// Function-local so that creators installed from other static initialisers
// find it constructed.
HostingActionFactoryCreator* Creators()
{
    // Zero-initialised, so a type reads as having no creator until one is installed.
    static HostingActionFactoryCreator creators[kHostingActionTypeCount] = {};
    return creators;
}

int IndexOf(const char* typeName)
{
    if (!typeName)
        return -1;
    for (int i = 0; i < kHostingActionTypeCount; ++i)
        if (std::strcmp(kHostingActionTypes[i], typeName) == 0)
            return i;
    return -1;
}

} // namespace

bool SetHostingActionFactoryCreator(const char* typeName, HostingActionFactoryCreator creator)
{
    const int index = IndexOf(typeName);
    if (index < 0)
        return false;
    Creators()[index] = creator;
    return true;
}

HostingActionFactoryCreator GetHostingActionFactoryCreator(const char* typeName)
{
    const int index = IndexOf(typeName);
    // The index is tested first: -1 would read in front of the array.
    return index < 0 ? nullptr : Creators()[index];
}

} // namespace Orrin::Audio::Plugin
