/*
 * Tests the XmlNode script type and the functions that parse XML into node trees and write trees
 * back as text or files. Scripts build or parse a tree, and the tests look at it either through
 * host pointers or as text that the script returns. A second fixture builds one fixed tree shape
 * from exchangeable strings, to show which content survives a round trip and which is refused.
 * Nodes are reference counted, so a tree handed to the host must be released there.
 */
#include "script/xml_script_api.h"

#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/script/script_test_support.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {
namespace {

// Scripts get their input from the host variable "input" and return a text
// or a node tree.
class XmlScriptAPI : public Testing::ScriptEngineTest
{
protected:
    void SetUp() override
    {
        ScriptEngineTest::SetUp();
        ASSERT_TRUE(engine.RegisterGlobalProperty("string input", &input, nullptr));
    }

    std::string Text(const std::string& script) { return Testing::EvaluateText(engine, script); }

    // The tree the script returns (the caller releases it); null for a null handle.
    ScriptXmlNode* Tree(const char* script)
    {
        ScriptXmlNode* node = nullptr;
        // The id is that of the handle type, so the engine stores a pointer in "node" and not a
        // copy of a node.
        const int typeId = engine.GetScriptEngine()->GetTypeIdByDecl("XmlNode@");
        EXPECT_TRUE(engine.EvaluateScript(script, &node, typeId, nullptr));
        return node;
    }

    // The lookup asks for a string and copies it out. A missing name fails the test but still
    // returns an empty string, so the caller carries on.
    std::string Attribute(const ScriptXmlNode& node, const std::string& name)
    {
        std::string value;
        EXPECT_TRUE(node.attributes->Get(name, &value, engine.GetStringTypeId())) << name;
        return value;
    }

    // The array stores handles, so At gives the address of a slot that holds the pointer. The
    // index must be below the array's size, as the slot is read without a check. No reference is
    // added: the child is only borrowed from the array.
    static ScriptXmlNode* Child(const ScriptXmlNode& node, asUINT index)
    {
        return *static_cast<ScriptXmlNode**>(node.childNodes->At(index));
    }

    std::string input;
};

TEST_P(XmlScriptAPI, ExposesTheNodeRecordAsProperties)
{
    asITypeInfo* type = engine.GetScriptEngine()->GetTypeInfoByDecl("XmlNode");
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->GetSize(), sizeof(ScriptXmlNode));
    // Scripts read and write these fields in place, so each registered offset has to equal the one
    // the C++ compiler chose. The list is also in registration order, because the loop compares by
    // index.
    const std::vector<std::pair<std::string, int>> expected = {
        {"type", int(offsetof(ScriptXmlNode, type))},
        {"name", int(offsetof(ScriptXmlNode, name))},
        {"attributes", int(offsetof(ScriptXmlNode, attributes))},
        {"childNodes", int(offsetof(ScriptXmlNode, childNodes))},
    };
    // Stops the test on a different count, since the loop would otherwise ask for properties that
    // do not exist.
    ASSERT_EQ(type->GetPropertyCount(), expected.size());
    for (asUINT i = 0; i < expected.size(); ++i)
    {
        const char* name = nullptr;
        int offset = -1;
        type->GetProperty(i, &name, nullptr, nullptr, nullptr, &offset);
        EXPECT_EQ(name, expected[i].first);
        EXPECT_EQ(offset, expected[i].second) << name;
    }

    // The key "k" is set first and then vanishes with the assignment of "d", which leaves "z" as
    // the only attribute. The second child is a null handle, which the array must keep as an
    // entry.
    ScriptXmlNode* node = Tree("XmlNode n; n.name = \"r\"; n.attributes[\"k\"] = \"v\";\n"
                               "dictionary d; d[\"z\"] = \"w\"; n.attributes = d;\n"
                               "n.childNodes.insertLast(XmlNode()); n.childNodes.insertLast(null);\n"
                               "return n;");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->type, kXmlElement);
    EXPECT_EQ(node->name, "r");
    // Assigning a dictionary copies its contents into the node's own.
    EXPECT_EQ(node->attributes->GetSize(), 1u);
    EXPECT_EQ(Attribute(*node, "z"), "w");
    ASSERT_EQ(node->childNodes->GetSize(), 2u);
    // One reference means that the script's temporary let go of the node and only the array still
    // holds it.
    EXPECT_EQ(Child(*node, 0)->refCount, 1);
    EXPECT_EQ(Child(*node, 1), nullptr);
    node->Release();
}

