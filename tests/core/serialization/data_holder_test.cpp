/*
 * Checks the adapters that bind a stream to one name, so that values can be written and read
 * without repeating it. A document is written through one adapter and read through another, and an
 * empty name makes objects use the stream itself.
 */
#include "core/serialization/data_holder.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/serialization/xml_data_object.h"

using namespace Orrin::Serialization;

namespace {

class CPair : public ISerializable
{
public:
    int32_t a = 0;
    int32_t b = 0;
    bool Serialize(IWriteDataStream& stream) const override
    {
        return stream.WriteInt32("a", a) && stream.WriteInt32("b", b);
    }
    bool DeSerialize(const IReadDataStream& stream) override
    {
        return stream.ReadInt32("a", a) && stream.ReadInt32("b", b);
    }
};

} // namespace

TEST(DataHolderTest, AttributesForwardToTheNamedValue)
{
    CXmlDataObject document("Root", 0);
    CWriteDataStreamAttribute writer(document, "v");
    EXPECT_TRUE(writer.WriteDouble(0.25));
    const CReadDataStreamAttribute reader(document, "v");
    double value = 0;
    EXPECT_TRUE(reader.ReadDouble(value));
    EXPECT_EQ(value, 0.25);
    // Writing under the same name replaces the number with a text. The text read back belongs to
    // the caller, who frees it as an array.
    EXPECT_TRUE(writer.WriteString("text"));
    char* text = nullptr;
    ASSERT_TRUE(reader.ReadString(text));
    const std::unique_ptr<char[]> owned(text);
    EXPECT_STREQ(text, "text");
    EXPECT_FALSE(CReadDataStreamAttribute(document, "missing").ReadDouble(value));
}

TEST(DataHolderTest, EmptyNameReadsAndWritesObjectsOnTheStreamItself)
{
    CXmlDataObject document("Root", 0);
    CPair pair;
    pair.a = 1;
    pair.b = 2;
    // With the empty name, a and b land directly in the root; with "p" they land in a nested
    // object.
    CWriteDataStreamAttribute inPlace(document, "");
    ASSERT_TRUE(inPlace.WriteObject(pair));
    CWriteDataStreamAttribute nested(document, "p");
    ASSERT_TRUE(nested.WriteObject(pair));
    EXPECT_TRUE(document.HasValue("a"));
    EXPECT_TRUE(document.HasValue("p"));

    CPair back;
    ASSERT_TRUE(CReadDataStreamAttribute(document, "").ReadObject(back));
    EXPECT_EQ(back.b, 2);
    // Cleared so that the 1 checked below can come only from the nested object.
    back = CPair();
    ASSERT_TRUE(CReadDataStreamAttribute(document, "p").ReadObject(back));
    EXPECT_EQ(back.a, 1);
}
