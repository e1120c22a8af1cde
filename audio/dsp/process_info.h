// The audio channels a filter accepts and produces: a list of named I/O
// configurations, the index of the default one (-1 for none) and the main
// configuration, this object's own configuration part, which stands for all
// of them: its info counts are the largest of the list. Without a list the
// main configuration is the only one.
#pragma once

#include "audio/dsp/io_configuration.h"

namespace Orrin::Audio::DSP {

class IProcessInfo : public virtual IIOConfiguration
{
public:
    virtual const Containers::IVector<IIOConfiguration>& GetIOConfigurations() const = 0;
    // An index into GetIOConfigurations, -1 for none.
    virtual int32_t GetDefaultIOConfigurationIndex() const = 0;
};

using CIOConfigurations = CoreUtilities::TDynamicCollection<CIOConfiguration, IIOConfiguration>;

class CProcessInfo : public CIOConfiguration, public virtual IProcessInfo
{
public:
    // No name, no channels, no configurations.
    CProcessInfo();
    // "Main" built as by the channel-count configuration constructor; no list.
    CProcessInfo(int32_t inputs, int32_t outputs, const CInputInfo* inputInfos = nullptr,
                 const COutputInfo* outputInfos = nullptr);
    // Copies of `count` configurations; "Main" gets the largest info counts
    // of them and no busses.
    CProcessInfo(int32_t count, const CIOConfiguration* configurations, int32_t defaultIndex);
    // "Main" with n inputs and n outputs, and the unnamed configurations k/k
    // for k from 1 to n.
    explicit CProcessInfo(int32_t maximumChannels);
    explicit CProcessInfo(const IProcessInfo& other);
    CProcessInfo(const CProcessInfo& other);
    CProcessInfo& operator=(const CProcessInfo& other);

    const Containers::IVector<IIOConfiguration>& GetIOConfigurations() const override { return m_configurations; }
    int32_t GetDefaultIOConfigurationIndex() const override { return m_defaultIndex; }

    CIOConfigurations& GetIOConfigurations() { return m_configurations; }
    void SetDefaultIOConfigurationIndex(int32_t index) { m_defaultIndex = index; }

    // Brings the main configuration in line with the list after it changed:
    // info counts to the largest of the list, then, per side, the busses of
    // the configuration with the most busses (more channels, then the
    // earlier one, breaking ties; one without busses or channels never wins).
    void AlignMainConfiguration();

private:
    void AlignInfoCounts();
    void AlignBusses();

    CIOConfigurations m_configurations;
    int32_t m_defaultIndex = -1;
};

} // namespace Orrin::Audio::DSP
