/*
 * Checks that an object stored through a base class pointer comes back as the right concrete
 * class. Stored() writes a shape with CTypeSerializer into an XML document, and the tests read it
 * back through TRuntimeDeSerializer, which works on a raw pointer, or
 * TOwnershipWithCloneTypeDeSerializer, which works on an owning holder. New objects are created
 * from the class GUID in the stream, so the creators registered at namespace scope have to exist
 * before a test runs. The fixture compares the number of living shapes before and after a test,
 * which turns a wrong ownership decision into a failure.
 */
#include "core/serialization/type_serializer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/text/base64.h"
#include "core/serialization/empty_data_object.h"
#include "core/serialization/xml_data_object.h"

using namespace Orrin::Serialization;

namespace TypeSerializerTest {

// Shapes counted alive, so a leak or a double delete shows in the counts.
class IShape : public ITypeSerializable
{
public:
    static inline int s_alive = 0;

    // Counting relies on this constructor: an implicit copy constructor would add a shape without
    // raising the count, while its destructor would still lower it. The Clone methods therefore
    // default-construct the copy and assign size afterwards.
    IShape() { ++s_alive; }
    ~IShape() override { --s_alive; }
    virtual IShape* Clone() const = 0;

    int32_t size = 0;

    bool Serialize(IWriteDataStream& stream) const override { return stream.WriteInt32("size", size); }
    // A stream without "size" is accepted when it is partial, and size then keeps its value. With
    // a complete stream the missing value makes the read fail.
    bool DeSerialize(const IReadDataStream& stream) override
    {
        return stream.ReadInt32("size", size) || stream.IsPartialData();
    }
};

class CCircle : public IShape
{
public:
    static constexpr const char* kClassGUID = "{6A1F3C2E-1D4B-4C8A-9E21-0B7F5D3A9C11}";
    const char* GetTypeGUID() const override { return kClassGUID; }
    IShape* Clone() const override
    {
        auto* copy = new CCircle();
        copy->size = size;
        return copy;
    }
};

class CSquare : public IShape
{
public:
    static constexpr const char* kClassGUID = "{0C5E7A91-8B3D-4F26-A4E0-7D19C2B6F583}";
    const char* GetTypeGUID() const override { return kClassGUID; }
    IShape* Clone() const override
    {
        auto* copy = new CSquare();
        copy->size = size;
        return copy;
    }
};

// Registered nowhere: its GUID is unknown to the factory.
class CUnregistered : public IShape
{
public:
    const char* GetTypeGUID() const override { return "{00000000-0000-0000-0000-000000000000}"; }
    IShape* Clone() const override { return new CUnregistered(); }
};

} // namespace TypeSerializerTest

// The specialization stands at global scope because it must be declared in a namespace that
// encloses Orrin::Runtime, and ahead of the code below because it has to be declared before the
// first use that would instantiate the template for IShape.
template <>
struct Orrin::Runtime::TTypeIdentity<TypeSerializerTest::IShape>
{
    static constexpr const char* kName = "IShape";
    static constexpr const char* kGUID = "{E5B0D6A4-3F71-4C2B-8A96-51D7E0C4B3F2}";
};

using namespace TypeSerializerTest;

namespace {

// The creators are registered while these constants are initialised, and the results are kept so
// that SetUp can stop a test when a registration failed.
const bool s_circleRegistered = Orrin::Runtime::RegisterObjectCreator<CCircle, IShape>();
const bool s_squareRegistered = Orrin::Runtime::RegisterObjectCreator<CSquare, IShape>();

// "content" followed by the circle's class GUID, in standard Base64.
constexpr const char* kCircleContentName = "Y29udGVudHs2QTFGM0MyRS0xRDRCLTRDOEEtOUUyMS0wQjdGNUQzQTlDMTF9";

// A document holding `shape` stored under "shape".
std::unique_ptr<CXmlDataObject> Stored(const IShape* shape)
{
    auto document = std::make_unique<CXmlDataObject>("Root", 0);
    CTypeSerializer serializer(shape);
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a function that
    // returns the document. A null shape is a valid argument and is stored as a null.
    EXPECT_TRUE(document->WriteObject("shape", serializer));
    return document;
}

class TypeSerializerTestBase : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(s_circleRegistered);
        ASSERT_TRUE(s_squareRegistered);
        m_alive = IShape::s_alive;
    }
    // The test body has returned by now, so its local shapes and smart pointers are already
    // destroyed. The counter is shared by the whole process, so it is compared with the number
    // recorded in SetUp and not with 0.
    void TearDown() override { EXPECT_EQ(IShape::s_alive, m_alive) << "shapes leaked or deleted twice"; }

