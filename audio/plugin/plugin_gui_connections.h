// The record of one plug-in instance's objects through which its GUI, its
// application model and its DSP model find them. The internals fill one when
// they connect; every entry may be null (the instance has no such object, or
// it is not connected yet). Getters only, in a fixed order.
#pragma once

#include "audio/dsp/filter_product_info.h"
#include "audio/dsp/process_info.h"
#include "audio/plugin/audio_plugin_options.h"
#include "core/command.h"
#include "core/containers/vector_views.h"
#include "core/events/notify.h"
#include "datamodel/objects/capture_object.h"
#include "datamodel/objects/capture_object_factory.h"
#include "datamodel/values/package_info.h"

namespace Orrin::Serialization {
class ISerializable;
class IHistoryManager;
} // namespace Orrin::Serialization

namespace Orrin::DataModel::Objects {
class ICustomPropertyInitFactory;
}

namespace Orrin::Audio::Plugin {

class IAudioPluginModel;
class IMIDIController;
class IAudioPluginDefaultSettings;
class IPresetsManager;
class IAudioPluginDataPath;
class ICustomPropertyFactory;
class IAudioEngineControl;
class IConnectNotify;
class ICpuMeter;

// The lists the record hands out. Inputs are writable (any thread sets them),
// outputs read-only.
using IInputParams = Containers::IVector<DataModel::ICaptureParam>;
using IOutputParams = Containers::IConstVector<DataModel::IConstCaptureParam>;
using IInputStrings = Containers::IVector<DataModel::TICaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>>;
using IInputCurves =
    Containers::IVector<DataModel::TICaptureObjectFactory<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>>;
using IInputSurfaces = Containers::IVector<
    DataModel::TICaptureObjectFactory<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>>;
using IInputCustomProperties = Containers::IVector<DataModel::TICaptureObjectFactory<
    const DataModel::Objects::IDynamicPropertyValue&, DataModel::Objects::IConstCustomPropertyInfo>>;
using IOutputStrings =
    Containers::IVector<DataModel::TIConstCaptureObjectFactory<const char*, DataModel::Objects::IConstStringInfo>>;
using IOutputCurves = Containers::IVector<
    DataModel::TIConstCaptureObjectFactory<const Math::IFunction&, DataModel::Objects::IConstCurveInfo>>;
using IOutputSurfaces = Containers::IVector<
    DataModel::TIConstCaptureObjectFactory<const Math::IBinaryFunction&, DataModel::Objects::IConstSurfaceInfo>>;
using IOutputCustomProperties = Containers::IVector<DataModel::TIConstCaptureObjectFactory<
    const DataModel::Objects::IDynamicPropertyValue&, DataModel::Objects::IConstCustomPropertyInfo>>;

class IPluginGUIConnections
{
public:
    virtual const DSP::IConstFilterProductInfo* GetProductInfo() const = 0;
    virtual const IPackageInfo* GetPackageInfo() const = 0;
    virtual const DSP::IProcessInfo* GetProcessInfo() const = 0;
    // "AU", "SelfBuiltin" ...; never null.
    virtual const char* GetFormatName() const = 0;
    // The selected I/O configuration (-1 automatic), only when the host may
    // select one.
    virtual Core::TIValue<int>* GetIOConfigurationValue() const = 0;
    virtual const Core::TIConstValue<int>* GetConnectedInputsCount() const = 0;
    virtual const Core::TIConstValue<int>* GetConnectedOutputsCount() const = 0;
    virtual const Core::TIConstValue<int>* GetInputBussesCount() const = 0;
    virtual const Core::TIConstValue<int>* GetOutputBussesCount() const = 0;
    // Samples.
    virtual const Core::TIConstValue<int>* GetLatency() const = 0;
    // "Bypass" first, then the filter's parameters.
    virtual IInputParams* GetInputParams() const = 0;
    virtual IInputStrings* GetInputStrings() const = 0;
    virtual IInputCurves* GetInputCurves() const = 0;
    virtual IInputSurfaces* GetInputSurfaces() const = 0;
    virtual IInputCustomProperties* GetInputCustomProperties() const = 0;
    virtual const IOutputParams* GetOutputParams() const = 0;
    // The filter's meter values.
    virtual const IOutputParams* GetPrivateOutputParams() const = 0;
    virtual IOutputStrings* GetOutputStrings() const = 0;
    virtual IOutputCurves* GetOutputCurves() const = 0;
    virtual IOutputSurfaces* GetOutputSurfaces() const = 0;
    virtual IOutputCustomProperties* GetOutputCustomProperties() const = 0;
    virtual IAudioPluginModel* GetPluginModel() const = 0;
    virtual Serialization::ISerializable* GetPluginState() const = 0;
    virtual Serialization::IHistoryManager* GetHistoryManager() const = 0;
    virtual IMIDIController* GetMIDIController() const = 0;
    // Named "MIDIController"; its objects factory holds the "locked" flag.
    virtual const DataModel::IConstObjectInfo* GetMIDIControllerInfo() const = 0;
    virtual IAudioPluginDefaultSettings* GetDefaultSettings() const = 0;
    // "MIDIInputDefault", "MIDIOutputDefault", "MIDIProgramChangeChannel",
    // "cycleNextPrevPresetInBank".
    virtual Core::TIValue<bool>* GetMIDIInputDefault() const = 0;
    virtual Core::TIValue<bool>* GetMIDIOutputDefault() const = 0;
    virtual Core::TIValue<int>* GetMIDIProgramChangeChannel() const = 0;
    virtual Core::TIValue<bool>* GetCycleNextPrevPresetInBank() const = 0;
    virtual IPresetsManager* GetPresetsManager() const = 0;
    virtual const IAudioPluginDataPath* GetFilePaths() const = 0;
    virtual const Core::TIConstValue<double>* GetSampleRate() const = 0;
    virtual const Core::TIConstValue<double>* GetMaxBlockSize() const = 0;
    virtual CAudioPluginOptions GetOptions() const = 0;
    // Run by the GUI on its own thread, about every 100 ms.
    virtual Core::ICommand* GetTickCommand() const = 0;
    virtual DataModel::Objects::ICustomPropertyInitFactory* GetCustomPropertyInitFactory() const = 0;
    // Only when the filter has an internal DSP state.
    virtual ICustomPropertyFactory* GetCustomPropertyFactory() const = 0;
    virtual IAudioEngineControl* GetEngineControl() const = 0;
    virtual IConnectNotify* GetConnectNotify() const = 0;
    // Only with the CPU meter option.
    virtual ICpuMeter* GetCpuMeter() const = 0;
    virtual ~IPluginGUIConnections() = default;
};

} // namespace Orrin::Audio::Plugin
