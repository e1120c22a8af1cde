#include "script/xml_script_api.h"

#include <angelscript/scriptarray.h>
#include <angelscript/scriptdictionary.h>
#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <vector>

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

// A script tree converted into one document.
class CTreeWriter
{
public:
    CTreeWriter(tinyxml2::XMLDocument& document, int stringTypeId, bool sortAttributes)
        : m_document(document), m_stringTypeId(stringTypeId), m_sortAttributes(sortAttributes)
    {
    }

    // Null for a type outside the enumeration; null with IsRefused for a tree
    // too deep or with a cycle.
    tinyxml2::XMLNode* Convert(const ScriptXmlNode& node)
    {
        switch (node.type)
        {
        case kXmlText:
            return m_document.NewText(node.name.c_str());
        case kXmlComment:
            return m_document.NewComment(node.name.c_str());
        case kXmlElement:
            break;
        default:
            return nullptr;
        }
        if (m_path.size() >= static_cast<size_t>(kXmlMaxWriteDepth) ||
            std::find(m_path.begin(), m_path.end(), &node) != m_path.end())
        {
            m_refused = true;
            return nullptr;
        }
        tinyxml2::XMLElement* element = m_document.NewElement(node.name.c_str());
        if (node.attributes)
            WriteAttributes(*node.attributes, *element);
        if (node.childNodes)
        {
            m_path.push_back(&node);
            for (asUINT i = 0; i < node.childNodes->GetSize() && !m_refused; ++i)
            {
                const ScriptXmlNode* child = *static_cast<ScriptXmlNode* const*>(node.childNodes->At(i));
                if (!child)
                    continue;
                if (tinyxml2::XMLNode* converted = Convert(*child))
                    element->InsertEndChild(converted);
            }
            m_path.pop_back();
        }
        // Unlinked nodes of a refused tree go with the document.
        return m_refused ? nullptr : element;
    }

    bool IsRefused() const { return m_refused; }

private:
    void WriteAttribute(tinyxml2::XMLElement& element, const std::string& name, const CScriptDictionary& attributes)
    {
        std::string value;
        if (!name.empty() && attributes.Get(name, &value, m_stringTypeId))
            element.SetAttribute(name.c_str(), value.c_str());
    }

    void WriteAttributes(const CScriptDictionary& attributes, tinyxml2::XMLElement& element)
    {
        if (!m_sortAttributes)
        {
            for (CScriptDictionary::CIterator it = attributes.begin(); it != attributes.end(); ++it)
                WriteAttribute(element, it.GetKey(), attributes);
            return;
        }
        CScriptArray* names = attributes.GetKeys();
        if (!names)
            return;
        names->SortAsc();
        for (asUINT i = 0; i < names->GetSize(); ++i)
            WriteAttribute(element, *static_cast<const std::string*>(names->At(i)), attributes);
        names->Release();
    }

    tinyxml2::XMLDocument& m_document;
    int m_stringTypeId;
    bool m_sortAttributes;
    // The elements from the root down to the one being converted.
    std::vector<const ScriptXmlNode*> m_path;
    bool m_refused = false;
};

// The document of a write: a declaration and the converted root; false when
// there is nothing to write.
bool BuildDocument(const ScriptXmlNode& xml, tinyxml2::XMLDocument& document, bool sortAttributes)
{
    int stringTypeId = 0;
    if (!ActiveEngine(stringTypeId))
        return false;
    tinyxml2::XMLNode* root = XmlNodeToTinyXml(&xml, &document, stringTypeId, sortAttributes);
    if (!root)
        return false;
    document.InsertEndChild(document.NewDeclaration());
    document.InsertEndChild(root);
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
    if (!node || !document)
        return nullptr;
    CTreeWriter writer(*document, stringTypeId, sortAttributes);
    return writer.Convert(*node);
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
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!BuildDocument(xml, document, sortAttributes))
        return false;
    return document.SaveFile(file.c_str(), false) == tinyxml2::XML_SUCCESS;
}

bool XmlWrite(const ScriptXmlNode& xml, std::string& out, bool sortAttributes)
{
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (!BuildDocument(xml, document, sortAttributes))
        return false;
    tinyxml2::XMLPrinter printer(nullptr, true);
    document.Print(&printer);
    out = printer.CStr();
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
