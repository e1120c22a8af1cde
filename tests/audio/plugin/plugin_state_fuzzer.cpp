// Fuzz entry of the plug-in state a host hands back: the bytes as the XML
// state document ("Preset"), read by the internals of a plug-in over a filter
// with parameters, a string, a curve, an output and a DSP state, connected
// to host parameters, then written back.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/serialization/xml_data_object.h"
#include "tests/audio/plugin/internals_test_support.h"
#include "tests/support/fuzz_sandbox.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace Orrin;
    using namespace Orrin::Audio::Plugin;
    Serialization::CXmlDataObject state("Preset");
    if (!state.LoadFromString(reinterpret_cast<const char*>(data), size))
        return 0;
    static Testing::CFakeStaticSettings settings;
    Testing::SFilterShape shape;
    shape.inputParams = 3;
    shape.inputStrings = 1;
    shape.inputCurves = 1;
    shape.outputParams = 1;
    shape.dspState = true;
    CAudioPluginDefinition definition;
    definition.filter = new Testing::CScriptableFilter(shape);
    CAudioPluginInternalsBase internals(definition, "AU", settings);
    Testing::CInputHostParams inputs(internals.GetInputParamsInfos());
    Testing::COutputHostParams outputs(internals.GetOutputParamsInfos());
    internals.Connect(&inputs, &outputs, nullptr, nullptr);
    internals.DeSerialize(state);
    Serialization::CXmlDataObject written("Preset");
    internals.Serialize(written);
    return 0;
}
