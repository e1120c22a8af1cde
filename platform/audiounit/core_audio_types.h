// Stand-in for the CoreAudio base types that Audio Units exchange with their
// hosts: status codes, buffer lists, stream descriptions, time stamps with
// SMPTE time, and channel layouts.
#pragma once

#include <cstdint>

#include "platform/corefoundation/cf_base.h"

typedef int8_t SInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef float Float32;
typedef double Float64;
typedef uint8_t Byte;
typedef unsigned long ByteCount;
typedef UInt32 FourCharCode;
typedef FourCharCode OSType;

typedef SInt32 OSStatus;
inline constexpr OSStatus noErr = 0;

// Errors shared by the audio services (the Audio Unit errors are in
// audio_unit_properties.h).
enum : OSStatus
{
    kAudio_UnimplementedError = -4,
    kAudio_FileNotFoundError = -43,
    kAudio_ParamError = -50,
    kAudio_MemFullError = -108,
};

// A four-character code from its text, first character in the high byte.
constexpr FourCharCode MakeFourCharCode(const char (&text)[5])
{
    return (static_cast<UInt32>(static_cast<unsigned char>(text[0])) << 24) |
           (static_cast<UInt32>(static_cast<unsigned char>(text[1])) << 16) |
           (static_cast<UInt32>(static_cast<unsigned char>(text[2])) << 8) |
           static_cast<UInt32>(static_cast<unsigned char>(text[3]));
}

// One buffer of samples: interleaved channels, or a single channel of a
// non-interleaved stream.
struct AudioBuffer
{
    UInt32 mNumberChannels;
    UInt32 mDataByteSize;
    void* mData;
};

// Variable length: mNumberBuffers entries follow from mBuffers.
struct AudioBufferList
{
    UInt32 mNumberBuffers;
    AudioBuffer mBuffers[1];
};

typedef UInt32 AudioFormatID;
typedef UInt32 AudioFormatFlags;

inline constexpr AudioFormatID kAudioFormatLinearPCM = MakeFourCharCode("lpcm");

enum : AudioFormatFlags
{
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsBigEndian = 1u << 1,
    kAudioFormatFlagIsSignedInteger = 1u << 2,
    kAudioFormatFlagIsPacked = 1u << 3,
    kAudioFormatFlagIsAlignedHigh = 1u << 4,
    kAudioFormatFlagIsNonInterleaved = 1u << 5,
    kAudioFormatFlagIsNonMixable = 1u << 6,
    kAudioFormatFlagsNativeFloatPacked = kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
};

// For a non-interleaved format the per-frame and per-packet sizes count one
// channel's buffer.
struct AudioStreamBasicDescription
{
    Float64 mSampleRate;
    AudioFormatID mFormatID;
    AudioFormatFlags mFormatFlags;
    UInt32 mBytesPerPacket;
    UInt32 mFramesPerPacket;
    UInt32 mBytesPerFrame;
    UInt32 mChannelsPerFrame;
    UInt32 mBitsPerChannel;
    UInt32 mReserved;
};

typedef UInt32 SMPTETimeType;
enum : SMPTETimeType
{
    kSMPTETimeType24 = 0,
    kSMPTETimeType25 = 1,
    kSMPTETimeType30Drop = 2,
    kSMPTETimeType30 = 3,
    kSMPTETimeType2997 = 4,
    kSMPTETimeType2997Drop = 5,
    kSMPTETimeType60 = 6,
    kSMPTETimeType5994 = 7,
    kSMPTETimeType60Drop = 8,
    kSMPTETimeType5994Drop = 9,
    kSMPTETimeType50 = 10,
    kSMPTETimeType2398 = 11,
};

typedef UInt32 SMPTETimeFlags;
enum : SMPTETimeFlags
{
    kSMPTETimeValid = 1u << 0,
    kSMPTETimeRunning = 1u << 1,
};

struct SMPTETime
{
    SInt16 mSubframes;
    SInt16 mSubframeDivisor;
    UInt32 mCounter;
    SMPTETimeType mType;
    SMPTETimeFlags mFlags;
    SInt16 mHours;
    SInt16 mMinutes;
    SInt16 mSeconds;
    SInt16 mFrames;
};

typedef UInt32 AudioTimeStampFlags;
enum : AudioTimeStampFlags
{
    kAudioTimeStampSampleTimeValid = 1u << 0,
    kAudioTimeStampHostTimeValid = 1u << 1,
    kAudioTimeStampRateScalarValid = 1u << 2,
    kAudioTimeStampWordClockTimeValid = 1u << 3,
    kAudioTimeStampSMPTETimeValid = 1u << 4,
};

// Only the fields whose flags are set carry a value.
struct AudioTimeStamp
{
    Float64 mSampleTime;
    UInt64 mHostTime;
    Float64 mRateScalar;
    UInt64 mWordClockTime;
    SMPTETime mSMPTETime;
    AudioTimeStampFlags mFlags;
    UInt32 mReserved;
};

typedef UInt32 AudioChannelLabel;
typedef UInt32 AudioChannelFlags;
typedef UInt32 AudioChannelBitmap;

// The low 16 bits of a layout tag carry its channel count.
typedef UInt32 AudioChannelLayoutTag;
enum : AudioChannelLayoutTag
{
    kAudioChannelLayoutTag_UseChannelDescriptions = (0u << 16) | 0,
    kAudioChannelLayoutTag_UseChannelBitmap = (1u << 16) | 0,
    kAudioChannelLayoutTag_Mono = (100u << 16) | 1,
    kAudioChannelLayoutTag_Stereo = (101u << 16) | 2,
    kAudioChannelLayoutTag_Unknown = 0xFFFF0000u,
};

constexpr UInt32 AudioChannelLayoutTag_GetNumberOfChannels(AudioChannelLayoutTag tag)
{
    return tag & 0x0000FFFFu;
}

struct AudioChannelDescription
{
    AudioChannelLabel mChannelLabel;
    AudioChannelFlags mChannelFlags;
    Float32 mCoordinates[3];
};

// Variable length: mNumberChannelDescriptions entries follow from
// mChannelDescriptions.
struct AudioChannelLayout
{
    AudioChannelLayoutTag mChannelLayoutTag;
    AudioChannelBitmap mChannelBitmap;
    UInt32 mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[1];
};
