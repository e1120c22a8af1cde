/*
 * Builds configurations from channel counts or from another configuration, and lays out their
 * busses. The count constructor sizes both info lists, then gives a side that has channels a
 * single bus over all of them. A source known just by its interface is copied item by item through
 * CopyFrom, while a CIOConfiguration is copied list by list. LayOutBusses derives first channels
 * from the channel counts, so it has to run again after a bus is added, removed or resized.
 */
#include "audio/dsp/io_configuration.h"

namespace Orrin::Audio::DSP {

namespace {

template <typename List, typename I>
void CopyList(List& target, const Containers::IVector<I>& source)
{
    // The target is sized first, so each item already exists as a concrete object when CopyFrom
    // fills it from the interface.
    target.Resize(source.GetCount());
    for (int i = 0; i < source.GetCount(); ++i)
        target.GetVector()[i].CopyFrom(source.GetItem(i));
}

template <typename List, typename Info>
void FillInfos(List& infos, int32_t count, const Info* from)
{
    infos.Resize(count);
    if (from)
        for (int i = 0; i < count; ++i)
            infos.GetVector()[i].CopyFrom(from[i]);
}

void SetSingleBus(CBusInfos& busses, const char* name, int32_t channels)
{
    // A side without channels keeps an empty bus list rather than a bus of 0 channels.
    if (channels <= 0)
        return;
    busses.Resize(1);
    busses.GetVector()[0] = CBusInfo(name, 0, channels);
}

} // namespace

CIOConfiguration::CIOConfiguration(int32_t inputs, int32_t outputs, const char* name, const CInputInfo* inputInfos,
                                   const COutputInfo* outputInfos)
    : CObjectInfo(name)
{
    FillInfos(m_inputs, inputs, inputInfos);
    FillInfos(m_outputs, outputs, outputInfos);
    SetSingleBus(m_inputBusses, "Input", inputs);
    SetSingleBus(m_outputBusses, "Output", outputs);
}

CIOConfiguration::CIOConfiguration(const IIOConfiguration& other) : CObjectInfo(other)
{
    CopyList(m_inputs, other.GetInputs());
    CopyList(m_outputs, other.GetOutputs());
    CopyList(m_inputBusses, other.GetInputBusses());
    CopyList(m_outputBusses, other.GetOutputBusses());
}

CIOConfiguration::CIOConfiguration(const CIOConfiguration& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      IIOConfiguration(),
      CObjectInfo(other),
      m_inputs(other.m_inputs),
      m_outputs(other.m_outputs),
      m_inputBusses(other.m_inputBusses),
      m_outputBusses(other.m_outputBusses)
{
}

CIOConfiguration& CIOConfiguration::operator=(const CIOConfiguration& other)
{
    if (this == &other)
        return *this;
    // Lists keep their items and assign them one by one.
    CObjectInfo::operator=(other);
    m_inputs = other.m_inputs;
    m_outputs = other.m_outputs;
    m_inputBusses = other.m_inputBusses;
    m_outputBusses = other.m_outputBusses;
    return *this;
}

void CIOConfiguration::LayOutBusses(CBusInfos& busses)
{
    // Busses of 2, 6 and 2 channels get the first channels 0, 2 and 8.
    int32_t first = 0;
    for (int i = 0; i < busses.GetCount(); ++i)
    {
        CBusInfo& bus = busses.GetVector()[i];
        bus.m_firstChannel = first;
        first += bus.m_channelsCount;
    }
}

} // namespace Orrin::Audio::DSP
