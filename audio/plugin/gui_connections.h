// A plain record of an instance's objects: one field per getter of
// IPluginGUIConnections, the format name in a buffer of 256 characters and a
// copy of the options. It owns none of the objects. The internals fill one
// field by field; a GUI or a model keeps a snapshot of any record with
// CopyFrom. A reset record has every object absent, an empty name and the
// default options.
#pragma once

#include "audio/plugin/plugin_gui_connections.h"

namespace Orrin::Audio::Plugin {

// The fields are public so that an owner can set them one at a time, while the name is private
// because its buffer must stay terminated. A const record still hands out non-const pointers to
// many of its objects: constness protects the record, not what it points to.
class CGUIConnections : public IPluginGUIConnections
{
public:
    // Size in bytes with the terminator included.
    static constexpr int kNameSize = 256;

    // The pointer fields have no initializers of their own, so this call is what makes a new
    // record start with null pointers.
    CGUIConnections() { Reset(); }
    // The base is default-constructed and CopyFrom supplies all the fields, starting from unset
    // ones.
    CGUIConnections(const CGUIConnections& other) : IPluginGUIConnections() { CopyFrom(&other); }
    // Assigning a record to itself changes nothing, as CopyFrom returns early in that case.
    CGUIConnections& operator=(const CGUIConnections& other)
    {
        CopyFrom(&other);
        return *this;
    }

    // Every value of the source through its getters; null resets.
    void CopyFrom(const IPluginGUIConnections* source);
    // Forgets the pointers without deleting anything, since the record owns none of the objects.
    void Reset();
    // At most 255 characters are kept; null empties the name.
    void SetFormatName(const char* name);

    // Like the other pointer getters, returns the field as it stands, so a caller must expect null
    // for an object that was not supplied.
    const DSP::IConstFilterProductInfo* GetProductInfo() const override { return productInfo; }
    const IPackageInfo* GetPackageInfo() const override { return packageInfo; }
    const DSP::IProcessInfo* GetProcessInfo() const override { return processInfo; }
    // Never null: an absent name is an empty string. The pointer leads into this record, so it is
    // valid only as long as the record lives, and its text changes with the next SetFormatName,
    // CopyFrom or Reset.
    const char* GetFormatName() const override { return m_formatName; }
    // Writable through TIValue, unlike the connection and bus counts and the latency, which are
    // handed out as TIConstValue.
    Core::TIValue<int>* GetIOConfigurationValue() const override { return ioConfiguration; }
    const Core::TIConstValue<int>* GetConnectedInputsCount() const override { return connectedInputs; }
    const Core::TIConstValue<int>* GetConnectedOutputsCount() const override { return connectedOutputs; }
    const Core::TIConstValue<int>* GetInputBussesCount() const override { return inputBusses; }
    const Core::TIConstValue<int>* GetOutputBussesCount() const override { return outputBusses; }
    const Core::TIConstValue<int>* GetLatency() const override { return latency; }
    IInputParams* GetInputParams() const override { return inputParams; }
    IInputStrings* GetInputStrings() const override { return inputStrings; }
    IInputCurves* GetInputCurves() const override { return inputCurves; }
    IInputSurfaces* GetInputSurfaces() const override { return inputSurfaces; }
    IInputCustomProperties* GetInputCustomProperties() const override { return inputCustomProperties; }
    // Parameters going out are const to the caller, whereas the output strings, curves, surfaces
    // and custom properties are not.
    const IOutputParams* GetOutputParams() const override { return outputParams; }
    // Has the same type as GetOutputParams but its own field; the compiler will not notice if the
    // two are exchanged.
    const IOutputParams* GetPrivateOutputParams() const override { return privateOutputParams; }
    IOutputStrings* GetOutputStrings() const override { return outputStrings; }
    IOutputCurves* GetOutputCurves() const override { return outputCurves; }
    IOutputSurfaces* GetOutputSurfaces() const override { return outputSurfaces; }
    IOutputCustomProperties* GetOutputCustomProperties() const override { return outputCustomProperties; }
    IAudioPluginModel* GetPluginModel() const override { return pluginModel; }
    Serialization::ISerializable* GetPluginState() const override { return pluginState; }
    Serialization::IHistoryManager* GetHistoryManager() const override { return historyManager; }
    IMIDIController* GetMIDIController() const override { return midiController; }
    const DataModel::IConstObjectInfo* GetMIDIControllerInfo() const override { return midiControllerInfo; }
    IAudioPluginDefaultSettings* GetDefaultSettings() const override { return defaultSettings; }
    Core::TIValue<bool>* GetMIDIInputDefault() const override { return midiInputDefault; }
    Core::TIValue<bool>* GetMIDIOutputDefault() const override { return midiOutputDefault; }
    Core::TIValue<int>* GetMIDIProgramChangeChannel() const override { return programChangeChannel; }
    Core::TIValue<bool>* GetCycleNextPrevPresetInBank() const override { return cyclePresetsInBank; }
    IPresetsManager* GetPresetsManager() const override { return presetsManager; }
    const IAudioPluginDataPath* GetFilePaths() const override { return filePaths; }
    // Gives the value object and not a number, so a record copied earlier still reads the same
    // object as its source.
    const Core::TIConstValue<double>* GetSampleRate() const override { return sampleRate; }
    const Core::TIConstValue<double>* GetMaxBlockSize() const override { return maxBlockSize; }
    // Returns a copy; changing it does not affect the record.
    CAudioPluginOptions GetOptions() const override { return options; }
    Core::ICommand* GetTickCommand() const override { return tickCommand; }
    DataModel::Objects::ICustomPropertyInitFactory* GetCustomPropertyInitFactory() const override
    {
        return customPropertyInitFactory;
    }
    // Separate from the init factory above. A property made by this factory belongs to the caller,
    // the factory itself does not.
    ICustomPropertyFactory* GetCustomPropertyFactory() const override { return customPropertyFactory; }
    IAudioEngineControl* GetEngineControl() const override { return engineControl; }
    IConnectNotify* GetConnectNotify() const override { return connectNotify; }
    // The meter may be read from any thread, but the field holding it is a plain pointer: filling
    // the record while another thread calls this getter needs synchronization outside this class.
    ICpuMeter* GetCpuMeter() const override { return cpuMeter; }

