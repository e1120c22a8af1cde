/*
 * Stores the text before notifying, so a listener already reads the new one.
 */
#include "datamodel/objects/capture_text.h"

namespace Orrin::DataModel {

void CCaptureText::SetValue(const char* text)
{
    m_text.Set(text);
    m_valueChangedEvent.Notify();
}

} // namespace Orrin::DataModel
