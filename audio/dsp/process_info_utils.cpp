/*
 * Stores process information in named attributes, reads it back, and answers questions about
 * busses and configurations. Writers and readers come in matching pairs that nest: process
 * information, configuration, list, bus. A process information without a list is stored as one
 * plain configuration, otherwise as its list and default index, and the reader tries the plain
 * form first. The queries treat a side with channels but no busses as one bus, except for the
 * maximum bus counts, and fall back to the main configuration where an index names no entry.
 */
#include "audio/dsp/process_info_utils.h"

#include <algorithm>

#include "core/serialization/counted_sequence.h"

namespace Orrin::Audio::DSP::ProcessInfoUtils {

using Serialization::IDeSerialize;
using Serialization::IReadDataStream;
using Serialization::ISerialize;
using Serialization::IWriteDataStream;

namespace {

// These names are the stored format, shared by writers and readers; after a change to one, data
// stored earlier no longer supplies that attribute.
constexpr const char* kName = "name";
constexpr const char* kInputs = "inputs";
constexpr const char* kOutputs = "outputs";
constexpr const char* kInputBusses = "input_busses";
constexpr const char* kOutputBusses = "output_busses";
constexpr const char* kConfigs = "configs";
constexpr const char* kDefaultConfig = "default_config";
constexpr const char* kCount = "count";
constexpr const char* kChannels = "channels";
constexpr const char* kBusElement = "bus";
constexpr const char* kConfigElement = "config";

// A list: "count", then one object per item named element + index.
template <typename I, typename ItemWriter>
class TVectorWriter : public ISerialize
{
public:
    TVectorWriter(const Containers::IVector<I>& items, const char* element) : m_items(items), m_element(element) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        const int count = m_items.GetCount();
        // Here and in the other writers the call stands before the && so that a failed write does
        // not keep the later ones from being tried; the result still tells of the failure.
        bool written = stream.WriteInt32(kCount, count);
        Serialization::CCountedSequenceNames names(m_element);
        for (int i = 0; i < count; ++i)
            written = stream.WriteObject(names.GetItemName(i), ItemWriter(m_items.GetItem(i))) && written;
        return written;
    }

private:
    const Containers::IVector<I>& m_items;
    const char* m_element;
};

template <typename ItemWriter, typename I>
bool WriteVectorAttribute(IWriteDataStream& stream, const char* name, const Containers::IVector<I>& items,
                          const char* element)
{
    // The writer holds references and a bare pointer, which is enough because it is a temporary
    // that lives until WriteObject returns.
    return stream.WriteObject(name, TVectorWriter<I, ItemWriter>(items, element));
}

class CBusWriter : public ISerialize
{
public:
    explicit CBusWriter(const IBusInfo& bus) : m_bus(bus) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        const bool named = stream.WriteString(kName, m_bus.GetName());
        return stream.WriteInt32(kChannels, m_bus.GetChannelsCount()) && named;
    }

private:
    const IBusInfo& m_bus;
};

// Channels are stored as counts only, without the names of their infos, and busses without their
// first channels, which ReadConfiguration works out again.
bool WriteConfiguration(IWriteDataStream& stream, const IIOConfiguration& configuration)
{
    bool written = stream.WriteString(kName, configuration.GetName());
    written = stream.WriteInt32(kInputs, configuration.GetInputs().GetCount()) && written;
    written = stream.WriteInt32(kOutputs, configuration.GetOutputs().GetCount()) && written;
    written = WriteVectorAttribute<CBusWriter>(stream, kInputBusses, configuration.GetInputBusses(), kBusElement) &&
              written;
    written = WriteVectorAttribute<CBusWriter>(stream, kOutputBusses, configuration.GetOutputBusses(), kBusElement) &&
              written;
    return written;
}

class CConfigurationWriter : public ISerialize
{
public:
    explicit CConfigurationWriter(const IIOConfiguration& configuration) : m_configuration(configuration) {}

    bool Serialize(IWriteDataStream& stream) const override { return WriteConfiguration(stream, m_configuration); }

private:
    const IIOConfiguration& m_configuration;
};

