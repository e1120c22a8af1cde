/*
 * Sends typed text to the connected parameter, then shows that parameter's own formatting of it.
 * An open capture follows the connection, so a parameter that received a begin from here also gets
 * its end on reconnection or destruction.
 */
#include "datamodel/values/param_text_control.h"

namespace Orrin::DataModel::Controls {

CParamTextControl::CParamTextControl(ICaptureParam* param)
{
    if (param)
        ConnectWritable(param);
}

CParamTextControl::~CParamTextControl()
{
    ConnectWritable(nullptr);
}

void CParamTextControl::ConnectWritable(ICaptureParam* param)
{
    if (param == m_writableParam)
        return;
    if (m_capturing && m_writableParam)
        m_writableParam->EndCapture();
    m_writableParam = param;
    ConnectParam(param);
    if (m_capturing && m_writableParam)
        m_writableParam->BeginCapture();
}

void CParamTextControl::BeginCapture()
{
    if (m_capturing)
        return;
    m_capturing = true;
    m_beginCaptureEvent.Notify();
    if (m_writableParam)
        m_writableParam->BeginCapture();
}

void CParamTextControl::EndCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    if (m_writableParam)
        m_writableParam->EndCapture();
    m_endCaptureEvent.Notify();
}

void CParamTextControl::SetValue(const char* text)
{
    // Storing the raw text first lets Refresh see a difference from the formatted value, so a text
    // that was not accepted is replaced and announced.
    SetText(text);
    if (m_writableParam)
        m_writableParam->SetValueFromText(text);
    NotifyTextChanged();
    Refresh();
}

} // namespace Orrin::DataModel::Controls
