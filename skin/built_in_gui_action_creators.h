// The action types that every skin's user-interface handler adds to its
// model factory: dialogs, URLs and folders, and the transfer of model objects.
// Their names, in the order the handler registers them, and the creator of
// each type's factory. The actions library installs the creators while it is
// initialised; a type without a creator is not registered, so skins load
// without that library and tests install fakes.
#pragma once

#include "datamodel/objects/custom_action_factory.h"

namespace Orrin::AppEngine {

// A new factory, owned by the caller.
using BuiltInGUIActionCreator = ICustomActionFactory* (*)();

inline constexpr int kBuiltInGUIActionTypeCount = 13;
inline constexpr const char* kBuiltInGUIActionTypes[kBuiltInGUIActionTypeCount] = {
    "DisplayColorDialog",      "DisplayFileOpenDialog",   "DisplayFileSaveDialog", "DisplayFolderSelectDialog",
    "DisplayMessageBox",       "OpenUrl",                 "OpenDirectory",         "DisplayObjectLoadDialog",
    "DisplayObjectSaveDialog", "CopyObject",              "PasteObject",           "LoadObject",
    "SaveObject",
};

// Installs the creator of one of the types above (null removes it); false for
// any other name. Meant for static initialisation and tests: the table is not
// synchronized with handlers being built.
bool SetBuiltInGUIActionCreator(const char* typeName, BuiltInGUIActionCreator creator);
// Null for a type without creator and for an unknown name.
BuiltInGUIActionCreator GetBuiltInGUIActionCreator(const char* typeName);

} // namespace Orrin::AppEngine
