/*
 * Checks how the "[@METADATA]" entry of a script dictionary is turned into named attributes. Each
 * test starts with a fresh engine and an empty outer dictionary, stores some value under that key,
 * then builds a context and inspects it. A nested dictionary gives a context, even when it is
 * empty; an absent entry, a string or a null handle gives a null pointer.
 */
#include "script/dictionary_metadata_context.h"

#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tests/script/script_test_support.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {
namespace {

class DictionaryMetadataContext : public ::testing::Test
{
protected:
    void SetUp() override
    {
        engine.SetMessageListener(&log);
        ASSERT_TRUE(engine.CreateEngine(nullptr, true, false));
        script = engine.GetScriptEngine();
        dictionaryHandle = script->GetTypeIdByDecl("dictionary@");
        dictionary = CScriptDictionary::Create(script);
    }
    void TearDown() override
    {
        // The dictionary goes first because its release still uses the engine that created it.
        dictionary->Release();
        engine.Release();
    }

    std::unique_ptr<Containers::INamedAttributes> Make()
    {
        return std::unique_ptr<Containers::INamedAttributes>(
            MakeDictionaryMetadataContext(*dictionary, dictionaryHandle, engine.GetStringTypeId()));
    }
    // For a handle type, Set expects the address of the pointer, not the pointer itself, and takes
    // its own reference.
    void SetMetadata(CScriptDictionary* metadata) { dictionary->Set("[@METADATA]", &metadata, dictionaryHandle); }
    void SetString(CScriptDictionary* target, const char* key, const char* text)
    {
        std::string value = text;
        target->Set(key, &value, engine.GetStringTypeId());
    }

    Testing::CLinesLog log;
    CASEngine engine;
    asIScriptEngine* script = nullptr;
    int dictionaryHandle = 0;
    CScriptDictionary* dictionary = nullptr;
};

TEST_F(DictionaryMetadataContext, TextEntriesBecomeAttributesAndOthersAreSkipped)
{
    CScriptDictionary* metadata = CScriptDictionary::Create(script);
    SetString(metadata, "a", "1");
    // Stored as an integer, so of the two entries only "a" is counted below.
    metadata->Set("b", asINT64(2));
    SetMetadata(metadata);
    // Drops the creation reference; the outer dictionary's keeps the metadata alive for Make.
    metadata->Release();

    auto context = Make();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetCount(), 1);
    EXPECT_STREQ(context->GetValue("a"), "1");
}

TEST_F(DictionaryMetadataContext, AnEmptyMetadataDictionaryGivesAnEmptyContext)
{
    CScriptDictionary* metadata = CScriptDictionary::Create(script);
    SetMetadata(metadata);
    metadata->Release();

    auto context = Make();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->GetCount(), 0);
}

TEST_F(DictionaryMetadataContext, NoUsableMetadataGivesNoContext)
{
    EXPECT_EQ(Make(), nullptr); // absent

    SetString(dictionary, "[@METADATA]", "a=1");
    EXPECT_EQ(Make(), nullptr); // not a dictionary

    // Replaces the string from the previous step, so the key exists but its handle is null.
    SetMetadata(nullptr);
    EXPECT_EQ(Make(), nullptr); // a null handle
}

} // namespace
} // namespace Orrin::AngelScriptEngine
