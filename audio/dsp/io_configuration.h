// One way a filter can be connected: a named list of input and of output
// channel infos (one per channel) and, per side, the busses that group those
// channels. The busses of a side cover its channels in order, each starting
// where the ones before it end; a side may have none, which the process
// information functions treat as one bus of all its channels.
#pragma once

#include "audio/dsp/bus_info.h"
#include "audio/dsp/channel_info.h"
#include "core/containers/vector_adapters.h"

namespace Orrin::Audio::DSP {

class IIOConfiguration : public virtual DataModel::IConstObjectInfo
{
public:
    // One info per input channel.
    virtual const Containers::IVector<IInputInfo>& GetInputs() const = 0;
    virtual const Containers::IVector<IOutputInfo>& GetOutputs() const = 0;
    virtual const Containers::IVector<IBusInfo>& GetInputBusses() const = 0;
    virtual const Containers::IVector<IBusInfo>& GetOutputBusses() const = 0;
};

// Lists grow with Resize, which makes new items default ones ("In", "Out",
// unnamed empty busses).
using CInputInfos = CoreUtilities::TDynamicCollection<CInputInfo, IInputInfo>;
using COutputInfos = CoreUtilities::TDynamicCollection<COutputInfo, IOutputInfo>;
using CBusInfos = CoreUtilities::TDynamicCollection<CBusInfo, IBusInfo>;

class CIOConfiguration : public DataModel::CObjectInfo, public virtual IIOConfiguration
{
public:
    // `inputs` infos named "In" and `outputs` named "Out", then copied from
    // the given arrays (of those lengths) when there are any; one bus
    // "Input" of all the inputs when there are any, one "Output" likewise.
    explicit CIOConfiguration(int32_t inputs = 0, int32_t outputs = 0, const char* name = nullptr,
                              const CInputInfo* inputInfos = nullptr, const COutputInfo* outputInfos = nullptr);
    // Names, description, a clone of the factory and every list item by item,
    // bus numbers included.
    explicit CIOConfiguration(const IIOConfiguration& other);
    CIOConfiguration(const CIOConfiguration& other);
    CIOConfiguration& operator=(const CIOConfiguration& other);

    const Containers::IVector<IInputInfo>& GetInputs() const override { return m_inputs; }
    const Containers::IVector<IOutputInfo>& GetOutputs() const override { return m_outputs; }
    const Containers::IVector<IBusInfo>& GetInputBusses() const override { return m_inputBusses; }
    const Containers::IVector<IBusInfo>& GetOutputBusses() const override { return m_outputBusses; }

    // The lists themselves, for those who build configurations.
    CInputInfos& GetInputs() { return m_inputs; }
    COutputInfos& GetOutputs() { return m_outputs; }
    CBusInfos& GetInputBusses() { return m_inputBusses; }
    CBusInfos& GetOutputBusses() { return m_outputBusses; }

    // Sets each bus's first channel to the sum of the channel counts of the
    // busses before it.
    static void LayOutBusses(CBusInfos& busses);

private:
    CInputInfos m_inputs;
    COutputInfos m_outputs;
    CBusInfos m_inputBusses;
    CBusInfos m_outputBusses;
};

} // namespace Orrin::Audio::DSP
