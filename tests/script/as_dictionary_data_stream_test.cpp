/*
 * Checks the two streams that save values into a script dictionary and load them back. The fixture
 * owns an engine and one dictionary; a test fills that dictionary through the write stream or
 * directly, then looks at the entries or reads them through the read stream. Nested objects go
 * through lambdas that receive the stream of the nested dictionary, which shows what an object
 * sees while it is saved or loaded. Script objects are reference counted, so handles obtained here
 * have to be released before the engine goes.
 */
#include "script/as_dictionary_data_stream.h"

#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/script/script_test_support.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {
namespace {

// An object whose save and load run a test's lambda against the nested stream.
class CNestedObject : public Serialization::ISerialize, public Serialization::IDeSerialize
{
public:
    // Calling an empty std::function throws, so a test must set the side it is about to use.
    std::function<bool(Serialization::IWriteDataStream&)> write;
    std::function<bool(const Serialization::IReadDataStream&)> read;

    bool Serialize(Serialization::IWriteDataStream& stream) const override { return write(stream); }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override { return read(stream); }
};

class ASDictionaryDataStream : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.SetMessageListener(&log);
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
        script = engine.GetScriptEngine();
        // Create hands over one reference, which TearDown gives back.
        dictionary = CScriptDictionary::Create(script);
    }
    void TearDown() override
    {
        // The dictionary is an object of the script engine, so it has to go while that engine
        // still exists.
        dictionary->Release();
        engine.Release();
    }

    // Stores the text as an object of the engine's string type. Set takes a non-const pointer and
    // keeps a copy of the string behind it, so a local copy that ends with this call is enough.
    void SetString(CScriptDictionary* target, const char* key, const std::string& text)
    {
        std::string value = text;
        target->Set(key, &value, engine.GetStringTypeId());
    }
    // Stores a handle, for which Set expects the address of the pointer rather than the pointer
    // itself. The dictionary adds its own reference, so the caller still has to release the one it
    // holds.
    void SetDictionary(CScriptDictionary* target, const char* key, CScriptDictionary* value)
    {
        target->Set(key, &value, script->GetTypeIdByDecl("dictionary@"));
    }
    // Returns the handle stored under the key, with a reference added that the caller must
    // release. The pointer stays null when the key is absent.
    CScriptDictionary* GetDictionary(const char* key)
    {
        CScriptDictionary* value = nullptr;
        dictionary->Get(key, &value, script->GetTypeIdByDecl("dictionary@"));
        return value;
    }

    Testing::CLinesLog log;
    CASEngine engine;
    asIScriptEngine* script = nullptr;
    CScriptDictionary* dictionary = nullptr;
};

TEST_F(ASDictionaryDataStream, WritesEveryValueAsTheEntryItsTypeCallsFor)
{
    CASDictionaryWriteDataStream stream(script, dictionary);
    EXPECT_TRUE(stream.WriteBool("b", true));
    EXPECT_TRUE(stream.WriteInt32("i32", -1));
    // Bit 40 lies outside 32 bits, so a value cut down to an int would come back as 0.
    EXPECT_TRUE(stream.WriteInt64("i64", int64_t{1} << 40));
    // 0.25 is exact in both float and double, so the comparison after widening can be exact too.
    EXPECT_TRUE(stream.WriteFloat("f", 0.25f));
    EXPECT_TRUE(stream.WriteDouble("d", -2.5));
    EXPECT_TRUE(stream.WriteString("s", "text"));
    const unsigned char bytes[] = {0xFF, 0x00, 0x10};
    EXPECT_TRUE(stream.WriteData("data", bytes, sizeof bytes));

    EXPECT_EQ(dictionary->GetTypeId("b"), asTYPEID_BOOL);
    asINT64 integer = 0;
    EXPECT_EQ(dictionary->GetTypeId("i32"), asTYPEID_INT64);
    ASSERT_TRUE(dictionary->Get("i32", integer));
    EXPECT_EQ(integer, -1); // sign-extended
    ASSERT_TRUE(dictionary->Get("i64", integer));
    EXPECT_EQ(integer, int64_t{1} << 40);
    double real = 0;
    EXPECT_EQ(dictionary->GetTypeId("f"), asTYPEID_DOUBLE);
    ASSERT_TRUE(dictionary->Get("f", real));
    EXPECT_EQ(real, 0.25);
    std::string text;
    ASSERT_TRUE(dictionary->Get("s", &text, engine.GetStringTypeId()));
    EXPECT_EQ(text, "text");
    ASSERT_TRUE(dictionary->Get("data", &text, engine.GetStringTypeId()));
    // The bits of FF 00 10 regrouped by six are 63, 48, 0 and 16, which Base64 spells "/wAQ".
    // Three bytes fill a group, so there is no padding.
    EXPECT_EQ(text, "/wAQ");
}