class CProcessInfoWriter : public ISerialize
{
public:
    explicit CProcessInfoWriter(const IProcessInfo& processInfo) : m_processInfo(processInfo) {}

    bool Serialize(IWriteDataStream& stream) const override
    {
        const Containers::IVector<IIOConfiguration>& configurations = m_processInfo.GetIOConfigurations();
        // The form without a list puts the configuration's attributes directly into this object.
        // The list form leaves the main configuration out, since the reader derives it from the
        // list.
        if (configurations.GetCount() <= 0)
            return WriteConfiguration(stream, m_processInfo);
        const bool written = WriteVectorAttribute<CConfigurationWriter>(stream, kConfigs, configurations, kConfigElement);
        return stream.WriteInt32(kDefaultConfig, m_processInfo.GetDefaultIOConfigurationIndex()) && written;
    }

private:
    const IProcessInfo& m_processInfo;
};

// A stored count within bounds; anything else counts as missing and leaves
// `count` as it was.
bool ReadStoredCount(const IReadDataStream& stream, const char* name, int32_t& count)
{
    int32_t stored = 0;
    // The bounds are checked before the value can size a list, so a damaged count cannot ask for a
    // huge or negative one.
    if (!stream.ReadInt32(name, stored) || stored < 0 || stored > kMaxStoredCount)
        return false;
    count = stored;
    return true;
}

// Sets the name in every case: empty when the stream has none.
bool ReadName(const IReadDataStream& stream, DataModel::CObjectInfo& info)
{
    char* text = nullptr;
    const bool found = stream.ReadString(kName, text);
    info.SetName(found && text ? text : "");
    // The buffer belongs to this function once ReadString returns. It is still null if nothing was
    // handed over, and delete[] accepts that.
    delete[] text;
    return found;
}

// Reads a list into `list`, whose items ItemReader reads. Without "count" a
// full stream leaves the list alone; otherwise the list takes the stored
// count (or keeps its own on a partial stream) and each item is read.
template <typename List, typename ItemReader>
class TVectorReader : public IDeSerialize
{
public:
    TVectorReader(List& list, const char* element) : m_list(list), m_element(element) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        const bool partial = stream.IsPartialData();
        // Starting from the present count is what lets a partial stream update a list in place:
        // with 3 items and no stored count, Resize keeps 3 and each of them is offered its object.
        int32_t count = m_list.GetCount();
        const bool counted = ReadStoredCount(stream, kCount, count);
        if (!counted && !partial)
            return false;
        m_list.Resize(count);
        bool complete = counted;
        Serialization::CCountedSequenceNames names(m_element);
        for (int i = 0; i < count; ++i)
        {
            ItemReader reader(m_list.GetVector()[i]);
            // Reading goes on after an incomplete item, so the later ones still get their data.
            complete = stream.ReadObject(names.GetItemName(i), reader) && complete;
        }
        // A full stream with a missing item reports failure, but the list has by then its new size
        // and whatever could be read.
        return complete || partial;
    }

private:
    List& m_list;
    const char* m_element;
};

template <typename ItemReader, typename List>
bool ReadVectorAttribute(const IReadDataStream& stream, const char* name, List& list, const char* element)
{
    TVectorReader<List, ItemReader> reader(list, element);
    return stream.ReadObject(name, reader);
}

} // namespace

// Named in CBusInfo as the one reader that writes a bus's channel count.
class CBusReader : public IDeSerialize
{
public:
    // The class stands outside the unnamed namespaces around it, because a class in there would be
    // a different one from the CBusReader that CBusInfo names.
    explicit CBusReader(CBusInfo& bus) : m_bus(bus) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        bool complete = ReadName(stream, m_bus);
        int32_t channels = 0;
        // Without a usable count the bus keeps the one it has. The first channel is not touched
        // here and is stale until ReadConfiguration lays the busses out.
        if (ReadStoredCount(stream, kChannels, channels))
            m_bus.m_channelsCount = channels;
        else
            complete = false;
        return complete || stream.IsPartialData();
    }

private:
    CBusInfo& m_bus;
};

