/*
 * Forwards reads to the connected string and repeats its change event as the viewer's own.
 * ConnectObject alone changes m_object and moves the relay listener with it; the constructor and
 * destructor go through it too.
 */
#include "datamodel/values/string_viewer.h"

#include "core/text/char_string.h"
#include "core/text/string_functions.h"

namespace Orrin::DataModel::Controls {

CBaseStringViewer::CBaseStringViewer(IConstCaptureString* object)
{
    ConnectObject(object);
}

CBaseStringViewer::~CBaseStringViewer()
{
    // Takes the relay off the string, which would otherwise notify a destroyed viewer.
    ConnectObject(nullptr);
}

const char* CBaseStringViewer::GetValue() const
{
    return m_object ? m_object->GetValue() : nullptr;
}

const IConstObjectInfo& CBaseStringViewer::GetObjectInfo() const
{
    return GetInfo();
}

const Objects::IConstStringInfo& CBaseStringViewer::GetInfo() const
{
    return m_object ? m_object->GetInfo() : m_ownInfo;
}

char* CBaseStringViewer::GetValueAsText() const
{
    return m_object ? m_object->GetValueAsText() : nullptr;
}

void CBaseStringViewer::ConnectObject(IConstCaptureString* object)
{
    Core::CCharString oldText;
    if (m_object)
    {
        m_object->GetValueChangedEvent().RemoveListener(&m_changeRelay);
        oldText.Set(Core::NonNullString(m_object->GetValue()));
    }
    m_object = object;
    if (!m_object)
        return;
    m_object->GetValueChangedEvent().AttachListener(&m_changeRelay);
    // Going from "A" to another string holding "A" raises nothing; connecting "A" after none does,
    // as oldText is then empty.
    if (!Core::StringsEqual(Core::NonNullString(m_object->GetValue()), oldText.GetString()))
        m_valueChangedEvent.Notify();
}

void CBaseStringViewer::OnValueChanged()
{
    m_valueChangedEvent.Notify();
}

} // namespace Orrin::DataModel::Controls
