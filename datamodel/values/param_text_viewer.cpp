/*
 * Keeps a formatted text in step with one parameter. Changes of the value, the info and the
 * formatter all lead to Refresh, which stores and announces the text only when it differs.
 * ConnectParam moves the value and info listeners between parameters, while the formatter's
 * listener stays for the viewer's lifetime.
 */
#include "datamodel/values/param_text_viewer.h"

#include <memory>

namespace Orrin::DataModel::Controls {

CBaseParamTextViewer::CBaseParamTextViewer()
{
    m_dataToText.GetChangedEvent().AttachListener(&m_formatListener);
}

CBaseParamTextViewer::~CBaseParamTextViewer()
{
    ConnectParam(nullptr);
    m_dataToText.GetChangedEvent().RemoveListener(&m_formatListener);
}

void CBaseParamTextViewer::Disconnect()
{
    ConnectParam(nullptr);
}

void CBaseParamTextViewer::ConnectParam(const IConstCaptureParam* param)
{
    if (m_param)
    {
        m_param->GetValueChangedEvent().RemoveListener(&m_valueListener);
        m_param->GetInfo().GetChangedEvent().RemoveListener(&m_infoListener);
    }
    m_param = param;
    if (!m_param)
        return;
    m_param->GetValueChangedEvent().AttachListener(&m_valueListener);
    m_param->GetInfo().GetChangedEvent().AttachListener(&m_infoListener);
    switch (m_param->GetInfo().GetType())
    {
    case Objects::kParamTypeBoolean:
    case Objects::kParamTypeInteger:
    case Objects::kParamTypeBooleanLike:
        // Raises the formatter's changed event, which refreshes.
        m_dataToText.GetValueToText().SetFormat("%.0f");
        break;
    default:
        break;
    }
    // Needed even after SetFormat, which raises no event when the format is already "%.0f".
    Refresh();
}

bool CBaseParamTextViewer::Refresh()
{
    if (!m_param)
        return false;
    char* text = nullptr;
    // The formatted text is a new[] array, so the array form of unique_ptr has to free it.
    const std::unique_ptr<char[]> formatted(m_dataToText.Format(*m_param, text));
    if (m_text != formatted.get())
    {
        m_text = formatted.get();
        // Raised after the text is stored, so a listener that calls GetValue reads the new one.
        m_textChangedEvent.Notify();
    }
    return true;
}

} // namespace Orrin::DataModel::Controls
