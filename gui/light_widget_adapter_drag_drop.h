// The drag source and drop target that a light widget adapter presents to
// the platform for the light widgets of its tree: each finds the light source
// or target under the mouse and passes the calls on, with events translated
// into that widget's coordinates. Both forget a widget that leaves the tree.
#pragma once

#include <cstdint>
#include <map>

#include "core/text/char_string.h"
#include "gui/light_widget.h"

namespace Orrin::GUI {

class CLightWidgetAdapterDragSource : public IDragDropSource
{
public:
    explicit CLightWidgetAdapterDragSource(ILightWidget* root) : m_root(root) {}

    bool CanStartDrag(const Core::C2DPoint& point) override;
    // Remembers the light source under the point for the drag; 0 without one.
    int32_t OnDragStart(const Core::C2DPoint& point, const IMouseEvent& event) override;
    Core::C2DPoint GetDragImagePosition() override;
    CTypeNamesIterator* GetDataTypes() override;
    bool SaveDataForType(System::IClipboard& clipboard, const char* type) override;
    Graphics::I2DGraphics* GetDragImage() override;
    bool HasDataForType(const char* type) override;
    int32_t SetDragOperation(int32_t operation) override;
    void OnDragEnd(int32_t operation) override;

    void ForgetWidget(ILightWidget* widget);
    ILightWidget* GetWidget() const { return m_widget; }

private:
    IDragDropSource* m_source = nullptr;
    ILightWidget* m_widget = nullptr;
    ILightWidget* m_root;
};

class CLightWidgetAdapterDropTarget : public IDragDropTarget
{
public:
    explicit CLightWidgetAdapterDropTarget(ILightWidget* root) : m_root(root) {}

    bool CanAcceptDrop(const Core::C2DPoint& point) override;
    // The registered types.
    CTypeNamesIterator* GetDataTypes() override;
    int32_t OnDragEnter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    int32_t OnDragOver(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    void OnDragLeave() override;
    int32_t PrepareDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;
    int32_t OnDrop(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed) override;

    // Counts the type up or down; a type whose count reaches 0 goes.
    void RegisterType(const char* type, bool registered);
    int GetTypeCount(const char* type) const;
    bool HasTypes() const { return !m_types.empty(); }

    // Drops the current target and the cache when they belong to the widget.
    void ForgetWidget(ILightWidget* widget);
    ILightWidget* GetCurrentWidget() const { return m_currentWidget; }

private:
    struct SFound
    {
        ILightWidget* widget = nullptr;
        IDragDropTarget* target = nullptr;
    };
    SFound Find(const Core::C2DPoint& point);
    // Makes the target under the event current when it differs, with leave
    // and enter; answers whether it switched and the enter's answer.
    bool Switch(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed, int32_t& entered);
    int32_t Enter(System::IClipboard& clipboard, const IMouseEvent& event, int32_t allowed);
    void Clear();

    std::map<Core::CCharString, int32_t> m_types;
    ILightWidget* m_root;
    IDragDropTarget* m_currentTarget = nullptr;
    ILightWidget* m_currentWidget = nullptr;
    bool m_inDrag = false;
    SFound m_cached;
    Core::C2DPoint m_cachedPoint;
};

} // namespace Orrin::GUI
