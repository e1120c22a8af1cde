/*
 * Writes containers, named pairs and attribute sets to XML data objects, checks the stored text or
 * reads it back, and compares the result with what went in. Sequences are stored as a count
 * followed by numbered elements, and the readers are tried on targets that are empty, shorter or
 * longer than the stored data. Many cases turn on the kind of stream: a full one is expected to be
 * complete, while a partial one may leave values out, and the target then usually keeps what it
 * had. CDocument offers both views of the same data. The gauge classes serve the typed pointer
 * test, which needs registered classes and a count of living objects.
 */
#include "core/serialization/container_serializers.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/containers/array.h"
#include "core/containers/dynamic_vector.h"
#include "core/serialization/named_attributes_serializer.h"
#include "core/serialization/serializable_named_value.h"
#include "core/serialization/xml_data_object.h"

using namespace Orrin::Serialization;
using Orrin::Containers::CNamedAttributes;
using Orrin::Core::CCharString;

namespace ContainerSerializersTest {

// Typed objects counted alive, so a leak or a double delete shows.
class IGauge : public ITypeSerializable
{
public:
    // Raised by the constructor and lowered by the destructor, so it returns to its earlier value
    // once the objects made in between are gone. A leak leaves it too high, a double delete too
    // low.
    static inline int s_alive = 0;

    IGauge() { ++s_alive; }
    ~IGauge() override { --s_alive; }

    int32_t level = 0;

    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("level", level); }
    // A missing level is an error in a full stream but accepted in a partial one, so the result is
    // false just when the value is absent and the stream claims to be complete.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        return stream.ReadInt32("level", level) || stream.IsPartialData();
    }
};

// The two concrete gauges differ in nothing but their GUID, so a test can tell through GetTypeGUID
// which class a read has created.
class CLinearGauge : public IGauge
{
public:
    static constexpr const char* kClassGUID = "{3B9D2F61-7C0A-4E85-B1D4-6A2E8F0C5D17}";
    const char* GetTypeGUID() const override { return kClassGUID; }
};

class CRoundGauge : public IGauge
{
public:
    static constexpr const char* kClassGUID = "{C41E8A07-52D9-4B3F-9E6C-0D7A1B5F2E83}";
    const char* GetTypeGUID() const override { return kClassGUID; }
};

} // namespace ContainerSerializersTest

// An explicit specialization has to stand in a namespace that encloses the template, so the test
// namespace is closed before it and reopened by the using directive below. It also has to precede
// the registrations, which use IGauge as their interface type.
template <>
struct Orrin::Runtime::TTypeIdentity<ContainerSerializersTest::IGauge>
{
    static constexpr const char* kName = "IGauge";
    static constexpr const char* kGUID = "{8E5A0C3D-1F72-4B69-A0D8-E3C7B2519F46}";
};

using namespace ContainerSerializersTest;

namespace {

// Registration happens while the globals of this file are initialized, before a test body runs.
// The results are kept so that the typed pointer test can assert them before it relies on creating
// gauges by GUID.
const bool s_linearRegistered = Orrin::Runtime::RegisterObjectCreator<CLinearGauge, IGauge>();
const bool s_roundRegistered = Orrin::Runtime::RegisterObjectCreator<CRoundGauge, IGauge>();

std::string Saved(const CXmlDataObject& object)
{
    // SaveToString hands over an array that the caller must release with delete[], hence the array
    // form of unique_ptr.
    char* text = nullptr;
    EXPECT_TRUE(object.SaveToString(text));
    const std::unique_ptr<char[]> owned(text);
    // Only the root element: the declaration is the XML object's business.
    const std::string all = owned.get();
    // Skips the two characters of the closing mark as well, so a declaration followed by <Root/>
    // yields just <Root/>. This relies on the declaration being present.
    return all.substr(all.find("?>") + 2);
}

// A document of attributes and the same document read as a partial stream.
struct CDocument
{
    CXmlDataObject full{"Root", 0};
    // Built on the element of `full`, so values written to `full` later are visible here too.
    // `full` must stay declared first, because members are initialized in declaration order and
    // this initializer uses it.
    CXmlBaseDataObject partial{full.GetElement(), 0, nullptr, true};
};

// A list of owned texts that frees what it still holds.
struct COwnedTexts
{
    std::list<char*> texts;

