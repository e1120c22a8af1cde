/*
 * Records elements as a tree, stores and restores that tree, and plays it back into a handler as
 * start and end calls. Instantiate combines a template's defaults with the attributes of one use,
 * and playing the resulting instance walks the children depth first. A content placeholder stops
 * the walk: each level keeps its unfinished child in m_pending, and the next Play follows that
 * chain down and continues from there. Instances refer to their nodes and handler without owning
 * them, so both must outlive the playback.
 */
#include "skin/template_node.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "core/containers/named_attribute_functions.h"
#include "core/serialization/named_attributes_serializer.h"
#include "core/text/string_functions.h"
#include "skin/skin_load_budget.h"

namespace Orrin::AppEngine {

namespace {

// Reads one stored node at a given level below the root, so that a stored
// tree cannot nest deeper than the recorders allow.
class CNodeAtLevel : public Serialization::IDeSerialize
{
public:
    CNodeAtLevel(CTemplateNode& node, int level, bool (*read)(CTemplateNode&, const Serialization::IReadDataStream&, int))
        : m_node(node), m_level(level), m_read(read)
    {
    }
    bool DeSerialize(const Serialization::IReadDataStream& stream) override { return m_read(m_node, stream, m_level); }

private:
    CTemplateNode& m_node;
    int m_level;
    bool (*m_read)(CTemplateNode&, const Serialization::IReadDataStream&, int);
};

} // namespace

CTemplateNode::CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes, bool contentNode)
    : m_name(name), m_attributes(attributes), m_contentNode(contentNode)
{
}

CTemplateNode::~CTemplateNode()
{
    for (CTemplateNode* child : m_children)
        delete child;
}

// Name, attributes and flag are replaced, but children are appended to those already present, so
// the target should be a newly made node, as it is in Clone and in the recursion.
void CTemplateNode::CopyFrom(const CTemplateNode& other)
{
    m_name = other.m_name;
    m_attributes = other.m_attributes;
    m_contentNode = other.m_contentNode;
    for (const CTemplateNode* child : other.m_children)
    {
        auto* copy = new CTemplateNode;
        copy->CopyFrom(*child);
        m_children.push_back(copy);
    }
}

bool CTemplateNode::Serialize(Serialization::IWriteDataStream& stream) const
{
    const bool name = stream.WriteString("name", m_name.GetString());
    const bool contentNode = stream.WriteBool("contentNode", m_contentNode);
    const bool attributes = stream.WriteObject("attributes", Serialization::CNamedAttributesSerializer(m_attributes));
    // The count tells DeSerializeAt how many names to ask for: two children are stored as "child0"
    // and "child1".
    const bool count = stream.WriteInt32("childrenCount", static_cast<int32_t>(m_children.size()));
    for (size_t i = 0; i < m_children.size(); ++i)
        stream.WriteObject(("child" + std::to_string(i)).c_str(), *m_children[i]);
    return name && contentNode && attributes && count;
}

bool CTemplateNode::DeSerialize(const Serialization::IReadDataStream& stream)
{
    return DeSerializeAt(stream, 0);
}

// The root is level 0 and each child is one deeper, so level 256 is still read and 257 is refused.
// After a failure the node may be partly filled; the children read so far remain its own and go
// with it.
bool CTemplateNode::DeSerializeAt(const Serialization::IReadDataStream& stream, int level)
{
    if (level > kMaxDepth)
        return false;
    char* name = nullptr;
    const bool nameRead = stream.ReadString("name", name);
    if (nameRead)
        m_name.Adopt(name);
    const bool flagRead = stream.ReadBool("contentNode", m_contentNode);
    Serialization::CNamedAttributesDeSerializer attributes(m_attributes);
    const bool attributesRead = stream.ReadObject("attributes", attributes);
    int32_t count = 0;
    const bool countRead = stream.ReadInt32("childrenCount", count);
    bool result = nameRead && flagRead && attributesRead && countRead;
    if (!result)
        return false;
    // Defined inside a member, the lambda may call the protected DeSerializeAt, which CNodeAtLevel
    // itself cannot. As it captures nothing, it converts to the plain function pointer the reader
    // takes.
    auto readChild = [](CTemplateNode& node, const Serialization::IReadDataStream& childStream, int childLevel) {
        return node.DeSerializeAt(childStream, childLevel);
    };
    // The stored count is not trusted: reading stops at the first child that
    // is missing or cannot be read.
    for (int32_t i = 0; i < count; ++i)
    {
        auto* child = new CTemplateNode;
        CNodeAtLevel reader(*child, level + 1, readChild);
        if (!stream.ReadObject(("child" + std::to_string(i)).c_str(), reader))
        {
            // The child is not yet in m_children, so nobody else would free it or the descendants
            // it has already read.
            delete child;
            return false;
        }
        m_children.push_back(child);
    }
    return true;
}

CParsedTemplateNodeInstance* CTemplateNode::CreateInstance(const Containers::IConstNamedAttributes& parameters,
                                                           IParserElementHandler& handler) const
{
    // Returned without being played: its Play reports finished at once, so playing it here would
    // lose the pause.
    if (m_contentNode)
        return new CParsedTemplateContentNodeInstance(handler, *this);
    auto* instance = new CParsedTemplateNodeInstance(handler, *this);
    if (instance->Play(parameters))
    {
        delete instance;
        return nullptr;
    }
    return instance;
}

