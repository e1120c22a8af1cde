/*
 * Records templates by hand-made calls, BeginTemplate, then start and end of the elements, then
 * EndTemplate, and compares the resulting node trees as text. The trees are also written to a
 * memory object and read back, partly from data built field by field with wrong counts or too many
 * levels. Function-driven adapters stand between the tests and the stream interfaces, so that
 * nested objects can be written and inspected in place.
 */
#include "skin/template_parser.h"

#include <functional>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/containers/named_attributes.h"
#include "core/files/mem_message_log.h"
#include "core/serialization/mem_data_object.h"
#include "tests/skin/skin_parser_test_support.h"

namespace Orrin::AppEngine {
namespace {

using Serialization::CMemDataObject;
using Testing::ToMap;

Containers::CNamedAttributes Set(std::initializer_list<std::pair<const char*, const char*>> pairs)
{
    Containers::CNamedAttributes attributes;
    for (const auto& [name, value] : pairs)
        attributes.SetValue(name, value);
    return attributes;
}

// name{attributes sorted}[children], a placeholder marked with '*'.
std::string Dump(const CTemplateNode& node)
{
    std::string text = node.GetName();
    if (node.IsContentNode())
        text += "*";
    text += "{";
    for (const auto& [name, value] : ToMap(node.GetAttributes()))
        text += name + "=" + value + ";";
    text += "}[";
    for (const CTemplateNode* child : node.GetChildren())
        text += Dump(*child);
    return text + "]";
}

// The id must name a template in the map, since the result of Find is dereferenced at once; tests
// that expect none call Find themselves. A node of another type ends the test with std::bad_cast.
const CTemplateRootNode& Root(IParsedTemplatesMap& map, const char* id)
{
    return dynamic_cast<const CTemplateRootNode&>(*map.Find(id));
}

// Writes whatever the function writes, as a nested object.
class CWriteWith : public Serialization::ISerialize
{
public:
    explicit CWriteWith(std::function<bool(Serialization::IWriteDataStream&)> write) : m_write(std::move(write)) {}
    bool Serialize(Serialization::IWriteDataStream& stream) const override { return m_write(stream); }

private:
    std::function<bool(Serialization::IWriteDataStream&)> m_write;
};

// The reading counterpart: the function gets the stream of the nested object, and its result
// becomes the result of DeSerialize.
class CReadWith : public Serialization::IDeSerialize
{
public:
    explicit CReadWith(std::function<bool(const Serialization::IReadDataStream&)> read) : m_read(std::move(read)) {}
    bool DeSerialize(const Serialization::IReadDataStream& stream) override { return m_read(stream); }

private:
    std::function<bool(const Serialization::IReadDataStream&)> m_read;
};

TEST(TemplateParserTest, AStoredMapReadsBackTheSameTemplatesWithoutLiveInstances)
{
    CoreUtilities::CMemMessageLog log;
    CTemplateParser recorder("TEMPLATE", "TEMPLATE_INNER_CONTENT", &log);
    ASSERT_TRUE(recorder.BeginTemplate(Set({{"id", "T"}, {"w", "10"}})));
    // The recorder stores attribute values as they are given: w is 10 in the template, yet the
    // dump below still shows "$w$".
    recorder.StartElement("ROW", Set({{"h", "$w$"}}));
    recorder.StartElement("A", Set({}));
    recorder.EndElement("A");
    recorder.StartElement("TEMPLATE_INNER_CONTENT", Set({}));
    recorder.EndElement("TEMPLATE_INNER_CONTENT");
    recorder.EndElement("ROW");
    recorder.StartElement("B", Set({{"x", "1"}, {"y", "<&>"}}));
    recorder.EndElement("B");
    recorder.EndTemplate();
    ASSERT_TRUE(recorder.BeginTemplate(Set({{"id", "U"}})));
    recorder.EndTemplate();

    IParsedTemplatesMap& templates = recorder.GetTemplates();
    const std::string t = Dump(Root(templates, "T"));
    EXPECT_EQ(t, "T{w=10;}[ROW{h=$w$;}[A{}[]TEMPLATE_INNER_CONTENT*{}[]]B{x=1;y=<&>;}[]]");

    // A live instance is not stored.
    struct CNoHandler : IParserElementHandler
    {
        bool StartElement(const char*, Containers::INamedAttributes&) override { return true; }
        bool EndElement(const char*) override { return true; }
    } handler;
    // Held until the end of the test, so that the map is stored while its template has one live
    // instance; the map read back must report 0.
    const std::unique_ptr<IParsedTemplateInstance> instance(templates.Find("T")->Instantiate(Set({}), handler));
    EXPECT_EQ(templates.Find("T")->GetInstanceCount(), 1);

    CMemDataObject stored;
    ASSERT_TRUE(templates.Serialize(stored));
    int32_t count = 0;
    EXPECT_TRUE(stored.ReadInt32("itemsCount", count));
    EXPECT_EQ(count, 2);
    // An item: "name" and "value", the node's four fields and its children.
    std::string keys;
    // Collects the names of the fields that can be read, so the comparison below covers the stored
    // layout as well as the values.
    CReadWith node([&](const auto& value) {
        char* text = nullptr;
        bool flag = false;
        int32_t children = 0;
        // Accepts whatever it is given: for attributes and child1 only their presence matters.
        CReadWith any([](const auto&) { return true; });
        if (value.ReadString("name", text))
            keys += std::string("name=") + text + ";";
        // Strings read from the stream belong to the caller. The pointer starts as null, so this
        // also holds when the read fails.
        delete[] text;
        if (value.ReadBool("contentNode", flag))
            keys += "contentNode;";
        if (value.ReadObject("attributes", any))
            keys += "attributes;";
        if (value.ReadInt32("childrenCount", children))
            keys += "childrenCount=" + std::to_string(children) + ";";
        // Children are numbered from 0, so child1 is the second and last child of T; U has none.
        if (value.ReadObject("child1", any))
            keys += "child1;";
        return true;
    });
    CReadWith item([&](const auto& stream) {
        char* name = nullptr;
        const bool named = stream.ReadString("name", name);
        keys += std::string(named ? name : "?") + ":";
        delete[] name;
        return stream.ReadObject("value", node);
    });
    ASSERT_TRUE(stored.ReadObject("item0", item));
    // The order of the items in the map is not fixed, so item0 may be either template.
    EXPECT_TRUE(keys == "T:name=T;contentNode;attributes;childrenCount=2;child1;" ||
                keys == "U:name=U;contentNode;attributes;childrenCount=0;")
        << keys;

    CTemplateParser reader("TEMPLATE", "TEMPLATE_INNER_CONTENT", &log);
    ASSERT_TRUE(reader.GetTemplates().DeSerialize(stored));
    EXPECT_EQ(Dump(Root(reader.GetTemplates(), "T")), t);
    EXPECT_EQ(Dump(Root(reader.GetTemplates(), "U")), "U{}[]");
    EXPECT_EQ(reader.GetTemplates().Find("T")->GetInstanceCount(), 0);
    EXPECT_EQ(log.GetCount(), 0u);
}

// A stored chain of nodes `levels` deep below a template "T".
bool WriteChain(Serialization::IWriteDataStream& stream, int level, int levels)
{
    // Level 0 is the template itself and is not counted in levels: with levels 1 the chain is T
    // with one A below it.
    stream.WriteString("name", level == 0 ? "T" : "A");
    stream.WriteBool("contentNode", false);
    stream.WriteObject("attributes", CWriteWith([](auto& attributes) {
                           return attributes.WriteObject("namedValues", CWriteWith([](auto& values) {
                                                             return values.WriteInt32("itemCount", 0);
                                                         }));
                       }));
    // The last node announces no children, which also ends the recursion.
    stream.WriteInt32("childrenCount", level < levels ? 1 : 0);
    if (level < levels)
        stream.WriteObject("child0", CWriteWith([&](auto& child) { return WriteChain(child, level + 1, levels); }));
    return true;
}

TEST(TemplateParserTest, AStoredMapIsNotTrustedForItsDepthOrItsCounts)
{
    struct Case
    {
        const char* name;
        int levels;
        int32_t itemsCount;
        bool partial;
        bool readsAll;
    };
    const Case cases[] = {
        {"256 levels", CTemplateNode::kMaxDepth, 1, false, true},
        {"257 levels", CTemplateNode::kMaxDepth + 1, 1, false, false},
        // Counts far beyond the stored items end at the first missing one,
        // also on a partial stream, which accepts items that miss a field.
        {"huge item count", 1, INT32_MAX, false, false},
        {"huge item count, partial stream", 1, INT32_MAX, true, false},
    };
    for (const Case& c : cases)
    {
        CMemDataObject stored;
        stored.SetPartialData(c.partial);
        // Only item0 is ever written, so a count of INT32_MAX promises items that do not exist.
        // The read must stop at item1 and give false instead of trying each number.
        stored.WriteInt32("itemsCount", c.itemsCount);
        stored.WriteObject("item0", CWriteWith([&](auto& item) {
                               item.WriteString("name", "T");
                               return item.WriteObject("value", CWriteWith([&](auto& node) {
                                                           return WriteChain(node, 0, c.levels);
                                                       }));
                           }));
        CTemplateParser reader("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
        EXPECT_EQ(reader.GetTemplates().DeSerialize(stored), c.readsAll) << c.name;
        // A template read whole stays.
        EXPECT_EQ(reader.GetTemplates().Find("T") != nullptr, c.levels <= CTemplateNode::kMaxDepth) << c.name;
    }

    // A node whose children count runs past its children stops at the first missing one.
    CMemDataObject node;
    WriteChain(node, 0, 1);
    // Replaces the count of 1 that WriteChain has just stored, while child0 remains the only
    // child.
    node.WriteInt32("childrenCount", INT32_MAX);
    CTemplateRootNode root;
    EXPECT_FALSE(root.DeSerialize(node));
    // The read fails at child1, but the child read before it stays in the node.
    EXPECT_EQ(root.GetChildren().size(), 1u);
}

TEST(TemplateParserTest, RecordersWithoutALogAcceptWhatTheTemplateRecorderRefuses)
{
    CoreUtilities::CMemMessageLog log;
    CTemplateParser logged("TEMPLATE", "TEMPLATE_INNER_CONTENT", &log);
    CTemplateParser silent("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    for (CTemplateParser* recorder : {&logged, &silent})
    {
        // A begin without an id is refused only by the recorder that has a log. The silent one has
        // thus already begun a template when the next line begins T.
        EXPECT_EQ(recorder->BeginTemplate(Set({})), recorder == &silent);
        ASSERT_TRUE(recorder->BeginTemplate(Set({{"id", "T"}})));
        EXPECT_EQ(recorder->AddTemplate("T", Set({})), false);
        // Two placeholders in one template: the first is marked in both recorders, the second only
        // in the silent one.
        for (int i = 0; i < 2; ++i)
        {
            recorder->StartElement("TEMPLATE_INNER_CONTENT", Set({}));
            recorder->EndElement("TEMPLATE_INNER_CONTENT");
        }
        recorder->EndTemplate();
    }
    // Without a log every placeholder marks the inner content.
    EXPECT_EQ(Dump(Root(logged.GetTemplates(), "T")), "T{}[TEMPLATE_INNER_CONTENT*{}[]TEMPLATE_INNER_CONTENT{}[]]");
    EXPECT_EQ(Dump(Root(silent.GetTemplates(), "T")), "T{}[TEMPLATE_INNER_CONTENT*{}[]TEMPLATE_INNER_CONTENT*{}[]]");
    // Both messages come from the logged recorder; the silent one has nowhere to report.
    EXPECT_EQ(log.GetCount(), 2u);

    // Copies are deep and start without instances.
    CTemplateParser copy("TEMPLATE", "TEMPLATE_INNER_CONTENT", nullptr);
    copy.CopyTemplatesFrom(logged);
    // The source is emptied before the copy is looked at: nodes shared between the two would not
    // survive this.
    logged.Clear();
    EXPECT_EQ(Dump(Root(copy.GetTemplates(), "T")), "T{}[TEMPLATE_INNER_CONTENT*{}[]TEMPLATE_INNER_CONTENT{}[]]");
}

} // namespace
} // namespace Orrin::AppEngine
