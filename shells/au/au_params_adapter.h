// The instance's parameter adapters as the collections the plug-in's
// internals take: CAUParamsAdapter for the input parameters (writable by the
// plug-in), CConstAUParamsAdapter for the output parameters (read-only for
// its model). Input parameters have the Audio Unit ids 0 to n-1, output
// parameters n to n+m-1.
#pragma once

#include "audio/midi/midi_cc_setting.h"
#include "core/containers/vector_adapters.h"
#include "shells/au/au_param_adapter.h"

namespace OrrinExt::AUPlugin {

// Adapters never move: a new count replaces every adapter by a default one.
class CAUParamAdapterVector : public Orrin::Core::TNCDynamicVector<CAUParamAdapter, Orrin::Core::CStepGrowthStrategy>
{
public:
    void Renew(int count)
    {
        if (count < 0)
            count = 0;
        delete[] ReplaceItems(count);
        m_count = count;
    }
};

template <typename I>
class TAUParamsAdapter
    : public Orrin::CoreUtilities::TDynamicCollection<CAUParamAdapter, I, Orrin::Containers::IVector<I>,
                                                      CAUParamAdapterVector>
{
public:
    // `count` fresh default adapters; nothing is copied.
    void Renew(int count) { this->m_vector.Renew(count); }
    CAUParamAdapter& GetAdapter(int index) { return this->m_vector[index]; }
    const CAUParamAdapter& GetAdapter(int index) const { return this->m_vector[index]; }
};

class CAUParamsAdapter : public TAUParamsAdapter<Orrin::DataModel::ICaptureParam>
{
};

class CConstAUParamsAdapter : public TAUParamsAdapter<Orrin::DataModel::IConstCaptureParam>
{
};

using IParamInfos = Orrin::Containers::IConstVector<Orrin::DataModel::Objects::IConstParamInfo>;
using IMIDICCSettings = Orrin::Containers::IConstVector<Orrin::Audio::Plugin::IMIDICCSetting>;

// One adapter per info, with the ids firstId + i; adapter i maps through
// setting i (none past the end of `mappings`). The infos' objects factories
// and the settings must outlive the adapters.
void BuildParamAdapters(CAUParamsAdapter& collection, AudioUnit audioUnit, AudioUnitScope scope,
                        AudioUnitElement element, const IParamInfos& infos, const IMIDICCSettings& mappings,
                        AudioUnitParameterID firstId);
void BuildParamAdapters(CConstAUParamsAdapter& collection, AudioUnit audioUnit, AudioUnitScope scope,
                        AudioUnitElement element, const IParamInfos& infos, const IMIDICCSettings& mappings,
                        AudioUnitParameterID firstId);

// The adapter of an Audio Unit parameter id: input ids first, then output
// ids; null beyond both.
CAUParamAdapter* FindParamAdapter(CAUParamsAdapter& inputs, CConstAUParamsAdapter& outputs, AudioUnitParameterID id);
const CAUParamAdapter* FindParamAdapter(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                        AudioUnitParameterID id);

// What the instance's SetParameter does once the SDK stored the host's value:
// a global parameter reaches its adapter through SetValueFromHost; other
// scopes and unknown ids stop there.
void PassHostValueToAdapter(CAUParamsAdapter& inputs, CConstAUParamsAdapter& outputs, AudioUnitScope scope,
                            AudioUnitParameterID id, AudioUnitParameterValue value);

} // namespace OrrinExt::AUPlugin
