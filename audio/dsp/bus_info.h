// A bus: a run of consecutive channels on one side of an I/O configuration,
// with a name, the index of its first channel among the side's channels and
// its channel count. The numbers have no setter: the configurations and the
// process information reader lay busses out.
#pragma once

#include <cstdint>

#include "datamodel/objects/object_info.h"

namespace Orrin::Audio::DSP {

class CIOConfiguration;

namespace ProcessInfoUtils {
class CBusReader;
}

class IBusInfo : public virtual DataModel::IConstObjectInfo
{
public:
    virtual int32_t GetFirstChannel() const = 0;
    virtual int32_t GetChannelsCount() const = 0;
};

class CBusInfo : public DataModel::CObjectInfo, public virtual IBusInfo
{
public:
    explicit CBusInfo(const char* name = nullptr, int32_t firstChannel = 0, int32_t channelsCount = 0)
        : CObjectInfo(name), m_firstChannel(firstChannel), m_channelsCount(channelsCount)
    {
    }
    CBusInfo(const CBusInfo& other) = default;
    // The object info part (raising its changed event) and both numbers.
    CBusInfo& operator=(const CBusInfo& other)
    {
        if (this != &other)
            CopyFrom(static_cast<const IBusInfo&>(other));
        return *this;
    }

    using CObjectInfo::CopyFrom;
    // The object info part through CopyFrom, which raises the changed event,
    // then the first channel and the channel count.
    virtual void CopyFrom(const IBusInfo& other)
    {
        CObjectInfo::CopyFrom(other);
        m_firstChannel = other.GetFirstChannel();
        m_channelsCount = other.GetChannelsCount();
    }

    int32_t GetFirstChannel() const override { return m_firstChannel; }
    int32_t GetChannelsCount() const override { return m_channelsCount; }

private:
    friend class CIOConfiguration;
    friend class ProcessInfoUtils::CBusReader;

    int32_t m_firstChannel;
    int32_t m_channelsCount;
};

} // namespace Orrin::Audio::DSP
