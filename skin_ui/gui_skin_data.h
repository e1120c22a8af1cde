// Everything one loaded skin owns apart from its widget: the skin model, the
// registers of what its elements built, the edit-gesture count of the whole
// skin, the open state and the open list, the zoom and the refresh priority.
// A skin data built inside another skin follows its parent's open state and
// closes with it.
//
// GUI thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/files/message_log.h"
#include "skin/skin_model.h"
#include "skin_ui/skin_ui.h"
#include "skin_ui/widget_open_list.h"

namespace Orrin::AppEngine {

class CGUISkinData : public ISkinUI
{
public:
    // A skin data with a parent takes the parent model's timer provider,
    // thread invoker and provider of custom-property values instead of the
    // ones given, and the parent's thread invoker. None is owned.
    CGUISkinData(System::ITimerProvider* timerProvider, System::IThreadInvoker* invoker, ISkinUI* parent,
                 DataModel::Objects::ICustomPropertyInitFactory* propertyValueFactory, Core::IMessageLog* log);
    CGUISkinData(const CGUISkinData&) = delete;
    CGUISkinData& operator=(const CGUISkinData&) = delete;
    ~CGUISkinData() override;

    // ICapture: counts the gestures of the whole skin; only 0 to 1 and 1 to 0
    // are notified.
    Core::IEventProvider& GetBeginCaptureEvent() const override { return m_beginCaptureEvents; }
    Core::IEventProvider& GetEndCaptureEvent() const override { return m_endCaptureEvents; }
    bool IsCapturing() const override { return m_captureCount > 0; }
    void BeginCapture() override;
    void EndCapture() override;

    void AddFontFile(const char* path) override;
    void AddCloseCommand(Core::ICommand* command) override;
    void AddNativeWidget(GUI::IWidget* widget) override;
    void AddLightWidget(GUI::ILightWidget* widget) override;
    void AddTopLevelCell(Layout::ILayoutCell* cell) override;
    void AddSharedObject(ISharedSkinObject* object) override;
    void AddDisconnectCommand(Core::ICommand* command) override;
    void AddCaptureObject(Core::IConstCapture* object) override;
    void RemoveCaptureObject(Core::IConstCapture* object) override;
    void ConnectBeginCapture(Core::IConstCapture* object) override;
    void ConnectEndCapture(Core::IConstCapture* object) override;
    ISkinWidgetOpenList* GetWidgetOpenList() override { return &m_openList; }
    void SetParentOpenList(ISkinWidgetOpenList* list) override;
    void AddCloseListener(Core::ICommand* command) override;
    void RemoveCloseListener(Core::ICommand* command) override;
    int GetRefreshPriority() const override { return m_refreshPriority; }
    void SetRefreshPriority(int priority) override { m_refreshPriority = priority; }
    double GetZoom() const override { return m_zoom; }
    double GetBackingScaleFactor() const override { return m_backingScaleFactor; }
    ISkinModel& GetSkinModel() override { return m_model; }
    const ISkinModel& GetSkinModelConst() const override { return m_model; }
    System::IThreadInvoker* GetThreadInvoker() override { return m_invoker; }
    void Disconnect() override;
    bool IsOpen() const override;
    Core::IEventProvider& GetOpenEvents() override { return m_openEvents; }
    void SetThreadInvoker(System::IThreadInvoker* invoker) override { m_invoker = invoker; }

    CSkinModel& GetModel() { return m_model; }
    CWidgetOpenList& GetOpenList() { return m_openList; }
    void SetZoom(double zoom) { m_zoom = zoom; }
    void SetBackingScaleFactor(double factor) { m_backingScaleFactor = factor; }
    // Sets the own open flag; notifies when IsOpen changed.
    void SetOpen(bool open);
    bool GetOwnOpenFlag() const { return m_open; }
    int GetCaptureCount() const { return m_captureCount; }
    size_t GetNativeWidgetCount() const { return m_nativeWidgets.size(); }
    GUI::IWidget* GetNativeWidget(size_t index) const { return m_nativeWidgets[index].get(); }
    size_t GetLightWidgetCount() const { return m_lightWidgets.size(); }
    size_t GetTopLevelCellCount() const { return m_topLevelCells.size(); }
    size_t GetCloseCommandCount() const { return m_closeCommands.size(); }
    Layout::ILayoutCell* GetTopLevelCell(size_t index) const { return m_topLevelCells[index].get(); }
    // Close commands, native widgets destroyed, close listeners.
    void RunCloseActions();
    // Empties everything a load built; the model is cleared too.
    void Clear();

private:
    using CListener = Core::TCommandListener<Core::TCommand<CGUISkinData>>;

    void OnCaptureBegin() { BeginCapture(); }
    void OnCaptureEnd() { EndCapture(); }
    void OnParentOpenChanged();
    // Runs `change`, then notifies the open events when IsOpen changed.
    template <typename Change>
    void ChangeOpenState(Change change);

    CSkinModel m_model;
    int m_refreshPriority = 0;
    double m_zoom = 1.0;
    double m_backingScaleFactor = 1.0;
    CListener m_parentOpenRelay{&CGUISkinData::OnParentOpenChanged, this};
    std::vector<std::unique_ptr<Core::ICommand>> m_closeCommands;
    std::vector<std::unique_ptr<GUI::IWidget>> m_nativeWidgets;
    std::vector<std::unique_ptr<GUI::ILightWidget>> m_lightWidgets;
    std::vector<std::unique_ptr<Layout::ILayoutCell>> m_topLevelCells;
    std::vector<ISharedSkinObject*> m_sharedObjects;
    std::vector<std::string> m_fontFiles;
    std::vector<Core::IConstCapture*> m_captureObjects;
    std::vector<Core::ICommand*> m_closeListeners;
    std::vector<std::unique_ptr<Core::ICommand>> m_disconnectCommands;
    System::IThreadInvoker* m_invoker = nullptr;
    CWidgetOpenList m_openList;
    ISkinWidgetOpenList* m_parentOpenList = nullptr;
    int m_captureCount = 0;
    mutable Core::CEventProvider m_beginCaptureEvents;
    mutable Core::CEventProvider m_endCaptureEvents;
    CListener m_captureBegin{&CGUISkinData::OnCaptureBegin, this};
    CListener m_captureEnd{&CGUISkinData::OnCaptureEnd, this};
    Core::TCommand<CGUISkinData> m_parentClosed{&CGUISkinData::RunCloseActions, this};
    ISkinUI* m_parent;
    bool m_open = false;
    Core::CEventProvider m_openEvents;
};

} // namespace Orrin::AppEngine