private:
    int m_alive = 0;
};

using TypeSerializerTestFixture = TypeSerializerTestBase;

} // namespace

TEST_F(TypeSerializerTestFixture, StoredFormCarriesIsNullTypeAndEncodedContent)
{
    CCircle circle;
    circle.size = 3;
    const auto document = Stored(&circle);

    char* text = nullptr;
    ASSERT_TRUE(document->SaveToString(text));
    const std::unique_ptr<char[]> saved(text);
    // The content element is named after "content" plus the class GUID: 7 + 38 = 45 bytes, a
    // multiple of 3, give 60 Base64 characters without any "=", which an XML name could not
    // contain.
    EXPECT_EQ(std::string(saved.get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><shape isNull=\"0\" "
              "type=\"{6A1F3C2E-1D4B-4C8A-9E21-0B7F5D3A9C11}\">"
              "<Y29udGVudHs2QTFGM0MyRS0xRDRCLTRDOEEtOUUyMS0wQjdGNUQzQTlDMTF9 size=\"3\"/></shape></Root>");

    const auto nullDocument = Stored(nullptr);
    ASSERT_TRUE(nullDocument->SaveToString(text));
    const std::unique_ptr<char[]> savedNull(text);
    EXPECT_EQ(std::string(savedNull.get()),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Root><shape isNull=\"1\"/></Root>");
}

TEST_F(TypeSerializerTestFixture, ReadingCreatesReplacesOrUpdatesTheTarget)
{
    CCircle circle;
    circle.size = 7;
    const auto document = Stored(&circle);

    // Null target: a new circle.
    IShape* target = nullptr;
    // The reader keeps the address of target, not its value, so the assignments to target below
    // set up the next read without building another reader.
    TRuntimeDeSerializer<IShape> reader(&target);
    ASSERT_TRUE(document->ReadObject("shape", reader));
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetTypeGUID(), CCircle::kClassGUID);
    EXPECT_EQ(target->size, 7);
    const std::unique_ptr<IShape> created(target);

    // Another class: replaced by a new circle; the square is left to its owner.
    CSquare square;
    target = &square;
    ASSERT_TRUE(document->ReadObject("shape", reader));
    // This has to stop the test: if target still were the square, the delete below would be
    // applied to an object on the stack.
    ASSERT_NE(target, &square);
    EXPECT_STREQ(target->GetTypeGUID(), CCircle::kClassGUID);
    delete target;

    // Same class: updated in place.
    CCircle existing;
    target = &existing;
    ASSERT_TRUE(document->ReadObject("shape", reader));
    EXPECT_EQ(target, &existing);
    EXPECT_EQ(existing.size, 7);

    // Stored null: the target becomes null and nothing is deleted.
    const auto nullDocument = Stored(nullptr);
    ASSERT_TRUE(nullDocument->ReadObject("shape", reader));
    EXPECT_EQ(target, nullptr);
}

TEST_F(TypeSerializerTestFixture, InitCommandRunsOnNewObjectsBeforeTheirContent)
{
    class CPrepare : public Orrin::Core::TIArgCommand<IShape*>
    {
    public:
        void Execute(IShape* shape) override
        {
            prepared = shape;
            // The value -1 is a marker. The stored size 4 must overwrite it, so finding 4
            // afterwards shows that the command ran before the content was read; the other order
            // would leave -1.
            shape->size = -1;
        }
        IShape* prepared = nullptr;
    };

    CCircle circle;
    circle.size = 4;
    const auto document = Stored(&circle);
    CPrepare prepare;
    IShape* target = nullptr;
    TRuntimeDeSerializer<IShape> reader(&target, &prepare);
    ASSERT_TRUE(document->ReadObject("shape", reader));
    EXPECT_EQ(prepare.prepared, target);
    EXPECT_EQ(target->size, 4);
    delete target;

    // Reading in place creates nothing, so the command does not run.
    CCircle existing;
    target = &existing;
    // The old pointer refers to the circle just deleted. Clearing it also makes a later null prove
    // that Execute was not called.
    prepare.prepared = nullptr;
    ASSERT_TRUE(document->ReadObject("shape", reader));
    EXPECT_EQ(prepare.prepared, nullptr);
}

