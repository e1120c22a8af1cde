#include "platform/audiounit/render_host/render_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/audiounit/audio_component.h"
#include "platform/audiounit/render_host/wav_file.h"
#include "tests/core/scoped_temp_directory.h"

namespace {

using StandIn::RenderHost::ReadWav;
using StandIn::RenderHost::RenderOptions;
using StandIn::RenderHost::RunRender;
using StandIn::RenderHost::WavAudio;
using StandIn::RenderHost::WriteWav;
using namespace std::chrono_literals;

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
    Orrin::Testing::CScopedTempDirectory folder;
    RenderOptions options;
    std::ostringstream report;
    std::ostringstream errors;
};

TEST_F(RenderSessionTest, TheGainIsAppliedToEveryFrameWhateverTheBuffersBlocksAndEntry)
{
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
        options.parameters = {{0, 0.5f}};
        ASSERT_EQ(Run(), 0) << errors.str();

        WavAudio output;
        std::string error;
        ASSERT_TRUE(ReadWav(options.output, output, error)) << error;
        EXPECT_EQ(output.sampleRate, 44100);
        ASSERT_EQ(output.channels.size(), 2u);
        ASSERT_EQ(output.GetFrames(), kFrames);
        for (size_t i = 0; i < kFrames; ++i)
        {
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
    std::ofstream(folder / "in.txt") << "999 0x80 60 0\n300 0x90 60 100\n0 0xB0 7 64\n1000 0x90 1 1\n";
    options.type = MakeFourCharCode("aumf");
    options.blockSize = 256;
    options.midiIn = folder / "in.txt";
    options.midiOut = folder / "out.txt";
    ASSERT_EQ(Run(), 0) << errors.str();
    // The gain unit echoes each event at the frame it received it on.
    EXPECT_EQ(ReadText(options.midiOut), "0 176 7 64\n300 144 60 100\n999 128 60 0\n");
    EXPECT_NE(report.str().find("MIDI output events: 3"), std::string::npos);
    EXPECT_NE(errors.str().find("1 MIDI events lie beyond the render"), std::string::npos) << errors.str();
}

TEST_F(RenderSessionTest, ARefusedOpenExitsWithTheModulesMessage)
{
    // The same module in a bundle that makes it refuse.
    const std::string bundle = folder.MakeDirectory("Refusing.component");
    folder.MakeDirectory("Refusing.component/Contents/MacOS");
    folder.MakeDirectory("Refusing.component/Contents/Resources");
    folder.WriteFile("Refusing.component/Contents/Resources/refuse", "");
    std::filesystem::copy_file(std::string(ORRIN_TEST_COMPONENT) + "/Contents/MacOS/TestGain",
                               bundle + "/Contents/MacOS/Refusing");
    options.module = bundle;
    for (bool componentEntry : {false, true})
    {
        options.componentEntry = componentEntry;
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(Run(), 1);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "The test unit refuses to open.\n");
        EXPECT_EQ(errors.str(), "No instance of 'aufx' opened (status -1).\n");
        EXPECT_FALSE(std::filesystem::exists(options.output));
    }
}

TEST_F(RenderSessionTest, MissingFilesAndBadMIDIFailBeforeAnythingIsWritten)
{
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
        options.module = c.module;
        options.input = c.input;
        options.midiIn = c.midi;
        EXPECT_EQ(Run(), 1) << c.message;
        EXPECT_NE(errors.str().find(c.message), std::string::npos) << errors.str();
        EXPECT_FALSE(std::filesystem::exists(options.output));
    }
}

TEST_F(RenderSessionTest, TheScriptLogAndItsLastLineAreReported)
{
    folder.MakeDirectory("home/Documents/Maker/Product/Logs");
    folder.WriteFile("home/Documents/Maker/Product/Logs/dsplog-12.txt",
                     "Loading script file: /x/default.cxx\nScript successfully loaded\n");
    options.scriptLogs = folder / "home";
    ASSERT_EQ(Run(), 0) << errors.str();
    EXPECT_NE(report.str().find("Status: Script successfully loaded\nScript log ("), std::string::npos)
        << report.str();
    EXPECT_NE(report.str().find("):\nLoading script file: /x/default.cxx\nScript successfully loaded\n"),
              std::string::npos);

    options.scriptLogs = folder / "nowhere";
    ASSERT_EQ(Run(), 0);
    EXPECT_NE(report.str().find("Status: no script log below"), std::string::npos);
}

} // namespace
