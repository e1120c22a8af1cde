// A skin shown inside another skin, at the place of the element that holds
// it. The widget is the sub-skin's skin widget, the root light widget of its
// content and the owner of its skin data and message log; the sub-skin's
// widgets are built into the host skin with the context the element captured,
// and it may refer to the host model's objects.
//
// The source (a file or markup) can be replaced at run time; a new source is
// loaded at once while the sub-skin is closed, else by a request posted to the
// skin's invoker. A source asked for while the sub-skin loads waits for the
// end of that load. Loading can be held back, in which case the last request
// waits until it is enabled again.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/files/file_path.h"
#include "core/files/mem_message_log.h"
#include "core/ownership.h"
#include "core/text/char_string.h"
#include "gui/light_widget.h"
#include "skin/action_factory_entry.h"
#include "skin/model_state.h"
#include "skin_ui/element_context.h"
#include "skin_ui/graphics_wrapper.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/skin_widget.h"
#include "skin_ui/skin_widget_mouse_target.h"
#include "skin_ui/sub_skin_load_budget.h"

namespace Orrin::GUI {
class IResourcesManager;
} // namespace Orrin::GUI

namespace Orrin::AppEngine {

class CSkinParser;
class CSkinParserContext;
class CSkinModelFactory;
class CSkinUIFactory;

class CGUISubSkinLightWidget : public GUI::CLightWidget, public ISkinWidget, public Core::IDisconnect
{
public:
    enum ESourceType
    {
        kSourceFile = 0,
        kSourceMarkup = 1,
    };
    // Deeper sub-skins are refused: every level is a parser and a handler on
    // the stack.
    static constexpr size_t kMaxNesting = 16;
    // Loads in a row that each asked, while loading, for another source;
    // the request after the last is dropped and reported.
    static constexpr size_t kMaxChainedLoads = 8;

    // None of the pointers is owned except the parser context, which may be
    // null. `hostFiles` are the normalised files the skins around this one
    // are read from, outermost first; `depth` is 1 for a sub-skin of a
    // top-level skin. `budget` is shared by the sub-skins of one skin; null:
    // loads are not counted.
    CGUISubSkinLightWidget(ISkinUI* hostSkinUI, GUI::IResourcesManager* resources, const CElementContext& context,
                           CSkinParserContext* parserContext, std::vector<std::string> hostFiles = {},
                           size_t depth = 1, std::shared_ptr<CSubSkinLoadBudget> budget = nullptr);
    CGUISubSkinLightWidget(const CGUISubSkinLightWidget&) = delete;
    CGUISubSkinLightWidget& operator=(const CGUISubSkinLightWidget&) = delete;
    ~CGUISubSkinLightWidget() override;

    // CLightWidget
    Graphics::I2DGraphics* GetGraphics() override { return &m_graphics; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_graphics; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseTarget; }

    // ISkinWidget
    GUI::IWidget* GetWidget() override { return nullptr; }
    GUI::ILightWidget* GetRootLightWidget() override { return this; }
    void SetAuthor(const char* text) override { m_author.Set(text); }
    void SetComment(const char* text) override { m_comment.Set(text); }
    void SetName(const char* text) override { m_name.Set(text); }
    void SetLanguageVersion(const char* text) override { m_languageVersion.Set(text); }
    void SetEngineVersion(const char* text) override { m_engineVersion.Set(text); }
    void SetShowInfo(bool show) override { m_showInfo = show; }
    void SetShowWarnings(bool show) override { m_showWarnings = show; }
    void SetShowMessages(bool show) override { m_showMessages = show; }
    void SetLogFilePath(const char* path) override { m_logFilePath.Set(path); }
    ISkinUI& GetSkinUI() override { return m_skinData; }
    const ISkinUI& GetSkinUIConst() const override { return m_skinData; }
    void SetRefreshPriority(int) override {}
    bool IsOpen() const override { return m_skinData.IsOpen(); }
    Core::IEventProvider& GetOpenEvents() override { return m_skinData.GetOpenEvents(); }
    void SetBackgroundGraphics(Graphics::I2DGraphics* graphics) override;
    void SetWindowOpacity(double) override {}
    double GetWindowOpacity() const override { return 1.0; }
    Core::IEventProvider& GetWindowOpacityEvents() override { return m_windowOpacityEvents; }
    void SetRightClickCommand(Core::ICommand* command, bool owned) override;
    void SetRightClickAction(DataModel::Objects::IConstAction* action) override;
    Core::ICommand* GetRightClickCommand() const override;

