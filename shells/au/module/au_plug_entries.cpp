// The two entries of the plug-in module, the only symbols it exports: the
// factory current hosts call and the older Component Manager entry. Neither
// makes an instance while the player's package failed to load.
#include "product/player/player_definition.h"
#include "script/jit/jit_installer.h"
#include "shells/au/au_plug.h"
#include "shells/au/au_plug_factory.h"

using OrrinExt::AUPlugin::CAUPlug;

namespace {

// Scripts of the shipped plug-in run compiled: the JIT is installed as the
// module loads, before any instance makes a script engine.
const bool g_jitInstalled = (jit::InstallJITCompiler(), true);

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
AudioUnitPlugFactoryEntry(const AudioComponentDescription* description)
{
    return OrrinExt::AUPlugin::CreateInstanceRecord<CAUPlug>(description, PluginsFilters::CheckPlayerPackage);
}

extern "C" __attribute__((visibility("default"))) OSStatus CAUPlugEntry(ComponentParameters* parameters,
                                                                        CAUPlug* object)
{
    return OrrinExt::AUPlugin::DispatchComponentCall<CAUPlug>(parameters, object, PluginsFilters::CheckPlayerPackage);
}
