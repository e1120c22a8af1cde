/*
 * Leads two kinds of change, of the formatter and of the source's info, to Update, which rewrites
 * the whole target text. The info listener moves with the source, coming off in the detach hook
 * and going on in the attach hook. Modify-only mode stops these automatic writes, but not a direct
 * call of Update.
 */
#include "datamodel/objects/capture_param_to_string_link.h"

namespace Orrin::DataModel::Objects {

CCaptureParamToStringLink::CCaptureParamToStringLink(IConstCaptureParam* source, ICaptureString* target)
    : TBaseCaptureObjectLink(source, target)
{
    m_formatter.GetChangedEvent().AttachListener(&m_formatterListener);
    // The base constructor ran only its own (empty) attach hook.
    if (GetSource())
        GetSource()->GetInfo().GetChangedEvent().AttachListener(&m_sourceInfoListener);
    if (!IsModifyOnly())
        Update();
}

CCaptureParamToStringLink::~CCaptureParamToStringLink()
{
    // The listeners are members of this class and die before the base destructor runs, so they
    // must come off here.
    m_formatter.GetChangedEvent().RemoveListener(&m_formatterListener);
    if (GetSource())
        GetSource()->GetInfo().GetChangedEvent().RemoveListener(&m_sourceInfoListener);
}

void CCaptureParamToStringLink::Update()
{
    if (!GetSource() || !GetTarget())
        return;
    // Format hands over a buffer that is freed below, so the target has to keep its own copy.
    char* text = nullptr;
    m_formatter.Format(*GetSource(), text);
    GetTarget()->SetValue(text);
    delete[] text;
}

void CCaptureParamToStringLink::OnSourceDetached()
{
    // Must be called while GetSource still returns the source being let go, or its info would keep
    // the listener.
    if (!GetSource())
        return;
    GetSource()->GetInfo().GetChangedEvent().RemoveListener(&m_sourceInfoListener);
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamToStringLink::OnSourceAttached()
{
    if (!GetSource())
        return;
    GetSource()->GetInfo().GetChangedEvent().AttachListener(&m_sourceInfoListener);
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamToStringLink::OnFormatterChanged()
{
    if (!IsModifyOnly())
        Update();
}

void CCaptureParamToStringLink::OnSourceInfoChanged()
{
    if (!IsModifyOnly())
        Update();
}

} // namespace Orrin::DataModel::Objects