TEST_F(TypeSerializerTestFixture, ContentUnderThePlainNameIsAccepted)
{
    CXmlDataObject document("Root", 0);
    ASSERT_TRUE(document.LoadFromString(
        (std::string("<Root><shape isNull=\"0\" type=\"") + CSquare::kClassGUID +
         "\"><content size=\"9\"/></shape></Root>")
            .c_str()));
    IShape* target = nullptr;
    TRuntimeDeSerializer<IShape> reader(&target);
    ASSERT_TRUE(document.ReadObject("shape", reader));
    const std::unique_ptr<IShape> created(target);
    ASSERT_NE(target, nullptr);
    EXPECT_STREQ(target->GetTypeGUID(), CSquare::kClassGUID);
    EXPECT_EQ(target->size, 9);
}

TEST_F(TypeSerializerTestFixture, FailuresLeaveNoObjectBehind)
{
    CUnregistered unknown;
    const auto unknownDocument = Stored(&unknown);
    CSquare square;
    IShape* target = &square;
    TRuntimeDeSerializer<IShape> reader(&target);
    // With an unknown type the read fails and also clears the target. The square it pointed to
    // lives on the stack and is not deleted.
    EXPECT_FALSE(unknownDocument->ReadObject("shape", reader));
    EXPECT_EQ(target, nullptr);

    // A created object whose content cannot be read is deleted (the fixture counts).
    CXmlDataObject noContent("Root", 0);
    ASSERT_TRUE(noContent.LoadFromString(
        (std::string("<Root><shape isNull=\"0\" type=\"") + CCircle::kClassGUID + "\"/></Root>").c_str()));
    target = &square;
    EXPECT_FALSE(noContent.ReadObject("shape", reader));
    EXPECT_EQ(target, nullptr);

    // A complete stream must say "isNull" and "type".
    CXmlDataObject bare("Root", 0);
    ASSERT_TRUE(bare.LoadFromString("<Root><shape><content size=\"1\"/></shape></Root>"));
    target = &square;
    // Without "isNull" the read fails and leaves the target alone, unlike the two failures above,
    // which set it to null.
    EXPECT_FALSE(bare.ReadObject("shape", reader));
    EXPECT_EQ(target, &square);

    TRuntimeDeSerializer<IShape> noTarget(nullptr);
    EXPECT_FALSE(bare.ReadObject("shape", noTarget));
}

TEST_F(TypeSerializerTestFixture, PartialStreamsUpdateTheCurrentObject)
{
    CXmlDataObject document("Root", 0);
    ASSERT_TRUE(document.LoadFromString(
        (std::string("<Root><shape><") + kCircleContentName + " size=\"5\"/></shape></Root>").c_str()));
    // This second view reads the same element with the partial flag set, so document must outlive
    // it.
    const CXmlBaseDataObject partial(document.GetElement(), 0, nullptr, true);

    CCircle circle;
    IShape* target = &circle;
    TRuntimeDeSerializer<IShape> reader(&target);
    ASSERT_TRUE(partial.ReadObject("shape", reader));
    EXPECT_EQ(target, &circle);
    EXPECT_EQ(circle.size, 5);

    target = nullptr;
    // The stream names no type and there is no current object to take the class from, so nothing
    // can be created.
    EXPECT_FALSE(partial.ReadObject("shape", reader));
    EXPECT_EQ(target, nullptr);
}

TEST_F(TypeSerializerTestFixture, OwningHolderNeverModifiesASharedObject)
{
    CXmlDataObject document("Root", 0);
    ASSERT_TRUE(document.LoadFromString(
        (std::string("<Root><shape><") + kCircleContentName + " size=\"5\"/></shape></Root>").c_str()));
    const CXmlBaseDataObject partial(document.GetElement(), 0, nullptr, true);

    CCircle shared;
    shared.size = 1;
    // The second argument makes the holder a mere borrower of shared. To change the value the
    // reader has to clone the circle: the clone starts with size 1 and is read to 5, while shared
    // keeps 1.
    Orrin::Core::TOwnershipWithClone<IShape> holder(&shared, false);
    TOwnershipWithCloneTypeDeSerializer<IShape> reader(&holder);
    ASSERT_TRUE(partial.ReadObject("shape", reader));
    EXPECT_EQ(shared.size, 1);
    ASSERT_NE(holder.Get(), &shared);
    EXPECT_TRUE(holder.IsOwned());
    EXPECT_EQ(holder.Get()->size, 5);
    EXPECT_STREQ(holder.Get()->GetTypeGUID(), CCircle::kClassGUID);
}

