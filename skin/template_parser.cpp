/*
 * Records element starts and ends as node trees and keeps them in a map by identifier. A new root
 * enters the map first and then the stack of open nodes; each later element becomes a child of the
 * stack's top and is pushed itself, and its end pops it. The map owns the roots, so the stack's
 * pointers are good only while the map keeps the tree. Elements past the depth limit are counted
 * instead of pushed, which keeps starts and ends paired.
 */
#include "skin/template_parser.h"

#include <memory>
#include <string>

#include "core/serialization/serializable_named_value.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

CTemplateParser::CTemplatesMap::CTemplatesMap() : m_map(16)
{
    m_map.max_load_factor(1.0f);
}

bool CTemplateParser::CTemplatesMap::Insert(const char* id, CTemplateRootNode* root)
{
    if (!id || m_map.find(id) != m_map.end())
    {
        // The root belongs to the map from the call on, so a refused one is deleted here, for a
        // null id too. Callers must not touch it after false.
        delete root;
        return false;
    }
    // The map stores only the pointer, so the key has to be a copy that outlives the caller's
    // string.
    m_map.emplace(Core::DuplicateString(id), root);
    return true;
}

IParsedTemplate* CTemplateParser::CTemplatesMap::Find(const char* id) const
{
    if (!id)
        return nullptr;
    const auto found = m_map.find(id);
    return found == m_map.end() ? nullptr : found->second;
}

IParsedTemplate* CTemplateParser::CTemplatesMap::Remove(const char* id)
{
    if (!id)
        return nullptr;
    const auto found = m_map.find(id);
    if (found == m_map.end())
        return nullptr;
    // Both pointers are read before erase invalidates the iterator, and the key is freed only once
    // the map no longer refers to it. The tree is not deleted: the map gives it up to the caller.
    const char* key = found->first;
    CTemplateRootNode* root = found->second;
    m_map.erase(found);
    delete[] key;
    return root;
}

void CTemplateParser::CTemplatesMap::Clear()
{
    for (auto& [id, root] : m_map)
    {
        // Until clear() below, the map holds freed keys and roots, so no lookup may come in
        // between.
        delete root;
        delete[] id;
    }
    m_map.clear();
}

void CTemplateParser::CTemplatesMap::CopyFrom(const CTemplatesMap& other)
{
    // A name already present keeps its tree, and Insert deletes the fresh clone.
    for (const auto& [id, root] : other.m_map)
        Insert(id, root->Clone());
}

bool CTemplateParser::CTemplatesMap::Serialize(Serialization::IWriteDataStream& stream) const
{
    if (!stream.WriteInt32("itemsCount", static_cast<int32_t>(m_map.size())))
        return false;
    int index = 0;
    for (const auto& [id, root] : m_map)
    {
        const Serialization::TSerializableNamedPointer<CTemplateRootNode> item(id, root);
        if (!stream.WriteObject(("item" + std::to_string(index++)).c_str(), item))
            return false;
    }
    return true;
}

bool CTemplateParser::CTemplatesMap::DeSerialize(const Serialization::IReadDataStream& stream)
{
    int32_t count = 0;
    if (!stream.ReadInt32("itemsCount", count))
        return false;
    // The stored count is not trusted: reading stops at the first item that
    // is missing (a partial stream would otherwise accept every missing one).
    for (int32_t i = 0; i < count; ++i)
    {
        // Frees the node when the read fails; release() passes it to Insert only after a good
        // read.
        auto root = std::make_unique<CTemplateRootNode>();
        Serialization::TSerializableNamedPointer<CTemplateRootNode> item(nullptr, root.get());
        // With a count of 3 and "item1" missing, item0 stays in the map and the result is false.
        if (!stream.ReadObject(("item" + std::to_string(i)).c_str(), item))
            return false;
        // A duplicate name is dropped by Insert without failing the load.
        Insert(item.GetName(), root.release());
    }
    return true;
}

CTemplateParser::CTemplateParser(const char* templateElementName, const char* innerContentElementName,
                                 Core::IMessageLog* log)
    : m_log(log), m_limitLog(log), m_templateElementName(templateElementName),
      m_innerContentElementName(innerContentElementName)
{
}

void CTemplateParser::Log(Core::IMessageLog* log, int type, const char* text) const
{
    if (log)
        log->LogMessage(type, text, 0);
}

