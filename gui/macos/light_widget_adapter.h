// The native widget that hosts one tree of light widgets: its view takes the
// size and enabled state of the root light widget, draws the root's recursive
// graphics, and turns the view's mouse, keyboard and drag and drop events
// into calls on the light widget under the mouse, the captured one or the
// focused one, translated into that widget's coordinates. Its input manager
// keeps keyboard focus and mouse capture for the whole tree; a widget that
// leaves the tree is forgotten by it, so none of them dangles.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/command.h"
#include "core/ownership.h"
#include "gui/input_manager.h"
#include "gui/light_widget.h"
#include "gui/light_widget_adapter_drag_drop.h"
#include "gui/macos/widget.h"
#include "gui/widget_events_target.h"

namespace Orrin::GUI {

class CLightWidgetAdapter : public CWidget
{
public:
    class CMouseTarget;

    class CInputManager : public IInputManager
    {
    public:
        CInputManager(CLightWidgetAdapter& adapter, ILightWidget* root, CMouseTarget& mouseTarget);
        ~CInputManager() override;
        CInputManager(const CInputManager&) = delete;
        CInputManager& operator=(const CInputManager&) = delete;

        ILightWidget* SetFocus(ILightWidget* widget) override;
        ILightWidget* GetFocus() const override { return m_focus; }
        void UpdateAutoFocus() override;
        ILightWidget* SetCapture(ILightWidget* widget) override;
        ILightWidget* GetCapture() const override { return m_capture; }
        bool IsCaptured(const ILightWidget* widget) const override { return widget && widget == m_capture; }
        void SetDragSourceRegistered(bool registered) override;
        void SetDropTypeRegistered(const char* type, bool registered) override;
        void ForgetWidget(ILightWidget* widget) override;

        // Drops the focus without asking the view, telling the widget.
        void DropFocus();
        // While the view itself gives up focus, the light focus changes
        // without asking the view again.
        void SetViewFocusChanging(bool changing) { m_viewFocusChanging = changing; }
        CLightWidgetAdapterDragSource* GetDragSource() const { return m_dragSource.get(); }
        CLightWidgetAdapterDropTarget* GetDropTarget() const { return m_dropTarget.get(); }

        // A widget being routed to, nulled when it leaves the tree meanwhile
        // (a handler may remove or delete widgets).
        class CWatch
        {
        public:
            CWatch(CInputManager& manager, ILightWidget* widget);
            ~CWatch();
            CWatch(const CWatch&) = delete;
            CWatch& operator=(const CWatch&) = delete;
            ILightWidget* Get() const { return m_widget; }

        private:
            friend class CInputManager;
            CInputManager& m_manager;
            ILightWidget* m_widget;
        };

    private:
        ILightWidget* m_focus = nullptr;
        ILightWidget* m_capture = nullptr;
        CLightWidgetAdapter& m_adapter;
        ILightWidget* m_root;
        CMouseTarget& m_mouseTarget;
        int32_t m_dragSourceCount = 0;
        int32_t m_dropTypeCount = 0;
        std::unique_ptr<CLightWidgetAdapterDragSource> m_dragSource;
        std::unique_ptr<CLightWidgetAdapterDropTarget> m_dropTarget;
        bool m_viewFocusChanging = false;
        std::vector<CWatch*> m_watches;
    };

    // What the view reports goes to the light widgets.
    class CMouseTarget : public IMouseTarget
    {
    public:
        CMouseTarget(CLightWidgetAdapter& adapter, ILightWidget* root, CInputManager& manager);

        void OnLeftButtonDown(const IMouseEvent& event) override;
        void OnLeftButtonUp(const IMouseEvent& event) override;
        void OnLeftClick(const IMouseEvent&) override {}
        bool OnLeftDoubleClick(const IMouseEvent& event) override;
        void OnRightButtonDown(const IMouseEvent& event) override;
        void OnRightButtonUp(const IMouseEvent& event) override;
        void OnRightClick(const IMouseEvent&) override {}
        void OnRightDoubleClick(const IMouseEvent& event) override;
        void OnMouseEnter(const IMouseEvent& event) override;
        void OnMouseMove(const IMouseEvent& event) override;
        void OnMouseOver(const IMouseEvent& event) override;
        void OnMouseLeave(const IMouseEvent& event) override;
        bool OnMouseDrag(const IMouseEvent& event) override;
        void OnMouseWheel(const IMouseWheelEvent& event) override;