TEST_F(ASDictionaryDataStream, NumericReadsConvertWhatTheDictionaryHolds)
{
    // Bit 32 is lost when this is read as an int32, which leaves 5.
    dictionary->Set("big", asINT64((int64_t{1} << 32) + 5));
    // Conversion to an integer cuts toward zero, giving -2 and not -3.
    dictionary->Set("negative", -2.9);
    bool yes = true, no = false;
    dictionary->Set("yes", &yes, asTYPEID_BOOL);
    dictionary->Set("no", &no, asTYPEID_BOOL);
    dictionary->Set("zero", asINT64(0));
    SetString(dictionary, "42", "42");
    SetString(dictionary, "4x", "4x");
    SetString(dictionary, "x", "x");
    SetString(dictionary, "0", "0");
    SetString(dictionary, "1.5e1", "1.5e1");

    CASDictionaryReadDataStream stream(script, dictionary);
    // One ReadInt32 call: the key, whether it succeeds, and what the destination holds afterwards.
    struct Int32Case
    {
        const char* key;
        bool read;
        int32_t value;
    };
    for (const Int32Case& c : std::vector<Int32Case>{{"big", true, 5},
                                                     {"negative", true, -2},
                                                     {"yes", true, 1},
                                                     {"42", true, 42},
                                                     {"4x", true, 4},
                                                     {"x", false, 77},
                                                     {"absent", false, 77}})
    {
        // 77 is stored under none of the keys, so finding it afterwards proves that a failed read
        // wrote nothing. "4x" does succeed with 4, because the leading digits are enough, while
        // "x" has none.
        int32_t value = 77;
        EXPECT_EQ(stream.ReadInt32(c.key, value), c.read) << c.key;
        EXPECT_EQ(value, c.value) << c.key;
    }

    double real = 7;
    EXPECT_TRUE(stream.ReadDouble("yes", real));
    EXPECT_EQ(real, 1.0);
    EXPECT_TRUE(stream.ReadDouble("no", real));
    EXPECT_EQ(real, 0.0);
    // Text is parsed as a real number here, exponent included: 1.5 times 10.
    EXPECT_TRUE(stream.ReadDouble("1.5e1", real));
    EXPECT_EQ(real, 15.0);
    real = 7;
    EXPECT_FALSE(stream.ReadDouble("x", real));
    EXPECT_EQ(real, 7); // a failed read leaves the destination alone
    float single = 0;
    EXPECT_TRUE(stream.ReadFloat("negative", single));
    // The entry is a double; narrowing it gives the float nearest to -2.9, the same as the
    // literal.
    EXPECT_EQ(single, -2.9f);

    // Every present entry reads as a bool: a string is an object, so true.
    bool flag = false;
    // The text "0" gives true although the integer 0 below gives false: the content of a string
    // plays no part.
    EXPECT_TRUE(stream.ReadBool("0", flag));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(stream.ReadBool("zero", flag));
    EXPECT_FALSE(flag);
    EXPECT_FALSE(stream.ReadBool("absent", flag));
}

TEST_F(ASDictionaryDataStream, StringsComeOnlyFromStringEntries)
{
    dictionary->Set("number", asINT64(3));
    SetString(dictionary, "text", "é and more");
    CASDictionaryReadDataStream stream(script, dictionary);

    char* text = nullptr;
    // Numbers convert among themselves and from text, but a number is not turned into text.
    EXPECT_FALSE(stream.ReadString("number", text));
    EXPECT_EQ(text, nullptr);
    ASSERT_TRUE(stream.ReadString("text", text));
    EXPECT_STREQ(text, "é and more");
    // ReadString allocates the copy as a char array, which the caller has to delete.
    delete[] text;
}

