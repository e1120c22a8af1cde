#include "script/xml_script_api.h"

#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <utility>
#include <vector>

#include "core/files/replacing_file.h"
#include "core/text/xml_text.h"
#include "script/calling_convention.h"
#include "script/generic_wrappers.h"

using namespace AngelScript;

namespace Orrin::AngelScriptEngine {

namespace {

// Engine user data: the type array<XmlNode@>, which the engine keeps alive
// for the property "childNodes" that names it.
constexpr asPWORD kNodeArrayTypeUserData = 551;

static_assert(kXmlMaxWriteDepth < TINYXML2_MAX_ELEMENT_DEPTH, "a written tree must read back");

// The engine of the running script and its string type, or null outside a
// script call.
asIScriptEngine* ActiveEngine(int& stringTypeId)
{
    asIScriptContext* context = asGetActiveContext();
    asIScriptEngine* engine = context ? context->GetEngine() : nullptr;
    if (engine)
        stringTypeId = engine->GetTypeIdByDecl("string");
    return engine;
}

// The attributes of an element that are written, in the order they are
// written: string values under a non-empty name, sorted by name in byte order
// when asked. Sorted here rather than as a script array, whose sort of
// strings takes quadratic time.
template <typename F>
void ForEachWrittenAttribute(const CScriptDictionary& attributes, int stringTypeId, bool sorted, F&& visit)
{
    std::vector<std::pair<std::string, std::string>> kept;
    for (CScriptDictionary::CIterator it = attributes.begin(); it != attributes.end(); ++it)
    {
        std::string value;
        if (it.GetKey().empty() || !it.GetValue(&value, stringTypeId))
            continue;
        if (sorted)
            kept.emplace_back(it.GetKey(), std::move(value));
        else
            visit(it.GetKey(), value);
    }
    if (!sorted)
        return;
    std::sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [name, value] : kept)
        visit(name, value);
}

bool HasNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

// Texts cross as C strings: a NUL would cut them short.
bool IsWritableName(const std::string& name)
{
    return !HasNul(name) && Core::IsXMLName(name.c_str());
}

// A comment ends at the first "--", and a final "-" would make its end "--->".
// Line ends in it read back as "\n" (a reference means nothing there).
bool IsWritableComment(const std::string& text)
{
    return !HasNul(text) && text.find("--") == std::string::npos && (text.empty() || text.back() != '-') &&
           text.find('\r') == std::string::npos;
}

// Whether a script tree can be written so that it reads back as itself: names
// that are XML names, comments that cannot end early, no NUL in any text, no
// element nested deeper than kXmlMaxWriteDepth, no node among its own
// descendants. Nodes that are not written (null children, types outside the
// enumeration) are not looked at.
class CTreeCheck
{
public:
    explicit CTreeCheck(int stringTypeId) : m_stringTypeId(stringTypeId) {}

