// Fuzz entry of the hosted plug-in states: the bytes as an XML document, read
// as the state of a value of each type ("Builtin", "vst", "vst3") and as a
// parameter mapping table, each written back afterwards.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/serialization/xml_data_object.h"
#include "hosting/builtin_plugin_property_value.h"
#include "hosting/params_mapping_table.h"
#include "hosting/vst/vst_plugin_property_value.h"
#include "hosting/vst3/vst3_plugin_property_value.h"
#include "tests/support/fuzz_sandbox.h"

namespace {

using namespace Orrin;

template <typename Value>
void ReadAndWrite(const Serialization::CXmlDataObject& state)
{
    Value value;
    value.DeSerialize(state);
    Serialization::CXmlDataObject written("Root");
    value.Serialize(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Serialization::CXmlDataObject state("Root");
    if (!state.LoadFromString(reinterpret_cast<const char*>(data), size))
        return 0;
    ReadAndWrite<Audio::PluginHost::CBuiltInPluginPropertyValue>(state);
    ReadAndWrite<Audio::VSTHost::CVSTPluginPropertyValue>(state);
    ReadAndWrite<Audio::VST3Host::CVST3PluginPropertyValue>(state);
    ReadAndWrite<Audio::PluginHost::CParamsMappingTable>(state);
    return 0;
}
