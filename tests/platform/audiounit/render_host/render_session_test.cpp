/*
 * Runs the render host from its options to its files: a WAV goes through a test component that
 * applies a gain and echoes MIDI, and the tests look at the exit status, the two text streams and
 * what was written. The fixture prepares a folder, an input and default options; a test changes
 * the options, calls Run and reads the results. Two plain tests check the tail length and the
 * channel count text without a render. The tests need the built test component, whose bundle path
 * comes in as a macro.
 */
#include "platform/audiounit/render_host/render_session.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/audiounit/audio_component.h"
#include "platform/audiounit/render_host/wav_file.h"
#include "tests/core/scoped_environment_variable.h"
#include "tests/core/scoped_temp_directory.h"

namespace {

// A 16-bit PCM WAV file as a header may describe it: any rate, and a data
// chunk that announces `promised` frames whatever follows it.
std::string MakeWav(uint32_t rate, uint16_t channels, uint32_t promised, const std::vector<int16_t>& samples)
{
    std::string bytes;
    // Writes the lowest `size` bytes, least significant first, as WAV wants them: 44100 in four
    // bytes is 44 AC 00 00 in hex.
    auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    const uint32_t blockAlign = channels * 2u;
    bytes += "RIFF";
    // The RIFF size leaves out its own eight bytes: 4 for "WAVE", 24 for the format chunk and 8
    // for the data chunk's header make 36, then the data.
    put(36 + promised * blockAlign, 4);
    bytes += "WAVEfmt ";
    put(16, 4);
    put(1, 2); // PCM
    put(channels, 2);
    put(rate, 4);
    // The byte rate still fits 32 bits for the highest rate used here: 2000000000 Hz with one
    // 16-bit channel gives 4000000000.
    put(rate * blockAlign, 4);
    put(blockAlign, 2);
    put(16, 2);
    bytes += "data";
    // The size comes from `promised`, not from the samples given, which is how a test makes a file
    // that is cut short.
    put(promised * blockAlign, 4);
    for (int16_t sample : samples)
        put(static_cast<uint16_t>(sample), 2);
    return bytes;
}

using StandIn::RenderHost::DescribeChannelCounts;
using StandIn::RenderHost::GetTailFrames;
using StandIn::RenderHost::ReadWav;
using StandIn::RenderHost::RenderOptions;
using StandIn::RenderHost::RunRender;
using StandIn::RenderHost::WavAudio;
using StandIn::RenderHost::WriteWav;
using namespace std::chrono_literals;

// Each test starts with its own folder, a stereo input of 1000 frames and options that already
// render. Tests that need another file or setting replace just that option before they call Run.
class RenderSessionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A ramp up on the left and down on the right, so that a frame that
        // lands in the wrong place or channel shows.
        WavAudio input;
        input.sampleRate = 44100;
        input.channels.assign(2, std::vector<float>(kFrames));
        for (size_t i = 0; i < kFrames; ++i)
        {
            // At frame 500 the left holds 0.5 and the right -0.5. No two frames of a channel are
            // equal, so a shift by a single frame is seen.
            input.channels[0][i] = static_cast<float>(i) / kFrames;
            input.channels[1][i] = -static_cast<float>(i) / kFrames;
        }
        std::string error;
        ASSERT_TRUE(WriteWav(folder / "in.wav", input, error)) << error;
        options.module = ORRIN_TEST_COMPONENT;
        options.input = folder / "in.wav";
        options.output = folder / "out.wav";
    }

    int Run()
    {
        // Both streams are emptied first, so a test that runs several times sees only the text of
        // its latest run.
        report.str({});
        errors.str({});
        return RunRender(options, report, errors, {0ms, 1000ms});
    }

    std::string ReadText(const std::string& path)
    {
        std::ifstream file(path);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

    static constexpr size_t kFrames = 1000;
    // Declared ahead of `home`, whose initializer builds a path from it: members are constructed
    // in the order of their declaration.
    Orrin::Testing::CScopedTempDirectory folder;
    // Without a log folder the host looks below the user's documents.
    Orrin::Testing::CScopedEnvironmentVariable home{"HOME", (folder / "home").c_str()};
    RenderOptions options;
    std::ostringstream report;
    std::ostringstream errors;
};

