// The native widget that shows one skin. It loads a skin file or text into
// the skin data it owns, with everything the skin creates (model, widgets,
// timers, command queue, message log, saved state), publishes itself and its
// command queue to the skin's scripts, shows or writes the load messages, and
// opens the skin with its native view and closes it when the view goes.
//
// The skin's timers run on the GUI run loop or, with refresh priority 1 or
// 2, tick on a thread of the widget's own; the model's posted commands run in
// order through one queue. Both reach the GUI thread through the adapter's
// own thread invoker, which drops what is pending when the view and the
// widget go, so none of them outlives the widget.
//
// The saved state outlives every unload and failed load: each load restores
// it, and it is what the host's project stores. The change count counts
// changes of counted persistent values since the skin's last edit gesture
// began; a gesture that ends with a nonzero count asks the history manager
// for an undo snapshot.
//
// GUI thread only, except the listeners of the model's change events and
// GetRefreshCount.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/files/mem_message_log.h"
#include "core/ownership.h"
#include "core/serialization/data_stream.h"
#include "core/serialization/history_manager.h"
#include "core/system/thread_invoker_serializer.h"
#include "core/system/threaded_timer.h"
#include "core/system/timer_serializer.h"
#include "core/text/char_string.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/resources_manager_proxy.h"
#include "skin/model_state.h"
#include "skin/skin_parser.h"
#include "skin_ui/gui_skin_data.h"
#include "skin_ui/internal_skin_light_widget.h"
#include "skin_ui/skin_ui_factory.h"
#include "skin_ui/skin_widget.h"

