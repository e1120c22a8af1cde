#include "datamodel/values/string_control.h"

namespace Orrin::DataModel::Controls {

CStringControl::CStringControl(ICaptureString* object) : CBaseStringViewer(object), m_target(object) {}

void CStringControl::SetValue(const char* text)
{
    if (m_target)
        m_target->SetValue(text);
}

void CStringControl::SetValueFromText(const char* text)
{
    if (m_target)
        m_target->SetValueFromText(text);
}

void CStringControl::BeginCapture()
{
    if (IsCapturing())
        return;
    SetCapturing(true);
    NotifyBeginCapture();
    if (m_target)
        m_target->BeginCapture();
}

void CStringControl::EndCapture()
{
    if (!IsCapturing())
        return;
    SetCapturing(false);
    if (m_target)
        m_target->EndCapture();
    NotifyEndCapture();
}

void CStringControl::Connect(ICaptureString& object)
{
    SetTarget(&object);
    ConnectObject(&object);
}

void CStringControl::Disconnect()
{
    SetTarget(nullptr);
    ConnectObject(nullptr);
}

void CStringControl::SetTarget(ICaptureString* target)
{
    // A gesture open across a reconnection moves with the control: the old
    // string's gesture is closed (it would stay open for good otherwise) and
    // the new string's opened, so every BeginCapture is matched.
    const bool handOver = IsCapturing() && target != m_target;
    if (handOver && m_target)
        m_target->EndCapture();
    m_target = target;
    if (handOver && m_target)
        m_target->BeginCapture();
}

} // namespace Orrin::DataModel::Controls
