/*
 * Keeps one channel table for the inputs and one for the outputs, and derives from each a reverse
 * table indexed by outer channel. Both sides share the same helpers, which take a CSide of
 * references, so a change made there lands in the object's own members. Every edit of a table ends
 * by filling or rebuilding its reverse table. Loading reads the counts first, then the tables they
 * govern, and sizes the reverse tables last; those are recomputed rather than stored.
 */
#include "audio/dsp/processor_io_map.h"

#include <algorithm>

#include "core/serialization/container_serializers.h"

namespace Orrin::Audio::DSP {

namespace {

using Serialization::IReadDataStream;

void CopyMap(CProcessorIOMap::CChannelMap& target, const CProcessorIOMap::CChannelMap& source)
{
    // The target is sized first because copy_n assigns to existing elements and adds none.
    target.SetCount(source.GetCount());
    std::copy_n(source.GetItems(), source.GetCount(), target.GetItems());
}

bool MapsEqual(const CProcessorIOMap::CChannelMap& a, const CProcessorIOMap::CChannelMap& b)
{
    // Comparing the counts first keeps std::equal from reading past the end of b when a is longer.
    return a.GetCount() == b.GetCount() && std::equal(a.GetItems(), a.GetItems() + a.GetCount(), b.GetItems());
}

// A stored side count; -1 and other negative counts mean "no map".
bool ReadCount(const IReadDataStream& stream, const char* name, int32_t& count)
{
    int32_t stored = 0;
    // `count` is assigned only on success, so a missing or oversized value leaves the caller's
    // previous count in force.
    if (!stream.ReadInt32(name, stored) || stored > CProcessorIOMap::kMaxChannels)
        return false;
    count = stored;
    return true;
}

// Map entries: a channel beyond the bound reads as absent.
struct CChannelElement
{
    static bool Write(Serialization::IWriteDataStream& stream, const char* name, const int32_t& channel)
    {
        return stream.WriteInt32(name, channel);
    }
    static bool Read(const IReadDataStream& stream, const char* name, int32_t& channel)
    {
        int32_t stored = 0;
        if (!stream.ReadInt32(name, stored) || stored > CProcessorIOMap::kMaxChannels)
            return false;
        channel = stored;
        return true;
    }
    static void Release(int32_t&) {}
};

// A map object: its entry count, then the entries. The count must lie
// within the bound; a partial stream still updates the entries it carries.
class CChannelMapReader : public Serialization::IDeSerialize
{
public:
    CChannelMapReader(CProcessorIOMap::CChannelMap& map, const char* prefix) : m_map(map), m_prefix(prefix) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool partial = stream.IsPartialData();
        int32_t count = 0;
        // The temporary that supplies the name lives until the end of the whole condition, so the
        // name stays valid while ReadInt32 uses it.
        if (!stream.ReadInt32(Serialization::CCountedSequenceNames(m_prefix).GetCountName(), count) || count < 0 ||
            count > CProcessorIOMap::kMaxChannels)
        {
            if (partial)
                Serialization::TVectorDeSerializer<CProcessorIOMap::CChannelMap, CChannelElement>(m_map, m_prefix)
                    .DeSerialize(stream);
            // False even for a partial stream that updated some entries;
            // CProcessorIOMap::DeSerialize turns this into success for partial streams.
            return false;
        }
        return Serialization::TDynamicVectorDeSerializer<CProcessorIOMap::CChannelMap, CChannelElement>(m_map,
                                                                                                         m_prefix)
                   .DeSerialize(stream) ||
               partial;
    }

private:
    CProcessorIOMap::CChannelMap& m_map;
    const char* m_prefix;
};

} // namespace

CProcessorIOMap::CProcessorIOMap(const CProcessorIOMap& other) : ISerializable()
{
    *this = other;
}