namespace Orrin::AppEngine {

class CGUISkinWidget : public Core::THolder<CInternalSkinLightWidget, 0>,
                       public GUI::CLightWidgetAdapter,
                       public ISkinWidget,
                       public Serialization::ISerializable
{
public:
    struct SSkinInformation
    {
        Core::CCharString author;
        Core::CCharString name;
        Core::CCharString comment;
        Core::CCharString languageVersion;
        Core::CCharString engineVersion;
        bool showWarnings = true;
        bool showInfo = false;
        bool showMessages = true;
        Core::CCharString logFilePath;
    };

    CGUISkinWidget();
    CGUISkinWidget(const CGUISkinWidget&) = delete;
    CGUISkinWidget& operator=(const CGUISkinWidget&) = delete;
    // Never from a listener that this widget's own load, script, item change,
    // state, drawing or unload reached: the code that called it would go on in
    // freed memory. There the host unloads (which waits until that code has
    // returned) and deletes the widget afterwards. Any other widget may be
    // deleted from anywhere.
    ~CGUISkinWidget() override;
    void Destroy() override;

    // ISkinWidget
    GUI::IWidget* GetWidget() override { return this; }
    GUI::ILightWidget* GetRootLightWidget() override { return &Get(); }
    void SetAuthor(const char* text) override { m_information.author.Set(text); }
    void SetComment(const char* text) override { m_information.comment.Set(text); }
    void SetName(const char* text) override { m_information.name.Set(text); }
    void SetLanguageVersion(const char* text) override { m_information.languageVersion.Set(text); }
    void SetEngineVersion(const char* text) override { m_information.engineVersion.Set(text); }
    void SetShowInfo(bool show) override { m_information.showInfo = show; }
    void SetShowWarnings(bool show) override { m_information.showWarnings = show; }
    void SetShowMessages(bool show) override { m_information.showMessages = show; }
    void SetLogFilePath(const char* path) override { m_information.logFilePath.Set(path); }
    ISkinUI& GetSkinUI() override { return m_skinData; }
    const ISkinUI& GetSkinUIConst() const override { return m_skinData; }
    // 1 and 2 tick the skin's timers on the widget's timer thread, anything
    // else on the GUI run loop; a running refresh timer keeps running.
    void SetRefreshPriority(int priority) override;
    bool IsOpen() const override { return m_skinData.IsOpen(); }
    Core::IEventProvider& GetOpenEvents() override { return m_skinData.GetOpenEvents(); }
    void SetBackgroundGraphics(Graphics::I2DGraphics* graphics) override;
    // Clamped to 0..1; NaN is ignored. The window never becomes fully
    // transparent: its alpha runs from 35.5 to 255.5 over 255.
    void SetWindowOpacity(double opacity) override;
    double GetWindowOpacity() const override;
    Core::IEventProvider& GetWindowOpacityEvents() override { return m_windowOpacityEvents; }
    void SetRightClickCommand(Core::ICommand* command, bool owned) override;
    void SetRightClickAction(DataModel::Objects::IConstAction* action) override;
    Core::ICommand* GetRightClickCommand() const override;

    // The command a right click runs when the skin names none.
    void SetFallbackRightClickCommand(Core::ICommand* command, bool owned);

    const char* GetAuthor() const { return m_information.author.GetString(); }
    const char* GetComment() const { return m_information.comment.GetString(); }
    const char* GetName() const { return m_information.name.GetString(); }
    const char* GetLanguageVersion() const { return m_information.languageVersion.GetString(); }
    const char* GetEngineVersion() const { return m_information.engineVersion.GetString(); }
    const SSkinInformation& GetSkinInformation() const { return m_information; }

    // Callers unload first. False when a pass failed or an error was logged;
    // the skin data is then cleared. False too when a listener unloaded the
    // skin during the load, which goes at its end.
    bool LoadSkinFile(const char* path, double zoom) { return LoadSkin(path, true, zoom); }
    bool LoadSkin(const char* source, bool isFile, double zoom);
    // The skin's required objects, or null when the pass failed or logged an
    // error (its messages are then reported); the next LoadSkinFile runs only
    // the full pass and reports the messages of both.
    const ISkinModelExposure* PreParseSkinFile(const char* path);
    // Closes and clears the skin; the saved state stays.
    void UnloadSkin();
    bool IsSkinLoaded(const char* path, double zoom) const;
    void SetBackingScaleFactor(double factor) { m_skinData.SetBackingScaleFactor(factor); }
    // The native view inside a view of the host.
    bool CreateInNativeView(id parentView) { return CreateNSViewIn(parentView); }
    bool CreateInParent(GUI::IWidget* parent) { return Create(parent); }

    GUI::IWidgetEventsTarget& GetEventsHandler() override { return m_skinEventsTarget; }

    CGUISkinData& GetSkinData() { return m_skinData; }
    CSkinUIFactory& GetFactory() { return m_factory; }
    CSkinParser& GetParser() { return m_parser; }
    CModelState& GetSavedState() { return m_savedState; }
    CoreUtilities::CMemMessageLog& GetLog() { return m_log; }
    System::CThreadInvokerSerializer& GetModelCommandQueue() { return m_modelQueue; }
    System::CThreadedTimer& GetModelTimerThread() { return m_modelTimerThread; }
    System::CTimerSerializer& GetRefreshTimer() { return m_refreshTimer; }
    // Any thread: a relaxed load, as the count is only a hint of change.
    int32_t GetRefreshCount() const { return m_changeCount.load(std::memory_order_relaxed); }
    // Counts one change, as a counted persistent value does. Any thread.
    void CountChange() { IncrementChangeCount(); }
    // Notified on the GUI thread after persistent values changed.
    Core::IEventProvider& GetStateChangedEvents() { return m_stateChangedEvents; }

    // The skin state: "version" and the saved state as "state". Always true.
    bool Serialize(Serialization::IWriteDataStream& stream) const override;
    // Reads into the saved state and applies it. A stream without "state"
    // empties the saved state, unless the stream is partial. Always true.
    bool DeSerialize(const Serialization::IReadDataStream& stream) override;
    // Reads as DeSerialize does, into the caller's state; neither the saved
    // state nor the model changes.
    bool ReadState(const Serialization::IReadDataStream& stream, CModelState& state);
    // Applies the caller's state to the model without counting it as a
    // change; the saved state stays.
    void ApplyState(const CModelState& state);

    // Not owned; null takes no snapshots.
    void SetHistoryManager(Serialization::IHistoryManager* manager) { m_historyManager = manager; }
    Serialization::IHistoryManager* GetHistoryManager() const { return m_historyManager; }
    // Notified just before each snapshot the widget asks for.
    Core::IEventProvider& GetHistoryStepEvents() { return m_historyStepEvents; }
    // The custom-property value provider of the model and of the saved state.
    void SetPropertyValueFactory(DataModel::Objects::ICustomPropertyInitFactory* factory);

private:
    // The adapter's notifications, with the skin opened and closed around them.
    class CSkinEventsTarget : public GUI::CWidgetEventsTarget
    {
    public:
        CSkinEventsTarget(CGUISkinWidget& widget, GUI::IWidgetEventsTarget& wrapped)
            : CWidgetEventsTarget(wrapped), m_widget(widget)
        {
        }
        bool OnCreate(const GUI::IWindowCreateEvent& event) override;
        void OnDestroy(const GUI::IEvent& event) override;
        void OnWindowChanged(const GUI::IEvent& event) override;

    private:
        CGUISkinWidget& m_widget;
    };

    using CListener = Core::TCommandListener<Core::TCommand<CGUISkinWidget>>;

    bool LoadSkinNow(const char* source, bool isFile, double zoom);
    // The unload asked for while the skin was in use, unless a load or an
    // unload came first.
    void RunWaitingUnload();
    // The skin loads, or model code of its own (a script, a collection's
    // change, a state applied), a teardown in its tree (a sub-skin's) or a
    // drawing runs on this thread.
    bool IsInUse();
    // The key this widget's tree (its skin and sub-skins) goes by in model
    // work and teardowns: the model's queue, which the sub-skins share.
    const void* ModelKey();
    void OpenSkin();
    void CloseSkin();
    // From the skin's opening until its first drawing (or its closing), the
    // skin's layout waits: the changes made meanwhile (a script's or the
    // host's bursts) are laid out once.
    void HoldLayout();
    void ReleaseLayout();
    void OnPaint(GUI::Private::COSXNativeDrawEvent& event) override;
    // The view's dealloc, or its destruction: what its queue still held runs
    // there, and what that changes in the skin waits until the view has gone.
    void OnNativeDestroy(GUI::Private::COSXNativeEvent& event) override;
    const void* GetDrawnModelKey() override { return ModelKey(); }
    // Timers off, the queue emptied unrun, the model's listeners off, the
    // skin data cleared.
    void StopAndClear();
    // Shows and writes out the load's messages, then forgets them.
    void ReportLoadMessages(const char* path);
    // A load asked for while the unload before it waits is refused, with a
    // message.
    bool RefusedWhileUnloadWaits(const char* path);
    void AttachModelListeners();
    void DetachModelListeners();
    void PublishObjects();
    void RelayStateChanged();
    void IncrementChangeCount() { m_changeCount.fetch_add(1, std::memory_order_seq_cst); }
    void ResetChangeCount() { m_changeCount.exchange(0, std::memory_order_seq_cst); }
    void OnHistoryStep();

    GUI::CResourcesManagerProxy m_resources;
    CoreUtilities::CMemMessageLog m_log;
    CListener m_stateChangedRelay{&CGUISkinWidget::RelayStateChanged, this};
    CListener m_changeCountIncrement{&CGUISkinWidget::IncrementChangeCount, this};
    CListener m_changeCountReset{&CGUISkinWidget::ResetChangeCount, this};
    CListener m_historyStep{&CGUISkinWidget::OnHistoryStep, this};
    std::atomic<int32_t> m_changeCount{0};
    SSkinInformation m_information;
    Core::CEventProvider m_stateChangedEvents;
    Serialization::IHistoryManager* m_historyManager = nullptr;
    Core::CEventProvider m_historyStepEvents;
    Core::CEventProvider m_windowOpacityEvents;
    System::CThreadedTimer m_modelTimerThread;
    System::CTimerSerializer m_refreshTimer;
    System::CThreadInvokerSerializer m_modelQueue;
    CGUISkinData m_skinData;
    CSkinParser m_parser;
    CSkinUIFactory m_factory;
    Core::CCharString m_loadedPath;
    double m_loadedZoom = 0.0;
    // Asked for while the skin loaded or an item was half built: the skin
    // goes once that is done.
    bool m_unloadWaiting = false;
    bool m_loading = false;
    bool m_unloading = false;
    int m_applyingStates = 0;
    double m_windowOpacity = 1.0;
    CModelState m_savedState;
    CSkinEventsTarget m_skinEventsTarget;
    // The cells HoldLayout holds, top first.
    std::vector<Layout::ILayoutCell*> m_heldCells;
    // The background the wrapper shows; owned here.
    Core::TOwnership<Graphics::I2DGraphics> m_background;
};

} // namespace Orrin::AppEngine
