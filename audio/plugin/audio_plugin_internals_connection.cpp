// The plug-in internals' connection to the host's parameter objects, the
// model and the GUI, and the input and output objects the filter shares with
// them.
#include "audio/plugin/audio_plugin_internals.h"
#include "audio/plugin/custom_plugin_gui.h"
#include "core/system/osx_thread_invoker.h"

namespace Orrin::Audio::Plugin {

// Refills one record in place. Connect hands its address to both the model and the GUI, so the two
// share it. Many entries are addresses of members and stay valid only as long as this object does.
void CAudioPluginInternalsBase::FillGUIConnections()
{
    CGUIConnections& record = m_guiConnections;
    record.productInfo = &GetProductInfo();
    // There may be no filter, and then the record carries a null process info.
    record.processInfo = m_filter ? &m_filter->GetProcessInfo() : nullptr;
    record.ioConfiguration = m_options.selectableIOConfiguration ? &m_ioConfiguration : nullptr;
    record.connectedInputs = &m_connectedInputs;
    record.connectedOutputs = &m_connectedOutputs;
    record.inputBusses = &m_inputBusses;
    record.outputBusses = &m_outputBusses;
    record.latency = &m_latency;
    record.inputParams = m_inputParams;
    record.outputParams = m_outputParams;
    record.privateOutputParams = &m_privateOutputs;
    record.pluginModel = &m_model;
    record.pluginState = this;
    record.historyManager = &m_history;
    record.midiController = &m_midiController;
    record.midiControllerInfo = &m_midiControllerInfo;
    record.defaultSettings = &m_staticSettings.GetDefaultSettings();
    record.midiInputDefault = &m_midiInputDefault;
    record.midiOutputDefault = &m_midiOutputDefault;
    record.programChangeChannel = &m_programChangeChannel;
    record.cyclePresetsInBank = &m_cyclePresetsInBank;
    record.filePaths = &m_staticSettings.GetDataPath();
    record.sampleRate = &m_sampleRate;
    record.maxBlockSize = &m_maxBlockSize;
    // A copy, not an address: code that changes m_options later has to change this copy as well,
    // as ScanFactoryPresets does.
    record.options = m_options;
    record.tickCommand = &m_guiTickCommand;
    record.customPropertyInitFactory = &m_customPropInitFactory;
    record.customPropertyFactory = m_filterHasDSPState ? this : nullptr;
    record.engineControl = m_engineControl;
    record.connectNotify = this;
    record.cpuMeter = m_options.cpuMeterEnabled ? this : nullptr;
    record.presetsManager = this;
    FillInputOutputObjects(record);
}

void CAudioPluginInternalsBase::Connect(IInputParams* inputParams, const IOutputParams* outputParams,
                                        Core::ICommand* dirtyTarget, Core::ICommand* latencyCommand)
{
    // Both pointers go in before FillGUIConnections, which copies them into the record; set later,
    // the model and the GUI would be connected to the former ones.
    m_inputParams = inputParams;
    m_outputParams = outputParams;
    FillGUIConnections();
    m_model.Connect(&m_guiConnections);
    if (m_gui)
        m_gui->Connect(&m_guiConnections);
    m_dirtyTarget = dirtyTarget;
    if (m_dirtyTarget)
        AddDirtyCallbacks();
    m_latencyCommand.store(latencyCommand);
    ConnectSelfPluginProperties();
}

// Takes what HandleMIDIInput left in the atomics, in a fixed order: program change, then bank
// steps, then preset steps. Each request is cleared as it is taken, so none is run twice.
void CAudioPluginInternalsBase::ProcessMIDIPresetRequests()
{
    SMIDIRequests& requests = m_midiRequests;
    int pending = 1;
    if (requests.programChangePending.compare_exchange_strong(pending, 0))
    {
        SelectPresetByProgramChange(requests.currentBank.load(), requests.program.load(),
                                    requests.programChannel.load());
        // A newer program change arrived meanwhile: it is still to be handled.
        if (requests.programChangePending.load() == 0)
            requests.programChangeHandled.exchange(1);
    }
    // The counter nets out opposite steps: two next and one previous leave 1, and a net of 0 does
    // nothing. The current index is read afresh for each kind, as the request before it may have
    // moved it.
    if (const int step = requests.bankSteps.exchange(0))
        StepPresetBank(GetCurrentPresetIndex(), step);
    if (const int step = requests.presetSteps.exchange(0))
        StepPreset(GetCurrentPresetIndex(), step);
}

// Either handles the requests on the timer's own thread or posts the command for the main thread.
// With the option set and no invoker it does nothing, and OnGUITick takes over.
void CAudioPluginInternalsBase::OnMIDIPresetTimer()
{
    if (!m_options.midiPresetRequestsOnMainThread)
        ProcessMIDIPresetRequests();
    else if (m_mainThreadInvoker)
        m_mainThreadInvoker->InvokeAsync(&m_midiPresetRequestsCommand, false);
}

void CAudioPluginInternalsBase::OnGUITick()
{
    // After Shutdown nothing is posted to the main thread any more: the GUI's
    // own tick does that work.
    if (m_mainThreadInvoker)
        return;
    if (m_options.customPropertiesOnMainThread)
        ReleaseCustomPropertiesHere();
    if (m_options.midiPresetRequestsOnMainThread)
        ProcessMIDIPresetRequests();
}

void CAudioPluginInternalsBase::OnReleaseTimer()
{
    ReleaseUnreferencedValues();
}

void CAudioPluginInternalsBase::OnMainThreadRelease()
{
    ReleaseCustomPropertiesHere();
}

// Custom properties are split from the strings, curves and surfaces because the options may tie
// their release to the main thread; the others are released right here.
void CAudioPluginInternalsBase::ReleaseUnreferencedValues()
{
    ReleaseUnusedInputValues();
    if (m_options.customPropertiesOnMainThread && m_mainThreadInvoker)
        m_mainThreadInvoker->InvokeAsync(&m_mainThreadReleaseCommand, false);
    else
        ReleaseUnusedCustomPropertyValues();
}

} // namespace Orrin::Audio::Plugin
