// CSkinParser: reads OUIML markup (skin files with the root element "SKIN",
// model files with "MODEL", and markup held in memory) with the SAX2 reader of
// Xerces-C and turns every element into a call of the element handler that
// its owner registered under the element's name.
//
// Between the reader and the handlers runs the language's preprocessor:
// reserved elements read other files in place (INCLUDE, INCLUDE_ONCE), define
// element types (DEFINE, UNDEFINE), variables (VARIABLE, LOCAL_VARIABLE) and
// templates (TEMPLATE, TEMPLATE_UNLOAD), and repeat their content (REPEAT);
// every attribute value is expanded with the variables ($name$) before a
// handler sees it. A handler may record the content of its element instead of
// having it dispatched (StartRecordingContent), and hand the parser's context
// to another parser that plays that content later.
//
// Expansion is bounded: templates nest at most kMaxTemplateNesting deep and
// one template at most kMaxTemplateInstances times, a REPEAT runs at most
// kMaxRepeatIterations times, and included documents nest at most
// kMaxIncludeNesting deep. Template instances, REPEAT iterations and the
// elements they play, the bytes of expanded values, the files read and the
// characters of every formula parsed while a parse runs (by the attribute
// helpers, the handlers or anything they call) are charged to the skin load's
// budget (CSkinLoadBudget). Past a bound of
// templates, REPEATs or the budget the construct is refused with a warning
// and the parse goes on.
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
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/containers/named_attributes.h"
#include "core/files/message_log.h"
#include "core/text/char_string.h"
#include "core/text/fnv_hash.h"
#include "core/text/xml_transcode.h"
#include "math/formula/formula_tree.h"
#include "script/as_engine.h"
#include "skin/parsed_template.h"
#include "skin/parser_element_handler.h"
#include "skin/skin_load_budget.h"
#include "skin/skin_parser_context.h"
#include "skin/template_parser.h"

namespace Orrin::AppEngine {

class CSkinParser : public xercesc::DefaultHandler, public IParserElementHandler, private Math::IFormulaParseAllowance
{
public:
    using CElementHandler = Core::TIArgReturnCommand<const Containers::IConstNamedAttributes&, bool>;
    using CElementEndHandler = Core::TIReturnCommand<bool>;

    // The chain of base types that one element may go through; longer chains
    // and chains that come back to a name are refused.
    static constexpr int kMaxDefinitionChain = 32;
    // Entity references one document may expand.
    static constexpr unsigned kEntityExpansionLimit = 1000;
    // Live instances of one template; the next use is refused as recursion.
    static constexpr int kMaxTemplateInstances = 128;
    // Template instances inside one another.
    static constexpr int kMaxTemplateNesting = 256;
    // Iterations of one REPEAT.
    static constexpr int kMaxRepeatIterations = 65536;
    // Elements that template instances of one top-level parse play, those of
    // nested instances included: a template that uses itself more than once
    // doubles its elements at each level long before the bounds above stop it.
    static constexpr int64_t kMaxTemplateElements = static_cast<int64_t>(CSkinLoadBudget::kMaxElementsPlayed);
    // Documents read by INCLUDE inside one another.
    static constexpr int kMaxIncludeNesting = 32;

    explicit CSkinParser(Core::IMessageLog* log);
    ~CSkinParser() override;
    CSkinParser(const CSkinParser&) = delete;
    CSkinParser& operator=(const CSkinParser&) = delete;

    // Registry. Both take over the command. A null name deletes it and gives
    // false; otherwise a command registered under the name is deleted first.
    bool RegisterElementHandler(const char* name, CElementHandler* command);
    bool RegisterElementEndHandler(const char* name, CElementEndHandler* command);
    // The names of the elements with a begin handler, sorted.
    std::vector<std::string> GetElementNames() const;
    // Told of every attribute a handler reads, with the type and default of a
    // typed read (else null): what the skin reference lists. Null stops.
    class IAttributeRecorder
    {
    public:
        virtual void Record(const char* element, const char* attribute, const char* type,
                            const char* defaultText) = 0;