TEST_F(RenderSessionTest, TheGainIsAppliedToEveryFrameWhateverTheBuffersBlocksAndEntry)
{
    // The block sizes cut 1000 frames in different ways: 300 leaves a last block of 100, 999
    // leaves one of a single frame, 1 makes a thousand blocks and 4096 is larger than the whole
    // file.
    const struct
    {
        bool unitBuffers;
        bool componentEntry;
        OSType type;
        UInt32 block;
    } cases[] = {
        {false, false, kAudioUnitType_Effect, 512},     {true, false, kAudioUnitType_Effect, 300},
        {false, true, kAudioUnitType_MusicEffect, 1},   {true, true, kAudioUnitType_Effect, 999},
        {false, false, kAudioUnitType_Effect, 4096},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("block " + std::to_string(c.block) + (c.unitBuffers ? ", unit buffers" : "") +
                     (c.componentEntry ? ", component entry" : ""));
        options.unitBuffers = c.unitBuffers;
        options.componentEntry = c.componentEntry;
        options.type = c.type;
        options.blockSize = c.block;
        // Parameter 0 is the gain of the test unit, so each sample has to come out halved.
        options.parameters = {{0, 0.5f}};
        ASSERT_EQ(Run(), 0) << errors.str();

        WavAudio output;
        std::string error;
        ASSERT_TRUE(ReadWav(options.output, output, error)) << error;
        EXPECT_EQ(output.sampleRate, 44100);
        ASSERT_EQ(output.channels.size(), 2u);
        // The length must match exactly: a short last block may neither be dropped nor padded to
        // the full block size.
        ASSERT_EQ(output.GetFrames(), kFrames);
        for (size_t i = 0; i < kFrames; ++i)
        {
            // ASSERT_FLOAT_EQ allows four units in the last place, so a ramp rounded to 16-bit
            // steps on the way would fail.
            ASSERT_FLOAT_EQ(output.channels[0][i], 0.5f * static_cast<float>(i) / kFrames) << i;
            ASSERT_FLOAT_EQ(output.channels[1][i], -0.5f * static_cast<float>(i) / kFrames) << i;
        }
        EXPECT_NE(report.str().find("Rendered 1000 frames of 2 channels at 44100 Hz"), std::string::npos)
            << report.str();
        EXPECT_NE(report.str().find("Latency: 0 s (0 samples)\nTail: 0 s\n"), std::string::npos) << report.str();
    }
}

TEST_F(RenderSessionTest, MIDIReachesTheUnitAtItsFramesAndItsOutputIsWrittenAsText)
{
    // The events are out of order on purpose, and frame 1000 is one past the last frame of the
    // input, 999.
    std::ofstream(folder / "in.txt") << "999 0x80 60 0\n300 0x90 60 100\n0 0xB0 7 64\n1000 0x90 1 1\n";
    options.type = MakeFourCharCode("aumf");
    // With blocks of 256, frame 300 is offset 44 of the second block and frame 999 offset 231 of
    // the fourth. The output must give the frame within the render, so an offset that lacked its
    // block's start would show.
    options.blockSize = 256;
    options.midiIn = folder / "in.txt";
    options.midiOut = folder / "out.txt";
    ASSERT_EQ(Run(), 0) << errors.str();
    // The gain unit echoes each event at the frame it received it on.
    EXPECT_EQ(ReadText(options.midiOut), "0 176 7 64\n300 144 60 100\n999 128 60 0\n");
    EXPECT_NE(report.str().find("MIDI output events: 3"), std::string::npos);
    // An event beyond the end is left out and reported, but the run still exits with 0.
    EXPECT_NE(errors.str().find("1 MIDI events lie beyond the render"), std::string::npos) << errors.str();
}

TEST_F(RenderSessionTest, ARefusedOpenExitsWithTheModulesMessage)
{
    // The same module in a bundle that makes it refuse.
    const std::string bundle = folder.MakeDirectory("Refusing.component");
    // The layout is made by hand: the binary goes below MacOS, and the file `refuse` below
    // Resources is what sets this bundle apart from the working one.
    folder.MakeDirectory("Refusing.component/Contents/MacOS");
    folder.MakeDirectory("Refusing.component/Contents/Resources");
    folder.WriteFile("Refusing.component/Contents/Resources/refuse", "");
    // The binary is renamed from TestGain to Refusing, after its new bundle, which has no property
    // list that could name another executable.
    std::filesystem::copy_file(std::string(ORRIN_TEST_COMPONENT) + "/Contents/MacOS/TestGain",
                               bundle + "/Contents/MacOS/Refusing");
    options.module = bundle;
    // Both ways of opening the unit must end in the same exit status and the same messages.
    for (bool componentEntry : {false, true})
    {
        options.componentEntry = componentEntry;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 1);
        // The module writes to the process's stderr and the host to the stream it was given, so
        // the two messages are captured and compared separately.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The test unit refuses to open.\n");
        EXPECT_EQ(errors.str(), "No instance of 'aufx' opened (status -1).\n");
        EXPECT_FALSE(std::filesystem::exists(options.output));
    }
}

