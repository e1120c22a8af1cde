// CTemplateParser: records markup as templates. The skin parser keeps three
// kinds: the TEMPLATE recorder of its context (element "TEMPLATE", placeholder
// "TEMPLATE_INNER_CONTENT"), the REPEAT recorder (element "REPEAT", no
// placeholder) and a temporary recorder of an element's content (neither).
//
// BeginTemplate opens a template; every StartElement and EndElement after it
// records one element into the open one until EndTemplate. Elements named like
// the template element are counted while open inside the recording, so that
// the owner can tell a nested closing tag from the template's own.
//
// Elements more than CTemplateNode::kMaxDepth levels below the template are
// not recorded (with one error per template to the limit log).
#pragma once

#include <boost/unordered_map.hpp>

#include <deque>

#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "skin/parsed_template.h"
#include "skin/template_node.h"

namespace Orrin::AppEngine {

class CTemplateParser
{
public:
    class CTemplatesMap : public IParsedTemplatesMap
    {
    public:
        CTemplatesMap();
        ~CTemplatesMap() override { Clear(); }
        CTemplatesMap(const CTemplatesMap&) = delete;
        CTemplatesMap& operator=(const CTemplatesMap&) = delete;

        // "itemsCount", then "item0"... each a "name" and a "value" (the root
        // node), in the map's order. Stops at the first item that fails.
        bool Serialize(Serialization::IWriteDataStream& stream) const override;
        IParsedTemplate* Find(const char* id) const override;
        IParsedTemplate* Remove(const char* id) override;
        // Adds the stored templates; a name already here keeps its template.
        // Stops at the first item that is missing or cannot be read.
        bool DeSerialize(const Serialization::IReadDataStream& stream) override;

        // Takes over the template; false (and the template deleted) when the
        // identifier is taken.
        bool Insert(const char* id, CTemplateRootNode* root);
        void Clear();
        int GetCount() const { return static_cast<int>(m_map.size()); }
        // Deep copies of every template of `other`, under the same names.
        void CopyFrom(const CTemplatesMap& other);

    private:
        // Keys are owned new[] copies of the identifiers.
        boost::unordered_map<const char*, CTemplateRootNode*, Core::CFnv1aNameHash, Core::CNameEqual> m_map;
    };

    // Either name may be null or empty; the log may be null.
    CTemplateParser(const char* templateElementName, const char* innerContentElementName, Core::IMessageLog* log);
    virtual ~CTemplateParser() = default;
    CTemplateParser(const CTemplateParser&) = delete;
    CTemplateParser& operator=(const CTemplateParser&) = delete;

    // Opens the template named by "id". Without "id", or with an identifier
    // already taken, nothing is recorded and the result is false (an error
    // logged) when there is a log, true without one.
    virtual bool BeginTemplate(const Containers::IConstNamedAttributes& attributes);
    virtual bool EndTemplate();
    // False when the element is too deep to be recorded.
    virtual bool StartElement(const char* name, const Containers::IConstNamedAttributes& attributes);
    // Whether the name is the template element's.
    virtual bool EndElement(const char* name);
    // Opens a new template under the identifier; false when it is taken.
    virtual bool AddTemplate(const char* id, const Containers::IConstNamedAttributes& attributes);

    // Deletes every template and forgets the recording.
    void Clear();
    // Ends a recording whose elements may still be open: the template keeps
    // what was recorded.
    void CloseTemplate();
    // Clear, then deep copies of the other's templates (no live instances).
    void CopyTemplatesFrom(const CTemplateParser& other);
    IParsedTemplatesMap& GetTemplates() { return m_templates; }
    const IParsedTemplatesMap& GetTemplates() const { return m_templates; }

    // The elements recorded and not closed, the template's root included
    // (elements too deep to record count too).
    int GetOpenNodeCount() const { return static_cast<int>(m_openNodes.size()) + m_skipped; }
    // Elements named like the template element open inside the recording.
    int GetNesting() const { return m_nesting; }
    // Where the depth limit is reported; the log given at construction by default.
    void SetLimitLog(Core::IMessageLog* log) { m_limitLog = log; }

private:
    void Log(Core::IMessageLog* log, int type, const char* text) const;

    CTemplatesMap m_templates;
    Core::IMessageLog* m_log;
    Core::IMessageLog* m_limitLog;
    // Not owned: the open nodes of the template being recorded, root first.
    std::deque<CTemplateNode*> m_openNodes;
    Core::CCharString m_templateElementName;
    Core::CCharString m_innerContentElementName;
    bool m_innerContentSeen = false;
    int m_nesting = 0;
    // Open elements below the depth limit, and whether that was reported.
    int m_skipped = 0;
    bool m_limitReported = false;
};

} // namespace Orrin::AppEngine
