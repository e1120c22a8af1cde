/*
 * Writes audio holders to WAV files in a temporary folder and reads them back with a small RIFF
 * parser, so header fields and samples are checked from the bytes on disk. Build makes zeroed
 * streams which the tests fill, and some tests then change the holder's length or rate to reach
 * padding or refusal. A refused write can still leave a file behind, so some failure checks look
 * at the file as well as at the return value.
 */
#include "audio/dsp/audio_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/core/scoped_temp_directory.h"

namespace Orrin::Audio {
namespace {

using Orrin::Testing::CScopedTempDirectory;

// What a RIFF WAV file says about itself: the format chunk and the samples of
// the data chunk; chunks of other kinds are skipped.
struct CWavFile
{
    // Set only when the walk over the chunks reaches the end; fields read before a broken chunk
    // keep their values.
    bool valid = false;
    uint16_t formatTag = 0;
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bitsPerSample = 0;
    // Tells a data chunk without samples from a file that has no data chunk.
    bool hasData = false;
    std::vector<float> samples;
};

template <typename T>
T ReadLittleEndian(const std::vector<unsigned char>& bytes, size_t at)
{
    T value{};
    // Copying works at any offset, while reading through a cast pointer would need the offset to
    // be aligned for T.
    std::memcpy(&value, bytes.data() + at, sizeof(T));
    return value;
}

CWavFile ReadWav(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CWavFile wav;
    // The header is "RIFF", a four-byte size that is not looked at, and "WAVE". A file that cannot
    // be opened gives no bytes and ends here as invalid.
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 || std::memcmp(bytes.data() + 8, "WAVE", 4) != 0)
        return wav;
    size_t at = 12;
    while (at + 8 <= bytes.size())
    {
        const uint32_t size = ReadLittleEndian<uint32_t>(bytes, at + 4);
        const size_t body = at + 8;
        // Checked before the body is read: a chunk claiming more bytes than the file has leaves
        // the result invalid.
        if (body + size > bytes.size())
            return wav;
        if (std::memcmp(bytes.data() + at, "fmt ", 4) == 0)
        {
            wav.formatTag = ReadLittleEndian<uint16_t>(bytes, body);
            wav.channels = ReadLittleEndian<uint16_t>(bytes, body + 2);
            wav.sampleRate = ReadLittleEndian<uint32_t>(bytes, body + 4);
            wav.bitsPerSample = ReadLittleEndian<uint16_t>(bytes, body + 14);
        }
        else if (std::memcmp(bytes.data() + at, "data", 4) == 0)
        {
            wav.hasData = true;
            // Samples are taken as 32-bit floats whatever the format chunk says, and a remainder
            // of fewer than four bytes is ignored.
            for (uint32_t i = 0; i + 4 <= size; i += 4)
                wav.samples.push_back(ReadLittleEndian<float>(bytes, body + i));
        }
        // RIFF chunks start at even offsets, so an odd size is followed by one pad byte. A chunk
        // at 12 with size 5 has its body at 20, and the next chunk starts at 26.
        at = body + size + (size & 1);
    }
    wav.valid = true;
    return wav;
}

// `channels` streams of `length` frames owning their samples.
void Build(CAudioData& data, double sampleRate, int channels, int32_t length)
{
    data.m_sampleRate = sampleRate;
    data.m_length = length;
    // Each stream gets an array of its own, zeroed by the empty parentheses after new.
    for (int i = 0; i < channels; ++i)
        data.m_streams.Add(DSP::CAudioStream(new float[static_cast<size_t>(length)](), length, 0, 1, true));
}

TEST(AudioData, AFreshHolderIsEmpty)
{
    CAudioData data;
    EXPECT_EQ(data.GetSampleRate(), 0.0);
    EXPECT_EQ(data.GetLength(), 0);
    EXPECT_EQ(data.GetStreams().GetCount(), 0);
}

TEST(WriteAudioDataToWav, InterleavesTheChannelsAsFloatsAtTheRatesIntegerPart)
{
    CScopedTempDirectory folder;
    ASSERT_TRUE(folder.IsValid());
    CAudioData data;
    // The half in the rate shows that the fraction is cut off: the header has to say 44100, not
    // 44101.
    Build(data, 44100.5, 2, 3);
    for (int i = 0; i < 3; ++i)
    {
        data.GetStreams().GetItem(0).GetWriteBuffer()[i] = 0.25f * static_cast<float>(i + 1);
        data.GetStreams().GetItem(1).GetWriteBuffer()[i] = -0.125f * static_cast<float>(i + 1);
    }

    const std::string path = folder / "stereo.wav";
    ASSERT_TRUE(WriteAudioDataToWav(path.c_str(), data));
    const CWavFile wav = ReadWav(path);
    ASSERT_TRUE(wav.valid);
    // Format tag 3 is IEEE float in the WAV format, which goes with the 32 bits per sample below.
    EXPECT_EQ(wav.formatTag, 3);
    EXPECT_EQ(wav.channels, 2);
    EXPECT_EQ(wav.sampleRate, 44100u);
    EXPECT_EQ(wav.bitsPerSample, 32);
    EXPECT_EQ(wav.samples, (std::vector<float>{0.25f, -0.125f, 0.5f, -0.25f, 0.75f, -0.375f}));
}

TEST(WriteAudioDataToWav, ASilentStreamIsWrittenAsZeros)
{
    CScopedTempDirectory folder;
    CAudioData data;
    Build(data, 48000, 2, 4);
    for (int c = 0; c < 2; ++c)
        std::fill_n(data.GetStreams().GetItem(c).GetWriteBuffer(), 4, 0.5f);
    // A flag set on a view zeroes it; a stream only claiming silence is read.
    data.GetStreams().GetItem(1).SetSilent(true);

    const std::string path = folder / "silent.wav";
    ASSERT_TRUE(WriteAudioDataToWav(path.c_str(), data));
    EXPECT_EQ(ReadWav(path).samples, (std::vector<float>{0.5f, 0, 0.5f, 0, 0.5f, 0, 0.5f, 0}));
}

TEST(WriteAudioDataToWav, EmptyOrUnwritableAudioFails)
{
    CScopedTempDirectory folder;
    CAudioData empty;
    Build(empty, 44100, 1, 0);
    const std::string path = folder / "empty.wav";
    EXPECT_FALSE(WriteAudioDataToWav(path.c_str(), empty));
    const CWavFile wav = ReadWav(path);
    // No frames count as failure, yet the file is a complete WAV whose data chunk is empty.
    ASSERT_TRUE(wav.valid);
    EXPECT_TRUE(wav.hasData);
    EXPECT_TRUE(wav.samples.empty());

    // Longer than a stream can count: refused, the file left empty.
    CAudioData tooLong;
    Build(tooLong, 44100, 1, 4);
    // Only the holder's length is raised to 2^32, which does not fit an int32_t and would become 0
    // if cut to one; the stream itself still has 4 frames.
    tooLong.m_length = int64_t{1} << 32;
    EXPECT_FALSE(WriteAudioDataToWav((folder / "long.wav").c_str(), tooLong));
    EXPECT_TRUE(ReadWav(folder / "long.wav").samples.empty());

    CAudioData mono;
    Build(mono, 44100, 1, 4);
    // The folder "missing" was not created, so the file cannot be opened.
    EXPECT_FALSE(WriteAudioDataToWav((folder / "missing/x.wav").c_str(), mono));
    mono.m_sampleRate = -1.0;
    EXPECT_FALSE(WriteAudioDataToWav((folder / "negative.wav").c_str(), mono));
}

TEST(WriteAudioDataToWav, AShortStreamIsPaddedWithZeros)
{
    CScopedTempDirectory folder;
    CAudioData data;
    Build(data, 8000, 1, 2);
    std::fill_n(data.GetStreams().GetItem(0).GetWriteBuffer(), 2, 1.0f);
    // The holder now claims 3 frames while its stream has 2, so the third frame has to come out as
    // zero.
    data.m_length = 3;
    const std::string path = folder / "short.wav";
    EXPECT_TRUE(WriteAudioDataToWav(path.c_str(), data));
    EXPECT_EQ(ReadWav(path).samples, (std::vector<float>{1.0f, 1.0f, 0.0f}));
}

} // namespace
} // namespace Orrin::Audio