CProcessorIOMap& CProcessorIOMap::operator=(const CProcessorIOMap& other)
{
    if (this == &other)
        return *this;
    m_inputsCount = other.m_inputsCount;
    m_outputsCount = other.m_outputsCount;
    CopyMap(m_inputsMap, other.m_inputsMap);
    CopyMap(m_outputsMap, other.m_outputsMap);
    m_muteUnusedChannels = other.m_muteUnusedChannels;
    m_inputStreams = other.m_inputStreams;
    m_outputStreams = other.m_outputStreams;
    m_silentOutputStreams = other.m_silentOutputStreams;
    CopyMap(m_inputsReverseMap, other.m_inputsReverseMap);
    CopyMap(m_outputsReverseMap, other.m_outputsReverseMap);
    return *this;
}

bool CProcessorIOMap::operator==(const CProcessorIOMap& other) const
{
    return m_inputsCount == other.m_inputsCount && m_outputsCount == other.m_outputsCount &&
           MapsEqual(m_inputsMap, other.m_inputsMap) && MapsEqual(m_outputsMap, other.m_outputsMap) &&
           m_muteUnusedChannels == other.m_muteUnusedChannels;
}

int32_t CProcessorIOMap::GetMapping(int32_t count, const CChannelMap& map, int32_t index)
{
    if (count < 0 || index < 0 || index >= map.GetCount())
        return -1;
    return map[index];
}

int32_t CProcessorIOMap::GetInputMapping(int32_t index) const
{
    return GetMapping(m_inputsCount, m_inputsMap, index);
}

int32_t CProcessorIOMap::GetOutputMapping(int32_t index) const
{
    return GetMapping(m_outputsCount, m_outputsMap, index);
}

void CProcessorIOMap::SetInputsCount(int32_t count)
{
    SetCount(Inputs(), count);
}

void CProcessorIOMap::SetOutputsCount(int32_t count)
{
    // SetCount makes the same test, but without it here a rejected count would still resize the
    // silent streams and leave them out of step with m_outputsCount.
    if (count == m_outputsCount || count > kMaxChannels)
        return;
    SetCount(Outputs(), count);
    ResizeSilentOutputStreams(std::max(count, 0));
}

void CProcessorIOMap::SetCount(CSide side, int32_t count)
{
    if (count == side.count || count > kMaxChannels)
        return;
    const int32_t previous = side.count;
    side.count = count;
    const int32_t size = std::max(count, 0);
    side.map.SetCount(size, -1);
    side.streams.SetSize(size);
    // Only a side without a map gets the identity; a count of 0 already is a map. Going from -1 to
    // 2 gives {0, 1}, then going to 4 gives {0, 1, -1, -1}, while going from 0 to 2 gives {-1,
    // -1}.
    if (previous < 0)
    {
        // A new map wires channel i to outer channel i.
        side.reverseMap.SetCount(size);
        for (int32_t i = 0; i < size; ++i)
        {
            side.map[i] = i;
            side.reverseMap[i] = i;
        }
    }
    else
        RebuildReverseMap(side);
}

void CProcessorIOMap::SetInputMapping(int32_t index, int32_t channel)
{
    SetMapping(Inputs(), index, channel);
}

void CProcessorIOMap::SetOutputMapping(int32_t index, int32_t channel)
{
    SetMapping(Outputs(), index, channel);
}

void CProcessorIOMap::SetMapping(CSide side, int32_t index, int32_t channel)
{
    if (index < 0 || index >= side.map.GetCount() || channel > kMaxChannels)
        return;
    side.map[index] = channel;
    // The reverse map only grows here, and must do so before the rebuild, which skips channels
    // beyond its end. With map {0, 1}, connecting index 0 to channel 3 gives map {3, 1} and
    // reverse map {-1, 1, -1, 0}.
    if (channel >= side.reverseMap.GetCount())
        side.reverseMap.SetCount(channel + 1, -1);
    // A full rebuild is needed because several entries may share a channel: with map {2, 2},
    // moving entry 1 away must bring entry 0 back as the owner of channel 2.
    RebuildReverseMap(side);
}

