/*
 * Loads a skin by parsing the same source twice: a declaration pass that starts at DeclareSkin,
 * then a full pass that runs StartSkin and EndSkin. Both passes share one parser and one elements
 * handler, and each resets the parser and registers its own handlers before parsing. The first
 * pass can be run ahead of time through the PreParse methods; m_preParsed then tells the next load
 * to skip it. The full pass clears that flag whatever its outcome, so a later load declares again.
 * Each load or pre-parse holds a load budget run until it returns.
 */
#include "skin_ui/skin_ui_factory.h"

#include "gui/macos/system_text_services.h"
#include "skin/skin_parser.h"
#include "skin_ui/skin_widget.h"

namespace Orrin::AppEngine {

namespace {

using CBeginHandler = Core::TArgReturnCommand<CSkinUIElementsHandler, const Containers::IConstNamedAttributes&, bool>;
using CEndHandler = Core::TReturnCommand<CSkinUIElementsHandler, bool>;

// Logged by the Load methods when either pass fails. The PreParse methods report failure through
// their result alone.
constexpr const char* kFatal = "Fatal error: skin loading failed";

// Kit versions from this index on composite blend modes without a buffer.
constexpr int kBufferlessBlendVersionIndex = 8;

} // namespace

// The parser may be null, in which case the load methods simply return false. The handlers
// registered here point into m_handler, so the parser must not run them once this factory is gone.
CSkinUIFactory::CSkinUIFactory(Core::IMessageLog* log, CSkinParser* parser, ISkinWidget* skinWidget,
                               GUI::IResourcesManager* resources, ISkinUI* parentSkinUI)
    : m_log(log), m_parser(parser), m_skinWidget(skinWidget),
      m_handler(log, parser, skinWidget != nullptr ? &skinWidget->GetSkinUI() : nullptr, resources, parentSkinUI)
{
    m_handler.SetSkinWidget(skinWidget);
    m_handler.ResetContexts();
    if (m_parser != nullptr) {
        m_parser->RegisterElementHandler("SKIN", m_handler.NewBeginHandler(&CSkinUIElementsHandler::StartSkin));
        m_parser->RegisterElementEndHandler("SKIN", new CEndHandler(&CSkinUIElementsHandler::EndSkin, &m_handler));
    }
    m_handler.RegisterElementHandlers();
    // Skins read this as text: version index 7 gives "true", 8 and above give "false".
    m_handler.GetModelFactory().SetVariable(
        "_blend_mode_requires_buffering_",
        GUI::GetSystemVersionIndex() < kBufferlessBlendVersionIndex ? "true" : "false");
}

CSkinUIFactory::~CSkinUIFactory()
{
    ResetContexts();
}

void CSkinUIFactory::Log(int type, const char* text) const
{
    if (m_log != nullptr)
        m_log->LogMessage(type, text, 0);
}

// Requires a parser; each caller checks for null first. The caller must keep the result in a local
// until its last pass is done, as it holds the run open.
CSkinUIFactory::CLoadRun CSkinUIFactory::BeginLoad()
{
    // One budget for the whole load: both passes, every sub-skin and its
    // declaration pass, however deeply nested. A load inside a run of the
    // tree (a sub-skin's) shares the run's.
    CLoadRun run{m_handler.GetSubSkinLoadBudget(), nullptr};
    // Assigned second because the run is built on the budget. As the later member it is also
    // destroyed first, while the budget still exists.
    run.run = std::make_unique<CSubSkinLoadBudget::CRun>(run.budget.get());
    m_parser->SetLoadBudget(run.budget->GetLoadBudget());
    return run;
}

// Leaves the parser ready for Parse. Reset comes first so that the root name, handlers and
// variables set afterwards belong to this pass only.
void CSkinUIFactory::PrepareDeclarationPass(const char* message)
{
    m_parser->Reset();
    m_parser->SetRootElementName("SKIN");
    Log(Core::IMessageLog::kInfo, message);
    m_parser->RegisterElementHandler("SKIN", new CBeginHandler(&CSkinUIElementsHandler::DeclareSkin, &m_handler));
    m_handler.RegisterPreParseHandlers();
    m_handler.GetModelFactory().PassVariablesToParser();
}

bool CSkinUIFactory::Parse(bool fromFile, const char* source)
{
    // A null source counts as a failed parse, so LoadString(nullptr) logs the fatal error and
    // returns false.
    if (source == nullptr)
        return false;
    return fromFile ? m_parser->ParseFile(source) : m_parser->ParseString(source);
}

bool CSkinUIFactory::RunFullPass(bool fromFile, const char* source, const CModelState* state, const char* message)
{
    Log(Core::IMessageLog::kInfo, message);
    m_parser->Reset();
    m_parser->SetRootElementName("SKIN");
    m_parser->RegisterElementHandler("SKIN", m_handler.NewBeginHandler(&CSkinUIElementsHandler::StartSkin));
    m_parser->RegisterElementEndHandler("SKIN", new CEndHandler(&CSkinUIElementsHandler::EndSkin, &m_handler));
    m_handler.RegisterElementHandlers();
    CSkinModelFactory& modelFactory = m_handler.GetModelFactory();
    modelFactory.PassVariablesToParser();
    modelFactory.SetStateToRestore(state);
    const bool result = Parse(fromFile, source);
    // The state belongs to the caller and is lent for the parse only. It is withdrawn before the
    // result is checked, so a failed parse leaves no pointer to it behind.
    modelFactory.SetStateToRestore(nullptr);
    m_preParsed = false;
    if (!result) {
        Log(Core::IMessageLog::kError, kFatal);
        return false;
    }
    return true;
}

bool CSkinUIFactory::LoadFile(const char* path, const CModelState* state)
{
    if (m_parser == nullptr)
        return false;
    const CLoadRun run = BeginLoad();
    // Skipped after a successful pre-parse. The path is not compared with the earlier one, so the
    // caller must pass the same source to both calls.
    if (!m_preParsed) {
        m_preParsed = true;
        PrepareDeclarationPass("Pre-Parsing the model...");
        m_preParsed = Parse(true, path);
        m_handler.GetModelFactory().SetDeclarationDone(m_preParsed);
        if (!m_preParsed) {
            Log(Core::IMessageLog::kError, kFatal);
            return false;
        }
    }
    return RunFullPass(true, path, state, "Parsing the skin...");
}

bool CSkinUIFactory::LoadString(const char* text, const CModelState* state)
{
    if (m_parser == nullptr)
        return false;
    const CLoadRun run = BeginLoad();
    if (!m_preParsed) {
        PrepareDeclarationPass("Pre-Parsing the skin...");
        m_preParsed = Parse(false, text);
        // Recorded on failure too, so the model factory does not keep a "done" from an earlier
        // load.
        m_handler.GetModelFactory().SetDeclarationDone(m_preParsed);
        if (!m_preParsed) {
            Log(Core::IMessageLog::kError, kFatal);
            return false;
        }
    }
    return RunFullPass(false, text, state, "Parsing the string...");
}

// Runs the declaration pass even if one was done before, and replaces the earlier result with the
// new one.
bool CSkinUIFactory::PreParseFile(const char* path)
{
    if (m_parser == nullptr)
        return false;
    const CLoadRun run = BeginLoad();
    m_preParsed = true;
    PrepareDeclarationPass("Pre-Parsing the model...");
    m_preParsed = Parse(true, path);
    m_handler.GetModelFactory().SetDeclarationDone(m_preParsed);
    return m_preParsed;
}

bool CSkinUIFactory::PreParseString(const char* text)
{
    if (m_parser == nullptr)
        return false;
    const CLoadRun run = BeginLoad();
    // No full pass follows here, so nothing is built: a true result only lets the next load go
    // straight to RunFullPass.
    PrepareDeclarationPass("Pre-Parsing the skin...");
    m_preParsed = Parse(false, text);
    m_handler.GetModelFactory().SetDeclarationDone(m_preParsed);
    return m_preParsed;
}

void CSkinUIFactory::AddCustomWidgetClass(const char* elementName, const ICustomWidgetFactory* factory, bool owned)
{
    m_handler.AddCustomWidgetClass(elementName, factory, owned);
}

void CSkinUIFactory::ResetContexts()
{
    m_handler.ResetContexts();
}

} // namespace Orrin::AppEngine
