/*
 * Checks how a player project is written to XML and read back: the names and order of its keys,
 * the text forms of categories, four-character codes, GUIDs and the key text, and what a read does
 * with missing or malformed entries. Most tests fill a project with values unlike the defaults,
 * change one thing in its XML and read that into another project. A full read puts missing options
 * back to their defaults and fails on incomplete metadata; a partial stream accepts both and
 * leaves what is missing alone.
 */
#include "product/player/kvx_player_project.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/serialization/xml_data_object.h"

namespace PluginsFilters {
namespace {

using Orrin::Audio::DSP::CFilterProductInfo;
using Orrin::Serialization::CXmlBaseDataObject;
using Orrin::Serialization::CXmlDataObject;
using Orrin::Serialization::ISerialize;

// Records every key written as a path ("package/name"), in order.
class CKeyRecorder : public IWriteDataStream
{
public:
    explicit CKeyRecorder(std::vector<std::string>& keys, std::string prefix = "") : m_keys(keys), m_prefix(prefix) {}

    bool WriteBool(const char* name, const bool&) override { return Record(name); }
    bool WriteInt32(const char* name, const int32_t&) override { return Record(name); }
    bool WriteInt64(const char* name, const int64_t&) override { return Record(name); }
    bool WriteFloat(const char* name, const float&) override { return Record(name); }
    bool WriteDouble(const char* name, const double&) override { return Record(name); }
    bool WriteString(const char* name, const char*) override { return Record(name); }
    bool WriteData(const char* name, const void*, size_t) override { return Record(name); }
    bool WriteObject(const char* name, const ISerialize& object) override
    {
        // The object's own key goes in before those inside it, so the list shows a parent ahead of
        // its children.
        Record(name);
        // The process information's own layout is not this document's concern.
        if (std::string(name) == "audio_config")
            return true;
        // The nested recorder appends to the same list with a longer prefix: inside "plugin" the
        // key "name" is recorded as "plugin/name".
        CKeyRecorder nested(m_keys, m_prefix + name + "/");
        return object.Serialize(nested);
    }
    const Orrin::Containers::IConstNamedAttributes* GetContext() const override { return nullptr; }

private:
    // Success is reported for each key, so the writer has no reason to stop early and the list
    // comes out whole.
    bool Record(const char* name)
    {
        m_keys.push_back(m_prefix + name);
        return true;
    }

