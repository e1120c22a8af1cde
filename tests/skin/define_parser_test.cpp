/*
 * Exercises CDefineParser, which maps an element name to a base type and default attributes,
 * through its public calls and the messages it logs. Definitions go in through Define,
 * CopyDefinitions or DeSerialize and are read back with GetBaseType and Expand, where null means
 * the name is not defined. The first test covers checking, replacing and removing definitions, the
 * other two how incoming definitions meet those a parser already holds. Each test builds its own
 * parsers, so no state passes between them, but the steps inside a test build on one another.
 */
#include "skin/define_parser.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/files/mem_message_log.h"
#include "core/serialization/mem_data_object.h"
#include "core/serialization/serializable_named_attributes.h"
#include "core/serialization/serializable_named_value.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Testing::Attributes;
using Testing::ToMap;

Containers::CNamedAttributes Set(const Attributes& pairs)
{
    Containers::CNamedAttributes set;
    for (const auto& [name, value] : pairs)
        set.SetValue(name.c_str(), value.c_str());
    return set;
}

// Joins each message's type and text, as in "0 SELF: ...", so that one comparison checks number,
// order, type and wording together.
std::vector<std::string> Texts(const CoreUtilities::CMemMessageLog& log)
{
    std::vector<std::string> texts;
    for (uint32_t i = 0; i < log.GetCount(); ++i)
        texts.push_back(std::to_string(log.GetMessage(static_cast<int>(i)).type) + " " +
                        log.GetMessage(static_cast<int>(i)).text.GetString());
    return texts;
}

TEST(DefineParserTest, DefinitionsAreCheckedAndARedefinitionReplacesTheWholeSet)
{
    CoreUtilities::CMemMessageLog log;
    CDefineParser defines(&log);

    // Two messages are expected from three definitions: an empty base_type logs nothing, yet the
    // name reads back as undefined like the two reported ones.
    defines.Define("NO_BASE", Set({{"image", "a.png"}}));
    defines.Define("SELF", Set({{"base_type", "SELF"}}));
    defines.Define("EMPTY", Set({{"base_type", ""}}));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{
                              "0 NO_BASE: invalid definition, the mandatory 'base_type' attribute is not defined",
                              "0 SELF: base_type cannot be the same as the defined element name."}));
    for (const char* name : {"NO_BASE", "SELF", "EMPTY"})
        EXPECT_EQ(defines.GetBaseType(name), nullptr) << name;

    log.Clear();
    // The second set leaves out "size", so the expansion below can tell replacing from merging: a
    // merge would bring "size" back as 3.
    defines.Define("KNOB_A", Set({{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "a.png"}, {"size", "3"}}));
    defines.Define("KNOB_A", Set({{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "b.png"}}));
    EXPECT_EQ(Texts(log), (std::vector<std::string>{"1 KNOB_A: this element has already been defined. The new "
                                                    "definition overrides the previous one."}));
    // Names are matched with their case.
    EXPECT_EQ(defines.GetBaseType("knob_a"), nullptr);

    // The element's own "own.png" wins over the definition's "b.png", while base_type, which it
    // lacked, is filled in.
    Containers::CNamedAttributes element = Set({{"image", "own.png"}});
    EXPECT_STREQ(defines.Expand("KNOB_A", element), "IMAGE_PARAM_KNOB");
    EXPECT_EQ(ToMap(element), (Attributes{{"base_type", "IMAGE_PARAM_KNOB"}, {"image", "own.png"}}));
    EXPECT_EQ(defines.Expand("knob_a", element), nullptr);

    // A refused redefinition still warns, and leaves the name undefined.
    log.Clear();
    defines.Define("KNOB_A", Set({}));
    EXPECT_EQ(Texts(log).size(), 2u);
    EXPECT_EQ(defines.GetBaseType("KNOB_A"), nullptr);

    // Without a log nothing is reported and nothing breaks.
    CDefineParser silent(nullptr);
    // The first call is refused, the second defines X and the third redefines it, so both the
    // error and the warning path run with a null log.
    silent.Define("X", Set({}));
    silent.Define("X", Set({{"base_type", "Y"}}));
    silent.Define("X", Set({{"base_type", "Y"}}));
    EXPECT_STREQ(silent.GetBaseType("X"), "Y");
    silent.Undefine("X");
    // Removing a name that is already gone must do no harm.
    silent.Undefine("X");
    EXPECT_EQ(silent.GetBaseType("X"), nullptr);
}

