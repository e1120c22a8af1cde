#include "core/files/file_message_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/string_functions.h"

namespace Orrin::CoreUtilities {

namespace {

// Opens the log file anew (truncated). The path may lie in a folder others
// can write to: a symbolic link planted as its last component is not
// followed, a FIFO is not waited on, and anything but a regular file (new or
// existing) is left alone and gives no file, as one that cannot be opened.
std::FILE* OpenLogFile(const char* path)
{
    const int descriptor = ::open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (descriptor < 0)
        return nullptr;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || ::ftruncate(descriptor, 0) != 0)
    {
        ::close(descriptor);
        return nullptr;
    }
    const int flags = ::fcntl(descriptor, F_GETFL);
    if (flags >= 0)
        ::fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(descriptor, "w");
    if (!file)
        ::close(descriptor);
    return file;
}

} // namespace

CFileMessageLog::CFileMessageLog(const char* path) : m_path(path)
{
    if (path)
        m_file = OpenLogFile(path);
}

CFileMessageLog::~CFileMessageLog()
{
    Close();
}

void CFileMessageLog::Close()
{
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void CFileMessageLog::LogMessage(int type, const char* text, unsigned)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_logged = true;
    m_lastMessage.Set(text);
    if (m_file)
    {
        std::fprintf(m_file, "%s\n", Core::NonNullString(text));
        m_unflushed = true;
    }
    if (type >= 0 && type < 3)
        m_hasType[type] = true;
}

void CFileMessageLog::Open(const char* path)
{
    std::lock_guard<std::mutex> lock(m_lock);
    Close();
    if (Core::IsEmptyString(path))
    {
        // Forget the old path too: a later Reset would otherwise reopen the
        // file the owner let go of and truncate the log it holds. Closing
        // wrote out whatever was buffered.
        m_path.Clear(true);
        m_unflushed = false;
        return;
    }
    m_path.Set(path);
    m_file = OpenLogFile(path);
    m_logged = false;
    m_unflushed = false;
}

void CFileMessageLog::Reset()
{
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_logged)
    {
        Close();
        if (!m_path.IsEmpty())
            m_file = OpenLogFile(m_path.GetString());
        m_logged = false;
        m_unflushed = false;
        m_lastMessage.Clear(true);
    }
    for (bool& flag : m_hasType)
        flag = false;
}

bool CFileMessageLog::IsUnflushed() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_unflushed;
}

void CFileMessageLog::Flush()
{
    std::FILE* file = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        if (m_unflushed)
            file = m_file;
        m_unflushed = false;
    }
    // Outside the lock, so writers never wait on the disk. The stream has a
    // lock of its own, and only the owning thread closes it.
    if (file)
        std::fflush(file);
}

void CFileMessageLog::CopyLastMessage(Core::CCharString& out) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    out.Set(m_lastMessage.GetString());
}

bool CFileMessageLog::TryCopyLastMessage(Core::CCharString& out) const
{
    std::unique_lock<std::mutex> lock(m_lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    out.Set(m_lastMessage.GetString());
    return true;
}

bool CFileMessageLog::HasMessageOfType(int type) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return type >= 0 && type < 3 && m_hasType[type];
}

} // namespace Orrin::CoreUtilities
