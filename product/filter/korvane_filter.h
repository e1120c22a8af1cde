// CKorvaneFilter: the DSP filter that runs one DSP script, through the
// implementation interface and the host block it shares with it.
//
// Whatever script is loaded, the filter shows the plug-in core a fixed set of
// slots sized once from the process-wide limits: the reserved parameters
// ("Reload", "Enable Meters", five spare ones) and the script's input
// parameters, the "Script File" string and the script's input strings, the
// script's output parameters, the status outputs (status, counts, ranges,
// levels) and the output strings (status text, script information, names,
// the script's output strings). A loaded script maps its declarations onto
// these slots. In custom-parameter mode the script itself lays the parameters
// out: its default script is loaded by the constructor so its declarations
// decide the infos.
//
// Threads. The filter owns one real-time script thread. Every load runs there
// (the first one after construction or copy is waited for, later ones run
// while blocks pass through), and a source script is only ever entered there,
// one call at a time. The script log (see OpenScriptLog) keeps what happens
// to the script; it lies in "<Documents>/<manufacturer>/<product>/Logs" and is
// deleted with the filter.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audio/dsp/base_core_dsp_filter.h"
#include "audio/dsp/dynamic_params_values.h"
#include "audio/dsp/filters/peak_meter.h"
#include "core/command.h"
#include "core/containers/dynamic_vector.h"
#include "core/containers/vector_adapters.h"
#include "core/events/enable.h"
#include "core/files/file_message_log.h"
#include "core/system/single_thread_invoker.h"
#include "core/system/waitable_event.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture_object.h"
#include "product/filter/as_impl.h"
#include "product/filter/dsp_script_impl.h"
#include "product/filter/korvane_filter_script_types.h"
#include "product/filter/script_host_data.h"

namespace PluginsFilters {

class CKorvaneFilter : public CKorvaneFilterScriptTypes, public Orrin::Audio::DSP::CBaseCoreDSPFilter
{
public:
    // The construction record; the player fills it from its project.
    struct Settings
    {
        Settings();
        Settings(const Settings& other);
        Settings& operator=(const Settings& other);

        // The factory scripts folder; empty for the package's scripts folder.
        Orrin::Core::CCharString scriptsFolder;
        // File name, inside the factory folder, of the script loaded first.
        Orrin::Core::CCharString defaultScriptName;
        // Names of the per-user folders; empty (or unfit as a folder name)
        // for "Quenlo Audio" and "Quenlo's Korvane".
        Orrin::Core::CCharString manufacturer;
        Orrin::Core::CCharString productName;
        // The script defines the filter's parameters and strings.
        bool useCustomParameters = false;
        // With useCustomParameters: no reserved parameters.
        bool hideUnusedParameters = false;
        // The level meters may be switched on.
        bool enableMeters = true;
        // The key of enciphered script sources; never shown.
        char cipherKeyText[CASImpl::kKeyTextLength + 1];
        // Not owned; null for the default configurations.
        const Orrin::Audio::DSP::CProcessInfo* processInfo = nullptr;
    };

    // The reserved parameters ahead of the script's, unless hidden.
    static constexpr int kReservedParametersCount = 7;
    // How long a call of the script's entry points outside its block work
    // may run before the filter aborts it: those of a load (initialize, from
    // the end of the script's build), and any other (parameter, state and
    // string changes, reset, shutdown).
    static constexpr int kLoadTimeLimit = 10000;
    static constexpr int kCallTimeLimit = 2000;
    // Output strings ahead of the per-parameter ones (status, name,
    // description, author, script, log, documentation and GUI files).
    static constexpr int kInfoStringsCount = 8;
    // Where the script's output string 0 is among the filter's output
    // strings (a skin's "dsp.output_string<n>"), for lists of these sizes:
    // after the info strings, the four texts of each input and output
    // parameter, the input string names and the output string names.
    static constexpr int FirstScriptOutputStringIndex(int inputParams, int outputParams, int inputStrings,
                                                      int outputStrings)
    {
        return kInfoStringsCount + 4 * inputParams + 4 * outputParams + inputStrings + outputStrings;
    }
    enum EInfoString
    {
        kStatusString = 0,
        kNameString,
        kDescriptionString,
        kAuthorString,
        kScriptFileString,
        kLogFileString,
        kDocumentationFileString,
        kGUIFileString
    };