    // The fields, in the getters' order (the name apart).
    const DSP::IConstFilterProductInfo* productInfo;
    const IPackageInfo* packageInfo;
    const DSP::IProcessInfo* processInfo;
    Core::TIValue<int>* ioConfiguration;
    // From here to latency five neighbours share one type, so a mix-up in an assignment compiles
    // without complaint.
    const Core::TIConstValue<int>* connectedInputs;
    const Core::TIConstValue<int>* connectedOutputs;
    const Core::TIConstValue<int>* inputBusses;
    const Core::TIConstValue<int>* outputBusses;
    const Core::TIConstValue<int>* latency;
    IInputParams* inputParams;
    IInputStrings* inputStrings;
    IInputCurves* inputCurves;
    IInputSurfaces* inputSurfaces;
    IInputCustomProperties* inputCustomProperties;
    const IOutputParams* outputParams;
    const IOutputParams* privateOutputParams;
    IOutputStrings* outputStrings;
    IOutputCurves* outputCurves;
    IOutputSurfaces* outputSurfaces;
    IOutputCustomProperties* outputCustomProperties;
    IAudioPluginModel* pluginModel;
    Serialization::ISerializable* pluginState;
    Serialization::IHistoryManager* historyManager;
    IMIDIController* midiController;
    const DataModel::IConstObjectInfo* midiControllerInfo;
    IAudioPluginDefaultSettings* defaultSettings;
    // This and the next field share a type too; keep input and output in step with their getters.
    Core::TIValue<bool>* midiInputDefault;
    Core::TIValue<bool>* midiOutputDefault;
    Core::TIValue<int>* programChangeChannel;
    Core::TIValue<bool>* cyclePresetsInBank;
    IPresetsManager* presetsManager;
    const IAudioPluginDataPath* filePaths;
    const Core::TIConstValue<double>* sampleRate;
    const Core::TIConstValue<double>* maxBlockSize;
    // The only public field held by value, which is why its complete type must be known here,
    // while the pointers need no more than declarations.
    CAudioPluginOptions options;
    Core::ICommand* tickCommand;
    DataModel::Objects::ICustomPropertyInitFactory* customPropertyInitFactory;
    ICustomPropertyFactory* customPropertyFactory;
    IAudioEngineControl* engineControl;
    IConnectNotify* connectNotify;
    ICpuMeter* cpuMeter;

private:
    // Written only by Reset and SetFormatName, which both leave it terminated; the bytes after the
    // terminator carry no meaning.
    char m_formatName[kNameSize];
};

} // namespace Orrin::Audio::Plugin
