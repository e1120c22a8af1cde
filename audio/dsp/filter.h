// The processing contract of every DSP object: set up with an I/O
// configuration, a block size and a sample rate; fed blocks of audio streams
// and MIDI events on a regular path and on a silent path; described by info
// objects for its inputs (whose values arrive as filter properties) and for
// its outputs (whose values it exposes with dirty flags).
//
// The filter takes no lock: the plug-in core serializes every call, making
// the block calls on the host's audio thread.
#pragma once

#include <cstdint>

#include "audio/dsp/audio_stream.h"
#include "audio/dsp/filter_product_info.h"
#include "audio/dsp/process_info.h"
#include "audio/dsp/transport_info.h"
#include "audio/midi/midi_target.h"
#include "core/command.h"
#include "core/events/notify.h"
#include "core/serialization/data_stream.h"
#include "datamodel/objects/curve_info.h"
#include "datamodel/objects/custom_property_info.h"
#include "datamodel/values/output_data_sync.h"
#include "datamodel/values/param_info.h"
#include "datamodel/values/string_info.h"
#include "datamodel/values/surface_info.h"

namespace Orrin::Audio::DSP {

class IConstFilterProperties;
class IConstFilterPropertiesVariations;

// One block.
struct FilterProcessData
{
    // One stream per input channel; may be null.
    const IConstAudioStreams* inputs = nullptr;
    IAudioStreams* outputs = nullptr;
    int32_t frames = 0;
    // The property values at the start and end of the block; null when no
    // change is pending.
    const IConstFilterPropertiesVariations* propertiesVariations = nullptr;
    const MIDI::IConstMIDIEvents* midiInput = nullptr;
    // Receives the events the filter sends; may be null.
    MIDI::IMIDITarget* midiOutput = nullptr;
    // A second target of the host shell, which no filter reads.
    MIDI::IMIDITarget* bufferedMIDITarget = nullptr;
    ITransportInfo* transport = nullptr;
    // Set by the host shell for each block; only a gated peak meter reads it.
    int32_t hostValue = 0;
    bool offline = false;
};

// One processing set-up.
struct FilterSetupData
{
    // Apply every input's default value after the set-up.
    bool applyDefaults = false;
    int32_t maximumBlockSize = 0;
    // How many property variation vectors the plug-in core preallocates; the
    // filter does not read it.
    int32_t maximumVariations = 0;
    // Into the process information's configurations; -1 for the main one.
    int32_t ioConfigurationIndex = -1;
    // Channels to use; negative for all channels of the configuration.
    int32_t inputChannels = -1;
    int32_t outputChannels = -1;
    bool offline = false;
};

using IDirtyVector = Containers::IVector<Core::IDirty>;

class IFilter
{
public:
    // A copy with the filter's settings, owned by the caller.
    virtual IFilter* Clone() const = 0;
    virtual const IConstFilterProductInfo& GetProductInfo() const = 0;
    virtual void Setup(const FilterSetupData& setup, double sampleRate) = 0;

    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetInputParamsInfos() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstStringInfo>& GetInputStringsInfos() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>& GetInputCurvesInfos() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>& GetInputSurfacesInfos() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetInputCustomPropertiesInfos() const = 0;
    virtual void ApplyProperties(const IConstFilterProperties& properties) = 0;

    virtual const IProcessInfo& GetProcessInfo() const = 0;
    virtual const IIOConfiguration& GetCurrentIOConfiguration() const = 0;
    // Frames of output after the last audible input; negative for endless.
    virtual int32_t GetTailSize() const = 0;
    virtual int32_t GetLatency() const = 0;

    // Whether a block whose inputs are all silent must still be processed.
    virtual bool MustProcessSilence(const FilterProcessData& data) = 0;
    // Audio thread.
    virtual void Process(const FilterProcessData& data) = 0;
    // Audio thread: a block whose inputs are all silent; true when the
    // filter ran.
    virtual bool ProcessSilence(const FilterProcessData& data) = 0;
    // Clears what the filter keeps between blocks.
    virtual void Reset() = 0;
    // Audio thread: runs `work`, which makes a block's calls of Process and
    // ProcessSilence (a block cut in pieces makes several), where those calls
    // run best, and returns once it has run. A filter whose processing runs
    // on a thread of its own runs it there, so that the pieces make one
    // hand-over rather than one each.
    virtual void RunBlockWork(Core::ICommand& work) = 0;

    // The filter implements bypass itself; the bypass manager then only
    // forwards blocks.
    virtual bool HandlesBypass() const = 0;
    virtual void SetBypassed(bool bypassed) = 0;
    // While bypassed, the filter's tail is mixed into the dry signal.
    virtual bool KeepsTailWhenBypassed() const = 0;
    // The filter reads or writes MIDI; while bypassed its MIDI is redirected.
    virtual bool ProcessesMIDI() const = 0;

    // State saved with the plug-in under "internalDSPState"; null for none.
    virtual Serialization::ISerializable* GetInternalDSPState() = 0;
    // Copies the live processing state into that object before a save.
    virtual void UpdateInternalDSPState() = 0;
    // Takes a freshly loaded state object into processing.
    virtual void ApplyInternalDSPState() = 0;

    // The filter's own timer for its output data; null lets the plug-in core
    // time it.
    virtual IOutputDataSync* GetOutputDataSync() = 0;
    // Computes the output and meter parameter values.
    virtual void ComputeOutputData() = 0;
    // Brings the output strings, curves, surfaces and custom properties and
    // their dirty flags up to date.
    virtual void UpdateOutputObjects() = 0;

    // Outputs: the reader reads an object only when its flag is set and
    // clears the flag; the filter sets it when the value changes.
    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetOutputParamsInfos() const = 0;
    virtual const Containers::IConstValueVector<double>& GetOutputParamsValues() const = 0;
    // Read-only values for display (status, levels).
    virtual const Containers::IConstVector<DataModel::Objects::IConstParamInfo>& GetMeterParamsInfos() const = 0;
    virtual const Containers::IConstValueVector<double>& GetMeterParamsValues() const = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstStringInfo>& GetOutputStringsInfos() const = 0;
    virtual const Containers::IConstValueVector<const char*>& GetOutputStringsValues() const = 0;
    virtual IDirtyVector& GetOutputStringsDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCurveInfo>& GetOutputCurvesInfos() const = 0;
    virtual const Containers::IConstValueVector<const Math::IFunction&>& GetOutputCurvesValues() const = 0;
    virtual IDirtyVector& GetOutputCurvesDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstSurfaceInfo>& GetOutputSurfacesInfos() const = 0;
    virtual const Containers::IConstValueVector<const Math::IBinaryFunction&>& GetOutputSurfacesValues() const = 0;
    virtual IDirtyVector& GetOutputSurfacesDirty() = 0;
    virtual const Containers::IConstVector<DataModel::Objects::IConstCustomPropertyInfo>&
    GetOutputCustomPropertiesInfos() const = 0;
    virtual const Containers::IConstValueVector<const DataModel::Objects::IDynamicPropertyValue&>&
    GetOutputCustomPropertiesValues() const = 0;
    virtual IDirtyVector& GetOutputCustomPropertiesDirty() = 0;

    virtual ~IFilter() = default;
};

} // namespace Orrin::Audio::DSP
