/*
 * Checks the channel map that ties a processor's inputs and outputs to outer channels. In a map
 * the index is the processor channel and the entry is the outer channel; the reverse map swaps the
 * two, and -1 marks a place without a partner in either. The tests change a map through its
 * setters or fill it with DeSerialize from memory or XML documents, then compare forward and
 * reverse map, since the reverse one must follow each change of the forward one. Stored documents
 * are partly built by hand, so that their counts and entries can contradict each other.
 */
#include "audio/dsp/processor_io_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"

namespace Orrin::Audio::DSP {
namespace {

using Serialization::CMemDataObject;

// Copies the map into a vector, so that one comparison covers both its length and its entries.
std::vector<int32_t> Entries(const CProcessorIOMap::CChannelMap& map)
{
    return std::vector<int32_t>(map.GetItems(), map.GetItems() + map.GetCount());
}

// A map object as stored: its entry count under `prefix`Count, then the entries.
void WriteMap(CMemDataObject& document, const char* name, const char* prefix, int32_t count,
              std::vector<int32_t> entries)
{
    CMemDataObject map;
    // The count is written as given and not taken from `entries`, which lets a case store -3 or a
    // count beyond the bound next to a single real entry.
    map.WriteInt32((std::string(prefix) + "Count").c_str(), count);
    for (size_t i = 0; i < entries.size(); ++i)
        map.WriteInt32((prefix + std::to_string(i)).c_str(), entries[i]);
    document.WriteObject(name, Serialization::CMemDataObjectWriter(&map));
}

TEST(ProcessorIOMap, CountsAndMappingsKeepTheReverseMapInStep)
{
    CProcessorIOMap map;
    EXPECT_FALSE(map.IsSet());
    // With no count set there is no entry to look up, and the answer is -1 rather than a failure.
    EXPECT_EQ(map.GetOutputMapping(0), -1);

    map.SetInputsCount(2);
    EXPECT_TRUE(map.IsSet());
    // The first count on an unset map connects the channels one to one.
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(Entries(map.GetInputsReverseMap()), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(map.GetInputStreams().GetCount(), 2);

    map.SetInputsCount(3);
    // Growing an existing map differs from the first count: the added channel starts at -1, not at
    // 2. It names no outer channel, so the reverse map keeps its two entries.
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{0, 1, -1}));
    EXPECT_EQ(Entries(map.GetInputsReverseMap()), (std::vector<int32_t>{0, 1}));

    map.SetInputsCount(2);
    map.SetInputMapping(0, 4);
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{4, 1}));
    // Outer channel 4 needs a reverse map of 5 entries. Processor channel 0 moves to place 4, and
    // place 0, which it left, becomes -1.
    EXPECT_EQ(Entries(map.GetInputsReverseMap()), (std::vector<int32_t>{-1, 1, -1, -1, 0}));
    EXPECT_EQ(map.GetInputMapping(0), 4);
    EXPECT_EQ(map.GetInputMapping(2), -1);

    // Two processor channels on one outer channel: the higher one wins.
    map.SetInputMapping(0, 1);
    // Channels 0 and 1 now both point at outer channel 1, and place 1 holds the 1. The reverse map
    // keeps its length of 5 although nothing uses channel 4 any more.
    EXPECT_EQ(Entries(map.GetInputsReverseMap()), (std::vector<int32_t>{-1, 1, -1, -1, -1}));

    // Indexes outside the map and channels beyond the bound are ignored.
    map.SetInputMapping(2, 0);
    map.SetInputMapping(1, CProcessorIOMap::kMaxChannels + 1);
    map.SetInputsCount(CProcessorIOMap::kMaxChannels + 1);
    // The three refused calls leave both the entries and the count as they were.
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(map.GetInputsCount(), 2);

    map.SetOutputsCount(3);
    EXPECT_EQ(map.GetOutputMapping(2), 2);
    // The silent streams and the output streams both follow the output count.
    EXPECT_EQ(map.GetSilentOutputStreamsCount(), 3);
    EXPECT_EQ(map.GetOutputStreams().GetCount(), 3);
}

