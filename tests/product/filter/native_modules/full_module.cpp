// A native DSP module that exports every name a module may export, for the
// tests of the native implementation. Input parameter 0 steers its block
// (test_module.h); what it sees goes to its output parameters and strings.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "product/filter/dsp_native_types.h"
#include "tests/product/filter/native_modules/test_module.h"

#define EXPORT __attribute__((visibility("default")))

using namespace PluginsFilters::DSPNative;
using namespace PluginsFilters::Testing::NativeModule;

namespace {

// Three values stand against two names, units and ranges below, so the last parameter has a value
// but no description. Entry 0 picks the mode in processBlock; entry 1 is reported as kParam1.
double inputValues[3];
const char* inputTexts[2];
double outputValues[kOutputCount];
char calls[1024];
char seenStrings[1024];
// Indexed by EOutputString. initialize replaces the first three pointers with the host's paths;
// the last two keep pointing at buffers whose text is changed in place.
const char* outputTexts[kOutputStringCount] = {"", "", "", calls, seenStrings};

const char* inputNames[] = {"Mode", "Gain"};
const char* inputUnits[] = {"", "dB"};
// Only the first parameter has an entry. Its four labels follow the order of EMode, in step with
// the range 0 to 3 and the 4 steps below.
const char* inputEnums[] = {"pass;many;length;extremes"};
// "s" is no number format: the host takes it as it is.
const char* inputFormats[] = {"s", ".2f"};
double inputMin[] = {0.0, -12.0};
double inputMax[] = {3.0, 12.0};
double inputDefault[] = {0.0, 3.0};
int32_t inputSteps[] = {4};
const char* outputNames[] = {"Inputs Seen", nullptr};
double outputMin[] = {0.0};
double outputMax[] = {8.0};
const char* inputStringNames[] = {"First"};
int32_t inputPersistency[] = {0};
const char* outputStringNames[] = {"File Path"};
int32_t maxLengths[kOutputStringCount] = {128, 64, 64, 1024, 1024};

// Static because processBlock hands out a pointer to it that must stay valid after the call
// returns.
MidiEvent ownEvents[5];

// Appends the name and a semicolon to calls, which starts out zeroed and so empty. The text keeps
// the order of the calls; once the buffer is full, further text is cut off instead of written past
// the end.
void Called(const char* callback)
{
    // The limit of strncat leaves out the terminating zero, hence the minus one: with 11
    // characters stored, 1024 - 11 - 1 = 1012 more fit.
    std::strncat(calls, callback, sizeof calls - std::strlen(calls) - 1);
    std::strncat(calls, ";", sizeof calls - std::strlen(calls) - 1);
}

} // namespace

