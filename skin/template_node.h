// The recorded tree of a template and its playback.
//
// CTemplateNode is one recorded element: its name, its attributes as they
// reached the recorder, its children in document order, and whether it is
// the template's inner-content placeholder (where playback pauses).
// CTemplateRootNode is a template: its name is the identifier, its attributes
// the parameters' defaults, and it counts its live instances.
//
// Trees are at most kMaxDepth levels below their root: recorders refuse deeper
// elements and reading a stored tree fails deeper, so copying, playing and
// deleting a tree stays within a bounded stack.
#pragma once

#include <vector>

#include "core/containers/named_attributes.h"
#include "core/serialization/data_stream.h"
#include "core/text/char_string.h"
#include "skin/parsed_template.h"
#include "skin/parser_element_handler.h"

namespace Orrin::AppEngine {

class CParsedTemplateNodeInstance;

class CTemplateNode : public virtual Serialization::ISerializable
{
public:
    static constexpr int kMaxDepth = 256;

    CTemplateNode() = default;
    CTemplateNode(const char* name, const Containers::IConstNamedAttributes& attributes, bool contentNode);
    ~CTemplateNode() override;
    CTemplateNode(const CTemplateNode&) = delete;
    CTemplateNode& operator=(const CTemplateNode&) = delete;

    // "name", "contentNode", "attributes", "childrenCount", "child0"...; the
    // result covers the node's own four fields, not its children.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Children are read up to the first that cannot be read; a tree deeper
    // than kMaxDepth fails.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;

    // A placeholder gives its (paused) instance. Any other node plays at once:
    // null when it finished, else its paused instance.
    virtual CParsedTemplateNodeInstance* CreateInstance(const Containers::IConstNamedAttributes& parameters,
                                                        IParserElementHandler& handler) const;

    const char* GetName() const { return m_name.GetString(); }
    const Containers::CNamedAttributes& GetAttributes() const { return m_attributes; }
    const std::vector<CTemplateNode*>& GetChildren() const { return m_children; }
    bool IsContentNode() const { return m_contentNode; }
    // Takes over the child.
    void AddChild(CTemplateNode* child) { m_children.push_back(child); }

protected:
    bool DeSerializeAt(const Serialization::IReadDataStream& stream, int level);
    // Copies name, attributes, flag and, recursively, the children of `other`.
    void CopyFrom(const CTemplateNode& other);

    Core::CCharString m_name;
    Containers::CNamedAttributes m_attributes;
    std::vector<CTemplateNode*> m_children;
    bool m_contentNode = false;
};

class CTemplateRootNode : public CTemplateNode, public IParsedTemplate
{
public:
    CTemplateRootNode() = default;
    // "id" is not kept among the defaults.
    CTemplateRootNode(const char* id, const Containers::IConstNamedAttributes& attributes);

    IParsedTemplateInstance* Instantiate(const Containers::IConstNamedAttributes& attributes,
                                         IParserElementHandler& handler) override;
    int GetInstanceCount() const override { return m_instanceCount; }
    // A deep copy without live instances.
    CTemplateRootNode* Clone() const;

private:
    friend class CParsedTemplateRootNodeInstance;

    int m_instanceCount = 0;
};

// The playback of one recorded element and its children.
class CParsedTemplateNodeInstance
{
public:
    CParsedTemplateNodeInstance(IParserElementHandler& handler, const CTemplateNode& node)
        : m_handler(handler), m_node(node)
    {
    }
    virtual ~CParsedTemplateNodeInstance();
    CParsedTemplateNodeInstance(const CParsedTemplateNodeInstance&) = delete;
    CParsedTemplateNodeInstance& operator=(const CParsedTemplateNodeInstance&) = delete;

    // Emits the opening tag once, then the children; the closing tag when none
    // is paused. True when finished.
    virtual bool Play(const Containers::IConstNamedAttributes& parameters);

protected:
    // Resumes a paused child and creates the next ones; true when none paused.
    bool PlayChildren(const Containers::IConstNamedAttributes& parameters);
    // Out of line: playback recurses through Play, whose frame should not
    // hold the attribute set at every level.
    void EmitStart(const Containers::IConstNamedAttributes& parameters);

    IParserElementHandler& m_handler;
    const CTemplateNode& m_node;
    size_t m_position = 0;
    CParsedTemplateNodeInstance* m_pending = nullptr;
    bool m_started = false;
};

// The pause point: finishes as soon as it is played again.
class CParsedTemplateContentNodeInstance : public CParsedTemplateNodeInstance
{
public:
    using CParsedTemplateNodeInstance::CParsedTemplateNodeInstance;
    bool Play(const Containers::IConstNamedAttributes&) override { return true; }
};

class CParsedTemplateRootNodeInstance : public CParsedTemplateNodeInstance, public IParsedTemplateInstance
{
public:
    CParsedTemplateRootNodeInstance(IParserElementHandler& handler, CTemplateRootNode& root,
                                    const Containers::IConstNamedAttributes& attributes);
    ~CParsedTemplateRootNodeInstance() override;

    // The root element itself is never emitted.
    bool Play() override;
    void ExpandParameters(const char* text, char*& result) const override;
    IParsedTemplate* GetTemplate() const override { return &m_root; }

private:
    using CParsedTemplateNodeInstance::Play;

    CTemplateRootNode& m_root;
    Containers::CNamedAttributes m_parameters;
    // Its defaults did not fit the load's budget.
    bool m_refused = false;
};

} // namespace Orrin::AppEngine
