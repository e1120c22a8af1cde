// The action types every skin model factory knows without being told: their
// names, in the order the factory registers them, and the creator of each
// type's factory. The actions library installs the creators while it is
// initialised; a type whose creator is missing is simply not registered, so
// the skin library works without the actions library and tests install fakes.
#pragma once

#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine {

// A new factory, owned by the caller.
using BuiltInActionCreator = ICustomActionFactory* (*)();

inline constexpr int kBuiltInActionTypeCount = 6;
inline constexpr const char* kBuiltInActionTypes[kBuiltInActionTypeCount] = {
    "PCAnalyze", "PCSynthesize", "PCProject", "ScanDirectory", "Sequence", "LoadURL",
};

// Installs the creator of one of the types above (null removes it); false for
// any other name. Meant for static initialisation and tests: the table is not
// synchronized with factories being built.
bool SetBuiltInActionCreator(const char* typeName, BuiltInActionCreator creator);
// Null for a type without creator and for an unknown name.
BuiltInActionCreator GetBuiltInActionCreator(const char* typeName);

} // namespace Orrin::AppEngine