TEST_F(TypeSerializerTestFixture, OwningHolderReplacesAndDeletesItsOwnObject)
{
    CSquare square;
    square.size = 8;
    const auto document = Stored(&square);

    // The holder owns this circle and nothing else points to it, so replacing it with the square
    // must delete it; otherwise the count in TearDown is one too high.
    Orrin::Core::TOwnershipWithClone<IShape> holder(new CCircle(), true);
    TOwnershipWithCloneTypeDeSerializer<IShape> reader(&holder);
    ASSERT_TRUE(document->ReadObject("shape", reader));
    EXPECT_STREQ(holder.Get()->GetTypeGUID(), CSquare::kClassGUID);
    EXPECT_EQ(holder.Get()->size, 8);

    // A same-class read updates the owned object in place.
    const IShape* before = holder.Get();
    square.size = 11;
    const auto again = Stored(&square);
    ASSERT_TRUE(again->ReadObject("shape", reader));
    EXPECT_EQ(holder.Get(), before);
    EXPECT_EQ(holder.Get()->size, 11);

    // Failure keeps the holder; the result is the stream's partial flag.
    CUnregistered unknown;
    const auto unknownDocument = Stored(&unknown);
    EXPECT_FALSE(unknownDocument->ReadObject("shape", reader));
    EXPECT_EQ(holder.Get(), before);
    // The same stored shape is read again, now flagged as partial: an object that cannot be
    // created counts as no change there, so the read succeeds and the holder keeps its square.
    const CXmlBaseDataObject partial(unknownDocument->GetElement(), 0, nullptr, true);
    EXPECT_TRUE(partial.ReadObject("shape", reader));
    EXPECT_EQ(holder.Get(), before);

    // Stored null empties the holder.
    const auto nullDocument = Stored(nullptr);
    ASSERT_TRUE(nullDocument->ReadObject("shape", reader));
    EXPECT_EQ(holder.Get(), nullptr);
}

TEST_F(TypeSerializerTestFixture, TesterReportsWhatAPartialStreamHolds)
{
    CCircle circle;
    const auto complete = Stored(&circle);
    CXmlDataObject changesOnly("Root", 0);
    ASSERT_TRUE(changesOnly.LoadFromString("<Root><shape><content size=\"1\"/></shape></Root>"));

    struct Case
    {
        const CXmlDataObject* document;
        bool partial;
        bool hasIsNull;
        bool hasType;
    };
    // The first row shows that the tester reports false for both values on a complete stream,
    // although the document holds them; it reports them for partial streams.
    const Case cases[] = {
        {complete.get(), false, false, false},
        {complete.get(), true, true, true},
        {&changesOnly, true, false, false},
    };
    for (const Case& c : cases)
    {
        const CXmlBaseDataObject stream(c.document->GetElement(), 0, nullptr, c.partial);
        CTypeDeSerializerTester tester;
        EXPECT_FALSE(tester.HasRun());
        ASSERT_TRUE(stream.ReadObject("shape", tester));
        EXPECT_TRUE(tester.HasRun());
        EXPECT_EQ(tester.IsPartialData(), c.partial);
        EXPECT_EQ(tester.HasIsNull(), c.hasIsNull);
        EXPECT_EQ(tester.HasType(), c.hasType);
    }

    // An empty source runs objects against nothing, with the chosen partial flag.
    CEmptyDataObject empty(true);
    CTypeDeSerializerTester tester;
    EXPECT_TRUE(tester.DeSerialize(empty));
    EXPECT_TRUE(tester.IsPartialData());
    EXPECT_FALSE(tester.HasType());
    int32_t value = 3;
    EXPECT_FALSE(empty.ReadInt32("x", value));
    EXPECT_FALSE(empty.WriteInt32("x", value));
    EXPECT_EQ(value, 3);
}
