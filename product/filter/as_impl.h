// CASImpl: a DSP script given as script source. It owns a script engine
// wrapper, binds the host block's values to script globals, registers the
// DSP script types, compiles the file (".czz" files are deciphered first with
// the project's key text), wraps each callback the script defines in a
// one-line local script, and moves data between the host and the script's
// variables around each call.
//
// Created by the filter with its host block; Init and every later call,
// destruction included, happen on the filter's script thread. Blocks within
// the sizes reserved at Init (block length, 2048 MIDI events per queue, 512
// characters per string) allocate nothing.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "product/filter/dsp_script_impl.h"
#include "product/filter/dsp_script_types.h"
#include "product/filter/script_host_data.h"
#include "script/as_engine.h"

namespace PluginsFilters {

class CKorvaneFilterScriptTypes::CASImpl : public IDSPScriptImpl
{
public:
    // Length of the key text kept from the project.
    static constexpr int kKeyTextLength = 128;

    // `hostData` (not owned) outlives the implementation; up to 128
    // characters of `keyText` (may be null) are kept.
    CASImpl(ScriptHostData* hostData, const char* keyText);
    ~CASImpl() override;
    CASImpl(const CASImpl&) = delete;
    CASImpl& operator=(const CASImpl&) = delete;

    bool Init(const char* path, Orrin::Core::IMessageLog* log) override;
    bool RunsOnSingleThread() override { return true; }

    bool HasProcessBlock() override { return m_processBlockScript != nullptr; }
    bool HasProcessSample() override { return m_processSampleScript != nullptr; }
    bool HasComputeOutputData() override { return m_computeOutputDataScript != nullptr; }
    bool HasUpdateInputParameters() override { return m_updateInputParametersScript != nullptr; }
    bool HasUpdateInputParametersForBlock() override { return m_updateInputParametersForBlockScript != nullptr; }
    bool HasReset() override { return m_resetScript != nullptr; }
    bool HasGetTailSize() override { return m_getTailSizeScript != nullptr; }
    bool HasGetLatency() override { return m_getLatencyScript != nullptr; }
    bool HasWantSilence() override { return m_wantSilenceScript != nullptr; }

    int GetInputParametersCount() override;
    int GetInputStringsCount() override;
    int GetOutputParametersCount() override;
    int GetOutputStringsCount() override;

    bool HasOutputParameters() override { return m_outputParameters != nullptr; }
    bool GetOutputParameter(int index, double& value) override;
    bool HasOutputStrings() override { return m_outputStrings != nullptr; }
    bool GetOutputString(int index, const char*& text) override;
    bool GetOutputStringMaxLength(int index, int& length) override;

    bool Reset() override;
    bool UpdateInputs() override;
    bool UpdateInputParameters() override;
    bool UpdateInputParametersCount() override;
    bool GetTailSize(int& size) override;
    bool GetLatency(int& latency) override;
    bool WantSilence(bool& wantSilence) override;
    bool ComputeOutputData() override;
    bool UpdateInputParametersForBlock() override;
    bool ProcessBlock(const Orrin::Audio::DSP::FilterProcessData& data) override;
    bool ClearSampleBuffer() override;
    bool ProcessSample(const SampleFrame& frame) override;
    void AbortCalls() override;
    void SetBuildGate(IBuildGate* gate) override { m_buildGate = gate; }
    std::vector<std::string> GetSourceFiles() const override { return m_sourceFiles; }
    const char* GetLastInitCode() const override { return m_lastInitCode; }
    void Shutdown() override;

    // The samples of `channel` as the last block's script left them, before
    // their conversion for the host (null and 0 when there are none): the
    // benchmarks compare interpreted and compiled scripts on them.
    const double* GetBlockSamples(int channel, int& length) const;
    // The engine with everything registered for the script (null before
    // Init): what the script reference lists.
    AngelScript::asIScriptEngine* GetScriptEngine() const { return m_engine.GetScriptEngine(); }

private:
    class CDescriptions;
    struct CBlock;

    bool AddSource(const char* path);
    // Asks the build gate once; later calls pass.
    bool PassBuildGate();
    void ReportMistypedGlobals(AngelScript::asIScriptModule* module);
    bool CreateSampleBuffer();
    bool CreateBlock();
    Orrin::AngelScriptEngine::IASScript* CreateCallback(const char* declaration, const char* line, int resultTypeId);
    bool RunInitialize();
    void ReadDescriptions(bool moduleReady);
    // Scripts may assign the handle fields of the block record: before the
    // host reads through them, its own objects go back in.
    void RestoreBlockHandles();

    Orrin::AngelScriptEngine::IASScript* m_processBlockScript = nullptr;
    int32_t m_blockBufferLength = 0;
    AngelScript::CScriptArray* m_inputParameters = nullptr;
    AngelScript::CScriptArray* m_inputStrings = nullptr;
    AngelScript::CScriptArray* m_outputParameters = nullptr;
    AngelScript::CScriptArray* m_outputStrings = nullptr;
    AngelScript::CScriptArray* m_outputStringsMaxLengths = nullptr;
    std::unique_ptr<CBlock> m_block;
    Orrin::AngelScriptEngine::IASScript* m_processSampleScript = nullptr;
    AngelScript::CScriptArray* m_sampleBuffer = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_computeOutputDataScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_updateInputParametersScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_updateInputParametersForBlockScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_resetScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_getTailSizeScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_getLatencyScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_wantSilenceScript = nullptr;
    Orrin::AngelScriptEngine::IASScript* m_shutdownScript = nullptr;
    Orrin::AngelScriptEngine::CASEngine m_engine;
    // An abort may come from another thread before Init has made the engine,
    // which would clear it: Init passes it on once the engine is there.
    std::atomic<bool> m_abortRequested{false};
    std::atomic<bool> m_engineMade{false};
    ScriptHostData* m_hostData;
    Orrin::Core::IMessageLog* m_log = nullptr;
    // Not owned; asked by Init between the build and the script's own code.
    IBuildGate* m_buildGate = nullptr;
    bool m_gatePassed = false;
    char m_keyText[kKeyTextLength + 1];
    std::vector<std::string> m_sourceFiles;
    const char* m_lastInitCode = "initialize()";
};

} // namespace PluginsFilters
