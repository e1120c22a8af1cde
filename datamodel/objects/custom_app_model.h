// What an application may set on a skin model before the skin is parsed:
// action types of its own, found ahead of the built-in ones, and variables
// the skin parser receives as defines before each pass. Skin models and the
// plug-in's skin GUI implement it.
#pragma once

#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine {

class ICustomAppModel
{
public:
    // Registers `factory` under `typeName`; with `owned` the model deletes it,
    // also when the name is taken already (false then).
    virtual bool AddCustomActionFactory(const char* typeName, ICustomActionFactory* factory, bool owned) = 0;
    virtual void SetVariable(const char* name, const char* value) = 0;
    virtual ~ICustomAppModel() = default;
};

} // namespace Orrin::AppEngine