TEST_P(XmlScriptAPI, ParsesTheRootElementWithAttributesAndChildrenInOrder)
{
    // The declaration and the two outer comments surround the root and must not show up in the
    // tree; the comment inside the root must.
    input = "<?xml version=\"1.0\"?><!-- before --><a x=\"1\"><b/>hello<!--note--></a><!-- after -->";
    ScriptXmlNode* root = Tree("return XmlParse(input);");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->type, kXmlElement);
    EXPECT_EQ(root->name, "a");
    EXPECT_EQ(root->attributes->GetSize(), 1u);
    EXPECT_EQ(Attribute(*root, "x"), "1");
    ASSERT_EQ(root->childNodes->GetSize(), 3u);
    const struct
    {
        XmlNodeType type;
        const char* name;
    } children[] = {{kXmlElement, "b"}, {kXmlText, "hello"}, {kXmlComment, "note"}};
    // Text and comment nodes carry their content in "name", the field that holds the tag of an
    // element.
    for (asUINT i = 0; i < 3; ++i)
    {
        const ScriptXmlNode* child = Child(*root, i);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->type, children[i].type) << i;
        EXPECT_EQ(child->name, children[i].name) << i;
        EXPECT_EQ(child->childNodes->GetSize(), 0u);
        EXPECT_EQ(child->refCount, 1) << "the array holds the only reference";
    }
    root->Release();

    // Writing it back gives a declaration and the root, without what stood
    // outside the root.
    EXPECT_EQ(Text("string s; XmlWrite(XmlParse(input), s); return s;"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a x=\"1\"><b/>hello<!--note--></a>");
}

TEST_P(XmlScriptAPI, MalformedOrEmptyTextParsesToNull)
{
    // The inputs fail for different reasons: nothing at all, a tag closed in the wrong order, two
    // documents without a root element, and an attribute value without quotes.
    for (const char* text : {"", "<a><b></a>", "just text", "<!-- only a comment -->", "<a x=1/>"})
    {
        input = text;
        EXPECT_EQ(Text("return XmlParse(input) is null ? \"null\" : \"node\";"), "null") << text;
    }
    EXPECT_EQ(Text("return XmlParseFile(\"/nonexistent/file.xml\") is null ? \"null\" : \"node\";"), "null");
}

