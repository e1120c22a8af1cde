/*
 * Shows a skin inside a host skin, loading it from a file or from markup text into a model of its
 * own, m_skinData. SetSource stores the new source and either calls LoadNow or queues a request
 * through Post, whose command comes back by way of RunRequest to LoadNow. LoadNow decides whether
 * a load may run at once or must wait for a running load, a teardown or a new SetLoadEnabled call;
 * LoadCurrentSource then unloads the old content and LoadSource declares, imports host objects and
 * builds. A request carries an optional model state and an order number, so that when requests
 * merge the latest state asked for survives. PreParseSource only declares, and InitialLoad does
 * the first real load.
 */
#include "skin_ui/gui_sub_skin_light_widget.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "core/files/file_functions.h"
#include "core/files/file_path.h"
#include "core/text/string_functions.h"
#include "datamodel/objects/model_work.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "graphics/2d_empty_graphics.h"
#include "gui/layout/layout_cell.h"
#include "skin/collection_update_budget.h"
#include "skin/skin_loading_messages.h"
#include "skin/skin_model_exposure.h"
#include "skin/skin_parser.h"
#include "skin/skin_parser_context.h"
#include "skin_ui/skin_ui_factory.h"

namespace Orrin::AppEngine {

// One load waiting to run, either queued in m_pending or held back in m_held. It names no source,
// because a load reads the source current when it runs. A null state means the caller asked for
// none.
struct CGUISubSkinLightWidget::SLoadRequest
{
    std::unique_ptr<CModelState> state;
    // Order number taken from m_lastAsked, higher being later. It stays 0 for a request that
    // brings no state.
    std::uint64_t asked = 0;
    // The posted command while it is queued; the invoker owns it.
    CRequestCommand* command = nullptr;
};

// Posted to the invoker, which deletes it. Emptied when its request goes
// first; tells a request that is still queued when it goes first itself.
class CGUISubSkinLightWidget::CRequestCommand : public Core::ICommand
{
public:
    CRequestCommand(CGUISubSkinLightWidget* widget, SLoadRequest* request) : m_widget(widget), m_request(request)
    {
        request->command = this;
    }
    // The command can be deleted without having run. Clearing the back link tells Post and the
    // widget's destructor that there is no command left to touch.
    ~CRequestCommand() override
    {
        if (m_request != nullptr)
            m_request->command = nullptr;
    }
    void Execute() override
    {
        // Both pointers are copied and the links cut before the call, because RunRequest destroys
        // the request and the load may have wide effects. Afterwards this command holds nothing
        // that could dangle.
        SLoadRequest* request = m_request;
        CGUISubSkinLightWidget* widget = m_widget;
        Empty();
        if (request != nullptr && widget != nullptr)
            widget->RunRequest(request);
    }
    // Cuts the link on both sides. The command stays with the invoker, and a later Execute finds
    // null pointers and does nothing.
    void Empty()
    {
        if (m_request != nullptr)
            m_request->command = nullptr;
        m_request = nullptr;
        m_widget = nullptr;
    }

private:
    CGUISubSkinLightWidget* m_widget;
    SLoadRequest* m_request;
};

namespace {

// Matches a whole name or a name followed by a dot: "alive" and "alive.x" are refused, while
// "aliveness" passes because the character after the prefix is neither the end nor a dot.
bool IsRefusedImport(const char* name)
{
    for (const char* excluded : {"window.loaded", "alive"}) {
        const size_t length = std::strlen(excluded);
        if (std::strncmp(name, excluded, length) == 0 && (name[length] == '\0' || name[length] == '.'))
            return true;
    }
    return false;
}

} // namespace

// Without a host the sub-skin's model gets null services, and later code tests m_host before each
// use. With one, the zoom and scale factor are copied here once, while the enabled state is
// followed through a listener that the destructor must remove.
CGUISubSkinLightWidget::CGUISubSkinLightWidget(ISkinUI* hostSkinUI, GUI::IResourcesManager* resources,
                                               const CElementContext& context, CSkinParserContext* parserContext,
                                               std::vector<std::string> hostFiles, size_t depth,
                                               std::shared_ptr<CSubSkinLoadBudget> budget)
    : m_content(new Graphics::C2DEmptyGraphics(true, true)), m_mouseTarget(CLightWidget::GetMouseTarget()),
      m_host(hostSkinUI), m_resources(resources), m_context(context), m_parserContext(parserContext),
      m_skinData(hostSkinUI != nullptr ? hostSkinUI->GetSkinModel().GetTimerProvider() : nullptr,
                 hostSkinUI != nullptr ? hostSkinUI->GetSkinModel().GetThreadInvoker() : nullptr, hostSkinUI,
                 hostSkinUI != nullptr ? hostSkinUI->GetSkinModel().GetPropertyValueFactory() : nullptr, &m_log),
      m_hostFiles(std::move(hostFiles)), m_depth(depth), m_budget(std::move(budget))
{
    AttachToContainer();
    m_graphics.SetInnerGraphics(m_content.get());
    if (m_host != nullptr) {
        m_skinData.SetZoom(m_host->GetZoom());
        m_skinData.SetBackingScaleFactor(m_host->GetBackingScaleFactor());
        if (Core::IEventProvider* events = m_host->GetSkinModel().GetEnableEvents())
            events->AddListener(&m_enableCommand);
    }
}

CGUISubSkinLightWidget::~CGUISubSkinLightWidget()
{
    // Cleared first, so that anything the following steps set off finds LoadNow and RunRequest
    // returning early.
    m_alive = false;
    // Queued commands belong to the invoker and may outlive this widget. Emptying them before the
    // requests are freed leaves them without pointers to either.
    for (auto& request : m_pending)
        if (request->command != nullptr)
            request->command->Empty();
    m_pending.clear();
    m_held.reset();
    if (m_host != nullptr)
        if (Core::IEventProvider* events = m_host->GetSkinModel().GetEnableEvents())
            events->RemoveListener(&m_enableCommand);
    Unload();
    // Takes back the callback LoadNow may have registered with WhenDone, since that callback
    // captures this widget.
    DataModel::CModelTeardown::Withdraw(this);
    // The wrapper lets go of the content before the content is deleted.
    m_graphics.SetInnerGraphics(nullptr);
    m_content.reset();
    m_parserContext.reset();
    DetachFromContainer();
}

// Runs when the host's enabled state changes and again after each successful load, so a newly
// built model does not keep a state of its own.
void CGUISubSkinLightWidget::OnHostEnabledChanged()
{
    if (m_host != nullptr)
        m_skinData.GetSkinModel().Enable(m_host->GetSkinModel().IsEnabled());
}

// Takes ownership of the graphics. The size is read before the swap and given to the new graphics,
// and the wrapper is pointed at the new object before reset deletes the old one, so it does not
// refer to a deleted object in between.
void CGUISubSkinLightWidget::ReplaceContent(Graphics::I2DGraphics* graphics)
{
    const Core::C2DSize size = GetSize();
    m_graphics.SetInnerGraphics(graphics);
    m_content.reset(graphics);
    if (graphics != nullptr)
        graphics->SetSize(size);
}

void CGUISubSkinLightWidget::SetBackgroundGraphics(Graphics::I2DGraphics* graphics)
{
    ReplaceContent(graphics);
}

void CGUISubSkinLightWidget::SetRightClickCommand(Core::ICommand* command, bool owned)
{
    m_mouseTarget.SetRightClickCommand(command, owned);
}

// Passed as not owned: the action belongs to someone else and has to outlive its use here.
void CGUISubSkinLightWidget::SetRightClickAction(DataModel::Objects::IConstAction* action)
{
    SetRightClickCommand(action, false);
}

Core::ICommand* CGUISubSkinLightWidget::GetRightClickCommand() const
{
    return m_mouseTarget.GetRightClickCommand();
}

// Clears the model and, through m_alive, stops later loads: LoadNow then returns true without
// doing anything. Unlike Unload it leaves the graphics, the container and m_loaded as they are.
void CGUISubSkinLightWidget::Disconnect()
{
    m_alive = false;
    const DataModel::CModelTeardown teardown(m_skinData.GetSkinModel().GetThreadInvoker());
    if (m_host != nullptr)
        m_host->RemoveCaptureObject(&m_skinData);
    m_skinData.Clear();
}

// Returns the widget to its empty look but keeps the stored source, so the same source can be
// loaded again. LoadCurrentSource calls it before each load and after a failed one, which means it
// has to work on a widget that is already empty.
void CGUISubSkinLightWidget::Unload()
{
    // What the teardown sets off in this widget's tree waits for its end.
    const DataModel::CModelTeardown teardown(m_skinData.GetSkinModel().GetThreadInvoker());
    if (m_host != nullptr)
        m_host->RemoveCaptureObject(&m_skinData);
    m_skinData.Clear();
    // The next load places the root again.
    if (GUI::ILightWidget* container = GetContainer())
        container->RemoveChild(this);
    ReplaceContent(new Graphics::C2DEmptyGraphics(true, true));
    m_loaded = false;
}

const char* CGUISubSkinLightWidget::GetSource() const
{
    return m_sourceType == kSourceFile ? m_fileSource.GetString() : m_markupSource.GetString();
}

// Null, not an empty string, says that the source is of the other type. A change of type therefore
// alters both this value and that of GetMarkupSourceObject.
const char* CGUISubSkinLightWidget::GetFileSourceObject() const
{
    return m_sourceType == kSourceFile ? m_fileSource.GetString() : nullptr;
}

const char* CGUISubSkinLightWidget::GetMarkupSourceObject() const
{
    return m_sourceType == kSourceMarkup ? m_markupSource.GetString() : nullptr;
}

// Stores the source without loading or notifying, unlike SetSource. A type other than
// kSourceMarkup counts as a file.
void CGUISubSkinLightWidget::SetStartSource(const char* text, int type)
{
    m_sourceType = type == kSourceMarkup ? kSourceMarkup : kSourceFile;
    (m_sourceType == kSourceFile ? m_fileSource : m_markupSource).Set(text);
}

void CGUISubSkinLightWidget::GetModelState(CModelState& state)
{
    m_skinData.GetSkinModel().GetState(state, nullptr, false);
}

void CGUISubSkinLightWidget::SetRootPath(const char* path)
{
    m_rootPath = path;
    m_rootPath.Normalize();
}

void CGUISubSkinLightWidget::InheritActionTypes(const CSkinModelFactory& factory)
{
    CActionFactoryMap::CloneActionFactories(m_actionTypes, factory.GetCustomActionFactories());
}

bool CGUISubSkinLightWidget::SameFile(const char* text, const char* other)
{
    System::CFilePath a(text);
    System::CFilePath b(other);
    a.Normalize();
    b.Normalize();
    return CSkinParser::IsSameFile(a.GetString(), b.GetString());
}

// With a null base directory a relative path stays relative, which is the form handed to the
// factory, the budget and the messages. Callers that need the file's real place pass the parser's
// base directory. The path is normalized again after joining, and an empty path gives an empty
// string.
std::string CGUISubSkinLightWidget::ResolveFile(const char* text, const char* baseDirectory) const
{
    System::CFilePath path(text);
    path.Normalize();
    if (!Core::IsEmptyString(baseDirectory))
        path.MakeAbsolute(baseDirectory);
    path.Normalize();
    return path.IsEmpty() ? std::string() : std::string(path.GetString());
}

// Returns true when the source must not be loaded, and writes one error if a log is given. The
// depth test uses "greater than", so a sub-skin exactly kMaxNesting deep still loads. A file is
// also refused when it is one of m_hostFiles, as it would contain itself without end; markup has
// no path to compare.
bool CGUISubSkinLightWidget::IsNestingRefused(const char* text, int type, Core::IMessageLog* log) const
{
    std::string line;
    if (m_depth > kMaxNesting) {
        line = "Sub-skins nested deeper than " + std::to_string(kMaxNesting) + " levels are not loaded.";
    } else if (type == kSourceFile) {
        CSkinParser parser(nullptr);
        // PrepareParser is not const, but it assigns none of this widget's fields. The base
        // directory it sets up is the one a load would use, so the comparison is about the file
        // that would be opened.
        const_cast<CGUISubSkinLightWidget*>(this)->PrepareParser(parser);
        const std::string path = ResolveFile(text, parser.GetBaseDirectory());
        if (std::any_of(m_hostFiles.begin(), m_hostFiles.end(),
                        [&path](const std::string& host) { return CSkinParser::IsSameFile(path, host); }))
            line = "'" + path + "' : a sub-skin cannot show a skin it is part of.";
    }
    if (line.empty())
        return false;
    if (!m_elementName.empty())
        line.insert(0, m_elementName + ": ");
    if (log != nullptr)
        log->LogMessage(Core::IMessageLog::kError, line.c_str(), 0);
    return true;
}

// The context is imported first because a relative root path is joined to the base directory the
// parser has at that point. With no root path that directory stands.
void CGUISubSkinLightWidget::PrepareParser(CSkinParser& parser)
{
    if (m_parserContext != nullptr)
        parser.ImportContext(*m_parserContext);
    if (!m_rootPath.IsEmpty()) {
        System::CFilePath root(m_rootPath);
        root.MakeAbsolute(parser.GetBaseDirectory());
        parser.SetBaseDirectory(root.GetString());
    }
}

void CGUISubSkinLightWidget::PrepareFactory(CSkinUIFactory& factory)
{
    CSkinUIElementsHandler& handler = factory.GetElementsHandler();
    m_actionTypes.CopyCustomActionFactoriesTo(handler.GetModelFactory());
    handler.RestoreContext(m_context);
}

// Runs only the declaration pass, leaving m_loaded false so that InitialLoad still does the load.
// Sources that are empty, refused or over budget return true, and only a failed pass returns
// false. Parse errors go to the caller's log, whereas a nesting refusal goes to m_log.
bool CGUISubSkinLightWidget::PreParseSource(const char* text, int type, Core::IMessageLog* log)
{
    Unload();
    SetStartSource(text, type);
    if (Core::IsEmptyString(text))
        return true;
    // Declares nothing, so that the host's declaration pass goes on; the load
    // is refused again, and reported, when the element loads.
    if (IsNestingRefused(text, m_sourceType, &m_log))
        return true;
    const CSubSkinLoadBudget::CRun run(m_budget.get());
    if (!TakeLoad(text, m_sourceType)) {
        // TakeLoad refuses only when there is a budget, so m_budget is not null here. Deeper
        // levels leave the warning in the shared budget for the outermost sub-skin to take.
        if (m_depth == 1 && log != nullptr)
            if (const std::string warning = m_budget->TakeWarning(); !warning.empty())
                log->LogMessage(Core::IMessageLog::kWarning, warning.c_str(), 0);
        return true;
    }
    CSkinParser parser(log);
    PrepareParser(parser);
    CSkinUIFactory factory(log, &parser, this, m_resources, nullptr);
    PrepareFactory(factory);
    if (m_sourceType == kSourceMarkup)
        return factory.PreParseString(text);
    return factory.PreParseFile(ResolveFile(text, nullptr).c_str());
}

// Adds the host's objects to the sub-skin's model under the host's name: host "main" and id
// "volume" give "main.volume". The refused names and the required filter are checked against that
// full name, so host "window" with id "loaded" is left out. A null filter lets the other names
// through.
bool CGUISubSkinLightWidget::ImportHostObjects()
{
    if (m_host == nullptr)
        return true;
    ISkinModel& host = m_host->GetSkinModel();
    ISkinModel& model = m_skinData.GetSkinModel();
    ISkinModelExposure* required = model.GetRequiredObjects();
    const CAppObjectsDictionary* objects = host.GetAllObjects();
    std::unique_ptr<Containers::IConstValueIterator<const char*>> names(objects->NewNamesIterator());
    if (!names)
        return true;
    const char* hostName = host.GetName();
    // Collected first: adding to the sub-skin's model must not disturb the walk.
    std::vector<std::pair<std::string, Runtime::IDynamicObject*>> imports;
    for (names->First(); !names->IsEnd(); names->Next()) {
        const char* id = names->GetValue();
        std::string name = Core::IsEmptyString(hostName) ? std::string(id) : std::string(hostName) + "." + id;
        if (IsRefusedImport(name.c_str()) || (required != nullptr && !required->Matches(name.c_str())))
            continue;
        if (Runtime::IDynamicObject* object = objects->Find(id))
            imports.emplace_back(std::move(name), object);
    }
    bool result = true;
    for (auto& [name, object] : imports)
        result = model.GetAllObjects()->AddObject(name.c_str(), object, false) && result;
    return result;
}

// Builds the model in two passes over the same source, with the host's objects imported in between
// so that they are present when the load pass runs. On return, found is false only for a file
// whose declaration pass failed and which does not exist; the caller uses this to keep quiet about
// a missing file.
bool CGUISubSkinLightWidget::LoadSource(const char* text, int type, const CModelState* state, bool& found)
{
    found = true;
    if (IsNestingRefused(text, type, &m_log))
        return false;
    CSkinParser parser(&m_log);
    PrepareParser(parser);
    CSkinUIFactory factory(&m_log, &parser, this, m_resources, nullptr);
    PrepareFactory(factory);
    // Read from the layout parent now, which is why LoadCurrentSource restores the parent's layout
    // flag before it calls this.
    factory.GetElementsHandler().SetFinalLayoutFlag(m_context.layoutParent != nullptr &&
                                                    m_context.layoutParent->IsLayoutEnabled());
    const std::string path = type == kSourceFile ? ResolveFile(text, nullptr) : std::string();
    const bool declared = type == kSourceFile ? factory.PreParseFile(path.c_str()) : factory.PreParseString(text);
    if (!declared) {
        if (type == kSourceFile) {
            // A fresh parser gives the base directory as first prepared, whatever the failed pass
            // left in the other one.
            CSkinParser probe(nullptr);
            PrepareParser(probe);
            found = System::FileExists(ResolveFile(text, probe.GetBaseDirectory()).c_str());
        }
        return false;
    }
    if (!ImportHostObjects())
        return false;
    // The declaration pass has already used this parser, so its context and base directory are set
    // again before the second pass.
    PrepareParser(parser);
    const bool loaded = type == kSourceFile ? factory.LoadFile(path.c_str(), state) : factory.LoadString(text, state);
    if (loaded) {
        if (!m_skinData.GetOwnOpenFlag())
            m_skinData.SetOpen(true);
        OnHostEnabledChanged();
    }
    return loaded;
}

// With a host log, errors are passed up, and warnings only if m_showWarnings is set, each with the
// file name in front, as in "a.xml: ...". Without one they may be shown directly. The log file is
// written in both cases. The two names differ after a fallback, when the shown one is the initial
// source and the written one the source that was asked for.
void CGUISubSkinLightWidget::ReportMessages(const char* shownName, const char* writtenName)
{
    if (m_hostLoadLog != nullptr) {
        const std::unique_ptr<char[]> file(System::CFilePath(shownName).GetFileName());
        const std::string prefix = std::string(Core::IsEmptyString(file.get()) ? "innerOUIML" : file.get()) + ": ";
        for (uint32_t i = 0; i < m_log.GetCount(); ++i) {
            const CoreUtilities::CMemMessageLog::CMessage& message = m_log.GetMessage(int(i));
            if (message.type == Core::IMessageLog::kError ||
                (message.type == Core::IMessageLog::kWarning && m_showWarnings))
                m_hostLoadLog->LogMessage(message.type, (prefix + message.text.GetString()).c_str(), 0);
        }
    } else if (m_showMessages) {
        ShowSkinLoadingMessages(m_log, nullptr, m_showWarnings, m_showInfo, shownName);
    }
    if (!m_logFilePath.IsEmpty())
        ReportSkinLoadingMessages(m_log, m_logFilePath.GetString(), m_showWarnings, m_showInfo, writtenName);
}

// Loads the stored source now or leaves it for later. True can also mean postponed, refused by the
// budget or dropped because the widget is going, so it does not prove that something was loaded.
// The order of the tests matters: a running load comes first, then m_alive, then m_loadEnabled,
// then a teardown on the same invoker.
bool CGUISubSkinLightWidget::LoadNow(const CModelState* state, std::uint64_t asked)
{
    // The skin being loaded may ask for another source (a link that writes
    // the sub-skin's own source): reloading there would unload the model
    // being built, so the request waits for the end of this load.
    if (m_loading) {
        Defer(GetSource(), m_sourceType, state, asked);
        return true;
    }
    // Asked for while this sub-skin goes, or while its tree is torn down
    // (a source written by what the teardown sets off): unloading here would
    // clear a model the teardown walks. One that stays loads at the end.
    const void* key = m_skinData.GetSkinModel().GetThreadInvoker();
    if (!m_alive)
        return true;
    // Loading held back since this was asked for (queued, or waiting for a
    // teardown): it waits with what is written meanwhile.
    if (!m_loadEnabled) {
        HoldBack(state, asked);
        return true;
    }
    if (DataModel::CModelTeardown::IsUnderWay(key)) {
        // The last asked for stands for all: each would load the same source,
        // with the last state asked for.
        if (state != nullptr && asked >= m_afterTeardownAsked) {
            m_afterTeardown = std::make_unique<CModelState>(*state);
            m_afterTeardownAsked = asked;
        }
        // The exchange registers one callback however many loads are asked for during the
        // teardown.
        if (!std::exchange(m_waitingForTeardown, true))
            DataModel::CModelTeardown::WhenDone(this, [this] {
                // The waiting fields are emptied before LoadNow runs, so that if it meets another
                // teardown it can register and store afresh.
                m_waitingForTeardown = false;
                const std::unique_ptr<CModelState> kept = std::move(m_afterTeardown);
                const std::uint64_t keptAsked = std::exchange(m_afterTeardownAsked, 0);
                if (m_alive)
                    LoadNow(kept.get(), keptAsked);
            });
        return true;
    }
    // What the load sets off may ask for the widget's unload: that waits
    // until this has returned.
    const DataModel::CModelWork work(key);
    const CSubSkinLoadBudget::CRun run(m_budget.get());
    // A load the budget refuses leaves what is shown; its warning says why.
    if (!TakeLoad(GetSource(), m_sourceType)) {
        ReportBudgetWarning();
        return true;
    }
    bool result = false;
    std::unique_ptr<SDeferredSource> next;
    // Each turn loads one source, then picks up the one SetSource deferred meanwhile. The first
    // load has chained at 0 and the test compares chained + 1, so at most kMaxChainedLoads loads
    // run in one call.
    for (size_t chained = 0;; ++chained) {
        m_loading = true;
        result = LoadCurrentSource(next != nullptr ? next->state.get() : state);
        m_loading = false;
        // The load just finished may have been using the state in the old next, so it is replaced
        // only now.
        next = std::move(m_deferred);
        if (next == nullptr || !m_alive)
            break;
        // Two skins that each ask for the other would swap for ever.
        if (chained + 1 >= kMaxChainedLoads) {
            ReportCutChain(*next);
            break;
        }
        // The budget is asked before the source is stored, so after a refusal the widget still
        // names the source it loaded last.
        if (!TakeLoad(next->text.c_str(), next->type))
            break;
        // Compared before StoreSource overwrites m_sourceType.
        const bool sameType = next->type == m_sourceType;
        StoreSource(next->text.c_str(), next->type);
        NotifySourceChanged(sameType, next->type);
        // The load or the listeners just notified may have switched loading off. The new source is
        // already stored, so only its load is held, to be run by SetLoadEnabled or InitialLoad.
        if (!m_loadEnabled) {
            auto held = std::make_unique<SLoadRequest>();
            held->state = std::move(next->state);
            held->asked = next->asked;
            m_held = std::move(held);
            break;
        }
    }
    ReportBudgetWarning();
    return result;
}

// Makes sure a request exists, which is what marks a load as owed. The state is replaced only by a
// later one: with number 5 held, number 4 changes nothing, and neither does a request without a
// state.
void CGUISubSkinLightWidget::HoldBack(const CModelState* state, std::uint64_t asked)
{
    if (m_held == nullptr)
        m_held = std::make_unique<SLoadRequest>();
    if (state != nullptr && (m_held->state == nullptr || asked > m_held->asked)) {
        m_held->state = std::make_unique<CModelState>(*state);
        m_held->asked = asked;
    }
}

// Takes one load from the budget shared by the sub-skin tree, under the file's path or one common
// name for markup. Without a budget each load is allowed.
bool CGUISubSkinLightWidget::TakeLoad(const char* text, int type)
{
    return m_budget == nullptr ||
           m_budget->Take(type == kSourceFile ? ResolveFile(text, nullptr) : std::string("innerOUIML"));
}

void CGUISubSkinLightWidget::ReportBudgetWarning()
{
    // Nested sub-skins pass warnings on only with errors: the outermost one
    // reports for the whole tree.
    if (m_depth != 1 || m_budget == nullptr)
        return;
    const std::string warning = m_budget->TakeWarning();
    if (!warning.empty())
        ReportWarning(warning);
}

std::string CGUISubSkinLightWidget::ShownName() const
{
    return m_sourceType == kSourceFile ? ResolveFile(GetSource(), nullptr) : "innerOUIML";
}

// ReportMessages passes on what m_log holds, so the log is cleared afterwards to keep this line
// out of the next load's report.
void CGUISubSkinLightWidget::ReportWarning(const std::string& line)
{
    const std::string shownName = ShownName();
    m_log.LogMessage(Core::IMessageLog::kWarning, line.c_str(), 0);
    ReportMessages(shownName.c_str(), shownName.c_str());
    m_log.Clear();
}

// Keeps a single request, replacing an earlier one. Text and state are copied because the caller's
// may be gone when the load ends; LoadNow even passes a pointer into the stored source.
void CGUISubSkinLightWidget::Defer(const char* text, int type, const CModelState* state, std::uint64_t asked)
{
    auto request = std::make_unique<SDeferredSource>();
    request->text = text != nullptr ? text : "";
    request->type = type;
    if (state != nullptr)
        request->state = std::make_unique<CModelState>(*state);
    request->asked = asked;
    m_deferred = std::move(request);
}

void CGUISubSkinLightWidget::ReportCutChain(const SDeferredSource& dropped)
{
    const std::string shownName = ShownName();
    const std::string droppedName = dropped.type == kSourceFile ? ResolveFile(dropped.text.c_str(), nullptr)
                                                                : std::string("innerOUIML");
    const std::string line = "'" + shownName + "' : the sub-skin's source was changed while it loaded " +
                             std::to_string(kMaxChainedLoads) + " times in a row; the change to '" + droppedName +
                             "' is not loaded.";
    // The sub-skin shows a page that loaded: only the later change is lost.
    ReportWarning(line);
}

bool CGUISubSkinLightWidget::LoadCurrentSource(const CModelState* state)
{
    ISkinModel& model = m_skinData.GetSkinModel();
    // On a reload without a given state, the values of the open model carry over to the new one.
    // They have to be read here, since Unload clears the model. If it was not open, the snapshot
    // stays empty.
    CModelState snapshot(model.GetPropertyValueFactory());
    if (state == nullptr && m_skinData.GetOwnOpenFlag())
        model.GetState(snapshot, nullptr, false);
    const CModelState* restore = state != nullptr ? state : &snapshot;

    Layout::IGroupLayoutCell* layoutParent = m_context.layoutParent;
    const bool layoutEnabled = layoutParent != nullptr && layoutParent->IsLayoutEnabled();
    // The parent's layout is off while the old content is removed. Its earlier setting is put back
    // right after, because LoadSource reads it.
    if (layoutParent != nullptr)
        layoutParent->EnableLayout(false, false);
    Unload();
    if (layoutParent != nullptr)
        layoutParent->EnableLayout(layoutEnabled, false);

    bool result = true;
    const Core::CCharString text(GetSource());
    if (!text.IsEmpty()) {
        const int type = m_sourceType;
        Core::CCharString name("innerOUIML");
        if (type == kSourceFile)
            name.Set(ResolveFile(text.GetString(), nullptr).c_str());
        // Unload has taken the capture object off the host, so each attempt adds it again, the
        // fallback included.
        if (m_host != nullptr)
            m_host->AddCaptureObject(&m_skinData);

        bool found = true;
        result = CCollectionUpdateBudget::RunLoad(m_log, [&] {
            return LoadSource(type == kSourceFile ? name.GetString() : text.GetString(), type, restore, found);
        });
        // A load that succeeded but logged errors is reported as well. A missing file is not, as
        // the fallback may still cover it.
        if (found && (!result || m_log.GetCountOfType(Core::IMessageLog::kError) > 0))
            ReportMessages(name.GetString(), name.GetString());
        m_log.Clear();

        // Falling back to the source that just failed would only fail again,
        // and at every level of nested sub-skins, doubling the work each time.
        const bool failedWasInitial = type == kSourceFile && SameFile(text.GetString(), m_initialSource.GetString());
        // A failed file falls back to the initial source whenever there is one; failed markup does
        // so only if m_fallback is set.
        if (!result && !m_initialSource.IsEmpty() && (type == kSourceFile || m_fallback) && !failedWasInitial) {
            Unload();
            if (m_host != nullptr)
                m_host->AddCaptureObject(&m_skinData);
            const std::string initial = ResolveFile(m_initialSource.GetString(), nullptr);
            bool fallbackFound = true;
            result = CCollectionUpdateBudget::RunLoad(
                m_log, [&] { return LoadSource(initial.c_str(), kSourceFile, restore, fallbackFound); });
            // A missing file stays silent unless its fallback fails too.
            if (!found && (!result || m_log.GetCountOfType(Core::IMessageLog::kError) > 0))
                ReportMessages(m_initialSource.GetString(), name.GetString());
            m_log.Clear();
        }
        // Clears what a failed attempt may have left half built and removes the capture object
        // again.
        if (!result)
            Unload();
    }

    if (layoutParent != nullptr)
        layoutParent->EnableLayout(layoutEnabled, true);
    // An empty source counts as loaded, since nothing failed: the widget is empty and InitialLoad
    // has nothing more to do.
    m_loaded = result;
    return result;
}

// Asking again for the source already in place does nothing without a state, and only applies the
// state if the skin is loaded. Otherwise the source is stored and its load run, queued or held
// back, and listeners are told at once, possibly before the load has happened.
void CGUISubSkinLightWidget::SetSource(const char* text, int type, const CModelState* state)
{
    type = type == kSourceMarkup ? kSourceMarkup : kSourceFile;
    const bool sameType = type == m_sourceType;
    // Files are compared as paths, so two spellings of one file can count as the same. Markup is
    // compared as text, with null equal to empty.
    const bool sameText = sameType && (type == kSourceFile ? SameFile(text, m_fileSource.GetString())
                                                           : m_markupSource == (text != nullptr ? text : ""));
    const std::uint64_t asked = state != nullptr ? ++m_lastAsked : 0;
    if (m_loading) {
        // The last request made during the load wins, with the last state
        // asked for; asking again for the source being loaded withdraws an
        // earlier one that brings no state.
        std::unique_ptr<SDeferredSource> earlier = std::move(m_deferred);
        // Suppose a deferred request brought state number 4 and another source is now asked for
        // without a state. The new source is deferred with state 4 and keeps the number 4.
        const bool keepsState = state == nullptr && earlier != nullptr && earlier->state != nullptr;
        if (!sameText || state != nullptr || keepsState)
            Defer(text, type, keepsState ? earlier->state.get() : state, keepsState ? earlier->asked : asked);
        return;
    }
    if (sameText) {
        if (state == nullptr)
            return;
        if (m_loaded) {
            m_skinData.GetSkinModel().SetState(*state);
            return;
        }
    }

    StoreSource(text, type);
    // Loads within this call only when the sub-skin is neither open nor enabled. Otherwise Post
    // tries to queue the load, so that the call can return before the live model is torn down.
    if (!IsOpen() && !m_skinData.GetSkinModel().IsEnabled() && m_loadEnabled) {
        LoadNow(state, asked);
    } else {
        auto request = std::make_unique<SLoadRequest>();
        if (state != nullptr)
            request->state = std::make_unique<CModelState>(*state);
        request->asked = asked;
        if (m_loadEnabled) {
            Post(std::move(request), state);
        } else {
            // Held back, as a queued one: the last state asked for stands.
            if (request->state == nullptr && m_held != nullptr) {
                request->state = std::move(m_held->state);
                request->asked = m_held->asked;
            }
            m_held = std::move(request);
        }
    }
    NotifySourceChanged(sameType, type);
}

// Only the text of the given type changes; the other type's text stays stored. Clearing m_loaded
// keeps SetSource from applying a state to a model built from the previous source.
void CGUISubSkinLightWidget::StoreSource(const char* text, int type)
{
    m_sourceType = type;
    (type == kSourceFile ? m_fileSource : m_markupSource).Set(text);
    m_loaded = false;
}

void CGUISubSkinLightWidget::NotifySourceChanged(bool sameType, int type)
{
    // When the type changes, one of the two source getters turns null and the other stops being
    // null, so listeners of both are told.
    if (!sameType) {
        m_sourceChangedEvents.Notify();
        m_markupChangedEvents.Notify();
    } else if (type == kSourceFile) {
        m_sourceChangedEvents.Notify();
    } else {
        m_markupChangedEvents.Notify();
    }
}

// Queues a load or merges it into one already queued. If there is no invoker, or it refuses, the
// load is started before this returns.
void CGUISubSkinLightWidget::Post(std::unique_ptr<SLoadRequest> request, const CModelState* state)
{
    System::IThreadInvoker* invoker = m_skinData.IsOpen() ? m_skinData.GetThreadInvoker() : nullptr;
    if (invoker == nullptr)
        invoker = m_skinData.GetSkinModel().GetThreadInvoker();
    // A request loads the source current when it runs: one still queued
    // loads this one's too (a script that writes the source in a loop loads
    // it once), with the last state asked for; a load without one would
    // have carried that state's values over.
    for (const std::unique_ptr<SLoadRequest>& queued : m_pending)
        if (queued->command != nullptr) {
            // With number 2 queued and number 3 arriving, the queued request takes over state 3;
            // arriving the other way round, it keeps its own.
            if (request->state != nullptr && request->asked > queued->asked) {
                queued->state = std::move(request->state);
                queued->asked = request->asked;
            }
            return;
        }
    SLoadRequest* posted = request.get();
    m_pending.push_back(std::move(request));
    bool queued = false;
    if (invoker != nullptr) {
        auto* command = new CRequestCommand(this, posted);
        queued = invoker->InvokeAsync(command, true);
        // An invoker that refused may or may not have deleted it.
        if (!queued && posted->command != nullptr)
            delete posted->command;
    }
    if (queued)
        return;
    std::unique_ptr<CModelState> held;
    std::uint64_t asked = 0;
    // No command will run this request any more, so it leaves the list and its state is moved out
    // to live through the load.
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it)
        if (it->get() == posted) {
            held = std::move((*it)->state);
            asked = (*it)->asked;
            m_pending.erase(it);
            break;
        }
    LoadNow(held != nullptr ? held.get() : state, asked);
}