TEST_F(ASDictionaryDataStream, BinaryDataRoundTripsThroughBase64)
{
    // Five bytes are not a multiple of three, so the last Base64 group is a partial one and the
    // round trip covers padding.
    const unsigned char bytes[] = {1, 2, 3, 4, 5};
    CASDictionaryWriteDataStream writer(script, dictionary);
    ASSERT_TRUE(writer.WriteData("data", bytes, sizeof bytes));
    ASSERT_TRUE(writer.WriteData("empty", bytes, 0));
    CASDictionaryReadDataStream reader(script, dictionary);

    void* data = nullptr;
    size_t size = 0;
    ASSERT_TRUE(reader.ReadData("data", data, size));
    ASSERT_EQ(size, sizeof bytes);
    EXPECT_EQ(std::memcmp(data, bytes, size), 0);
    // ReadData allocates an array of unsigned char and returns it as void*, so it must be cast
    // back before it is deleted.
    delete[] static_cast<unsigned char*>(data);

    std::string stored;
    ASSERT_TRUE(dictionary->Get("empty", &stored, engine.GetStringTypeId()));
    EXPECT_EQ(stored, "");
    // An int32_t size selects a different overload of ReadData than size_t does. Starting at -1
    // shows that the size is really written.
    int32_t shortSize = -1;
    ASSERT_TRUE(reader.ReadData("empty", data, shortSize));
    EXPECT_EQ(shortSize, 0);
    delete[] static_cast<unsigned char*>(data);

    // The exact size fits; a null buffer asks; one byte less fails and asks.
    unsigned char buffer[5] = {};
    // The size is read as the capacity of the buffer and written as the number of bytes the data
    // needs. A caller can therefore ask with a null buffer, allocate, and call again.
    size = 0;
    EXPECT_TRUE(reader.ReadDataInto("data", nullptr, size));
    EXPECT_EQ(size, 5u);
    size = 4;
    EXPECT_FALSE(reader.ReadDataInto("data", buffer, size));
    EXPECT_EQ(size, 5u);
    size = sizeof buffer;
    EXPECT_TRUE(reader.ReadDataInto("data", buffer, size));
    EXPECT_EQ(size, 5u);
    EXPECT_EQ(std::memcmp(buffer, bytes, sizeof bytes), 0);

    dictionary->Set("number", asINT64(1));
    // An integer entry is refused both when reading and when merely asking for the size.
    EXPECT_FALSE(reader.ReadData("number", data, size));
    EXPECT_FALSE(reader.ReadDataInto("number", nullptr, size));
}

TEST_F(ASDictionaryDataStream, TextThatIsNotBase64FailsInsteadOfReadingNothing)
{
    // Not whole groups; a NUL inside a group (a script string may hold one).
    for (const std::string& text : {std::string("abcde"), std::string("AA\0A", 4), std::string("AAAA\0AAA", 8)})
    {
        // PrintToString escapes the NUL, so the failure message shows the whole text.
        SCOPED_TRACE(testing::PrintToString(text));
        SetString(dictionary, "bad", text);
        CASDictionaryReadDataStream reader(script, dictionary);

        // A pointer that is not null and a size that is not zero show that the failure resets
        // both. This differs from the numeric reads, which leave their destination alone.
        void* data = reinterpret_cast<void*>(1);
        size_t size = 99;
        EXPECT_FALSE(reader.ReadData("bad", data, size));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(size, 0u);
        data = reinterpret_cast<void*>(1);
        int32_t shortSize = 99;
        EXPECT_FALSE(reader.ReadData("bad", data, shortSize));
        EXPECT_EQ(data, nullptr);
        EXPECT_EQ(shortSize, 0);
        unsigned char buffer[8];
        // The buffer is large enough for anything these texts could decode to, so the failure
        // comes from the text and not from the capacity.
        size = sizeof buffer;
        EXPECT_FALSE(reader.ReadDataInto("bad", buffer, size));
        // Zero tells undecodable text apart from a buffer that is too small, where the size needed
        // is reported.
        EXPECT_EQ(size, 0u);
        size = 99;
        EXPECT_FALSE(reader.ReadDataInto("bad", nullptr, size));
        EXPECT_EQ(size, 0u);
    }
}