namespace {

bool ReadConfiguration(const IReadDataStream& stream, CIOConfiguration& configuration)
{
    // Each attribute is read even after one was missing, so on a partial stream the counts and
    // busses that are present take effect and the others keep their values.
    bool complete = ReadName(stream, configuration);
    int32_t count = 0;
    if (ReadStoredCount(stream, kInputs, count))
        configuration.GetInputs().Resize(count);
    else
        complete = false;
    if (ReadStoredCount(stream, kOutputs, count))
        configuration.GetOutputs().Resize(count);
    else
        complete = false;
    complete = ReadVectorAttribute<CBusReader>(stream, kInputBusses, configuration.GetInputBusses(), kBusElement) &&
               complete;
    complete = ReadVectorAttribute<CBusReader>(stream, kOutputBusses, configuration.GetOutputBusses(), kBusElement) &&
               complete;
    // This has to follow the reading of both lists, since it adds up the channel counts just read:
    // 2 and 4 channels start at 0 and 2.
    CIOConfiguration::LayOutBusses(configuration.GetInputBusses());
    CIOConfiguration::LayOutBusses(configuration.GetOutputBusses());
    return complete || stream.IsPartialData();
}

class CConfigurationReader : public IDeSerialize
{
public:
    explicit CConfigurationReader(CIOConfiguration& configuration) : m_configuration(configuration) {}

    bool DeSerialize(const IReadDataStream& stream) override { return ReadConfiguration(stream, m_configuration); }

private:
    CIOConfiguration& m_configuration;
};

class CProcessInfoReader : public IDeSerialize
{
public:
    explicit CProcessInfoReader(CProcessInfo& processInfo) : m_processInfo(processInfo) {}

    bool DeSerialize(const IReadDataStream& stream) override
    {
        // A partial stream always reads as the single form: a configuration
        // read on it reports success.
        if (ReadConfiguration(stream, m_processInfo))
        {
            // Entries left from before would take precedence over the configuration just read in
            // the lookups below. Once the list is empty, each default index leads to the main
            // configuration.
            m_processInfo.GetIOConfigurations().Resize(0);
            return true;
        }
        // On a full stream the list form ends up here because it has no "inputs" or "outputs" at
        // this level, which makes the plain reading incomplete.
        const bool partial = stream.IsPartialData();
        const bool configsRead =
            ReadVectorAttribute<CConfigurationReader>(stream, kConfigs, m_processInfo.GetIOConfigurations(),
                                                      kConfigElement);
        // Stays -1 when a full stream has no default, so an index from before does not survive
        // into the new list.
        int32_t index = -1;
        if (stream.ReadInt32(kDefaultConfig, index) || !partial)
            m_processInfo.SetDefaultIOConfigurationIndex(index);
        if (!configsRead && !partial)
            return false;
        // The list form carries no main configuration, so its channel counts and busses are taken
        // from the entries just read.
        m_processInfo.AlignMainConfiguration();
        return configsRead;
    }

private:
    CProcessInfo& m_processInfo;
};

// 6 channels without busses count as 1 bus, while 6 channels in busses of 2 and 4 count as 2.
int32_t BussesCount(const Containers::IVector<IBusInfo>& busses, int channels)
{
    if (busses.GetCount() > 0)
        return busses.GetCount();
    return channels > 0 ? 1 : 0;
}

int32_t BusChannelsCount(const Containers::IVector<IBusInfo>& busses, int channels, int32_t bus)
{
    // With no busses, bus 0 stands for the whole side. Any other index, like one outside an
    // existing bus list, gives 0.
    if (busses.GetCount() <= 0)
        return bus == 0 ? channels : 0;
    return bus >= 0 && bus < busses.GetCount() ? busses.GetItem(bus).GetChannelsCount() : 0;
}

int32_t BussesForChannels(const Containers::IVector<IBusInfo>& busses, int channels, int32_t wanted)
{
    // Finds how many leading busses hold the wanted channels. With busses of 2, 2 and 4, wanting 3
    // or 4 gives 2 and wanting 5 gives 3. Wanting 0 gives 1 here, because the first sum already
    // reaches it.
    int32_t sum = 0;
    for (int i = 0; i < busses.GetCount(); ++i)
    {
        sum += busses.GetItem(i).GetChannelsCount();
        if (sum >= wanted)
            return i + 1;
    }
    // Reached without busses or when all of them together hold too few channels. The side then
    // counts as one bus if it has channels.
    if (wanted == 0)
        return 0;
    return channels > 0 ? 1 : 0;
}

int32_t MaxBussesCount(const IProcessInfo& processInfo, bool inputs)
{
    const auto count = [inputs](const IIOConfiguration& configuration) {
        return (inputs ? configuration.GetInputBusses() : configuration.GetOutputBusses()).GetCount();
    };
    // Only listed busses count, so a side with channels but no busses adds 0 here, where
    // GetInputsCount and GetOutputsCount would say 1. The main configuration takes part as well as
    // the list.
    int32_t result = count(processInfo);
    const Containers::IVector<IIOConfiguration>& configurations = processInfo.GetIOConfigurations();
    for (int i = 0; i < configurations.GetCount(); ++i)
        result = std::max(result, count(configurations.GetItem(i)));
    return result;
}

uint32_t Magnitude(int32_t value)
{
    // Negating in unsigned arithmetic also works for the lowest int32_t: -2147483648 gives
    // 2147483648, where negating the signed value would overflow.
    return value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
}

} // namespace