    bool Accepts(const ScriptXmlNode& node)
    {
        switch (node.type)
        {
        case kXmlText:
            return !HasNul(node.name);
        case kXmlComment:
            return IsWritableComment(node.name);
        case kXmlElement:
            break;
        default:
            return true;
        }
        if (!IsWritableName(node.name) || m_path.size() >= static_cast<size_t>(kXmlMaxWriteDepth) ||
            std::find(m_path.begin(), m_path.end(), &node) != m_path.end())
            return false;
        bool accepted = true;
        if (node.attributes)
            ForEachWrittenAttribute(*node.attributes, m_stringTypeId, false,
                                    [&](const std::string& name, const std::string& value) {
                                        accepted = accepted && IsWritableName(name) && !HasNul(value);
                                    });
        if (node.childNodes && accepted)
        {
            m_path.push_back(&node);
            for (asUINT i = 0; i < node.childNodes->GetSize() && accepted; ++i)
                if (const ScriptXmlNode* child = *static_cast<ScriptXmlNode* const*>(node.childNodes->At(i)))
                    accepted = Accepts(*child);
            m_path.pop_back();
        }
        return accepted;
    }

private:
    int m_stringTypeId;
    // The elements from the root down to the one being looked at.
    std::vector<const ScriptXmlNode*> m_path;
};

bool IsKnownType(const ScriptXmlNode& node)
{
    return node.type == kXmlElement || node.type == kXmlComment || node.type == kXmlText;
}

// A checked script tree as unlinked nodes of a document.
tinyxml2::XMLNode* Convert(const ScriptXmlNode& node, tinyxml2::XMLDocument& document, int stringTypeId,
                           bool sortAttributes)
{
    switch (node.type)
    {
    case kXmlText:
        return document.NewText(node.name.c_str());
    case kXmlComment:
        return document.NewComment(node.name.c_str());
    case kXmlElement:
        break;
    default:
        return nullptr;
    }
    tinyxml2::XMLElement* element = document.NewElement(node.name.c_str());
    if (node.attributes)
        ForEachWrittenAttribute(*node.attributes, stringTypeId, sortAttributes,
                                [&](const std::string& name, const std::string& value) {
                                    element->SetAttribute(name.c_str(), value.c_str());
                                });
    if (node.childNodes)
        for (asUINT i = 0; i < node.childNodes->GetSize(); ++i)
            if (const ScriptXmlNode* child = *static_cast<ScriptXmlNode* const*>(node.childNodes->At(i)))
                if (tinyxml2::XMLNode* converted = Convert(*child, document, stringTypeId, sortAttributes))
                    element->InsertEndChild(converted);
    return element;
}

// tinyxml2 writes a carriage return as it is, and its reader turns it into a
// line feed. Markup of its own never holds one, so every one written is in a
// text or an attribute value, where a reference keeps it.
class CPrinter : public tinyxml2::XMLPrinter
{
public:
    CPrinter(FILE* file, bool compact) : XMLPrinter(file, compact), m_compact(compact) {}

    bool IsCompact() const { return m_compact; }

protected:
    using XMLPrinter::Write;
    void Write(const char* data, size_t size) override
    {
        const char* end = data + size;
        for (const char* p = data; p != end;)
        {
            const char* cr = std::find(p, end, '\r');
            if (cr != p)
                XMLPrinter::Write(p, static_cast<size_t>(cr - p));
            if (cr == end)
                break;
            XMLPrinter::Write("&#13;", 5);
            p = cr + 1;
        }
    }
    void Putc(char ch) override
    {
        if (ch == '\r')
            XMLPrinter::Write("&#13;", 5);
        else
            XMLPrinter::Putc(ch);
    }

private:
    bool m_compact;
};

// A checked script tree printed straight from the script nodes: each
// attribute is appended in constant time, where a document's elements look
// for an attribute of the same name first.
void Print(const ScriptXmlNode& node, CPrinter& printer, int stringTypeId, bool sortAttributes)
{
    switch (node.type)
    {
    case kXmlText:
        printer.PushText(node.name.c_str());
        return;
    case kXmlComment:
        printer.PushComment(node.name.c_str());
        return;
    case kXmlElement:
        break;
    default:
        return;
    }
    printer.OpenElement(node.name.c_str(), printer.IsCompact());
    if (node.attributes)
        ForEachWrittenAttribute(*node.attributes, stringTypeId, sortAttributes,
                                [&](const std::string& name, const std::string& value) {
                                    printer.PushAttribute(name.c_str(), value.c_str());
                                });
    if (node.childNodes)
        for (asUINT i = 0; i < node.childNodes->GetSize(); ++i)
            if (const ScriptXmlNode* child = *static_cast<ScriptXmlNode* const*>(node.childNodes->At(i)))
                Print(*child, printer, stringTypeId, sortAttributes);
    printer.CloseElement(printer.IsCompact());
}

// Prints a declaration and the tree; false when there is nothing to write or
// the tree cannot be written as it is.
bool PrintDocument(const ScriptXmlNode& xml, CPrinter& printer, bool sortAttributes)
{
    int stringTypeId = 0;
    if (!ActiveEngine(stringTypeId) || !IsKnownType(xml) || !CTreeCheck(stringTypeId).Accepts(xml))
        return false;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    Print(xml, printer, stringTypeId, sortAttributes);
    return true;
}

// The root element of a parsed document as a script tree.
ScriptXmlNode* TreeOfDocument(const tinyxml2::XMLDocument& document)
{
    if (document.Error())
        return nullptr;
    int stringTypeId = 0;
    asIScriptEngine* engine = ActiveEngine(stringTypeId);
    if (!engine)
        return nullptr;
    const tinyxml2::XMLElement* root = document.FirstChildElement();
    return root ? XmlNodeFromTinyXml(root, engine, stringTypeId) : nullptr;
}

void NodeFactoryGeneric(asIScriptGeneric* gen)
{
    gen->SetReturnAddress(ScriptXmlNode::Create(gen->GetEngine()));
}

} // namespace

