// A message log that writes each message as one line of a text file, exactly
// the text followed by a line feed (no time stamp, no type prefix). Writing
// does not flush: the owner calls Flush when it chooses, so logging stays cheap
// on the thread that produces the messages. A log whose file cannot be opened
// still keeps the last message and the type flags.
//
// Several threads may log at once (a script printing from a thread of its own
// while its host logs): each message, each reset and each copy of the last
// message take a short lock. Flushing writes to disk outside it. Open, Reset,
// Flush and destruction come from one owning thread.
#pragma once

#include <cstdio>
#include <mutex>

#include "core/text/char_string.h"
#include "core/files/message_log.h"

namespace Orrin::CoreUtilities {

class CFileMessageLog : public Core::IMessageLog
{
public:
    // A non-null path is opened for writing at once; an existing file is
    // truncated. Only a regular file is written to: a symbolic link as the
    // path's last component, a FIFO or a device gives no file.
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
    bool IsUnflushed() const;
    void Flush();
    // The last message's buffer: only while no other thread logs.
    const char* GetLastMessage() const { return m_lastMessage.GetString(); }
    // A copy of the last message ("" when none), safe while others log.
    void CopyLastMessage(Core::CCharString& out) const;
    // The same without waiting: false, `out` unchanged, while another thread
    // logs.
    bool TryCopyLastMessage(Core::CCharString& out) const;
    bool HasMessageOfType(int type) const;

private:
    void Close();

    mutable std::mutex m_lock;

    Core::CCharString m_lastMessage;
    Core::CCharString m_path;
    bool m_logged = false;
    bool m_unflushed = false;
    std::FILE* m_file = nullptr;
    bool m_hasType[3] = {false, false, false};
};

} // namespace Orrin::CoreUtilities
