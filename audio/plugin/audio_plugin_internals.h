// The format-independent core of one plug-in instance. A format shell builds
// one from a plug-in definition and stands it between the host and the
// filter it owns:
// - the host sees an internal "Bypass" parameter followed by the filter's
//   input parameters (Bypass is host index 0, filter parameter k index k+1);
// - every non-parameter input and output of the filter is mirrored by
//   thread-safe objects that the GUI, the model and scripts use from any
//   thread, and the meter values by private output parameters;
// - each block is bracketed (BeginProcessing ... EndProcessing) under the
//   process lock: input changes reach the filter, outputs are published at
//   the output rate, the CPU load is measured and the latency followed;
// - while the host stops calling for 1.5 s, the message loop takes over that
//   upkeep so the user interface stays live;
// - MIDI control changes move parameters and post preset requests, and
//   parameter values go out as control changes.
//
// Threads: the constructor, Connect, Shutdown and the destructor run on the
// host's main thread; the block operations on the audio thread; set-up on the
// host's initialising thread; timers on one message-loop thread shared by
// every instance of the process. Locks, outermost first: the process lock
// (recursive, held for a block, a set-up or an idle update), then the input
// objects lock or the output objects lock, then the DSP-state lock. The audio
// thread only tries them all: a block that finds the process lock held is
// left to the shell to skip.
#pragma once

#include <array>
#include <memory>
#include <atomic>
#include <vector>

#include "audio/dsp/filter.h"
#include "audio/dsp/filter_bypass_manager.h"
#include "audio/dsp/filter_properties_variations.h"
#include "audio/midi/buffer_midi_target.h"
#include "audio/midi/midi_cc_message.h"
#include "audio/midi/midi_event.h"
#include "audio/plugin/audio_plugin_data_path.h"
#include "audio/plugin/audio_plugin_default_settings.h"
#include "audio/plugin/audio_plugin_definition.h"
#include "audio/plugin/audio_plugin_model.h"
#include "audio/plugin/connect_notify.h"
#include "audio/plugin/const_mt_capture_object_factories.h"
#include "audio/plugin/cpu_meter.h"
#include "audio/plugin/custom_property_factory.h"
#include "audio/plugin/gui_connections.h"
#include "audio/plugin/midi_controller.h"
#include "audio/plugin/mt_ref_count_capture_object_factories.h"
#include "audio/plugin/plugin_processing_setup.h"
#include "audio/plugin/presets_manager.h"
#include "core/containers/folder.h"
#include "datamodel/objects/string_list.h"
#include "core/serialization/xml_preset_file.h"
#include "core/containers/vector_adapters.h"
#include "core/events/mt_event_provider.h"
#include "core/events/value.h"
#include "core/serialization/incremental_history_manager.h"
#include "core/system/critical_section.h"
#include "core/system/message_loop.h"
#include "core/system/precise_cpu_watch.h"
#include "core/system/singleton_instance.h"
#include "datamodel/objects/custom_property_delay_load_handler.h"
#include "datamodel/objects/custom_property_init.h"
#include "datamodel/objects/mt_capture_objects.h"
#include "datamodel/values/output_data_sync.h"
#include "datamodel/values/params_values.h"

namespace Orrin::GUI {
class CMainThreadInvoker;
}