bool WriteProcessInfo(IWriteDataStream& stream, const char* name, const IProcessInfo& processInfo)
{
    return stream.WriteObject(name, CProcessInfoWriter(processInfo));
}

bool ReadProcessInfo(const IReadDataStream& stream, const char* name, CProcessInfo& processInfo)
{
    // The reader writes straight into processInfo, so a false result can leave it partly changed.
    // A caller that needs the old state on failure has to read into a copy.
    CProcessInfoReader reader(processInfo);
    return stream.ReadObject(name, reader);
}

int32_t GetInputsCount(const IIOConfiguration& configuration)
{
    return BussesCount(configuration.GetInputBusses(), configuration.GetInputs().GetCount());
}

int32_t GetOutputsCount(const IIOConfiguration& configuration)
{
    return BussesCount(configuration.GetOutputBusses(), configuration.GetOutputs().GetCount());
}

int32_t GetInputBusChannelsCount(const IIOConfiguration& configuration, int32_t bus)
{
    return BusChannelsCount(configuration.GetInputBusses(), configuration.GetInputs().GetCount(), bus);
}

int32_t GetOutputBusChannelsCount(const IIOConfiguration& configuration, int32_t bus)
{
    return BusChannelsCount(configuration.GetOutputBusses(), configuration.GetOutputs().GetCount(), bus);
}

int32_t GetMaxInputBussesCount(const IProcessInfo& processInfo)
{
    return MaxBussesCount(processInfo, true);
}

int32_t GetMaxOutputBussesCount(const IProcessInfo& processInfo)
{
    return MaxBussesCount(processInfo, false);
}

int32_t GetInputBussesCountForChannels(const IIOConfiguration& configuration, int32_t channels)
{
    return BussesForChannels(configuration.GetInputBusses(), configuration.GetInputs().GetCount(), channels);
}

int32_t GetOutputBussesCountForChannels(const IIOConfiguration& configuration, int32_t channels)
{
    return BussesForChannels(configuration.GetOutputBusses(), configuration.GetOutputs().GetCount(), channels);
}

int32_t GetIOConfigurationsCount(const IProcessInfo& processInfo)
{
    // At least 1, to go with GetIOConfiguration, which returns the main configuration for index 0
    // when there is no list.
    return std::max(processInfo.GetIOConfigurations().GetCount(), 1);
}

const IIOConfiguration& GetIOConfiguration(const IProcessInfo& processInfo, int32_t index)
{
    const Containers::IVector<IIOConfiguration>& configurations = processInfo.GetIOConfigurations();
    if (index >= 0 && index < configurations.GetCount())
        return configurations.GetItem(index);
    // Also the way out for -1, so the results of FindBestIOConfiguration and the default index can
    // be passed in without a check.
    return processInfo;
}

const IIOConfiguration& GetDefaultIOConfiguration(const IProcessInfo& processInfo)
{
    return GetIOConfiguration(processInfo, processInfo.GetDefaultIOConfigurationIndex());
}