    // Takes literals but stores heap copies, since the list owns its texts and both the destructor
    // and a reader that replaces or erases an entry need memory they may free.
    COwnedTexts(std::initializer_list<const char*> values)
    {
        for (const char* value : values)
            texts.push_back(Copy(value));
    }
    ~COwnedTexts()
    {
        for (char* text : texts)
            delete[] text;
    }
    static char* Copy(const char* value)
    {
        // One extra character holds the terminator. The array form of new matches the delete[] in
        // the destructor.
        char* copy = new char[std::strlen(value) + 1];
        std::strcpy(copy, value);
        return copy;
    }
    // Copies the texts into strings so that lists compare by content rather than by pointer. A
    // null entry becomes "<null>", which keeps it distinct from an empty text.
    std::vector<std::string> Values() const
    {
        std::vector<std::string> values;
        for (const char* text : texts)
            values.emplace_back(text ? text : "<null>");
        return values;
    }
};

using CInts = std::vector<int32_t>;
using CIntList = TStdContainerDeSerializer<CInts>;

} // namespace

TEST(ContainerSerializersTest, StoredFormIsCountThenNumberedElements)
{
    struct Case
    {
        const char* prefix;
        // Handed to the CXmlDataObject constructor. As the stored texts below show, 0 puts values
        // into attributes and 2 puts them into typed child elements that carry the name in an
        // attribute.
        int mode;
        CInts values;
        const char* stored;
    };
    // In the second case the prefix "item" and the values 7 and -3 give itemCount="2", then
    // item0="7" and item1="-3". An empty list still stores its count, so a reader can tell it from
    // a missing one.
    const Case cases[] = {
        {"id", 0, {}, "<Root idCount=\"0\"/>"},
        {"item", 0, {7, -3}, "<Root itemCount=\"2\" item0=\"7\" item1=\"-3\"/>"},
        {"", 2, {4}, "<Root><INTEGER name=\"Count\">1</INTEGER><INTEGER name=\"0\">4</INTEGER></Root>"},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject document("Root", c.mode);
        EXPECT_TRUE(TStdContainerSerializer<CInts>(c.values, c.prefix).Serialize(document));
        EXPECT_EQ(Saved(document), c.stored) << "prefix " << c.prefix;

        // The vector serializer must produce the same text as the list serializer, so data written
        // by one can be read by the readers of either.
        CXmlDataObject vectorDocument("Root", c.mode);
        EXPECT_TRUE(TVectorSerializer<CInts>(c.values, c.prefix).Serialize(vectorDocument));
        EXPECT_EQ(Saved(vectorDocument), c.stored) << "prefix " << c.prefix;
    }

    // With the empty prefix the element names are bare numbers, which XML
    // attribute names cannot be: the elements are refused, not saved into a
    // document that no longer loads.
    CXmlDataObject attributes("Root", 0);
    // The name "Count" is a valid attribute name and is written before the element "0" is refused.
    // The call therefore reports failure but leaves the count behind in the document.
    EXPECT_FALSE(TVectorSerializer<CInts>(CInts{4}, "").Serialize(attributes));
    EXPECT_EQ(Saved(attributes), "<Root Count=\"1\"/>");
}

