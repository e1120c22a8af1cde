/*
 * Checks an in-memory store of named, typed values and the buffer that holds each one. Buffers are
 * tested alone for type codes, equality, size queries and strict matching of kinds; the store is
 * tested for replacement, copying and its stored form. That form has an "ids" part listing the
 * names and a "data" part with a type and value per name, and XML data objects serve as the stream
 * it passes through. Loading depends on whether the stream is full or partial: a full one can
 * empty what was held, a partial one can leave it in place.
 */
#include "core/serialization/mem_data_object.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <string>

#include "core/runtime/objects_factory_registry.h"
#include "core/serialization/xml_data_object.h"

using namespace Orrin::Serialization;

namespace {

// Separates a failed read from a successful one that gave a null text. On success the returned
// array belongs to the caller and is freed here.
std::string ReadText(const IReadDataStream& stream, const char* name)
{
    char* text = nullptr;
    if (!stream.ReadString(name, text))
        return "<missing>";
    const std::unique_ptr<char[]> owned(text);
    return owned ? owned.get() : "<null>";
}

// Serialize and DeSerialize through lambdas.
class CLambdaObject : public ISerializable
{
public:
    std::function<bool(IWriteDataStream&)> write = [](IWriteDataStream&) { return true; };
    std::function<bool(const IReadDataStream&)> read = [](const IReadDataStream&) { return true; };

