// The action behind a parameter's menu button: running it opens a pop-up menu
// at the centre of its widget, one entry per position of the controlled
// parameter titled by that position's value text, the current position
// ticked, and sets the parameter to the chosen entry's position. The menu is
// one edit gesture of the control, opened before the menu shows and closed
// after the choice (or the dismissal, which changes nothing).
//
// A display configuration, once connected to another parameter info, gives
// the entries' texts (the positions stay the controlled parameter's). A
// parameter without positions gives no menu. A single position gives one
// entry at position 0; more than 4096 positions get 4096 entries spread
// evenly over the range.
//
// Main thread only; running blocks in the menu's modal tracking.
#pragma once

#include "core/command.h"
#include "core/events/enable.h"
#include "core/events/event_provider.h"
#include "datamodel/objects/action.h"
#include "datamodel/objects/capture_param.h"
#include "datamodel/values/param_control.h"
#include "datamodel/values/param_text_viewer.h"
#include "datamodel/values/param_viewer_config.h"

namespace Orrin::GUI {
class ILightWidget;
} // namespace Orrin::GUI

namespace Orrin::DataModel::GUIWidgets {

class CDropDownListButtonAction : public Core::CEnable, public virtual Objects::IConstAction
{
public:
    // Neither is owned; both may be null (SetWidget, and the control's
    // Connect, give them later).
    CDropDownListButtonAction(GUI::ILightWidget* widget, ICaptureParam* param);
    ~CDropDownListButtonAction() override;
    CDropDownListButtonAction(const CDropDownListButtonAction&) = delete;
    CDropDownListButtonAction& operator=(const CDropDownListButtonAction&) = delete;

    bool IsEnabled() const override { return Core::CEnable::IsEnabled(); }
    Core::IEventProvider& GetEnabledChangedEvent() const override { return Core::CEnable::GetEnabledChangedEvent(); }
    const Objects::IConstActionInfo& GetInfo() const override { return m_info; }
    // Shows the menu and waits for the choice.
    void Execute() override;
    bool IsRunning() const override { return m_runningCount != 0; }
    Core::IEventProvider& GetRunningChangedEvent() const override { return m_runningChangedEvent; }

    void SetWidget(GUI::ILightWidget* widget) { m_widget = widget; }
    Controls::CParamControl& GetControl() { return m_control; }
    // The entries' value-to-text template.
    Controls::CParamTextViewer& GetEntryTextViewer() { return m_entryTextViewer; }
    Controls::CParamViewerConfig& GetDisplayConfig() { return m_displayConfig; }

    // The position the entry stands for, among `count` entries.
    static double EntryPosition(int index, int count);

private:
    void BeginRun();
    void EndRun();

    Objects::CActionInfo m_info;
    Objects::CCaptureParam m_entryParam;
    int m_runningCount = 0;
    mutable Core::CEventProvider m_runningChangedEvent;
    GUI::ILightWidget* m_widget;
    Controls::CParamControl m_control;
    Controls::CParamTextViewer m_entryTextViewer{&m_entryParam};
    Controls::CParamViewerConfig m_displayConfig;
};

} // namespace Orrin::DataModel::GUIWidgets
