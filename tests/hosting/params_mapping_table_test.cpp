/*
 * Checks that a parameter mapping table survives being saved to XML and read back, and that
 * rejected input leaves it as it was. Saved writes a table below a Root element and turns the
 * document into text through Print. Load goes the other way: it parses a text, wraps the root in a
 * stream that is complete or partial, and reads it into a copy of a start table. Pairs reduces a
 * table to plain index lists for comparison in one assertion. The remaining tests work on tables
 * and slots directly, without XML.
 */
#include "hosting/params_mapping_table.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/xml_data_object.h"
#include "datamodel/objects/dynamic_property_value.h"

namespace Orrin::Audio::PluginHost {
namespace {

using Slot = CParamsMappingTable::PluginParamIndexes;

std::string Print(const Serialization::CXmlDataObject& document)
{
    // SaveToString hands over an array that the caller must release with delete[]. Starting from
    // null means that a save which sets nothing gives an empty string, and delete[] on null does
    // nothing.
    char* text = nullptr;
    EXPECT_TRUE(document.SaveToString(text));
    std::string result = text ? text : "";
    delete[] text;
    return result;
}

// The table's saved form as a compact XML text.
std::string Saved(const CParamsMappingTable& table)
{
    // The element name matters: the round-trip tests cut the saved text at "<Root" before they
    // pass it to Load.
    Serialization::CXmlDataObject document("Root");
    EXPECT_TRUE(table.Serialize(document));
    return Print(document);
}

// Reads a table from an XML text; `read` receives the answer.
CParamsMappingTable Load(const char* xml, bool partial, bool& read, const CParamsMappingTable& start = CParamsMappingTable())
{
    // The declaration is put in front here, so callers pass a text that begins with the root
    // element.
    std::string text = std::string("<?xml version=\"1.0\"?>") + xml;
    Serialization::CXmlDataObject document("Root");
    EXPECT_TRUE(document.LoadFromString(text.c_str()));
    // Whether missing parts are tolerated is a property of the stream, not of the table, so one
    // text can be read both ways.
    Serialization::CXmlBaseDataObject stream(document.GetElement(), 0, nullptr, partial);
    // Reading into a copy keeps `start` as it was, so a caller can compare the two after a failed
    // read.
    CParamsMappingTable table(start);
    read = table.DeSerialize(stream);
    return table;
}

// One inner list per slot, two numbers per entry with the plug-in index first: a slot holding (2,
// -1) and (1, 1) becomes {2, -1, 1, 1}. The min and max are left out, so tests that care about
// them check them separately.
std::vector<std::vector<int>> Pairs(const CParamsMappingTable& table)
{
    std::vector<std::vector<int>> slots;
    for (int i = 0; i < table.GetCount(); ++i)
    {
        std::vector<int> pairs;
        for (int k = 0; k < table.GetItem(i).GetCount(); ++k)
        {
            pairs.push_back(table.GetItem(i).GetItem(k).pluginPropIndex);
            pairs.push_back(table.GetItem(i).GetItem(k).paramIndex);
        }
        slots.push_back(pairs);
    }
    return slots;
}

TEST(ParamsMappingTable, OneFromTheFactoryWritesAnEmptyMapAndReadsBackWithoutSlots)
{
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> made(
        Runtime::CreateObject<DataModel::Objects::IDynamicPropertyValue>("{D0A22DA4-83B1-4dd4-A037-7509D066EE26}"));
    ASSERT_NE(made, nullptr);
    // The cast relies on the id asked for being the table's own class id; under another id the
    // pointer could not be read as a table.
    auto* table = static_cast<const CParamsMappingTable*>(made->GetConstMember(CParamsMappingTable::kClassGUID));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetCount(), 0);
    // The class is known to the factory, but it is not made under this second id, so the answer is
    // null.
    EXPECT_EQ(Runtime::CreateObject("{D0A22DA4-83B1-4dd4-A037-7509D066EE26}", "{1CB9A905-C305-400d-8779-1D74B17255AB}"),
              nullptr);