    bool Serialize(IWriteDataStream& stream) const override { return write(stream); }
    bool DeSerialize(const IReadDataStream& stream) override { return read(stream); }
};

// Reads a nested object's values into a fresh memory data object.
class CCopyInto : public IDeSerialize
{
public:
    // Kept as a member so that the values can be examined after ReadObject has returned.
    CMemDataObject copy;
    bool DeSerialize(const IReadDataStream& stream) override { return copy.DeSerialize(stream); }
};

// A memory data object holding one value of every kind, a nested object included.
void FillEveryKind(CMemDataObject& object)
{
    const unsigned char bytes[] = {0, 1, 2, 255};
    object.WriteBool("flag", true);
    object.WriteInt32("count", -7);
    // The lowest 64-bit value would be lost by any path that narrows to 32 bits.
    object.WriteInt64("big", std::numeric_limits<int64_t>::min());
    object.WriteFloat("ratio", 0.1f);
    object.WriteDouble("gain", 0.5);
    object.WriteString("label", "a&b\nc");
    // A null text and, below, a block of zero bytes still create entries with their own kinds, so
    // both count towards the total.
    object.WriteString("nothing", nullptr);
    object.WriteData("blob", bytes, sizeof bytes);
    object.WriteData("empty", nullptr, 0);
    CLambdaObject nested;
    nested.write = [](IWriteDataStream& stream) {
        return stream.WriteInt32("inner", 3) && stream.WriteString("text", "deep");
    };
    object.WriteObject("child", nested);
}

// Used on copies and on reloaded objects. The ASSERT macros in here leave only this helper, so a
// calling test carries on after a fatal failure.
void ExpectEveryKind(const CMemDataObject& object)
{
    EXPECT_EQ(object.GetCount(), 10);
    bool flag = false;
    int32_t count = 0;
    int64_t big = 0;
    float ratio = 0;
    double gain = 0;
    EXPECT_TRUE(object.ReadBool("flag", flag) && flag);
    EXPECT_TRUE(object.ReadInt32("count", count));
    EXPECT_EQ(count, -7);
    EXPECT_TRUE(object.ReadInt64("big", big));
    EXPECT_EQ(big, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(object.ReadFloat("ratio", ratio));
    EXPECT_EQ(ratio, 0.1f);
    EXPECT_TRUE(object.ReadDouble("gain", gain));
    EXPECT_EQ(gain, 0.5);
    EXPECT_EQ(ReadText(object, "label"), "a&b\nc");
    // Checks the kind alone, not whether the text came back as null rather than empty.
    ASSERT_NE(object.GetBuffer("nothing"), nullptr);
    EXPECT_EQ(object.GetBuffer("nothing")->GetType(), kDataString);

    void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(object.ReadData("blob", data, size));
    const std::unique_ptr<unsigned char[]> owned(static_cast<unsigned char*>(data));
    ASSERT_EQ(size, 4u);
    EXPECT_EQ(owned[3], 255);
    ASSERT_NE(object.GetBuffer("empty"), nullptr);
    EXPECT_EQ(object.GetBuffer("empty")->GetType(), kDataBytes);

    int32_t inner = 0;
    CLambdaObject reader;
    // The text is compared only if the number could be read; the result travels back through
    // ReadObject to the expectation below.
    reader.read = [&](const IReadDataStream& stream) {
        return stream.ReadInt32("inner", inner) && ReadText(stream, "text") == "deep";
    };
    EXPECT_TRUE(object.ReadObject("child", reader));
    EXPECT_EQ(inner, 3);
}

} // namespace

TEST(DataBufferTest, TypeCodesAndStoredNames)
{
    struct Case
    {
        int32_t code;
        const char* name;
        std::function<void(CDataBuffer&)> write;
    };
    const unsigned char byte = 1;
    // Pins the numeric codes and the names together, since the name is what gets stored under
    // "type". Changing either would break reading of existing data. The first entry writes
    // nothing, which leaves the buffer at None.
    const Case cases[] = {
        {0, "None", [](CDataBuffer&) {}},
        {1, "Object", [](CDataBuffer& b) { b.WriteObject(CLambdaObject()); }},
        {2, "Bool", [](CDataBuffer& b) { b.WriteBool(true); }},
        {3, "Int32", [](CDataBuffer& b) { b.WriteInt32(1); }},
        {4, "Float32", [](CDataBuffer& b) { b.WriteFloat(1); }},
        {5, "Float64", [](CDataBuffer& b) { b.WriteDouble(1); }},
        {6, "String", [](CDataBuffer& b) { b.WriteString("s"); }},
        {7, "Bytes", [&](CDataBuffer& b) { b.WriteData(&byte, 1); }},
        {8, "Int64", [](CDataBuffer& b) { b.WriteInt64(1); }},
    };
    for (const Case& c : cases)
    {
        EXPECT_STREQ(GetDataTypeName(c.code), c.name);
        EXPECT_EQ(FindDataType(c.name), c.code);
        CDataBuffer buffer;
        c.write(buffer);
        EXPECT_EQ(buffer.GetType(), c.code) << c.name;
        CXmlDataObject stored("Root", 0);
        // A buffer of type None also serializes successfully, and stores its type name.
        EXPECT_TRUE(buffer.Serialize(stored)) << c.name;
        EXPECT_EQ(ReadText(stored, "type"), c.name);
    }
    // 9 is one past the last code in the table. The lookup by name is case-sensitive, so "int64"
    // isn't found although "Int64" is.
    EXPECT_EQ(GetDataTypeName(9), nullptr);
    EXPECT_EQ(FindDataType("int64"), -1);
}

TEST(DataBufferTest, ReadsSucceedOnlyForTheKindWritten)
{
    using CWrite = std::function<void(CMemDataObject&)>;
    const char text[] = "t";
    // Must list the kinds in the same order as the reads below, because the loop expects success
    // exactly where the two indexes are equal. A new kind needs an entry at the same position in
    // both tables.
    const CWrite writes[] = {
        [](CMemDataObject& o) { o.WriteBool("v", true); },
        [](CMemDataObject& o) { o.WriteInt32("v", 1); },
        [](CMemDataObject& o) { o.WriteInt64("v", 1); },
        [](CMemDataObject& o) { o.WriteFloat("v", 1); },
        [](CMemDataObject& o) { o.WriteDouble("v", 1); },
        [&](CMemDataObject& o) { o.WriteString("v", text); },
        [&](CMemDataObject& o) { o.WriteData("v", text, 2); },
        [](CMemDataObject& o) { o.WriteObject("v", CLambdaObject()); },
    };
    using CRead = std::function<bool(const CMemDataObject&)>;
    const CRead reads[] = {
        [](const CMemDataObject& o) { bool v = false; return o.ReadBool("v", v); },
        [](const CMemDataObject& o) { int32_t v = 0; return o.ReadInt32("v", v); },
        [](const CMemDataObject& o) { int64_t v = 0; return o.ReadInt64("v", v); },
        [](const CMemDataObject& o) { float v = 0; return o.ReadFloat("v", v); },
        [](const CMemDataObject& o) { double v = 0; return o.ReadDouble("v", v); },
        [](const CMemDataObject& o) { return ReadText(o, "v") != "<missing>"; },
        [](const CMemDataObject& o) {
            void* d = nullptr;
            size_t n = 0;
            const bool read = o.ReadData("v", d, n);
            // d starts as null, and delete[] on null does nothing, so this line needs no check of
            // the result.
            delete[] static_cast<unsigned char*>(d);
            return read;
        },
        [](const CMemDataObject& o) {
            CLambdaObject reader;
            return o.ReadObject("v", reader);
        },
    };
    for (size_t w = 0; w < std::size(writes); ++w)
    {
        CMemDataObject object;
        writes[w](object);
        EXPECT_EQ(object.GetCount(), 1);
        // Eight kinds read in eight ways give 64 combinations, of which only the 8 on the diagonal
        // may succeed. Even an Int32 read as Int64 or a Float32 read as Float64 must fail: nothing
        // is converted.
        for (size_t r = 0; r < std::size(reads); ++r)
            EXPECT_EQ(reads[r](object), w == r) << "written kind " << w << ", read kind " << r;
    }

    // 42 differs from the stored 1, so a failed read that converted the integer anyway would show
    // up.
    double unchanged = 42;
    CMemDataObject object;
    object.WriteInt32("a", 1);
    EXPECT_FALSE(object.ReadDouble("a", unchanged));
    EXPECT_EQ(unchanged, 42);
}

TEST(DataBufferTest, EqualityTreatsNaNAsEqualAndNullTextsApart)
{
    CDataBuffer real;
    real.WriteDouble(std::nan(""));
    // A NaN compares equal to any number tried here, whether it is the stored value or, as below
    // with 2.0, the argument. This differs from the == operator, for which NaN equals nothing.
    EXPECT_TRUE(real.IsEqual(1.0));
    EXPECT_FALSE(real.IsEqual(1.0f)); // another type
    real.WriteDouble(2.0);
    EXPECT_TRUE(real.IsEqual(std::nan("")));
    EXPECT_FALSE(real.IsEqual(2.5));

    CDataBuffer text;
    text.WriteString(nullptr);
    EXPECT_EQ(text.GetType(), kDataString);
    // A non-null start value, never dereferenced, so that null afterwards proves that the read set
    // the pointer.
    char* read = reinterpret_cast<char*>(1);
    EXPECT_TRUE(text.ReadString(read));
    EXPECT_EQ(read, nullptr);
    EXPECT_TRUE(text.IsEqual(static_cast<const char*>(nullptr)));
    // Null and empty text are distinct values, although both have the String kind.
    EXPECT_FALSE(text.IsEqual(""));
    text.WriteString("abc");
    EXPECT_TRUE(text.IsEqual("abc"));
    EXPECT_FALSE(text.IsEqual("abd"));

    const unsigned char bytes[] = {1, 2};
    CDataBuffer block;
    block.WriteData(bytes, 2);
    EXPECT_TRUE(block.IsEqual(bytes, 2));
    // The size counts as well: a matching first byte isn't enough when the block holds two.
    EXPECT_FALSE(block.IsEqual(bytes, 1));
}

TEST(DataBufferTest, ReadDataIntoReportsTheNeededSize)
{
    const unsigned char bytes[] = {1, 2, 3};
    CDataBuffer block;
    block.WriteData(bytes, 3);
    // In and out parameter: the capacity of the target goes in and the size of the block comes
    // out. It therefore has to be set again before each call that passes a target.
    size_t size = 0;
    EXPECT_TRUE(block.ReadDataInto(nullptr, size));
    EXPECT_EQ(size, 3u);
    unsigned char target[3] = {};
    // One byte short: the call fails, raises size from 2 to 3 and leaves the first byte of the
    // target at 0, so there is no partial copy at the start.
    size = 2;
    EXPECT_FALSE(block.ReadDataInto(target, size));
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(target[0], 0);
    size = 3;
    EXPECT_TRUE(block.ReadDataInto(target, size));
    EXPECT_EQ(target[2], 3);

    CDataBuffer number;
    number.WriteInt32(1);
    // Asking for the size fails too when the buffer holds another kind.
    EXPECT_FALSE(number.ReadDataInto(nullptr, size));
}

// Each case gives the stored type and the stream mode, then the result and the type left in the
// buffer. A missing or unknown type name fails before the old Float64 is touched. A known type
// replaces the old content unless the type is the same and the stream is partial. "None" succeeds
// because it needs no value.
TEST(DataBufferTest, ReadingTheStoredFormFollowsThePartialRules)
{
    // The stream holds "type" but no "value"; the buffer held a Float64 before.
    struct Case
    {
        const char* storedType; // null: no "type" at all
        bool partial;
        bool result;
        int32_t typeAfter;
    };
    const Case cases[] = {
        {"Float64", true, false, kDataFloat64}, // same type on a partial stream: kept
        {"Int32", true, false, kDataNone},      // another type: emptied
        {"Float64", false, false, kDataNone},   // full stream: emptied
        {nullptr, false, false, kDataFloat64},  // no type on a full stream: fails at once
        {"Unknown", false, false, kDataFloat64},
        {"None", false, true, kDataNone},
    };
    for (const Case& c : cases)
    {
        CXmlDataObject document("Root", 0);
        if (c.storedType)
            document.WriteString("type", c.storedType);
        // A second view of the same element, needed because the partial flag is passed in when the
        // view is constructed.
        CXmlBaseDataObject stream(document.GetElement(), 0, nullptr, c.partial);
        // Created anew for each case, so that no case sees what an earlier one left behind.
        CDataBuffer buffer;
        buffer.WriteDouble(0.25);
        EXPECT_EQ(buffer.DeSerialize(stream), c.result) << (c.storedType ? c.storedType : "<none>");
        EXPECT_EQ(buffer.GetType(), c.typeAfter) << (c.storedType ? c.storedType : "<none>");
    }
}

TEST(DataBufferTest, WriteObjectReportsTheObjectsResultAndKeepsTheValue)
{
    CMemDataObject object;
    CLambdaObject failing;
    // Writes one value and then reports failure. The caller must get the false, but the value
    // already written stays readable under the object's name.
    failing.write = [](IWriteDataStream& stream) {
        stream.WriteInt32("part", 1);
        return false;
    };
    EXPECT_FALSE(object.WriteObject("o", failing));
    int32_t part = 0;
    CLambdaObject reader;
    reader.read = [&](const IReadDataStream& stream) { return stream.ReadInt32("part", part); };
    EXPECT_TRUE(object.ReadObject("o", reader));
    EXPECT_EQ(part, 1);
}

TEST(DataBufferTest, FactoryCreatesAnEmptyBufferUnderItsGUID)
{
    const char* guid = "{E39EF26D-BED5-40a7-8E3F-F563B4FC5CCE}";
    // The factory's object is owned by the caller. The GUID must match the one the class reports,
    // letter case included, since EXPECT_STREQ compares exactly.
    const std::unique_ptr<CDataBuffer> buffer(Orrin::Runtime::CreateObject<CDataBuffer>(guid));
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetType(), kDataNone);
    EXPECT_STREQ(buffer->GetClassGUID(), guid);
}

