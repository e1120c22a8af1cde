/*
 * Provides an inert script implementation instead of a null pointer, so a caller can use the whole
 * interface without a special case. The object holds no state, and its answers do not depend on
 * whether Init was called.
 */
#include "product/filter/native_impl_factory.h"

namespace PluginsFilters {

namespace {

// Stands in for the native module implementation: loads nothing, runs nothing.
class CUnavailableNativeImpl : public CKorvaneFilterScriptTypes::IDSPScriptImpl
{
public:
    bool Init(const char*, Orrin::Core::IMessageLog*) override { return false; }
    bool RunsOnSingleThread() override { return false; }
    bool HasProcessBlock() override { return false; }
    bool HasProcessSample() override { return false; }
    bool HasComputeOutputData() override { return false; }
    bool HasUpdateInputParameters() override { return false; }
    bool HasUpdateInputParametersForBlock() override { return false; }
    bool HasReset() override { return false; }
    bool HasGetTailSize() override { return false; }
    bool HasGetLatency() override { return false; }
    bool HasWantSilence() override { return false; }
    // Zero counts agree with the getters below, which reject whatever index they are given.
    int GetInputParametersCount() override { return 0; }
    int GetInputStringsCount() override { return 0; }
    int GetOutputParametersCount() override { return 0; }
    int GetOutputStringsCount() override { return 0; }
    bool HasOutputParameters() override { return false; }
    bool GetOutputParameter(int, double&) override { return false; }
    bool HasOutputStrings() override { return false; }
    bool GetOutputString(int, const char*&) override { return false; }
    bool GetOutputStringMaxLength(int, int&) override { return false; }
    bool Reset() override { return true; }
    bool UpdateInputs() override { return true; }
    bool UpdateInputParameters() override { return true; }
    bool UpdateInputParametersCount() override { return true; }
    // True with the argument untouched leaves the caller's initial value in force, as CNativeImpl
    // does for a module without getTailSize.
    bool GetTailSize(int&) override { return true; }
    bool GetLatency(int&) override { return true; }
    bool WantSilence(bool&) override { return true; }
    bool ComputeOutputData() override { return true; }
    bool UpdateInputParametersForBlock() override { return true; }
    // Unlike the update calls, which succeed by doing nothing, processing answers false and writes
    // no output.
    bool ProcessBlock(const Orrin::Audio::DSP::FilterProcessData&) override { return false; }
    bool ClearSampleBuffer() override { return true; }
    bool ProcessSample(const SampleFrame&) override { return false; }
};

} // namespace

// The host block is neither read nor stored, so its contents and lifetime don't matter to the
// object returned.
CKorvaneFilterScriptTypes::IDSPScriptImpl* NewNativeScriptImpl(CKorvaneFilterScriptTypes::ScriptHostData*)
{
    return new CUnavailableNativeImpl();
}

} // namespace PluginsFilters