TEST(ProcessorIOMap, EqualityIgnoresReverseMapsAndMappers)
{
    CProcessorIOMap a;
    a.SetInputsCount(2);
    a.SetInputMapping(0, 5);
    // Going to 5 and back to 0 leaves the same forward map as b's, {0, 1}, but a longer reverse
    // map.
    a.SetInputMapping(0, 0);
    CProcessorIOMap b;
    b.SetInputsCount(2);
    // a's reverse map grew to 6 entries, b's did not.
    ASSERT_NE(a.GetInputsReverseMap().GetCount(), b.GetInputsReverseMap().GetCount());
    CEmptyStreams streams(1);
    // A stream set on b alone must not make the two maps unequal.
    b.GetInputStreams().SetItem(0, &streams, 0);
    EXPECT_TRUE(a == b);

    b.SetMuteUnusedChannels(true);
    EXPECT_TRUE(a != b);
    CProcessorIOMap copy(b);
    EXPECT_TRUE(copy == b);
    // Compared on its own, because == does not look at the reverse maps and would not notice a
    // copy that lost one.
    EXPECT_EQ(Entries(copy.GetInputsReverseMap()), Entries(b.GetInputsReverseMap()));
}

TEST(ProcessorIOMap, WritesItsKeysAndReadsThemBack)
{
    CProcessorIOMap fresh;
    CMemDataObject empty;
    EXPECT_TRUE(fresh.Serialize(empty));
    int32_t count = 0;
    EXPECT_TRUE(empty.ReadInt32("inputsCount", count));
    // An unset side is stored as a count of -1 with no map object beside it, while the mute flag
    // is written in any case.
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(empty.ReadInt32("outputsCount", count));
    EXPECT_EQ(count, -1);
    EXPECT_FALSE(empty.HasValue("inputsMap"));
    EXPECT_FALSE(empty.HasValue("outputsMap"));
    EXPECT_TRUE(empty.HasValue("muteUnusedChannels"));

    CProcessorIOMap map;
    map.SetInputsCount(2);
    map.SetInputMapping(1, 3);
    map.SetOutputsCount(1);
    map.SetMuteUnusedChannels(true);
    CMemDataObject document;
    EXPECT_TRUE(map.Serialize(document));
    CMemDataObject inputs;
    // ReadObject hands the nested object to an IDeSerialize as a stream, so this local type copies
    // the keys of interest into `inputs`. A key the stream lacks is not copied, and the check
    // below then misses it.
    struct CCopy : Serialization::IDeSerialize
    {
        CMemDataObject& target;
        explicit CCopy(CMemDataObject& target) : target(target) {}
        bool DeSerialize(const Serialization::IReadDataStream& stream) override
        {
            int32_t value = 0;
            for (const char* name : {"inCount", "in0", "in1"})
                if (stream.ReadInt32(name, value))
                    target.WriteInt32(name, value);
            return true;
        }
    } copy(inputs);
    ASSERT_TRUE(document.ReadObject("inputsMap", copy));
    for (const auto& [name, expected] : std::vector<std::pair<const char*, int32_t>>{{"inCount", 2}, {"in0", 0}, {"in1", 3}})
    {
        EXPECT_TRUE(inputs.ReadInt32(name, count)) << name;
        EXPECT_EQ(count, expected) << name;
    }

    CProcessorIOMap read;
    EXPECT_TRUE(read.DeSerialize(document));
    EXPECT_TRUE(read == map);
    // The reverse map is rebuilt from the entries {0, 3}: the largest entry, 3, gives four places,
    // with channel 0 at place 0 and channel 1 at place 3.
    EXPECT_EQ(Entries(read.GetInputsReverseMap()), (std::vector<int32_t>{0, -1, -1, 1}));
    EXPECT_EQ(read.GetOutputStreams().GetCount(), 1);
    EXPECT_EQ(read.GetSilentOutputStreamsCount(), 1);
}

