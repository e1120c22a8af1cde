#include "skin_ui/gui_skin_widget.h"

#include <cmath>
#include <utility>

#include "core/refresh_time.h"
#include "core/runtime/dynamic_object.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/model_work.h"
#include "datamodel/wrappers/app_objects_dictionary.h"
#include "gui/layout/layout_cell.h"
#include "gui/native_window.h"
#include "gui/resources_manager.h"
#include "skin/collection_update_budget.h"
#include "skin/skin_loading_messages.h"

namespace Orrin::AppEngine {

namespace {

// The skin state's own format; readers ignore it.
constexpr int32_t kStateVersion = 2;

// The model queue's batches: one post per refresh.
constexpr unsigned kModelQueueRefreshTime = 50;

// Notifies the widget's state-changed events on the GUI thread.
class CNotifyCommand : public Core::ICommand
{
public:
    explicit CNotifyCommand(Core::CEventProvider& events) : m_events(events) {}
    void Execute() override { m_events.Notify(); }

private:
    Core::CEventProvider& m_events;
};

template <typename Interface>
void PublishMember(ISkinModel& model, const char* name, Interface* member)
{
    auto* object = new Runtime::CDynamicObject;
    object->AddMember(new Core::TOwnership<Interface>(member, false), Runtime::GetInterfaceGUID<Interface>());
    // A name still taken refuses (and deletes) the new object.
    model.GetAllObjects()->Add(name, object, true);
}

} // namespace

CGUISkinWidget::CGUISkinWidget()
    : CLightWidgetAdapter(&Get(), 0), m_resources(&GUI::GetResourcesManager()),
      m_modelTimerThread(&GetThreadInvoker(), false), m_refreshTimer(&GetTimerProvider(), false),
      m_modelQueue(&GetThreadInvoker(), nullptr, kModelQueueRefreshTime),
      m_skinData(&m_refreshTimer, &m_modelQueue, nullptr, nullptr, &m_log), m_parser(&m_log),
      m_factory(&m_log, &m_parser, this, &m_resources, nullptr),
      m_skinEventsTarget(*this, CLightWidgetAdapter::GetEventsHandler())
{
    // The skin's widgets post to the GUI thread directly; the model keeps
    // its own queue.
    m_skinData.SetThreadInvoker(&GetThreadInvoker());
    m_factory.GetElementsHandler().SetTopLevel(true);
    m_skinData.GetBeginCaptureEvent().AddListener(&m_changeCountReset);
    m_skinData.GetEndCaptureEvent().AddListener(&m_historyStep);
}

CGUISkinWidget::~CGUISkinWidget()
{
    m_skinData.GetBeginCaptureEvent().RemoveListener(&m_changeCountReset);
    m_skinData.GetEndCaptureEvent().RemoveListener(&m_historyStep);
    DataModel::WithdrawFromModelScopes(this);
    // An unload asked for by what the teardown below sets off (a gesture it
    // ends) is this one; nothing of this widget may wait to run later.
    m_unloading = true;
    StopAndClear();
    DataModel::WithdrawFromModelScopes(this);
    // The queue and the timer thread post themselves to the view's thread;
    // they go before the view does, so nothing they posted may run later.
    m_threadInvoker.CancelPending();
    Get().GetGraphicsWrapper().SetInnerGraphics(nullptr);
    m_background.Reset();
}

void CGUISkinWidget::StopAndClear()
{
    const DataModel::CModelTeardown teardown(ModelKey());
    ReleaseLayout();
    m_modelTimerThread.SetEnabled(false);
    m_refreshTimer.SetEnabled(false);
    m_modelQueue.Stop();
    m_modelQueue.Flush();
    DetachModelListeners();
    m_factory.GetElementsHandler().ForgetLastBuiltObjects();
    m_skinData.Clear();
    m_modelQueue.Flush();
}

void CGUISkinWidget::AttachModelListeners()
{
    ISkinModel& model = m_skinData.GetSkinModel();
    model.GetPersistentChangedEvent()->AddListener(&m_stateChangedRelay);
    // Opened while a state is applied: the apply's end puts it back.
    if (m_applyingStates == 0)
        model.GetNotifiedPersistentChangedEvent()->AddListener(&m_changeCountIncrement);
}

void CGUISkinWidget::DetachModelListeners()
{
    ISkinModel& model = m_skinData.GetSkinModel();
    model.GetPersistentChangedEvent()->RemoveListener(&m_stateChangedRelay);
    model.GetNotifiedPersistentChangedEvent()->RemoveListener(&m_changeCountIncrement);
}

void CGUISkinWidget::RelayStateChanged()
{
    if (m_nativeHandle == nil)
        return;
    if (GetThreadInvoker().IsInvokerThread())
        m_stateChangedEvents.Notify();
    else
        GetThreadInvoker().InvokeAsync(new CNotifyCommand(m_stateChangedEvents), true);
}

void CGUISkinWidget::PublishObjects()
{
    ISkinModel& model = m_skinData.GetSkinModel();
    PublishMember<Core::IRefreshTime>(model, "orrinUI.model_thread", &m_modelQueue);
    PublishMember<GUI::IWidget>(model, "orrinUI.widget", this);
}

bool CGUISkinWidget::LoadSkin(const char* source, bool isFile, double zoom)
{
    ReleaseLayout();
    // Asked for before, while the skin was in use, and no longer in use.
    if (m_unloadWaiting && !IsInUse())
        RunWaitingUnload();
    if (RefusedWhileUnloadWaits(isFile ? source : nullptr))
        return false;
    m_loading = true;
    const bool success = LoadSkinNow(source, isFile, zoom);
    m_loading = false;
    // Asked for by a listener while the skin loaded: it goes now.
    if (std::exchange(m_unloadWaiting, false)) {
        UnloadSkin();
        return false;
    }
    return success;
}

bool CGUISkinWidget::LoadSkinNow(const char* source, bool isFile, double zoom)
{
    m_loadedPath.Set(nullptr);
    m_loadedZoom = 0.0;
    PublishObjects();
    m_skinData.SetZoom(zoom);
    uint32_t errors = 0;
    const bool parsed = CCollectionUpdateBudget::RunLoad(m_log, [&] {
        const bool loaded =
            isFile ? m_factory.LoadFile(source, &m_savedState) : m_factory.LoadString(source, &m_savedState);
        // A failing item fails its collection, not the load.
        errors = m_log.GetCountOfType(Core::IMessageLog::kError);
        return loaded;
    });
    m_skinData.GetModel().Enable(true);

    ReportLoadMessages(isFile ? source : nullptr);

    m_resources.ReleaseResources(false);
    m_parser.Reset();
    m_factory.ResetContexts();

    const bool success = parsed && errors == 0;
    if (success) {
        m_loadedPath.Set(source);
        m_loadedZoom = zoom;
        if (GetNativeHandle() != nil)
            OpenSkin();
    } else {
        StopAndClear();
    }
    return success;
}

const ISkinModelExposure* CGUISkinWidget::PreParseSkinFile(const char* path)
{
    if (m_unloadWaiting && !IsInUse())
        RunWaitingUnload();
    if (RefusedWhileUnloadWaits(path))
        return nullptr;
    const bool parsed = m_factory.PreParseFile(path);
    const uint32_t errors = m_log.GetCountOfType(Core::IMessageLog::kError);
    if (parsed && errors == 0)
        // Half a load: its messages wait for the full pass, so that the load
        // is reported once, and never as a success before it has failed.
        return m_skinData.GetSkinModel().GetRequiredObjects();
    ReportLoadMessages(path);
    return nullptr;
}

bool CGUISkinWidget::RefusedWhileUnloadWaits(const char* path)
{
    // A load in use clears the skin first when it fails.
    if (!m_unloadWaiting && !m_unloading && !IsInUse())
        return false;
    // The skin before it is still there, half built.
    m_log.LogMessage(Core::IMessageLog::kError,
                     "The skin cannot be loaded while the skin it replaces is still loading, building an item or "
                     "closing.",
                     0);
    ReportLoadMessages(path);
    return true;
}

void CGUISkinWidget::ReportLoadMessages(const char* path)
{
    if (m_information.showMessages)
        ShowSkinLoadingMessages(m_log, GetOwningWindow(), m_information.showWarnings, m_information.showInfo, path);
    if (!m_information.logFilePath.IsEmpty())
        ReportSkinLoadingMessages(m_log, m_information.logFilePath.GetString(), m_information.showWarnings,
                                  m_information.showInfo, path);
    m_log.Clear();
}

void CGUISkinWidget::UnloadSkin()
{
    // Asked again by what the teardown under way sets off (a gesture it
    // ends): the skin is going already.
    if (m_unloading)
        return;
    // A listener of the skin's may ask while the skin loads, or while a
    // script, a collection's change, a preset, a sub-skin's load or unload or
    // a drawing runs: what called it would go on in freed memory. A load ends by doing what was asked for meanwhile;
    // otherwise the skin goes once the stack has unwound. A widget without a
    // skin has nothing in use.
    if (IsInUse()) {
        if (!std::exchange(m_unloadWaiting, true) && !m_loading) {
            // A widget not shown has no loop: then once the outermost model
            // code has returned.
            auto* command = new Core::TCommand<CGUISkinWidget>(&CGUISkinWidget::RunWaitingUnload, this);
            if (!GetThreadInvoker().InvokeAsync(command, true))
                DataModel::WhenModelIsFree(this, [this] { RunWaitingUnload(); });
        }
        return;
    }
    m_unloadWaiting = false;
    m_unloading = true;
    const DataModel::CModelTeardown teardown(ModelKey());
    CloseSkin();
    StopAndClear();
    m_loadedPath.Set(nullptr);
    m_loadedZoom = 0.0;
    m_unloading = false;
}

bool CGUISkinWidget::IsInUse()
{
    return m_loading || (!m_loadedPath.IsEmpty() && DataModel::IsModelBusy(ModelKey()));
}

const void* CGUISkinWidget::ModelKey()
{
    return m_skinData.GetSkinModel().GetThreadInvoker();
}

void CGUISkinWidget::RunWaitingUnload()
{
    if (std::exchange(m_unloadWaiting, false))
        UnloadSkin();
}

bool CGUISkinWidget::IsSkinLoaded(const char* path, double zoom) const
{
    return zoom == m_loadedZoom && m_loadedPath == path;
}

void CGUISkinWidget::OpenSkin()
{
    if (m_skinData.IsOpen())
        return;
    m_skinData.GetModel().Enable(true);
    CWidgetOpenList& openList = m_skinData.GetOpenList();
    openList.SetEnabled(true);
    openList.OpenAll();
    AttachModelListeners();
    m_modelQueue.Start();
    if (m_skinData.GetRefreshPriority() != 0)
        m_modelTimerThread.SetEnabled(true);
    m_refreshTimer.SetEnabled(true);
    m_modelQueue.Execute();
    m_skinData.SetOpen(true);
    HoldLayout();
}

void CGUISkinWidget::HoldLayout()
{
    if (!m_heldCells.empty())
        return;
    for (size_t i = 0; i < m_skinData.GetTopLevelCellCount(); ++i) {
        Layout::ILayoutCell* cell = m_skinData.GetTopLevelCell(i);
        cell->BeginLayoutChange();
        m_heldCells.push_back(cell);
    }
}

void CGUISkinWidget::ReleaseLayout()
{
    // Taken first: the pass may run what holds again.
    std::vector<Layout::ILayoutCell*> cells;
    cells.swap(m_heldCells);
    // The cells below first: what they kept goes up to the top cell, which
    // lays the skin out once.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        (*it)->EndLayoutChange();
}

void CGUISkinWidget::OnPaint(GUI::Private::COSXNativeDrawEvent& event)
{
    // What is drawn shows every change made before.
    ReleaseLayout();
    CLightWidgetAdapter::OnPaint(event);
}

void CGUISkinWidget::CloseSkin()
{
    ReleaseLayout();
    if (!m_skinData.IsOpen())
        return;
    CSkinModel& model = m_skinData.GetModel();
    // A view that is going still counts: its state is what a new one shows.
    if (m_nativeHandle != nil) {
        model.GetState(m_savedState, nullptr, false);
        m_savedState.SetPropertyValueFactory(model.GetPropertyValueFactory());
        m_resources.ReleaseResources(false);
    }
    m_modelTimerThread.SetEnabled(false);
    m_refreshTimer.SetEnabled(false);
    m_modelQueue.Execute();
    m_modelQueue.Stop();
    DetachModelListeners();
    CWidgetOpenList& openList = m_skinData.GetOpenList();
    openList.SetEnabled(false);
    openList.CloseAll();
    m_skinData.SetOpen(false);
    model.Enable(false);
    m_skinData.RunCloseActions();
}

void CGUISkinWidget::SetRefreshPriority(int priority)
{
    if (priority == m_skinData.GetRefreshPriority())
        return;
    m_skinData.SetRefreshPriority(priority);
    const bool threaded = priority == 1 || priority == 2;
    // Keeps the refresh timer's enabled state across the move.
    m_refreshTimer.SetTimerProvider(threaded ? static_cast<System::ITimerProvider*>(&m_modelTimerThread)
                                             : &GetTimerProvider());
    if (m_skinData.IsOpen())
        m_modelTimerThread.SetEnabled(priority != 0);
}

void CGUISkinWidget::SetBackgroundGraphics(Graphics::I2DGraphics* graphics)
{
    const Core::C2DSize size = GetSize();
    Get().GetGraphicsWrapper().SetInnerGraphics(graphics);
    m_background.Set(graphics, true);
    if (graphics != nullptr)
        graphics->SetSize(size);
}

void CGUISkinWidget::SetWindowOpacity(double opacity)
{
    // Scripts may hand anything.
    if (std::isnan(opacity))
        return;
    opacity = std::fmin(std::fmax(opacity, 0.0), 1.0);
    const double previous = m_windowOpacity;
    m_windowOpacity = opacity;
    id window = GetOwningWindow();
    if (window == nil)
        return;
    const float alpha = static_cast<float>(opacity * 220 + 35.5) * (1.0f / 255.0f);
    GUI::SetNativeWindowAlpha(window, alpha);
    if (opacity != previous)
        m_windowOpacityEvents.Notify();
}

double CGUISkinWidget::GetWindowOpacity() const
{
    id window = GetOwningWindow();
    if (window != nil && GUI::IsNativeWindowOpaque(window))
        return 1.0;
    return m_windowOpacity;
}

void CGUISkinWidget::SetRightClickCommand(Core::ICommand* command, bool owned)
{
    Get().GetSkinMouseTarget().SetRightClickCommand(command, owned);
}

void CGUISkinWidget::SetRightClickAction(DataModel::Objects::IConstAction* action)
{
    SetRightClickCommand(action, false);
}

Core::ICommand* CGUISkinWidget::GetRightClickCommand() const
{
    return const_cast<CInternalSkinLightWidget&>(Get()).GetSkinMouseTarget().GetRightClickCommand();
}

void CGUISkinWidget::SetFallbackRightClickCommand(Core::ICommand* command, bool owned)
{
    Get().GetSkinMouseTarget().SetFallbackRightClickCommand(command, owned);
}

bool CGUISkinWidget::Serialize(Serialization::IWriteDataStream& stream) const
{
    // Only a cached copy changes: the model's current values.
    auto& self = const_cast<CGUISkinWidget&>(*this);
    if (m_nativeHandle != nil)
        self.m_skinData.GetModel().GetState(self.m_savedState, stream.GetContext(), false);
    stream.WriteInt32("version", kStateVersion);
    stream.WriteObject("state", m_savedState);
    return true;
}

bool CGUISkinWidget::DeSerialize(const Serialization::IReadDataStream& stream)
{
    ReadState(stream, m_savedState);
    // Applied through a copy, so that binding to the model leaves the saved
    // state as it was read.
    const CModelState copy(m_savedState);
    ApplyState(copy);
    return true;
}

bool CGUISkinWidget::ReadState(const Serialization::IReadDataStream& stream, CModelState& state)
{
    // "version" is not read: only "state" ever changed.
    const bool partial = stream.IsPartialData();
    // A partial stream changes only the values it holds.
    if (partial && m_nativeHandle != nil)
        m_skinData.GetModel().GetState(state, stream.GetContext(), true);
    if (!stream.ReadObject("state", state) && !partial)
        state.Clear();
    return true;
}

void CGUISkinWidget::ApplyState(const CModelState& state)
{
    // Restored values are not edits: they neither count nor mark the skin
    // modified.
    // A state applied from inside another's apply (a listener of a value it
    // sets): the outermost takes the listener off and puts it back, once.
    ISkinModel& model = m_skinData.GetSkinModel();
    if (m_applyingStates++ == 0)
        model.GetNotifiedPersistentChangedEvent()->RemoveListener(&m_changeCountIncrement);
    {
        const DataModel::CModelWork work(ModelKey());
        m_skinData.GetModel().SetState(state);
    }
    // Only an open skin listens.
    if (--m_applyingStates == 0 && m_skinData.IsOpen()) {
        model.GetNotifiedPersistentChangedEvent()->RemoveListener(&m_changeCountIncrement);
        model.GetNotifiedPersistentChangedEvent()->AddListener(&m_changeCountIncrement);
    }
}

void CGUISkinWidget::SetPropertyValueFactory(DataModel::Objects::ICustomPropertyInitFactory* factory)
{
    m_skinData.GetModel().SetPropertyValueFactory(factory);
    m_savedState.SetPropertyValueFactory(factory);
}

void CGUISkinWidget::OnHistoryStep()
{
    if (m_changeCount.load(std::memory_order_seq_cst) == 0 || m_historyManager == nullptr ||
        m_historyManager->IsRestoring())
        return;
    m_historyStepEvents.Notify();
    m_historyManager->TakeSnapshot();
}

bool CGUISkinWidget::CSkinEventsTarget::OnCreate(const GUI::IWindowCreateEvent& event)
{
    m_widget.m_windowOpacity = 1.0;
    const bool created = CWidgetEventsTarget::OnCreate(event);
    if (created) {
        m_widget.SetAutoFocus(false);
        m_widget.OpenSkin();
    }
    return created;
}

void CGUISkinWidget::OnNativeDestroy(GUI::Private::COSXNativeEvent& event)
{
    // A collection's count posted from a drawing would lay the skin out into
    // the view being freed; as a teardown of this tree it is made once the
    // view is gone, into no view.
    const DataModel::CModelTeardown teardown(ModelKey());
    CWidget::OnNativeDestroy(event);
}

void CGUISkinWidget::Destroy()
{
    const DataModel::CModelTeardown teardown(ModelKey());
    CWidget::Destroy();
}

void CGUISkinWidget::CSkinEventsTarget::OnDestroy(const GUI::IEvent& event)
{
    m_widget.CloseSkin();
    CWidgetEventsTarget::OnDestroy(event);
}

void CGUISkinWidget::CSkinEventsTarget::OnWindowChanged(const GUI::IEvent& event)
{
    CWidgetEventsTarget::OnWindowChanged(event);
    if (m_widget.GetOwningWindow() == nil)
        return;
    m_widget.SetWindowOpacity(m_widget.m_windowOpacity);
    m_widget.m_skinData.GetOpenList().OpenAll();
}

} // namespace Orrin::AppEngine
