// A message log that writes each message as one line of a text file, exactly
// the text followed by a line feed (no time stamp, no type prefix). Writing
// does not flush: the owner calls Flush when it chooses, so logging stays cheap
// on the thread that produces the messages. A log whose file cannot be opened
// still keeps the last message and the type flags.
#pragma once

#include <cstdio>

#include "core/text/char_string.h"
#include "core/files/message_log.h"

namespace Orrin::CoreUtilities {

class CFileMessageLog : public Core::IMessageLog
{
public:
    // A non-null path is opened for writing at once; an existing file is truncated.
    explicit CFileMessageLog(const char* path = nullptr);
    CFileMessageLog(const CFileMessageLog&) = delete;
    CFileMessageLog& operator=(const CFileMessageLog&) = delete;
    ~CFileMessageLog() override;

    void LogMessage(int type, const char* text, unsigned level) override;

    // Closes the current file; a non-empty path is then opened (truncated).
    // An empty or null path leaves the log without a file and without a path,
    // so Reset does not bring the old file back.
    void Open(const char* path);
    // After anything was logged: truncates the file and forgets the last
    // message. Always clears the type flags.
    void Reset();
    bool IsUnflushed() const { return m_unflushed; }
    void Flush();
    const char* GetLastMessage() const { return m_lastMessage.GetString(); }
    bool HasMessageOfType(int type) const;

private:
    void Close();

    Core::CCharString m_lastMessage;
    Core::CCharString m_path;
    bool m_logged = false;
    bool m_unflushed = false;
    std::FILE* m_file = nullptr;
    bool m_hasType[3] = {false, false, false};
};

} // namespace Orrin::CoreUtilities
