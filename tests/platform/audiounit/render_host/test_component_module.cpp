// A component module for the render host's tests: the gain unit of the host
// tests behind the two entries a plug-in module exports. Like a packaged
// plug-in whose package is bad, it refuses to make instances when its bundle
// holds "Contents/Resources/refuse", after showing a message box.
#include <dlfcn.h>
#include <sys/stat.h>

#include <string>

#include "core/system/message_box.h"
#include "tests/platform/audiounit/gain_unit_support.h"

namespace {

bool Refuses()
{
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&Refuses), &info) || !info.dli_fname)
        return false;
    // <Name>.component/Contents/MacOS/<Name> -> <Name>.component/Contents
    std::string contents = info.dli_fname;
    for (int i = 0; i < 2; ++i)
        contents.resize(contents.find_last_of('/') == std::string::npos ? 0 : contents.find_last_of('/'));
    struct stat status{};
    if (stat((contents + "/Resources/refuse").c_str(), &status) != 0)
        return false;
    Orrin::GUI::ShowInformationMessageBox(nullptr, "The test unit refuses to open.", "Test Unit");
    return true;
}

} // namespace

extern "C" __attribute__((visibility("default"))) AudioComponentPlugInInterface*
AudioUnitPlugFactoryEntry(const AudioComponentDescription* description)
{
    if (!description || Refuses())
        return nullptr;
    return GainTest::Factory(description);
}

extern "C" __attribute__((visibility("default"))) OSStatus CAUPlugEntry(ComponentParameters* parameters,
                                                                        GainTest::GainUnit* unit)
{
    if (parameters && parameters->what == kComponentOpenSelect && Refuses())
        return -1;
    return GainTest::Entry(parameters, unit);
}
