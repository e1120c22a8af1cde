// The validation run's native DSP module: a level, an enumerated mode and a
// switch, MIDI input echoed to the output, the audio scaled by the level.
#include <cstdint>

#include "product/filter/dsp_native_types.h"

// Keeps a symbol visible to a dynamic loader even in a build that hides symbols by default.
#define EXPORT __attribute__((visibility("default")))

using namespace PluginsFilters::DSPNative;

namespace {

// The arrays from here to steps run in parallel: index 0 is Level, 1 Mode, 2 Switch. Mode has
// three names, so its maximum is 2 and its step count 3.
double values[3];
const char* names[] = {"Level", "Mode", "Switch"};
const char* enums[] = {"", "one;two;three", "off;on"};
double minimum[] = {0, 0, 0};
double maximum[] = {1, 2, 1};
double defaults[] = {1, 0, 0};
int32_t steps[] = {0, 3, 2};

} // namespace

extern "C" {

EXPORT uint32_t audioInputsCount = 0;
EXPORT const char* name = "Validation Module";
EXPORT NativeArray<double> inputParameters = {values, 3};
EXPORT NativeArray<const char*> inputParametersNames = {names, 3};
EXPORT NativeArray<const char*> inputParametersEnums = {enums, 3};
EXPORT NativeArray<double> inputParametersMin = {minimum, 3};
EXPORT NativeArray<double> inputParametersMax = {maximum, 3};
EXPORT NativeArray<double> inputParametersDefault = {defaults, 3};
EXPORT NativeArray<int32_t> inputParametersSteps = {steps, 3};

EXPORT void processBlock(BlockData* data)
{
    const double begin = data->beginParamValues[0];
    // Ramps the level across the block: from 0 to 1 over 4 samples the gains are 0, 0.25, 0.5 and
    // 0.75, stopping one step short of the end value. With no samples the loops never use the
    // quotient.
    const double step = (data->endParamValues[0] - begin) / data->samplesToProcess;
    for (uint32_t channel = 0; channel < audioInputsCount; ++channel)
        for (uint32_t i = 0; i < data->samplesToProcess; ++i)
            data->samples[channel][i] *= begin + step * i;
    MidiQueue* output = data->outputMidiEvents;
    // Events are passed on unchanged and in input order.
    for (uint32_t i = 0; i < data->inputMidiEvents->length; ++i)
        output->pushEvent(output, &data->inputMidiEvents->events[i]);
}

} // extern "C"
