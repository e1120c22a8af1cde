// What the MIDI set-up windows share: a titled utility panel built in code
// whose content is one table (a header row of labels over a row of
// controls) on a light-widget host filled with the control background
// colour. The edited values are wrapped as parameters in a private skin
// model; every control is bound to one of them by identifier, so an edit is
// written through at once and there is no OK or Cancel.
//
// Each native window gets fresh controls over the same wrapped values; its
// destruction deletes them and switches learning off. Any control beginning
// an edit opens a gesture on the given edit-gesture object and raises the
// change event; its end closes the gesture. Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "core/command.h"
#include "core/events/event_provider.h"
#include "core/events/notify.h"
#include "core/text/char_string.h"
#include "datamodel/objects/capture.h"
#include "datamodel/objects/capture_object.h"
#include "graphics/font.h"
#include "gui/macos/light_widget_adapter.h"
#include "gui/text_light_widget.h"
#include "gui/macos/widget.h"
#include "gui/macos/window.h"
#include "gui/widget_events_target.h"
#include "skin/skin_model.h"

namespace Orrin::Layout {
class CGroupLayoutCell;
class CTableLayoutCell;
} // namespace Orrin::Layout

namespace Orrin::Audio::Plugin {

class CSetupDialogBase : public GUI::CWindow, public GUI::CWidgetEventsTarget
{
public:
    ~CSetupDialogBase() override;
    CSetupDialogBase(const CSetupDialogBase&) = delete;
    CSetupDialogBase& operator=(const CSetupDialogBase&) = delete;

    // A titled, closable utility panel without miniaturize and zoom buttons.
    bool DoCreateForNativeParent(id parent) override { return CreateDialogPanel(parent); }
    GUI::IWidgetEventsTarget& GetEventsHandler() override { return *this; }
    // Builds the content; false when the window has no content view.
    bool OnCreate(const GUI::IWindowCreateEvent& event) override;
    void OnDestroy(const GUI::IEvent& event) override;

    // Raised whenever a control of the dialog begins an edit.
    Core::IEventProvider& GetChangedEvent() { return m_changedEvent; }
    AppEngine::CSkinModel& GetModel() { return *m_model; }
    GUI::CLightWidgetAdapter& GetLightWidgetHost() { return m_host; }
    Core::IEnable& GetLearner() { return *m_learner; }
    // The native controls of the current window, in row order.
    const std::vector<std::unique_ptr<GUI::CWidget>>& GetNativeControls() const { return m_nativeControls; }
    // Cells of the two rows of the last build.
    int GetHeaderCellCount() const { return m_headerCells; }
    int GetControlCellCount() const { return m_controlCells; }

    // Learning off, the controls' gestures let go, the mouse capture dropped,
    // the labels and range fields deleted; the native controls are deleted
    // once the current event has been handled (posted to the window's
    // invoker, or by the destructor).
    void ReleaseControls();

protected:
    // The building of one window's content, handed to the derived dialog
    // for its two rows.
    class CBuilder
    {
    public:
        CBuilder(CSetupDialogBase& dialog, Layout::CTableLayoutCell& table);
        ~CBuilder();
        CBuilder(const CBuilder&) = delete;
        CBuilder& operator=(const CBuilder&) = delete;

        // Starts the header row, then the control row.
        void StartRow();
        // Two labels, one over the other (the lower one may be null). The
        // upper label is bold and opaque.
        void AddHeader(const char* upper, const char* lower, bool lowerBold, bool lowerTransparent);
        void AddEmptyCell();
        void AddCheckBox(const char* id, const char* title, bool pushLike, int width, int height);
        void AddEditBox(const char* id, int width, int height);
        // Item i selects position i of the field.
        void AddDropDownList(const char* id, const char* const* items, int count, int width, int height);
        // A range field: a parameter text control.
        void AddRangeField(const char* id, const char* unit, int width, int height);

    private:
        GUI::LightWidgets::CTextLightWidget* MakeLabel(const char* text, bool bold, bool transparent);
        DataModel::ICaptureParam* Find(const char* id);
        void AddNative(std::unique_ptr<GUI::CWidget> control, Core::IConstCapture& capture, int width, int height);

        CSetupDialogBase& m_dialog;
        Layout::CTableLayoutCell& m_table;
        std::unique_ptr<Graphics::IFont> m_normalFont;
        std::unique_ptr<Graphics::IFont> m_boldFont;
        int m_rows = 0;
    };

    // `learner` is owned; it outlives the private model, whose "learn" field
    // refers to it.
    CSetupDialogBase(Core::ICapture& capture, Core::IEnable* learner);

    virtual void MakeTitle(Core::CCharString& title) = 0;
    virtual void AddHeaderRow(CBuilder& builder) = 0;
    virtual void AddControlRow(CBuilder& builder) = 0;
    // Registers a field with the private model, which owns it.
    void AddField(const char* id, DataModel::TICaptureObject<double, DataModel::Objects::IConstParamInfo>* field);

private:
    class CContentPane;

    // The control's gestures drive the dialog's.
    void Attach(Core::IConstCapture& capture);
    void DisconnectCaptureEvents();
    void DeleteRetiredControls();

    std::unique_ptr<Core::IEnable> m_learner;
    std::unique_ptr<AppEngine::CSkinModel> m_model;
    GUI::CLightWidgetAdapter m_host;
    std::unique_ptr<CContentPane> m_pane;
    Core::ICapture& m_capture;
    Core::TCommandListener<Core::TCommand<Core::ICapture>> m_beginCommand;
    Core::TCommandListener<Core::TCommand<Core::ICapture>> m_endCommand;
    Core::CEventProvider m_changedEvent;
    Core::TCommandListener<Core::TCommand<Core::CEventProvider>> m_notifyCommand;
    std::vector<std::unique_ptr<GUI::CWidget>> m_nativeControls;
    std::vector<std::unique_ptr<GUI::CWidget>> m_retiredControls;
    bool m_deletionPosted = false;
    std::vector<Core::IConstCapture*> m_attachedCaptures;
    Core::CCharString m_title;
    int m_headerCells = 0;
    int m_controlCells = 0;
    int m_cellCount = 0;
};

} // namespace Orrin::Audio::Plugin