    protected:
        ~IAttributeRecorder() = default;
    };
    void SetAttributeRecorder(IAttributeRecorder* recorder) { m_attributeRecorder = recorder; }
    // Deletes every handler, then registers the reserved elements again.
    void Reset();
    void RegisterReservedElements();
    // The budget of the skin load this parser works for, shared with the
    // load's other parsers; without one each top-level parse makes its own.
    void SetLoadBudget(std::shared_ptr<CSkinLoadBudget> budget) { m_handedBudget = std::move(budget); }
    CSkinLoadBudget* GetLoadBudget() override { return m_budget.get(); }
    // The budget of the load running now, for the parsers of documents it
    // opens with readers of their own (worker models).
    std::shared_ptr<CSkinLoadBudget> ShareLoadBudget() const { return m_budget; }
    // Charges reading the document at `file`; false, reading nothing, when it
    // does not fit.
    bool TakeDocumentRead(const char* file, const char* construct);
    // Charges the bytes of the document at `file`, read once more.
    bool TakeDocumentBytes(const char* file, const char* construct);
    // Charges the bytes of the load's own skin file, once per load.
    bool TakeSkinFileBytes(const char* file);
    // Plays content recorded from the markup (a collection's items) as a
    // template's instance is played: the play and every element it makes are
    // charged to the load's budget, `construct` named past its limit.
    void PlayRecorded(IParsedTemplateInstance& instance, const char* construct);
    // Instantiates recorded content with `attributes` and plays it; nothing,
    // not even the copy an instance is, once the load's elements are spent.
    void PlayContent(IParsedTemplate& content, const Containers::IConstNamedAttributes& attributes,
                     const char* construct);
    // Content played outside a document (a collection's items) charges this
    // budget from now on.
    void UseLoadBudget(std::shared_ptr<CSkinLoadBudget> budget)
    {
        m_handedBudget = budget;
        m_budget = std::move(budget);
    }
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
    // The files being read, normalised, outermost first: the document and
    // each included file down to the one being read now.
    const std::vector<std::string>& GetOpenFiles() const { return m_openFiles; }
    // Whether two paths name one file: by device and inode when both exist
    // (through a folder link a file has endless names), else by their texts.
    static bool IsSameFile(const std::string& a, const std::string& b);
    // The device and inode IsSameFile compares; none when the path does not
    // stat.
    static std::optional<std::pair<uint64_t, uint64_t>> FileIdentity(const std::string& path);
    // Whether the path is one of the files being read, by IsSameFile.
    bool IsOpenFile(const std::string& path) const;
    // Makes the path the current file and names it in "_FILE_" and "_DIR_";
    // handlers that preprocess another file's text set it around that.
    void SetCurrentFile(const char* path);
    // 0 when no document is being read.
    int GetCurrentLine() const;
    // The attribute `name` of the element being read as its markup writes
    // it, for texts whose lines matter (scripts): the reader turns the line
    // breaks of an attribute into blanks. The text keeps its line breaks and
    // is led by blanks up to the column where it starts, so that positions in
    // it are positions in the markup; `line` is the markup line it starts on.
    // False, with nothing set, when the markup cannot be read again or does
    // not give `value` (an element played from a template, say).
    bool GetAttributeSource(const char* name, const char* value, std::string& source, int& line) const;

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
    // current line, leaves `value` and gives false. A formula the load's
    // budget refuses leaves `value` and gives true, quietly: the budget has
    // warned once, and the element is made with its default.
    bool GetFormulaAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, double& value);
    // The number GetFormulaAttribute reads from a text, without a message:
    // for checks that must see the value the element will use. False for a
    // formula the load's budget refuses too.
    static bool ReadFormula(const char* text, double& value);
    // The integer form: a whole integer text, else the formula's value
    // truncated toward zero (saturated; 0 for NaN). Absent or empty gives 0.
    bool GetIntAttribute(const Containers::IConstNamedAttributes& attributes, const char* name, int& value);
    // A new[] copy of the text with the parameters of the template being
    // played (and of REPEATs inside it, not of templates around it) and then
    // the variables expanded; the caller frees it.
    void PreprocessText(const char* text, char*& result);

    // Content recording: called by a begin handler, the content of its
    // element is recorded (already preprocessed) instead of dispatched, until
    // its end handler stops it. Only one recording is open at a time; a second
    // start does nothing. Stop hands back the owner given to Start and the
    // recorded template (the caller deletes it), or null when nothing was
    // being recorded. With `deleteOwner`, the parser owns the owner until Stop
    // hands it back: a recording that never stops (a document that ended
    // early) and a second start delete theirs with it.
    using COwnerDeleter = void (*)(void* owner);
    void StartRecordingContent(void* owner, COwnerDeleter deleteOwner = nullptr);
    IParsedTemplate* StopRecordingContent(void** owner);
    // A new context (the caller deletes it) with copies of what the flags
    // (CSkinParserContext::kContext...) name; it logs nothing.
    CSkinParserContext* ExportContext(int flags) const;
    // Takes the context's file location and variables in place of this
    // parser's, adds its definitions of names not defined here, and replaces
    // every template by its templates. For a parser that is not playing a
    // template: owners import before the parse.
    void ImportContext(const CSkinParserContext& context);

