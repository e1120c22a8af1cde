// Makes the custom property through which models read and write a plug-in
// instance's internal DSP state.
#pragma once

namespace Orrin::DataModel::Objects {
class CCaptureCustomProperty;
}

namespace Orrin::Audio::Plugin {

class ICustomPropertyFactory
{
public:
    // A new property owned by the caller.
    virtual DataModel::Objects::CCaptureCustomProperty* CreateCustomProperty() = 0;
    virtual ~ICustomPropertyFactory() = default;
};

} // namespace Orrin::Audio::Plugin