TEST(ContainerSerializersTest, EveryElementKindRoundTrips)
{
    CXmlDataObject document("Root", 0);
    // The empty text must come back as empty rather than as missing, and the ampersand has to be
    // escaped in XML and restored on reading.
    const std::list<const char*> texts = {"a", "", "c&d"};
    // The vector is filled through Add, so a lambda builds it and lets the result be const. The
    // values are compared exactly below, which requires the text form to keep every bit of a
    // double, even at an exponent of -300.
    const Orrin::Core::TDynamicVector<double> doubles = [] {
        Orrin::Core::TDynamicVector<double> v;
        v.Add(0.1);
        v.Add(-2.5e-300);
        return v;
    }();
    const std::vector<TSerializableNamedValue<int32_t>> pairs = {{"x", 1}, {"y", 2}};
    // Each container goes into a nested object of its own, so its count and elements are read back
    // through ReadObject under that name.
    ASSERT_TRUE(document.WriteObject("texts", TStdContainerSerializer<std::list<const char*>>(texts, "t")));
    ASSERT_TRUE(document.WriteObject("doubles", TVectorSerializer<Orrin::Core::TDynamicVector<double>>(doubles, "d")));
    ASSERT_TRUE(document.WriteObject("pairs", TStdContainerSerializer<std::vector<TSerializableNamedValue<int32_t>>>(
                                                  pairs, "p")));

    // Starting with one text and reading three covers both paths: "old" is replaced in place, and
    // two new entries are appended.
    COwnedTexts ownedTexts{"old"};
    TStdContainerDeSerializer<std::list<char*>> textsReader(ownedTexts.texts, "t");
    EXPECT_TRUE(document.ReadObject("texts", textsReader));
    EXPECT_TRUE(textsReader.HasRun());
    EXPECT_EQ(ownedTexts.Values(), (std::vector<std::string>{"a", "", "c&d"}));

    // The texts written from plain character pointers are read here into string objects. The
    // stored form does not depend on the element type that held the text.
    std::vector<CCharString> strings;
    TStdContainerDeSerializer<std::vector<CCharString>> stringsReader(strings, "t");
    EXPECT_TRUE(document.ReadObject("texts", stringsReader));
    ASSERT_EQ(strings.size(), 3u);
    EXPECT_STREQ(strings[2].GetString(), "c&d");

    Orrin::Core::TDynamicVector<double> readDoubles;
    TDynamicVectorDeSerializer<Orrin::Core::TDynamicVector<double>> doublesReader(readDoubles, "d");
    EXPECT_TRUE(document.ReadObject("doubles", doublesReader));
    ASSERT_EQ(readDoubles.GetCount(), 2);
    EXPECT_EQ(readDoubles[0], 0.1);
    EXPECT_EQ(readDoubles[1], -2.5e-300);

    std::vector<TSerializableNamedValue<int32_t>> readPairs;
    TStdContainerDeSerializer<std::vector<TSerializableNamedValue<int32_t>>> pairsReader(readPairs, "p");
    EXPECT_TRUE(document.ReadObject("pairs", pairsReader));
    ASSERT_EQ(readPairs.size(), 2u);
    EXPECT_STREQ(readPairs[1].GetName(), "y");
    EXPECT_EQ(readPairs[1].GetValue(), 2);
}

TEST(ContainerSerializersTest, ListsShrinkToTheStoredCountAndFreeErasedTexts)
{
    // The erased texts must be freed: the leak checker of the sanitized build
    // fails this test otherwise.
    CDocument document;
    document.full.WriteInt32("idCount", 1);
    document.full.WriteString("id0", "kept");
    COwnedTexts list{"a", "b", "c"};
    TStdContainerDeSerializer<std::list<char*>> reader(list.texts, "id");
    EXPECT_TRUE(reader.DeSerialize(document.full));
    EXPECT_EQ(list.Values(), (std::vector<std::string>{"kept"}));

    // The same reader runs again on the list it has just shortened, so a reader may be reused and
    // works on the current content of its container.
    CXmlDataObject empty("Root", 0);
    empty.WriteInt32("idCount", 0);
    EXPECT_TRUE(reader.DeSerialize(empty));
    EXPECT_TRUE(list.texts.empty());
}