TEST(ProcessorIOMap, AReadMapSizesItsReverseMapFromItsLargestEntry)
{
    CMemDataObject document;
    document.WriteInt32("inputsCount", 2);
    document.WriteInt32("outputsCount", -1);
    // The largest entry, 2, gives a reverse map of three places; the -1 takes none.
    WriteMap(document, "inputsMap", "in", 2, {2, -1});
    // Without the flag the read still succeeds, with the flag cleared.
    CProcessorIOMap map;
    // Set beforehand, so that the cleared flag after the read can only come from the read itself.
    map.SetMuteUnusedChannels(true);
    EXPECT_TRUE(map.DeSerialize(document));
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{2, -1}));
    EXPECT_EQ(Entries(map.GetInputsReverseMap()), (std::vector<int32_t>{-1, -1, 0}));
    EXPECT_FALSE(map.GetMuteUnusedChannels());
    EXPECT_EQ(map.GetOutputMapping(0), -1);
}

TEST(ProcessorIOMap, OutOfBoundCountsAndChannelsReadAsAbsent)
{
    const int32_t tooMany = CProcessorIOMap::kMaxChannels + 1;
    // Each case reads into a map of one channel, {0}. An expected {0} with a reverse size of 1
    // therefore means that the stored map was refused, and {1, 0} that it was taken, even where
    // the read as a whole reports failure. In the last case the count of -1 empties the side
    // although the document still holds an entry.
    const struct
    {
        const char* what;
        int32_t inputsCount;
        int32_t entryCount;
        std::vector<int32_t> entries;
        bool read;
        std::vector<int32_t> map;
        int32_t reverseSize;
    } cases[] = {
        {"in range", 2, 2, {1, 0}, true, {1, 0}, 2},
        // The count stays 1 and the two stored entries are read.
        {"side count beyond the bound", tooMany, 2, {1, 0}, false, {1, 0}, 2},
        {"negative entry count", 1, -3, {5}, false, {0}, 1},
        {"entry count beyond the bound", 1, tooMany, {5}, false, {0}, 1},
        {"channel beyond the bound", 1, 1, {0x7fffffff}, false, {0}, 1},
        {"no map at all", -1, 1, {4}, true, {}, 0},
    };
    for (const auto& c : cases)
    {
        CMemDataObject document;
        document.WriteInt32("inputsCount", c.inputsCount);
        document.WriteInt32("outputsCount", -1);
        WriteMap(document, "inputsMap", "in", c.entryCount, c.entries);
        document.WriteBool("muteUnusedChannels", false);

        // An existing map of one channel keeps what the stream cannot give.
        CProcessorIOMap map;
        map.SetInputsCount(1);
        EXPECT_EQ(map.DeSerialize(document), c.read) << c.what;
        EXPECT_EQ(Entries(map.GetInputsMap()), c.map) << c.what;
        EXPECT_EQ(map.GetInputsReverseMap().GetCount(), c.reverseSize) << c.what;
        // The side count from the document must not size the streams beyond the bound, even when
        // the read fails.
        EXPECT_LE(map.GetInputStreams().GetCount(), CProcessorIOMap::kMaxChannels) << c.what;
    }
}

TEST(ProcessorIOMap, APartialStreamKeepsWhatItDoesNotCarry)
{
    Serialization::CXmlDataObject full("Root", 0);
    full.WriteInt32("outputsCount", 2);
    // The last argument marks the stream as partial. It looks at the same element as `full`, which
    // carries nothing but outputsCount.
    Serialization::CXmlBaseDataObject partial(full.GetElement(), 0, nullptr, true);

    CProcessorIOMap map;
    map.SetInputsCount(2);
    // Gives {1, 1}, which a map rebuilt with the one-to-one default could not be mistaken for.
    map.SetInputMapping(0, 1);
    map.SetMuteUnusedChannels(true);
    EXPECT_TRUE(map.DeSerialize(partial));
    EXPECT_EQ(map.GetInputsCount(), 2);
    EXPECT_EQ(map.GetOutputsCount(), 2);
    EXPECT_TRUE(map.GetMuteUnusedChannels());
    EXPECT_EQ(Entries(map.GetInputsMap()), (std::vector<int32_t>{1, 1}));

    CProcessorIOMap fromFull;
    // The same element read as a complete stream fails, because there the missing keys count as
    // errors.
    EXPECT_FALSE(fromFull.DeSerialize(full));
}

} // namespace
} // namespace Orrin::Audio::DSP
