/*
 * Evaluates a surface at the current values of two parameters on each read. The setters let the
 * old input go before taking the new one, using the base class's attach and detach with one role
 * per input, so that value changes and gestures are followed. The surface also supplies the info,
 * which a separate listener keeps up to date.
 */
#include "datamodel/objects/capture_surface_value_param.h"

namespace Orrin::DataModel::Objects {

CCaptureSurfaceValueParam::CCaptureSurfaceValueParam(IConstCaptureSurface* surface, IConstCaptureParam* xParam,
                                                     IConstCaptureParam* yParam)
{
    SetSurface(surface);
    SetXParam(xParam);
    SetYParam(yParam);
}

CCaptureSurfaceValueParam::~CCaptureSurfaceValueParam()
{
    // The inputs are not owned and would otherwise keep pointers to this object's listeners.
    Disconnect();
}

void CCaptureSurfaceValueParam::SetSurface(IConstCaptureSurface* surface)
{
    if (m_surface)
    {
        DetachInput(kSurfaceRole, m_surface->GetValueChangedEvent(), *m_surface);
        m_surface->GetInfo().GetChangedEvent().RemoveListener(&m_infoListener);
    }
    m_surface = surface;
    // The info stays as last copied, so without a surface GetValue returns the default of the
    // previous surface's z axis.
    if (!surface)
        return;
    GetWritableInfo().CopyFrom(surface->GetInfo().GetZParamInfo());
    AttachInput(kSurfaceRole, surface->GetValueChangedEvent(), *surface);
    surface->GetInfo().GetChangedEvent().AttachListener(&m_infoListener);
}

void CCaptureSurfaceValueParam::SetXParam(IConstCaptureParam* xParam)
{
    SetParam(m_xParam, kXRole, xParam);
}

void CCaptureSurfaceValueParam::SetYParam(IConstCaptureParam* yParam)
{
    SetParam(m_yParam, kYRole, yParam);
}

// The slot is m_xParam or m_yParam itself, and the role must be the one belonging to it, because
// the next call detaches the old parameter's listeners by that role.
void CCaptureSurfaceValueParam::SetParam(IConstCaptureParam*& slot, int role, IConstCaptureParam* param)
{
    if (slot)
        DetachInput(role, slot->GetValueChangedEvent(), *slot);
    slot = param;
    if (param)
        AttachInput(role, param->GetValueChangedEvent(), *param);
}

void CCaptureSurfaceValueParam::Disconnect()
{
    SetSurface(nullptr);
    SetXParam(nullptr);
    SetYParam(nullptr);
}

double CCaptureSurfaceValueParam::GetValue() const
{
    if (!m_surface || !m_xParam || !m_yParam)
        return GetInfo().GetDefault();
    return m_surface->GetValue().GetValue(m_xParam->GetValue(), m_yParam->GetValue());
}

void CCaptureSurfaceValueParam::OnSurfaceInfoChanged()
{
    // The listener is attached only while m_surface is set, so the pointer is not null here.
    GetWritableInfo().CopyFrom(m_surface->GetInfo().GetZParamInfo());
}

} // namespace Orrin::DataModel::Objects