TEST(ContainerSerializersTest, ListGrowsOnlyByElementsActuallyPresent)
{
    // Counts larger than the elements present, damaged, or absurd: the list
    // never receives an element that is not in the stream.
    struct Case
    {
        const char* name;
        int32_t count;
        CInts present; // stored elements item0, item1, ...
        // Content of the list before the read; `after` and `result` are what the read must leave
        // and return.
        CInts before;
        bool partial;
        CInts after;
        bool result;
    };
    // With count 5 and two stored elements, item0 and item1 are read and growth ends at the
    // missing item2, leaving {1, 2}. A list resized to INT_MAX integers up front would need about
    // 8 GB. A negative count ends a full read before the elements, so {8} stays. On a partial
    // stream the length stays 1 instead, so item0 replaces 8 and the stored item1 is ignored.
    const Case cases[] = {
        {"count beyond the elements, full", 5, {1, 2}, {}, false, {1, 2}, false},
        {"count beyond the elements, partial", 5, {1, 2}, {}, true, {1, 2}, true},
        {"huge count", INT_MAX, {1}, {}, false, {1}, false},
        {"huge count over existing elements", INT_MAX, {}, {8, 9}, true, {8, 9}, true},
        {"negative count, full", -1, {1}, {8}, false, {8}, false},
        {"negative count, partial keeps the length", -1, {1, 2}, {8}, true, {1}, true},
        {"missing element 1 of 2 into an empty list", 2, {5}, {}, false, {5}, false},
    };
    for (const Case& c : cases)
    {
        CDocument document;
        document.full.WriteInt32("itemCount", c.count);
        for (size_t i = 0; i < c.present.size(); ++i)
            document.full.WriteInt32(("item" + std::to_string(i)).c_str(), c.present[i]);
        CInts list = c.before;
        CIntList reader(list, "item");
        // The cast gives both branches of the conditional the common stream interface, so the
        // reader sees the chosen object itself and its own partial flag.
        EXPECT_EQ(reader.DeSerialize(c.partial ? static_cast<IReadDataStream&>(document.partial) : document.full),
                  c.result)
            << c.name;
        EXPECT_EQ(list, c.after) << c.name;
    }
}

TEST(ContainerSerializersTest, ExistingElementsAreReadPastAMissingOne)
{
    CDocument document;
    // The count says three but item1 is never written. Since the list already has three elements,
    // the gap leaves the 2 alone and item2 is still read, unlike growth, which ends at the first
    // missing element.
    document.full.WriteInt32("itemCount", 3);
    document.full.WriteInt32("item0", 10);
    document.full.WriteInt32("item2", 30);
    for (const bool partial : {false, true})
    {
        CInts list = {1, 2, 3};
        CIntList reader(list, "item");
        // The expected result is the flag itself: the gap fails the full stream and is accepted in
        // the partial one.
        EXPECT_EQ(reader.DeSerialize(partial ? static_cast<IReadDataStream&>(document.partial) : document.full),
                  partial);
        EXPECT_EQ(list, (CInts{10, 2, 30}));
    }
}

TEST(ContainerSerializersTest, MissingCountFailsAFullStreamAndKeepsTheLengthOfAPartialOne)
{
    CDocument document;
    document.full.WriteInt32("item1", 20);
    // Lies beyond the two elements of the lists below. Without a count the length cannot change,
    // so this value must not be picked up.
    document.full.WriteInt32("item5", 60);

    CInts list = {1, 2};
    // The full read fails on the missing count before it touches an element, so even the stored
    // item1 is not taken. The partial read that follows keeps the length 2, leaves the first
    // element at 1 and sets the second to 20.
    EXPECT_FALSE(CIntList(list, "item").DeSerialize(document.full));
    EXPECT_EQ(list, (CInts{1, 2}));
    EXPECT_TRUE(CIntList(list, "item").DeSerialize(document.partial));
    EXPECT_EQ(list, (CInts{1, 20}));

    // A vector read with its count fails either way; the partial stream still
    // updates the current elements.
    CInts vector = {1, 2};
    EXPECT_FALSE(TDynamicVectorDeSerializer<CInts>(vector, "item").DeSerialize(document.full));
    EXPECT_EQ(vector, (CInts{1, 2}));
    EXPECT_FALSE(TDynamicVectorDeSerializer<CInts>(vector, "item").DeSerialize(document.partial));
    EXPECT_EQ(vector, (CInts{1, 20}));
}