TEST(MemDataObjectTest, WritesReplaceWhatTheNameHeld)
{
    CMemDataObject object;
    object.WriteString("b", "text");
    // A different kind under the same name replaces the entry rather than adding one, so the count
    // stays at 1.
    object.WriteBool("b", true);
    EXPECT_EQ(object.GetCount(), 1);
    EXPECT_EQ(object.GetBuffer("b")->GetType(), kDataBool);
    // A null name is refused for writing, whereas removing an absent or null name counts as
    // success because there is nothing left to remove.
    EXPECT_FALSE(object.WriteInt32(nullptr, 1));
    EXPECT_TRUE(object.RemoveValue("absent"));
    EXPECT_TRUE(object.RemoveValue(nullptr));
    EXPECT_FALSE(object.HasValue(nullptr));
}

TEST(MemDataObjectTest, StoredFormListsSortedNamesThenTypedValues)
{
    CMemDataObject object;
    // Written before "gain" on purpose: the stored form lists gain as id0 and label as id1, so the
    // order comes from sorting and not from insertion.
    object.WriteString("label", "abc");
    object.WriteDouble("gain", 0.5);
    CXmlDataObject document("Preset", 0);
    ASSERT_TRUE(document.WriteObject("state", object));

    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    // The temporary unique_ptr lives until the end of the statement, long enough for the string to
    // copy the text before it is freed.
    const std::string saved = std::unique_ptr<char[]>(text).get();
    EXPECT_NE(saved.find("<state><ids idCount=\"2\" id0=\"gain\" id1=\"label\"/><data>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<gain type=\"Float64\" value=\"0.5\"/>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<label type=\"String\" value=\"abc\"/>"), std::string::npos) << saved;

    CMemDataObject empty;
    CXmlDataObject emptyDocument("Preset", 0);
    // An empty object still writes both parts, with a count of 0, so a reader can tell it from a
    // stream without "ids".
    ASSERT_TRUE(emptyDocument.WriteObject("state", empty));
    ASSERT_TRUE(emptyDocument.SaveToString(text));
    EXPECT_NE(std::string(std::unique_ptr<char[]>(text).get()).find("<state><ids idCount=\"0\"/><data/></state>"),
              std::string::npos);
}

