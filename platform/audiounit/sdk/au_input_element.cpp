/*
 * Records which of two sources feeds an input and pulls audio from it: PullInput prepares the
 * element's buffer list, then has the connected unit or the host's callback fill it.
 */
#include "platform/audiounit/sdk/au_input_element.h"

#include "platform/audiounit/audio_toolbox.h"

AUInputElement::AUInputElement(AUBase& audioUnit) : AUIOElement(audioUnit) {}

void AUInputElement::SetConnection(const AudioUnitConnection& connection)
{
    m_connection = connection;
    // A null unit drops the source to None just when the connection was in use; an active callback
    // stays. SetInputCallback mirrors this.
    if (connection.sourceAudioUnit)
        m_source = Source::Connection;
    else if (m_source == Source::Connection)
        m_source = Source::None;
}

void AUInputElement::SetInputCallback(AURenderCallback proc, void* refCon)
{
    m_callback = {proc, refCon};
    if (proc)
        m_source = Source::Callback;
    else if (m_source == Source::Callback)
        m_source = Source::None;
}

OSStatus AUInputElement::PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                                   AudioUnitElement element, UInt32 frames)
{
    if (!IsActive())
        return kAudioUnitErr_NoConnection;
    // PrepareBuffer throws when own buffers are absent or too short, so that failure leaves as an
    // AUException, not as a returned status.
    AudioBufferList& list = WillAllocateBuffer() ? PrepareBuffer(frames) : PrepareNullBuffer(frames);
    if (HasConnection())
        return AudioUnitRender(m_connection.sourceAudioUnit, &ioActionFlags, &timeStamp,
                               m_connection.sourceOutputNumber, frames, &list);
    return m_callback.inputProc(m_callback.inputProcRefCon, &ioActionFlags, &timeStamp, element, frames, &list);
}
