// Fuzz entry of ".vstpreset" files: the bytes as a file, loaded by the preset
// file of an adapter of the test module's class 1, once as a single
// component and once as a component with a separate controller (class 2).
#include <dlfcn.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "hosting/vst3/vst3_plugin_adapter.h"
#include "tests/hosting/plugins/vst3_test_module_control.h"
#include "tests/support/fuzz_sandbox.h"

namespace {

using Orrin::Audio::VST3Host::CVST3PluginAdapter;
using Orrin::Audio::VST3Host::FUID;
using VST3TestModule::CControl;

const std::string kKit = std::string(ORRIN_VST3_TEST_MODULES) + "/Kit.vst3";

// The entry's own reference keeps the module and its control block resident
// between inputs.
CControl& Control()
{
    static CControl* control = [] {
        void* module = ::dlopen((kKit + "/Contents/MacOS/Kit").c_str(), RTLD_NOW | RTLD_LOCAL);
        auto proc = module ? reinterpret_cast<VST3TestModule::ControlProc>(::dlsym(module, "VST3TestModuleControl"))
                           : nullptr;
        if (!proc)
            std::abort();
        return proc();
    }();
    return *control;
}

FUID ClassID(unsigned char id)
{
    OrrinVST3::TUID bytes;
    std::memset(bytes, id, sizeof(bytes));
    return FUID(bytes);
}

void LoadInto(bool split, const std::string& path)
{
    CControl& control = Control();
    control.Reset();
    if (split)
    {
        control.singleComponent = false;
        control.classCount = 2;
        control.SetClass(1, 2, "Component Controller Class", "Kit Controller", "", VST3TestModule::kControllerClass);
        control.answersControllerClassId = true;
        std::memset(control.controllerClassId, 2, 16);
    }
    const std::unique_ptr<CVST3PluginAdapter> adapter(CVST3PluginAdapter::Create(kKit.c_str(), ClassID(1)));
    if (!adapter)
        std::abort();
    adapter->GetPresetLoader()->Load(path.c_str());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = OrrinFuzz::WriteScratchFile("input.vstpreset", data, size);
    for (const bool split : {false, true})
        LoadInto(split, path);
    return 0;
}