CTemplateRootNode::CTemplateRootNode(const char* id, const Containers::IConstNamedAttributes& attributes)
    : CTemplateNode(id, attributes, false)
{
    // Instances copy these attributes as parameter defaults, so an "id" left here would be lent to
    // every use.
    m_attributes.RemoveValue("id");
}

IParsedTemplateInstance* CTemplateRootNode::Instantiate(const Containers::IConstNamedAttributes& attributes,
                                                        IParserElementHandler& handler)
{
    return new CParsedTemplateRootNodeInstance(handler, *this, attributes);
}

CTemplateRootNode* CTemplateRootNode::Clone() const
{
    auto* copy = new CTemplateRootNode;
    copy->CopyFrom(*this);
    return copy;
}

CParsedTemplateNodeInstance::~CParsedTemplateNodeInstance()
{
    // An instance destroyed while paused frees the whole chain of paused descendants; their
    // closing tags are not emitted.
    delete m_pending;
}

// With the children a, placeholder, b, the first call plays a, keeps the placeholder pending with
// m_position at 2 and returns false. The second call finishes and deletes the placeholder, plays b
// and returns true. The position moves on before the child is played, so a paused child is resumed
// and not created again.
bool CParsedTemplateNodeInstance::PlayChildren(const Containers::IConstNamedAttributes& parameters)
{
    if (m_pending && m_pending->Play(parameters))
    {
        delete m_pending;
        m_pending = nullptr;
    }
    const std::vector<CTemplateNode*>& children = m_node.GetChildren();
    while (!m_pending && m_position < children.size())
        m_pending = children[m_position++]->CreateInstance(parameters, m_handler);
    return m_pending == nullptr;
}

__attribute__((noinline)) void CParsedTemplateNodeInstance::EmitStart(
    const Containers::IConstNamedAttributes& parameters)
{
    // A copy, because the node is shared by all instances and must keep its unexpanded text for
    // the next one.
    Containers::CNamedAttributes attributes(m_node.GetAttributes());
    // Parameters passed on as "$a$$a$" double at every level: the load's
    // budget bounds the bytes they make.
    if (CSkinLoadBudget* budget = m_handler.GetLoadBudget())
        budget->ExpandAttributes(parameters, attributes, m_node.GetName());
    else
        Containers::ExpandVariablesInAttributes(parameters, attributes, '$');
    m_handler.StartElement(m_node.GetName(), attributes);
}

bool CParsedTemplateNodeInstance::Play(const Containers::IConstNamedAttributes& parameters)
{
    // Play is called again after every pause; the flag keeps the opening tag from being emitted a
    // second time.
    if (!m_started)
    {
        m_started = true;
        EmitStart(parameters);
    }
    if (!PlayChildren(parameters))
        return false;
    m_handler.EndElement(m_node.GetName());
    return true;
}

CParsedTemplateRootNodeInstance::CParsedTemplateRootNodeInstance(IParserElementHandler& handler,
                                                                 CTemplateRootNode& root,
                                                                 const Containers::IConstNamedAttributes& attributes)
    : CParsedTemplateNodeInstance(handler, root), m_root(root)
{
    // Each instance copies the defaults its use does not give: a default of
    // megabytes lent to every use a REPEAT plays is charged as its expansion
    // there would be, and an instance refused plays nothing.
    if (CSkinLoadBudget* budget = handler.GetLoadBudget())
    {
        const uint64_t remaining = budget->GetRemaining(CSkinLoadBudget::EKind::kExpandedBytes);
        // The remaining budget has 64 bits and is capped before the cast, so that a narrower
        // size_t cannot cut it to a small number.
        const size_t limit = static_cast<size_t>(std::min<uint64_t>(remaining, SIZE_MAX - 1));
        m_refused = !budget->TakeExpanded(Containers::MeasureLentValues(root.GetAttributes(), attributes, limit),
                                          root.GetName());
    }
    if (!m_refused)
        m_parameters.CopyFrom(root.GetAttributes());
    // Applied after the defaults so that the given attributes win: with the defaults width=10 and
    // height=5, a use giving width=20 plays with 20 and 5.
    m_parameters.CopyFrom(attributes);
    // Counted even when refused, since the destructor takes one off in either case.
    ++m_root.m_instanceCount;
}

CParsedTemplateRootNodeInstance::~CParsedTemplateRootNodeInstance()
{
    --m_root.m_instanceCount;
}

bool CParsedTemplateRootNodeInstance::Play()
{
    // A refused instance reports itself finished at once, so the caller does not take it for one
    // paused at its placeholder.
    return m_refused || PlayChildren(m_parameters);
}

// Resolves text against this use's parameters; CSkinParser::PreprocessText calls it for the
// instances on its stack. The caller owns the returned copy.
void CParsedTemplateRootNodeInstance::ExpandParameters(const char* text, char*& result) const
{
    Core::CCharString expanded(text);
    if (CSkinLoadBudget* budget = m_handler.GetLoadBudget())
        budget->ExpandText(m_parameters, expanded, m_root.GetName());
    else
        Containers::ExpandVariables(m_parameters, expanded, '$');
    result = expanded.Duplicate();
}

} // namespace Orrin::AppEngine