void CProcessorIOMap::RebuildReverseMap(const CSide& side)
{
    std::fill_n(side.reverseMap.GetItems(), side.reverseMap.GetCount(), -1);
    // A loaded map carries its own entry count, which may differ from the side's count, so the
    // smaller one bounds the loop. A negative side count runs no iteration and leaves the reverse
    // map all -1.
    const int32_t used = std::min(side.count, side.map.GetCount());
    // Ascending order lets a later entry overwrite an earlier one, which makes the
    // highest-numbered processor channel win a shared outer channel.
    for (int32_t i = 0; i < used; ++i)
    {
        const int32_t channel = side.map[i];
        if (channel >= 0 && channel < side.reverseMap.GetCount())
            side.reverseMap[channel] = i;
    }
}

void CProcessorIOMap::ResizeReverseMap(const CSide& side)
{
    const int32_t used = std::min(side.count, side.map.GetCount());
    int32_t largest = -1;
    for (int32_t i = 0; i < used; ++i)
        largest = std::max(largest, side.map[i]);
    // Map {3, -1, 1} has 3 as its largest entry, so the reverse map gets 4 entries, {-1, 2, -1,
    // 0}. Without a connected channel it becomes empty.
    side.reverseMap.SetCount(largest + 1);
    RebuildReverseMap(side);
}

void CProcessorIOMap::ResizeSilentOutputStreams(int32_t count)
{
    const int32_t previous = m_silentOutputStreams.GetCount();
    m_silentOutputStreams.SetSize(count, true);
    // Only added slots get a fresh stream; when shrinking, the loop does not run.
    for (int32_t i = previous; i < count; ++i)
        m_silentOutputStreams[i] = CEmptyStream();
}

bool CProcessorIOMap::Serialize(Serialization::IWriteDataStream& stream) const
{
    bool all = stream.WriteInt32("inputsCount", m_inputsCount);
    // The write stands left of && so that it still runs after an earlier one has failed.
    all = stream.WriteInt32("outputsCount", m_outputsCount) && all;
    if (m_inputsCount >= 0)
        all = stream.WriteObject("inputsMap", Serialization::TVectorSerializer<CChannelMap>(m_inputsMap, "in")) && all;
    if (m_outputsCount >= 0)
        all =
            stream.WriteObject("outputsMap", Serialization::TVectorSerializer<CChannelMap>(m_outputsMap, "out")) && all;
    all = stream.WriteBool("muteUnusedChannels", m_muteUnusedChannels) && all;
    return all;
}

bool CProcessorIOMap::ReadMap(const IReadDataStream& stream, const char* name, const char* prefix, CSide side)
{
    // Serialize writes no map object for such a side, so its absence counts as success and old
    // entries are dropped.
    if (side.count < 0)
    {
        side.map.SetCount(0);
        return true;
    }
    CChannelMapReader reader(side.map, prefix);
    return stream.ReadObject(name, reader);
}

bool CProcessorIOMap::DeSerialize(const IReadDataStream& stream)
{
    const bool partial = stream.IsPartialData();
    // Both counts must be settled before the maps are read, since ReadMap decides by them whether
    // a map is expected.
    bool all = ReadCount(stream, "inputsCount", m_inputsCount);
    m_inputStreams.SetSize(std::max(m_inputsCount, 0));
    all = ReadCount(stream, "outputsCount", m_outputsCount) && all;
    m_outputStreams.SetSize(std::max(m_outputsCount, 0));
    ResizeSilentOutputStreams(std::max(m_outputsCount, 0));

    all = ReadMap(stream, "inputsMap", "in", Inputs()) && all;
    all = ReadMap(stream, "outputsMap", "out", Outputs()) && all;
    // Runs even after a failed read, because entries or counts may have changed by then.
    ResizeReverseMap(Inputs());
    ResizeReverseMap(Outputs());

    // The flag takes no part in the result.
    bool mute = false;
    // A partial stream without the flag keeps the current setting; a full one resets it to false.
    if (stream.ReadBool("muteUnusedChannels", mute))
        m_muteUnusedChannels = mute;
    else if (!partial)
        m_muteUnusedChannels = false;
    return all || partial;
}

} // namespace Orrin::Audio::DSP
