/*
 * Reads an edit controller's parameters once, at construction, into adapters, IDs and atomic
 * values that share one index. Each adapter is given the address of its own slot in the value
 * array, so array and adapters are sized once, before set-up, and keep that size. An edit reported
 * by the plug-in goes from ParamID to index to slot, and then to the adapter's event. Notifier,
 * call gate, flush and detach are handed on to every adapter.
 */
#include "hosting/vst3/vst3_host_params_adapter.h"

#include <algorithm>

namespace Orrin::Audio::VST3Host {

using namespace OrrinVST3;
using namespace OrrinVST3::Vst;

namespace {

// A count no real plug-in reaches, as for VST 2 plug-ins; one that announces
// more would have the host allocate and ask without bound.
constexpr int32 kMaxParams = 65536;

int Find(const std::map<ParamID, int>& map, ParamID id)
{
    const auto found = map.find(id);
    return found == map.end() ? -1 : found->second;
}

} // namespace

CVST3HostParamsAdapter::CVST3HostParamsAdapter(IEditController* controller) : m_controller(controller)
{
    if (!controller)
        return;
    controller->addRef();
    m_paramCount = std::clamp(controller->getParameterCount(), 0, kMaxParams);
    m_values = std::make_unique<std::atomic<double>[]>(static_cast<size_t>(m_paramCount));
    m_paramIDs.assign(static_cast<size_t>(m_paramCount), -1);
    std::vector<bool> readable(static_cast<size_t>(m_paramCount), false);
    int lastAutomatable = -1;
    for (int i = 0; i < m_paramCount; ++i)
    {
        m_values[i].store(0.0, std::memory_order_relaxed);
        ParameterInfo info{};
        if (controller->getParameterInfo(i, info) != kResultOk)
            continue;
        readable[i] = true;
        // A ParamID met twice keeps the later index.
        if (info.flags & ParameterInfo::kCanAutomate)
        {
            m_automatable[info.id] = i;
            lastAutomatable = i;
        }
        m_parameters[info.id] = i;
        m_paramIDs[i] = static_cast<int32_t>(info.id);
        m_values[i].store(controller->getParamNormalized(info.id), std::memory_order_relaxed);
    }
    // Gaps below the last automatable parameter stay visible: with automatable ones at 0 and 3 out
    // of 10 the count is 4, and with none it is -1 + 1 = 0.
    m_visibleCount = lastAutomatable + 1;
    m_vector.SetSize(m_paramCount, false);
    for (int i = 0; i < m_paramCount; ++i)
        m_vector[i].Setup(controller, i, &m_values[i], readable[i]);
}

CVST3HostParamsAdapter::~CVST3HostParamsAdapter()
{
    Detach();
}

int CVST3HostParamsAdapter::FindIndex(ParamID id) const
{
    return Find(m_parameters, id);
}

int CVST3HostParamsAdapter::FindAutomatableIndex(ParamID id) const
{
    return Find(m_automatable, id);
}

void CVST3HostParamsAdapter::OnParamEdited(ParamID id, double normalized)
{
    const int index = FindIndex(id);
    if (index >= 0)
        m_values[index].store(normalized, std::memory_order_relaxed);
    const int automatable = FindAutomatableIndex(id);
    if (automatable >= 0)
        m_vector[automatable].OnEdited();
}

void CVST3HostParamsAdapter::SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier)
{
    // Runs over m_vector's own count, not GetCount(), so the parameters past the last automatable
    // one are reached too.
    for (int i = 0; i < m_vector.GetCount(); ++i)
        m_vector[i].SetUpdateNotifier(notifier);
}

void CVST3HostParamsAdapter::SetCallGate(CVST3CallGate* gate)
{
    for (int i = 0; i < m_vector.GetCount(); ++i)
        m_vector[i].SetCallGate(gate);
}

void CVST3HostParamsAdapter::FlushPendingValues()
{
    for (int i = 0; i < m_vector.GetCount(); ++i)
        m_vector[i].FlushPending();
}

void CVST3HostParamsAdapter::Detach()
{
    for (int i = 0; i < m_vector.GetCount(); ++i)
        m_vector[i].Detach();
    if (m_controller)
    {
        // Released after the adapters have let go, since they were set up with this pointer. The
        // null keeps the destructor's second Detach from releasing again.
        m_controller->release();
        m_controller = nullptr;
    }
}

} // namespace Orrin::Audio::VST3Host