extern "C" {

// Written by the host before initialize; the starting values show whether it did.
EXPORT uint32_t audioInputsCount = 99;
EXPORT uint32_t auxAudioInputsCount = 99;
EXPORT uint32_t audioOutputsCount = 99;
EXPORT uint32_t auxAudioOutputsCount = 99;
EXPORT int32_t maxBlockSize = 99;
EXPORT double sampleRate = 99.0;
EXPORT const char* scriptFilePath = "unset";
EXPORT const char* scriptDataPath = "unset";
EXPORT const char* userDocumentsPath = "unset";
EXPORT void* host = nullptr;
EXPORT void (*hostPrint)(void* host, const char* text) = nullptr;

EXPORT const char* name = "Full Module";
EXPORT const char* description = "Exports every name";
EXPORT const char* author = "Native Tests";

EXPORT NativeArray<double> inputParameters = {inputValues, 3};
EXPORT NativeArray<const char*> inputStrings = {inputTexts, 2};
EXPORT NativeArray<double> outputParameters = {outputValues, kOutputCount};
EXPORT NativeArray<const char*> outputStrings = {outputTexts, kOutputStringCount};
EXPORT NativeArray<int32_t> outputStringsMaxLengths = {maxLengths, kOutputStringCount};
EXPORT NativeArray<const char*> inputParametersNames = {inputNames, 2};
EXPORT NativeArray<const char*> inputParametersUnits = {inputUnits, 2};
EXPORT NativeArray<const char*> inputParametersEnums = {inputEnums, 1};
EXPORT NativeArray<const char*> inputParametersFormats = {inputFormats, 2};
EXPORT NativeArray<double> inputParametersMin = {inputMin, 2};
EXPORT NativeArray<double> inputParametersMax = {inputMax, 2};
EXPORT NativeArray<double> inputParametersDefault = {inputDefault, 2};
EXPORT NativeArray<int32_t> inputParametersSteps = {inputSteps, 1};
EXPORT NativeArray<const char*> outputParametersNames = {outputNames, 2};
EXPORT NativeArray<double> outputParametersMin = {outputMin, 1};
EXPORT NativeArray<double> outputParametersMax = {outputMax, 1};
EXPORT NativeArray<const char*> inputStringsNames = {inputStringNames, 1};
EXPORT NativeArray<int32_t> inputStringsPersistency = {inputPersistency, 1};
EXPORT NativeArray<const char*> outputStringsNames = {outputStringNames, 1};

EXPORT bool initialize()
{
    Called("initialize");
    outputValues[kAudioInputsCount] = audioInputsCount;
    outputValues[kAuxAudioInputsCount] = auxAudioInputsCount;
    outputValues[kAudioOutputsCount] = audioOutputsCount;
    outputValues[kAuxAudioOutputsCount] = auxAudioOutputsCount;
    outputValues[kMaxBlockSize] = maxBlockSize;
    outputValues[kSampleRate] = sampleRate;
    // Only the pointers are kept, so the host's path strings must outlive every later read of
    // outputStrings.
    outputTexts[kScriptFilePath] = scriptFilePath;
    outputTexts[kScriptDataPath] = scriptDataPath;
    outputTexts[kUserDocumentsPath] = userDocumentsPath;
    if (hostPrint)
    {
        hostPrint(nullptr, "printed without a host");
        hostPrint(host, "initialized");
    }
    return true;
}

EXPORT void reset()
{
    Called("reset");
}

EXPORT void updateInputParameters()
{
    Called("updateInputParameters");
    outputValues[kParam1] = inputValues[1];
    // A null pointer for %s is undefined behaviour, so a null entry is replaced by a visible
    // marker, which also tells it apart from an empty string.
    std::snprintf(seenStrings, sizeof seenStrings, "%s|%s", inputTexts[0] ? inputTexts[0] : "<null>",
                  inputTexts[1] ? inputTexts[1] : "<null>");
}

EXPORT void updateInputParametersForBlock(const TransportInfo* transport)
{
    Called("updateInputParametersForBlock");
    outputValues[kTransportBpm] = transport ? transport->bpm : -1.0;
    outputValues[kTransportPositionInSeconds] = transport ? transport->positionInSeconds : -1.0;
}

EXPORT void computeOutputData()
{
    Called("computeOutputData");
}

EXPORT int32_t getTailSize()
{
    return 1234;
}

EXPORT int32_t getLatency()
{
    return 56;
}

EXPORT bool wantSilence()
{
    return true;
}

EXPORT void shutdown()
{
    if (hostPrint)
        hostPrint(host, "shutting down");
}

// Records what the host passed before the chosen mode changes it, then acts on that mode. A mode
// value outside EMode matches no case and leaves samples and queues as they were.
EXPORT void processBlock(BlockData* data)
{
    outputValues[kSamplesToProcess] = data->samplesToProcess;
    outputValues[kInputQueueLength] = data->inputMidiEvents->length;
    // Must be read before the switch, where modes add events or overwrite the length.
    outputValues[kOutputQueueLengthAtStart] = data->outputMidiEvents->length;
    outputValues[kBeginParam1] = data->beginParamValues[1];
    outputValues[kEndParam1] = data->endParamValues[1];
    outputValues[kBlockBpm] = data->transport ? data->transport->bpm : -1.0;
    outputValues[kBlockPositionInSamples] = data->transport ? static_cast<double>(data->transport->positionInSamples)
                                                            : -1.0;
    outputValues[kOffline] = data->offlineRenderingMode ? 1.0 : 0.0;
    // The first event exists only in a non-empty queue. Without events the two outputs keep the
    // values of an earlier block.
    if (data->inputMidiEvents->length > 0)
    {
        outputValues[kFirstEventByte1] = data->inputMidiEvents->events[0].byte1;
        outputValues[kFirstEventTimeStamp] = data->inputMidiEvents->events[0].timeStamp;
    }

    MidiQueue* output = data->outputMidiEvents;
    // Samples are changed in place, so the larger of the two totals is used to reach every
    // channel: 2 + 2 inputs against 2 + 0 outputs give 4.
    const uint32_t channels = audioInputsCount + auxAudioInputsCount > audioOutputsCount + auxAudioOutputsCount
                                  ? audioInputsCount + auxAudioInputsCount
                                  : audioOutputsCount + auxAudioOutputsCount;
    switch (static_cast<int>(inputValues[0]))
    {
    case kModePass:
        for (uint32_t c = 0; c < channels; ++c)
            for (uint32_t i = 0; i < data->samplesToProcess; ++i)
                data->samples[c][i] *= 2.0;
        for (uint32_t i = 0; i < data->inputMidiEvents->length; ++i)
        {
            MidiEvent echo = data->inputMidiEvents->events[i];
            ++echo.byte1;
            output->pushEvent(output, &echo);
        }
        break;
    case kModeManyEvents:
        for (int i = 0; i < kManyEvents; ++i)
        {
            // The split keeps both data bytes below 128 and lets a reader rebuild the index: 2999
            // gives 55 and 23, and 23 * 128 + 55 = 2999.
            const MidiEvent event = {0x90, static_cast<uint8_t>(i % 128), static_cast<uint8_t>(i / 128), 0,
                                     static_cast<double>(i)};
            output->pushEvent(output, &event);
        }
        break;
    case kModeLengthOnly:
        for (MidiEvent& event : ownEvents)
            event = {0x90, 60, 100, 0, 0.0};
        // Goes around pushEvent by replacing the queue's storage pointer and its length directly.
        output->events = ownEvents;
        output->length = 5;
        break;
    case kModeExtremes:
        // Needs a block of at least five samples. Beside the infinities and the NaN stand finite
        // doubles outside the normal float range: 1e-40 is below the smallest normal float, about
        // 1.2e-38, and 1e39 is above the largest, about 3.4e38.
        data->samples[0][0] = INFINITY;
        data->samples[0][1] = 1e-40;
        data->samples[0][2] = NAN;
        data->samples[0][3] = -INFINITY;
        data->samples[0][4] = 1e39;
        break;
    }
}

} // extern "C"