TEST(DefineParserTest, CopyKeepsTheTargetsOwnDefinitions)
{
    CDefineParser source(nullptr);
    source.Define("A", Set({{"base_type", "PARAM"}, {"min", "1"}}));
    source.Define("B", Set({{"base_type", "KNOB"}}));
    CDefineParser target(nullptr);
    // A is in both parsers and keeps STRING; B is only in the source and is added.
    target.Define("A", Set({{"base_type", "STRING"}}));
    target.CopyDefinitions(source);
    EXPECT_STREQ(target.GetBaseType("A"), "STRING");
    EXPECT_STREQ(target.GetBaseType("B"), "KNOB");

    // Deep copies: the source's definitions can go.
    source.ClearDefinitions();
    EXPECT_EQ(source.GetBaseType("B"), nullptr);
    EXPECT_STREQ(target.GetBaseType("B"), "KNOB");
}

TEST(DefineParserTest, SerializedDefinitionsReadBackBesideExistingOnes)
{
    CDefineParser source(nullptr);
    source.Define("A", Set({{"base_type", "PARAM"}, {"min", "1"}}));
    source.Define("B", Set({{"base_type", "KNOB"}}));
    source.Define("C", Set({{"base_type", "STRING"}, {"default", "x"}}));

    Serialization::CMemDataObject stream;
    ASSERT_TRUE(source.Serialize(stream));
    int32_t count = 0;
    EXPECT_TRUE(stream.ReadInt32("itemsCount", count));
    EXPECT_EQ(count, 3);
    // Keyed by name, so the test does not depend on which definition is stored under which item
    // number.
    std::map<std::string, Attributes> items;
    for (const char* key : {"item0", "item1", "item2"})
    {
        // A fresh set for each item, or attributes of the one before could remain; the item's name
        // comes from the stream.
        Containers::CNamedAttributes attributes;
        Serialization::CSerializableNamedAttributes value(attributes);
        Serialization::TSerializableNamedPointer<Serialization::CSerializableNamedAttributes> item(nullptr, &value);
        ASSERT_TRUE(stream.ReadObject(key, item)) << key;
        items[item.GetName()] = ToMap(attributes);
    }
    EXPECT_EQ(items, (std::map<std::string, Attributes>{{"A", {{"base_type", "PARAM"}, {"min", "1"}}},
                                                        {"B", {{"base_type", "KNOB"}}},
                                                        {"C", {{"base_type", "STRING"}, {"default", "x"}}}}));

    CDefineParser target(nullptr);
    target.Define("OWN", Set({{"base_type", "TEXT"}}));
    // A clashes with the stream's PARAM definition and must stay OTHER.
    target.Define("A", Set({{"base_type", "OTHER"}}));
    ASSERT_TRUE(target.DeSerialize(stream));
    EXPECT_STREQ(target.GetBaseType("OWN"), "TEXT");
    EXPECT_STREQ(target.GetBaseType("A"), "OTHER");
    EXPECT_STREQ(target.GetBaseType("B"), "KNOB");
    // Starts empty, so "default" can only come from the stream: the attributes survive the round
    // trip along with the base type.
    Containers::CNamedAttributes element;
    EXPECT_STREQ(target.Expand("C", element), "STRING");
    EXPECT_EQ(ToMap(element), (Attributes{{"base_type", "STRING"}, {"default", "x"}}));

    // A stream without definitions is refused.
    Serialization::CMemDataObject empty;
    EXPECT_FALSE(target.DeSerialize(empty));
}

} // namespace
} // namespace Orrin::AppEngine