    // The level meters show `meteredInputChannels` and `meteredOutputChannels`.
    CKorvaneFilter(const Settings& settings, int32_t meteredInputChannels, int32_t meteredOutputChannels);
    // A filter with the other's configuration and without a script: its
    // first ApplyProperties loads the script its properties name.
    CKorvaneFilter(const CKorvaneFilter& other);
    CKorvaneFilter& operator=(const CKorvaneFilter&) = delete;
    // Deletes the script implementation on the script thread, then the log
    // file.
    ~CKorvaneFilter() override;

    Orrin::Audio::DSP::IFilter* Clone() const override;
    const Orrin::Audio::DSP::IConstFilterProductInfo& GetProductInfo() const override;
    // Requests a load when the "Reload" button changed state or the script
    // path changed (see DecideReload).
    void ApplyProperties(const Orrin::Audio::DSP::IConstFilterProperties& properties) override;
    const Orrin::Audio::DSP::IProcessInfo& GetProcessInfo() const override;
    // While bypassed, MIDI input goes straight to the MIDI output.
    bool ProcessesMIDI() const override { return true; }
    const Orrin::Containers::IConstValueVector<double>& GetOutputParamsValues() const override
    {
        return m_outputParamsValues;
    }
    const Orrin::Containers::IConstValueVector<double>& GetMeterParamsValues() const override
    {
        return m_statusValues;
    }
    const Orrin::Containers::IConstValueVector<const char*>& GetOutputStringsValues() const override
    {
        return m_outputStringsValues;
    }
    Orrin::Audio::DSP::IDirtyVector& GetOutputStringsDirty() override { return m_outputStringsDirty; }
    Orrin::Audio::DSP::IDirtyVector& GetOutputCurvesDirty() override { return m_outputCurvesDirty; }

    // Adopts the set-up's channels, block size and rate; a change makes the
    // next ApplyProperties reload the script under them.
    void OnSetup(const Orrin::Audio::DSP::FilterSetupData& setup, bool changed) override;
    void OnReset() override;
    // Audio thread: one block through the script, or passed through while
    // there is none that runs.
    void ProcessBlock(const Orrin::Audio::DSP::FilterProcessData& data) override;
    // A source script's block work runs on the script thread, with every
    // script call in it made there directly, while the audio thread waits:
    // one hand-over however many pieces the block has. Its calls of the
    // script's entry points other than the block's own are watched as they
    // are outside blocks. Loads it requests are posted once it has run.
    void RunBlockWork(Orrin::Core::ICommand& work) override;
    // The script's tail plus the output meter's; -1 for endless.
    int32_t GetTailSize() const override;
    int32_t GetLatency() const override;
    bool WantsSilence() const override;
    // Status outputs, meters and the script's output parameters.
    void ComputeOutputData() override;
    // Status text, script information and the script's output strings.
    void UpdateOutputObjects() override;

    // The script path that the properties name: input string 0.
    virtual const char* GetScriptPath(const Orrin::Audio::DSP::IConstFilterProperties& properties);
    // Script thread: loads the script at the loaded script path.
    virtual void LoadScriptFile();
    // Script thread: the load's script is built; what follows is the
    // script's own code, which the load's time limit counts. Once per load;
    // a load that ends without it calls it at its end.
    void OnScriptBuilt();

    // Calls handed to the script thread so far.
    uint64_t GetScriptThreadHandOffsCount() const { return m_scriptInvoker.GetHandOffsCount(); }

    // The sizes of the host block's description arrays.
    int GetMaxInputParamsCount() const { return m_hostData.inputParameterInfos.GetCount(); }
    int GetMaxOutputParamsCount() const { return m_hostData.outputParameterInfos.GetCount(); }
    int GetMaxInputStringsCount() const { return m_hostData.inputStringNames.GetCount(); }
    int GetMaxOutputStringsCount() const { return m_hostData.outputStringNames.GetCount(); }

protected:
    // A value object of a metadata property, with the factory that made it.
    template <typename I>
    struct SMetadataValue
    {
        I* value;
        const Orrin::Runtime::IClonableNamedObjectsFactory* factory;
    };
    using SDisplayName = SMetadataValue<Orrin::DataModel::ICaptureString>;
    using SPersistence = SMetadataValue<Orrin::DataModel::ICaptureParam>;

