// Native controls bound to a parameter: a check box (checked above the
// middle position) and a pop-up list of the parameter's positions, each item
// the text of the value at that position. Every change the user makes is
// one edit gesture; filling and updating from the parameter write nothing.
#pragma once

#include "core/command.h"
#include "core/events/notify.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_text_viewer.h"
#include "gui/button_events_handler.h"
#include "gui/drop_down_list_events_handler.h"
#include "gui/macos/check_box_base.h"
#include "gui/macos/drop_down_list_widget_base.h"

namespace Orrin::DataModel::GUIWidgets {

class CGUISysParamCheckBox : public GUI::Widgets::CCheckBoxBase
{
public:
    explicit CGUISysParamCheckBox(ICaptureParam* param = nullptr);
    ~CGUISysParamCheckBox() override;

    bool DoCreate(GUI::IWidget* parent) override;
    GUI::IButtonEventsHandler* GetButtonEventsHandler() override { return &m_handler; }
    Controls::CParamControl& GetControl() { return m_control; }
    // The native state follows the parameter: checked above 0.5.
    void Update();
    // The title beside the box; kept until the native control exists.
    void SetTitle(const char* title);

private:
    class CGUISysParamCheckBoxEventsHandler : public GUI::IButtonEventsHandler
    {
    public:
        explicit CGUISysParamCheckBoxEventsHandler(CGUISysParamCheckBox& box) : m_box(box) {}
        void OnClicked() override;

    private:
        CGUISysParamCheckBox& m_box;
    };

    Controls::CParamControl m_control;
    Core::CCharString m_title;
    CGUISysParamCheckBoxEventsHandler m_handler{*this};
    Core::TCommandListener<Core::TCommand<CGUISysParamCheckBox>> m_update{&CGUISysParamCheckBox::Update, this};
};

class CGUISysParamDropDownList : public GUI::Widgets::CDropDownListWidgetBase
{
public:
    // Above this many positions the list stays empty: it would never finish
    // filling.
    static constexpr double kMaxItems = 65536;

    explicit CGUISysParamDropDownList(ICaptureParam* param = nullptr, bool autoFill = true);
    ~CGUISysParamDropDownList() override;

    bool DoCreate(GUI::IWidget* parent) override;
    ::IDropDownListEventsHandler* GetDropDownEventsHandler() override { return &m_handler; }
    Controls::CParamControl& GetControl() { return m_control; }
    Controls::CParamTextViewer& GetTextViewer() { return m_textViewer; }
    // Connects the control and the text viewer.
    void Connect(ICaptureParam& param);
    void FillItems();
    // Selects the item of the current position.
    void Update();

private:
    class CGUISysParamDropDownListEventsHandler : public ::IDropDownListEventsHandler
    {
    public:
        explicit CGUISysParamDropDownListEventsHandler(CGUISysParamDropDownList& list) : m_list(list) {}
        void OnBeginSelectionChange() override;
        void OnSelectionChanged(int index) override;
        void OnEndSelectionChange() override;

        bool enabled = true;

    private:
        CGUISysParamDropDownList& m_list;
    };

    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_textViewer;
    bool m_autoFill;
    CGUISysParamDropDownListEventsHandler m_handler{*this};
    Core::TCommandListener<Core::TCommand<CGUISysParamDropDownList>> m_fill{&CGUISysParamDropDownList::FillItems,
                                                                           this};
    Core::TCommandListener<Core::TCommand<CGUISysParamDropDownList>> m_formatFill{
        &CGUISysParamDropDownList::FillItems, this};
    Core::TCommandListener<Core::TCommand<CGUISysParamDropDownList>> m_update{&CGUISysParamDropDownList::Update,
                                                                             this};
};

} // namespace Orrin::DataModel::GUIWidgets