    // IDisconnect: requests still queued do nothing when they run.
    void Disconnect() override;

    // Requests that the sub-skin show this source with this state (null: the
    // state of what it shows now).
    void SetSource(const char* text, int type, const CModelState* state);
    const char* GetSource() const;
    int GetSourceType() const { return m_sourceType; }
    const char* GetInitialSource() const { return m_initialSource.GetString(); }
    void SetInitialSource(const char* text) { m_initialSource.Set(text); }
    // Sets the current source without loading it (the element's own source).
    void SetStartSource(const char* text, int type);
    void GetModelState(CModelState& state);
    void SetLoadEnabled(bool enabled);
    bool IsLoadEnabled() const { return m_loadEnabled; }
    // Null-safe string forms for the published objects.
    const char* GetFileSourceObject() const;
    const char* GetMarkupSourceObject() const;
    void SetFileSourceObject(const char* text) { SetSource(text, kSourceFile, nullptr); }
    void SetMarkupSourceObject(const char* text) { SetSource(text, kSourceMarkup, nullptr); }
    double GetLoadEnabledValue() const { return m_loadEnabled ? 1.0 : 0.0; }
    void SetLoadEnabledValue(double value) { SetLoadEnabled(value != 0.0); }
    double GetLoadedValue() const { return IsOpen() ? 1.0 : 0.0; }
    void SetFallbackToDefault(bool fallback) { m_fallback = fallback; }
    // The element that shows the sub-skin, as its refusals name it.
    void SetElementName(std::string name) { m_elementName = std::move(name); }
    void SetRootPath(const char* path);
    void InheritActionTypes(const CSkinModelFactory& factory);
    Core::IEventProvider& GetSourceChangedEvents() { return m_sourceChangedEvents; }
    Core::IEventProvider& GetMarkupChangedEvents() { return m_markupChangedEvents; }

    // The declaration pass alone, logging into `log`.
    bool PreParseSource(const char* text, int type, Core::IMessageLog* log);
    // The post-open command of the element.
    bool InitialLoad();
    // While set, the sub-skin loads as part of its host's load: its errors
    // and warnings go into the host's log, whose report (shown and written)
    // carries them, instead of a report of its own shown to the user; its own
    // log file is still written.
    void SetHostLoadLog(Core::IMessageLog* log) { m_hostLoadLog = log; }
    bool IsLoaded() const { return m_loaded; }

    CGUISkinData& GetSkinData() { return m_skinData; }
    CoreUtilities::CMemMessageLog& GetLog() { return m_log; }
    const std::vector<std::string>& GetHostFiles() const { return m_hostFiles; }
    size_t GetDepth() const { return m_depth; }
    const std::shared_ptr<CSubSkinLoadBudget>& GetLoadBudget() const { return m_budget; }
    const CElementContext& GetCapturedContext() const { return m_context; }
    size_t GetPendingRequestCount() const { return m_pending.size(); }
    bool HasHeldRequest() const { return m_held != nullptr; }

private:
    struct SLoadRequest;
    class CRequestCommand;
    // A source asked for while the sub-skin loads, applied after the load.
    struct SDeferredSource
    {
        std::string text;
        int type = kSourceFile;
        std::unique_ptr<CModelState> state;
        std::uint64_t asked = 0;
    };