int32_t FindBestIOConfiguration(const IProcessInfo& processInfo, int32_t inputChannels, int32_t outputChannels,
                                int32_t inputBusses, int32_t outputBusses)
{
    // The main counts are the largest of an aligned list. A request that is negative or above them
    // is cut to them: asking for 8 inputs where the most is 6 searches for 6 instead of finding
    // nothing.
    const int32_t mainInputs = processInfo.GetInputs().GetCount();
    const int32_t mainOutputs = processInfo.GetOutputs().GetCount();
    const int32_t wantedInputs = inputChannels < 0 || inputChannels > mainInputs ? mainInputs : inputChannels;
    const int32_t wantedOutputs = outputChannels < 0 || outputChannels > mainOutputs ? mainOutputs : outputChannels;
    const Containers::IVector<IIOConfiguration>& configurations = processInfo.GetIOConfigurations();
    if (configurations.GetCount() <= 0)
        return -1;

    // Differences of the best so far; the start values lose to any
    // configuration with enough channels.
    int32_t bestInputs = mainInputs + wantedInputs;
    int32_t bestOutputs = mainOutputs + wantedOutputs;
    int32_t bestInputBusses = GetInputsCount(processInfo) + inputBusses;
    int32_t bestOutputBusses = GetOutputsCount(processInfo) + outputBusses;
    // Stays -1 if no entry has enough channels on both sides. Entries of 1/6 and 4/2 make a main
    // configuration of 4/6, but a request for 4/6 fits neither.
    int32_t best = -1;
    for (int i = 0; i < configurations.GetCount(); ++i)
    {
        const IIOConfiguration& configuration = configurations.GetItem(i);
        const int32_t dInputs = configuration.GetInputs().GetCount() - wantedInputs;
        const int32_t dOutputs = configuration.GetOutputs().GetCount() - wantedOutputs;
        // A wanted bus count of 0 means that any number will do, so that side adds nothing to the
        // comparison.
        const int32_t dInputBusses = inputBusses == 0 ? 0 : GetInputsCount(configuration) - inputBusses;
        const int32_t dOutputBusses = outputBusses == 0 ? 0 : GetOutputsCount(configuration) - outputBusses;
        // Nothing can beat a full match, so the first one ends the search.
        if (dInputs == 0 && dOutputs == 0 && dInputBusses == 0 && dOutputBusses == 0)
            return i;
        // Too few channels rule an entry out however close it is; surplus channels only add to its
        // distance.
        if (dInputs < 0 || dOutputs < 0)
            continue;
        // Channels decide before busses. With a main configuration of 6/6 and a request for 3/3,
        // the start distance is 9 + 9 = 18. Of the entries 2/2, 4/4 and 6/6 the first is too
        // small, the second takes the lead with 1 + 1 = 2, and the third loses with 3 + 3 = 6, so
        // the result is 1.
        const uint32_t distance = Magnitude(dInputs) + Magnitude(dOutputs);
        const uint32_t bestDistance = Magnitude(bestInputs) + Magnitude(bestOutputs);
        if (distance > bestDistance)
            continue;
        if (distance == bestDistance)
        {
            // Fewer busses than wanted never replace enough of them.
            if ((bestInputBusses >= 0 && dInputBusses < 0) || (bestOutputBusses >= 0 && dOutputBusses < 0))
                continue;
            // Between equal channel distances the smaller bus difference wins, and an equal one
            // keeps the earlier entry. With 2 input busses wanted and any number of output busses,
            // an entry with 3 replaces a best one with 4, since 1 is less than 2, but another with
            // 3 does not replace it in turn.
            if (Magnitude(dInputBusses) + Magnitude(dOutputBusses) >=
                Magnitude(bestInputBusses) + Magnitude(bestOutputBusses))
                continue;
        }
        // The four differences and the index change together, because the next entry is compared
        // with all of them.
        bestInputs = dInputs;
        bestOutputs = dOutputs;
        bestInputBusses = dInputBusses;
        bestOutputBusses = dOutputBusses;
        best = i;
    }
    return best;
}

} // namespace Orrin::Audio::DSP::ProcessInfoUtils