    // File attributes, resolved against the base directory. The results are
    // new[] texts the caller frees; null means not found.
    // The attribute name + suffix; else, with an alternative suffix, the
    // attribute name with that suffix inserted before the extension (not
    // tested for existence).
    char* GetFilePathAttribute(const Containers::IConstNamedAttributes& attributes, const char* name,
                               const char* suffix = nullptr, const char* alternativeSuffix = nullptr);
    // The attribute named by all parts joined, as written; else the file of a
    // shorter name with the remaining parts inserted before its extension,
    // longest name first, when that file exists ("image", "_top_left":
    // image_top_left, else image's file with "_top_left", else image's file).
    char* FindStateFileAttribute(const Containers::IConstNamedAttributes& attributes,
                                 const std::vector<const char*>& parts);
    // The attribute named by parts and suffix parts joined, as written; else
    // existing files of shorter names with suffixes inserted, dropping leading
    // suffix parts before leading name parts, so a mouse mask falls back to
    // the display mask.
    char* FindCompanionFileAttribute(const Containers::IConstNamedAttributes& attributes,
                                     const std::vector<const char*>& parts,
                                     const std::vector<const char*>& suffixParts);

    // The path names an existing regular file (not a folder, FIFO or device).
    // Answers are cached for the parser's life: a file created later is not seen.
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
    void ResetDocumentState();
    void ClearDocumentState();

    void Log(int type, const char* text) const;
    // before + name + middle, then the number and after when `after` is not
    // null. Kept out of line: the dispatch recurses through template playback,
    // and message texts built in its frames would cost stack at every level.
    void LogComposed(int type, const char* before, const char* name, const char* middle, int64_t number = 0,
                     const char* after = nullptr) const;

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
        std::vector<std::string> GetNames() const;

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

    // How an opening tag was taken, so that its closing tag is taken the same
    // way whatever changed in between.
    enum class EOpenElement : uint8_t
    {
        kDispatched,
        // Neither dispatched nor counted (root-element rule, broken definition chain).
        kRefused,
        // Instantiated a template (or was refused as one): its entry of the
        // pending template instances is taken back at the closing tag.
        kTemplate,
    };

    struct COpenElement
    {
        EOpenElement kind = EOpenElement::kDispatched;
        // What a defined element was dispatched as: its closing tag goes to
        // the same end handler even when the definitions changed inside it.
        Core::CCharString baseType;
    };

    // The decision order of an opening and a closing tag. `baseType` receives
    // the last base type a defined name went through.
    bool DispatchStart(const char* name, Containers::INamedAttributes& attributes, EOpenElement& kind,
                       Core::CCharString& baseType);
    bool DispatchEnd(const char* name);
    // An element named like a template: its instance is played up to its
    // inner content.
    bool StartTemplateElement(const char* name, IParsedTemplate& parsedTemplate,
                              const Containers::IConstNamedAttributes& attributes);
    bool EndTemplateElement();
    // Removes an instance and the separator below it from the instance stack.
    void RemoveTemplateInstance(IParsedTemplateInstance* instance);
    // False, with one warning for the whole load, once the templates and
    // REPEATs of the load have played their budget of elements. A template
    // instance or REPEAT iteration is charged as one element besides those
    // it plays: bodies that play nothing would multiply unbounded.
    bool ElementsWithinBudget(const Containers::IConstNamedAttributes& attributes);
    // Takes `count` elements played from the load's budget.
    bool PlayWithinBudget(const char* construct, uint64_t count = 1);
    // A template use refused as recursion is counted, and each template's
    // refusals are reported in one warning when the parse ends: a template
    // that uses itself twice is refused at every leaf of its expansion.
    void CountRefusedRecursion(const char* name);
    void ReportRefusedRecursions();
    // Reads a document for INCLUDE: refused too deep, and what a document that
    // stopped early left open (paused templates, modes, recordings) is closed.
    // `name` names the document in messages.
    bool IncludeDocument(const char* name, const std::function<bool()>& read);
    // Drops an open recording that will never be stopped, with its owner.
    void AbandonRecording();
    // Deletes paused template instances newest first, down to the given count.
    void DeletePendingInstances(size_t count);
    // Suffix fallback over one list of name parts.
    char* FindWithSuffixFallback(const Containers::IConstNamedAttributes& attributes,
                                 const std::vector<const char*>& parts);
    // The root-element rule for one element; false when it is violated.
    bool CheckRootElement(const char* name, const Containers::IConstNamedAttributes& attributes);
    void LoadBuildTimeScript(const Containers::IConstNamedAttributes& attributes);
    // False when the base types of the name loop or go on too long.
    bool IsDefinitionChainValid(const char* name) const;
    void DropLocalVariables();
    void SetBuiltInVariables();
    // A constant formula's value; logs and gives false for an invalid one.
    bool EvaluateFormula(const char* text, double& value);
    // Every formula parsed on the thread while a parse runs.
    bool TakeFormulaCharacters(size_t characters) override;
    // A reader's report: prefix, message, the current file.
    void LogReaderMessage(int type, const std::string& prefix, const xercesc::SAXParseException& exception);
    // Runs a reader over the input with the safe set-up; the parse's success.
    bool RunReader(const xercesc::InputSource& input);