TEST_P(XmlScriptAPI, WritesOnlyStringAttributesWithNamesSortedOnRequest)
{
    // Only "b", "A" and "a" can be written: the others have a number, a real or a handle as value,
    // or an empty name. They are left out without making the write fail.
    const char* build = "XmlNode n; n.name = \"r\";\n"
                        "n.attributes[\"b\"] = \"2\"; n.attributes[\"A\"] = \"1\"; n.attributes[\"a\"] = \"3\";\n"
                        "n.attributes[\"number\"] = 5; n.attributes[\"real\"] = 1.5; n.attributes[\"\"] = \"e\";\n"
                        "n.attributes[\"handle\"] = @n.childNodes;\n";
    // Sorting goes by character code, so the capital "A" comes before "a" and "b".
    EXPECT_EQ(Text(std::string(build) + "string s; XmlWrite(n, s, true); return s;"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r A=\"1\" a=\"3\" b=\"2\"/>");
    // Without sorting they come in the dictionary's own order.
    std::string unsorted = Text(std::string(build) + "string s; XmlWrite(n, s); return s;");
    // The dictionary's own order is not fixed, so this looks for single pieces and not for a whole
    // text.
    EXPECT_NE(unsorted.find("A=\"1\""), std::string::npos);
    EXPECT_EQ(unsorted.find("number"), std::string::npos);
    EXPECT_EQ(unsorted.find("real"), std::string::npos);
    EXPECT_EQ(unsorted.find("=\"e\""), std::string::npos);
}

TEST_P(XmlScriptAPI, WritesTextRootsAndSkipsNullChildrenAndUnknownTypes)
{
    EXPECT_EQ(Text("XmlNode n; n.type = kXmlText; n.name = \"plain\"; string s; XmlWrite(n, s); return s;"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>plain");
    // The null child and the node of type 7 are passed over, and the children around them keep
    // their order.
    EXPECT_EQ(Text("XmlNode n; n.name = \"r\";\n"
                   "XmlNode a; a.name = \"a\"; XmlNode odd; odd.type = XmlNodeType(7); odd.name = \"odd\";\n"
                   "XmlNode c; c.type = kXmlComment; c.name = \"c\";\n"
                   "n.childNodes.insertLast(a); n.childNodes.insertLast(null); n.childNodes.insertLast(odd);\n"
                   "n.childNodes.insertLast(c);\n"
                   "string s; XmlWrite(n, s); return s;"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a/><!--c--></r>");
    // An unknown type is skipped as a child but makes the write fail as the root. The output
    // string is then emptied, so "kept" does not survive.
    EXPECT_EQ(Text("XmlNode n; n.type = XmlNodeType(3); string s = \"kept\";\n"
                   "bool ok = XmlWrite(n, s); return (ok ? \"true\" : \"false\") + \"[\" + s + \"]\";"),
              "false[]");
}

TEST_P(XmlScriptAPI, WritesFilesIndentedOneElementPerLine)
{
    const std::string path = ::testing::TempDir() + "xml_script_api_test.xml";
    // The script takes the path from the host variable, which avoids quoting it in the source.
    input = path;
    EXPECT_EQ(Text("XmlNode n; n.name = \"r\"; XmlNode a; a.name = \"a\"; XmlNode b; b.name = \"b\";\n"
                   "a.childNodes.insertLast(b); n.childNodes.insertLast(a);\n"
                   "return XmlWriteFile(n, input) ? \"true\" : \"false\";"),
              "true");
    std::ifstream file(path);
    std::stringstream content;
    content << file.rdbuf();
    // Files get a line break after the declaration and four spaces for each level, unlike the text
    // form, which is written without any layout.
    EXPECT_EQ(content.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<r>\n    <a>\n        <b/>\n    </a>\n</r>\n");
    // And back.
    EXPECT_EQ(Text("XmlNode@ n = XmlParseFile(input); return n.name + n.childNodes[0].childNodes[0].name;"), "rb");
    std::remove(path.c_str());

    // The directory does not exist, so the file cannot be opened and the failure comes back as
    // false.
    EXPECT_EQ(Text("XmlNode n; return XmlWriteFile(n, \"/nonexistent/dir/x.xml\") ? \"true\" : \"false\";"),
              "false");
}

TEST_P(XmlScriptAPI, RefusesTreesWithACycleOrBeyondTheDepthBound)
{
    // The root holds "a" and "a" holds the root, so a writer that just followed the children would
    // never finish. It must give up and return false.
    EXPECT_EQ(Text("XmlNode n; n.name = \"r\"; XmlNode a; a.name = \"a\";\n"
                   "n.childNodes.insertLast(a); a.childNodes.insertLast(n);\n"
                   "string s; bool ok = XmlWrite(n, s);\n"
                   "a.childNodes.resize(0);\n" // breaks the cycle so that the nodes are freed
                   "return ok ? \"true\" : \"false\";"),
              "false");
    // The same node twice side by side is no cycle.
    EXPECT_EQ(Text("XmlNode n; n.name = \"r\"; XmlNode a; a.name = \"a\";\n"
                   "n.childNodes.insertLast(a); n.childNodes.insertLast(a);\n"
                   "string s; XmlWrite(n, s); return s;"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><a/><a/></r>");

    // A chain at the bound is written and reads back, even with a text in its
    // deepest element; one level more is refused.
    const std::string chain = "XmlNode root; root.name = \"e\"; XmlNode@ last = root;\n"
                              "for (int i = 1; i < depth; ++i) {\n"
                              "  XmlNode c; c.name = \"e\"; last.childNodes.insertLast(c); @last = c;\n"
                              "}\n"
                              "XmlNode t; t.type = kXmlText; t.name = \"deep\"; last.childNodes.insertLast(t);\n"
                              "string s; if (!XmlWrite(root, s)) return \"refused\";\n"
                              "int levels = 0; XmlNode@ n = XmlParse(s);\n"
                              "while (n !is null && n.type == kXmlElement) {\n"
                              "  ++levels; @n = n.childNodes.length() > 0 ? n.childNodes[0] : null;\n"
                              "}\n"
                              "return \"\" + levels;";
    // Scripts read this variable by address, so giving it a new value is enough to change the
    // length of the next chain. The loop adds depth - 1 elements below the root, which makes
    // "depth" elements in all; the text in the last one does not count as a level.
    int depth = 0;
    ASSERT_TRUE(engine.RegisterGlobalProperty("int depth", &depth, nullptr));
    depth = kXmlMaxWriteDepth;
    EXPECT_EQ(Text(chain), std::to_string(kXmlMaxWriteDepth));
    depth = kXmlMaxWriteDepth + 1;
    // The extra level makes XmlWrite return false, so the script leaves before it parses anything.
    EXPECT_EQ(Text(chain), "refused");
}

// Trees made of the parts of one row: a root element with an attribute, a
// comment and a child element with the same attribute and a text.
class XmlScriptAPIWriting : public XmlScriptAPI
{
protected:
    // The defaults are all acceptable to the writer, so a row that changes one field shows the
    // effect of that field alone. The element and attribute names are used twice, on the root and
    // on its child.
    struct Parts
    {
        std::string elementName = "e";
        std::string attributeName = "a";
        std::string attributeValue = "v";
        std::string text = "t";
        std::string comment = "c";
    };

    void SetUp() override
    {
        XmlScriptAPI::SetUp();
        // The engine keeps the addresses of these strings, so the test can change what build()
        // uses by assigning to the members, without building the module again.
        for (const auto& [declaration, address] :
             {std::pair{"string elementName", &parts.elementName}, {"string attributeName", &parts.attributeName},
              {"string attributeValue", &parts.attributeValue}, {"string text", &parts.text},
              {"string comment", &parts.comment}})
            ASSERT_TRUE(engine.RegisterGlobalProperty(declaration, address, nullptr));
        // Comes after the properties, because the functions name them and would not compile
        // without them.
        ASSERT_TRUE(engine.AddScriptSection("trees", kTrees, nullptr, 0));
        ASSERT_TRUE(engine.BuildModule(nullptr));
    }

    // build() makes the tree from the current strings. describe() turns any tree into one line, so
    // two trees can be compared as text: an element "e" with a="v" prints its type number, then
    // [e]{a=v}, then its children in parentheses. The keys are sorted first, as the dictionary's
    // order could differ between a built and a parsed tree.
    static constexpr const char* kTrees = R"AS(
XmlNode@ build()
{
    XmlNode root; root.name = elementName; root.attributes[attributeName] = attributeValue;
    XmlNode c; c.type = kXmlComment; c.name = comment; root.childNodes.insertLast(c);
    XmlNode e; e.name = elementName; e.attributes[attributeName] = attributeValue;
    XmlNode t; t.type = kXmlText; t.name = text; e.childNodes.insertLast(t);
    root.childNodes.insertLast(e);
    return root;
}
string describe(XmlNode@ n)
{
    if (n is null) return "null";
    string d = "" + int(n.type) + "[" + n.name + "]";
    array<string>@ keys = n.attributes.getKeys();
    keys.sortAsc();
    for (uint i = 0; i < keys.length(); ++i) { string v; n.attributes.get(keys[i], v); d += "{" + keys[i] + "=" + v + "}"; }
    d += "(";
    for (uint i = 0; i < n.childNodes.length(); ++i) d += describe(n.childNodes[i]);
    return d + ")";
}
)AS";

    Parts parts;
};

TEST_P(XmlScriptAPIWriting, WhatIsWrittenReadsBackAsTheSameTree)
{
    const std::string path = ::testing::TempDir() + "xml_script_api_round_trip.xml";
    input = path;
    // Takes the default parts and replaces the one field that the member pointer selects.
    auto row = [](std::string Parts::*field, std::string value) {
        Parts p;
        p.*field = std::move(value);
        return p;
    };
    // The rows hold content that plain copying into the output would damage. Markup characters and
    // text that looks like a reference, such as "&#13;", must come back literally. A parser turns
    // a bare carriage return into a line feed, so values and texts with one have to be written in
    // escaped form. Comments have no escapes, so "&amp;" in one stays as it is.
    const Parts rows[] = {
        row(&Parts::elementName, "\xC3\xA9l\xC3\xA9ment"),
        row(&Parts::elementName, "ns:a.b-c_d9"),
        row(&Parts::elementName, "_"),
        row(&Parts::attributeName, "x:y-z.1"),
        row(&Parts::attributeValue, "<b a=\"1\">&amp; ' \"</b>"),
        row(&Parts::attributeValue, "line\nnext\r\nlast\rend\ttab"),
        row(&Parts::attributeValue, ""),
        row(&Parts::text, "<b>bold</b> & <!-- not a comment --> ]]>"),
        row(&Parts::text, "  spaced  "),
        row(&Parts::text, "line\r\nnext\rlast\n"),
        row(&Parts::text, "&#13; &lt; \xE2\x9C\x93"),
        row(&Parts::comment, " a-b - c <b>&amp;</b> "),
        row(&Parts::comment, "-leading"),
        row(&Parts::comment, ""),
        row(&Parts::comment, "line\nnext"),
    };
    for (const Parts& p : rows)
    {
        // Assigns into the registered strings, whose addresses stay the same.
        parts = p;
        const std::string trace = parts.elementName + " " + parts.attributeName + "=" + parts.attributeValue + " " +
                                  parts.text + " " + parts.comment;
        SCOPED_TRACE(::testing::PrintToString(trace));
        // Taken from the tree before any writing, so both round trips are compared with what was
        // built and not with each other.
        const std::string original = Text("return describe(build());");
        EXPECT_EQ(Text("string s; if (!XmlWrite(build(), s)) return \"refused\"; return describe(XmlParse(s));"),
                  original);
        // The file form is indented, so this also shows that the layout adds no text nodes and
        // does not change the spaces within a text.
        EXPECT_EQ(Text("if (!XmlWriteFile(build(), input, true)) return \"refused\"; return describe(XmlParseFile(input));"),
                  original);
    }
    std::remove(path.c_str());
}

TEST_P(XmlScriptAPIWriting, RefusesNamesThatAreNotNamesAndCommentsThatWouldEndEarly)
{
    const std::string path = ::testing::TempDir() + "xml_script_api_refused.xml";
    input = path;
    auto row = [](std::string Parts::*field, std::string value) {
        Parts p;
        p.*field = std::move(value);
        return p;
    };
    // Each row would give broken XML or a different tree if it were written as it stands.
    // "b/><i/><b" would close the tag and add an element, "1a" starts with a digit, and "\xC3" is
    // a cut UTF-8 sequence. A comment may not contain "--" or end in "-", and one with a carriage
    // return would read back changed, with no escape to prevent it. Strings with a zero byte are
    // given their length, since the constructor would otherwise stop at that byte.
    const Parts rows[] = {
        row(&Parts::elementName, "b/><i/><b"),
        row(&Parts::elementName, "a b"),
        row(&Parts::elementName, "1a"),
        row(&Parts::elementName, ""),
        row(&Parts::elementName, std::string("a\0b", 3)),
        row(&Parts::elementName, "\xC3"),
        row(&Parts::attributeName, "x=\"1\" y"),
        row(&Parts::attributeName, "a>"),
        row(&Parts::attributeName, std::string("a\0", 2)),
        row(&Parts::attributeValue, std::string("v\0<i/>", 6)),
        row(&Parts::text, std::string("t\0<i/>", 6)),
        row(&Parts::comment, "--><i/><!--"),
        row(&Parts::comment, "a--b"),
        row(&Parts::comment, "ends-"),
        row(&Parts::comment, "-"),
        row(&Parts::comment, "line\r\nend"),
        row(&Parts::comment, std::string("c\0", 2)),
    };
    for (const Parts& p : rows)
    {
        parts = p;
        SCOPED_TRACE(::testing::PrintToString(parts.elementName + " " + parts.attributeName + "=" +
                                              parts.attributeValue + " " + parts.text + " " + parts.comment));
        {
            // The inner block closes the stream, so "kept" is on disk before the script tries to
            // write to the same path.
            std::ofstream before(path);
            before << "kept";
        }
        // Just "false" means two things: the write was refused, and the "x" already in the string
        // was cleared.
        EXPECT_EQ(Text("string s = \"x\"; bool ok = XmlWrite(build(), s); return (ok ? \"true\" : \"false\") + s;"),
                  "false");
        EXPECT_EQ(Text("return XmlWriteFile(build(), input) ? \"true\" : \"false\";"), "false");
        // A refused tree must leave an existing file as it was, so the tree has to be checked
        // before the file is opened for writing.
        std::ifstream after(path);
        std::stringstream content;
        content << after.rdbuf();
        EXPECT_EQ(content.str(), "kept");
    }
    std::remove(path.c_str());

    // The tree of the report: mark-up in a comment and in an element name
    // would have read back as five children, two of them injected.
    EXPECT_EQ(Text("XmlNode r; r.name = \"r\";\n"
                   "XmlNode c; c.type = kXmlComment; c.name = \"--><injected/><!--\"; r.childNodes.insertLast(c);\n"
                   "XmlNode e; e.name = \"e/><injected/><e\"; r.childNodes.insertLast(e);\n"
                   "string s; return XmlWrite(r, s) ? s : \"refused\";"),
              "refused");
}

// Attributes are appended as they come: forty thousand on one element are
// all written, each once.
TEST_P(XmlScriptAPIWriting, WritesManyAttributesOfOneElement)
{
    // The count goes into the script source as well, so both sides build the same number of
    // attributes.
    constexpr int kCount = 40000;
    std::vector<std::string> names;
    for (int i = 0; i < kCount; ++i)
        names.push_back("a" + std::to_string(i));
    // Puts the names in the order the sorted write uses, which is by character and not by number:
    // "a10" comes before "a2". The value is the name without its "a", as in a17="17".
    std::sort(names.begin(), names.end());
    std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r";
    for (const std::string& name : names)
        expected += " " + name + "=\"" + name.substr(1) + "\"";
    expected += "/>";
    EXPECT_EQ(Text("XmlNode n; n.name = \"r\";\n"
                   "for (int i = 0; i < " + std::to_string(kCount) + "; ++i) n.attributes[\"a\" + i] = \"\" + i;\n"
                   "string s; return XmlWrite(n, s, true) ? s : \"refused\";"),
              expected);
}

// Tests belong to the fixture class they name, so this derived fixture runs only its own tests and
// needs its own instantiation beside that of the base. Each test runs twice, with false for the
// native and true for the generic calling convention.
INSTANTIATE_TEST_SUITE_P(CallingConventions, XmlScriptAPIWriting, ::testing::Bool(),
                         Testing::PrintCallingConvention);

TEST_P(XmlScriptAPI, FunctionsNeedARunningScript)
{
    // Called straight from C++ with no script running, the function returns null even for
    // well-formed text.
    EXPECT_EQ(XmlParse("<a/>"), nullptr);
    // Creating a node works here because the engine is passed in. The caller owns the result and
    // releases it below.
    ScriptXmlNode* node = ScriptXmlNode::Create(engine.GetScriptEngine());
    ASSERT_NE(node, nullptr);
    std::string out = "kept";
    EXPECT_FALSE(XmlWrite(*node, out, false));
    // The output is left alone in this case, unlike a refusal within a running script, which
    // empties it.
    EXPECT_EQ(out, "kept");
    node->Release();
    // Both conversions answer null input with null.
    EXPECT_EQ(XmlNodeFromTinyXml(nullptr, engine.GetScriptEngine(), engine.GetStringTypeId()), nullptr);
    EXPECT_EQ(XmlNodeToTinyXml(nullptr, nullptr, engine.GetStringTypeId(), false), nullptr);
}

INSTANTIATE_TEST_SUITE_P(CallingConventions, XmlScriptAPI, ::testing::Bool(), Testing::PrintCallingConvention);

} // namespace
} // namespace Orrin::AngelScriptEngine