ScriptXmlNode* ScriptXmlNode::Create(asIScriptEngine* engine)
{
    asITypeInfo* arrayType = engine ? static_cast<asITypeInfo*>(engine->GetUserData(kNodeArrayTypeUserData)) : nullptr;
    if (!arrayType)
        return nullptr;
    return new ScriptXmlNode{kXmlElement, {}, CScriptDictionary::Create(engine), CScriptArray::Create(arrayType), 1};
}

void ScriptXmlNode::AddRef()
{
    ++refCount;
}

void ScriptXmlNode::Release()
{
    if (--refCount > 0)
        return;
    if (attributes)
        attributes->Release();
    if (childNodes)
        childNodes->Release();
    delete this;
}

ScriptXmlNode* XmlNodeFromTinyXml(const tinyxml2::XMLNode* node, asIScriptEngine* engine, int stringTypeId)
{
    if (!node || !engine)
        return nullptr;
    ScriptXmlNode* result = ScriptXmlNode::Create(engine);
    if (!result)
        return nullptr;
    if (const char* value = node->Value())
        result->name = value;

    if (node->ToComment())
        result->type = kXmlComment;
    else if (node->ToText())
        result->type = kXmlText;
    else if (const tinyxml2::XMLElement* element = node->ToElement())
    {
        for (const tinyxml2::XMLAttribute* attribute = element->FirstAttribute(); attribute;
             attribute = attribute->Next())
        {
            std::string value = attribute->Value();
            result->attributes->Set(attribute->Name(), &value, stringTypeId);
        }
        for (const tinyxml2::XMLNode* child = element->FirstChild(); child; child = child->NextSibling())
        {
            ScriptXmlNode* converted = XmlNodeFromTinyXml(child, engine, stringTypeId);
            if (!converted)
                continue;
            result->childNodes->InsertLast(&converted); // the array takes its own reference
            converted->Release();
        }
    }
    return result;
}

tinyxml2::XMLNode* XmlNodeToTinyXml(const ScriptXmlNode* node, tinyxml2::XMLDocument* document, int stringTypeId,
                                    bool sortAttributes)
{
    if (!node || !document || !IsKnownType(*node) || !CTreeCheck(stringTypeId).Accepts(*node))
        return nullptr;
    return Convert(*node, *document, stringTypeId, sortAttributes);
}

ScriptXmlNode* XmlParseFile(const std::string& file)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.LoadFile(file.c_str());
    return TreeOfDocument(document);
}

ScriptXmlNode* XmlParse(const std::string& text)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    document.Parse(text.c_str());
    return TreeOfDocument(document);
}

bool XmlWriteFile(const ScriptXmlNode& xml, const std::string& file, bool sortAttributes)
{
    // Printed in memory first: a refused tree leaves the file as it was.
    CPrinter printer(nullptr, false);
    if (!PrintDocument(xml, printer, sortAttributes))
        return false;
    Orrin::System::CReplacingFile out(file.c_str());
    if (!out.GetFile())
        return false;
    const size_t size = static_cast<size_t>(printer.CStrSize() - 1);
    const bool written = std::fwrite(printer.CStr(), 1, size, out.GetFile()) == size;
    return written && out.Commit();
}

