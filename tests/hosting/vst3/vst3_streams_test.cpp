// The host's state streams: memory, a read-only window and a file.
#include "hosting/vst3/vst3_streams.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

using namespace OrrinVST3;
using Orrin::Audio::VST3Host::CVST3FileStream;
using Orrin::Audio::VST3Host::CVST3MemoryStream;
using Orrin::Audio::VST3Host::CVST3ReadOnlyStream;

// Asks for count bytes and trims the text to the number reported. A short read, or one at the end,
// must still answer kResultOk, so the end shows up as an empty string.
std::string Read(IBStream& stream, int32 count)
{
    std::string text(static_cast<size_t>(count), '\0');
    int32 read = -1;
    EXPECT_EQ(stream.read(text.data(), count, &read), kResultOk);
    text.resize(static_cast<size_t>(read));
    return text;
}

int64 Tell(IBStream& stream)
{
    int64 position = -1;
    EXPECT_EQ(stream.tell(&position), kResultOk);
    return position;
}

TEST(VST3StreamsTest, MemoryStreamReadsWritesAndSeeksInEveryMode)
{
    auto* stream = new CVST3MemoryStream;
    char hello[] = "hello";
    int32 written = 0;
    ASSERT_EQ(stream->write(hello, 5, &written), kResultOk);
    EXPECT_EQ(written, 5);
    EXPECT_EQ(Tell(*stream), 5);

    struct Case
    {
        int64 pos;
        int32 mode;
        tresult result;
        int64 position; // afterwards
    };
    // The cases run in order, each from where the last one left the stream. It holds 5 bytes and
    // starts at 5: set 1 gives 1, two further gives 3, and two before the end is 5 - 2 = 3.
    // Refused seeks, such as 3 - 4 = -1, leave the position at 3.
    const Case cases[] = {
        {1, IBStream::kIBSeekSet, kResultOk, 1},   {2, IBStream::kIBSeekCur, kResultOk, 3},
        {-2, IBStream::kIBSeekEnd, kResultOk, 3},  {-4, IBStream::kIBSeekCur, kResultFalse, 3},
        {-1, IBStream::kIBSeekSet, kResultFalse, 3}, {0, 7, kResultFalse, 3},
        {INT64_MAX, IBStream::kIBSeekCur, kResultFalse, 3},
        {CVST3MemoryStream::kMaxSize + 1, IBStream::kIBSeekSet, kResultFalse, 3},
        {8, IBStream::kIBSeekSet, kResultOk, 8},   {1, IBStream::kIBSeekSet, kResultOk, 1},
    };
    for (const Case& c : cases)
    {
        int64 result = -1;
        EXPECT_EQ(stream->seek(c.pos, c.mode, &result), c.result) << c.pos << " mode " << c.mode;
        EXPECT_EQ(Tell(*stream), c.position) << c.pos << " mode " << c.mode;
        // Only a seek that succeeded has to report the new position.
        if (c.result == kResultOk)
            EXPECT_EQ(result, c.position);
    }
    // The last case left the position at 1, so three bytes give "ell" and only "o" remains.
    EXPECT_EQ(Read(*stream, 3), "ell");
    EXPECT_EQ(Read(*stream, 10), "o");
    EXPECT_EQ(Read(*stream, 10), "");

    // Past the end: the gap is zeros.
    stream->seek(8, IBStream::kIBSeekSet, nullptr);
    char bang[] = "!";
    ASSERT_EQ(stream->write(bang, 1, nullptr), kResultOk);
    // The lengths are explicit because the bytes contain zeros, which would end a plain C string
    // after "hello".
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(stream->GetData()), 9), std::string("hello\0\0\0!", 9));

    int32 count = -1;
    EXPECT_EQ(stream->read(bang, -1, &count), kInvalidArgument);
    // The count was -1 before the call, so a refused read has to write 0 to it.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(stream->write(bang, -1, &count), kInvalidArgument);
    EXPECT_EQ(stream->read(nullptr, 1, &count), kInvalidArgument);
    EXPECT_TRUE(stream->RefusedAWrite());
    EXPECT_FALSE(stream->ReachedTheBound());
    // One byte fits below the bound, but two are asked for. The write is refused whole, and the
    // size stays 9 because seeking alone doesn't grow the stream.
    stream->seek(CVST3MemoryStream::kMaxSize - 1, IBStream::kIBSeekSet, nullptr);
    char two[2] = {};
    EXPECT_EQ(stream->write(two, 2, &count), kOutOfMemory);
    EXPECT_EQ(stream->GetSize(), 9);
    EXPECT_TRUE(stream->ReachedTheBound());
    // The bound of a VST 2 chunk.
    EXPECT_EQ(CVST3MemoryStream::kMaxSize, int64_t{256} << 20);

    void* asStream = nullptr;
    ASSERT_EQ(stream->queryInterface(IBStream::iid, &asStream), kResultOk);
    EXPECT_EQ(asStream, static_cast<IBStream*>(stream));
    // Gives back the reference that queryInterface added. The final release can only answer 0 if
    // both queries added exactly one.
    static_cast<IBStream*>(asStream)->release();
    void* unknown = nullptr;
    EXPECT_EQ(stream->queryInterface(FUnknown::iid, &unknown), kResultOk);
    static_cast<FUnknown*>(unknown)->release();
    EXPECT_EQ(stream->release(), 0u);
}

