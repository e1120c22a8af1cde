/*
 * Empties and fills the record of an instance's objects. CopyFrom goes through the source's
 * getters, so it accepts any implementation of the interface, and it copies addresses: the objects
 * stay shared with the source and must live as long as the record is used. Only the format name
 * and the options are copied as content. A field added to the record needs a line in both Reset
 * and CopyFrom.
 */
#include "audio/plugin/gui_connections.h"

#include <cstring>

namespace Orrin::Audio::Plugin {

void CGUIConnections::Reset()
{
    productInfo = nullptr;
    packageInfo = nullptr;
    processInfo = nullptr;
    ioConfiguration = nullptr;
    connectedInputs = nullptr;
    connectedOutputs = nullptr;
    inputBusses = nullptr;
    outputBusses = nullptr;
    latency = nullptr;
    inputParams = nullptr;
    inputStrings = nullptr;
    inputCurves = nullptr;
    inputSurfaces = nullptr;
    inputCustomProperties = nullptr;
    outputParams = nullptr;
    privateOutputParams = nullptr;
    outputStrings = nullptr;
    outputCurves = nullptr;
    outputSurfaces = nullptr;
    outputCustomProperties = nullptr;
    pluginModel = nullptr;
    pluginState = nullptr;
    historyManager = nullptr;
    midiController = nullptr;
    midiControllerInfo = nullptr;
    defaultSettings = nullptr;
    midiInputDefault = nullptr;
    midiOutputDefault = nullptr;
    programChangeChannel = nullptr;
    cyclePresetsInBank = nullptr;
    presetsManager = nullptr;
    filePaths = nullptr;
    sampleRate = nullptr;
    maxBlockSize = nullptr;
    // Held by value, so it is replaced by a default-constructed set rather than nulled.
    options = CAudioPluginOptions();
    tickCommand = nullptr;
    customPropertyInitFactory = nullptr;
    customPropertyFactory = nullptr;
    engineControl = nullptr;
    connectNotify = nullptr;
    cpuMeter = nullptr;
    m_formatName[0] = '\0';
}

// The name must not point into this record's own buffer, because the first byte is cleared before
// anything is copied.
void CGUIConnections::SetFormatName(const char* name)
{
    m_formatName[0] = '\0';
    if (!name)
        return;
    // strncpy writes no terminator when the name fills the buffer. Of a 300-character name it
    // copies 256, and the next line turns the last of them into the terminator, leaving 255.
    std::strncpy(m_formatName, name, kNameSize);
    m_formatName[kNameSize - 1] = '\0';
}

void CGUIConnections::CopyFrom(const IPluginGUIConnections* source)
{
    // Without this check a self-copy would lose the format name, since SetFormatName empties the
    // very buffer it would then read.
    if (source == this)
        return;
    if (!source)
    {
        Reset();
        return;
    }
    productInfo = source->GetProductInfo();
    packageInfo = source->GetPackageInfo();
    processInfo = source->GetProcessInfo();
    // Copied into this record's buffer, so the name remains usable after the source is gone.
    SetFormatName(source->GetFormatName());
    ioConfiguration = source->GetIOConfigurationValue();
    connectedInputs = source->GetConnectedInputsCount();
    connectedOutputs = source->GetConnectedOutputsCount();
    inputBusses = source->GetInputBussesCount();
    outputBusses = source->GetOutputBussesCount();
    latency = source->GetLatency();
    inputParams = source->GetInputParams();
    inputStrings = source->GetInputStrings();
    inputCurves = source->GetInputCurves();
    inputSurfaces = source->GetInputSurfaces();
    inputCustomProperties = source->GetInputCustomProperties();
    outputParams = source->GetOutputParams();
    privateOutputParams = source->GetPrivateOutputParams();
    outputStrings = source->GetOutputStrings();
    outputCurves = source->GetOutputCurves();
    outputSurfaces = source->GetOutputSurfaces();
    outputCustomProperties = source->GetOutputCustomProperties();
    pluginModel = source->GetPluginModel();
    pluginState = source->GetPluginState();
    historyManager = source->GetHistoryManager();
    midiController = source->GetMIDIController();
    midiControllerInfo = source->GetMIDIControllerInfo();
    defaultSettings = source->GetDefaultSettings();
    midiInputDefault = source->GetMIDIInputDefault();
    midiOutputDefault = source->GetMIDIOutputDefault();
    programChangeChannel = source->GetMIDIProgramChangeChannel();
    cyclePresetsInBank = source->GetCycleNextPrevPresetInBank();
    presetsManager = source->GetPresetsManager();
    filePaths = source->GetFilePaths();
    sampleRate = source->GetSampleRate();
    maxBlockSize = source->GetMaxBlockSize();
    // A copy as of now: later changes to the source's options do not show here, whereas changes
    // inside the pointed-to objects do.
    options = source->GetOptions();
    tickCommand = source->GetTickCommand();
    customPropertyInitFactory = source->GetCustomPropertyInitFactory();
    customPropertyFactory = source->GetCustomPropertyFactory();
    engineControl = source->GetEngineControl();
    connectNotify = source->GetConnectNotify();
    // The copy constructor gets here without a Reset, so a field left out of this list would hold
    // an indeterminate value in a copied record.
    cpuMeter = source->GetCpuMeter();
}

} // namespace Orrin::Audio::Plugin
