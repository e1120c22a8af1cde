// A bundle whose module exports no plug-in entry: hosts must refuse it and
// leave nothing loaded.
#define TEST_MODULE_EXPORT extern "C" __attribute__((visibility("default")))

TEST_MODULE_EXPORT int VST2TestNoEntry()
{
    return 1;
}
