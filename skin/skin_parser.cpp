/*
 * Turns element events, read from a document or played from a template or REPEAT, into calls to
 * handlers registered by element name. StartElement charges the load budget where content can
 * multiply, then DispatchStart records the element, stores or drops a definition, plays a template
 * or calls a begin handler, depending on the parser's mode. The outcome is pushed on a stack of
 * open elements, and EndElement pops it so that the closing tag takes the matching route. Starts
 * and ends must therefore come in pairs. A failure is remembered in m_success while later elements
 * are still handled.
 */
#include "skin/skin_parser.h"

#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax2/Attributes.hpp>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/attribute_read_notes.h"
#include "core/containers/named_attribute_functions.h"
#include "core/containers/xml_named_attributes.h"
#include "core/text/string_functions.h"
#include "core/text/xml_transcode.h"

namespace Orrin::AppEngine {

namespace {

using CBeginCommand = Core::TArgReturnCommand<CSkinParser, const Containers::IConstNamedAttributes&, bool>;
using CEndCommand = Core::TReturnCommand<CSkinParser, bool>;

} // namespace

template <typename C>
CSkinParser::TCommandMap<C>::TCommandMap() : m_map(16)
{
    m_map.max_load_factor(1.0f);
}

// Takes over the command and stores its own copy of the name; a second registration under a name
// deletes the first command.
template <typename C>
void CSkinParser::TCommandMap<C>::Set(const char* name, C* command)
{
    Remove(name);
    m_map.emplace(Core::DuplicateString(name), command);
}

template <typename C>
void CSkinParser::TCommandMap<C>::Remove(const char* name)
{
    const auto found = m_map.find(name);
    if (found == m_map.end())
        return;
    const char* key = found->first;
    C* command = found->second;
    // Erased while the key is still alive, as the map may hash or compare it; only then are the
    // command and the copied name freed.
    m_map.erase(found);
    delete command;
    delete[] key;
}

template <typename C>
C* CSkinParser::TCommandMap<C>::Find(const char* name) const
{
    const auto found = m_map.find(name);
    return found == m_map.end() ? nullptr : found->second;
}

template <typename C>
void CSkinParser::TCommandMap<C>::Clear()
{
    for (auto& [name, command] : m_map)
    {
        delete command;
        delete[] name;
    }
    m_map.clear();
}

template <typename C>
std::vector<std::string> CSkinParser::TCommandMap<C>::GetNames() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_map)
        names.emplace_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

// The element's attributes as its handler reads them: a word an enumerated
// attribute does not take is said in the skin's log, once an attribute.
class CReportingAttributes : public Containers::INamedAttributes, public Containers::IAttributeChoiceReports
{
public:
    CReportingAttributes(const CSkinParser& parser, Core::IMessageLog* log, const char* element,
                         Containers::INamedAttributes& attributes)
        : m_element(element), m_attributes(attributes), m_parser(parser), m_log(log)
    {
    }

    const char* GetValue(const char* name) const override { return m_attributes.GetValue(name); }
    Containers::IConstValueIterator<const char*>* CreateNamesIterator() const override
    {
        return m_attributes.CreateNamesIterator();
    }
    Containers::IConstValueIterator<const char*>* CreateValuesIterator() const override
    {
        return m_attributes.CreateValuesIterator();
    }
    void SetValue(const char* name, const char* value) override { m_attributes.SetValue(name, value); }
    void RemoveValue(const char* name) override { m_attributes.RemoveValue(name); }
    void Clear() override { m_attributes.Clear(); }
    int GetCount() const override { return m_attributes.GetCount(); }
    void ReportUnknownChoice(const char* name, const char* text, const char* words, const char* used) const override
    {
        // Handlers may read an attribute more than once.
        if (!m_log || !name || std::find(m_reported.begin(), m_reported.end(), name) != m_reported.end())
            return;
        m_reported.emplace_back(name);
        const std::string message = std::string(m_element) + " (line " + std::to_string(m_parser.GetCurrentLine()) +
                                    "): " + name + "=\"" + text + "\" is not one of " + words + "; " +
                                    (used ? std::string("`") + used + "` is used instead." : "it is ignored.");
        m_log->LogMessage(Core::IMessageLog::kWarning, message.c_str(), 0);
    }

protected:
    const char* m_element;
    Containers::INamedAttributes& m_attributes;

private:
    const CSkinParser& m_parser;
    Core::IMessageLog* m_log;
    mutable std::vector<std::string> m_reported;
};

