/*
 * Opens a regular file by descriptor and hands out its bytes in pieces of the caller's size. Open
 * resets the size, the count and the path, so one object can serve several files in turn; Read
 * adds up what it got and holds the total against the limit given to Open. Error texts are formed
 * in Fail from the stored path.
 */
#include "product/player/package_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace PluginsFilters {

CPackageFile::~CPackageFile()
{
    // Descriptor 0 is a valid one, so only negative values mean that nothing is open.
    if (m_descriptor >= 0)
        ::close(m_descriptor);
}

bool CPackageFile::Fail(const char* reason, Orrin::Core::CCharString* failure) const
{
    if (failure)
        failure->Format("cannot read \"%s\": %s", m_path.GetString(), reason);
    return false;
}

bool CPackageFile::FailTooLarge(Orrin::Core::CCharString* failure) const
{
    Orrin::Core::CCharString reason;
    reason.Format("larger than %lld bytes", static_cast<long long>(m_maxSize));
    return Fail(reason.GetString(), failure);
}

bool CPackageFile::Open(const char* path, int64_t maxSize, Orrin::Core::CCharString* failure)
{
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    m_descriptor = -1;
    m_size = m_read = 0;
    m_maxSize = maxSize;
    // Stored before the checks, because Fail puts this path in its message.
    m_path.Set(path ? path : "");
    if (!path)
        return Fail("no path", failure);

    // The type is checked before the open, which would block on a FIFO or
    // act on a device, and again on what was opened, which may have been
    // swapped in between; the open does not wait in either case.
    struct stat status{};
    if (::stat(path, &status) != 0)
        return Fail(std::strerror(errno), failure);
    if (!S_ISREG(status.st_mode))
        return Fail("not a regular file", failure);
    m_descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (m_descriptor < 0)
        return Fail(std::strerror(errno), failure);
    if (::fstat(m_descriptor, &status) != 0)
        return Fail(std::strerror(errno), failure);
    if (!S_ISREG(status.st_mode))
        return Fail("not a regular file", failure);
    if (status.st_size > maxSize)
        return FailTooLarge(failure);
    m_size = status.st_size;
    return true;
}

int64_t CPackageFile::Read(void* buffer, size_t size, Orrin::Core::CCharString* failure)
{
    if (m_descriptor < 0)
    {
        Fail("not open", failure);
        return -1;
    }
    for (;;)
    {
        const ssize_t count = ::read(m_descriptor, buffer, size);
        // A signal interrupted the call before any data was read, so it is simply repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
        {
            Fail(std::strerror(errno), failure);
            return -1;
        }
        // Counted over all reads since Open: with a limit of 100, a total of 100 passes and 101
        // fails, even if the size was within the limit at Open.
        m_read += count;
        if (m_read > m_maxSize)
        {
            FailTooLarge(failure);
            return -1;
        }
        return count;
    }
}

} // namespace PluginsFilters
