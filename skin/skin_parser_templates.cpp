// Templates, REPEAT, content recording and parser contexts.
#include "skin/skin_parser.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/containers/named_attribute_functions.h"
#include "core/text/string_functions.h"

namespace Orrin::AppEngine {

// Records markup as templates and plays it back: TEMPLATE definitions, elements that use them,
// REPEAT bodies and recorded contents. A start handler opens a recorder or an instance and its end
// handler finishes it, so the two have to come in pairs. Instances being played are on
// m_instanceStack, while m_pendingInstances holds one entry for each open template element, null
// if nothing is left to play at its end. Playback is charged to the load's budget under the name
// in m_playing, which is swapped for the time a construct plays. Parser contexts carry definitions
// and the budget from one parser to another.
bool CSkinParser::StartTemplate(const Containers::IConstNamedAttributes& attributes)
{
    m_templateMode = true;
    return m_context.templates.BeginTemplate(attributes);
}

bool CSkinParser::EndTemplate()
{
    m_context.templates.EndTemplate();
    m_templateMode = false;
    return true;
}

// An empty or unknown template_id is accepted silently. A template with an instance on the stack
// is kept, since that instance still refers to it.
bool CSkinParser::StartTemplateUnload(const Containers::IConstNamedAttributes& attributes)
{
    const char* id = attributes.GetValue("template_id");
    if (Core::IsEmptyString(id))
        return true;
    IParsedTemplatesMap& templates = m_context.templates.GetTemplates();
    IParsedTemplate* parsedTemplate = templates.Find(id);
    if (!parsedTemplate)
        return true;
    // The stack also holds null entries, which StartTemplateElement and PlayRecorded push below
    // their instances, hence the test for null.
    const auto usesIt = [parsedTemplate](const IParsedTemplateInstance* instance) {
        return instance && instance->GetTemplate() == parsedTemplate;
    };
    if (std::any_of(m_instanceStack.begin(), m_instanceStack.end(), usesIt))
    {
        Log(Core::IMessageLog::kWarning,
            ("Line " + std::to_string(GetCurrentLine()) + ":'" + id +
             ": TEMPLATE_UNLOAD directive ignored. Cannot undefine a template from within itself.")
                .c_str());
        return true;
    }
    // Remove takes the template out of the map and delete then frees it.
    delete templates.Remove(id);
    return true;
}

bool CSkinParser::ElementsWithinBudget(const Containers::IConstNamedAttributes& attributes)
{
    // Every element played is a copy of its attributes: one of a megabyte,
    // or of a hundred thousand empty ones, played by every iteration of a
    // REPEAT copies gigabytes. Each whole kBytesPerElementPlayed of the copy
    // counts as one more element.
    const size_t bytes = Containers::MeasureCopy(attributes, CSkinLoadBudget::kMaxElementsPlayed *
                                                                 CSkinLoadBudget::kBytesPerElementPlayed);
    // A copy smaller than one unit costs 1 element; one of two and a half units costs 1 + 2 = 3.
    return PlayWithinBudget(m_playing.c_str(), 1 + bytes / CSkinLoadBudget::kBytesPerElementPlayed);
}

// Charges count elements to the budget. When the budget is refused already it returns early, so
// m_elementsStoppedAt keeps the construct whose own charge failed here, which
// ReportRefusedRecursions then leaves out.
bool CSkinParser::PlayWithinBudget(const char* construct, uint64_t count)
{
    if (m_budget->IsRefused(CSkinLoadBudget::EKind::kElementsPlayed))
        return false;
    if (m_budget->Take(CSkinLoadBudget::EKind::kElementsPlayed, count, construct))
        return true;
    m_elementsStoppedAt = construct;
    return false;
}

// Out of line: the dispatch recurses through template playback.
__attribute__((noinline)) void CSkinParser::CountRefusedRecursion(const char* name)
{
    // The map counts the refusals of each name; the vector keeps the order in which names were
    // first refused, for the report.
    const auto [entry, inserted] = m_refusedRecursions.try_emplace(name, 0);
    if (inserted)
        m_refusedRecursionOrder.push_back(entry->first);
    ++entry->second;
}

// Logs one warning for each refused name, however often it was refused, and then empties both
// containers so that a later report starts from zero.
void CSkinParser::ReportRefusedRecursions()
{
    for (const std::string& name : m_refusedRecursionOrder)
    {
        // The template that ran out of elements has said so already.
        if (name == m_elementsStoppedAt)
            continue;
        Log(Core::IMessageLog::kWarning,
            ("Recursion detected: '" + name + " has been recursively instantiated more than " +
             std::to_string(kMaxTemplateInstances) + " times.\nUses refused: " +
             std::to_string(m_refusedRecursions[name]))
                .c_str());
    }
    m_refusedRecursions.clear();
    m_refusedRecursionOrder.clear();
}

// Each path pushes exactly one entry onto m_pendingInstances, null when refused or already
// finished. EndTemplateElement pops one for each end tag, so a path without a push would make it
// finish the instance of an enclosing element.
bool CSkinParser::StartTemplateElement(const char* name, IParsedTemplate& parsedTemplate,
                                       const Containers::IConstNamedAttributes& attributes)
{
    // Refused with a warning when the parse ends; the rest of the skin loads.
    if (parsedTemplate.GetInstanceCount() >= kMaxTemplateInstances)
    {
        CountRefusedRecursion(name);
        m_pendingInstances.push_back(nullptr);
        return true;
    }
    // Only one template's own instances are counted above: templates that
    // use each other, or one that uses itself twice, are bounded here.
    // Refused with a warning: the instances around it finish, and the rest
    // of the skin loads. A declaration pass, which reports no unknown
    // elements either, leaves the warning to the full pass that follows.
    if (m_templateNesting >= kMaxTemplateNesting)
    {
        if (m_reportUnknownElements)
            LogComposed(Core::IMessageLog::kWarning, "", name, ": templates nested more than ", kMaxTemplateNesting,
                        " levels deep, element not played.");
        m_pendingInstances.push_back(nullptr);
        return true;
    }
    // Refused by the load's budget: the warning says so, and the rest of the
    // skin still loads.
    if (!PlayWithinBudget(name))
    {
        m_pendingInstances.push_back(nullptr);
        return true;
    }
    ++m_depth;
    IParsedTemplateInstance* instance = parsedTemplate.Instantiate(attributes, *this);
    // The null and the instance go on as a pair, and RemoveTemplateInstance takes both off again.
    m_instanceStack.push_back(nullptr);
    m_instanceStack.push_back(instance);
    ++m_templateNesting;
    std::string outer = std::exchange(m_playing, name);
    // True means the instance has played to its end and can go now. Otherwise it stays on the
    // stack, counted in m_templateNesting, until EndTemplateElement plays the rest.
    if (instance->Play())
    {
        RemoveTemplateInstance(instance);
        delete instance;
        instance = nullptr;
    }
    m_playing = std::move(outer);
    --m_depth;
    DropLocalVariables();
    m_pendingInstances.push_back(instance);
    return true;
}

// Resumes the instance that StartTemplateElement left unfinished, now that the element's own
// content has been read, and then frees it. It leaves the stack only after Play, because it has to
// be there while it plays.
bool CSkinParser::EndTemplateElement()
{
    if (m_pendingInstances.empty())
        return true;
    IParsedTemplateInstance* instance = m_pendingInstances.back();
    m_pendingInstances.pop_back();
    if (instance)
    {
        instance->Play();
        RemoveTemplateInstance(instance);
        delete instance;
    }
    return true;
}

// Searches from the top, where the instance usually is. With null, A, null, B on the stack,
// removing B finds it at 3, sees the null at 2 and erases both. An instance that is not found
// changes nothing, the nesting count included.
void CSkinParser::RemoveTemplateInstance(IParsedTemplateInstance* instance)
{
    for (size_t i = m_instanceStack.size(); i-- > 0;)
    {
        if (m_instanceStack[i] != instance)
            continue;
        const size_t from = i > 0 && m_instanceStack[i - 1] == nullptr ? i - 1 : i;
        m_instanceStack.erase(m_instanceStack.begin() + static_cast<std::ptrdiff_t>(from),
                              m_instanceStack.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        --m_templateNesting;
        return;
    }
}

// Frees pending instances, newest first, until count are left, without playing their remainder.
// IncludeDocument passes the size from before the include, so entries of the including document
// survive.
void CSkinParser::DeletePendingInstances(size_t count)
{
    while (m_pendingInstances.size() > count)
    {
        IParsedTemplateInstance* instance = m_pendingInstances.back();
        m_pendingInstances.pop_back();
        if (instance)
        {
            RemoveTemplateInstance(instance);
            delete instance;
        }
    }
}

// Stores the attributes and starts recording; nothing plays before EndRepeat. An unusable count or
// start becomes 0 and makes the result false, yet recording still starts, so that the body is
// captured and EndRepeat finds its state.
bool CSkinParser::StartRepeat(const Containers::IConstNamedAttributes& attributes)
{
    bool result = true;
    int count = 0;
    if (!GetIntAttribute(attributes, "count", count))
    {
        count = 0;
        result = false;
    }
    int start = 0;
    if (!GetIntAttribute(attributes, "start", start))
    {
        start = 0;
        result = false;
    }
    const char* indexList = attributes.GetValue("index_list");
    if (indexList && attributes.GetValue("count"))
        Log(Core::IMessageLog::kWarning, "REPEAT: index_list attribute overrides count attribute");
    m_repeatCount = count;
    m_repeatStart = start;
    m_repeatIndexList.Set(indexList);
    const char* indexName = attributes.GetValue("index_name");
    m_repeatIndexName.Set(indexName ? indexName : "index");
    m_repeatRecording = true;
    Containers::CNamedAttributes id;
    // EndRepeat removes the body by this same id.
    id.SetValue("id", "RepeatTemplate");
    m_repeatRecorder.BeginTemplate(id);
    return result;
}

bool CSkinParser::EndRepeat()
{
    m_repeatRecorder.EndTemplate();
    m_repeatRecording = false;
    // Remove hands the body over to this function, so it outlives the Clear of the recorder below.
    const std::unique_ptr<IParsedTemplate> body(m_repeatRecorder.GetTemplates().Remove("RepeatTemplate"));
    const int count = m_repeatCount;
    const int start = m_repeatStart;
    const std::string indexList = m_repeatIndexList.GetString();
    const std::string indexName = m_repeatIndexName.GetString();
    m_repeatCount = 0;
    m_repeatStart = 0;
    m_repeatIndexList.Clear();
    m_repeatIndexName.Clear();
    // The body may hold REPEATs of its own, which record while this one plays.
    m_repeatRecorder.Clear();
    if (!body)
        return true;

    // The list's items, or the count; either is bounded before anything plays.
    std::vector<std::string> items;
    // A negative count repeats nothing, as 0 does.
    size_t iterations = count > 0 ? static_cast<size_t>(count) : 0;
    if (!indexList.empty())
    {
        size_t from = 0;
        // Stops at one item over the limit, which is enough to refuse the list without splitting
        // all of it: with a limit of 3, a list of 10 items yields 4.
        while (items.size() <= static_cast<size_t>(kMaxRepeatIterations))
        {
            const size_t separator = indexList.find(';', from);
            // Empty items count: "a;;b" gives three iterations and "a;" gives two. For the last
            // item the length is larger than what is left, and substr takes the rest.
            items.push_back(indexList.substr(from, separator - from));
            if (separator == std::string::npos)
                break;
            from = separator + 1;
        }
        iterations = items.size();
    }
    // Only this REPEAT is refused. A declaration pass, which reports no
    // unknown elements either, leaves the warning to the full pass.
    if (iterations > static_cast<size_t>(kMaxRepeatIterations))
    {
        if (m_reportUnknownElements)
            LogComposed(Core::IMessageLog::kWarning, "", "REPEAT", ": more than ", kMaxRepeatIterations,
                        " iterations requested, nothing repeated.");
        return true;
    }
    // The sequence number counts from 0 whatever start is: start 5 and count 3 give index 5, 6, 7
    // and index_seq_number 0, 1, 2.
    const std::string sequenceName = indexName + "_seq_number";
    const std::string outer = std::exchange(m_playing, "REPEAT");
    // Puts m_playing back on every way out of the loop, including the early return when the budget
    // is spent.
    const struct CRestore
    {
        std::string& playing;
        const std::string& outer;
        ~CRestore() { playing = outer; }
    } restore{m_playing, outer};
    for (size_t i = 0; i < iterations; ++i)
    {
        // Once the load's budget is spent the remaining iterations would
        // only be refused.
        if (!PlayWithinBudget("REPEAT"))
            return true;
        ++m_depth;
        Containers::CNamedAttributes parameters;
        // Added in 64 bits, since a start near the largest int plus i would overflow an int.
        const std::string index = items.empty() ? std::to_string(static_cast<int64_t>(start) + static_cast<int64_t>(i))
                                                : items[i];
        parameters.SetValue(indexName.c_str(), index.c_str());
        parameters.SetValue(sequenceName.c_str(), std::to_string(i).c_str());
        const std::unique_ptr<IParsedTemplateInstance> instance(body->Instantiate(parameters, *this));
        // Pushed without a null below it, unlike a template's instance, so one pop_back is enough
        // to take it off.
        m_instanceStack.push_back(instance.get());
        instance->Play();
        m_instanceStack.pop_back();
        --m_depth;
        DropLocalVariables();
    }
    return true;
}

// Plays an instance that stays the caller's property; if the budget refuses, it is left unplayed.
// Cutting the stack back to its former size removes the pair pushed here and anything left above
// it.
void CSkinParser::PlayRecorded(IParsedTemplateInstance& instance, const char* construct)
{
    if (!PlayWithinBudget(construct))
        return;
    std::string outer = std::exchange(m_playing, construct);
    const size_t stacked = m_instanceStack.size();
    m_instanceStack.push_back(nullptr);
    m_instanceStack.push_back(&instance);
    instance.Play();
    m_instanceStack.resize(stacked);
    m_playing = std::move(outer);
}

void CSkinParser::PlayContent(IParsedTemplate& content, const Containers::IConstNamedAttributes& attributes,
                              const char* construct)
{
    // An instance copies the content: 20,000 items of a megabyte each were
    // copied after the budget had refused the first few hundred.
    if (m_budget->IsRefused(CSkinLoadBudget::EKind::kElementsPlayed))
        return;
    std::unique_ptr<IParsedTemplateInstance> instance(content.Instantiate(attributes, *this));
    if (instance)
        PlayRecorded(*instance, construct);
}

// Takes over owner, which is later handed to the caller of StopRecordingContent or passed to
// deleteOwner. Only one recording runs at a time: a second start disposes of its own owner at once
// and leaves the running recording as it is.
void CSkinParser::StartRecordingContent(void* owner, COwnerDeleter deleteOwner)
{
    if (m_contentRecorder)
    {
        if (deleteOwner)
            deleteOwner(owner);
        return;
    }
    m_contentRecorder = std::make_unique<CTemplateParser>("", "", nullptr);
    m_contentRecorder->SetLimitLog(m_log);
    Containers::CNamedAttributes id;
    id.SetValue("id", "RecordedContent");
    m_contentRecorder->BeginTemplate(id);
    m_recordingOwner = owner;
    m_deleteRecordingOwner = deleteOwner;
    m_recordingDepth = 0;
}

// Ends a recording without a result: what was recorded is dropped and the owner goes to its
// deleter. IncludeDocument calls this when a document stopped inside a recording it had begun.
void CSkinParser::AbandonRecording()
{
    m_contentRecorder.reset();
    if (m_deleteRecordingOwner)
        m_deleteRecordingOwner(m_recordingOwner);
    m_recordingOwner = nullptr;
    m_deleteRecordingOwner = nullptr;
    m_recordingDepth = 0;
}

// Returns the recorded template, which the caller has to delete, or null when nothing was being
// recorded. With a non-null owner argument the recording's owner passes to the caller; without one
// it goes to its deleter, if there is one.
IParsedTemplate* CSkinParser::StopRecordingContent(void** owner)
{
    if (owner)
        *owner = nullptr;
    if (!m_contentRecorder)
        return nullptr;
    m_contentRecorder->EndTemplate();
    // Has to come before the reset, which destroys the recorder along with the templates still in
    // it.
    IParsedTemplate* recorded = m_contentRecorder->GetTemplates().Remove("RecordedContent");
    m_contentRecorder.reset();
    if (owner)
        *owner = m_recordingOwner;
    else if (m_deleteRecordingOwner)
        m_deleteRecordingOwner(m_recordingOwner);
    m_recordingOwner = nullptr;
    m_deleteRecordingOwner = nullptr;
    m_recordingDepth = 0;
    return recorded;
}

// The caller owns the new context. Flags choose which parts are copied; the budget goes along
// whatever they are, so that a parser importing the context can charge the same load.
CSkinParserContext* CSkinParser::ExportContext(int flags) const
{
    auto* context = new CSkinParserContext(nullptr);
    context->budget = m_budget;
    if (flags & CSkinParserContext::kContextFileLocation)
    {
        context->currentFile = m_context.currentFile;
        context->baseDirectory = m_context.baseDirectory;
    }
    if (flags & CSkinParserContext::kContextVariables)
        context->variables = m_context.variables;
    if (flags & CSkinParserContext::kContextDefines)
        context->defines.CopyDefinitions(m_context.defines);
    if (flags & CSkinParserContext::kContextTemplates)
        context->templates.CopyTemplatesFrom(m_context.templates);
    return context;
}

// Takes no flags: file location and variables are overwritten even when the context was exported
// without them, and then become whatever a new context holds.
void CSkinParser::ImportContext(const CSkinParserContext& context)
{
    m_context.currentFile = context.currentFile;
    m_context.baseDirectory = context.baseDirectory;
    m_context.variables = context.variables;
    m_context.defines.CopyDefinitions(context.defines);
    m_context.templates.CopyTemplatesFrom(context.templates);
    // The context does not keep the budget alive. If it is gone or closed, this parser goes on
    // with the budget it has.
    if (std::shared_ptr<CSkinLoadBudget> budget = context.budget.lock(); budget != nullptr && !budget->IsClosed())
        m_budget = std::move(budget);
}

} // namespace Orrin::AppEngine