    const std::string saved = Saved(*table);
    EXPECT_NE(saved.find("<map mCount=\"0\"/>"), std::string::npos) << saved;
    bool read = false;
    // The start table has three slots, so ending with none shows that a count of 0 removes what
    // was there. An empty start would prove nothing.
    CParamsMappingTable back = Load(saved.substr(saved.find("<Root")).c_str(), false, read, CParamsMappingTable(3));
    EXPECT_TRUE(read);
    EXPECT_EQ(back.GetCount(), 0);
}

TEST(ParamsMappingTable, WritesAndReadsItsSlotsAndEntriesInOrder)
{
    CParamsMappingTable table(3);
    // Added with the higher plug-in index first, so that sorting on the way out or in would show
    // up as a changed order.
    table.GetItem(0).AddMapping(1, 4);
    table.GetItem(0).AddMapping(0, 2);
    // 0.25 and 0.5 have exact binary forms, so the text and the values read back can be compared
    // without a tolerance.
    table.GetItem(0).GetItem(1).min = 0.25;
    table.GetItem(2).AddMapping(2, 9);
    table.GetItem(2).GetItem(0).max = 0.5;

    const std::string saved = Saved(table);
    // The empty middle slot is written too, with a count of 0. Without it the third slot would
    // come back as the second.
    EXPECT_NE(saved.find("<map mCount=\"3\"><m0 pCount=\"2\"><p0 pluginPropIndex=\"1\" paramIndex=\"4\" min=\"0\" "
                         "max=\"1\"/><p1 pluginPropIndex=\"0\" paramIndex=\"2\" min=\"0.25\" max=\"1\"/></m0><m1 "
                         "pCount=\"0\"/>"),
              std::string::npos)
        << saved;
    bool read = false;
    CParamsMappingTable back = Load(saved.substr(saved.find("<Root")).c_str(), false, read);
    EXPECT_TRUE(read);
    EXPECT_TRUE(back.IsEqual(table));
    EXPECT_EQ(back.GetItem(2).GetItem(0).max, 0.5);
}

TEST(ParamsMappingTable, TheOlderFormReadsAsOneEntryAndIsWrittenBackInTheListForm)
{
    bool read = false;
    CParamsMappingTable table = Load(
        "<Root><map mCount=\"1\"><m0 pluginPropIndex=\"2\" paramIndex=\"5\" min=\"0.1\" max=\"0.9\"/></map></Root>",
        false, read);
    EXPECT_TRUE(read);
    ASSERT_EQ(Pairs(table), (std::vector<std::vector<int>>{{2, 5}}));
    EXPECT_EQ(table.GetItem(0).GetItem(0).min, 0.1);
    EXPECT_EQ(table.GetItem(0).GetItem(0).max, 0.9);
    // The table keeps no trace of the form it was read from; saving gives the counted list even
    // for a single entry.
    const std::string saved = Saved(table);
    EXPECT_NE(saved.find("<m0 pCount=\"1\"><p0 pluginPropIndex=\"2\" paramIndex=\"5\""), std::string::npos) << saved;

    // Without min and max the older entry covers the whole range.
    table = Load("<Root><map mCount=\"1\"><m0 pluginPropIndex=\"2\" paramIndex=\"5\"/></map></Root>", false, read);
    EXPECT_EQ(table.GetItem(0).GetItem(0).min, 0.0);
    EXPECT_EQ(table.GetItem(0).GetItem(0).max, 1.0);
}

TEST(ParamsMappingTable, ALoneEntryWithAnUnsetIndexReadsAsAnEmptySlotInEitherForm)
{
    // The first text is the older form, the other two the list form. An index of -1 on either side
    // is enough to make the lone entry vanish, while the slot itself still counts.
    const char* forms[] = {
        "<Root><map mCount=\"1\"><m0 pluginPropIndex=\"2\" paramIndex=\"-1\"/></map></Root>",
        "<Root><map mCount=\"1\"><m0 pCount=\"1\"><p0 pluginPropIndex=\"2\" paramIndex=\"-1\"/></m0></map></Root>",
        "<Root><map mCount=\"1\"><m0 pCount=\"1\"><p0 pluginPropIndex=\"-1\" paramIndex=\"3\"/></m0></map></Root>",
    };
    for (const char* form : forms)
    {
        SCOPED_TRACE(form);
        bool read = false;
        CParamsMappingTable table = Load(form, false, read);
        EXPECT_TRUE(read);
        ASSERT_EQ(table.GetCount(), 1);
        EXPECT_TRUE(table.GetItem(0).IsEmpty());
    }
    // Beside another entry it stays.
    bool read = false;
    CParamsMappingTable table = Load("<Root><map mCount=\"1\"><m0 pCount=\"2\"><p0 pluginPropIndex=\"2\" "
                                     "paramIndex=\"-1\"/><p1 pluginPropIndex=\"1\" paramIndex=\"1\"/></m0></map></Root>",
                                     false, read);
    EXPECT_EQ(Pairs(table), (std::vector<std::vector<int>>{{2, -1, 1, 1}}));
}

TEST(ParamsMappingTable, AddMappingKeepsPairsUniqueAndRemovalKeepsTheOrder)
{
    Slot slot;
    slot.AddMapping(1, 1);
    slot.AddMapping(2, 1);
    slot.AddMapping(1, 2);
    slot.AddMapping(3, 1);
    // A changed max marks the first entry, so adding its pair again would be noticed if it
    // replaced the entry or reset its range.
    slot.GetItem(0).max = 0.5;
    slot.AddMapping(1, 1);
    EXPECT_EQ(slot.GetCount(), 4) << "a held pair changes nothing";
    EXPECT_EQ(slot.GetItem(0).max, 0.5);
    EXPECT_EQ(slot.GetItem(3).min, 0.0);
    EXPECT_EQ(slot.GetItem(3).max, 1.0);

    EXPECT_FALSE(slot.RemovePluginMappings(7));
    EXPECT_EQ(slot.GetCount(), 4);
    // From (1,1), (2,1), (1,2), (3,1) the second entry goes and the later ones move up, leaving
    // (1,1), (1,2), (3,1). The return value tells whether anything was removed.
    EXPECT_TRUE(slot.RemovePluginMappings(2));
    ASSERT_EQ(slot.GetCount(), 3);
    EXPECT_EQ(slot.GetItem(0).pluginPropIndex, 1);
    EXPECT_EQ(slot.GetItem(0).max, 0.5);
    EXPECT_EQ(slot.GetItem(1).pluginPropIndex, 1);
    EXPECT_EQ(slot.GetItem(1).paramIndex, 2);
    EXPECT_EQ(slot.GetItem(2).pluginPropIndex, 3);
    // Both indexes must match in one entry: plug-in 1 is present, but not together with parameter
    // 3.
    EXPECT_FALSE(slot.RemoveMapping(1, 3));
    EXPECT_TRUE(slot.RemoveMapping(1, 2));
    EXPECT_EQ(slot.GetCount(), 2);
    EXPECT_EQ(slot.GetItem(1).pluginPropIndex, 3);
    EXPECT_TRUE(slot.RemovePluginMappings(1));
    EXPECT_TRUE(slot.RemovePluginMappings(3));
    EXPECT_TRUE(slot.IsEmpty());
}

// Another kind of value that would claim to be equal to anything.
class COtherValue : public DataModel::Objects::CEmptyDynamicPropertyValue
{
};

TEST(ParamsMappingTable, ACloneIsEqualUntilAnEntryChangesAndOtherKindsNeverAre)
{
    CParamsMappingTable table(2);
    table.GetItem(1).AddMapping(0, 3);
    std::unique_ptr<DataModel::Objects::IDynamicPropertyValue> clone(table.Clone());
    EXPECT_TRUE(table.IsEqual(*clone));
    EXPECT_TRUE(clone->IsEqual(table));
    // Reaches the table behind the general interface through its class id. Only max changes, so
    // equality has to cover the range as well as the indexes.
    static_cast<CParamsMappingTable*>(clone->GetMember(CParamsMappingTable::kClassGUID))->GetItem(1).GetItem(0).max =
        0.75;
    EXPECT_FALSE(table.IsEqual(*clone));

    // Both tables have nothing but empty slots; the number of slots alone makes them differ.
    CParamsMappingTable fewer(1);
    EXPECT_FALSE(fewer.IsEqual(CParamsMappingTable(2)));
    EXPECT_TRUE(CParamsMappingTable().IsEqual(CParamsMappingTable()));
    EXPECT_FALSE(CParamsMappingTable().IsEqual(COtherValue()));
}

TEST(ParamsMappingTable, AnswersOnlyItsClassGUID)
{
    CParamsMappingTable table;
    EXPECT_EQ(table.GetConstMember(CParamsMappingTable::kClassGUID), &table);
    EXPECT_EQ(table.GetMember(CParamsMappingTable::kClassGUID), &table);
    EXPECT_EQ(table.GetConstMember("{DED55871-A4C3-4ccf-856E-9EBFB0637FD9}"), nullptr);
    // The same id in lower case is refused, as ids are compared with regard to case.
    EXPECT_EQ(table.GetConstMember("{d0a22da4-83b1-4dd4-a037-7509d066ee26}"), nullptr);
    EXPECT_EQ(table.GetConstMember(nullptr), nullptr);
    EXPECT_STREQ(table.GetTypeGUID(), "{D0A22DA4-83B1-4dd4-A037-7509D066EE26}");
}

TEST(ParamsMappingTable, APartialStreamWithoutACountReadsTheCurrentItemsInPlace)
{
    CParamsMappingTable start(2);
    start.GetItem(0).AddMapping(1, 1);
    start.GetItem(1).AddMapping(2, 2);
    bool read = true;
    // The slot list has no count: its two slots are read in place; the first
    // slot's entry gets a new max, the second is untouched.
    CParamsMappingTable table = Load("<Root><map><m0><p0 max=\"0.5\"/></m0></map></Root>", true, read, start);
    EXPECT_TRUE(read) << "a partial stream reports true at the top";
    // The text gives p0 a max and no indexes, and what it does not mention keeps its value, so the
    // pair (1, 1) stays.
    EXPECT_EQ(Pairs(table), (std::vector<std::vector<int>>{{1, 1}, {2, 2}}));
    EXPECT_EQ(table.GetItem(0).GetItem(0).max, 0.5);

    // The same list in a complete stream changes nothing and fails.
    table = Load("<Root><map><m0><p0 max=\"0.5\"/></m0></map></Root>", false, read, start);
    EXPECT_FALSE(read);
    EXPECT_TRUE(table.IsEqual(start));
    // So does a missing map.
    table = Load("<Root/>", false, read, start);
    EXPECT_FALSE(read);
    table = Load("<Root/>", true, read, start);
    EXPECT_TRUE(read);
    EXPECT_TRUE(table.IsEqual(start));
}

TEST(ParamsMappingTable, ACountOutOfRangeFailsTheReadAndLeavesTheTableUnchanged)
{
    CParamsMappingTable start(1);
    start.GetItem(0).AddMapping(4, 4);
    // 65537 is one above the accepted bound. In the fourth text the first slot is valid and the
    // second is not, so the read must not leave the first slot's (1, 1) behind.
    const char* forms[] = {
        "<Root><map mCount=\"-1\"/></Root>",
        "<Root><map mCount=\"65537\"/></Root>",
        "<Root><map mCount=\"2147483647\"/></Root>",
        "<Root><map mCount=\"2\"><m0 pCount=\"1\"><p0 pluginPropIndex=\"1\" paramIndex=\"1\"/></m0>"
        "<m1 pCount=\"-5\"/></map></Root>",
        "<Root><map mCount=\"1\"><m0 pCount=\"100000\"/></map></Root>",
    };
    // A partial stream excuses what is absent, not a count that is present and out of range.
    for (bool partial : {false, true})
        for (const char* form : forms)
        {
            SCOPED_TRACE(form);
            bool read = true;
            CParamsMappingTable table = Load(form, partial, read, start);
            EXPECT_FALSE(read);
            EXPECT_TRUE(table.IsEqual(start));
        }
    // The bound itself is accepted.
    bool read = false;
    // Read as a partial stream because the text has a count but no items; a complete stream fails
    // on missing items.
    CParamsMappingTable table = Load("<Root><map mCount=\"65536\"/></Root>", true, read);
    EXPECT_TRUE(read);
    EXPECT_EQ(table.GetCount(), 65536);
}

TEST(ParamsMappingTable, TheBoundHoldsForAllEntriesTogetherAndAFailedReadKeepsTheTable)
{
    CParamsMappingTable start(1);
    start.GetItem(0).AddMapping(4, 4);
    // Counts each within the bound, together above it; the 22 KB form asks
    // for 72 million entries it does not hold.
    const std::string twoSlots = "<Root><map mCount=\"2\"><m0 pCount=\"40000\"/><m1 pCount=\"40000\"/></map></Root>";
    // 1100 slots of 65536 entries make 72,089,600, although each count taken alone is allowed. The
    // limit therefore has to be checked against the running total before memory is taken.
    std::string crafted = "<Root><map mCount=\"1100\">";
    for (int i = 0; i < 1100; ++i)
        crafted += "<m" + std::to_string(i) + " pCount=\"65536\"/>";
    crafted += "</map></Root>";
    ASSERT_GT(crafted.size(), 22000u);
    // A complete stream whose items are missing fails too.
    const std::string missingItem =
        "<Root><map mCount=\"2\"><m0 pCount=\"1\"><p0 pluginPropIndex=\"1\" paramIndex=\"1\"/></m0></map></Root>";
    struct rusage before{};
    // ru_maxrss is a high-water mark, so memory that was taken and freed again during the reads
    // still shows in the difference.
    getrusage(RUSAGE_SELF, &before);
    // The cast gives the three pointers one type, which the braced list needs, since `crafted`
    // alone is not const.
    for (bool partial : {false, true})
        for (const std::string* form : {&twoSlots, static_cast<const std::string*>(&crafted), &missingItem})
        {
            // A partial stream accepts a missing item, so this text is expected to fail only in a
            // complete one.
            if (partial && form == &missingItem)
                continue;
            bool read = true;
            CParamsMappingTable table = Load(form->c_str(), partial, read, start);
            EXPECT_FALSE(read) << form->substr(0, 80);
            EXPECT_TRUE(table.IsEqual(start)) << form->substr(0, 80);
        }
    struct rusage after{};
    getrusage(RUSAGE_SELF, &after);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "peak kilobytes grew";
}

TEST(ParamsMappingTable, GrowingKeepsSlotsAndAddsEmptyOnes)
{
    CParamsMappingTable table(1);
    table.GetItem(0).AddMapping(1, 2);
    table.SetCount(3);
    EXPECT_EQ(Pairs(table), (std::vector<std::vector<int>>{{1, 2}, {}, {}}));
    // A negative count acts as 0, in SetCount as in the constructor.
    table.SetCount(-4);
    EXPECT_EQ(table.GetCount(), 0);
    EXPECT_EQ(CParamsMappingTable(-2).GetCount(), 0);
}

} // namespace
} // namespace Orrin::Audio::PluginHost
