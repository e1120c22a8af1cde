/*
 * Runs a pop-up menu over the positions of a parameter control and hands the chosen one back to
 * it. Execute counts itself as running, titles the entries by passing each position's value
 * through the scratch parameter m_entryParam and its text viewer, then blocks in the menu.
 * EntryPosition serves both the titles and the choice, so an entry sets the very position it was
 * titled from.
 */
#include "widgets/drop_down_list_button_action.h"

#include <cmath>
#include <memory>

#include "gui/light_widget.h"
#include "gui/macos/popup_menu.h"
#include "gui/widget.h"

namespace Orrin::DataModel::GUIWidgets {

CDropDownListButtonAction::CDropDownListButtonAction(GUI::ILightWidget* widget, ICaptureParam* param)
    : m_widget(widget), m_control(param)
{
}

CDropDownListButtonAction::~CDropDownListButtonAction() = default;

double CDropDownListButtonAction::EntryPosition(int index, int count)
{
    // One position has no spacing: 1 / (count - 1) would be a division by 0.
    return count > 1 ? double(index) / (count - 1) : 0.0;
}

void CDropDownListButtonAction::BeginRun()
{
    // Runs may nest, as the menu blocks inside Execute; listeners hear only the change from 0 to 1
    // and, in EndRun, from 1 to 0.
    if (m_runningCount++ == 0)
        m_runningChangedEvent.Notify();
}

void CDropDownListButtonAction::EndRun()
{
    if (--m_runningCount == 0)
        m_runningChangedEvent.Notify();
}

void CDropDownListButtonAction::Execute()
{
    BeginRun();
    GUI::IWidget* host = m_widget != nullptr ? m_widget->GetParentWidget() : nullptr;
    const double ticks = m_control.GetTickCount();
    // A huge count would allocate entries without end; a menu of more
    // entries than this cannot be read anyway.
    constexpr double kMaxEntries = 4096.0;
    // Converting NaN or an infinite count to int is undefined, so both give 0 entries; 5000 gives
    // 4096 and 2.9 gives 2.
    const int n = std::isfinite(ticks) && ticks > 0.0 ? int(std::min(std::trunc(ticks), kMaxEntries)) : 0;
    if (host != nullptr && n > 0)
    {
        auto menu = std::make_unique<GUI::CPopupMenu>();
        const Controls::IParamViewerConfig* entries = &m_control;
        if (m_displayConfig.GetInfo() != nullptr)
        {
            m_entryParam.GetWritableInfo().CopyFrom(*m_displayConfig.GetInfo());
            // The titles must follow the same zoom and direction as the control's positions, so
            // these are copied again for each menu.
            m_displayConfig.SetZoomPosition(m_control.GetZoomPosition());
            m_displayConfig.SetReverse(m_control.IsReverse());
            m_displayConfig.SetStepsCount(m_control.GetStepsCount());
            m_displayConfig.SetZoom(m_control.GetZoom());
            m_displayConfig.SetZoomSteps(m_control.GetZoomSteps());
            entries = &m_displayConfig;
        }
        else if (m_control.GetInfo() != nullptr)
            m_entryParam.GetWritableInfo().CopyFrom(*m_control.GetInfo());

        for (int i = 0; i < n; ++i)
        {
            m_entryParam.SetValue(entries->PositionToValue(EntryPosition(i, n)));
            m_entryTextViewer.Refresh();
            auto* entry = new Objects::CAction();
            entry->GetWritableInfo().SetName(m_entryTextViewer.GetValue());
            menu->AddAction(entry, true, nullptr);
        }
        if (!m_control.IsValueOutOfRange() && m_control.IsValueVisible())
        {
            // The nearest entry: position 0.5 among 4 entries gives trunc(1.5 + 0.5), so entry 2
            // is ticked.
            const double index = n > 1 ? std::trunc(m_control.GetPosition() * (n - 1) + 0.5) : 0.0;
            if (index >= 0.0 && index < n)
                menu->SetItemChecked(int(index), true);
        }

        m_control.BeginCapture();
        Core::C2DPoint point = m_widget->GetScreenPosition();
        const Core::C2DSize size = m_widget->GetSize();
        point += Core::C2DPoint(size.width / 2, size.height / 2);
        const int chosen = menu->ShowForWidget(*host, point);
        if (chosen >= 0 && chosen < n)
            m_control.MapPosition(EntryPosition(chosen, n));
        m_control.EndCapture();
    }
    EndRun();
}

} // namespace Orrin::DataModel::GUIWidgets