// The element's attributes, telling the recorder what the handler reads.
class CRecordedAttributes : public CReportingAttributes, public Containers::IAttributeReadNotes
{
public:
    CRecordedAttributes(const CSkinParser& parser, Core::IMessageLog* log, const char* element,
                        Containers::INamedAttributes& attributes, CSkinParser::IAttributeRecorder& recorder)
        : CReportingAttributes(parser, log, element, attributes), m_recorder(recorder)
    {
    }

    // Records the read before answering it, with no type or default known, even when the element
    // lacks the attribute.
    const char* GetValue(const char* name) const override
    {
        if (name)
            m_recorder.Record(m_element, name, nullptr, nullptr);
        return m_attributes.GetValue(name);
    }
    // Gives the recorder the type and default that a plain GetValue cannot tell. The value can
    // then be fetched with GetUnnotedValue, which leaves no second record.
    void NoteRead(const char* name, const char* type, const char* defaultText) const override
    {
        if (name)
            m_recorder.Record(m_element, name, type, defaultText);
    }
    const char* GetUnnotedValue(const char* name) const override { return m_attributes.GetValue(name); }

private:
    CSkinParser::IAttributeRecorder& m_recorder;
};

} // namespace

std::vector<std::string> CSkinParser::GetElementNames() const
{
    return m_beginHandlers.GetNames();
}

// The serial comes from a counter shared by all parsers: the first gets 1, the next 2, and the
// atomic increment keeps them distinct when parsers are made on several threads.
CSkinParser::CSkinParser(Core::IMessageLog* log)
    : m_context(log), m_log(log), m_repeatRecorder("REPEAT", nullptr, log),
      m_budget(std::make_shared<CSkinLoadBudget>(log)), m_serial([] {
          static std::atomic<uint64_t> parsers{0};
          return ++parsers;
      }())
{
    InitializeXMLPlatform();
    RegisterReservedElements();
}

CSkinParser::~CSkinParser()
{
    // Paused instances go before the templates they play.
    DeletePendingInstances(0);
    AbandonRecording();
    m_beginHandlers.Clear();
    m_endHandlers.Clear();
    m_scriptEngine.Release();
}

void CSkinParser::Log(int type, const char* text) const
{
    if (m_log)
        m_log->LogMessage(type, text, 0);
}

// The number is written only when after is not null, so an empty string still prints it: the
// definition chain message ends in the limit with nothing behind it. Kept out of line so the
// string building stays off the callers' usual path.
__attribute__((noinline, cold)) void CSkinParser::LogComposed(int type, const char* before, const char* name,
                                                               const char* middle, int64_t number,
                                                               const char* after) const
{
    std::string text = std::string(before) + name + middle;
    if (after)
        text += std::to_string(number) + after;
    Log(type, text.c_str());
}

// Owns the command from the call on, also when it refuses a null name, so the caller must not
// delete it.
bool CSkinParser::RegisterElementHandler(const char* name, CElementHandler* command)
{
    if (!name)
    {
        delete command;
        return false;
    }
    m_beginHandlers.Set(name, command);
    return true;
}

bool CSkinParser::RegisterElementEndHandler(const char* name, CElementEndHandler* command)
{
    if (!name)
    {
        delete command;
        return false;
    }
    m_endHandlers.Set(name, command);
    return true;
}

// Drops the handlers callers registered along with the built-in ones, then restores the built-in
// set alone. Definitions, variables and templates are not touched.
void CSkinParser::Reset()
{
    m_beginHandlers.Clear();
    m_endHandlers.Clear();
    RegisterReservedElements();
}