TEST_F(RenderSessionTest, AnEditorSnapshotOfAUnitWithoutEditorFails)
{
    options.editorSnapshot = folder / "face.png";
    EXPECT_EQ(Run(), 1);
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // leaves the status number open.
    EXPECT_EQ(errors.str().rfind("The plug-in names no editor view (status ", 0), 0u) << errors.str();
    EXPECT_FALSE(std::filesystem::exists(options.editorSnapshot));
}

TEST_F(RenderSessionTest, MissingFilesAndBadMIDIFailBeforeAnythingIsWritten)
{
    // Each case spoils one file and keeps the rest usable, so the message can come only from that
    // file. In the last one "0 1 2" has three fields where an event needs four.
    const struct
    {
        std::string module;
        std::string input;
        std::string midi;
        const char* message;
    } cases[] = {
        {folder / "none.component", options.input, "", "Cannot load"},
        {ORRIN_TEST_COMPONENT, folder / "none.wav", "", "Cannot read"},
        {ORRIN_TEST_COMPONENT, options.input, folder / "none.txt", "Cannot read"},
        {ORRIN_TEST_COMPONENT, options.input, folder.WriteFile("bad.txt", "0 1 2\n"), "MIDI line 1"},
    };
    for (const auto& c : cases)
    {
        // All three options are set on each pass, so the bad file of one case does not carry over
        // into the next.
        options.module = c.module;
        options.input = c.input;
        options.midiIn = c.midi;
        EXPECT_EQ(Run(), 1) << c.message;
        EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
        EXPECT_FALSE(std::filesystem::exists(options.output));
    }
}

// Rates from a header are refused outside what the host renders, before
// anything is rendered: a tail in seconds at 2 GHz was billions of frames.
TEST_F(RenderSessionTest, SampleRatesOutsideTheHostsRangeAreRefusedNamingTheRate)
{
    // Both ends of the range are included: 8000 and 768000 render, while 7999 and 768001, one step
    // outside, do not.
    const struct
    {
        uint32_t rate;
        bool renders;
    } cases[] = {
        {2000000000, false}, {7999, false}, {768001, false}, {8000, true}, {768000, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rate);
        // Removed before each run, so that the file's existence tells about this rate and not
        // about an earlier one.
        std::filesystem::remove(options.output);
        options.input = folder.WriteFile("rate.wav", MakeWav(c.rate, 1, 4, {100, 200, 300, 400}));
        EXPECT_EQ(Run(), c.renders ? 0 : 1) << errors.str();
        EXPECT_EQ(std::filesystem::exists(options.output), c.renders);
        const std::string refusal = "\"" + options.input + "\" has a sample rate of " + std::to_string(c.rate) +
                                    " Hz; the render host takes 8000 Hz to 768000 Hz.\n";
        EXPECT_EQ(errors.str(), c.renders ? "" : refusal);
    }
}

// An output that names the input, however spelled, is refused before
// anything is read or written; one channel is "1 channel".
TEST_F(RenderSessionTest, TheInputIsNeverItsOwnOutputAndOneChannelIsSingular)
{
    const std::string input = folder.WriteFile("mono.wav", MakeWav(8000, 1, 4, {100, 200, 300, 400}));
    // Taken before any run. A 44-byte header and four 16-bit samples make 52 bytes, and a render
    // written over the input would most likely change that.
    const auto size = std::filesystem::file_size(input);
    options.input = input;
    // The three spellings lead to the same file, so comparing the strings alone would catch only
    // the first.
    for (const std::string& output : {input, folder / "./mono.wav", folder / "sub/../mono.wav"})
    {
        SCOPED_TRACE(output);
        // The path through "sub/.." can be resolved by the file system only if that folder exists.
        folder.MakeDirectory("sub");
        options.output = output;
        EXPECT_EQ(Run(), 1);
        // The message repeats the output as the user spelled it, not its resolved form.
        EXPECT_EQ(errors.str(), "The output \"" + output + "\" is the input file: name another output.\n");
        EXPECT_EQ(std::filesystem::file_size(input), size);
        EXPECT_EQ(report.str(), "");
    }
    // The same input renders once the output has a name of its own, so it was the name that was
    // refused.
    options.output = folder / "out.wav";
    ASSERT_EQ(Run(), 0) << errors.str();
    EXPECT_NE(report.str().find("Rendered 4 frames of 1 channel at 8000 Hz"), std::string::npos) << report.str();
}

