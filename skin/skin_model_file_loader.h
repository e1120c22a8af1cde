// Reading a model file (root element "MODEL") into a skin model in one call:
// the declaration pass, then the full pass.
#pragma once

#include "core/files/message_log.h"
#include "datamodel/wrappers/skin_model.h"

namespace Orrin::AppEngine {

class CSkinModelFactory;

// Called with the model factory and the file path before the file is read.
using SkinModelFactoryHook = void (*)(CSkinModelFactory& factory, const char* path);

// Errors go to the log; the caller decides from it whether to keep the model.
// The hook may be null.
bool LoadSkinModelFile(const char* path, ISkinModel& model, Core::IMessageLog* log, SkinModelFactoryHook hook);

} // namespace Orrin::AppEngine