TEST(MemDataObjectTest, StoredFormRoundTripsThroughXml)
{
    CMemDataObject object;
    FillEveryKind(object);
    CXmlDataObject document("Preset", 0);
    ASSERT_TRUE(document.WriteObject("state", object));

    CCopyInto reader;
    EXPECT_TRUE(document.ReadObject("state", reader));
    ExpectEveryKind(reader.copy);
}

TEST(MemDataObjectTest, CopiesAreDeep)
{
    auto original = std::make_unique<CMemDataObject>();
    FillEveryKind(*original);
    const CMemDataObject copy(*original);
    // Destroys the source before the check, so a copy that shared its buffers, the nested object's
    // included, would be reading freed memory.
    original.reset();
    ExpectEveryKind(copy);
}

TEST(MemDataObjectTest, NamesMissingFromIdsAreRemoved)
{
    CMemDataObject stored;
    stored.WriteInt32("a", 10);
    CXmlDataObject document("Root", 0);
    // Serializes straight into the root element, so "ids" and "data" lie directly below it and
    // DeSerialize can take the document itself.
    ASSERT_TRUE(stored.Serialize(document));

    CMemDataObject object;
    object.WriteInt32("a", 1);
    object.WriteInt32("b", 2);
    // The stored names are a alone: a goes from 1 to 10, and b is dropped although the stream
    // never mentions it.
    EXPECT_TRUE(object.DeSerialize(document));
    EXPECT_EQ(object.GetCount(), 1);
    int32_t a = 0;
    EXPECT_TRUE(object.ReadInt32("a", a));
    EXPECT_EQ(a, 10);
}