namespace Orrin::Audio::Plugin {

class ICustomPluginGUI;
class IAudioEngineControl;

class CAudioPluginInternalsBase : public virtual Serialization::ISerializable,
                                  public virtual ICustomPropertyFactory,
                                  public virtual IConnectNotify,
                                  public virtual ICpuMeter,
                                  public virtual IPresetsManager,
                                  public virtual IPresetFileLoader
{
public:
    // The per-process settings every instance reads: one object per process.
    class IStaticSettings
    {
    public:
        // Acts once per process: the parameter infos, then the preferences.
        virtual void Init(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& inputParamInfos,
                          const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& outputParamInfos) = 0;
        virtual CAudioPluginDefaultSettings& GetDefaultSettings() = 0;
        virtual const IAudioPluginDataPath& GetDataPath() const = 0;
        virtual ~IStaticSettings() = default;
    };

    // Makes the initializers through which custom property values created
    // by skins get the instance's context.
    class CAudioCustomPropInitFactory : public DataModel::Objects::ICustomPropertyInitFactory
    {
    public:
        explicit CAudioCustomPropInitFactory(CAudioPluginInternalsBase& owner) : m_owner(owner) {}
        DataModel::Objects::ICustomPropertyInit* CreateInit() override;

    private:
        CAudioPluginInternalsBase& m_owner;
    };

    using CInputStrings = TMTRefCountCaptureObjectFactories<const char*, DataModel::Objects::IConstStringInfo,
                                                            DataModel::Objects::CStringInfo>;
    using CInputCurves = TMTRefCountCaptureObjectFactories<const Math::IFunction&, DataModel::Objects::IConstCurveInfo,
                                                           DataModel::Objects::CCurveInfo>;
    using CInputSurfaces =
        TMTRefCountCaptureObjectFactories<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo,
                                          DataModel::Objects::CSurfaceInfo>;
    using CInputCustomProperties =
        TMTRefCountCaptureObjectFactories<const DataModel::Objects::IDynamicPropertyValue&,
                                          DataModel::Objects::IConstCustomPropertyInfo,
                                          DataModel::Objects::CCustomPropertyInfo>;
    using COutputStrings =
        TConstMTCaptureObjectFactories<DataModel::Objects::IConstStringInfo, DataModel::Objects::CStringInfo>;
    using COutputCurves =
        TConstMTCaptureObjectFactories<DataModel::Objects::IConstCurveInfo, DataModel::Objects::CCurveInfo>;
    using COutputSurfaces =
        TConstMTCaptureObjectFactories<DataModel::Objects::IConstSurfaceInfo, DataModel::Objects::CSurfaceInfo>;
    using COutputCustomProperties = TConstMTCaptureObjectFactories<DataModel::Objects::IConstCustomPropertyInfo,
                                                                   DataModel::Objects::CCustomPropertyInfo>;
    using CCustomPropertyLoader = DataModel::Objects::CCustomPropertyDelayLoadHandler<
        DataModel::TICaptureValueFactory<const DataModel::Objects::IDynamicPropertyValue&>>;

    using CIntValue = Core::TValue<int, System::CMTEventProvider>;
    using CBoolValue = Core::TValue<bool, System::CMTEventProvider>;
    using CDoubleValue = Core::TValue<double, System::CMTEventProvider>;

    // The MIDI requests the audio thread leaves for the preset side. Every
    // field is atomic: the consumer reads them on another thread.
    struct SMIDIRequests
    {
        std::atomic<int> currentBank{0};
        std::atomic<int> bankSelectMSB{-1};
        std::atomic<int> bankSelectLSB{-1};
        std::atomic<int> program{-1};
        std::atomic<int> programChannel{-1};
        std::atomic<int> programChangePending{0};
        std::atomic<int> programChangeHandled{1};
        std::atomic<int> bankSelectReceived{0};
        std::atomic<int> presetSteps{0};
        std::atomic<int> bankSteps{0};
    };

    static constexpr int kMIDIChannels = 16;
    // The format of an instance hosted by the plug-in itself.
    static constexpr const char* kSelfBuiltinFormat = "SelfBuiltin";
    static constexpr int kIdleTimerPeriod = 50;
    static constexpr int kReleaseTimerPeriod = 100;
    static constexpr int kMIDIPresetTimerPeriod = 50;
    // Ticks of the idle timer without a block before the timer takes over.
    static constexpr int kIdleTimeout = 1500;

    // The definition's filter and GUI become the internals'; the settings
    // (not owned) outlive them. A null format name is empty.
    CAudioPluginInternalsBase(const CAudioPluginDefinition& definition, const char* formatName,
                              IStaticSettings& staticSettings);
    // Shutdown, then the members in reverse order.
    ~CAudioPluginInternalsBase() override;
    CAudioPluginInternalsBase(const CAudioPluginInternalsBase&) = delete;
    CAudioPluginInternalsBase& operator=(const CAudioPluginInternalsBase&) = delete;

    // The instance state, for the host (no context), presets ("Preset"), the
    // default preset ("Init") and undo ("Undo"). Serialize: true when every
    // write that matters succeeded. DeSerialize never fails: what is absent
    // takes its default, or with partial data keeps its value.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // The state as the plug-in hosted in the instance's own "self_plugin"
    // properties sees it: without those properties, whose values hold this
    // state and would otherwise hold themselves without end. Read while the
    // instance reads its own state (the hosted copy of a state being
    // restored), it reads nothing: the instance's read carries the same values.
    bool SerializeHosted(Serialization::IWriteDataStream& stream) const;
    bool DeSerializeHosted(const Serialization::IReadDataStream& stream);

    // Presets.
    Containers::IVector<IPreset>& GetFactoryPresets() override { return m_factoryPresetsView; }
    IPresetsFolder& GetFactoryPresetsFolder() override { return m_factoryPresetsFolder; }
    Containers::IVector<IPreset>& GetUserPresets() override { return m_userPresetsView; }
    IPresetsFolder& GetUserPresetsFolder() override { return m_userPresetsFolder; }
    void RefreshPresets() override;
    char* GetCurrentPresetName() const override;
    char* GetCurrentPresetPath() const override;
    int GetCurrentPresetIndex() const override;
    void PreviousPreset() override;
    void NextPreset() override;
    Core::IEventProvider& GetPresetChangedEvent() override { return m_presetChangedEvent; }
    void SetCurrentPresetPath(const char* path) override;
    bool SavePresetFile(const char* path, const char* contextName) override;
    bool LoadPresetFile(const char* path, const char* contextName) override;
    // `index`: the preset's place in the numbered list, negative to find it
    // from the path.
    bool LoadPresetFile(const char* path, const char* contextName, int32_t index) override;
    bool SaveDefaultPreset() override;
    // The default preset with the context "Init", else every input at its
    // default.
    bool Init() override;
    void DeleteDefaultPreset() override;

    // Adds the presets of a folder and its sub-folders (first, depth first)
    // to `entries` and to the tree under `node`; returns how many. With
    // `bankStarts`, the first index of every top-level sub-folder and of the
    // loose files is appended. Linked folders already on the way are skipped.
    int ScanPresetFolder(const char* folderPath, Containers::Folder<int, int>& node,
                         Core::Array<CXMLPresetFile*>& entries, int baseIndex, Core::TDynamicVector<int>* bankStarts);
    void SelectPreset(int index);
    void SetCurrentPreset(int index);
    void UpdateCurrentPresetFromPath();
    // -1 outside the list, 0 for a factory preset, else the user bank.
    int GetPresetBank(int index) const;
    void StepPreset(int current, int step);
    void StepPresetBank(int current, int step);
    bool SelectPresetByProgramChange(int bank, int program, int channel);
    // Carries out the program change and the preset and bank steps that MIDI
    // input left since the last call.
    void ProcessMIDIPresetRequests();
    Core::ILock& GetPresetsLock() { return m_presetsLock; }
    IPreset* GetDefaultPreset() const { return m_defaultPreset; }

    // A new property over the filter's internal DSP state, guarded by the
    // DSP-state lock; null after Shutdown.
    DataModel::Objects::CCaptureCustomProperty* CreateCustomProperty() override;

    double GetCpuLoad() const override { return m_cpuLoad.load(std::memory_order_relaxed); }
    double GetCpuPeak() const override { return m_cpuPeak.load(std::memory_order_relaxed); }
    // The CPU meter measures only while a GUI is connected.
    void SetConnected(bool connected) override { m_guiConnected.store(connected, std::memory_order_relaxed); }
    // The host value of a block: 1 while a GUI is connected (gated meters
    // measure only then), else 0.
    int32_t GetCpuMeterSwitch() const { return m_guiConnected.load(std::memory_order_relaxed) ? 1 : 0; }

    // Stops every timer and event that reaches the internals and deletes the
    // filter; runs once.
    void Shutdown();
    // Every input to its default: the host parameters (after Connect) and the
    // input objects.
    void ResetToDefaults();

    // The override, else the filter's, else an empty product info of kind 13.
    const DSP::IConstFilterProductInfo& GetProductInfo() const;
    // The timers of the internals' message loop; the shell adds its own.
    System::ITimerProvider& GetTimerProvider();
    // Raised after the filter was set up again for a changed I/O configuration.
    Core::IEventProvider& GetIOConfigurationChangedEvent() { return m_ioConfigurationChangedEvent; }
    // True once after a parameter's display name changed.
    bool TakeParamsInfoChanged();
    // The object that holds the display name a parameter was given, or null:
    // input `index` counts the host's parameters (Bypass, index 0, never has
    // one), output `index` the output parameters.
    const DataModel::ICaptureString* GetParamDisplayName(bool output, int index) const;

    // Processing. SetupProcessing: on the host's initialising thread.
    void SetupProcessing(const DSP::FilterSetupData& setup, double sampleRate);
    // Host's main thread: the filter's Reset under the process lock, so that
    // it never runs beside a block or a set-up.
    void ResetFilter();
    // Audio thread: every BeginProcessing that answers true is followed by
    // one EndProcessing. False, without waiting, while a set-up, a reset or
    // an idle update holds the process lock: the block must not touch the
    // filter.
    bool BeginProcessing();
    void EndProcessing(int frames);
    // Audio thread: the input changes for this block, or null. `hostValues`
    // holds one pointer per filter parameter (null entries keep the pending
    // value); without it the host parameters given to Connect are read. A
    // busy input objects lock defers the changes to the next block.
    const DSP::IConstFilterPropertiesVariations* UpdateInputs(int frames, const double* const* hostValues = nullptr);
    // Audio thread: the output data sync (when it is the internals') and the
    // gesture countdowns.
    void AfterBlock(int frames);
    void AdvanceGestures(int frames);
    // Audio thread, after AfterBlock: the block's property changes become
    // the current values.
    void ApplyPropertyChanges() { m_propertiesVariations.ApplyChanges(true); }
    // Audio thread: the block's DSP-state snapshot, skipped when busy.
    void SyncInternalDSPState();
    // Copies the filter's outputs into their mirrors. Without `wait`, false
    // when the output objects lock is busy.
    bool PublishOutputs(bool wait);
    DSP::IOutputDataSync& GetActiveOutputDataSync();

    // Completes the GUI connections record and hands it to the model and the
    // GUI. None of the arguments is owned; all outlive the internals or are
    // forgotten by Shutdown. `dirtyTarget` runs when a saved input object
    // changes; `latencyCommand` before the idle update publishes outputs.
    void Connect(IInputParams* inputParams, const IOutputParams* outputParams, Core::ICommand* dirtyTarget,
                 Core::ICommand* latencyCommand);

    // MIDI, on the shell's processing path. HandleMIDIInput: true for a
    // control change once connected, with `out` holding it.
    bool HandleMIDIInput(const MIDI::IConstMIDIEvent& event, MIDICCMessageValues& out);
    // Call with k = 0, 1, 2 ... until false: the value of host parameter
    // `index` goes out once on the setting's channel, or on every channel
    // whose remembered value differs for a setting on any channel.
    bool MakeInputParamCCEvent(int index, MIDI::IMIDIEvent& event, int k);
    bool MakeOutputParamCCEvent(int index, MIDI::IMIDIEvent& event);
    bool IsMIDIOutForInputParamsEnabled() const;
    bool IsMIDIOutForPresetChangeEnabled() const;

    // What the shell and the state code reach.
    DSP::IFilter* GetFilter() const { return m_filter; }
    DSP::CFilterBypassManager& GetBypassManager() { return m_bypassManager; }
    ICustomPluginGUI* GetGUI() const { return m_gui; }
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetInputParamsInfos() const
    {
        return m_inputParamList;
    }
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetOutputParamsInfos() const
    {
        return *m_outputParamsInfos;
    }
    const CGUIConnections& GetGUIConnections() const { return m_guiConnections; }
    CMIDIController& GetMIDIController() { return m_midiController; }
    const DataModel::IConstObjectInfo& GetMIDIControllerInfo() const { return m_midiControllerInfo; }
    CAudioPluginModel& GetPluginModel() { return m_model; }
    CAudioPluginDefaultSettings& GetDefaultSettings() { return m_staticSettings.GetDefaultSettings(); }
    const IAudioPluginDataPath& GetDataPath() const { return m_staticSettings.GetDataPath(); }
    Serialization::CIncrementalHistoryManager& GetHistoryManager() { return m_history; }
    MIDI::CBufferMIDITarget& GetMIDIOutputBuffer() { return m_midiOutput; }
    SMIDIRequests& GetMIDIRequests() { return m_midiRequests; }
    const CAudioPluginOptions& GetOptions() const { return m_options; }
    const char* GetFormatName() const { return m_guiConnections.GetFormatName(); }
    CBoolValue& GetMIDIInputDefault() { return m_midiInputDefault; }
    CBoolValue& GetMIDIOutputDefault() { return m_midiOutputDefault; }
    CBoolValue& GetCycleNextPrevPresetInBank() { return m_cyclePresetsInBank; }
    CIntValue& GetProgramChangeChannel() { return m_programChangeChannel; }
    CIntValue& GetConnectedInputs() { return m_connectedInputs; }
    CIntValue& GetConnectedOutputs() { return m_connectedOutputs; }
    CIntValue& GetInputBusses() { return m_inputBusses; }
    CIntValue& GetOutputBusses() { return m_outputBusses; }
    CIntValue& GetIOConfiguration() { return m_ioConfiguration; }
    CDoubleValue& GetSampleRate() { return m_sampleRate; }
    CDoubleValue& GetMaxBlockSize() { return m_maxBlockSize; }
    CIntValue& GetLatency() { return m_latency; }
    // The set-up the shell last asked for (apply defaults cleared).
    const DSP::FilterSetupData& GetStoredSetup() const { return m_storedSetup; }
    // The processing context handed to new custom property values.
    PluginProcessingSetup GetProcessingSetup() const;
    int GetGestureLength() const { return m_gestureLength; }
    // Largest rise and fall per sample of each filter parameter, 0 unlimited.
    const DSP::CParamsValues& GetRiseLimits() const { return m_riseLimits; }
    const DSP::CParamsValues& GetFallLimits() const { return m_fallLimits; }
    CInputStrings& GetInputStrings() { return m_inputStrings; }
    CInputCurves& GetInputCurves() { return m_inputCurves; }
    CInputSurfaces& GetInputSurfaces() { return m_inputSurfaces; }
    CInputCustomProperties& GetInputCustomProperties() { return m_inputCustomProperties; }
    CCustomPropertyLoader& GetCustomPropertyLoader(int index)
    {
        return *m_customPropertyLoaders.at(static_cast<size_t>(index));
    }
    COutputStrings& GetOutputStrings() { return m_outputStrings; }
    COutputCurves& GetOutputCurves() { return m_outputCurves; }
    COutputSurfaces& GetOutputSurfaces() { return m_outputSurfaces; }
    COutputCustomProperties& GetOutputCustomProperties() { return m_outputCustomProperties; }
    Core::ILock& GetInputObjectsLock() { return m_inputObjectsLock; }
    Core::ILock& GetOutputObjectsLock() { return m_outputObjectsLock; }
    Core::ILock& GetDSPStateLock() { return m_dspStateLock; }
    bool HasReleaseTimer() const { return m_hasReleaseTimer; }
    bool IsShutDown() const { return m_shutDown; }
    bool IsSetUp() const { return m_setUp; }

protected:
    // Audio thread and idle update: the host parameter adapters' values and
    // the dirty input objects into the next property set; the set, or null
    // when nothing changed since properties were applied.
    DSP::CFilterProperties* CollectInputChanges(const double* const* hostValues);

private:
    class CDisplayNameListener;
    class CInputParamsSerializer;
    class COutputParamsMetadataSerializer;

    void OnInputCCSettingsChanged();
    void OnOutputCCSettingsChanged();
    void OnOutputRefreshRateChanged();
    void OnMIDIOutForInputParamsChanged();
    void OnIOConfigurationChanged();
    void OnIdleTimer();
    void OnReleaseTimer();
    void OnMainThreadRelease();
    void OnGUITick();
    void OnMIDIPresetTimer();
    // Gives every input custom property marked "self_plugin" a value that
    // hosts this plug-in.
    void ConnectSelfPluginProperties();
    // Whether input custom property `index` hosts this plug-in.
    bool IsSelfPluginProperty(int index) const;
    void OnParamNameChanged();
    void OnProgramChangeChannelChanged();

    void ReleaseUnreferencedValues();
    void StartCPUWatch();
    void UpdateCPUMeter(int frames);
    void UpdateLatency();
    void ComputeSlopeLimits(double sampleRate);
    void IdleUpdate();
    void AttachDisplayNames(const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos,
                            std::vector<CDisplayNameListener*>& listeners);
    void FillGUIConnections();

    // The filter's strings, curves, surfaces and custom properties.
    void FillInputOutputObjects(CGUIConnections& record);
    void AddDirtyCallbacks();
    // Hands the input custom property values the new processing context.
    void SetupCustomPropertiesContext();
    // Takes the dirty input objects into `next`; true when one was.
    bool CollectInputObjectChanges(DSP::CFilterProperties& next);
    bool HasOutputObjects() const;
    // Under the output objects lock, then after it.
    void PublishOutputObjects();
    void NotifyOutputObjects();
    // Strings, curves and surfaces; then custom properties.
    void ReleaseUnusedInputValues();
    void ReleaseUnusedCustomPropertyValues();
    // Binds the custom properties to the calling thread and releases there.
    void ReleaseCustomPropertiesHere();
    void ConnectInputCustomProperties();
    void ReleaseDirtyCallbacks();
    // Every input string, curve, surface and custom property to its default.
    void ResetInputObjects();
    void BindCustomProperties(bool bind);
    void DropCustomPropertyLoaders();
    // Before the filter goes: no object may refer to what dies with it.
    void EmptyInputOutputObjects();
    bool HasInputObjects() const;
    int GetFilterInputParamsCount() const;

    bool m_blockProcessed = false;
    DSP::IFilter* m_filter;
    ICustomPluginGUI* m_gui;
    DSP::CFilterBypassManager m_bypassManager;
    CoreUtilities::TCollection<DataModel::Objects::CParamInfo, DataModel::Objects::IConstParamInfo,
                               Containers::IConstVector<DataModel::Objects::IConstParamInfo>>
        m_internalParams;
    Containers::TConstVectorMux<DataModel::Objects::IConstParamInfo> m_inputParamList;
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>* m_outputParamsInfos;
    CGUIConnections m_guiConnections;
    std::atomic<bool> m_guiConnected{false};
    CAudioPluginModel m_model;
    DSP::CFilterProductInfo* m_productInfoOverride = nullptr;
    CMIDIController m_midiController;
    DataModel::CObjectInfo m_midiControllerInfo;
    CBoolValue m_midiInputDefault{true};
    CBoolValue m_midiOutputDefault{true};
    CBoolValue m_cyclePresetsInBank{false};
    CIntValue m_programChangeChannel{-1};
    CIntValue m_connectedInputs{0};
    CIntValue m_connectedOutputs{0};
    CIntValue m_inputBusses{0};
    CIntValue m_outputBusses{0};
    CIntValue m_ioConfiguration{-1};
    CDoubleValue m_sampleRate{0.0};
    CDoubleValue m_maxBlockSize{0.0};
    CIntValue m_latency{0};
    // Per host parameter, Bypass included: samples left of a MIDI gesture.
    std::vector<int> m_gestureCountdowns;
    int m_gestureLength = 1;
    std::vector<int> m_lastMIDIOutputValues;
    // Per host parameter, Bypass included: the last 7-bit value received or
    // sent on each channel, -1 for none.
    std::vector<std::array<int, kMIDIChannels>> m_midiInputParamEchoTable;
    int m_channelCursor = 0;
    SMIDIRequests m_midiRequests;
    MIDI::CBufferMIDITarget m_midiOutput{4096};
    GUI::CMainThreadInvoker* m_mainThreadInvoker = nullptr;
    Serialization::CIncrementalHistoryManager m_history;
    IStaticSettings& m_staticSettings;
    IAudioEngineControl* m_engineControl;
    DSP::CFilterPropertiesVariations m_propertiesVariations;
    DSP::CParamsValues m_riseLimits;
    DSP::CParamsValues m_fallLimits;
    std::vector<CDisplayNameListener*> m_inputDisplayNames;
    std::vector<CDisplayNameListener*> m_outputDisplayNames;
    bool m_publicationRetry = false;
    DSP::FilterSetupData m_storedSetup;
    CPackageInfo m_packageInfo;
    System::CCriticalSection m_inputObjectsLock;
    System::CCriticalSection m_dspStateLock;
    bool m_filterHasDSPState = false;
    std::atomic<bool> m_dspStateLoadPending{false};
    System::CCriticalSection m_outputObjectsLock;
    CInputCurves m_inputCurves;
    CInputStrings m_inputStrings;
    CInputSurfaces m_inputSurfaces;
    CInputCustomProperties m_inputCustomProperties;
    std::vector<std::unique_ptr<CCustomPropertyLoader>> m_customPropertyLoaders;
    COutputCurves m_outputCurves;
    COutputStrings m_outputStrings;
    COutputSurfaces m_outputSurfaces;
    COutputCustomProperties m_outputCustomProperties;
    // Listeners of the input factories that run the dirty target.
    std::vector<std::unique_ptr<Core::INotify>> m_dirtyCallbacks;
    Core::ICommand* m_dirtyTarget = nullptr;
    DSP::COutputDataSync m_outputDataSync;
    bool m_propertiesApplied = false;
    CAudioPluginOptions m_options;
    System::CPreciseCPUWatch m_cpuWatch;
    int m_peakHoldCount = 0;
    std::atomic<double> m_cpuPeak{0.0};
    std::atomic<double> m_cpuLoad{0.0};
    Core::TSingletonInstance<System::CMessageLoopThread, CAudioPluginInternalsBase, System::CCriticalSection>
        m_messageLoop;
    bool m_hasReleaseTimer = false;
    Core::TCommand<CAudioPluginInternalsBase> m_releaseTimerCommand{&CAudioPluginInternalsBase::OnReleaseTimer,
                                                                      this};
    Core::TCommand<CAudioPluginInternalsBase> m_guiTickCommand{&CAudioPluginInternalsBase::OnGUITick, this};
    Core::TCommand<CAudioPluginInternalsBase> m_mainThreadReleaseCommand{
        &CAudioPluginInternalsBase::OnMainThreadRelease, this};
    Core::TCommandListener<Core::TCommand<CAudioPluginInternalsBase>> m_paramNameChangedListener{
        &CAudioPluginInternalsBase::OnParamNameChanged, this};
    Core::CEventProvider m_ioConfigurationChangedEvent;
    std::atomic<int> m_paramsInfoChanged{0};
    std::atomic<bool> m_processed{false};
    System::CCriticalSection m_processLock;
    Core::TCommand<CAudioPluginInternalsBase> m_idleTimerCommand{&CAudioPluginInternalsBase::OnIdleTimer, this};
    Core::TCommand<CAudioPluginInternalsBase> m_midiPresetTimerCommand{&CAudioPluginInternalsBase::OnMIDIPresetTimer,
                                                                       this};
    Core::TCommand<CAudioPluginInternalsBase> m_midiPresetRequestsCommand{
        &CAudioPluginInternalsBase::ProcessMIDIPresetRequests, this};
    int m_idleTicks = 0;
    std::atomic<Core::ICommand*> m_latencyCommand{nullptr};
    IInputParams* m_inputParams = nullptr;
    const IOutputParams* m_outputParams = nullptr;
    std::atomic<bool> m_shutDown{false};
    std::atomic<bool> m_stateLoading{false};
    std::atomic<bool> m_setUp{false};
    CAudioCustomPropInitFactory m_customPropInitFactory{*this};
    using CListener = Core::TCommandListener<Core::TCommand<CAudioPluginInternalsBase>>;
    CListener m_inputCCSettingsListener{&CAudioPluginInternalsBase::OnInputCCSettingsChanged, this};
    CListener m_outputCCSettingsListener{&CAudioPluginInternalsBase::OnOutputCCSettingsChanged, this};
    CListener m_outputRefreshRateListener{&CAudioPluginInternalsBase::OnOutputRefreshRateChanged, this};
    CListener m_midiOutForInputParamsListener{&CAudioPluginInternalsBase::OnMIDIOutForInputParamsChanged, this};
    CListener m_ioConfigurationListener{&CAudioPluginInternalsBase::OnIOConfigurationChanged, this};
    // The program change channel as the audio thread reads it.
    CListener m_programChangeChannelListener{&CAudioPluginInternalsBase::OnProgramChangeChannelChanged, this};
    std::atomic<int> m_programChangeChannelNow{-1};
    // Presets.
    using CPresetsView = Containers::TVectorAdapter<CXMLPresetFile, IPreset>;
    void DeleteUserPresets();
    void ScanFactoryPresets();
    // The folders the preset path is stored relative to: factory, user.
    DataModel::Objects::CStringList GetPresetRoots() const;
    void WriteMIDIControllerSettings(Serialization::IWriteDataStream& stream, bool& all) const;
    void ReadPresetIdentity(const Serialization::IReadDataStream& stream);
    void ReadMIDIControllerSettings(const Serialization::IReadDataStream& stream, bool hostControllerLocked);
    bool WriteState(Serialization::IWriteDataStream& stream, bool hosted) const;
    bool ReadState(const Serialization::IReadDataStream& stream, bool hosted);
    void ReadInputObjects(const Serialization::IReadDataStream& stream, int version, bool hosted);
    void BeginInputGestures();
    void EndInputGestures();

    mutable System::CCriticalSection m_presetsLock;
    Core::Array<CXMLPresetFile*> m_factoryPresets;
    CPresetsView m_factoryPresetsView{&m_factoryPresets};
    Containers::Folder<int, int> m_factoryPresetsFolder{"Factory Presets"};
    Core::Array<CXMLPresetFile*> m_userPresets;
    CPresetsView m_userPresetsView{&m_userPresets};
    Containers::Folder<int, int> m_userPresetsFolder{"User Presets"};
    Core::TDynamicVector<int> m_bankStarts;
    int m_currentPresetIndex = -1;
    Core::CCharString m_currentPresetName{"Default Settings"};
    Core::CCharString m_currentPresetPath;
    Core::CCharString m_initPresetPath;
    IPreset* m_defaultPreset = nullptr;
    System::CMTEventProvider m_presetChangedEvent;

    // Meter values of the filter, published without a lock.
    CoreUtilities::TCollection<DataModel::Objects::CMTCaptureParam, DataModel::IConstCaptureParam, IOutputParams>
        m_privateOutputs;
    // The same objects, writable.
    std::vector<DataModel::Objects::CMTCaptureParam*> m_meters;
};

// The instance as a format shell makes it, over the process-wide settings.
class CAudioPluginInternals : public CAudioPluginInternalsBase
{
public:
    CAudioPluginInternals(const CAudioPluginDefinition& definition, const char* formatName);

    // The settings of the package's module, made on the first call for that
    // module from that package info; a null or empty module path: the module
    // that holds this code.
    static IStaticSettings& GetStaticSettings(const IPackageInfo* packageInfo, const char* modulePath = nullptr);
};

} // namespace Orrin::Audio::Plugin
