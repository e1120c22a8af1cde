/*
 * Checks how a command line becomes render options, which ones are refused and with what message,
 * and that the usage text covers the options. The cases pass argument lists straight to the
 * parser, which fills an options struct and, on failure, an error string. A fresh struct is used
 * for each parse, so values left from an earlier one cannot satisfy a check.
 */
#include "platform/audiounit/render_host/render_options.h"

#include <gtest/gtest.h>

#include <regex>

namespace {

using StandIn::RenderHost::GetRenderUsage;
using StandIn::RenderHost::ParseRenderOptions;
using StandIn::RenderHost::RenderOptions;

TEST(RenderOptionsTest, DefaultsAndEveryOption)
{
    RenderOptions options;
    std::string error;
    // Three bare words are the least a render needs: module, input and output, in that order. The
    // other fields then show their defaults.
    ASSERT_TRUE(ParseRenderOptions({"m.component", "in.wav", "out.wav"}, options, error)) << error;
    EXPECT_EQ(options.module, "m.component");
    EXPECT_EQ(options.type, MakeFourCharCode("aufx"));
    EXPECT_EQ(options.blockSize, 512u);
    EXPECT_FALSE(options.unitBuffers);
    EXPECT_FALSE(options.componentEntry);
    EXPECT_EQ(options.tempo, 120.0);
    EXPECT_EQ(options.tailLimit, 480000u);
    EXPECT_FALSE(options.help);

    RenderOptions all;
    // The bare words are scattered among the options to show that only their order among
    // themselves counts: "m", "in" and "out" still land in module, input and output.
    ASSERT_TRUE(ParseRenderOptions({"--type", "aumi", "m", "--subtype", "gain", "--manufacturer", "Test", "in",
                                    "--component-entry", "--block", "64", "--unit-buffers", "--param", "8=0.25",
                                    "--param", "0=1", "--tempo", "90.5", "--midi-in", "a.txt", "--midi-out",
                                    "b.txt", "--tail-limit", "0", "--script-logs", "logs", "out", "--editor-snapshot", "face.png"},
                                   all, error))
        << error;
    EXPECT_EQ(all.type, MakeFourCharCode("aumi"));
    EXPECT_EQ(all.subtype, MakeFourCharCode("gain"));
    EXPECT_EQ(all.manufacturer, MakeFourCharCode("Test"));
    EXPECT_EQ(all.input, "in");
    EXPECT_EQ(all.output, "out");
    EXPECT_TRUE(all.componentEntry);
    EXPECT_EQ(all.blockSize, 64u);
    EXPECT_TRUE(all.unitBuffers);
    // Parameters keep the order of the command line and are not sorted by ID, so 8 stays ahead of
    // 0.
    EXPECT_EQ(all.parameters, (std::vector<std::pair<UInt32, Float32>>{{8, 0.25f}, {0, 1.0f}}));
    EXPECT_EQ(all.tempo, 90.5);
    EXPECT_EQ(all.midiIn, "a.txt");
    EXPECT_EQ(all.midiOut, "b.txt");
    // Zero is a valid tail limit, though a block size of zero is refused below.
    EXPECT_EQ(all.tailLimit, 0u);
    EXPECT_EQ(all.scriptLogs, "logs");
    EXPECT_EQ(all.editorSnapshot, "face.png");
}

TEST(RenderOptionsTest, BadCommandLinesAreRefused)
{
    // Each list breaks one rule: the number of bare words, a missing value, trailing characters
    // after a number, a code longer than four characters, or a range. 4294967296 is 2 to the power
    // of 32, one more than a 32-bit count can hold.
    const std::vector<std::vector<std::string>> cases = {
        {"m", "in"},
        {"m", "in", "out", "extra"},
        {"m", "in", "out", "--block"},
        {"m", "in", "out", "--block", "0"},
        {"m", "in", "out", "--block", "12x"},
        {"m", "in", "out", "--type", "aufxx"},
        {"m", "in", "out", "--param", "8"},
        {"m", "in", "out", "--param", "8=1.5"}, // not normalized
        {"m", "in", "out", "--param", "-1=0.5"},
        {"m", "in", "out", "--param", "8=nan"},
        {"m", "in", "out", "--tempo", "0"},
        {"m", "in", "out", "--tail-limit", "-1"},
        {"m", "in", "out", "--tail-limit", "1.5"}, // frames
        {"m", "in", "out", "--tail-limit", "4294967296"},
        {"m", "in", "out", "--loud"},
    };
    for (const auto& arguments : cases)
    {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(arguments, options, error)) << arguments.back();
        EXPECT_FALSE(error.empty());
    }
}

// An unknown option is named as one wherever it stands, also last, where it
// was taken for a valued option lacking its value.
TEST(RenderOptionsTest, TheMessageSaysWhatIsWrongWithTheCommandLine)
{
    // The whole message is compared. A known option at the end lacks its value, while an unknown
    // one is reported as unknown with or without a word after it.
    const struct
    {
        std::vector<std::string> arguments;
        const char* message;
    } cases[] = {
        {{"m", "in", "out", "--bogus"}, "Unknown option --bogus."},
        {{"--bogus", "m", "in", "out"}, "Unknown option --bogus."},
        {{"m", "in", "out", "--loud", "1"}, "Unknown option --loud."},
        {{"m", "in", "out", "--block"}, "--block needs a value."},
        {{"m", "in", "out", "--editor-snapshot"}, "--editor-snapshot needs a value."},
    };
    for (const auto& c : cases)
    {
        RenderOptions options;
        std::string error;
        EXPECT_FALSE(ParseRenderOptions(c.arguments, options, error));
        EXPECT_EQ(error, c.message);
    }
}

TEST(RenderOptionsTest, HelpTakesNoValueAndNeedsNothingElse)
{
    // Help succeeds without the three bare words. In the last list it also wins over the unknown
    // option that follows it.
    const std::vector<std::vector<std::string>> cases = {
        {"--help"},
        {"m", "in", "out", "--help"},
        {"--block", "64", "--help"},
        {"--help", "--loud"},
    };
    for (const auto& arguments : cases)
    {
        RenderOptions options;
        std::string error;
        EXPECT_TRUE(ParseRenderOptions(arguments, options, error)) << error;
        EXPECT_TRUE(options.help);
        EXPECT_EQ(error, "");
    }
}

// Each option the parser takes has a line of its own in the usage: the
// option, its value, and what it does.
TEST(RenderOptionsTest, TheUsageDescribesEveryOption)
{
    const std::string usage = GetRenderUsage();
    // The pattern wants a line that starts with two spaces, then the option with its value, at
    // least two more spaces and a lower-case letter. An option mentioned only inside another one's
    // description therefore does not count.
    for (const char* option : {"--type CODE", "--subtype CODE", "--manufacturer CODE", "--component-entry",
                               "--block FRAMES", "--unit-buffers", "--param ID=VALUE", "--tempo BPM",
                               "--midi-in FILE", "--midi-out FILE", "--tail-limit FRAMES", "--script-logs FOLDER",
                               "--editor-snapshot FILE", "--help"})
        EXPECT_TRUE(std::regex_search(usage, std::regex("(^|\n)  " + std::string(option) + "  +[a-z]")))
            << option << " in:\n" << usage;
}

} // namespace
