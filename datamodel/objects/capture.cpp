/*
 * Opens and closes a gesture, flipping the flag before notifying so that listeners already read
 * the new state.
 */
#include "datamodel/objects/capture.h"

namespace Orrin::Core {

void CCapture::BeginCapture()
{
    if (m_capturing)
        return;
    m_capturing = true;
    m_beginCaptureEvent.Notify();
}

void CCapture::EndCapture()
{
    if (!m_capturing)
        return;
    m_capturing = false;
    m_endCaptureEvent.Notify();
}

} // namespace Orrin::Core
