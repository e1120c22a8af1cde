// CSkinParser: reads OUIML markup (skin files with the root element "SKIN",
// model files with "MODEL", and markup held in memory) with the SAX2 reader of
// Xerces-C and turns every element into a call of the element handler that
// its owner registered under the element's name.
//
// Between the reader and the handlers runs the language's preprocessor:
// reserved elements define element types (DEFINE, UNDEFINE) and variables
// (VARIABLE, LOCAL_VARIABLE), and every attribute value is expanded with the
// variables ($name$) before a handler sees it. INCLUDE, INCLUDE_ONCE, TEMPLATE,
// TEMPLATE_UNLOAD and REPEAT are registered but not supported yet: each logs
// an error and fails its element.
//
// Use: construct with a log, Reset, register handlers, set the root element
// name, then ParseFile or ParseString; Reset and register again for another
// pass. A false handler result fails the parse without stopping it: the rest
// of the document is still dispatched. Handlers may call the parser (variables,
// attribute helpers) but must not start another parse on it.
//
// While a parse runs the calling thread uses the "C" locale. Names, values and
// messages are UTF-8. The reader loads no external DTD, schema or entity (each
// external identifier reads as empty input) and stops a document that expands
// entities more than a thousand times, so a skin can neither reach files or
// the network through its DOCTYPE nor exhaust memory with nested entities.
//
// A parser belongs to one thread.
#pragma once

#include <xercesc/sax2/DefaultHandler.hpp>
#include <xercesc/sax2/SAX2XMLReader.hpp>

#include <boost/unordered_map.hpp>

#include <cstddef>
#include <deque>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "script/as_engine.h"
#include "skin/parser_element_handler.h"
#include "skin/skin_parser_context.h"

namespace Orrin::AppEngine {

class CSkinParser : public xercesc::DefaultHandler, public IParserElementHandler
{
public:
    using CElementHandler = Core::TIArgReturnCommand<const Containers::IConstNamedAttributes&, bool>;
    using CElementEndHandler = Core::TIReturnCommand<bool>;

    // The chain of base types that one element may go through; longer chains
    // and chains that come back to a name are refused.
    static constexpr int kMaxDefinitionChain = 32;
    // Entity references one document may expand.
    static constexpr unsigned kEntityExpansionLimit = 1000;

    explicit CSkinParser(Core::IMessageLog* log);
    ~CSkinParser() override;
    CSkinParser(const CSkinParser&) = delete;
    CSkinParser& operator=(const CSkinParser&) = delete;

    // Registry. Both take over the command. A null name deletes it and gives
    // false; otherwise a command registered under the name is deleted first.
    bool RegisterElementHandler(const char* name, CElementHandler* command);
    bool RegisterElementEndHandler(const char* name, CElementEndHandler* command);
    // Deletes every handler, then registers the reserved elements again.
    void Reset();
    void RegisterReservedElements();
    // Declaration passes switch reports of unknown elements off.
    void SetReportUnknownElements(bool report) { m_reportUnknownElements = report; }

    // The name the first element of every document must have; empty: any.
    void SetRootElementName(const char* name) { m_rootElementName.Set(name); }
    // One document each; the result is false when anything in it failed.
    // A relative path is taken against the base directory set before the call.
    bool ParseFile(const char* path);
    bool ParseString(const char* text);
    bool ParseString(const char* bytes, size_t length);

    // ParseFile sets it to the file's directory for the parse; both parses
    // leave it empty.
    const char* GetBaseDirectory() const { return m_context.baseDirectory.GetString(); }
    void SetBaseDirectory(const char* directory) { m_context.baseDirectory.Set(directory); }
    // The tag the reader reported last: handlers prefix their messages with it.
    const char* GetCurrentElementName() const { return m_currentElementName.GetString(); }
    const char* GetCurrentFile() const { return m_context.currentFile.GetString(); }
    // 0 when no document is being read.
    int GetCurrentLine() const;

    // Dispatch of one element through the preprocessor to its handler.
    bool StartElement(const char* name, Containers::INamedAttributes& attributes) override;
    bool EndElement(const char* name) override;
    // Runs the handler registered for the name and sets `handled`; without one
    // an unknown element is reported (when reports are on) and counts as success.
    virtual bool CallElementHandler(const char* name, Containers::INamedAttributes& attributes, bool& handled);
    virtual bool CallElementEndHandler(const char* name, bool& handled);

