// The file a value of a plug-in file format was loaded from, in the form
// saved with it; the load error box names it.
#pragma once

#include "core/text/char_string.h"

namespace Orrin::Audio::PluginHost {

class IPluginFileLocation
{
public:
    virtual Core::CCharString GetSavedPluginPath() const = 0;
    virtual ~IPluginFileLocation() = default;
};

} // namespace Orrin::Audio::PluginHost