void CSkinParser::RegisterReservedElements()
{
    RegisterElementHandler("INCLUDE", new CBeginCommand(&CSkinParser::StartInclude, this));
    RegisterElementEndHandler("INCLUDE", new CEndCommand(&CSkinParser::EndSimpleElement, this));
    RegisterElementHandler("INCLUDE_ONCE", new CBeginCommand(&CSkinParser::StartIncludeOnce, this));
    RegisterElementEndHandler("INCLUDE_ONCE", new CEndCommand(&CSkinParser::EndSimpleElement, this));
    RegisterElementHandler("DEFINE", new CBeginCommand(&CSkinParser::StartDefine, this));
    RegisterElementEndHandler("DEFINE", new CEndCommand(&CSkinParser::EndDefine, this));
    RegisterElementHandler("UNDEFINE", new CBeginCommand(&CSkinParser::StartUndefine, this));
    RegisterElementEndHandler("UNDEFINE", new CEndCommand(&CSkinParser::EndUndefine, this));
    RegisterElementHandler("TEMPLATE", new CBeginCommand(&CSkinParser::StartTemplate, this));
    RegisterElementEndHandler("TEMPLATE", new CEndCommand(&CSkinParser::EndTemplate, this));
    RegisterElementHandler("TEMPLATE_UNLOAD", new CBeginCommand(&CSkinParser::StartTemplateUnload, this));
    RegisterElementHandler("VARIABLE", new CBeginCommand(&CSkinParser::StartVariable, this));
    RegisterElementEndHandler("VARIABLE", new CEndCommand(&CSkinParser::EndSimpleElement, this));
    RegisterElementHandler("LOCAL_VARIABLE", new CBeginCommand(&CSkinParser::StartLocalVariable, this));
    RegisterElementEndHandler("LOCAL_VARIABLE", new CEndCommand(&CSkinParser::EndSimpleElement, this));
    RegisterElementHandler("REPEAT", new CBeginCommand(&CSkinParser::StartRepeat, this));
    RegisterElementEndHandler("REPEAT", new CEndCommand(&CSkinParser::EndRepeat, this));
}

int CSkinParser::GetCurrentLine() const
{
    return m_locator ? static_cast<int>(m_locator->getLineNumber()) : 0;
}

// Reader events.

void CSkinParser::startElement(const XMLCh*, const XMLCh*, const XMLCh* qualifiedName,
                               const xercesc::Attributes& attributes)
{
    m_currentElementName.Adopt(m_transcoder.Transcode(qualifiedName));
    CXMLNamedAttributes set(&m_transcoder);
    const XMLSize_t count = attributes.getLength();
    for (XMLSize_t i = 0; i < count; ++i)
        set.SetValue(attributes.getQName(i), attributes.getValue(i));
    // A copy: a handler that reads another document changes the current name.
    const Core::CCharString name(m_currentElementName);
    StartElement(name, set);
}

void CSkinParser::endElement(const XMLCh*, const XMLCh*, const XMLCh* qualifiedName)
{
    m_currentElementName.Adopt(m_transcoder.Transcode(qualifiedName));
    const Core::CCharString name(m_currentElementName);
    EndElement(name);
}

void CSkinParser::setDocumentLocator(const xercesc::Locator* locator)
{
    m_locator = locator;
}

// Dispatch.

bool CSkinParser::StartElement(const char* name, Containers::INamedAttributes& attributes)
{
    // Played content names its elements too, in what their handlers say.
    if (name != m_currentElementName.GetString())
        m_currentElementName.Set(name);
    // Content is played outside any document too (a collection's items built
    // later): every element a parser handles charges its load's formulas.
    const Math::CFormulaParseScope formulas(this);
    COpenElement open;
    // Every element a template or a REPEAT plays is charged: nested REPEATs
    // multiply their bodies as templates that use themselves twice do, and
    // so do documents that include another one twice.
    if ((!m_instanceStack.empty() || m_includeNesting > 0) && !ElementsWithinBudget(attributes))
    {
        // Pushed even though nothing is dispatched, so that the closing tag finds its own entry.
        // Returning true keeps a budget refusal out of m_success.
        open.kind = EOpenElement::kRefused;
        m_openElements.push_back(std::move(open));
        return true;
    }
    const bool result = DispatchStart(name, attributes, open.kind, open.baseType);
    // Pushed after the dispatch: the element's children come later, and
    // whatever its handler or template emitted is closed by now, or is paused
    // and closes after it.
    m_openElements.push_back(std::move(open));
    m_success = m_success && result;
    return result;
}

bool CSkinParser::EndElement(const char* name)
{
    const Math::CFormulaParseScope formulas(this);
    COpenElement open;
    if (!m_openElements.empty())
    {
        open = std::move(m_openElements.back());
        m_openElements.pop_back();
    }
    // An element refused at its opening tag was never dispatched: its closing
    // tag must not reach an end handler or the depth either.
    if (open.kind == EOpenElement::kRefused)
        return true;
    bool result = true;
    // A played template has its own closing step. An element that resolved through a definition
    // closes under its base type, because that is the name its start was handled under.
    if (open.kind == EOpenElement::kTemplate)
        result = EndTemplateElement();
    else
        result = DispatchEnd(open.baseType.IsEmpty() ? name : open.baseType.GetString());
    m_success = m_success && result;
    return result;
}

