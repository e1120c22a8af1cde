// Fuzz entry of VST 2 program and bank files: the bytes as a file, loaded by
// the preset file of an adapter of the test plug-in, once into a plug-in of
// parameters (3 programs of 10) and once into one that takes chunks.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "core/system/dynamic_library.h"
#include "hosting/vst/vst_plugin_adapter.h"
#include "tests/hosting/plugins/vst2_test_plugin_control.h"
#include "tests/support/fuzz_sandbox.h"

namespace {

using namespace VST2TestPlugin;
using Orrin::Audio::VSTHost::CVSTPluginAdapter;

// The unique ID the seed files carry.
constexpr int32_t kUniqueID = 0x4F72726E;

const std::string kBundle = std::string(ORRIN_VST2_TEST_PLUGINS) + "/Gain.vst";

// The test's own reference keeps the module and its control block resident
// between inputs.
CControl& Control()
{
    static CControl* control = [] {
        CFBundleRef bundle = Orrin::System::LoadBundle(kBundle.c_str());
        auto proc = bundle ? reinterpret_cast<ControlProc>(
                                 Orrin::System::GetBundleFunction(bundle, "VST2TestPluginControl"))
                           : nullptr;
        if (!proc)
            std::abort();
        return proc();
    }();
    return *control;
}

void LoadInto(bool chunks, const std::string& path)
{
    CControl& control = Control();
    control.reset();
    control.uniqueID = kUniqueID;
    control.numParams = 10;
    control.numPrograms = 3;
    if (chunks)
        control.flags |= effFlagsProgramChunks;
    const std::unique_ptr<CVSTPluginAdapter> adapter(
        Orrin::Audio::VSTHost::CreateVSTPluginAdapter(kBundle.c_str(), 0));
    if (!adapter)
        std::abort();
    adapter->GetPresetLoader()->Load(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrrinFuzz::WriteScratchFile("input.fxb", data, size);
    for (const bool chunks : {false, true})
        LoadInto(chunks, path);
    return 0;
}
