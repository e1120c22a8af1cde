// The XML script API: scripts read an XML document from a file or a text into
// a tree of XmlNode objects, change or build such trees, and write them back
// to a file or a text. Parsing and printing are tinyxml2's; this maps its
// document tree onto script nodes and back. Every engine made by CASEngine has
// it, in the global namespace.
//
// Nodes carry a plain count: a tree stays on the thread of the script that
// holds it. Nodes take no part in garbage collection, so a node that reaches
// itself through its children keeps itself alive.
#pragma once

#include <angelscript.h>

#include <cstdint>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLNode;
} // namespace tinyxml2

namespace AngelScript {
class CScriptArray;
class CScriptDictionary;
} // namespace AngelScript

namespace Orrin::AngelScriptEngine {

enum XmlNodeType : int32_t
{
    kXmlElement = 0,
    kXmlComment = 1,
    kXmlText = 2,
};

// The record behind the script type XmlNode; its fields are the script
// properties "type", "name", "attributes" and "childNodes".
struct ScriptXmlNode
{
    // A new empty element with an empty dictionary and an empty
    // array<XmlNode@>, count 1; null when the engine lacks the API.
    static ScriptXmlNode* Create(AngelScript::asIScriptEngine* engine);

    void AddRef();
    // The last release drops the dictionary and the array, and with them the
    // children they hold.
    void Release();

    XmlNodeType type;
    // The element name; the text of a text or comment node.
    std::string name;
    // Attribute name to value; values read from XML are strings.
    AngelScript::CScriptDictionary* attributes;
    // Children in document order; entries are handles and may be null.
    AngelScript::CScriptArray* childNodes;
    int32_t refCount;
};

// The deepest nesting of elements that is written: tinyxml2 reads back 98
// levels whatever the deepest element holds. Deeper trees, and trees where a
// node is among its own descendants, are refused as a whole.
constexpr int kXmlMaxWriteDepth = 98;

// A new script tree for a tinyxml2 node and its descendants (one reference to
// the caller), or null for a null node or engine. Comments and texts (CDATA
// included) become comment and text nodes, elements keep their attributes as
// strings and their children; anything else becomes a bare element named by
// its value.
ScriptXmlNode* XmlNodeFromTinyXml(const tinyxml2::XMLNode* node, AngelScript::asIScriptEngine* engine,
                                  int stringTypeId);

// A new unlinked tinyxml2 node of `document` for a script tree, or null for a
// null node or document, a type outside the enumeration, or a tree that would
// not read back as itself: an element or attribute name that is not an XML
// name, a comment holding "--", "\r" or ending in "-", a NUL in any text, a
// tree deeper than kXmlMaxWriteDepth or one with a cycle. Children of a type
// outside the enumeration are left out with their subtrees, null children are
// skipped. Attributes are written only when their name is not empty and their
// value is a string; sorted by name in byte order when asked.
tinyxml2::XMLNode* XmlNodeToTinyXml(const ScriptXmlNode* node, tinyxml2::XMLDocument* document, int stringTypeId,
                                    bool sortAttributes);

// The script functions. They run inside a script call: the engine is the
// active context's. Parsing keeps the root element only (null on any error);
// writing puts a declaration before the root, refuses the trees that
// XmlNodeToTinyXml refuses (false, nothing written) and keeps carriage returns
// of texts and attribute values as references.
ScriptXmlNode* XmlParseFile(const std::string& file);
ScriptXmlNode* XmlParse(const std::string& text);
// Indented, one element per line.
bool XmlWriteFile(const ScriptXmlNode& xml, const std::string& file, bool sortAttributes);
// Compact: no indentation, no line breaks.
bool XmlWrite(const ScriptXmlNode& xml, std::string& out, bool sortAttributes);

// Registers the enumeration XmlNodeType, the type XmlNode and the four
// functions into the engine's current default namespace; called once per
// engine while CASEngine::CreateEngine sets it up. Results are not checked.
void RegisterXmlScriptAPI(AngelScript::asIScriptEngine* engine);

} // namespace Orrin::AngelScriptEngine
