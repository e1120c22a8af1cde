// A native DSP module whose initialize refuses to run. It exports
// callbacks and arrays all the same.
#include <cstdint>

#include "product/filter/dsp_native_types.h"

#define EXPORT __attribute__((visibility("default")))

using namespace PluginsFilters::DSPNative;

namespace {

double inputValues[2];
const char* inputNames[] = {"Left", "Right"};

} // namespace

extern "C" {

EXPORT const char* name = "Never Read";
EXPORT NativeArray<double> inputParameters = {inputValues, 2};
EXPORT NativeArray<const char*> inputParametersNames = {inputNames, 2};

EXPORT bool initialize()
{
    return false;
}

EXPORT void processBlock(BlockData*)
{
}

EXPORT void reset()
{
}

} // extern "C"
