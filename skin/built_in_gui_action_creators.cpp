#include "skin/built_in_gui_action_creators.h"

#include <cstring>

namespace Orrin::AppEngine {

namespace {

// Constant-initialised, so creators installed by other libraries' static
// initialisers are never overwritten by this one's.
BuiltInGUIActionCreator g_creators[kBuiltInGUIActionTypeCount] = {};

int FindType(const char* typeName)
{
    if (typeName == nullptr)
        return -1;
    for (int i = 0; i < kBuiltInGUIActionTypeCount; ++i)
        if (std::strcmp(kBuiltInGUIActionTypes[i], typeName) == 0)
            return i;
    return -1;
}

} // namespace

bool SetBuiltInGUIActionCreator(const char* typeName, BuiltInGUIActionCreator creator)
{
    const int index = FindType(typeName);
    if (index < 0)
        return false;
    g_creators[index] = creator;
    return true;
}

BuiltInGUIActionCreator GetBuiltInGUIActionCreator(const char* typeName)
{
    const int index = FindType(typeName);
    return index < 0 ? nullptr : g_creators[index];
}

} // namespace Orrin::AppEngine
