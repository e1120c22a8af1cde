// The receiver of messages for users and skin authors: errors, warnings and
// information produced while a task runs (loading a script, parsing a skin).
#pragma once

namespace Orrin::Core {

class IMessageLog
{
public:
    enum EType : int { kError = 0, kWarning = 1, kInfo = 2 };

    // `level` is informative only: callers pass 0 and no log filters on it.
    virtual void LogMessage(int type, const char* text, unsigned level) = 0;
    virtual ~IMessageLog() = default;
};

} // namespace Orrin::Core
