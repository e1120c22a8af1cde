// The exception the SDK classes throw for a failed operation: it carries the
// status the host call answers. Units may also throw a plain status (an
// OSStatus); the dispatch turns both into the call's result.
#pragma once

#include <exception>

#include "platform/audiounit/core_audio_types.h"

class AUException : public std::exception
{
public:
    explicit AUException(OSStatus status) : m_status(status) {}
    OSStatus Status() const { return m_status; }
    const char* what() const noexcept override { return "Audio Unit error"; }

private:
    OSStatus m_status;
};
