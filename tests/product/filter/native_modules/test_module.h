// What the native test modules and their tests share: the modes that steer
// the full module's block and where it reports what it saw.
#pragma once

namespace PluginsFilters::Testing::NativeModule {

// The full module's input parameter 0.
enum EMode : int
{
    // Doubles every sample and echoes each input event with its second byte
    // raised by one.
    kModePass = 0,
    // Pushes kManyEvents events: status 0x90, the index split into two
    // 7-bit bytes, the index as time stamp.
    kModeManyEvents = 1,
    // Sets the output queue's length to 5 (and points it at events of its
    // own) without pushing.
    kModeLengthOnly = 2,
    // Writes kExtremes into the first samples of channel 0.
    kModeExtremes = 3,
};

inline constexpr int kManyEvents = 3000;

// The full module's output parameters.
enum EOutput : int
{
    // The host globals as initialize saw them.
    kAudioInputsCount,
    kAuxAudioInputsCount,
    kAudioOutputsCount,
    kAuxAudioOutputsCount,
    kMaxBlockSize,
    kSampleRate,
    // The last block.
    kSamplesToProcess,
    kInputQueueLength,
    kOutputQueueLengthAtStart,
    kBeginParam1,
    kEndParam1,
    // -1 without a transport.
    kBlockBpm,
    kBlockPositionInSamples,
    kOffline,
    // updateInputParametersForBlock's argument; -1 for null.
    kTransportBpm,
    kTransportPositionInSeconds,
    // inputParameters[1] as updateInputParameters saw it.
    kParam1,
    kFirstEventByte1,
    kFirstEventTimeStamp,
    kOutputCount
};

// The full module's output strings.
enum EOutputString : int
{
    kScriptFilePath,
    kScriptDataPath,
    kUserDocumentsPath,
    // Every callback by name, each followed by ";".
    kCalls,
    // The input strings as updateInputParameters saw them, joined with "|".
    kInputStrings,
    kOutputStringCount
};

} // namespace PluginsFilters::Testing::NativeModule
