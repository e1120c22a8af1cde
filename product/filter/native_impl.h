// CNativeImpl: a DSP script compiled to a native module, a dynamic library
// exporting the script's names as C symbols. Init copies the module to a
// fresh file in the temporary folder and loads the copy, writes the host's
// values into the module's variables, and binds its callbacks and arrays by
// name; the module is then called directly, with the native structures of
// dsp_native_types.h.
//
// Created by the filter with its host block, for ".bin", ".x86" and ".x64"
// files: `CNativeImpl impl(&hostData); impl.Init(path, log);`. Calls come on
// the caller's thread (blocks on the audio thread), one at a time; nothing is
// locked. Blocks within the sizes reserved at Init (block buffer length,
// 2048 MIDI events per queue) allocate nothing. The module runs in this
// process: a crash or hang inside it is not contained.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "product/filter/dsp_native_types.h"
#include "product/filter/dsp_script_impl.h"
#include "product/filter/script_host_data.h"

namespace PluginsFilters {

class CKorvaneFilterScriptTypes::CNativeImpl : public IDSPScriptImpl
{
public:
    // `hostData` (not owned) outlives the implementation.
    explicit CNativeImpl(ScriptHostData* hostData);
    // Runs the module's shutdown, unloads it and deletes the temporary copy.
    ~CNativeImpl() override;
    CNativeImpl(const CNativeImpl&) = delete;
    CNativeImpl& operator=(const CNativeImpl&) = delete;

    // Once. The module and its copy stay until destruction, also when Init
    // fails after the copy was made.
    bool Init(const char* path, Orrin::Core::IMessageLog* log) override;
    bool RunsOnSingleThread() override { return false; }

    bool HasProcessBlock() override { return m_processBlock != nullptr; }
    bool HasProcessSample() override { return m_processSample != nullptr; }
    bool HasComputeOutputData() override { return m_computeOutputData != nullptr; }
    bool HasUpdateInputParameters() override { return m_updateInputParameters != nullptr; }
    bool HasUpdateInputParametersForBlock() override { return m_updateInputParametersForBlock != nullptr; }
    bool HasReset() override { return m_reset != nullptr; }
    bool HasGetTailSize() override { return m_getTailSize != nullptr; }
    bool HasGetLatency() override { return m_getLatency != nullptr; }
    bool HasWantSilence() override { return m_wantSilence != nullptr; }

    int GetInputParametersCount() override;
    int GetInputStringsCount() override;
    int GetOutputParametersCount() override;
    int GetOutputStringsCount() override;

    bool HasOutputParameters() override { return m_outputParameters != nullptr; }
    // False for an index outside the module's array.
    bool GetOutputParameter(int index, double& value) override;
    bool HasOutputStrings() override { return m_outputStrings != nullptr; }
    // A null text of the module reads as empty.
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
    // Audio thread.
    bool ProcessBlock(const Orrin::Audio::DSP::FilterProcessData& data) override;
    bool ClearSampleBuffer() override;
    // Audio thread.
    bool ProcessSample(const SampleFrame& frame) override;

private:
    class CDescriptions;

    // A queue as the module sees it, followed by the host's storage, which
    // only the host's append function (the queue's pushEvent) fills.
    struct CQueue : DSPNative::MidiQueue
    {
        CQueue();
        // Empties the storage (keeping its room) and points the module's
        // fields at it again.
        void Clear();

        std::vector<DSPNative::MidiEvent> storage;
    };

    using VoidFunction = void (*)();
    using ProcessSampleFunction = void (*)(double* samples);
    using ProcessBlockFunction = void (*)(DSPNative::BlockData* data);
    using TransportFunction = void (*)(const DSPNative::TransportInfo* transport);
    using IntFunction = int32_t (*)();
    using BoolFunction = bool (*)();

    static void PushEvent(DSPNative::MidiQueue* queue, const DSPNative::MidiEvent* event);
    static void HostPrint(void* host, const char* text);

    void* FindSymbol(const char* name) const;
    // The text a variable of the module points to; null without the variable.
    const char* FindText(const char* name) const;
    void WriteHostGlobals();
    void BindCallbacks();
    void BindArrays();
    void ReadDescriptions();

    DSPNative::NativeArray<double>* m_inputParameters = nullptr;
    DSPNative::NativeArray<const char*>* m_inputStrings = nullptr;
    DSPNative::NativeArray<double>* m_outputParameters = nullptr;
    DSPNative::NativeArray<const char*>* m_outputStrings = nullptr;
    DSPNative::NativeArray<int32_t>* m_outputStringsMaxLengths = nullptr;
    int32_t m_blockBufferLength = 0;
    // The module's input string slots point into these.
    std::vector<std::string> m_inputStringStorage;
    std::vector<double> m_sampleBuffer;
    std::vector<double*> m_channelPointers;
    std::vector<std::vector<double>> m_channelBuffers;
    std::vector<double> m_beginParamValues;
    std::vector<double> m_endParamValues;
    CQueue m_inputQueue;
    CQueue m_outputQueue;
    ProcessSampleFunction m_processSample = nullptr;
    ProcessBlockFunction m_processBlock = nullptr;
    VoidFunction m_computeOutputData = nullptr;
    VoidFunction m_updateInputParameters = nullptr;
    TransportFunction m_updateInputParametersForBlock = nullptr;
    VoidFunction m_reset = nullptr;
    IntFunction m_getTailSize = nullptr;
    IntFunction m_getLatency = nullptr;
    BoolFunction m_wantSilence = nullptr;
    VoidFunction m_shutdown = nullptr;
    // Empty until Init makes the copy.
    std::string m_temporaryPath;
    void* m_library = nullptr;
    ScriptHostData* m_hostData;
    Orrin::Core::IMessageLog* m_log = nullptr;
};

} // namespace PluginsFilters