TEST(ContainerSerializersTest, InitCommandPreparesOnlyNewElements)
{
    struct CPrepare : Orrin::Core::TIArgCommand<TSerializableNamedValue<int32_t>&>
    {
        int calls = 0;
        void Execute(TSerializableNamedValue<int32_t>& element) override
        {
            ++calls;
            // The read that follows overwrites this name. If the command ran after the element was
            // read, the last name checked below would be "prepared" instead of "c".
            element.SetName("prepared");
        }
    };
    CXmlDataObject document("Root", 0);
    const std::vector<TSerializableNamedValue<int32_t>> stored = {{"a", 1}, {"b", 2}, {"c", 3}};
    TStdContainerSerializer<std::vector<TSerializableNamedValue<int32_t>>>(stored, "p").Serialize(document);

    // One element exists and three are stored, so two are new and the command runs twice. The
    // existing "z" is read over without being prepared.
    std::vector<TSerializableNamedValue<int32_t>> list = {{"z", 9}};
    CPrepare prepare;
    TStdContainerDeSerializer<std::vector<TSerializableNamedValue<int32_t>>> reader(list, "p", &prepare);
    EXPECT_TRUE(reader.DeSerialize(document));
    EXPECT_EQ(prepare.calls, 2);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_STREQ(list[0].GetName(), "a");
    EXPECT_STREQ(list[2].GetName(), "c");
}

