#include "hosting/vst/vst_host_params_adapter.h"

#include <algorithm>

namespace Orrin::Audio::VSTHost {

namespace {

// A count no real plug-in reaches; a plug-in that announces more would have
// the host allocate without bound.
constexpr int kMaxParams = 65536;

} // namespace

CVSTHostParamsAdapter::CVSTHostParamsAdapter(AEffect* plugin, audioMasterCallback hostCallback)
{
    const int count = plugin ? std::clamp(plugin->numParams, 0, kMaxParams) : 0;
    m_vector.SetSize(count, false);
    for (int i = 0; i < count; ++i)
        m_vector[i].Setup(i, plugin, hostCallback);
}

} // namespace Orrin::Audio::VSTHost