    // Part of ApplyProperties, when a property is dirty: posts a load when
    // the "Reload" button changed state (either way) or input string 0 names
    // another script than the one last requested.
    void DecideReload(const Orrin::Audio::DSP::IConstFilterProperties& properties);
    // `path` with its placeholders replaced, normalized.
    Orrin::Core::CCharString ResolveScriptPath(const char* path) const;
    // `path` names the script whose initialize() was aborted, unchanged since.
    bool IsHungScript(const char* path) const;
    // Posts a load of `path` to the script thread, after its previous work;
    // with `wait`, returns when it is done. Without it, a load still in
    // progress is asked to stop and this one is kept for PostPendingLoad,
    // so the caller never waits for a load.
    void RequestLoad(const char* path, bool wait);
    // A load posted by the script thread's last command is still running.
    bool IsLoadInFlight();
    // Posts the load kept by RequestLoad once the one before has ended.
    void PostPendingLoad();
    // Waits for work posted to the script thread. A watched call (see
    // PostWatched) that outlasts its time is aborted here, and the script
    // log names it.
    void WaitForScriptThread();
    // As WaitForScriptThread, but a load in progress is aborted at once
    // rather than given its time: what follows loads again anyway. A load
    // whose script is still being built is not waited for: the build goes
    // on, on its own thread, and what it makes is dropped there. A derived
    // filter calls it first in its destructor: a load may still run its
    // LoadScriptFile.
    void StopLoadInProgress();
    // Client: the watched call is a load whose script is not built yet.
    bool IsLoadBuilding();
    // A host may close from its own thread while a block is still in the
    // script, and an endless loop there would keep that block, and the
    // script's deletion, waiting for ever: stops the script's calls when a
    // block is in progress and returns once none is. Destructors call it
    // before they delete the script.
    void StopBlocksInProgress();
    bool IsLoading() const { return m_loading.load(std::memory_order_acquire); }
    // Builds still running in the process, abandoned ones included.
    static int GetRunningBuildsCount();
    // Client: a load's script is being built on its thread, which had its
    // turn (see build_threads.h), and may be abandoned.
    bool IsBuilding();

    // Script thread: one load, LoadScriptFile with the end of its build
    // signalled.
    void RunLoad();
    // Client, with a load in flight: its script's calls are aborted, and a
    // build still going is left to finish on its own thread, its result
    // dropped there, so that the load ends at once; true when one was.
    // Once built, a load is waited for as any other call.
    bool AbandonBuildingLoad();

    // Steps of construction.
    void BuildInfos(const Settings& settings);
    void ApplyScriptDescriptions();
    void CompleteConstruction();
    void OpenScriptLog();
    void InstallUserLibrary(const Settings& settings);
    void TakeMetadataValues();
    void ReleaseMetadataValues();

    // Hands the inputs to the script once after each load or set-up; true
    // when the script can be called.
    bool PrepareScriptInputs();
    // The value part of ApplyProperties.
    void ApplyValues(const Orrin::Audio::DSP::IConstFilterProperties& properties, bool anyDirty);
    // Script thread for source scripts.
    void ProcessScriptBlock(const Orrin::Audio::DSP::FilterProcessData& data);
    void ProcessSamples(const Orrin::Audio::DSP::FilterProcessData& data, int count);
    void CollectOutputData();
    void UpdateScriptOutputStrings();
    // Runs `call` where the implementation must be called: on the script
    // thread, waiting for it, or right here. The script's block work waits
    // as long as it takes (a close from another thread stops it); a call
    // of one of the script's other entry points, named `entry`, is watched
    // with kCallTimeLimit.
    template <typename F>
    void CallScript(F&& call, const char* entry = nullptr);
    // Hands `command` to the script thread as a call of the script's `entry`
    // that the next wait aborts once it has run `milliseconds`.
    void PostWatched(Orrin::Core::ICommand* command, const char* entry, int milliseconds);
    // Whether the block work may go to the script thread: a source script
    // runs, and no load is running, waited for or to be posted.
    bool CanRunBlockWorkOnScriptThread();
    // Script thread: inside block work handed over by RunBlockWork.
    bool InBlockWork() const { return m_scriptInvoker.IsInvokerThread() && m_inBlockWork; }
    // Script thread: the block work RunBlockWork handed over.
    void ExecuteBlockWork();
    // Client: waits for the block work, aborting a watched call in it that
    // outlasts kCallTimeLimit.
    void WaitForBlockWork();
    // Script parameters that every value array covers.
    int GetScriptParamsCount() const;
    // Non-const work behind the const queries of the base.
    int32_t ComputeTailSize();
    int32_t ComputeLatency();
    bool ComputeWantsSilence();