TEST(ContainerSerializersTest, DynamicVectorsFollowTheStoredCount)
{
    CXmlDataObject document("Root", 0);
    document.WriteInt32("vCount", 5);
    for (int i = 0; i < 5; ++i)
        document.WriteInt32(("v" + std::to_string(i)).c_str(), 100 + i);

    Orrin::Core::Array<int32_t> array;
    array.Add(1);
    array.Add(2);
    EXPECT_TRUE(TDynamicVectorDeSerializer<Orrin::Core::Array<int32_t>>(array, "v").DeSerialize(document));
    ASSERT_EQ(array.GetCount(), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(array[i], 100 + i);

    // Writing the name again replaces the stored count, while v1 to v4 stay in the document. The
    // array must shrink to 1 although further elements could be read.
    document.WriteInt32("vCount", 1);
    EXPECT_TRUE(TDynamicVectorDeSerializer<Orrin::Core::Array<int32_t>>(array, "v").DeSerialize(document));
    ASSERT_EQ(array.GetCount(), 1);

    // In place: no count is read and the size stays.
    Orrin::Core::TDynamicVector<int32_t> vector;
    // The document's count is 1 at this point. That the second element still becomes 101 shows
    // that the count is not consulted.
    vector.Add(0);
    vector.Add(0);
    EXPECT_TRUE(TVectorDeSerializer<Orrin::Core::TDynamicVector<int32_t>>(vector, "v").DeSerialize(document));
    ASSERT_EQ(vector.GetCount(), 2);
    EXPECT_EQ(vector[1], 101);
}

TEST(ContainerSerializersTest, RandomSequencesRoundTripIntoAnyPriorContent)
{
    // The fixed seed makes each run use the same sequences, so a failure can be repeated.
    std::mt19937 random(1234);
    for (int round = 0; round < 50; ++round)
    {
        // Gives 0 to 11 elements, so empty sequences occur as well. The cast below turns the upper
        // half of the generator's range into negative numbers.
        CInts stored(random() % 12);
        for (int32_t& value : stored)
            value = static_cast<int32_t>(random());
        CXmlDataObject document("Root", 0);
        ASSERT_TRUE(TVectorSerializer<CInts>(stored, "e").Serialize(document));

        // The earlier length is drawn independently of the stored one, so reads have to grow,
        // shrink or keep the list. Parentheses are needed: braces would make a list of two
        // elements.
        CInts list(random() % 12, -1);
        EXPECT_TRUE(CIntList(list, "e").DeSerialize(document));
        EXPECT_EQ(list, stored);

        Orrin::Core::TDynamicVector<int32_t> vector;
        for (int i = static_cast<int>(random() % 12); i > 0; --i)
            vector.Add(-1);
        using CReader = TDynamicVectorDeSerializer<Orrin::Core::TDynamicVector<int32_t>>;
        EXPECT_TRUE(CReader(vector, "e").DeSerialize(document));
        ASSERT_EQ(vector.GetCount(), static_cast<int>(stored.size()));
        for (int i = 0; i < vector.GetCount(); ++i)
            EXPECT_EQ(vector[i], stored[i]);
    }
}

TEST(SerializableNamedValueTest, PairsRoundTripAndMissingPartsDependOnTheKind)
{
    CDocument document;
    // 0.25 has an exact binary form, so both the stored text and the value read back can be
    // compared for equality.
    ASSERT_TRUE(TSerializableNamedValue<double>("gain", 0.25).Serialize(document.full));
    EXPECT_EQ(Saved(document.full), "<Root name=\"gain\" value=\"0.25\"/>");
    TSerializableNamedValue<double> number;
    EXPECT_TRUE(number.DeSerialize(document.full));
    EXPECT_STREQ(number.GetName(), "gain");
    EXPECT_EQ(number.GetValue(), 0.25);

    // Only the name: a text pair takes the stream's partial flag, any other
    // kind fails.
    CDocument nameOnly;
    nameOnly.full.WriteString("name", "n");
    TSerializableNamedValue<CCharString> text("old", CCharString("kept"));
    EXPECT_FALSE(text.DeSerialize(nameOnly.full));
    EXPECT_TRUE(text.DeSerialize(nameOnly.partial));
    EXPECT_STREQ(text.GetValue().GetString(), "kept");
    TSerializableNamedValue<int32_t> integer;
    EXPECT_FALSE(integer.DeSerialize(nameOnly.partial));

    // An object value is a nested object.
    CDocument nested;
    // The value is itself serializable and so becomes a child element named "value" instead of an
    // attribute, with its own name and value inside.
    const TSerializableNamedValue<TSerializableNamedValue<int32_t>> outer("outer", {"inner", 3});
    ASSERT_TRUE(outer.Serialize(nested.full));
    EXPECT_EQ(Saved(nested.full), "<Root name=\"outer\"><value name=\"inner\" value=\"3\"/></Root>");
}

TEST(SerializableNamedValueTest, NamedPointerReadsIntoItsObject)
{
    TSerializableNamedValue<int32_t> target("t", 1);
    CDocument document;
    // The pair only borrows the object: `target` lives on the stack and is used again after this
    // temporary pair has gone.
    ASSERT_TRUE(TSerializableNamedPointer<TSerializableNamedValue<int32_t>>("p", &target).Serialize(document.full));
    // Moves the object away from the stored 1, so that the final check can succeed only through
    // the read.
    target.SetValue(5);

    TSerializableNamedPointer<TSerializableNamedValue<int32_t>> reader;
    EXPECT_FALSE(reader.DeSerialize(document.full)); // no object to read into
    reader.SetObject(&target);
    EXPECT_TRUE(reader.DeSerialize(document.full));
    EXPECT_STREQ(reader.GetName(), "p");
    EXPECT_EQ(target.GetValue(), 1);
}

TEST(SerializableNamedValueTest, TypedPointerReplacesOrUpdatesItsSharedObject)
{
    ASSERT_TRUE(s_linearRegistered && s_roundRegistered);
    // Taken before the first gauge exists. The inner block ends the life of all pairs before the
    // count is compared, so their destructors are part of the check.
    const int alive = IGauge::s_alive;
    {
        auto* linear = new CLinearGauge();
        linear->level = 4;
        // The pair takes over the gauge made with new; nothing in the test deletes it.
        TSerializableNamedTypedPointer<IGauge> pair("g", linear);
        CDocument document;
        ASSERT_TRUE(pair.Serialize(document.full));

        // Same class: read in place, the copies keep sharing it.
        TSerializableNamedTypedPointer<IGauge> copy = pair;
        // Changed through the raw pointer and restored through `copy`: the 4 seen in `linear`
        // afterwards proves that the read went into the shared object.
        linear->level = 0;
        EXPECT_TRUE(copy.DeSerialize(document.full));
        EXPECT_EQ(copy.GetObject(), linear);
        EXPECT_EQ(linear->level, 4);

        // Another class: a new object replaces the held one in this pair only.
        CDocument round;
        auto* roundGauge = new CRoundGauge();
        roundGauge->level = 7;
        // The temporary pair owns the gauge and releases it at the end of this statement, so
        // `roundGauge` must not be used afterwards. The object that `copy` receives next is a new
        // one, created from the stored GUID.
        ASSERT_TRUE(TSerializableNamedTypedPointer<IGauge>("r", roundGauge).Serialize(round.full));
        EXPECT_TRUE(copy.DeSerialize(round.full));
        EXPECT_STREQ(copy.GetObject()->GetTypeGUID(), CRoundGauge::kClassGUID);
        EXPECT_EQ(copy.GetObject()->level, 7);
        EXPECT_EQ(pair.GetObject(), linear);

        // A full stream without a value empties the pair; a partial one keeps it.
        CDocument nameOnly;
        nameOnly.full.WriteString("name", "g");
        // The partial read has to come first, because the full read after it drops the object.
        EXPECT_TRUE(copy.DeSerialize(nameOnly.partial));
        EXPECT_NE(copy.GetObject(), nullptr);
        EXPECT_FALSE(copy.DeSerialize(nameOnly.full));
        EXPECT_EQ(copy.GetObject(), nullptr);
    }
    EXPECT_EQ(IGauge::s_alive, alive) << "gauges leaked or deleted twice";
}

TEST(NamedAttributesSerializerTest, PairsAreWrittenInNameOrder)
{
    CNamedAttributes attributes;
    // Set in reverse order on purpose, so that the expected text shows sorting by name and not the
    // order of insertion.
    attributes.SetValue("b", "2");
    attributes.SetValue("a", "1");
    CXmlDataObject document("Root", 0);
    EXPECT_TRUE(CNamedAttributesSerializer(attributes).Serialize(document));
    EXPECT_EQ(Saved(document), "<Root><namedValues itemCount=\"2\"><item0 name=\"a\" value=\"1\"/>"
                               "<item1 name=\"b\" value=\"2\"/></namedValues></Root>");

    CNamedAttributes read;
    // A full stream replaces the whole set, so a name that it does not carry must be gone after
    // the read.
    read.SetValue("stale", "x");
    EXPECT_TRUE(CNamedAttributesDeSerializer(read).DeSerialize(document));
    EXPECT_EQ(read.GetCount(), 2);
    EXPECT_STREQ(read.GetValue("a"), "1");
    EXPECT_STREQ(read.GetValue("b"), "2");
    EXPECT_EQ(read.GetValue("stale"), nullptr);
}

TEST(NamedAttributesSerializerTest, MissingValuesEmptyTheSetOnlyOnAFullStream)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    attributes.SetValue("b", "2");

    CDocument document;
    // The partial read goes first, while there is still something to keep; the full read reports
    // failure and also clears the set.
    EXPECT_TRUE(CNamedAttributesDeSerializer(attributes).DeSerialize(document.partial));
    EXPECT_EQ(attributes.GetCount(), 2);
    EXPECT_FALSE(CNamedAttributesDeSerializer(attributes).DeSerialize(document.full));
    EXPECT_EQ(attributes.GetCount(), 0);
}

TEST(NamedAttributesSerializerTest, PartialStreamUpdatesOnlyThePairsItCarries)
{
    CNamedAttributes attributes;
    attributes.SetValue("a", "1");
    attributes.SetValue("b", "2");
    // The second pair in name order changes; the first is not carried.
    CDocument document;
    struct CChange : ISerialize
    {
        bool Serialize(IWriteDataStream& stream) const override
        {
            // Writes one element and no count. Elements are matched by their position in name
            // order, so "item1" meets "b", and the missing count leaves the set at two pairs.
            return stream.WriteObject("item1", TSerializableNamedValue<CCharString>("b", CCharString("20")));
        }
    };
    document.full.WriteObject("namedValues", CChange());
    EXPECT_TRUE(CNamedAttributesDeSerializer(attributes).DeSerialize(document.partial));
    EXPECT_EQ(attributes.GetCount(), 2);
    EXPECT_STREQ(attributes.GetValue("a"), "1");
    EXPECT_STREQ(attributes.GetValue("b"), "20");
}