// The editor's picture and the MIDI output replace neither a file read nor
// another file written: refused before anything is read or written.
TEST_F(RenderSessionTest, NoFileWrittenNamesAFileReadOrAnotherWritten)
{
    // Takes the place of the fixture's ramp, so that the size expected below can be worked out
    // from the same MakeWav call.
    const std::string input = folder.WriteFile("in.wav", MakeWav(8000, 1, 4, {100, 200, 300, 400}));
    const std::string midiIn = folder.WriteFile("in.txt", "0 0x90 60 100\n");
    const std::string output = folder / "out.wav";
    // Each case makes one pair of names collide. In the last one both written files share a name,
    // and the refusal falls on the MIDI output, which is compared with the snapshot.
    const struct
    {
        std::string snapshot;
        std::string midiOut;
        std::string refusal;
    } cases[] = {
        {input, "", "The editor snapshot \"" + input + "\" is the input file: name another editor snapshot."},
        {folder / "sub/../out.wav", "",
         "The editor snapshot \"" + (folder / "sub/../out.wav") + "\" is the output file: name another editor snapshot."},
        {"", midiIn, "The MIDI output \"" + midiIn + "\" is the MIDI input file: name another MIDI output."},
        {"", output, "The MIDI output \"" + output + "\" is the output file: name another MIDI output."},
        {folder / "both.png", folder / "both.png",
         "The MIDI output \"" + (folder / "both.png") + "\" is the editor snapshot file: name another MIDI output."},
    };
    folder.MakeDirectory("sub");
    options.input = input;
    options.output = output;
    options.midiIn = midiIn;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.refusal);
        errors.str("");
        options.editorSnapshot = c.snapshot;
        options.midiOut = c.midiOut;
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(errors.str(), c.refusal + "\n");
        EXPECT_EQ(report.str(), "");
        // The output's own name is fine in these cases, yet it must not appear: one bad name stops
        // the whole run.
        EXPECT_FALSE(std::filesystem::exists(output));
        EXPECT_EQ(std::filesystem::file_size(input), MakeWav(8000, 1, 4, {100, 200, 300, 400}).size());
    }
}

// A parameter the unit does not have is named with those it has, not a status.
TEST_F(RenderSessionTest, AParameterTheUnitLacksIsNamedWithThoseItHas)
{
    // Parameter 0 exists and 7 does not. One unknown ID is enough to fail the run, and the message
    // names only that one.
    options.parameters = {{0, 0.5f}, {7, 0.5f}};
    EXPECT_EQ(Run(), 1);
    EXPECT_EQ(errors.str(), "The plug-in has no parameter 7; its one parameter is 0.\n");
    // The report is still written on this failure and says that nothing was rendered.
    EXPECT_NE(report.str().find("Rendered nothing"), std::string::npos) << report.str();
}

TEST_F(RenderSessionTest, AWavCutShortRendersWhatItHoldsAndSaysWhatIsMissing)
{
    // 600 stereo frames are 1200 interleaved samples. The largest value, 1199 * 16 = 19184, still
    // fits 16 bits.
    std::vector<int16_t> samples;
    for (int16_t i = 0; i < 600 * 2; ++i)
        samples.push_back(static_cast<int16_t>(i * 16));
    options.input = folder.WriteFile("short.wav", MakeWav(44100, 2, 1000, samples));
    // A gain of 1 passes the samples through unchanged, so the output can be compared with the
    // file's own values.
    options.parameters = {{0, 1.0f}};
    // A short file is a warning and not a failure: the exit status is 0 although the error stream
    // has text.
    ASSERT_EQ(Run(), 0) << errors.str();
    EXPECT_EQ(errors.str(), "\"" + options.input +
                                "\" is cut short: its header promises 1000 frames, 600 were read; rendering those.\n");
    WavAudio output;
    std::string error;
    ASSERT_TRUE(ReadWav(options.output, output, error)) << error;
    ASSERT_EQ(output.GetFrames(), 600u);
    // The right sample of frame 599 has index 599 * 2 + 1 = 1199 in the file, so it is the last
    // one there. 16-bit values are scaled by 32768.
    EXPECT_FLOAT_EQ(output.channels[1][599], 1199 * 16 / 32768.0f);

    // A whole file says nothing.
    options.input = folder.WriteFile("whole.wav", MakeWav(44100, 2, 600, samples));
    ASSERT_EQ(Run(), 0);
    EXPECT_EQ(errors.str(), "");
}

