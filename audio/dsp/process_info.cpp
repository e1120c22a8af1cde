/*
 * Keeps a list of configurations together with a main configuration that sums them up.
 * Constructors and assignment copy both parts, and the align methods derive the main part from the
 * list. Changing the list through its accessor does not touch the main part, so
 * AlignMainConfiguration has to follow such a change.
 */
#include "audio/dsp/process_info.h"

#include <algorithm>

namespace Orrin::Audio::DSP {

namespace {

// The configuration whose side has the most busses, then the most channels,
// the earlier one on a full tie; null when none has busses or channels.
template <typename CountBusses, typename CountChannels>
CIOConfiguration* MostBusses(CIOConfigurations& configurations, CountBusses busses, CountChannels channels)
{
    CIOConfiguration* chosen = nullptr;
    int bestBusses = 0;
    int bestChannels = 0;
    for (int i = 0; i < configurations.GetCount(); ++i)
    {
        CIOConfiguration& configuration = configurations.GetVector()[i];
        const int b = busses(configuration);
        const int c = channels(configuration);
        // Strict comparisons keep the earlier one on a tie. With busses/channels of 1/8, 2/3, 2/6
        // and 2/6 the third wins: busses count before channels, and the fourth is no better.
        if (b > bestBusses || (b == bestBusses && c > bestChannels))
        {
            chosen = &configuration;
            bestBusses = b;
            bestChannels = c;
        }
    }
    return chosen;
}

} // namespace

CProcessInfo::CProcessInfo() = default;

CProcessInfo::CProcessInfo(int32_t inputs, int32_t outputs, const CInputInfo* inputInfos,
                           const COutputInfo* outputInfos)
    : CIOConfiguration(inputs, outputs, "Main", inputInfos, outputInfos)
{
}

CProcessInfo::CProcessInfo(int32_t count, const CIOConfiguration* configurations, int32_t defaultIndex)
    : CIOConfiguration(0, 0, "Main"), m_defaultIndex(defaultIndex)
{
    if (configurations && count > 0)
    {
        m_configurations.Resize(count);
        for (int i = 0; i < count; ++i)
            m_configurations.GetVector()[i] = configurations[i];
    }
    // The base was built with 0 channels, so the main counts come from the list alone; an empty
    // list leaves them at 0.
    AlignInfoCounts();
}

CProcessInfo::CProcessInfo(int32_t maximumChannels) : CIOConfiguration(maximumChannels, maximumChannels, "Main")
{
    if (maximumChannels <= 0)
        return;
    // A maximum of 2 gives 1/1 at index 0 and 2/2 at index 1. The default index stays -1, which
    // stands for the main configuration.
    m_configurations.Resize(maximumChannels);
    for (int k = 1; k <= maximumChannels; ++k)
        m_configurations.GetVector()[k - 1] = CIOConfiguration(k, k);
}

CProcessInfo::CProcessInfo(const IProcessInfo& other)
    : CIOConfiguration(static_cast<const IIOConfiguration&>(other)),
      m_defaultIndex(other.GetDefaultIOConfigurationIndex())
{
    // The source may be any implementation of the interface, so each entry is rebuilt as a
    // CIOConfiguration.
    const Containers::IVector<IIOConfiguration>& configurations = other.GetIOConfigurations();
    m_configurations.Resize(configurations.GetCount());
    for (int i = 0; i < configurations.GetCount(); ++i)
        m_configurations.GetVector()[i] = CIOConfiguration(configurations.GetItem(i));
}

// Virtual bases are constructed by the most derived class, so they are listed here although
// CIOConfiguration's own copy constructor lists some of them too.
CProcessInfo::CProcessInfo(const CProcessInfo& other)
    : IConstObjectInfo(),
      IObjectInfo(),
      IIOConfiguration(),
      IProcessInfo(),
      CIOConfiguration(other),
      m_configurations(other.m_configurations),
      m_defaultIndex(other.m_defaultIndex)
{
}

CProcessInfo& CProcessInfo::operator=(const CProcessInfo& other)
{
    if (this == &other)
        return *this;
    CIOConfiguration::operator=(other);
    m_configurations = other.m_configurations;
    m_defaultIndex = other.m_defaultIndex;
    return *this;
}

void CProcessInfo::AlignMainConfiguration()
{
    AlignInfoCounts();
    AlignBusses();
}

void CProcessInfo::AlignInfoCounts()
{
    // Each side takes its own maximum, possibly from different entries: 1/6 and 4/2 give a main
    // configuration of 4/6, which no entry of the list offers.
    int inputs = 0;
    int outputs = 0;
    for (int i = 0; i < m_configurations.GetCount(); ++i)
    {
        const CIOConfiguration& configuration = m_configurations.GetVector()[i];
        inputs = std::max(inputs, configuration.GetInputs().GetCount());
        outputs = std::max(outputs, configuration.GetOutputs().GetCount());
    }
    GetInputs().Resize(inputs);
    GetOutputs().Resize(outputs);
}

void CProcessInfo::AlignBusses()
{
    // The two sides are chosen separately. A winner that has channels but no busses empties the
    // main bus list; without a winner the present busses stay.
    CIOConfiguration* inputs = MostBusses(
        m_configurations, [](const CIOConfiguration& c) { return c.GetInputBusses().GetCount(); },
        [](const CIOConfiguration& c) { return c.GetInputs().GetCount(); });
    if (inputs)
        GetInputBusses() = inputs->GetInputBusses();
    CIOConfiguration* outputs = MostBusses(
        m_configurations, [](const CIOConfiguration& c) { return c.GetOutputBusses().GetCount(); },
        [](const CIOConfiguration& c) { return c.GetOutputs().GetCount(); });
    if (outputs)
        GetOutputBusses() = outputs->GetOutputBusses();
}

} // namespace Orrin::Audio::DSP
