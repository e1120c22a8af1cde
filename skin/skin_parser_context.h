// CSkinParserContext: the part of a skin parser's state that belongs to the
// markup being read rather than to the parser: the element types made by
// DEFINE, the templates, the variables, the directory that relative file
// attributes are resolved against and the file being read. A parser exports
// it (ExportContext) for content that is read later by another parser, which
// imports it.
#pragma once

#include <memory>

#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "skin/define_parser.h"
#include "skin/template_parser.h"

namespace Orrin::AppEngine {

class CSkinLoadBudget;

class CSkinParserContext
{
public:
    // What ExportContext copies; combined with OR.
    enum
    {
        kContextFileLocation = 1,
        kContextVariables = 2,
        kContextTemplates = 4,
        kContextDefines = 8,
    };

    // Definitions and templates log their messages to `log` (may be null).
    explicit CSkinParserContext(Core::IMessageLog* log)
        : defines(log), templates("TEMPLATE", "TEMPLATE_INNER_CONTENT", log)
    {
    }
    CSkinParserContext(const CSkinParserContext&) = delete;
    CSkinParserContext& operator=(const CSkinParserContext&) = delete;

    CDefineParser defines;
    CTemplateParser templates;
    // Variable name to value text; a name stored without value counts as unknown.
    Containers::CNamedAttributes variables;
    Core::CCharString baseDirectory;
    // Normalised path of the file being read; empty outside a file.
    Core::CCharString currentFile;
    // The budget of the load that exported the context: content played
    // while that load lasts (collection items, inline pictures) charges it
    // rather than starting a budget of its own.
    std::weak_ptr<CSkinLoadBudget> budget;
};

} // namespace Orrin::AppEngine
