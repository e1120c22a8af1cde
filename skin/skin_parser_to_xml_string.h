// CSkinParserToXmlString: a skin parser that writes every element it has no
// handler for back out as XML text instead of skipping it. Markup that is not
// OUIML (the paths and groups of an SVG image) thus goes through the OUIML
// preprocessor (variables, templates, REPEAT, INCLUDE) and comes out as plain
// XML: each element on a line of its own with an explicit closing tag,
// attribute values escaped, text between tags dropped.
#pragma once

#include <vector>

#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "skin/skin_parser.h"

namespace Orrin::AppEngine {

class CSkinParserToXmlString : public CSkinParser
{
public:
    explicit CSkinParserToXmlString(Core::IMessageLog* log) : CSkinParser(log) {}

    const char* GetXmlString() const { return m_output.GetString(); }

    bool CallElementHandler(const char* name, Containers::INamedAttributes& attributes, bool& handled) override;
    bool CallElementEndHandler(const char* name, bool& handled) override;

private:
    Core::CCharString m_output;
    // One entry per open element: whether its opening tag was written. An
    // element with a begin handler but no end handler (TEMPLATE_UNLOAD) must
    // not get a closing tag of its own.
    std::vector<bool> m_written;
};

} // namespace Orrin::AppEngine