TEST(RenderTail, TheTailIsBoundedInFramesWhateverTheRate)
{
    // The tail is seconds times rate, capped by the limit: 5.5 s at 44100 Hz is 242550 frames,
    // while at 768000 Hz it would be 4224000 and is cut to 480000. Zero, negative and NaN lengths
    // give no tail, infinity gives the limit, and a limit of 0 wins even over a tail that exists.
    const struct
    {
        double seconds;
        double rate;
        uint64_t limit;
        uint64_t frames;
    } cases[] = {
        {5.5, 44100, 480000, 242550},
        {5.5, 768000, 480000, 480000},
        {5.5, 2e9, 480000, 480000},
        {1e300, 44100, 480000, 480000},
        {0.5, 44100, 0, 0},
        {0, 44100, 480000, 0},
        {-1, 44100, 480000, 0},
        {std::numeric_limits<double>::quiet_NaN(), 44100, 480000, 0},
        {std::numeric_limits<double>::infinity(), 44100, 480000, 480000},
        {1e-9, 44100, 480000, 1}, // a tail that exists gets at least a frame
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetTailFrames(c.seconds, c.rate, c.limit), c.frames) << c.seconds << " s at " << c.rate << " Hz";
}

TEST_F(RenderSessionTest, TheScriptLogAndItsLastLineAreReported)
{
    folder.MakeDirectory("home/Documents/Maker/Product/Logs");
    // The log lies several folders below the one given in the options, so the host has to search
    // downwards for it.
    folder.WriteFile("home/Documents/Maker/Product/Logs/dsplog-12.txt",
                     "Loading script file: /x/default.cxx\nScript successfully loaded\n");
    options.scriptLogs = folder / "home";
    ASSERT_EQ(Run(), 0) << errors.str();
    // The status repeats the log's last line, and the log itself follows in full.
    EXPECT_NE(report.str().find("Status: Script successfully loaded\nScript log ("), std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("):\nLoading script file: /x/default.cxx\nScript successfully loaded\n"),
              std::string::npos);

    // A folder without a log is reported in the status and does not fail the run.
    options.scriptLogs = folder / "nowhere";
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(report.str().find("Status: no script log below"), std::string::npos);

    // A script that failed: the render is written, and the exit says so.
    folder.WriteFile("home/Documents/Maker/Product/Logs/dsplog-12.txt",
                     "Script successfully loaded\nError: the script's initialize() did not return within 10 s: aborted\n");
    options.scriptLogs = folder / "home";
    // The earlier runs left an output behind; without this the check below would pass even if the
    // failed script's run wrote nothing.
    std::filesystem::remove(options.output);
    // The line saying that the script loaded does not save the run, because an error follows it in
    // the log.
    EXPECT_EQ(Run(), StandIn::RenderHost::kScriptFailedExit) << errors.str();
    EXPECT_TRUE(std::filesystem::exists(options.output));
}

// The status and log printed are the unit's own: a unit that names no log
// has none, however fresh a log another run left below the user's documents.
TEST_F(RenderSessionTest, AnotherRunsLogBelowTheUsersDocumentsIsNeverTaken)
{
    // HOME points at the fixture's folder, so this log lies just where the user's documents would
    // be, and no log folder is set in the options.
    folder.MakeDirectory("home/Documents/Maker/Product/Logs");
    folder.WriteFile("home/Documents/Maker/Product/Logs/dsplog-7.txt",
                     "No matching symbol 'exp'\nError: failed to initialize script\n");
    // The stray log ends in an error. An exit status of 0 shows that it was not taken for this
    // unit's.
    EXPECT_EQ(Run(), 0) << errors.str();
    EXPECT_NE(report.str().find("Status: the unit names no script log\n"), std::string::npos) << report.str();
    EXPECT_EQ(report.str().find("Script log ("), std::string::npos) << report.str();
}

