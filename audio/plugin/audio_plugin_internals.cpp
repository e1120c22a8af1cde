/*
 * Builds, runs and tears down one plug-in instance around the filter and GUI that the definition
 * hands over. The constructor puts Bypass ahead of the filter's inputs, sizes the per-parameter
 * tables, loads the shared settings, and adds the listeners and timers that bring later changes
 * in. Shutdown takes this apart in dependency order, deleting the filter while the GUI object is
 * only disconnected, and the destructor runs it before freeing the rest. In between, the settings
 * handlers refresh the MIDI controller and the output rate, while name and channel changes are
 * kept in atomics that another thread can read.
 */
#include "audio/plugin/audio_plugin_internals.h"

#include <cstring>

#include "audio/plugin/audio_plugin_config.h"
#include "audio/plugin/audio_plugin_custom_property_init.h"
#include "audio/plugin/audio_plugin_dll_file_paths.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "audio/plugin/dsp_state_property.h"
#include "audio/plugin/midi_cc_mapping.h"
#include "core/system/osx_thread_invoker.h"
#include "datamodel/objects/common_properties.h"
#include "datamodel/objects/enum_to_text.h"
#include "datamodel/objects/mt_shared_metadata.h"

namespace Orrin::Audio::Plugin {

// Listens to a parameter's "display_name" metadata and tells the internals
// when it changes. Owns the member obtained from the info's metadata: a proxy
// that lives on the message loop, so its listener is added and removed there,
// and the member is given back there.
class CAudioPluginInternalsBase::CDisplayNameListener
{
public:
    // Attaches at once. The factory, the listener and the loop are only referred to, so they must
    // outlive this object: its destructor uses them again to detach.
    CDisplayNameListener(const Runtime::INamedObjectsFactory& factory, DataModel::ICaptureString* member,
                         Core::INotify* listener, System::IThreadInvoker* loop)
        : m_factory(factory), m_member(member), m_listener(listener), m_loop(loop)
    {
        Run(&CDisplayNameListener::Attach);
    }
    ~CDisplayNameListener() { Run(&CDisplayNameListener::Detach); }
    const DataModel::ICaptureString* GetMember() const { return m_member; }
    CDisplayNameListener(const CDisplayNameListener&) = delete;
    CDisplayNameListener& operator=(const CDisplayNameListener&) = delete;

private:
    void Run(void (CDisplayNameListener::*step)())
    {
        // The command lives in this frame and points at this object, so the step must be over
        // before Run returns. The destructor depends on that, as the members go right after it.
        // Without a loop the step runs on the calling thread.
        Core::TCommand<CDisplayNameListener> command(step, this);
        if (m_loop)
            System::InvokeOrRunHere(*m_loop, command);
        else
            command.Execute();
    }
    void Attach() { m_member->GetValueChangedEvent().AddListener(m_listener); }
    void Detach()
    {
        // The listener comes off while the member is still held; after the release the pointer may
        // no longer be used.
        m_member->GetValueChangedEvent().RemoveListener(m_listener);
        Runtime::ReleaseNamedObject(m_factory, m_member);
    }