void CGUISubSkinLightWidget::RunRequest(SLoadRequest* request)
{
    // The request is looked up by address and ignored if it is no longer in the list. It is moved
    // out before the load, which may change m_pending and still needs the state.
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [request](const std::unique_ptr<SLoadRequest>& r) { return r.get() == request; });
    if (it == m_pending.end())
        return;
    std::unique_ptr<SLoadRequest> owned = std::move(*it);
    m_pending.erase(it);
    if (m_alive)
        LoadNow(owned->state.get(), owned->asked);
}

// Does the first load, with the state of a held request if there is one. Only the plain load
// returns its own result; a held one returns true whatever comes of it. While loading is off, an
// empty request is stored so that SetLoadEnabled knows a load is owed.
bool CGUISubSkinLightWidget::InitialLoad()
{
    if (m_loaded)
        return true;
    if (m_loadEnabled) {
        if (m_held == nullptr)
            return LoadNow(nullptr, 0);
        std::unique_ptr<SLoadRequest> held = std::move(m_held);
        LoadNow(held->state.get(), held->asked);
        return true;
    }
    if (m_held == nullptr)
        m_held = std::make_unique<SLoadRequest>();
    return true;
}

// Switching off only sets the flag; a load already running goes on. Switching on runs the held
// request, if any, by the same rule as SetSource: at once when the sub-skin is neither open nor
// enabled, otherwise through the queue.
void CGUISubSkinLightWidget::SetLoadEnabled(bool enabled)
{
    if (enabled == m_loadEnabled)
        return;
    m_loadEnabled = enabled;
    if (!enabled || m_held == nullptr)
        return;
    // Moved out before loading, since LoadNow may hold back a new request in the same field.
    std::unique_ptr<SLoadRequest> held = std::move(m_held);
    if (!IsOpen() && !m_skinData.GetSkinModel().IsEnabled()) {
        LoadNow(held->state.get(), held->asked);
        return;
    }
    // A request the invoker refuses is loaded at once, as a new source is.
    Post(std::move(held), nullptr);
}

} // namespace Orrin::AppEngine
