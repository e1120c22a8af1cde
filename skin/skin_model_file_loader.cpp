/*
 * Wires a parser and a model factory together on the stack for one load, so neither outlives the
 * call.
 */
#include "skin/skin_model_file_loader.h"

#include "skin/skin_model_factory.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

bool LoadSkinModelFile(const char* path, ISkinModel& model, Core::IMessageLog* log, SkinModelFactoryHook hook)
{
    CSkinParser parser(log);
    CSkinModelFactory factory(log, &parser, &model, nullptr);
    if (hook)
        hook(factory, path);
    return factory.ParseModel(path, true);
}

} // namespace Orrin::AppEngine
