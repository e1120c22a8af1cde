// Model strings shown as text by a text drawer: read-only, or editable
// through the string fine-edit panel, which a left click opens at the mouse
// (one panel per field); a right press resets the string to its default in
// one edit gesture. No native edit box of their own.
#pragma once

#include <memory>

#include "datamodel/values/string_control.h"
#include "datamodel/values/string_viewer.h"
#include "graphics/text_drawer.h"
#include "gui/light_widget.h"
#include "gui/mouse_target.h"
#include "widgets/gui_sys_fine_edit_dialogs.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUIStringViewer : public GUI::CLightWidget
{
public:
    // `transparent`: the drawer paints no background.
    CGUIStringViewer(IConstCaptureString* string, bool transparent, bool automaticSize);
    ~CGUIStringViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }
    Controls::CStringViewer& GetViewer() { return m_viewer; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }

private:
    Controls::CStringViewer m_viewer;
    Graphics::CTextDrawer m_drawer;
};

class CGUIStringEditableViewer : public GUI::CLightWidget
{
public:
    class CMouseEvents : public GUI::CMouseTarget
    {
    public:
        CMouseEvents(GUI::IMouseTarget* wrapped, CGUIStringEditableViewer& widget);
        // Deletes the open panel.
        ~CMouseEvents() override;

        void OnLeftClick(const GUI::IMouseEvent& event) override;
        bool OnLeftDoubleClick(const GUI::IMouseEvent& event) override;
        // Not forwarded.
        void OnRightButtonDown(const GUI::IMouseEvent& event) override;
        CGUISysStringFineEditDialog* GetDialog() const { return m_dialog.get(); }

    private:
        void OpenFineEditDialog(const GUI::IMouseEvent& event);

        CGUIStringEditableViewer& m_widget;
        std::unique_ptr<CGUISysStringFineEditDialog> m_dialog;
    };

    CGUIStringEditableViewer(ICaptureString* string, bool transparent, bool automaticSize);
    ~CGUIStringEditableViewer() override;

    Graphics::I2DGraphics* GetGraphics() override { return &m_drawer; }
    const Graphics::I2DGraphics* GetGraphics() const override { return &m_drawer; }
    GUI::IMouseTarget* GetMouseTarget() override { return &m_mouseEvents; }
    Controls::CStringControl& GetControl() { return m_control; }
    Graphics::CTextDrawer& GetDrawer() { return m_drawer; }
    CGUISysStringFineEditDialog* GetFineEditDialog() const { return m_mouseEvents.GetDialog(); }

private:
    static constexpr bool kOpenOnSingleClick = true;

    Controls::CStringControl m_control;
    Graphics::CTextDrawer m_drawer;
    CMouseEvents m_mouseEvents;
};

} // namespace Orrin::DataModel::GUIWidgets
