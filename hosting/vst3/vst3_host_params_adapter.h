// The parameters of a hosted VST 3 plug-in: one CVST3HostParamAdapter per
// parameter the edit controller declares, in the controller's order, and the
// normalized value array the audio processor reads on the audio thread.
//
// The collection shows only the parameters up to the last automatable one
// (GetCount); the others still have adapters, values and IDs, and the
// processor sends and receives them (GetParamCount, GetParamID). Parameters
// are found by ParamID in two ordered maps: all parameters whose info could
// be read, and the automatable ones, whose adapters follow the plug-in's own
// edits and gestures.
//
// Built once with the controller; the adapters never move, so listeners may
// hold them. After Detach the adapters answer 0, null and false and send
// nothing, until the collection is destroyed.
#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <vector>

#include "core/containers/vector_adapters.h"
#include "hosting/vst3/vst3_host_param_adapter.h"

namespace Orrin::Audio::VST3Host {

// The audio thread reads the value array without a lock.
static_assert(std::atomic<double>::is_always_lock_free);

class CVST3HostParamsAdapter
    : public CoreUtilities::TDynamicCollection<
          CVST3HostParamAdapter, DataModel::ICaptureParam, Containers::IVector<DataModel::ICaptureParam>,
          Core::TNCDynamicVector<CVST3HostParamAdapter, Core::CStepGrowthStrategy>>
{
public:
    // Takes a reference on the controller and reads every parameter; a null
    // controller gives an empty collection.
    explicit CVST3HostParamsAdapter(OrrinVST3::Vst::IEditController* controller);
    CVST3HostParamsAdapter(const CVST3HostParamsAdapter&) = delete;
    CVST3HostParamsAdapter& operator=(const CVST3HostParamsAdapter&) = delete;
    // Detaches first.
    ~CVST3HostParamsAdapter() override;

    // The visible count: the last automatable parameter's index plus 1.
    int GetCount() const override { return m_visibleCount; }
    // Every declared parameter.
    int GetParamCount() const { return m_paramCount; }
    // -1 for a parameter whose info the controller refused.
    int32_t GetParamID(int index) const { return m_paramIDs[index]; }
    // -1 when absent.
    int FindIndex(OrrinVST3::Vst::ParamID id) const;
    int FindAutomatableIndex(OrrinVST3::Vst::ParamID id) const;

    CVST3HostParamAdapter& GetAdapter(int index) { return m_vector[index]; }
    const CVST3HostParamAdapter& GetAdapter(int index) const { return m_vector[index]; }

    // The value array entry; read on the audio thread.
    double GetNormalizedValue(int index) const { return m_values[index].load(std::memory_order_relaxed); }

    // The plug-in's performEdit: stores the value of a known parameter and,
    // for an automatable one, raises its value-changed event. Nothing goes
    // back to the controller. Any thread; allocates nothing.
    void OnParamEdited(OrrinVST3::Vst::ParamID id, double normalized);
    void SetUpdateNotifier(Plugin::IThreadUpdateNotifier* notifier);
    void SetCallGate(CVST3CallGate* gate);
    // On the update thread: sends each pending value to the controller once.
    void FlushPendingValues();
    // Cuts every adapter from the controller and the notifier; releases the
    // controller.
    void Detach();

    OrrinVST3::Vst::IEditController* GetController() const { return m_controller; }

private:
    int m_paramCount = 0;
    std::unique_ptr<std::atomic<double>[]> m_values;
    std::vector<int32_t> m_paramIDs;
    OrrinVST3::Vst::IEditController* m_controller = nullptr;
    std::map<OrrinVST3::Vst::ParamID, int> m_automatable;
    std::map<OrrinVST3::Vst::ParamID, int> m_parameters;
    int m_visibleCount = 0;
};

} // namespace Orrin::Audio::VST3Host