// A picture that fails keeps the report, the status, the log and the other
// files; the script's failure outranks the picture's in the exit status.
TEST_F(RenderSessionTest, AFailedPictureKeepsTheReportTheScriptLogAndTheFiles)
{
    options.editorSnapshot = folder / "face.png";
    options.midiOut = folder / "midi.txt";
    options.type = MakeFourCharCode("aumf");
    // The picture fails in both runs and only the log differs: the first gives the general failure
    // status, the second the script's.
    for (const char* last : {"Script successfully loaded\n", "Error: failed to initialize script\n"})
    {
        SCOPED_TRACE(last);
        // Both files are removed before each run, so finding them afterwards proves that this run
        // wrote them in spite of the failed picture.
        std::filesystem::remove(options.output);
        std::filesystem::remove(options.midiOut);
        folder.MakeDirectory("home/Documents/Logs");
        folder.WriteFile("home/Documents/Logs/dsplog-1.txt", last);
        options.scriptLogs = folder / "home/Documents";
        // The first letter tells the two log lines apart: "Error" or "Script".
        const bool failed = last[0] == 'E';
        EXPECT_EQ(Run(), failed ? StandIn::RenderHost::kScriptFailedExit : StandIn::RenderHost::kFailedExit);
        EXPECT_NE(errors.str().find("The plug-in names no editor view"), std::string::npos) << errors.str();
        EXPECT_NE(report.str().find("Rendered 1000 frames of 2 channels"), std::string::npos) << report.str();
        EXPECT_NE(report.str().find("Status: " + std::string(last)), std::string::npos) << report.str();
        EXPECT_TRUE(std::filesystem::exists(options.output));
        EXPECT_TRUE(std::filesystem::exists(options.midiOut));
    }
}

// However the module file is named, it is made absolute first: a bare name
// is not searched on the library path. A module outside a bundle is refused
// saying where a package lives.
TEST_F(RenderSessionTest, TheModuleIsFoundFromAnyRelativeNameAndMustLieInABundle)
{
    const std::string bundle = ORRIN_TEST_COMPONENT;
    // Each pair is a working folder and a module name relative to it. They all lead to the same
    // bundle, some by way of the binary and some by the bundle folder; "." is the bundle itself.
    const struct
    {
        std::string folder;
        std::string module;
    } cases[] = {
        {bundle + "/Contents/MacOS", "TestGain"},
        {bundle + "/Contents/MacOS", "./TestGain"},
        {bundle + "/Contents", "MacOS/TestGain"},
        {bundle, "."},
        {bundle + "/..", "TestGain.component"},
    };
    char previous[PATH_MAX];
    // The working folder belongs to the whole process, so it is saved here and restored after the
    // loop for the tests that follow.
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    options.parameters = {{0, 0.5f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.module + " from " + c.folder);
        ASSERT_EQ(::chdir(c.folder.c_str()), 0);
        options.module = c.module;
        // The run as a whole must succeed, so the module has to load and take its parameter, not
        // merely be found.
        EXPECT_EQ(Run(), 0) << errors.str();
    }
    ASSERT_EQ(::chdir(previous), 0);

    options.module = folder / "TestGain";
    // This is the same binary that has just rendered from its bundle, so its location is the only
    // reason for the refusal.
    std::filesystem::copy_file(bundle + "/Contents/MacOS/TestGain", options.module);
    // Clears what the loop rendered, so that the last check speaks for the refused run alone.
    std::filesystem::remove(options.output);
    EXPECT_EQ(Run(), StandIn::RenderHost::kFailedExit);
    EXPECT_EQ(errors.str(), "\"" + options.module +
                                "\" is not inside a bundle: a plug-in module and its package live in one, as "
                                "<Name>.component/Contents/MacOS/<Name>; give the bundle or that file.\n");
    EXPECT_FALSE(std::filesystem::exists(options.output));
}

TEST(RenderChannels, TheCountsAUnitTakesAreListed)
{
    // Inputs come before outputs, and entries keep their order. A count of -1 is written as "any"
    // while 0 stays a number, so {0, 2} reads 0/2. An empty list gets a sentence of its own.
    const struct
    {
        std::vector<AUChannelInfo> counts;
        const char* text;
    } cases[] = {
        {{}, "it names no channel counts it takes"},
        {{{2, 2}}, "it takes (inputs/outputs) 2/2"},
        {{{1, 1}, {2, 2}, {-1, -1}, {0, 2}}, "it takes (inputs/outputs) 1/1, 2/2, any/any, 0/2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DescribeChannelCounts(c.counts), c.text);
}

} // namespace