bool CTemplateParser::BeginTemplate(const Containers::IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("id");
    if (!id)
    {
        Log(m_log, Core::IMessageLog::kError, "id attribute missing in template definition.");
        // Without a log the caller sees success although no root was opened; with an empty stack,
        // StartElement then passes over the elements that follow.
        return m_log == nullptr;
    }
    if (!AddTemplate(id, attributes))
    {
        Log(m_log, Core::IMessageLog::kError, (std::string("'") + id + "': " + "template already defined.").c_str());
        return m_log == nullptr;
    }
    return true;
}

bool CTemplateParser::AddTemplate(const char* id, const Containers::IConstNamedAttributes& attributes)
{
    auto* root = new CTemplateRootNode(id, attributes);
    // On false the root is already deleted, so it must be neither pushed nor freed here.
    if (!m_templates.Insert(id, root))
        return false;
    m_openNodes.push_back(root);
    m_skipped = 0;
    m_limitReported = false;
    return true;
}

bool CTemplateParser::EndTemplate()
{
    // Pops a single node, which is the root only if the elements inside were all closed;
    // CloseTemplate handles the other case.
    if (!m_openNodes.empty())
        m_openNodes.pop_back();
    m_innerContentSeen = false;
    return true;
}

bool CTemplateParser::StartElement(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    // Counted before the early returns, because EndElement counts down for this name whether or
    // not the element was recorded.
    if (m_templateElementName == name)
        ++m_nesting;
    if (m_openNodes.empty())
        return true;
    // Nothing deeper is recorded, so a recorded tree never nests further than
    // playing, copying and deleting it can afford.
    if (m_skipped > 0 || static_cast<int>(m_openNodes.size()) > CTemplateNode::kMaxDepth)
    {
        // The stack includes the root: with a limit of 3, the root and three levels make a size of
        // 4, and the next start is refused.
        if (!m_limitReported)
        {
            m_limitReported = true;
            Log(m_limitLog, Core::IMessageLog::kError,
                (std::string(name) + ": nested more than " + std::to_string(CTemplateNode::kMaxDepth) +
                 " levels inside a recording, not recorded.")
                    .c_str());
        }
        ++m_skipped;
        return false;
    }
    CTemplateNode* parent = m_openNodes.back();
    bool contentNode = false;
    if (!m_innerContentElementName.IsEmpty() && m_innerContentElementName == name && m_nesting == 0)
    {
        // With a log, a second placeholder gets a warning and is recorded as an ordinary node;
        // without one, it becomes a content node again.
        if (!m_innerContentSeen || !m_log)
        {
            contentNode = true;
            m_innerContentSeen = true;
        }
        else
        {
            Log(m_log, Core::IMessageLog::kWarning,
                (std::string(m_innerContentElementName.GetString()) +
                 ": cannot be used multiple times within a TEMPLATE")
                    .c_str());
        }
    }
    auto* node = new CTemplateNode(name, attributes, contentNode);
    parent->AddChild(node);
    m_openNodes.push_back(node);
    return true;
}

bool CTemplateParser::EndElement(const char* name)
{
    // Skipped elements are the innermost open ones, so they close first: after two refused starts,
    // two ends pass before a recorded node is popped.
    if (m_skipped > 0)
        --m_skipped;
    else if (!m_openNodes.empty())
        m_openNodes.pop_back();
    const bool isTemplateElement = m_templateElementName == name;
    if (isTemplateElement)
        --m_nesting;
    return isTemplateElement;
}

void CTemplateParser::Clear()
{
    m_templates.Clear();
    m_openNodes.clear();
    m_innerContentSeen = false;
    m_nesting = 0;
    m_skipped = 0;
    m_limitReported = false;
}

void CTemplateParser::CloseTemplate()
{
    m_openNodes.clear();
    m_innerContentSeen = false;
    m_nesting = 0;
    m_skipped = 0;
}

void CTemplateParser::CopyTemplatesFrom(const CTemplateParser& other)
{
    // Starting empty, no name can collide and each clone is kept. The other parser must not be
    // this one, as it would be emptied before the copy.
    Clear();
    m_templates.CopyFrom(other.m_templates);
}

} // namespace Orrin::AppEngine