TEST(VST3StreamsTest, ReadOnlyWindowKeepsToItsBytesAndRefusesWrites)
{
    auto* source = new CVST3MemoryStream("0123456789", 10);
    // Five bytes from offset 2, so the window covers "23456" and its own positions run from 0 to
    // 5.
    auto* window = new CVST3ReadOnlyStream(source, 2, 5);
    source->release(); // the window keeps it
    EXPECT_EQ(Read(*window, 3), "234");
    EXPECT_EQ(Read(*window, 10), "56");
    EXPECT_EQ(Read(*window, 10), "");
    int64 position = -1;
    // Unlike the memory stream, the window clamps a seek past its end to the end, so 100 becomes
    // 5.
    EXPECT_EQ(window->seek(100, IBStream::kIBSeekSet, &position), kResultOk);
    EXPECT_EQ(position, 5);
    // Six before the end is 5 - 6 = -1, which is refused; one before it is 4, where "6" is the
    // last byte.
    EXPECT_EQ(window->seek(-6, IBStream::kIBSeekEnd, &position), kResultFalse);
    EXPECT_EQ(window->seek(-1, IBStream::kIBSeekEnd, &position), kResultOk);
    EXPECT_EQ(Read(*window, 4), "6");
    char x[] = "x";
    int32 written = -1;
    EXPECT_EQ(window->write(x, 1, &written), kNotImplemented);
    EXPECT_EQ(written, 0);
    window->release();

    // A window beyond its source, or at the edge of the positions, reads nothing.
    auto* other = new CVST3MemoryStream("abc", 3);
    // With INT64_MAX as both offset and length their sum can't be held in 64 bits, so the end of
    // the window can't come from plain addition.
    for (int64_t offset : {int64_t(10), INT64_MAX})
    {
        auto* beyond = new CVST3ReadOnlyStream(other, offset, INT64_MAX);
        EXPECT_EQ(Read(*beyond, 4), "");
        beyond->release();
    }
    other->release();
}

TEST(VST3StreamsTest, FileStreamWritesSeeksReadsAndCloses)
{
    // The process ID in the name keeps test processes running at the same time on separate files.
    const auto path = std::filesystem::temp_directory_path() / ("orrin_vst3_stream_" + std::to_string(::getpid()));
    // The mode allows reading back what was written, and empties a file left by an earlier run.
    FILE* file = std::fopen(path.c_str(), "w+b");
    ASSERT_NE(file, nullptr);
    auto* stream = new CVST3FileStream(file);
    char text[] = "abcdef";
    ASSERT_EQ(stream->write(text, 6, nullptr), kResultOk);
    EXPECT_EQ(stream->GetSize(), 6);
    EXPECT_EQ(Tell(*stream), 6);
    int64 position = -1;
    // C stdio needs a seek or a flush between writing and reading on the same file. Four before
    // the end is 6 - 4 = 2.
    EXPECT_EQ(stream->seek(-4, IBStream::kIBSeekEnd, &position), kResultOk);
    EXPECT_EQ(position, 2);
    EXPECT_EQ(Read(*stream, 10), "cdef");
    EXPECT_EQ(stream->seek(-7, IBStream::kIBSeekCur, &position), kResultFalse);
    // The test never calls fclose itself. After Close the stream object still lives and must
    // answer reads with kResultFalse and a count of 0.
    EXPECT_TRUE(stream->Close());
    int32 read = -1;
    EXPECT_EQ(stream->read(text, 1, &read), kResultFalse);
    EXPECT_EQ(read, 0);
    EXPECT_EQ(stream->release(), 0u);
    std::filesystem::remove(path);
}

} // namespace
