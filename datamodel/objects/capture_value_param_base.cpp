/*
 * Merges the gestures of several inputs into one. Each role keeps its own capturing flag, and the
 * parameter counts as capturing while at least one flag is set. The begin event is raised when the
 * first input starts and the end event when the last one stops, while value changes go through one
 * shared listener.
 */
#include "datamodel/objects/capture_value_param_base.h"

namespace Orrin::DataModel::Objects {

CCaptureValueParamBase::CCaptureValueParamBase()
{
    for (CRole& role : m_roles)
        role.owner = this;
}

bool CCaptureValueParamBase::IsCapturing() const
{
    for (const CRole& role : m_roles)
        if (role.capturing)
            return true;
    return false;
}

void CCaptureValueParamBase::AttachInput(int role, Core::IEventProvider& valueChanged,
                                         const Core::IConstCapture& capture)
{
    // The role is an unchecked index into m_roles, and DetachInput needs the same role and events
    // to undo this.
    CRole& entry = m_roles[role];
    valueChanged.AttachListener(&m_valueListener);
    capture.GetBeginCaptureEvent().AttachListener(&entry.beginListener);
    capture.GetEndCaptureEvent().AttachListener(&entry.endListener);
}

void CCaptureValueParamBase::DetachInput(int role, Core::IEventProvider& valueChanged,
                                         const Core::IConstCapture& capture)
{
    CRole& entry = m_roles[role];
    valueChanged.RemoveListener(&m_valueListener);
    capture.GetBeginCaptureEvent().RemoveListener(&entry.beginListener);
    capture.GetEndCaptureEvent().RemoveListener(&entry.endListener);
    // Nothing would ever end this input's part of the gesture once it is let go.
    if (entry.capturing)
        OnInputEndCapture(entry);
}

void CCaptureValueParamBase::OnInputBeginCapture(CRole& role)
{
    // Read before the flag is set: if role 1 begins while role 0 is held, this is true and nothing
    // is raised.
    const bool was = IsCapturing();
    role.capturing = true;
    if (!was)
        m_beginCaptureEvent.Notify();
}

void CCaptureValueParamBase::OnInputEndCapture(CRole& role)
{
    // With roles 0 and 1 held, the end of role 0 raises nothing and the end of role 1 raises the
    // event. An end without a begin finds this false and stays silent.
    const bool was = IsCapturing();
    role.capturing = false;
    if (was && !IsCapturing())
        m_endCaptureEvent.Notify();
}

} // namespace Orrin::DataModel::Objects