// The order of the tests is the precedence of the modes. Recording a REPEAT comes first, so its
// body is stored as written, before definitions and variables are applied. An element that raises
// m_depth here, even one that fails, has it lowered again in DispatchEnd; recorded elements leave
// it alone at both ends.
bool CSkinParser::DispatchStart(const char* name, Containers::INamedAttributes& attributes, EOpenElement& kind,
                                Core::CCharString& baseType)
{
    if (m_repeatRecording)
    {
        return m_repeatRecorder.StartElement(name, attributes);
    }
    if (m_defineMode)
    {
        // Raised before the name is checked: the closing tag of a refused name still reaches
        // DispatchEnd and lowers the depth there.
        ++m_depth;
        if (m_beginHandlers.Find(name))
        {
            LogComposed(Core::IMessageLog::kError, "", name,
                        ": you cannot redefine reserved elements. Please choose another name for your definition");
            return false;
        }
        // Expanded now, so the definition keeps the variables' values of this moment rather than
        // those at its use.
        m_budget->ExpandAttributes(m_context.variables, attributes, name);
        m_context.defines.Define(name, attributes);
        return true;
    }
    if (m_templateMode)
    {
        return m_context.templates.StartElement(name, attributes);
    }
    if (m_undefineMode)
    {
        ++m_depth;
        // Within UNDEFINE the element's name is the definition to drop; its attributes are not
        // looked at.
        m_context.defines.Undefine(name);
        return true;
    }
    // The recursive call below passes here again with the base name, so a definition based on the
    // root's name is refused too.
    if (!CheckRootElement(name, attributes))
    {
        kind = EOpenElement::kRefused;
        return false;
    }
    if (m_context.defines.GetBaseType(name))
    {
        // Tested before expanding, since the recursion below would not end on a loop.
        if (!IsDefinitionChainValid(name))
        {
            LogComposed(Core::IMessageLog::kError, "", name,
                        ": the chain of base_type definitions loops or is longer than ", kMaxDefinitionChain, "");
            kind = EOpenElement::kRefused;
            return false;
        }
        // The values a definition lends are made for each element that uses
        // it: a value of megabytes lent to every element a REPEAT plays is
        // charged as its expansion there would be.
        const size_t remaining = static_cast<size_t>(
            std::min<uint64_t>(m_budget->GetRemaining(CSkinLoadBudget::EKind::kExpandedBytes), SIZE_MAX - 1));
        if (!m_budget->TakeExpanded(m_context.defines.LentLength(name, attributes, remaining), name))
        {
            // Refused as an element past the budget is: the load goes on.
            kind = EOpenElement::kRefused;
            return true;
        }
        // A copy: the definition may change while the element is handled.
        Core::CCharString base(m_context.defines.Expand(name, attributes));
        // One call per level: with A based on B and B on C, the calls run for A, B and C. The
        // level of B sets baseType to C, the level of A leaves it, and the closing tag of A later
        // reaches the end handler of C.
        const bool result = DispatchStart(base, attributes, kind, baseType);
        // The innermost level of a chain has set it already.
        if (baseType.IsEmpty())
            baseType = std::move(base);
        return result;
    }
    // Reached at the end of a definition chain, so values lent by definitions are expanded
    // together with the element's own.
    m_budget->ExpandAttributes(m_context.variables, attributes, name);
    if (IParsedTemplate* parsedTemplate = m_context.templates.GetTemplates().Find(name))
    {
        kind = EOpenElement::kTemplate;
        return StartTemplateElement(name, *parsedTemplate, attributes);
    }
    // A negative depth switches recording off. From 0, a child raises it to 1 and a grandchild to
    // 2; their ends bring it back to 0, and the next end belongs to the enclosing element, which
    // DispatchEnd passes on to its handler.
    if (m_contentRecorder && m_recordingDepth >= 0)
    {
        ++m_recordingDepth;
        return m_contentRecorder->StartElement(name, attributes);
    }
    ++m_depth;
    bool handled = false;
    return CallElementHandler(name, attributes, handled);
}

