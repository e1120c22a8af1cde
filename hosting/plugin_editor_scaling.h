// Whether the editor of a hosted plug-in is scaled with its window: the
// loading commands show it as "Auto Scale Plugin Window".
#pragma once

#include "core/runtime/type_info.h"

namespace Orrin::Audio::PluginHost {

class IPluginEditorScaling
{
public:
    // Stores only a different value.
    virtual void SetAutoScaleEditor(bool autoScale) = 0;
    virtual bool GetAutoScaleEditor() const = 0;

protected:
    ~IPluginEditorScaling() = default;
};

} // namespace Orrin::Audio::PluginHost

namespace Orrin::Runtime {

template <>
struct TTypeIdentity<Audio::PluginHost::IPluginEditorScaling>
{
    static constexpr const char* kName = "IPluginEditorScaling";
    static constexpr const char* kGUID = "{14377BD3-DEBC-4D60-BB7D-88B3D99E4930}";
};

} // namespace Orrin::Runtime