TEST(MemDataObjectTest, StreamWithoutIdsEmptiesOnAFullStreamAndUpdatesOnAPartialOne)
{
    // "data" carries a new value for b; "ids" is missing.
    CXmlDataObject document("Root", 0);
    CLambdaObject data;
    // Builds by hand what a stored Int32 looks like under "data": an object named b with a "type"
    // text and a "value".
    data.write = [](IWriteDataStream& stream) {
        CLambdaObject value;
        value.write = [](IWriteDataStream& s) { return s.WriteString("type", "Int32") && s.WriteInt32("value", 20); };
        return stream.WriteObject("b", value);
    };
    document.WriteObject("data", data);

    CMemDataObject full;
    full.WriteInt32("a", 1);
    full.WriteInt32("b", 2);
    // Without "ids" a full stream fails and empties the object; even b, which "data" could supply,
    // is gone.
    EXPECT_FALSE(full.DeSerialize(document));
    EXPECT_EQ(full.GetCount(), 0);

    CMemDataObject partial;
    partial.WriteInt32("a", 1);
    partial.WriteInt32("b", 2);
    CXmlBaseDataObject partialStream(document.GetElement(), 0, nullptr, true);
    // The result is deliberately left out of the check; what counts is that a keeps 1 and b
    // changes from 2 to 20.
    partial.DeSerialize(partialStream);
    EXPECT_EQ(partial.GetCount(), 2);
    int32_t a = 0;
    int32_t b = 0;
    EXPECT_TRUE(partial.ReadInt32("a", a));
    EXPECT_TRUE(partial.ReadInt32("b", b));
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 20);
}

TEST(MemDataObjectTest, CopyToWritesEveryValueIntoAnotherStream)
{
    CMemDataObject object;
    object.WriteInt32("n", 3);
    object.WriteString("s", "x");
    CXmlDataObject document("Root", 0);
    // Writes the values under their own names, without the "ids" and "data" parts that Serialize
    // produces. The number is therefore readable as the text "3".
    EXPECT_TRUE(object.CopyTo(document));
    EXPECT_EQ(ReadText(document, "n"), "3");
    EXPECT_EQ(ReadText(document, "s"), "x");

    // A value that did not read (type None) has nothing to write.
    CXmlDataObject ids("Root", 0);
    CLambdaObject listed;
    // Announces one name, x, for which the empty "data" object below has no entry. Loading still
    // succeeds and leaves a buffer of type None under x, and that buffer is what makes CopyTo
    // return false.
    listed.write = [](IWriteDataStream& stream) {
        return stream.WriteInt32("idCount", 1) && stream.WriteString("id0", "x");
    };
    ids.WriteObject("ids", listed);
    ids.WriteObject("data", CLambdaObject());
    CMemDataObject withNone;
    EXPECT_TRUE(withNone.DeSerialize(ids));
    ASSERT_NE(withNone.GetBuffer("x"), nullptr);
    EXPECT_EQ(withNone.GetBuffer("x")->GetType(), kDataNone);
    EXPECT_FALSE(withNone.CopyTo(document));
}