        ILightWidget* GetHovered() const { return m_hovered; }
        void ForgetHovered() { m_hovered = nullptr; }

    private:
        void ButtonDown(const IMouseEvent& event, bool left);
        void ButtonUp(const IMouseEvent& event, bool left);

        CLightWidgetAdapter& m_adapter;
        ILightWidget* m_root;
        ILightWidget* m_hovered = nullptr;
        CInputManager& m_manager;
    };

    class CKeyboardTarget : public IKeyboardTarget
    {
    public:
        explicit CKeyboardTarget(CInputManager& manager) : m_manager(manager) {}

        void OnKeyDown(const IKeyEvent& event) override;
        void OnKeyUp(const IKeyEvent& event) override;
        void OnKeyChar(const IKeyEvent& event) override;
        bool WantsKey(const IKeyEvent& event) override;
        void OnFocusGained(const IEvent& event) override;
        // The view lost native focus: the light focus and capture go.
        void OnFocusLost(const IEvent& event) override;

    private:
        IKeyboardTarget* Focused() const;

        CInputManager& m_manager;
    };

    // The adapter hosts `root`, deleting it with itself when `ownership` is 1.
    CLightWidgetAdapter(ILightWidget* root, int ownership);
    ~CLightWidgetAdapter() override;

    virtual ILightWidget* GetRootLightWidget() const { return m_rootWidget; }
    CInputManager& GetInputManager() { return m_inputManager; }
    ILightWidget* GetHoveredLightWidget() const { return m_mouseTarget.GetHovered(); }

    // Drops focus and hover and removes every child of the root; dialogs call
    // it before they are destroyed.
    void ReleaseCapture();

    bool DoCreate(IWidget* parent) override { return CreateNSView(parent); }
    void SetMouseSensitive(bool sensitive) override;
    bool IsMouseSensitive() const override;
    bool AcceptsMouseAt(const Core::C2DPoint& point) override;
    void SetCursor(const ICursor* cursor) override;
    ICursor* GetCursor() const override;
    void ResetMouseButtons() override;
    Graphics::I2DGraphics* GetGraphics() override;
    IMouseTarget& GetMouseTarget() override { return m_mouseTarget; }
    IKeyboardTarget& GetKeyboardTarget() override { return m_keyboardTarget; }
    IWidgetEventsTarget& GetEventsHandler() override { return m_eventsTarget; }

private:
    // The adapter's notifications, passed on to the usual handler after.
    class CEventsTarget : public CWidgetEventsTarget
    {
    public:
        CEventsTarget(CLightWidgetAdapter& adapter, IWidgetEventsTarget& wrapped)
            : CWidgetEventsTarget(wrapped), m_adapter(adapter)
        {
        }
        void OnSize(const ISizeEvent& event) override;
        void OnEnable(const IEnableEvent& event) override;
        void OnDestroy(const IEvent& event) override;
        // The tree renders at the backing scale of the view's window.
        bool OnCreate(const IWindowCreateEvent& event) override;
        void OnWindowChanged(const IEvent& event) override;

    private:
        CLightWidgetAdapter& m_adapter;
    };

    void ApplyRenderingScale();
    void OnRootSizeChanged();
    void OnRootEnabledChanged();
    // Focus and hover go; the capture too.
    void DropFocusAndHover();

    Core::TOwnership<ILightWidget> m_root;
    ILightWidget* m_rootWidget;
    CEventsTarget m_eventsTarget;
    CInputManager m_inputManager;
    CMouseTarget m_mouseTarget;
    CKeyboardTarget m_keyboardTarget;
    Core::TCommandListener<Core::TCommand<CLightWidgetAdapter>> m_rootSizeListener{
        &CLightWidgetAdapter::OnRootSizeChanged, this};
    Core::TCommandListener<Core::TCommand<CLightWidgetAdapter>> m_rootEnabledListener{
        &CLightWidgetAdapter::OnRootEnabledChanged, this};
};

} // namespace Orrin::GUI