    // Replaces whatever the sub-skin shows by its current source, then by
    // each source asked for during the previous load, up to
    // kMaxChainedLoads loads.
    // A state comes with the order it was asked in (0 for none): however
    // the requests were put off, the last asked for is the one loaded.
    bool LoadNow(const CModelState* state, std::uint64_t asked);
    // Keeps a load asked for while loading is held back for the enabling.
    void HoldBack(const CModelState* state, std::uint64_t asked);
    bool LoadCurrentSource(const CModelState* state);
    void Defer(const char* text, int type, const CModelState* state, std::uint64_t asked);
    void ReportCutChain(const SDeferredSource& dropped);
    void StoreSource(const char* text, int type);
    void NotifySourceChanged(bool sameType, int type);
    bool LoadSource(const char* text, int type, const CModelState* state, bool& found);
    void Unload();
    // The parser and the loader of one pass, set up with the widget's parser
    // context, base directory, action types and captured context.
    void PrepareParser(CSkinParser& parser);
    void PrepareFactory(CSkinUIFactory& factory);
    // An error in `log` when the file is one of the host skins' or the
    // nesting is too deep.
    bool IsNestingRefused(const char* text, int type, Core::IMessageLog* log) const;
    // Whether the file source `text` names the same file as `other`.
    static bool SameFile(const char* text, const char* other);
    // False, with the budget's warning reported by the outermost sub-skin,
    // once the skin load has made its sub-skin loads.
    bool TakeLoad(const char* text, int type);
    void ReportBudgetWarning();
    std::string ShownName() const;
    // One warning through the sub-skin's own report.
    void ReportWarning(const std::string& line);
    std::string ResolveFile(const char* text, const char* baseDirectory) const;
    bool ImportHostObjects();
    void ReportMessages(const char* shownName, const char* writtenName);
    void Post(std::unique_ptr<SLoadRequest> request, const CModelState* stateForFallback);
    void RunRequest(SLoadRequest* request);
    void ReplaceContent(Graphics::I2DGraphics* graphics);
    void OnHostEnabledChanged();

    Core::CCharString m_initialSource;
    Core::CCharString m_fileSource;
    Core::CCharString m_markupSource;
    int m_sourceType = kSourceFile;
    bool m_loadEnabled = true;
    bool m_fallback = false;
    std::unique_ptr<Graphics::I2DGraphics> m_content;
    GraphicsWrapper m_graphics;
    CSkinWidgetMouseTarget m_mouseTarget;
    ISkinUI* m_host;
    GUI::IResourcesManager* m_resources;
    CElementContext m_context;
    std::unique_ptr<CSkinParserContext> m_parserContext;
    CoreUtilities::CMemMessageLog m_log;
    CGUISkinData m_skinData;
    Core::TCommandListener<Core::TCommand<CGUISubSkinLightWidget>> m_enableCommand{
        &CGUISubSkinLightWidget::OnHostEnabledChanged, this};
    Core::CCharString m_author;
    Core::CCharString m_comment;
    Core::CCharString m_name;
    Core::CCharString m_languageVersion;
    Core::CCharString m_engineVersion;
    bool m_showInfo = false;
    bool m_showWarnings = true;
    bool m_showMessages = true;
    Core::CCharString m_logFilePath;
    Core::IMessageLog* m_hostLoadLog = nullptr;
    Core::CEventProvider m_sourceChangedEvents;
    Core::CEventProvider m_markupChangedEvents;
    Core::CEventProvider m_windowOpacityEvents;
    bool m_loaded = false;
    bool m_alive = true;
    System::CFilePath m_rootPath;
    std::list<std::unique_ptr<SLoadRequest>> m_pending;
    std::unique_ptr<SLoadRequest> m_held;
    bool m_loading = false;
    std::unique_ptr<SDeferredSource> m_deferred;
    // A load waiting for its tree's teardown to end, and the state it takes.
    bool m_waitingForTeardown = false;
    std::unique_ptr<CModelState> m_afterTeardown;
    std::uint64_t m_afterTeardownAsked = 0;
    std::uint64_t m_lastAsked = 0;
    CActionFactoryMap m_actionTypes;
    std::vector<std::string> m_hostFiles;
    size_t m_depth;
    std::shared_ptr<CSubSkinLoadBudget> m_budget;
    std::string m_elementName;
};

} // namespace Orrin::AppEngine