bool CSkinParser::DispatchEnd(const char* name)
{
    // An end gets past here when the recorder has one open node or when it is a REPEAT at nesting
    // 0. Ends of anything inside, an inner REPEAT included, are recorded and leave m_depth as it
    // is.
    if (m_repeatRecording && m_repeatRecorder.GetOpenNodeCount() != 1 &&
        !(std::strcmp(name, "REPEAT") == 0 && m_repeatRecorder.GetNesting() == 0))
    {
        m_repeatRecorder.EndElement(name);
        return true;
    }
    if (m_templateMode && m_context.templates.GetOpenNodeCount() != 1 &&
        (std::strcmp(name, "TEMPLATE") != 0 || m_context.templates.GetNesting() > 0))
    {
        m_context.templates.EndElement(name);
        return true;
    }
    if (m_contentRecorder && m_recordingDepth > 0)
    {
        --m_recordingDepth;
        m_contentRecorder->EndElement(name);
        return true;
    }
    bool result = true;
    // Children of DEFINE and UNDEFINE only named definitions, so their ends call no handler, but
    // they still lower the depth their starts raised.
    if ((!m_defineMode || std::strcmp(name, "DEFINE") == 0) && (!m_undefineMode || std::strcmp(name, "UNDEFINE") == 0))
    {
        bool handled = false;
        result = CallElementEndHandler(name, handled);
    }
    --m_depth;
    DropLocalVariables();
    return result;
}

// The handler sees the attributes through a wrapper that lives just for this call, so it must not
// keep a reference to them. An unknown element counts as a success, with a log line if
// m_reportUnknownElements is set.
bool CSkinParser::CallElementHandler(const char* name, Containers::INamedAttributes& attributes, bool& handled)
{
    if (CElementHandler* handler = m_beginHandlers.Find(name))
    {
        handled = true;
        // What a refusal of the handler's formulas names: inside a REPEAT or
        // a template the element read last is the REPEAT's or the template's.
        struct CRestore
        {
            const char*& handling;
            const char* outer;
            // Runs on each way out, so a handler that plays other elements finds its own name back
            // after each nested call.
            ~CRestore() { handling = outer; }
        } restore{m_handling, std::exchange(m_handling, name)};
        if (m_attributeRecorder)
        {
            CRecordedAttributes recorded(*this, m_log, name, attributes, *m_attributeRecorder);
            return handler->Execute(recorded);
        }
        CReportingAttributes reporting(*this, m_log, name, attributes);
        return handler->Execute(reporting);
    }
    handled = false;
    if (m_reportUnknownElements)
        Log(Core::IMessageLog::kInfo, (std::string("Skipping '") + name + "': unknown tag").c_str());
    return true;
}

bool CSkinParser::CallElementEndHandler(const char* name, bool& handled)
{
    if (CElementEndHandler* handler = m_endHandlers.Find(name))
    {
        handled = true;
        return handler->Execute();
    }
    handled = false;
    return true;
}

// With no root name set, any element may come first. Otherwise the first element must be the root,
// and no later one may bear its name.
bool CSkinParser::CheckRootElement(const char* name, const Containers::IConstNamedAttributes& attributes)
{
    if (m_rootElementName.IsEmpty())
        return true;
    if (!m_rootSeen)
    {
        // Set before the comparison, so a wrong root is reported once and its children are checked
        // as ordinary elements.
        m_rootSeen = true;
        if (m_rootElementName != name)
        {
            Log(Core::IMessageLog::kError,
                (std::string("Invalid file: root element must be '") + m_rootElementName.GetString() + "'").c_str());
            return false;
        }
        LoadBuildTimeScript(attributes);
        return true;
    }
    if (m_rootElementName == name)
    {
        Log(Core::IMessageLog::kError,
            (std::string("Invalid file: '") + m_rootElementName.GetString() + "' is reserved for root element")
                .c_str());
        return false;
    }
    return true;
}

// Follows the base types from the name and keeps every name passed. A chain of kMaxDefinitionChain
// base types is accepted and one more is refused, as the list also counts the starting name. With
// A based on B and B on A, the walk fails when it comes back to A, which is already in the list.
bool CSkinParser::IsDefinitionChainValid(const char* name) const
{
    std::vector<const char*> chain{name};
    for (const char* baseType = m_context.defines.GetBaseType(name); baseType;
         baseType = m_context.defines.GetBaseType(baseType))
    {
        if (static_cast<int>(chain.size()) > kMaxDefinitionChain)
            return false;
        for (const char* seen : chain)
            if (std::strcmp(seen, baseType) == 0)
                return false;
        chain.push_back(baseType);
    }
    return true;
}

bool CSkinParser::EndSimpleElement()
{
    return true;
}

} // namespace Orrin::AppEngine
