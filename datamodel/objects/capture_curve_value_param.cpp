/*
 * Computes a curve's y at a parameter's current value on each read. Both setters detach the old
 * input before storing the new pointer, and a separate listener keeps the info in step with the
 * curve's y axis.
 */
#include "datamodel/objects/capture_curve_value_param.h"

namespace Orrin::DataModel::Objects {

CCaptureCurveValueParam::CCaptureCurveValueParam(IConstCaptureCurve* curve, IConstCaptureParam* xParam)
{
    SetCurve(curve);
    SetXParam(xParam);
}

CCaptureCurveValueParam::~CCaptureCurveValueParam()
{
    Disconnect();
}

void CCaptureCurveValueParam::SetCurve(IConstCaptureCurve* curve)
{
    if (m_curve)
    {
        DetachInput(kCurveRole, m_curve->GetValueChangedEvent(), *m_curve);
        m_curve->GetInfo().GetChangedEvent().RemoveListener(&m_infoListener);
    }
    m_curve = curve;
    // Letting a curve go skips the copy below, so the info, and with it the default GetValue falls
    // back to, stays that of the last curve.
    if (!curve)
        return;
    GetWritableInfo().CopyFrom(curve->GetInfo().GetYParamInfo());
    AttachInput(kCurveRole, curve->GetValueChangedEvent(), *curve);
    curve->GetInfo().GetChangedEvent().AttachListener(&m_infoListener);
}

void CCaptureCurveValueParam::SetXParam(IConstCaptureParam* xParam)
{
    if (m_xParam)
        DetachInput(kXRole, m_xParam->GetValueChangedEvent(), *m_xParam);
    m_xParam = xParam;
    if (xParam)
        AttachInput(kXRole, xParam->GetValueChangedEvent(), *xParam);
}

void CCaptureCurveValueParam::Disconnect()
{
    SetCurve(nullptr);
    SetXParam(nullptr);
}

double CCaptureCurveValueParam::GetValue() const
{
    if (!m_curve || !m_xParam)
        return GetInfo().GetDefault();
    return m_curve->GetValue().GetValue(m_xParam->GetValue());
}

void CCaptureCurveValueParam::OnCurveInfoChanged()
{
    // m_curve is not null here, since the listener is registered only while a curve is set.
    GetWritableInfo().CopyFrom(m_curve->GetInfo().GetYParamInfo());
}

} // namespace Orrin::DataModel::Objects
