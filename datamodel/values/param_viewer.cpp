/*
 * Keeps one number, the clamped axis position of the connected parameter, in step with two
 * sources. Value events and configuration events both end in UpdatePosition, which tells listeners
 * only when the number differs. ConnectParam is where parameters are swapped; Disconnect and the
 * destructor go through it with null.
 */
#include "datamodel/values/param_viewer.h"

namespace Orrin::DataModel::Controls {

CBaseParamViewer::CBaseParamViewer()
{
    GetConfigChangedEvent().AttachListener(&m_configListener);
}

CBaseParamViewer::~CBaseParamViewer()
{
    ConnectParam(nullptr);
    GetConfigChangedEvent().RemoveListener(&m_configListener);
}

void CBaseParamViewer::Disconnect()
{
    ConnectParam(nullptr);
}

void CBaseParamViewer::ConnectParam(const IConstCaptureParam* param)
{
    if (m_param)
    {
        m_param->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_param->GetBeginCaptureEvent().RemoveListener(&m_beginListener);
        m_param->GetEndCaptureEvent().RemoveListener(&m_endListener);
    }
    // Stored before SetInfo, whose configuration event already runs UpdatePosition and must read
    // the new parameter's value.
    m_param = param;
    if (!m_param)
    {
        CParamViewerConfig::Disconnect();
        return;
    }
    m_param->GetValueChangedEvent().AttachListener(&m_valueListener);
    m_param->GetBeginCaptureEvent().AttachListener(&m_beginListener);
    m_param->GetEndCaptureEvent().AttachListener(&m_endListener);
    SetInfo(&m_param->GetInfo());
    UpdatePosition();
}

void CBaseParamViewer::UpdatePosition()
{
    if (!m_param)
        return;
    const double position = ValueToPosition(true, m_param->GetValue());
    // Both are clamped, so a value moving further past an end of the visible range raises nothing.
    if (position == m_position)
        return;
    m_position = position;
    m_positionChangedEvent.Notify();
}

bool CBaseParamViewer::IsValueOutOfRange() const
{
    if (!m_param)
        return false;
    const double value = m_param->GetValue();
    const Objects::IConstParamInfo& info = m_param->GetInfo();
    return value < info.GetMin() || value > info.GetMax();
}

bool CBaseParamViewer::IsValueVisible() const
{
    if (!m_param)
        return false;
    // Unclamped, as clamping would make values outside the zoomed range pass too.
    const double position = ValueToPosition(false, m_param->GetValue());
    return position >= 0.0 && position <= 1.0;
}

} // namespace Orrin::DataModel::Controls