    // Variables. One given before a parse lives until that parse ends.
    void DefineVariable(const char* name, const char* value);
    const Containers::IConstNamedAttributes& GetVariables() const { return m_context.variables; }
    // A number attribute that may be a constant formula ("2*3"). Absent or
    // empty: `value` unchanged and true. An invalid formula is logged with the
    // current line, leaves `value` and gives false.
    bool GetFormulaAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, double& value);
    // The integer form: a whole integer text, else the formula's value
    // truncated toward zero (saturated; 0 for NaN). Absent or empty gives 0.
    bool GetIntAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, int& value);
    // A new[] copy of the text with the variables expanded; the caller frees it.
    void PreprocessText(const char* text, char*& result);

    // The path names an existing file that is not a directory. Answers are
    // cached for the parser's life: a file created later is not seen.
    bool IsExistingFile(const char* path);

    // Reader callbacks.
    void startElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName,
                      const xercesc::Attributes& attributes) override;
    void endElement(const XMLCh* uri, const XMLCh* localName, const XMLCh* qualifiedName) override;
    void setDocumentLocator(const xercesc::Locator* locator) override;
    void error(const xercesc::SAXParseException& exception) override;
    void fatalError(const xercesc::SAXParseException& exception) override;
    void warning(const xercesc::SAXParseException& exception) override;
    // Every external identifier reads as empty input.
    xercesc::InputSource* resolveEntity(const XMLCh* publicId, const XMLCh* systemId) override;

protected:
    // One file or one text read with a reader of its own inside the current
    // parse; the result is the parse's success so far.
    bool ParseFileContent(const char* path);
    bool ParseStringContent(const char* bytes, size_t length);
    // Makes the path the current file and names it in "_FILE_" and "_DIR_".
    void SetCurrentFile(const char* path);
    void ResetDocumentState();
    void ClearDocumentState();

    void Log(int type, const char* text) const;

private:
    // Name to owned command; keys are owned new[] copies of the names.
    template <typename C>
    class TCommandMap
    {
    public:
        TCommandMap();
        ~TCommandMap() { Clear(); }
        TCommandMap(const TCommandMap&) = delete;
        TCommandMap& operator=(const TCommandMap&) = delete;

        void Set(const char* name, C* command);
        void Remove(const char* name);
        C* Find(const char* name) const;
        void Clear();

    private:
        boost::unordered_map<const char*, C*, Core::CFnv1aNameHash, Core::CNameEqual> m_map;
    };

    // Once per process, by the first parser.
    static void InitializeXMLPlatform();

    // Reserved elements.
    bool StartInclude(const Containers::IConstNamedAttributes& attributes);
    bool StartIncludeOnce(const Containers::IConstNamedAttributes& attributes);
    bool StartDefine(const Containers::IConstNamedAttributes& attributes);
    bool EndDefine();
    bool StartUndefine(const Containers::IConstNamedAttributes& attributes);
    bool EndUndefine();
    bool StartTemplate(const Containers::IConstNamedAttributes& attributes);
    bool EndTemplate();
    bool StartTemplateUnload(const Containers::IConstNamedAttributes& attributes);
    bool StartVariable(const Containers::IConstNamedAttributes& attributes);
    bool StartLocalVariable(const Containers::IConstNamedAttributes& attributes);
    bool StartRepeat(const Containers::IConstNamedAttributes& attributes);
    bool EndRepeat();
    bool EndSimpleElement();
    bool NotSupportedYet(const char* element);

    // The decision order of an opening and a closing tag. `refused` is set for
    // an element that is neither dispatched nor counted (root-element rule,
    // broken definition chain).
    bool DispatchStart(const char* name, Containers::INamedAttributes& attributes, bool& refused);
    bool DispatchEnd(const char* name);
    // The root-element rule for one element; false when it is violated.
    bool CheckRootElement(const char* name, const Containers::IConstNamedAttributes& attributes);
    void LoadBuildTimeScript(const Containers::IConstNamedAttributes& attributes);
    // False when the base types of the name loop or go on too long.
    bool IsDefinitionChainValid(const char* name) const;
    void DropLocalVariables();
    void SetBuiltInVariables();
    // A constant formula's value; logs and gives false for an invalid one.
    bool EvaluateFormula(const char* text, double& value);
    // A reader's report: prefix, message, the current file.
    void LogReaderMessage(int type, const std::string& prefix, const xercesc::SAXParseException& exception);
    // Runs a reader over the input with the safe set-up; the parse's success.
    bool RunReader(const xercesc::InputSource& input);

    bool m_reportUnknownElements = true;
    CSkinParserContext m_context;
    std::unordered_map<std::string, bool> m_existingFiles;
    TCommandMap<CElementHandler> m_beginHandlers;
    TCommandMap<CElementEndHandler> m_endHandlers;
    Core::IMessageLog* m_log;
    bool m_success = true;
    Core::CCharString m_currentElementName;
    bool m_rootSeen = false;
    bool m_defineMode = false;
    bool m_undefineMode = false;
    xercesc::SAX2XMLReader* m_activeReader = nullptr;
    const xercesc::Locator* m_locator = nullptr;
    Core::CCharString m_rootElementName;
    // (depth of the enclosing element, name) of each local variable.
    std::deque<std::pair<int, Core::CCharString>> m_localVariables;
    int m_depth = 0;
    // One entry per open element: whether its opening tag was refused.
    std::vector<bool> m_refusedElements;
    AngelScriptEngine::CASEngine m_scriptEngine;
};

} // namespace Orrin::AppEngine