    std::vector<std::string>& m_keys;
    std::string m_prefix;
};

// Gives the fields values other than the defaults, such as 30.5 against 50.0 and two
// configurations against eight, so that one lost in writing, reading or copying shows up.
void FillProject(CKvxPlayerProject& project)
{
    project.metadata.packageInfo.SetManufacturer("Maker");
    project.metadata.packageInfo.SetName("Package");
    project.metadata.packageInfo.SetComponentName("Component");
    CFilterProductInfo& product = project.metadata.productInfo;
    product.SetName("Product");
    product.SetShortName("Prod");
    product.SetManufacturer("Maker Inc.");
    product.SetVersion("1.2.3");
    product.SetCopyright("(c) Maker");
    product.SetDescription("Does things");
    product.SetKind(Orrin::Audio::DSP::kReverbCategory);
    CKvxPlayerMetadata::Identification& id = project.metadata.identification;
    id.identifier = 0x4B767831; // "Kvx1"
    // The bytes run from 0xA0 to 0xAF, all different, so two that change places are noticed.
    for (int i = 0; i < 16; ++i)
        id.guid[i] = static_cast<uint8_t>(0xA0 + i);
    id.manufacturerAppleID = 0x4D616B72; // "Makr"
    id.manufacturerAvidID = 0x4D6B7231;  // "Mkr1"
    id.manufacturerReverseId = "com.maker";
    project.config.defaultOutputDataRate = 30.5;
    project.config.useCustomParameters = true;
    project.config.hideUnusedParameters = true;
    project.config.enableMeters = false;
    project.config.audioConfig = Orrin::Audio::DSP::CProcessInfo(2);
    // Fills the field to its last character and leaves no terminator, so the key must be read by
    // its length and not as a C string.
    std::memset(project.config.cipherKey, 'K', kCipherKeyTextLength);
}

std::string Save(const CKvxPlayerProject& project)
{
    CXmlDataObject document("Root");
    EXPECT_TRUE(project.Serialize(document));
    char* text = nullptr;
    EXPECT_TRUE(document.SaveToString(text));
    // SaveToString hands over an array the caller has to delete. The returned string is built from
    // it before the holder frees it.
    const std::unique_ptr<char[]> holder(text);
    return text;
}

// A document of a whole project with one change applied to its XML.
template <typename Change>
bool LoadChanged(CKvxPlayerProject& project, Change change)
{
    // The source is made anew on each call, so exactly one change separates the document from a
    // complete one. The project passed in is not cleared first, which lets a caller see whether
    // the read resets old values.
    CKvxPlayerProject source;
    FillProject(source);
    CXmlDataObject document("Root");
    source.Serialize(document);
    change(*document.GetElement());
    // Returns the result of the read, not of the change; a caller that expects false is testing
    // the reader.
    return project.DeSerialize(document);
}

void ExpectSameProject(const CKvxPlayerProject& a, const CKvxPlayerProject& b)
{
    // Comparing the saved text covers whatever a project writes, including fields the checks below
    // do not name.
    EXPECT_EQ(Save(a), Save(b));
    EXPECT_STREQ(a.metadata.productInfo.GetDescription(), b.metadata.productInfo.GetDescription());
    EXPECT_EQ(a.config.audioConfig.GetIOConfigurations().GetCount(),
              b.config.audioConfig.GetIOConfigurations().GetCount());
}

TEST(KvxPlayerProject, WritesItsKeysInOrderUnderTheRootRoot)
{
    CKvxPlayerProject project;
    std::vector<std::string> keys;
    // The project is left at its defaults, so the list also shows that a key is written when its
    // value is the default one.
    CKeyRecorder recorder(keys);
    EXPECT_TRUE(project.Serialize(recorder));
    const std::vector<std::string> expected = {
        "package",
        "package/manufacturer",
        "package/name",
        "package/component_name",
        "plugin",
        "plugin/name",
        "plugin/short_name",
        "plugin/manufacturer",
        "plugin/version",
        "plugin/copyright",
        "plugin/description",
        "plugin/category",
        "identifiers",
        "identifiers/identifier",
        "identifiers/guid",
        "identifiers/manufacturer_appleID",
        "identifiers/manufacturer_avidID",
        "identifiers/manufacturer_reverse_id",
        "default_output_data_rate",
        "use_custom_parameters",
        "hide_unused_parameters",
        "enable_meters",
        "audio_config",
        "cypherKey128",
    };
    EXPECT_EQ(keys, expected);

    const std::string text = Save(project);
    EXPECT_NE(text.find("<Root "), std::string::npos) << text;
    // The default code 0x30303030 is four '0' characters, and sixteen zero bytes make 32 digits.
    EXPECT_NE(text.find("identifier=\"0000\" guid=\"00000000000000000000000000000000\""), std::string::npos)
        << text;
    EXPECT_NE(text.find("category=\"Undefined\""), std::string::npos);
}

TEST(KvxPlayerProject, ReadsBackWhatItWroteAndCopiesEverything)
{
    CKvxPlayerProject source;
    FillProject(source);
    CXmlDataObject document("Root");
    ASSERT_TRUE(source.Serialize(document));
    char* text = nullptr;
    ASSERT_TRUE(document.SaveToString(text));
    const std::unique_ptr<char[]> holder(text);

    // The root's name is not checked on reading.
    std::string renamed = text;
    // Both tags have to be renamed, or the text would no longer parse: the first "<Root" opens the
    // document and the last "</Root>" closes it.
    renamed.replace(renamed.find("<Root"), 5, "<Other");
    renamed.replace(renamed.rfind("</Root>"), 7, "</Other>");
    CXmlDataObject loaded("Root");
    ASSERT_TRUE(loaded.LoadFromString(renamed.c_str()));
    CKvxPlayerProject read;
    ASSERT_TRUE(read.DeSerialize(loaded));

    ExpectSameProject(read, source);
    EXPECT_EQ(read.metadata.productInfo.GetKind(), Orrin::Audio::DSP::kReverbCategory);
    EXPECT_STREQ(read.metadata.productInfo.GetShortName(), "Prod");
    EXPECT_EQ(read.metadata.identification.identifier, 0x4B767831u);
    EXPECT_EQ(read.metadata.identification.manufacturerAvidID, 0x4D6B7231u);
    EXPECT_EQ(std::memcmp(read.metadata.identification.guid, source.metadata.identification.guid, 16), 0);
    EXPECT_STREQ(read.metadata.identification.manufacturerReverseId, "com.maker");
    EXPECT_EQ(read.config.defaultOutputDataRate, 30.5);
    EXPECT_TRUE(read.config.useCustomParameters);
    EXPECT_TRUE(read.config.hideUnusedParameters);
    EXPECT_FALSE(read.config.enableMeters);
    EXPECT_EQ(read.config.audioConfig.GetIOConfigurations().GetCount(), 2);
    // Built with an explicit length, because 128 characters fill the field and no terminator
    // follows.
    EXPECT_EQ(std::string(read.config.cipherKey, kCipherKeyTextLength), std::string(kCipherKeyTextLength, 'K'));

    const CKvxPlayerProject copy(read);
    ExpectSameProject(copy, source);
    EXPECT_EQ(std::memcmp(copy.config.cipherKey, read.config.cipherKey, kCipherKeyTextLength), 0);
}

TEST(KvxPlayerProject, DefaultsAndMissingOptions)
{
    const CKvxPlayerProject project;
    EXPECT_EQ(project.config.defaultOutputDataRate, 50.0);
    EXPECT_FALSE(project.config.useCustomParameters);
    EXPECT_FALSE(project.config.hideUnusedParameters);
    EXPECT_TRUE(project.config.enableMeters);
    const auto& audio = project.config.audioConfig;
    EXPECT_STREQ(audio.GetName(), "Main");
    EXPECT_EQ(audio.GetInputs().GetCount(), 8);
    EXPECT_EQ(audio.GetOutputs().GetCount(), 8);
    ASSERT_EQ(audio.GetIOConfigurations().GetCount(), 8);
    EXPECT_EQ(audio.GetIOConfigurations().GetItem(7).GetInputs().GetCount(), 8);
    EXPECT_EQ(audio.GetDefaultIOConfigurationIndex(), -1);
    EXPECT_EQ(std::string(project.config.cipherKey, kCipherKeyTextLength), std::string(kCipherKeyTextLength, '\0'));
    EXPECT_EQ(project.metadata.productInfo.GetKind(), Orrin::Audio::DSP::kUndefinedCategory);
    EXPECT_EQ(project.metadata.identification.identifier, 0x30303030u);

    // A full document without the options resets them; unknown keys are ignored.
    CKvxPlayerProject read;
    // Filled first, so the defaults found below must come from the read and not from construction.
    FillProject(read);
    EXPECT_TRUE(LoadChanged(read, [](tinyxml2::XMLElement& root) {
        for (const char* key : {"default_output_data_rate", "use_custom_parameters", "enable_meters",
                                "cypherKey128"})
            root.DeleteAttribute(key);
        root.DeleteChild(root.FirstChildElement("audio_config"));
        root.SetAttribute("unknown", "1");
        root.InsertNewChildElement("unknown_object");
    }));
    EXPECT_EQ(read.config.defaultOutputDataRate, 50.0);
    EXPECT_FALSE(read.config.useCustomParameters);
    // This option was not taken out of the document, so it keeps the value written there while its
    // neighbours fall back.
    EXPECT_TRUE(read.config.hideUnusedParameters);
    EXPECT_TRUE(read.config.enableMeters);
    EXPECT_EQ(read.config.audioConfig.GetIOConfigurations().GetCount(), 8);
    EXPECT_EQ(read.config.cipherKey[0], 0);
}

TEST(KvxPlayerProject, AnIncompleteMetadataObjectFailsTheRead)
{
    CKvxPlayerProject project;
    EXPECT_FALSE(LoadChanged(project, [](tinyxml2::XMLElement& root) {
        root.DeleteChild(root.FirstChildElement("identifiers"));
    }));
    // The other objects were still read.
    EXPECT_STREQ(project.metadata.packageInfo.GetName(), "Package");
    EXPECT_STREQ(project.metadata.productInfo.GetName(), "Product");

    const struct
    {
        const char* object;
        const char* key;
    } removed[] = {{"package", "component_name"}, {"plugin", "copyright"}, {"plugin", "category"},
                   {"identifiers", "manufacturer_reverse_id"}};
    for (const auto& entry : removed)
    {
        // A fresh project for each key, so nothing read in an earlier turn can stand in for the
        // missing one.
        CKvxPlayerProject other;
        EXPECT_FALSE(LoadChanged(other, [&](tinyxml2::XMLElement& root) {
            root.FirstChildElement(entry.object)->DeleteAttribute(entry.key);
        })) << entry.object << "/" << entry.key;
    }

    // On a partial stream the same document is good enough.
    CKvxPlayerProject source;
    FillProject(source);
    CXmlDataObject document("Root");
    source.Serialize(document);
    document.GetElement()->DeleteChild(document.GetElement()->FirstChildElement("identifiers"));
    // The last argument makes the stream partial. It reads the element the document owns, so the
    // document has to outlive it.
    CXmlBaseDataObject partial(document.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, true);
    EXPECT_TRUE(project.DeSerialize(partial));
}

TEST(KvxPlayerProject, CategoriesByNameCaseSensitively)
{
    const struct
    {
        const char* text;
        bool read;
        // Names are matched by case, so "effect" is refused although "Effect" is kind 0. After a
        // refusal the kind is 13, the same as for "Undefined".
        int32_t kind;
    } cases[] = {{"Effect", true, 0}, {"Generator", true, 12}, {"Undefined", true, 13}, {"Other", true, 14},
                 {"effect", false, 13}, {"", false, 13}};
    for (const auto& entry : cases)
    {
        CKvxPlayerProject project;
        EXPECT_EQ(LoadChanged(project,
                              [&](tinyxml2::XMLElement& root) {
                                  root.FirstChildElement("plugin")->SetAttribute("category", entry.text);
                              }),
                  entry.read)
            << entry.text;
        EXPECT_EQ(project.metadata.productInfo.GetKind(), entry.kind) << entry.text;
    }

    // A kind outside the table has no text: nothing is written for it.
    for (int32_t kind : {15, -1})
    {
        CFilterProductInfo info;
        info.SetKind(kind);
        CXmlDataObject document("Root");
        EXPECT_FALSE(WriteProductInfo(document, "plugin", info)) << kind;
        // The element is made before the kind is looked up, so it exists without the attribute.
        EXPECT_EQ(document.GetElement()->FirstChildElement("plugin")->Attribute("category"), nullptr);
    }
}

TEST(KvxPlayerProject, FourCharacterCodesNeedExactlyFourCharacters)
{
    const struct
    {
        const char* text;
        bool read;
        // The first character goes into the highest byte: "abcd" is 0x61, 0x62, 0x63, 0x64 and so
        // 0x61626364. A text of another length fails the read and leaves the reset code, four '0'
        // characters.
        uint32_t code;
    } cases[] = {{"abcd", true, 0x61626364}, {"abc", false, 0x30303030}, {"abcde", false, 0x30303030},
                 {"", false, 0x30303030}};
    for (const auto& entry : cases)
    {
        // One code is changed at a time and the other two stay valid, so a failure belongs to the
        // key named in the message.
        for (const char* key : {"identifier", "manufacturer_appleID", "manufacturer_avidID"})
        {
            CKvxPlayerProject project;
            EXPECT_EQ(LoadChanged(project,
                                  [&](tinyxml2::XMLElement& root) {
                                      root.FirstChildElement("identifiers")->SetAttribute(key, entry.text);
                                  }),
                      entry.read)
                << key << " " << entry.text;
            const CKvxPlayerMetadata::Identification& id = project.metadata.identification;
            const uint32_t code = std::string(key) == "identifier"             ? id.identifier
                                  : std::string(key) == "manufacturer_appleID" ? id.manufacturerAppleID
                                                                               : id.manufacturerAvidID;
            EXPECT_EQ(code, entry.code) << key << " " << entry.text;
        }
    }

    // The way back uses the same order: 0x41 is 'A' and comes first in the text.
    CKvxPlayerMetadata::Identification id;
    id.identifier = 0x41424344;
    CXmlDataObject document("Root");
    ASSERT_TRUE(WriteIdentifiers(document, "identifiers", id));
    EXPECT_STREQ(document.GetElement()->FirstChildElement("identifiers")->Attribute("identifier"), "ABCD");
}

// The first four bytes are printed in reverse, then the next two pairs each in reverse, then the
// remaining eight as they lie. AB 01 02 03 becomes 030201AB, 04 05 becomes 0504, 06 07 becomes
// 0706, and 08 to 0F follow in order.
TEST(GUIDText, PrintsTheFirstFieldsLittleEndianWithoutBracesOrHyphens)
{
    uint8_t guid[16];
    for (int i = 0; i < 16; ++i)
        guid[i] = static_cast<uint8_t>(i == 0 ? 0xAB : i);
    // Room for 32 digits and the terminator. The array is filled with 'x' first, so the terminator
    // has to come from GUIDToText.
    char text[33];
    std::memset(text, 'x', sizeof(text));
    GUIDToText(guid, text);
    EXPECT_STREQ(text, "030201AB0504070608090A0B0C0D0E0F");

    uint8_t back[16] = {};
    TextToGUID(back, text);
    EXPECT_EQ(std::memcmp(back, guid, 16), 0);
    TextToGUID(back, "030201ab0504070608090a0b0c0d0e0f");
    EXPECT_EQ(std::memcmp(back, guid, 16), 0) << "lower case";

    // Pairs that are not two digits: the leading digit counts, else 0.
    TextToGUID(back, "G1z-1G-1 1FFFFFFFFFFFFFFFFFFFFFFF");
    EXPECT_EQ(back[3], 0) << "G1";
    EXPECT_EQ(back[2], 0) << "z-";
    EXPECT_EQ(back[1], 1) << "1G";
    EXPECT_EQ(back[0], 0) << "-1";
    EXPECT_EQ(back[5], 0) << " 1";
    EXPECT_EQ(back[4], 0xFF);
}

// Only the length decides whether the document's GUID is taken. The first text has 33 characters
// because of its blank, the hyphenated one 36 and the braced one 38, while "XYZ201ab..." has 32
// and is read although three of them are no digits.
TEST(GUIDText, TheDocumentTakesOnlyThirtyTwoCharacters)
{
    const struct
    {
        const char* text;
        bool read;
    } cases[] = {
        {"030201AB050407060809 0A0B0C0D0E0F", false},
        {"030201AB-0504-0706-0809-0A0B0C0D0E0F", false},
        {"{030201AB-0504-0706-0809-0A0B0C0D0E0F}", false},
        {"030201ab0504070608090a0b0c0d0e0f", true},
        {"XYZ201ab0504070608090a0b0c0d0e0f", true},
    };
    for (const auto& entry : cases)
    {
        CKvxPlayerProject project;
        EXPECT_EQ(LoadChanged(project,
                              [&](tinyxml2::XMLElement& root) {
                                  root.FirstChildElement("identifiers")->SetAttribute("guid", entry.text);
                              }),
                  entry.read)
            << entry.text;
        const uint8_t* guid = project.metadata.identification.guid;
        if (entry.read)
        {
            // Bytes 1 and 15 come from the pairs "01" and "0F", which both accepted texts have
            // intact; in the second, "XY" and "Z2" spoil only bytes 3 and 2.
            EXPECT_EQ(guid[1], 0x01) << entry.text;
            EXPECT_EQ(guid[15], 0x0F) << entry.text;
        }
        else
        {
            EXPECT_EQ(guid[15], 0) << "a failed read keeps the reset GUID";
        }
    }
}

// A short text is filled up with the character '0', not with zero bytes: 32 characters get 96
// more. A long one is cut at 128, so 100 'b' and 100 'c' leave 100 and 28.
TEST(KvxPlayerProject, KeyTextIsPaddedCutAndNeverReadPastItsField)
{
    const struct
    {
        std::string text;
        std::string key;
    } cases[] = {
        {std::string(32, 'a'), std::string(32, 'a') + std::string(96, '0')},
        {std::string(100, 'b') + std::string(100, 'c'), std::string(100, 'b') + std::string(28, 'c')},
        {"", std::string(128, '\0')},
    };
    for (const auto& entry : cases)
    {
        CKvxPlayerProject project;
        // The field holds 'K' throughout before the read, so a part the read did not write would
        // show.
        FillProject(project);
        EXPECT_TRUE(LoadChanged(project, [&](tinyxml2::XMLElement& root) {
            root.SetAttribute("cypherKey128", entry.text.c_str());
        }));
        EXPECT_EQ(std::string(project.config.cipherKey, kCipherKeyTextLength), entry.key) << entry.text;
    }

    // A key of 128 characters is written as exactly those, whatever lies
    // behind the field.
    struct
    {
        CKvxPlayerConfig config;
        char after[8];
    } layout;
    std::memset(layout.config.cipherKey, 'Z', kCipherKeyTextLength);
    // A writer that looked for a terminator could run out of the config into these bytes, and the
    // text would then be longer than 128 characters.
    std::memset(layout.after, 'Q', sizeof(layout.after));
    CXmlDataObject document("Root");
    ASSERT_TRUE(layout.config.Serialize(document));
    EXPECT_EQ(std::string(document.GetElement()->Attribute("cypherKey128")), std::string(128, 'Z'));

    // A short key that still holds zero bytes ends at the first of them.
    CKvxPlayerConfig shortKey;
    // Copies three characters without a terminator; the zero bytes after them are those of a new
    // config.
    std::memcpy(shortKey.cipherKey, "ABC", 3);
    CXmlDataObject shortDocument("Root");
    ASSERT_TRUE(shortKey.Serialize(shortDocument));
    EXPECT_STREQ(shortDocument.GetElement()->Attribute("cypherKey128"), "ABC");

    // Missing from a partial stream, the key stays.
    CKvxPlayerConfig kept;
    std::memset(kept.cipherKey, 'K', kCipherKeyTextLength);
    CXmlDataObject empty("Root");
    // The same empty element is read twice, first as a partial stream and then as a full document.
    // The partial read must come first, since the full one clears the key that it is meant to
    // keep.
    CXmlBaseDataObject partial(empty.GetElement(), CXmlBaseDataObject::kAttributes, nullptr, true);
    EXPECT_TRUE(kept.DeSerialize(partial));
    EXPECT_EQ(kept.cipherKey[127], 'K');
    EXPECT_TRUE(kept.DeSerialize(empty));
    EXPECT_EQ(kept.cipherKey[127], 0);
}

} // namespace
} // namespace PluginsFilters