TEST_F(ASDictionaryDataStream, NestedObjectsBecomeNestedDictionaries)
{
    CNestedObject child;
    child.write = [](Serialization::IWriteDataStream& stream) { return stream.WriteInt32("value", 12); };
    CNestedObject failing;
    failing.write = [](Serialization::IWriteDataStream& stream) {
        // The object writes one value before it fails, so there is partial content that must not
        // end up in the outer dictionary.
        stream.WriteInt32("half", 1);
        return false;
    };
    CASDictionaryWriteDataStream writer(script, dictionary);
    EXPECT_TRUE(writer.WriteObject("child", child));
    EXPECT_FALSE(writer.WriteObject("failed", failing));
    // The nested dictionary is stored under its name only if the object reports success.
    EXPECT_FALSE(dictionary->Exists("failed"));

    CScriptDictionary* nested = GetDictionary("child");
    ASSERT_NE(nested, nullptr);
    asINT64 value = 0;
    EXPECT_TRUE(nested->Get("value", value));
    EXPECT_EQ(value, 12);
    // Gives back the reference that GetDictionary obtained.
    nested->Release();

    int32_t read = 0;
    child.read = [&read](const Serialization::IReadDataStream& stream) { return stream.ReadInt32("value", read); };
    CASDictionaryReadDataStream reader(script, dictionary);
    EXPECT_TRUE(reader.ReadObject("child", child));
    EXPECT_EQ(read, 12);
    // No dictionary handle under the name: the object is not asked.
    bool asked = false;
    // The assignment yields true, so the object would report success if it were asked; the
    // failures below can only come from the stream.
    child.read = [&asked](const Serialization::IReadDataStream&) { return asked = true; };
    dictionary->Set("number", asINT64(1));
    EXPECT_FALSE(reader.ReadObject("number", child));
    EXPECT_FALSE(reader.ReadObject("absent", child));
    EXPECT_FALSE(asked);
}

TEST_F(ASDictionaryDataStream, NestedObjectsSeeTheOutermostContextOnly)
{
    CScriptDictionary* rootMetadata = CScriptDictionary::Create(script);
    SetString(rootMetadata, "ApplicativeContext", "Preset");
    SetDictionary(dictionary, "[@METADATA]", rootMetadata);
    // The dictionary now holds its own reference, so the local one can go.
    rootMetadata->Release();

    std::string seenWriting;
    CNestedObject child;
    child.write = [&seenWriting](Serialization::IWriteDataStream& stream) {
        const Containers::IConstNamedAttributes* context = stream.GetContext();
        // The value is copied into a std::string during the call, so the check below does not
        // depend on how long the context lives.
        seenWriting = context && context->GetValue("ApplicativeContext") ? context->GetValue("ApplicativeContext")
                                                                         : "(none)";
        return true;
    };
    CASDictionaryWriteDataStream writer(script, dictionary);
    ASSERT_TRUE(writer.WriteObject("child", child));
    EXPECT_EQ(seenWriting, "Preset");

    // The nested dictionary's own metadata is never consulted.
    CScriptDictionary* nested = GetDictionary("child");
    ASSERT_NE(nested, nullptr);
    CScriptDictionary* nestedMetadata = CScriptDictionary::Create(script);
    SetString(nestedMetadata, "ApplicativeContext", "Undo");
    SetString(nestedMetadata, "own", "yes");
    // The nested metadata overrides a name the root also has and adds one of its own. If it were
    // consulted, the first would read "Undo" and the second would be found.
    SetDictionary(nested, "[@METADATA]", nestedMetadata);
    nestedMetadata->Release();
    nested->Release();

    const Containers::IConstNamedAttributes* seenReading = nullptr;
    child.read = [&seenReading](const Serialization::IReadDataStream& stream) {
        seenReading = stream.GetContext();
        return true;
    };
    CASDictionaryReadDataStream reader(script, dictionary);
    ASSERT_TRUE(reader.ReadObject("child", child));
    ASSERT_NE(seenReading, nullptr);
    // The same pointer, not an equal copy: the nested stream passes on the context of the outer
    // one.
    EXPECT_EQ(seenReading, reader.GetContext());
    EXPECT_STREQ(seenReading->GetValue("ApplicativeContext"), "Preset");
    EXPECT_EQ(seenReading->GetValue("own"), nullptr);
}

TEST_F(ASDictionaryDataStream, TheContextIsBuiltOnceAndOnlyFromMetadata)
{
    CASDictionaryReadDataStream reader(script, dictionary);
    // No metadata entry exists yet, so there is nothing to build a context from.
    EXPECT_EQ(reader.GetContext(), nullptr);

    // Null is not kept: the next request looks again.
    CScriptDictionary* metadata = CScriptDictionary::Create(script);
    SetString(metadata, "a", "1");
    // Added after the stream was created and already asked once; the stream works on the live
    // dictionary and finds it.
    SetDictionary(dictionary, "[@METADATA]", metadata);
    const Containers::IConstNamedAttributes* context = reader.GetContext();
    ASSERT_NE(context, nullptr);
    EXPECT_STREQ(context->GetValue("a"), "1");

    // Asked again, the stream answers what it built, not the changed entry.
    SetString(metadata, "a", "2");
    EXPECT_EQ(reader.GetContext(), context);
    EXPECT_STREQ(context->GetValue("a"), "1");
    // Kept until here because the entry is changed through this handle after it was stored.
    metadata->Release();
}

} // namespace
} // namespace Orrin::AngelScriptEngine
