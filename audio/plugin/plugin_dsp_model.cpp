/*
 * Builds the processing-side model in two parser passes over one file, and shares objects between
 * models. The build collects the plug-in's defines in a local list, copies them into the factory
 * and lets the hook run before the first pass. That pass settles which objects the file requires,
 * and this set then filters the plug-in's own objects as well as those of the shared and global
 * models. The full pass comes last, when the objects it may refer to are in place. Both sharing
 * functions go through one helper, which adds entries that stay owned by the source.
 */
#include "audio/plugin/plugin_dsp_model.h"

#include <memory>

#include "audio/dsp/filter_product_info.h"
#include "audio/dsp/process_info.h"
#include "audio/plugin/audio_engine_control.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/plugin_dsp_objects.h"
#include "core/text/value_to_string.h"
#include "datamodel/objects/dynamic_property_value.h"
#include "skin/skin_model_factory.h"
#include "skin/skin_model_mt_exposure.h"
#include "skin/skin_parser.h"

namespace Orrin::Audio::Plugin {

namespace {

// A null text leaves the name undefined, while an empty text is still written as an empty define.
void SetText(Containers::INamedAttributes& defines, const char* name, const char* value)
{
    if (value)
        defines.SetValue(name, value);
}

void SetCount(Containers::INamedAttributes& defines, const char* name, int count)
{
    Core::CCharString text;
    Core::ValueToString(count, text);
    defines.SetValue(name, text.GetString());
}

template <typename List>
void SetListCount(Containers::INamedAttributes& defines, const char* name, const List* list)
{
    // Written first so that the define exists even without a list. A list of 3 items then sets the
    // same name again, to "3".
    defines.SetValue(name, "0");
    if (list)
        SetCount(defines, name, list->GetCount());
}

// Adds the objects of a dictionary under the source's name, not owned.
bool AddSharedObjects(AppEngine::ISkinModel& target, const char* prefix,
                      const Runtime::IConstDynamicObjectsDictionary& dictionary,
                      const AppEngine::ISkinModelExposure* include, const AppEngine::ISkinModelExposure* exclude)
{
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(dictionary.NewNamesIterator());
    std::unique_ptr<Containers::IIterator<Runtime::IDynamicObject>> objects(dictionary.NewIterator());
    // A dictionary that gives no iterator counts as having nothing to add, which is a success.
    if (!names || !objects)
        return true;
    bool result = true;
    // The iterators advance together, so the n-th name is paired with the n-th object. This relies
    // on the dictionary walking names and objects in the same order.
    for (names->First(), objects->First(); !names->IsEnd() && !objects->IsEnd(); names->Next(), objects->Next())
    {
        // The filters are asked about the prefixed name: for an object "gain" of a source named
        // "shared" they see "shared.gain", not "gain".
        Core::CCharString id = AppEngine::MakePrefixedObjectName(prefix, names->GetValue());
        if (include && !include->Matches(id.GetString()))
            continue;
        if (exclude && exclude->Matches(id.GetString()))
            continue;
        // A failed add is remembered but does not end the loop, so the remaining objects still get
        // their chance. The last argument leaves ownership with the source, which therefore has to
        // outlive the target's use of the entry.
        if (!target.GetAllObjects()->Add(id.GetString(), &objects->GetItem(), false))
            result = false;
    }
    return result;
}

} // namespace

void SetPluginModelDefines(const IPluginGUIConnections& connections, Containers::INamedAttributes& defines)
{
    if (const DSP::IProcessInfo* processInfo = connections.GetProcessInfo())
    {
        SetCount(defines, "PLUGIN_AUDIO_INPUTS_COUNT", processInfo->GetInputs().GetCount());
        SetCount(defines, "PLUGIN_AUDIO_OUTPUTS_COUNT", processInfo->GetOutputs().GetCount());
    }
    if (const DSP::IConstFilterProductInfo* product = connections.GetProductInfo())
    {
        SetText(defines, "PLUGIN_NAME", product->GetName());
        SetText(defines, "PLUGIN_VERSION", product->GetVersion());
        SetText(defines, "PLUGIN_COPYRIGHT", product->GetCopyright());
        SetText(defines, "PLUGIN_MANUFACTURER", product->GetManufacturer());
    }
    if (const IAudioPluginDataPath* paths = connections.GetFilePaths())
    {
        SetText(defines, "PLUGIN_USER_DOCUMENTS_PATH", paths->GetUserDataFolder());
        SetText(defines, "PLUGIN_DATA_PATH", paths->GetDataFolder());
    }
    SetListCount(defines, "PLUGIN_INPUT_PARAMS_COUNT", connections.GetInputParams());
    SetListCount(defines, "PLUGIN_INPUT_STRINGS_COUNT", connections.GetInputStrings());
    SetListCount(defines, "PLUGIN_INPUT_CURVES_COUNT", connections.GetInputCurves());
    SetListCount(defines, "PLUGIN_INPUT_SURFACES_COUNT", connections.GetInputSurfaces());
    SetListCount(defines, "PLUGIN_INPUT_CUSTOM_PROPERTIES_COUNT", connections.GetInputCustomProperties());
    SetListCount(defines, "PLUGIN_OUTPUT_PARAMS_COUNT", connections.GetOutputParams());
    SetListCount(defines, "PLUGIN_PRIVATE_OUTPUT_PARAMS_COUNT", connections.GetPrivateOutputParams());
    SetListCount(defines, "PLUGIN_OUTPUT_STRINGS_COUNT", connections.GetOutputStrings());
    SetListCount(defines, "PLUGIN_OUTPUT_CURVES_COUNT", connections.GetOutputCurves());
    SetListCount(defines, "PLUGIN_OUTPUT_SURFACES_COUNT", connections.GetOutputSurfaces());
    SetListCount(defines, "PLUGIN_OUTPUT_CUSTOM_PROPERTIES_COUNT", connections.GetOutputCustomProperties());
    const char* format = connections.GetFormatName();
    // A missing format name gives an empty define, so this name is set in either case.
    defines.SetValue("PLUGIN_FORMAT", format ? format : "");
    defines.SetValue("PLUGIN_HAS_CPU_METER", connections.GetCpuMeter() ? "1" : "0");
    IAudioEngineControl* engine = connections.GetEngineControl();
    // The conditional applies to the whole "and" expression: "1" needs both an engine and its
    // transport, and a null engine is not called.
    defines.SetValue("PLUGIN_HAS_TRANSPORT_CONTROL", engine && engine->GetTransportControl() ? "1" : "0");
    defines.SetValue("PLUGIN_HAS_AUDIO_IO_CONFIG", connections.GetIOConfigurationValue() ? "1" : "0");
}

bool BuildPluginDspModel(const char* path, AppEngine::ISkinModel& model, const IPluginGUIConnections& connections,
                         Core::IMessageLog* log, Core::INotify* dataChanged, Core::INotify* trackedChange,
                         AppEngine::ISkinModel* sharedModel, AppEngine::ISkinModel* globalModel,
                         AppEngine::SkinModelFactoryHook hook)
{
    // Declared before the factory, which keeps a pointer to it, so that it is destroyed after the
    // factory.
    AppEngine::CSkinParser parser(log);
    AppEngine::CSkinModelFactory factory(log, &parser, &model, nullptr);
    // The factory's defines keep their order; ours follow its own.
    Containers::CNamedAttributes defines;
    SetPluginModelDefines(connections, defines);
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(defines.CreateNamesIterator());
    if (names)
        for (names->First(); !names->IsEnd(); names->Next())
            factory.SetVariable(names->GetValue(), defines.GetValue(names->GetValue()));
    // The hook runs once the plug-in's defines are set and before the first pass, so what it
    // changes in the factory counts for both passes.
    if (hook)
        hook(factory, path);
    if (!factory.PreParseModel(path))
        return false;
    // Read after the first pass, since that pass collects what the file requires. The same set
    // filters the three sources below.
    const AppEngine::ISkinModelExposure* required = model.GetRequiredObjects();
    // The two null listeners leave out the extra notice of CC mapping changes. The final false
    // turns general polling off; values without a change event are polled all the same.
    ExposePluginDspObjects(connections, model, required, dataChanged, trackedChange, nullptr, nullptr, false);
    // An object that cannot be added from these two models does not stop the build, whose result
    // depends on the two passes alone.
    if (sharedModel)
        AddExposedObjects(model, *sharedModel, required);
    if (globalModel)
        AddExposedObjects(model, *globalModel, required);
    return factory.ParseModel(path, true);
}

bool AddExposedObjects(AppEngine::ISkinModel& target, AppEngine::ISkinModel& source,
                       const AppEngine::ISkinModelExposure* filter)
{
    return AddSharedObjects(target, source.GetName(), *source.GetExposedObjects(), filter, nullptr);
}

bool ImportModelObjects(AppEngine::ISkinModel& target, AppEngine::ISkinModel& source,
                        const AppEngine::ISkinModelExposure* include, const AppEngine::ISkinModelExposure* exclude)
{
    // A name that matches both filters is left out, because the exclusion is tested after the
    // inclusion.
    return AddSharedObjects(target, source.GetName(), *source.GetAllObjects(), include, exclude);
}

} // namespace Orrin::Audio::Plugin