    bool m_reportUnknownElements = true;
    CSkinParserContext m_context;
    std::unordered_map<std::string, bool> m_existingFiles;
    TCommandMap<CElementHandler> m_beginHandlers;
    TCommandMap<CElementEndHandler> m_endHandlers;
    IAttributeRecorder* m_attributeRecorder = nullptr;
    Core::IMessageLog* m_log;
    bool m_success = true;
    Core::CCharString m_currentElementName;
    // Names and values of every document read by this parser.
    CXMLTranscoder m_transcoder;
    bool m_rootSeen = false;
    bool m_defineMode = false;
    bool m_undefineMode = false;
    xercesc::SAX2XMLReader* m_activeReader = nullptr;
    const xercesc::Locator* m_locator = nullptr;
    // The text being read by ParseStringContent, for GetAttributeSource.
    const char* m_stringSource = nullptr;
    size_t m_stringSourceLength = 0;
    Core::CCharString m_rootElementName;
    // The variables whose redefinition this load has warned of.
    std::unordered_set<std::string> m_reusedVariables;
    // (depth of the enclosing element, name) of each local variable.
    std::deque<std::pair<int, Core::CCharString>> m_localVariables;
    int m_depth = 0;
    // One entry per open element.
    std::vector<COpenElement> m_openElements;
    bool m_templateMode = false;

    // REPEAT: the body being recorded and the parameters of its opening tag.
    CTemplateParser m_repeatRecorder;
    int m_repeatCount = 0;
    int m_repeatStart = 0;
    Core::CCharString m_repeatIndexList;
    Core::CCharString m_repeatIndexName;
    bool m_repeatRecording = false;

    // Content recording.
    std::unique_ptr<CTemplateParser> m_contentRecorder;
    void* m_recordingOwner = nullptr;
    COwnerDeleter m_deleteRecordingOwner = nullptr;
    int m_recordingDepth = 0;

    // The files INCLUDE_ONCE has read, compared by identity.
    // What INCLUDE_ONCE read: files by device and inode, names that do not
    // stat by their text. Sets: a REPEAT naming thousands compared each with
    // every one before.
    std::set<std::pair<uint64_t, uint64_t>> m_includedOnceFiles;
    std::unordered_set<std::string> m_includedOnceNames;
    int m_includeNesting = 0;
    std::vector<std::string> m_openFiles;
    // One entry per open template element: its paused instance, or null.
    // Owns the instances.
    std::deque<IParsedTemplateInstance*> m_pendingInstances;
    // Instances being played; a null entry precedes the instance of each
    // template element (REPEAT iterations have none).
    std::vector<IParsedTemplateInstance*> m_instanceStack;
    int m_templateNesting = 0;
    std::shared_ptr<CSkinLoadBudget> m_handedBudget;
    // Tells this parser's readings of a file from another's in a budget they
    // share (a sub-skin's parser), where addresses may be used again.
    const uint64_t m_serial;
    std::shared_ptr<CSkinLoadBudget> m_budget;
    std::string m_elementsStoppedAt;
    // The element whose begin handler runs now; null between handlers.
    const char* m_handling = nullptr;
    // The template or REPEAT playing now, which a refusal names.
    std::string m_playing;
    // Template name to its refused uses, and the names in the order of their
    // first refusal.
    std::unordered_map<std::string, int64_t> m_refusedRecursions;
    std::vector<std::string> m_refusedRecursionOrder;
    // The build-time script engine, created by the first script of a parse:
    // most documents have none, and an engine costs more than a small parse.
    AngelScriptEngine::CASEngine& GetScriptEngine();
    AngelScriptEngine::CASEngine m_scriptEngine;
    bool m_scriptEngineCreated = false;
};

} // namespace Orrin::AppEngine