    const Runtime::INamedObjectsFactory& m_factory;
    DataModel::ICaptureString* m_member;
    Core::INotify* m_listener;
    System::IThreadInvoker* m_loop;
};

DataModel::Objects::ICustomPropertyInit* CAudioPluginInternalsBase::CAudioCustomPropInitFactory::CreateInit()
{
    return new CAudioPluginCustomPropertyInit(m_owner);
}

// The initializer list dereferences the filter throughout, so it must not be null. With 8 filter
// inputs the MIDI controller is sized for 9, Bypass included, while the rise and fall limits count
// the 8 alone. The input object containers share one lock and the output ones another; the output
// containers are also given the filter's own values.
CAudioPluginInternalsBase::CAudioPluginInternalsBase(const CAudioPluginDefinition& definition,
                                                     const char* formatName, IStaticSettings& staticSettings)
    : m_filter(definition.filter),
      m_gui(definition.gui),
      m_outputParamsInfos(&definition.filter->GetOutputParamsInfos()),
      m_model(definition.modelHook),
      m_midiController(definition.filter->GetInputParamsInfos().GetCount() + 1,
                       definition.filter->GetOutputParamsInfos().GetCount()),
      m_midiControllerInfo("MIDIController"),
      m_history(this),
      m_staticSettings(staticSettings),
      m_engineControl(definition.engineControl),
      m_riseLimits(definition.filter->GetInputParamsInfos().GetCount()),
      m_fallLimits(definition.filter->GetInputParamsInfos().GetCount()),
      m_storedSetup{true, -1, 2, -1, -1, -1, false},
      m_inputCurves(definition.filter->GetInputCurvesInfos(), &m_inputObjectsLock),
      m_inputStrings(definition.filter->GetInputStringsInfos(), &m_inputObjectsLock),
      m_inputSurfaces(definition.filter->GetInputSurfacesInfos(), &m_inputObjectsLock),
      m_inputCustomProperties(definition.filter->GetInputCustomPropertiesInfos(), &m_inputObjectsLock),
      m_outputCurves(definition.filter->GetOutputCurvesInfos(), definition.filter->GetOutputCurvesValues(),
                     &m_outputObjectsLock),
      m_outputStrings(definition.filter->GetOutputStringsInfos(), definition.filter->GetOutputStringsValues(),
                      &m_outputObjectsLock),
      m_outputSurfaces(definition.filter->GetOutputSurfacesInfos(), definition.filter->GetOutputSurfacesValues(),
                       &m_outputObjectsLock),
      m_outputCustomProperties(definition.filter->GetOutputCustomPropertiesInfos(),
                               definition.filter->GetOutputCustomPropertiesValues(), &m_outputObjectsLock),
      m_options(definition.options)
{
    // MIDI maps values through shared curve functions made on first use,
    // which must not be on the audio thread.
    DataModel::Objects::PrepareMappingCurves();

    // The Bypass parameter heads the host's list. Preset loading never
    // changes it: its "locked" flag is always on.
    auto* bypass = new DataModel::Objects::CParamInfo(0, "Bypass", "", "",
                                                      new DataModel::Objects::CEnumToText("Off;On", 0), 0.0, 1.0, 0.0,
                                                      nullptr);
    {
        DataModel::Objects::CMTSharedMetadata bypassMetadata;
        DataModel::Objects::AddConstLockedProperty(bypassMetadata);
        bypass->SetObjectsFactory(&bypassMetadata);
    }
    // Bypass takes index 0 of the combined list, so filter input i is found at i + 1.
    // GetParamDisplayName undoes this shift.
    m_internalParams.Add(bypass);
    m_inputParamList.Set(&m_internalParams, &m_filter->GetInputParamsInfos());

    // Counts Bypass too: a filter with 3 inputs gives 4 entries in the tables sized from it. The
    // output table has no such extra entry.
    const int inputCount = m_inputParamList.GetCount();
    m_gestureCountdowns.assign(static_cast<size_t>(inputCount), 0);
    // No MIDI value is negative, so -1 cannot be mistaken for a value that was really sent. The
    // echo table below starts the same way, with one entry for each parameter and channel.
    m_lastMIDIOutputValues.assign(static_cast<size_t>(m_outputParamsInfos->GetCount()), -1);
    std::array<int, kMIDIChannels> none;
    none.fill(-1);
    m_midiInputParamEchoTable.assign(static_cast<size_t>(inputCount), none);

    m_mainThreadInvoker = new GUI::CMainThreadInvoker();
    for (int i = 0; i < m_inputCustomProperties.GetCount(); ++i)
        m_customPropertyLoaders.push_back(std::make_unique<CCustomPropertyLoader>());

    // The controller's lock is the user's choice, off by default.
    {
        DataModel::Objects::CMTSharedMetadata controllerMetadata;
        DataModel::Objects::AddLockedProperty(controllerMetadata, false);
        m_midiControllerInfo.SetObjectsFactory(&controllerMetadata);
        m_midiControllerInfo.SetName("MIDIController");
    }

    if (definition.packageInfo)
    {
        // The GUI connections point at the internals' own package info and not at the
        // definition's, because the definition is read only during construction. Without package
        // info their pointer is left as it was.
        m_packageInfo.Assign(*definition.packageInfo);
        m_guiConnections.packageInfo = &m_packageInfo;
    }
    m_guiConnections.SetFormatName(formatName);
    m_guiConnections.options = m_options;

    const auto& meterInfos = m_filter->GetMeterParamsInfos();
    for (int i = 0; i < meterInfos.GetCount(); ++i)
    {
        // Each meter gets its own info, filled from the filter's, and starts at its default. Both
        // lists hold the same pointer, in the order of the filter's meter infos.
        auto* meter = new DataModel::Objects::CMTCaptureParam(nullptr);
        meter->GetWritableInfo().CopyFrom(meterInfos.GetItem(i));
        meter->SetValue(meterInfos.GetItem(i).GetDefault());
        m_privateOutputs.Add(meter);
        m_meters.push_back(meter);
    }

    ConnectInputCustomProperties();

    // These settings come from outside the instance, so the destructor must take off each listener
    // added here; one left behind would point at a destroyed object.
    CAudioPluginDefaultSettings& settings = m_staticSettings.GetDefaultSettings();
    settings.GetInputCCSettingsChangedEventProvider().AddListener(&m_inputCCSettingsListener);
    settings.GetOutputCCSettingsChangedEventProvider().AddListener(&m_outputCCSettingsListener);
    settings.GetOutputRefreshRateChangedEventProvider().AddListener(&m_outputRefreshRateListener);
    settings.GetMIDIOutForInputParamsChangedEventProvider().AddListener(&m_midiOutForInputParamsListener);
    m_ioConfiguration.GetValueChangedEvent().AddListener(&m_ioConfigurationListener);
    m_programChangeChannel.GetValueChangedEvent().AddListener(&m_programChangeChannelListener);

    if (definition.productInfo)
        m_productInfoOverride = new DSP::CFilterProductInfo(*definition.productInfo);

    m_propertiesVariations.ResizeFor(*m_filter, 2);
    m_propertiesVariations.InitFromFilter(*m_filter, 2);
    m_history.SetMaxDepth(m_options.undoHistorySize);
    m_history.SetDifferentialRestore(true);

    // The definition's rate goes in before Init and before the rate is read back below, so that it
    // can serve as the default there.
    settings.SetDefaultOutputRefreshRate(definition.defaultOutputDataRate);
    m_staticSettings.Init(m_inputParamList, *m_outputParamsInfos);
    settings.GetInputCCSettings(m_midiController.GetInputCCSettings());
    settings.GetOutputCCSettings(m_midiController.GetOutputCCSettings());
    // The internals' own output sync and the filter's, when it has one, start at the same rate.
    // Later changes go through OnOutputRefreshRateChanged to the active one.
    const double rate = settings.GetOutputRefreshRate();
    m_outputDataSync.SetRate(rate);
    if (DSP::IOutputDataSync* filterSync = m_filter->GetOutputDataSync())
        filterSync->SetRate(rate);

    m_filterHasDSPState = m_filter->GetInternalDSPState() != nullptr;

    System::CMessageLoopThread* loop = m_messageLoop.GetInstance();
    // The release timer is added only for a filter with input objects; m_hasReleaseTimer records
    // whether it is running.
    if (HasInputObjects())
    {
        if (m_options.customPropertiesOnMainThread)
            BindCustomProperties(true);
        if (loop)
        {
            loop->AddTimer(kReleaseTimerPeriod, &m_releaseTimerCommand);
            m_hasReleaseTimer = true;
        }
    }

    const DSP::IProcessInfo& processInfo = m_filter->GetProcessInfo();
    // Until other counts are set, all of the filter's inputs and outputs count as connected.
    m_connectedInputs.SetValue(processInfo.GetInputs().GetCount());
    m_connectedOutputs.SetValue(processInfo.GetOutputs().GetCount());

    AttachDisplayNames(m_filter->GetInputParamsInfos(), m_inputDisplayNames);
    AttachDisplayNames(*m_outputParamsInfos, m_outputDisplayNames);

    if (loop)
        loop->AddTimer(kIdleTimerPeriod, &m_idleTimerCommand);

    // The listener added above copies this value to m_programChangeChannelNow, so it has to be in
    // place by now. A null format name is treated like any format other than kSelfBuiltinFormat.
    if (!formatName || std::strcmp(formatName, kSelfBuiltinFormat) != 0)
        m_programChangeChannel.SetValue(settings.GetProgramChangeChannel());

    ScanFactoryPresets();
    // MIDI preset requests need the preset lists.
    if (loop)
        loop->AddTimer(kMIDIPresetTimerPeriod, &m_midiPresetTimerCommand);
}

CAudioPluginInternalsBase::~CAudioPluginInternalsBase()
{
    // Does nothing when Shutdown has already run. Otherwise it disconnects the GUI and deletes the
    // filter, so the GUI can be deleted next and the filter pointer below is already null.
    Shutdown();
    delete m_gui;
    m_gui = nullptr;
    delete m_filter;
    m_filter = nullptr;
    delete m_productInfoOverride;
    m_productInfoOverride = nullptr;
    {
        System::CScopedLock presets(m_presetsLock);
        // The default preset is cleared before the lists are emptied, so that it never points at a
        // deleted preset. The lock covers the whole step.
        m_defaultPreset = nullptr;
        DeleteUserPresets();
        for (int i = 0; i < m_factoryPresets.GetCount(); ++i)
            delete m_factoryPresets[i];
        m_factoryPresets.SetCount(0);
    }
    CAudioPluginDefaultSettings& settings = m_staticSettings.GetDefaultSettings();
    settings.GetInputCCSettingsChangedEventProvider().RemoveListener(&m_inputCCSettingsListener);
    settings.GetOutputCCSettingsChangedEventProvider().RemoveListener(&m_outputCCSettingsListener);
    settings.GetOutputRefreshRateChangedEventProvider().RemoveListener(&m_outputRefreshRateListener);
    settings.GetMIDIOutForInputParamsChangedEventProvider().RemoveListener(&m_midiOutForInputParamsListener);
    m_ioConfiguration.GetValueChangedEvent().RemoveListener(&m_ioConfigurationListener);
    m_programChangeChannel.GetValueChangedEvent().RemoveListener(&m_programChangeChannelListener);
}

void CAudioPluginInternalsBase::AttachDisplayNames(
    const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& infos,
    std::vector<CDisplayNameListener*>& listeners)
{
    // Keeps one slot for each info, null where there is no metadata or no "display_name" member,
    // so that a slot index equals the parameter's index in `infos`.
    listeners.assign(static_cast<size_t>(infos.GetCount()), nullptr);
    System::CMessageLoopThread* loop = m_messageLoop.GetInstance();
    for (int i = 0; i < infos.GetCount(); ++i)
    {
        const Runtime::IClonableNamedObjectsFactory* metadata = infos.GetItem(i).GetObjectsFactory();
        if (!metadata)
            continue;
        auto* member = static_cast<DataModel::ICaptureString*>(metadata->CreateObject(
            "display_name", Runtime::GetInterfaceGUID<DataModel::ICaptureString>(), loop));
        if (member)
            listeners[static_cast<size_t>(i)] =
                new CDisplayNameListener(*metadata, member, &m_paramNameChangedListener, loop);
    }
}

void CAudioPluginInternalsBase::Shutdown()
{
    // A second call returns here, so Shutdown may be called ahead of the destructor.
    if (m_shutDown)
        return;

    // The listeners go first because they refer to metadata reached through the filter's infos,
    // and detaching needs that metadata and the message loop.
    for (auto* names : {&m_inputDisplayNames, &m_outputDisplayNames})
    {
        for (CDisplayNameListener*& listener : *names)
        {
            delete listener;
            listener = nullptr;
        }
    }

    DropCustomPropertyLoaders();

    // The timer commands belong to this object, so they are taken off the loop before the state
    // they work on is released.
    if (System::CMessageLoopThread* loop = m_messageLoop.GetInstance())
    {
        loop->RemoveTimer(&m_releaseTimerCommand, false);
        loop->RemoveTimer(&m_idleTimerCommand, false);
        loop->RemoveTimer(&m_midiPresetTimerCommand, false);
    }
    m_hasReleaseTimer = false;

    // Nothing may be posted to the main thread while shutting down: the
    // invoker goes now, and what it would have released is released below.
    const bool customPropertiesOnMainThread = m_options.customPropertiesOnMainThread;
    // Switched off only for the teardown; the saved value is put back near the end, so the options
    // read as before afterwards.
    m_options.customPropertiesOnMainThread = false;
    delete m_mainThreadInvoker;
    m_mainThreadInvoker = nullptr;
    m_latencyCommand.store(nullptr);

    // The GUI is cut off before the models, values and filter go, so that it holds no connections
    // to them. The object itself stays until the destructor.
    if (m_gui)
        m_gui->Connect(nullptr);

    m_model.UnloadModels();
    m_propertiesVariations.ReleaseValues();

    BindCustomProperties(false);
    ReleaseDirtyCallbacks();
    m_dirtyTarget = nullptr;
    EmptyInputOutputObjects();

    delete m_filter;
    // The null pointer marks the state after Shutdown: CreateCustomProperty then returns null, and
    // GetProductInfo falls back to the override or an empty info.
    m_filter = nullptr;

    BindCustomProperties(false);
    ReleaseUnreferencedValues();
    m_options.customPropertiesOnMainThread = customPropertiesOnMainThread;

    m_model.Connect(nullptr);
    m_shutDown = true;
}

void CAudioPluginInternalsBase::ResetToDefaults()
{
    if (m_inputParams)
    {
        // Walks the combined list, so Bypass at index 0 also returns to its default, 0 or "Off",
        // although preset loading leaves it alone. The smaller count keeps the index valid in both
        // lists; without input parameters only the input objects are reset.
        const int count = std::min(m_inputParams->GetCount(), m_inputParamList.GetCount());
        for (int i = 0; i < count; ++i)
            m_inputParams->GetItem(i).SetValue(m_inputParamList.GetItem(i).GetDefault());
    }
    ResetInputObjects();
}

const DSP::IConstFilterProductInfo& CAudioPluginInternalsBase::GetProductInfo() const
{
    // The override wins over the filter's own info, and the shared empty one serves when neither
    // exists. A reference to the filter's info is valid only until Shutdown deletes the filter.
    if (m_productInfoOverride)
        return *m_productInfoOverride;
    if (m_filter)
        return m_filter->GetProductInfo();
    static const DSP::CFilterProductInfo empty;
    return empty;
}

System::ITimerProvider& CAudioPluginInternalsBase::GetTimerProvider()
{
    return *m_messageLoop.GetInstance();
}

const DataModel::ICaptureString* CAudioPluginInternalsBase::GetParamDisplayName(bool output, int index) const
{
    const std::vector<CDisplayNameListener*>& names = output ? m_outputDisplayNames : m_inputDisplayNames;
    // The filter's inputs follow Bypass.
    const int slot = output ? index : index - 1;
    // Bypass has no slot: input index 0 gives -1 and so null, while input index 3 reads slot 2.
    // Output indexes are used unshifted. The returned member belongs to its listener and is given
    // back in Shutdown.
    if (slot < 0 || slot >= static_cast<int>(names.size()) || !names[static_cast<size_t>(slot)])
        return nullptr;
    return names[static_cast<size_t>(slot)]->GetMember();
}

bool CAudioPluginInternalsBase::TakeParamsInfoChanged()
{
    // Tests and clears the flag in one atomic step, so one change is reported to one caller. Three
    // renames before a call give a single true, and the next call gives false until another
    // rename.
    int expected = 1;
    return m_paramsInfoChanged.compare_exchange_strong(expected, 0);
}

void CAudioPluginInternalsBase::OnParamNameChanged()
{
    m_paramsInfoChanged.exchange(1);
}

void CAudioPluginInternalsBase::OnProgramChangeChannelChanged()
{
    // Relaxed order is enough because the channel stands alone: no other data is published along
    // with it.
    m_programChangeChannelNow.store(m_programChangeChannel.GetValue(), std::memory_order_relaxed);
}

DataModel::Objects::CCaptureCustomProperty* CAudioPluginInternalsBase::CreateCustomProperty()
{
    if (!m_filter)
        return nullptr;
    // The property keeps the filter pointer and the lock, so it must not use them once Shutdown
    // has deleted the filter. Properties made here share the one DSP state lock.
    return new CDSPStateProperty(m_filter, &m_dspStateLock);
}

PluginProcessingSetup CAudioPluginInternalsBase::GetProcessingSetup() const
{
    PluginProcessingSetup setup;
    setup.sampleRate = m_sampleRate.GetValue();
    // Adding 0.5 before the cast rounds a non-negative size to the nearest integer: 511.9999
    // becomes 512, where a plain cast would give 511.
    setup.maxBlockSize = static_cast<int32_t>(m_maxBlockSize.GetValue() + 0.5);
    setup.connectedInputs = m_connectedInputs.GetValue();
    setup.connectedOutputs = m_connectedOutputs.GetValue();
    setup.inputBusses = m_inputBusses.GetValue();
    setup.outputBusses = m_outputBusses.GetValue();
    return setup;
}

void CAudioPluginInternalsBase::OnInputCCSettingsChanged()
{
    // Only an instance that follows the default input mapping takes the new settings; one with a
    // mapping of its own keeps it. The output handler does the same with its own flag.
    if (m_midiInputDefault.GetValue())
        m_staticSettings.GetDefaultSettings().GetInputCCSettings(m_midiController.GetInputCCSettings());
}

void CAudioPluginInternalsBase::OnOutputCCSettingsChanged()
{
    if (m_midiOutputDefault.GetValue())
        m_staticSettings.GetDefaultSettings().GetOutputCCSettings(m_midiController.GetOutputCCSettings());
}

void CAudioPluginInternalsBase::OnOutputRefreshRateChanged()
{
    // Unlike the CC settings, the rate has no per-instance flag here, so the change is applied in
    // every case.
    GetActiveOutputDataSync().SetRate(m_staticSettings.GetDefaultSettings().GetOutputRefreshRate());
}

void CAudioPluginInternalsBase::OnMIDIOutForInputParamsChanged()
{
    // Shares the flag of the input CC settings: an instance that has left the input defaults also
    // keeps its own choice here.
    if (m_midiInputDefault.GetValue())
        m_midiController.SetMIDIOutForInputParamsEnabled(
            m_staticSettings.GetDefaultSettings().IsMIDIOutForInputParamsEnabled());
}

CAudioPluginInternalsBase::IStaticSettings&
CAudioPluginInternals::GetStaticSettings(const IPackageInfo* packageInfo, const char* modulePath)
{
    // The base keeps a reference to the result and uses it up to the end of its destructor, so the
    // settings must outlive the instance.
    return TAudioPluginConfig<CAudioPluginDllFilePaths>::GetInstance(packageInfo, modulePath);
}

// GetStaticSettings runs before the base is built, so it may use nothing of this object, only the
// definition's package info and module path.
CAudioPluginInternals::CAudioPluginInternals(const CAudioPluginDefinition& definition, const char* formatName)
    : CAudioPluginInternalsBase(definition, formatName, GetStaticSettings(definition.packageInfo, definition.packageModulePath))
{
}

} // namespace Orrin::Audio::Plugin