bool XmlWrite(const ScriptXmlNode& xml, std::string& out, bool sortAttributes)
{
    CPrinter printer(nullptr, true);
    if (!PrintDocument(xml, printer, sortAttributes))
        return false;
    out.assign(printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    return true;
}

void RegisterXmlScriptAPI(asIScriptEngine* engine)
{
    engine->RegisterEnum("XmlNodeType");
    engine->RegisterEnumValue("XmlNodeType", "kXmlElement", kXmlElement);
    engine->RegisterEnumValue("XmlNodeType", "kXmlComment", kXmlComment);
    engine->RegisterEnumValue("XmlNodeType", "kXmlText", kXmlText);

    engine->RegisterObjectType("XmlNode", sizeof(ScriptXmlNode), asOBJ_REF);
    engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_FACTORY, "XmlNode@ f()", asFUNCTION(NodeFactoryGeneric),
                                    asCALL_GENERIC);
    const bool generic = UseGenericCallingConvention();
    if (generic)
    {
        engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_ADDREF, "void f()", WRAP_MFN(ScriptXmlNode, AddRef),
                                        asCALL_GENERIC);
        engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_RELEASE, "void f()", WRAP_MFN(ScriptXmlNode, Release),
                                        asCALL_GENERIC);
    }
    else
    {
        engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_ADDREF, "void f()", asMETHOD(ScriptXmlNode, AddRef),
                                        asCALL_THISCALL);
        engine->RegisterObjectBehaviour("XmlNode", asBEHAVE_RELEASE, "void f()", asMETHOD(ScriptXmlNode, Release),
                                        asCALL_THISCALL);
    }
    engine->RegisterObjectProperty("XmlNode", "XmlNodeType type", offsetof(ScriptXmlNode, type));
    engine->RegisterObjectProperty("XmlNode", "string name", offsetof(ScriptXmlNode, name));
    engine->RegisterObjectProperty("XmlNode", "dictionary& attributes", offsetof(ScriptXmlNode, attributes));
    engine->RegisterObjectProperty("XmlNode", "array<XmlNode@>& childNodes", offsetof(ScriptXmlNode, childNodes));
    engine->SetUserData(engine->GetTypeInfoByDecl("array<XmlNode@>"), kNodeArrayTypeUserData);

    if (generic)
    {
        engine->RegisterGlobalFunction("XmlNode@ XmlParseFile(const string& file)", WRAP_FN(XmlParseFile),
                                       asCALL_GENERIC);
        engine->RegisterGlobalFunction("XmlNode@ XmlParse(const string& str)", WRAP_FN(XmlParse), asCALL_GENERIC);
        engine->RegisterGlobalFunction(
            "bool XmlWriteFile(const XmlNode& in xml,const string& file,bool sortAttributes=false)",
            WRAP_FN(XmlWriteFile), asCALL_GENERIC);
        engine->RegisterGlobalFunction("bool XmlWrite(const XmlNode& in xml,string& out str,bool sortAttributes=false)",
                                       WRAP_FN(XmlWrite), asCALL_GENERIC);
        return;
    }
    engine->RegisterGlobalFunction("XmlNode@ XmlParseFile(const string& file)", asFUNCTION(XmlParseFile),
                                   asCALL_CDECL);
    engine->RegisterGlobalFunction("XmlNode@ XmlParse(const string& str)", asFUNCTION(XmlParse), asCALL_CDECL);
    engine->RegisterGlobalFunction("bool XmlWriteFile(const XmlNode& in xml,const string& file,bool sortAttributes=false)",
                                   asFUNCTION(XmlWriteFile), asCALL_CDECL);
    engine->RegisterGlobalFunction("bool XmlWrite(const XmlNode& in xml,string& out str,bool sortAttributes=false)",
                                   asFUNCTION(XmlWrite), asCALL_CDECL);
}

} // namespace Orrin::AngelScriptEngine
