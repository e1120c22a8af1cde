// The filter's properties as a host sets them: defaults, the script file,
// the "Reload" switch.
#pragma once

#include <memory>
#include <string>

#include "audio/dsp/filter_properties.h"
#include "core/ref_count.h"
#include "product/filter/korvane_filter.h"

namespace PluginsFilters::Testing {

// At their defaults, all dirty.
inline std::unique_ptr<Orrin::Audio::DSP::CFilterProperties> DefaultProperties(const CKorvaneFilter& filter)
{
    auto properties = std::make_unique<Orrin::Audio::DSP::CFilterProperties>();
    properties->InitFromFilter(filter);
    return properties;
}

// Only string 0 dirty, holding `path`.
inline void SetScriptFile(Orrin::Audio::DSP::CFilterProperties& properties, const std::string& path)
{
    properties.ClearAllDirty();
    properties.GetStringsValues().SetHolder(
        0, Orrin::Core::RefCountItemPtr<const char*>(new Orrin::Core::MTRefCountItem<const char*>(path.c_str())));
    properties.GetDirtyFlags(Orrin::Audio::DSP::kStringsKind).GetItem(0).SetDirty();
}

// Only parameter 0 dirty, at `value`.
inline void SetReload(Orrin::Audio::DSP::CFilterProperties& properties, double value)
{
    properties.ClearAllDirty();
    properties.GetParamsValues().SetValue(0, value);
    properties.GetDirtyFlags(Orrin::Audio::DSP::kParamsKind).GetItem(0).SetDirty();
}

} // namespace PluginsFilters::Testing
