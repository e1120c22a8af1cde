/*
 * Gives input and output parameters one shared run of ids and finds the adapter behind an id
 * again. The lookup works from the collections' counts alone, so it holds only if inputs were
 * built with first id 0 and outputs with the input count as first id.
 */
#include "shells/au/au_params_adapter.h"

namespace OrrinExt::AUPlugin {

namespace {

template <typename Collection>
void Build(Collection& collection, AudioUnit audioUnit, AudioUnitScope scope, AudioUnitElement element,
           const IParamInfos& infos, const IMIDICCSettings& mappings, AudioUnitParameterID firstId)
{
    const int count = infos.GetCount();
    // This deletes the previous adapters, so references and pointers to them end here.
    collection.Renew(count);
    for (int i = 0; i < count; ++i)
    {
        // With five infos and three settings, adapters 3 and 4 get null and map by position alone.
        const Orrin::Audio::Plugin::IMIDICCSetting* mapping = i < mappings.GetCount() ? &mappings.GetItem(i) : nullptr;
        collection.GetAdapter(i).Setup(audioUnit, firstId + static_cast<AudioUnitParameterID>(i), scope, element,
                                       infos.GetItem(i), mapping);
    }
}

} // namespace

void BuildParamAdapters(CAUParamsAdapter& collection, AudioUnit audioUnit, AudioUnitScope scope,
                        AudioUnitElement element, const IParamInfos& infos, const IMIDICCSettings& mappings,
                        AudioUnitParameterID firstId)
{
    Build(collection, audioUnit, scope, element, infos, mappings, firstId);
}

void BuildParamAdapters(CConstAUParamsAdapter& collection, AudioUnit audioUnit, AudioUnitScope scope,
                        AudioUnitElement element, const IParamInfos& infos, const IMIDICCSettings& mappings,
                        AudioUnitParameterID firstId)
{
    Build(collection, audioUnit, scope, element, infos, mappings, firstId);
}

CAUParamAdapter* FindParamAdapter(CAUParamsAdapter& inputs, CConstAUParamsAdapter& outputs, AudioUnitParameterID id)
{
    const auto inputCount = static_cast<AudioUnitParameterID>(inputs.GetCount());
    if (id < inputCount)
        return &inputs.GetAdapter(static_cast<int>(id));
    // The subtraction cannot wrap, since smaller ids returned above. With 4 inputs and 2 outputs,
    // id 5 is output 1, and id 6 gives 2, which is past the end.
    if (id - inputCount < static_cast<AudioUnitParameterID>(outputs.GetCount()))
        return &outputs.GetAdapter(static_cast<int>(id - inputCount));
    return nullptr;
}

const CAUParamAdapter* FindParamAdapter(const CAUParamsAdapter& inputs, const CConstAUParamsAdapter& outputs,
                                        AudioUnitParameterID id)
{
    // Casting const away is sound because the lookup changes nothing and its result becomes const
    // again.
    return FindParamAdapter(const_cast<CAUParamsAdapter&>(inputs), const_cast<CConstAUParamsAdapter&>(outputs), id);
}

void PassHostValueToAdapter(CAUParamsAdapter& inputs, CConstAUParamsAdapter& outputs, AudioUnitScope scope,
                            AudioUnitParameterID id, AudioUnitParameterValue value)
{
    // The lookup takes no scope, so the same id in another scope would reach an unrelated global
    // parameter.
    if (scope != kAudioUnitScope_Global)
        return;
    if (CAUParamAdapter* adapter = FindParamAdapter(inputs, outputs, id))
        adapter->SetValueFromHost(value);
}

} // namespace OrrinExt::AUPlugin
