// A plug-in whose entry calls a function no library defines: the bundle
// must be refused at load, since a call that cannot be bound ends the
// process.
#include "platform/vst2/vst2_interface.h"

extern "C" AEffect* OrrinTestPluginFunctionDefinedNowhere(audioMasterCallback host);

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    return OrrinTestPluginFunctionDefinedNowhere(host);
}
