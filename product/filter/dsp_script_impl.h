// IDSPScriptImpl: how the DSP script filter drives one loaded script, whether
// script source or a native module. The filter hands the implementation its
// host block at construction, calls Init once and from then on only the
// operations below.
//
// Every operation answers whether it succeeded. An operation whose callback
// the script does not define succeeds and leaves its output untouched.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "audio/dsp/filter.h"
#include "core/command.h"
#include "core/files/message_log.h"
#include "product/filter/korvane_filter_script_types.h"

namespace PluginsFilters {

// One sample frame of the filter's per-sample loop: the current sample of
// input channel c is inputs[c][inputPositions[c]]; the filter advances each
// position by its stride after each frame.
struct SampleFrame
{
    const float* const* inputs = nullptr;
    int32_t inputsCount = 0;
    const int32_t* inputStrides = nullptr;
    const int32_t* inputPositions = nullptr;
    float* const* outputs = nullptr;
    int32_t outputsCount = 0;
    const int32_t* outputStrides = nullptr;
    const int32_t* outputPositions = nullptr;
};

class CKorvaneFilterScriptTypes::IDSPScriptImpl
{
public:
    // Loads and prepares the script; true when it can run. `log` (not owned)
    // receives the script's messages for the implementation's lifetime.
    virtual bool Init(const char* path, Orrin::Core::IMessageLog* log) = 0;
    // True: every further call must come from the filter's script thread.
    virtual bool RunsOnSingleThread() = 0;

    virtual bool HasProcessBlock() = 0;
    virtual bool HasProcessSample() = 0;
    virtual bool HasComputeOutputData() = 0;
    virtual bool HasUpdateInputParameters() = 0;
    virtual bool HasUpdateInputParametersForBlock() = 0;
    virtual bool HasReset() = 0;
    virtual bool HasGetTailSize() = 0;
    virtual bool HasGetLatency() = 0;
    virtual bool HasWantSilence() = 0;

    // Lengths of the script's arrays; 0 without them.
    virtual int GetInputParametersCount() = 0;
    virtual int GetInputStringsCount() = 0;
    virtual int GetOutputParametersCount() = 0;
    virtual int GetOutputStringsCount() = 0;

    virtual bool HasOutputParameters() = 0;
    virtual bool GetOutputParameter(int index, double& value) = 0;
    virtual bool HasOutputStrings() = 0;
    // The text stays valid until the script next changes that string.
    virtual bool GetOutputString(int index, const char*& text) = 0;
    virtual bool GetOutputStringMaxLength(int index, int& length) = 0;

    virtual bool Reset() = 0;
    // The input strings and parameters into the script, then the parameter
    // and transport callbacks.
    virtual bool UpdateInputs() = 0;
    virtual bool UpdateInputParameters() = 0;
    virtual bool UpdateInputParametersCount() = 0;
    virtual bool GetTailSize(int& size) = 0;
    virtual bool GetLatency(int& latency) = 0;
    virtual bool WantSilence(bool& wantSilence) = 0;
    virtual bool ComputeOutputData() = 0;
    virtual bool UpdateInputParametersForBlock() = 0;
    // One block through processBlock.
    virtual bool ProcessBlock(const Orrin::Audio::DSP::FilterProcessData& data) = 0;
    virtual bool ClearSampleBuffer() = 0;
    // One frame through processSample.
    virtual bool ProcessSample(const SampleFrame& frame) = 0;

    // Any thread: the call in progress, and every later one, ends at once
    // and fails; the shutdown is skipped. For a close that finds a call that
    // does not return. Implementations that cannot stop their calls ignore it.
    virtual void AbortCalls() {}
    // Asked by Init on its own thread once the build has ended (built or
    // not), before Init runs any of the script's own code or writes to the
    // host block.
    class IBuildGate
    {
    public:
        // False when nobody waits for the load any more: Init then returns
        // false at once, and touches neither the host block nor its log.
        virtual bool OnBuilt() = 0;

    protected:
        ~IBuildGate() = default;
    };
    // Set before Init; `gate` is not owned. Implementations that cannot tell
    // the build from the script's own code never ask it.
    virtual void SetBuildGate(IBuildGate* gate) { (void)gate; }
    // After Init: the files the script was built from, the one Init was
    // given and those it includes; empty when the implementation cannot
    // tell.
    virtual std::vector<std::string> GetSourceFiles() const { return {}; }
    // After Init: the last of the script's own code that Init started, as
    // the log names what did not return ("initialize()").
    virtual const char* GetLastInitCode() const { return "initialize()"; }

    // Runs the script's shutdown, once: the destructor runs it when this did
    // not. Apart, so that a close can abort it while all is still there.
    virtual void Shutdown() {}
    // Runs the script's shutdown (unless Shutdown did), then releases the
    // script.
    virtual ~IDSPScriptImpl() = default;
};

} // namespace PluginsFilters
