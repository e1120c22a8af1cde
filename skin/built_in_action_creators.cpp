#include "skin/built_in_action_creators.h"

#include <cstring>

namespace Orrin::AppEngine {

namespace {

// Constant-initialised, so creators installed by other libraries' static
// initialisers are never overwritten by this one's.
BuiltInActionCreator g_creators[kBuiltInActionTypeCount] = {};

int FindType(const char* typeName)
{
    if (typeName == nullptr)
        return -1;
    for (int i = 0; i < kBuiltInActionTypeCount; ++i)
        if (std::strcmp(kBuiltInActionTypes[i], typeName) == 0)
            return i;
    return -1;
}

} // namespace

bool SetBuiltInActionCreator(const char* typeName, BuiltInActionCreator creator)
{
    const int index = FindType(typeName);
    if (index < 0)
        return false;
    g_creators[index] = creator;
    return true;
}

BuiltInActionCreator GetBuiltInActionCreator(const char* typeName)
{
    const int index = FindType(typeName);
    return index < 0 ? nullptr : g_creators[index];
}

} // namespace Orrin::AppEngine
