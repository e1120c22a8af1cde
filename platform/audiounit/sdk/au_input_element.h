// An input element: it is fed either by another unit's output (a connection)
// or by the host's render callback, and pulls its input from that source into
// its buffer list for each render.
#pragma once

#include "platform/audiounit/sdk/au_io_element.h"

class AUInputElement : public AUIOElement
{
public:
    explicit AUInputElement(AUBase& audioUnit);

    // A connection from a null unit, or a null callback, removes the source.
    // Setting one source replaces the other. Not while rendering.
    void SetConnection(const AudioUnitConnection& connection);
    void SetInputCallback(AURenderCallback proc, void* refCon);

    bool HasConnection() const { return m_source == Source::Connection; }
    bool IsCallback() const { return m_source == Source::Callback; }
    bool IsActive() const { return m_source != Source::None; }
    const AudioUnitConnection& GetConnection() const { return m_connection; }

    // Renders the source into the element's buffer list: its own buffers when
    // it allocates them, else a list with null data the source fills with its
    // own. ioActionFlags carries the flags the source returns (silence).
    // kAudioUnitErr_NoConnection without a source. Real-time safe.
    OSStatus PullInput(AudioUnitRenderActionFlags& ioActionFlags, const AudioTimeStamp& timeStamp,
                       AudioUnitElement element, UInt32 frames);

private:
    enum class Source
    {
        None,
        Connection,
        Callback
    };

    Source m_source = Source::None;
    AudioUnitConnection m_connection{};
    AURenderCallbackStruct m_callback{};
};
