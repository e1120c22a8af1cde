#include <gtest/gtest.h>

#include "script/as_engine.h"
#include "script/jit/jit_compiler.h"
#include "script/jit/jit_installer.h"
#include "tests/shells/au/au_plug_test_support.h"

namespace {

using namespace OrrinExt::AUPlugin::Testing;

// The module installs the JIT as it loads; here the same call counts every
// exit of compiled code to the interpreter, which interpreted code never
// makes.
class AUPlugJITTest : public AUPlugTest
{
protected:
    void SetUp() override
    {
        jit::InstallJITCompiler(asCJITCompiler::kCountExits);
        asCJITCompiler::ResetExitsToVm();
    }
    void TearDown() override { Orrin::AngelScriptEngine::CASEngine::SetJITCompilerFactory(nullptr); }
};

TEST_F(AUPlugJITTest, ScriptsRenderCompiled)
{
    // The division by zero leaves compiled code for the interpreter, which
    // raises the exception the script catches: one counted exit per block.
    const char* const script = R"(
void processBlock(BlockData& data)
{
    for (uint c = 0; c < audioInputsCount; c++)
        for (uint i = 0; i < data.samplesToProcess; i++)
            data.samples[c][i] *= 0.5;
    try
    {
        int zero = int(data.samplesToProcess) - int(data.samplesToProcess);
        data.samples[0][0] += 1 / zero;
    }
    catch
    {
    }
})";
    Configure({WithoutBuses(2, 2)});
    ASSERT_EQ(Open(kAudioUnitType_Effect, script), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Input, 0, 44100, 2, false), noErr);
    ASSERT_EQ(host.SetFormat(kAudioUnitScope_Output, 0, 44100, 2, false), noErr);
    ASSERT_EQ(host.SetMaximumFramesPerSlice(64), noErr);
    ASSERT_EQ(host.Initialize(), noErr);
    ASSERT_EQ(host.SetInput(0, {std::vector<Float32>(256, 0.5f), std::vector<Float32>(256, -0.5f)}), noErr);
    for (UInt32 block = 0; block < 4; ++block)
        ASSERT_EQ(host.Render(64, block * 64.0), noErr);

    EXPECT_EQ(host.GetOutput()[0], std::vector<Float32>(64, 0.25f));
    EXPECT_EQ(host.GetOutput()[1], std::vector<Float32>(64, -0.25f));
    EXPECT_GE(asCJITCompiler::ExitsToVm(), 4u);
}

} // namespace
