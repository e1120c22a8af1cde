// The parameters of one hosted VST 2 plug-in instance as a collection of
// model values, item i adapting parameter i. Made once with the plug-in's
// parameter count; the items never move, so listeners may hold them.
#pragma once

#include "core/containers/vector_adapters.h"
#include "hosting/vst/vst_host_param_adapter.h"

namespace Orrin::Audio::VSTHost {

class CVSTHostParamsAdapter
    : public CoreUtilities::TDynamicCollection<
          CVSTHostParamAdapter, DataModel::ICaptureParam, Containers::IVector<DataModel::ICaptureParam>,
          Core::TNCDynamicVector<CVSTHostParamAdapter, Core::CStepGrowthStrategy>>
{
public:
    // One item per parameter of `plugin` (numParams; none for a null plug-in
    // or a negative count).
    CVSTHostParamsAdapter(AEffect* plugin, audioMasterCallback hostCallback);
    CVSTHostParamsAdapter(const CVSTHostParamsAdapter&) = delete;
    CVSTHostParamsAdapter& operator=(const CVSTHostParamsAdapter&) = delete;

    CVSTHostParamAdapter& GetAdapter(int index) { return m_vector[index]; }
    const CVSTHostParamAdapter& GetAdapter(int index) const { return m_vector[index]; }
};

} // namespace Orrin::Audio::VSTHost