    // Script thread.
    void DeleteScriptImpl();
    void FlushLog();
    // Steps of LoadScriptFile after a successful Init.
    void ReserveOutputStrings();
    void PublishDisplayNames();
    void PublishPersistency();

    // Status-output indexes.
    int m_inputLevelIndex = 0;
    int m_inputHoldIndex = 0;
    Orrin::System::CSingleThreadInvoker m_scriptInvoker;
    // Written on the script thread when a load ends and read by the audio
    // path: atomic, released by the writer and acquired by readers, so what
    // the load wrote is seen once it reads false.
    std::atomic<bool> m_loading{false};
    bool m_inputsPushed = false;
    Orrin::Core::TCommand<CKorvaneFilter> m_reloadCommand;
    // One script's Init on a thread of its own, which owns the
    // implementation until the filter takes it; it also carries the log
    // that the implementation writes to for as long as it lives.
    class CScriptBuild;
    // How long a load's own calls may run once its script is built; the build
    // itself, however long, is not counted.
    int m_loadTimeLimit = kLoadTimeLimit;
    // Signalled once per load when its script is built; the time is written
    // before the signal, by the script thread.
    Orrin::System::CWaitableEvent m_scriptBuilt;
    std::chrono::steady_clock::time_point m_builtAt;
    // Script thread: the load's start, and whether it signalled its build.
    std::chrono::steady_clock::time_point m_loadStartedAt;
    bool m_builtSignalled = false;
    // Client: the watched load's build has ended (always true for other calls).
    bool m_watchedBuilt = true;
    Orrin::Core::TCommand<CKorvaneFilter> m_flushLogCommand;
    Orrin::Core::TCommand<CKorvaneFilter> m_deleteScriptCommand;
    // Runs a command, then signals that it ran.
    class CSignallingCommand final : public Orrin::Core::ICommand
    {
    public:
        void Execute() override
        {
            command->Execute();
            done.Signal();
        }
        Orrin::Core::ICommand* command = nullptr;
        Orrin::System::CWaitableEvent done;
    };
    // The watched call in flight on the script thread, written and read by
    // the client only; no entry when there is none.
    CSignallingCommand m_watchedCommand;
    const char* m_watchedEntry = nullptr;
    int m_watchedLimit = 0;
    std::chrono::steady_clock::time_point m_watchedSince;
    // Owned; created, called and deleted as the implementation requires.
    IDSPScriptImpl* m_scriptImpl = nullptr;
    // The build m_scriptImpl came from, kept as long as it is: its log is
    // the implementation's. Script thread.
    std::shared_ptr<CScriptBuild> m_installedBuild;
    // The build in progress, which a client may abandon; guarded by
    // m_abortableMutex.
    std::shared_ptr<CScriptBuild> m_runningBuild;
    // The implementation a waiting thread may abort: set by the script
    // thread from its creation until its shutdown has run.
    std::mutex m_abortableMutex;
    IDSPScriptImpl* m_abortable = nullptr;
    // Set when the watched call is aborted, for a load whose implementation
    // comes later; cleared when the next call is posted.
    bool m_abortRequested = false;
    // Whether the watched call made the implementation above (a load).
    bool m_abortableIsNew = false;
    // Blocks inside ProcessBlock or RunBlockWork, which the destructor waits
    // for.
    std::atomic<int> m_blocksInProgress{0};
    // The block work on the script thread, and its watched call in progress:
    // the entry is published after the time it started, and cleared when it
    // returns.
    CSignallingCommand m_blockWork;
    Orrin::Core::TCommand<CKorvaneFilter> m_blockWorkBody{&CKorvaneFilter::ExecuteBlockWork, this};
    Orrin::Core::ICommand* m_blockWorkCommand = nullptr;
    bool m_inBlockWork = false;
    std::atomic<const char*> m_blockEntry{nullptr};
    std::atomic<std::chrono::steady_clock::rep> m_blockEntrySince{0};
    ScriptHostData m_hostData;
    char m_cipherKeyText[CASImpl::kKeyTextLength + 1];
    // Per script input string, its writable "persistent" property.
    std::vector<SPersistence> m_stringPersistenceObjects;
    // Per script input and output parameter, its writable "display_name".
    std::vector<SDisplayName> m_inputDisplayNames;
    std::vector<SDisplayName> m_outputDisplayNames;
    int32_t m_meteredInputChannels;
    int32_t m_meteredOutputChannels;
    int m_outputLevelIndex = 0;
    int m_outputHoldIndex = 0;
    int m_inStringsCountIndex = 0;
    int m_outStringsCountIndex = 0;
    int m_sourceTypeIndex = 0;
    int m_statusOutputsCount = 0;
    int m_firstOutputStringIndex = -1;
    // Created at set-up.
    Orrin::Audio::DSP::Filters::CPeakMeter* m_inputMeter = nullptr;
    Orrin::Audio::DSP::Filters::CPeakMeter* m_outputMeter = nullptr;
    bool m_metersEnabled = true;
    // The script's input values in script units (0), and their first (1) and
    // second (2) per-sample increments. Array 0 is what the host block's
    // inputParameterValues points to.
    Orrin::Core::TDynamicVector<double> m_scriptParamValues[3];
    // The host's values of the script parameters.
    Orrin::Core::TDynamicVector<double> m_hostParamValues;
    bool m_reloadButtonState = false;
    // A load happened: information strings, counts, ranges and output values
    // must be published again.
    bool m_scriptInfoChanged = false;
    bool m_outputInfosChanged = false;
    // The block's host transport; null outside a block.
    Orrin::Audio::DSP::ITransportInfo* m_currentTransport = nullptr;
    // The per-sample frame: per channel a sample pointer, a stride and a
    // position; sized at set-up.
    Orrin::Core::TDynamicVector<const float*> m_inputSamples;
    Orrin::Core::TDynamicVector<int32_t> m_inputStrides;
    Orrin::Core::TDynamicVector<int32_t> m_inputPositions;
    Orrin::Core::TDynamicVector<float*> m_outputSamples;
    Orrin::Core::TDynamicVector<int32_t> m_outputStrides;
    Orrin::Core::TDynamicVector<int32_t> m_outputPositions;
    Orrin::CoreUtilities::CFileMessageLog m_scriptLog;
    // A script is loaded and every call made to it so far succeeded.
    bool m_scriptOK = false;
    Orrin::Core::CCharString m_logFilePath;
    // Normalized, ending with '/'.
    Orrin::Core::CCharString m_factoryScriptsFolder;
    Orrin::Core::CCharString m_userScriptsFolder;
    // The path being loaded or loaded, placeholders replaced by the load.
    Orrin::Core::CCharString m_loadedScriptPath;
    // The path last requested through the properties.
    Orrin::Core::CCharString m_requestedScriptPath;
    // A load requested while another ran, posted when that one ends.
    Orrin::Core::CCharString m_pendingScriptPath;
    bool m_loadPending = false;
    // A script whose initialize() was aborted is not loaded again for a new
    // set-up: each try would hold the host for the load's whole time. The
    // reload button or a change of the file brings it back.
    Orrin::Core::CCharString m_hungScriptPath;
    std::vector<std::string> m_hungScriptFiles;
    std::string m_hungScriptStamp;
    // What of its code did not return, as the log names it.
    std::string m_hungScriptCode;
    // The script's companions, or empty.
    Orrin::Core::CCharString m_documentationFile;
    Orrin::Core::CCharString m_guiFile;
    Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_outputCurvesDirty;
    Orrin::CoreUtilities::TDynamicCollection<Orrin::Core::CDirty, Orrin::Core::IDirty> m_outputStringsDirty;
    Orrin::Audio::DSP::CDynamicParamsValues m_outputParamsValues;
    Orrin::Audio::DSP::CDynamicParamsValues m_statusValues;
    Orrin::Audio::DSP::CDynamicStringsValues m_outputStringsValues;
    // The next load that ApplyProperties requests is waited for.
    bool m_synchronousLoadPending = true;
    bool m_transportChanged = false;
    Orrin::Core::CCharString m_manufacturer;
    Orrin::Core::CCharString m_productName;
    // "Enable Meters" can switch the meters on.
    bool m_metersAllowed;
    // Owned; null for the default configurations.
    Orrin::Audio::DSP::CProcessInfo* m_ownProcessInfo = nullptr;
    // The last set-up, which a copy adopts.
    Orrin::Audio::DSP::FilterSetupData m_setup;
    bool m_hasSetup = false;
    // Room for the log's last message, compared with status string 0
    // without allocating.
    Orrin::Core::CCharString m_lastLogMessage;
    // Room for the warning about a long output string.
    Orrin::Core::CCharString m_warningText;
};

} // namespace PluginsFilters
