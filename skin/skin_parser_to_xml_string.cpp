/*
 * Each begin or end event goes to CSkinParser first, and what that leaves unhandled is appended to
 * m_output as a tag. Begin and end calls have to nest properly, because m_written is a stack that
 * pairs them.
 */
#include "skin/skin_parser_to_xml_string.h"

#include <memory>

#include "core/text/xml_text.h"

namespace Orrin::AppEngine {

bool CSkinParserToXmlString::CallElementHandler(const char* name, Containers::INamedAttributes& attributes,
                                                bool& handled)
{
    const bool result = CSkinParser::CallElementHandler(name, attributes, handled);
    // Pushed for handled elements too, so that the pop in CallElementEndHandler meets the entry of
    // its own element.
    m_written.push_back(!handled);
    if (!handled)
    {
        m_output.Append("<");
        m_output.Append(name);
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> names(attributes.CreateNamesIterator());
        const std::unique_ptr<Containers::IConstValueIterator<const char*>> values(
            attributes.CreateValuesIterator());
        // Only the names iterator is tested for the end: both must run over the attributes in the
        // same order.
        for (names->First(), values->First(); !names->IsEnd(); names->Next(), values->Next())
        {
            const std::unique_ptr<char[]> value(Core::EscapeXMLText(values->GetValue()));
            m_output.Append(" ");
            m_output.Append(names->GetValue());
            m_output.Append("=\"");
            m_output.Append(value.get());
            m_output.Append("\"");
        }
        m_output.Append(">\n");
    }
    // Set even for elements written out here, so the caller sees none as unhandled.
    handled = true;
    return result;
}

bool CSkinParserToXmlString::CallElementEndHandler(const char* name, bool& handled)
{
    const bool result = CSkinParser::CallElementEndHandler(name, handled);
    bool written = false;
    if (!m_written.empty())
    {
        written = m_written.back();
        m_written.pop_back();
    }
    if (!handled && written)
    {
        m_output.Append("</");
        m_output.Append(name);
        m_output.Append(">\n");
    }
    handled = true;
    return result;
}

} // namespace Orrin::AppEngine
